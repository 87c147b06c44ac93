/*
 * Prepares the text, heights and expand state of a positions-tree record. setLevel reads the
 * names, the sub-items and the workflow flag and stores what it works out, so those inputs have to
 * be in place before it is called. The record and its row point at each other weakly, and cell()
 * checks both directions before the row is touched.
 */
#include "workflow/QXPositionModel.h"

#include "foundation/QXCommonUtil.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/StyleBook.h"
#include "platform/ui/Screen.h"
#include "workflow/QXTreeRowView.h"

#include <limits>

using qx::Value;

void QXPositionModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    // Reset after the base call, so a new record starts unselected, collapsed and outside a
    // workflow whatever that call stored.
    m_selected = false;
    m_isFromWorkFlow = false;
    m_isExpand = false;
}

bool QXPositionModel::isUnit() const
{
    return !QXCommonUtil::checkNotNull(m_isOU) || m_isOU.boolValue();
}

void QXPositionModel::setLevel(int64_t level)
{
    m_level = level;
    if (isUnit()) {
        m_details = "该层级下共 " + std::to_string(m_subItems.size()) + " 个部门或岗位";
    } else {
        // The server's names go into the markup escaped, so none of them becomes a style.
        m_details = QXCommonUtil::checkNotNull(m_userName) ? "员工: " + qx::StyleBook::escapeMarkup(m_userName.stringValue()) + "\t" : "员工: <R>未指定</R>\t";
        // A missing rank is left out, while a missing user gets a placeholder in the R style.
        if (QXCommonUtil::checkNotNull(m_rankName))
            m_details += "层级: " + qx::StyleBook::escapeMarkup(m_rankName.stringValue()) + "\t";
    }
    // Measured at the width the row lays the texts out at: less the expand mark of a node with
    // sub-items and the select button of a position in the action sheet, so no text is clipped.
    double width = qx::Screen::mainScreen().size().width - 60 - 20 * static_cast<double>(level);
    // On a 375-point screen a level 1 position from a workflow without sub-items gets 375 - 60 -
    // 20 - 35 = 260, the same width the row computes as 375 - 80 - 35.
    if (m_isFromWorkFlow && !isUnit())
        width -= 35;
    if (!m_subItems.empty())
        width -= 20;
    qx::Size bounds(width, std::numeric_limits<double>::max());
    // Sizes 14 and 12 are also the fonts of the row's two labels; changing one side alone makes
    // these heights wrong.
    m_cellHeight.titleHeight = QXCommonUtil::countSizeWithText(m_text, bounds, qx::Font::systemFontOfSize(14)).height + 5;
    m_cellHeight.detailsHeight = QXCommonUtil::countSizeWithText(Value(m_details), bounds, qx::Font::systemFontOfSize(12)).height + 5;
    // The 10 is the 5 points the row leaves above the title and the 5 below the details.
    m_cellHeight.height = m_cellHeight.titleHeight + m_cellHeight.detailsHeight + 10;
}

void QXPositionModel::setIsExpand(bool value)
{
    m_isExpand = value;
    if (auto row = cell())
        row->refreshExpandMark(value);
}

std::shared_ptr<QXTreeRowView> QXPositionModel::cell() const
{
    // A living row may have been reused for another record, so the weak pointer alone is not
    // enough: without the second test this record would turn another record's mark.
    auto row = m_cell.lock();
    return row && row->boundModel() == this ? row : nullptr;
}

const QXModelFieldTable& QXPositionModel::fieldTable() const
{
    using T = QXPositionModel;
    // Built once, on the first call, and shared by the records of this class. The sub-items, the
    // heights and the row have no entry.
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXPositionModel");
        t.object<T>("Id", &T::m_Id)
            .object<T>("ouId", &T::m_ouId)
            .object<T>("rankName", &T::m_rankName)
            .object<T>("text", &T::m_text)
            .object<T>("userName", &T::m_userName)
            .object<T>("positions", &T::m_positions)
            .object<T>("children", &T::m_children)
            .object<T>("isOU", &T::m_isOU)
            .custom<T>("details", [](const T& r) { return Value(r.m_details); }, [](T& r, const Value& v) { r.m_details = v.stringValue(); })
            .number<T>("level", &T::m_level)
            .flag<T>("selected", &T::m_selected)
            .flag<T>("isFromWorkFlow", &T::m_isFromWorkFlow)
            .flag<T>("isExpand", &T::m_isExpand);
        return t;
    }();
    return table;
}
