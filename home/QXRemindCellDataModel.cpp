/*
 * Prepares a reminder for its table row: slashes in the text become dashes, and the row height is
 * measured from the resulting text.
 */
#include "home/QXRemindCellDataModel.h"

#include "foundation/QXCommonUtil.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <limits>

using namespace qx;

void QXRemindCellDataModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    if (QXCommonUtil::checkNotNull(m_content)) {
        std::string text = m_content.stringValue();
        std::replace(text.begin(), text.end(), '/', '-');
        m_content = Value(text);
    } else
        m_content = Value("");
    // An unread reminder leaves room for its mark.
    double width = Screen::mainScreen().size().width - (m_status.boolValue() ? 80 : 95);
    // Measured with the font and label widths QXRemindTableViewCell uses; changing one side alone
    // cuts text off or leaves gaps.
    double textHeight = QXCommonUtil::countSizeWithText(m_content, Size(width, std::numeric_limits<double>::max()), Font::systemFontOfSize(13)).height;
    // The 35 points are the cell's 15-point band plus 10 above and below the text. A 45-point text
    // gives 80, a 16-point one the minimum of 60.
    m_height = std::max(60.0, textHeight + 35);
}

const QXModelFieldTable& QXRemindCellDataModel::fieldTable() const
{
    using T = QXRemindCellDataModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXRemindCellDataModel");
        t.object<T>("Id", &T::m_Id).object<T>("content", &T::m_content).object<T>("status", &T::m_status).number<T>("height", &T::m_height);
        return t;
    }();
    return table;
}
