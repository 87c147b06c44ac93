/*
 * Fills a menu item from a dictionary and works out the row height its title needs. The base class
 * fills the fields first, because the measuring reads the title and the values that decide its
 * width.
 */
#include "net/QXMenuCellModel.h"

#include "foundation/QXCommonUtil.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Screen.h"

#include <limits>

using qx::Value;

void QXMenuCellModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);

    // A function row carries an arrow and a mark beside its title, so its title has less room.
    double width = qx::Screen::mainScreen().bounds().width() - 95;
    // All three conditions must hold for the narrower title: on a screen 375 wide it gets 250
    // instead of 280.
    if (m_leaf.boolValue() && !m_objType.isNull() && !m_url.isNull())
        width = qx::Screen::mainScreen().bounds().width() - 125;
    // The height is left practically unlimited so that a long title wraps and is measured whole.
    qx::Size bounds(width, std::numeric_limits<float>::max());
    double measured = QXCommonUtil::countSizeWithText(m_text, bounds, qx::Font::systemFontOfSize(14)).height;
    m_cellHeight.titleHeight = measured + 5;
    // The branches meet at 45, where both give 60; a measured 50 becomes 55 and a row of 70.
    m_cellHeight.height = m_cellHeight.titleHeight < 45 ? 60 : m_cellHeight.titleHeight + 15;
}

const QXModelFieldTable& QXMenuCellModel::fieldTable() const
{
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXMenuCellModel");
        t.object("leaf", &QXMenuCellModel::m_leaf)
            .object("Id", &QXMenuCellModel::m_Id)
            .object("text", &QXMenuCellModel::m_text)
            .object("url", &QXMenuCellModel::m_url)
            .object("objType", &QXMenuCellModel::m_objType)
            .object("children", &QXMenuCellModel::m_children)
            .object("configData", &QXMenuCellModel::m_configData)
            .object("hasNewMsg", &QXMenuCellModel::m_hasNewMsg);
        return t;
    }();
    return table;
}
