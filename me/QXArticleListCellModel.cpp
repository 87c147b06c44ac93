/*
 * Turns one server dictionary into a row ready to draw: the field table copies the values in, a
 * description in the row markup is composed when the item brought none, and the heights of both
 * texts are measured. The order matters, because the description is built from the filled fields
 * and the details height is taken from the finished description. Measuring reads the markup
 * through the same style book that drawing uses, so tags and entities count alike in both. Marking
 * an article read later edits the stored description in place and measures nothing again.
 */
#include "me/QXArticleListCellModel.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "platform/base/Date.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/StyleBook.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <limits>
#include <vector>

using namespace qx;

namespace {

// A value that fails the null check becomes an empty text, which callers take as absent. A value
// of another kind than text is shown by its description.
std::string listText(const Value& value)
{
    if (!QXCommonUtil::checkNotNull(value))
        return {};
    return value.isString() ? value.stringValue() : value.description();
}

std::string listReplacingAll(std::string text, std::string_view from, std::string_view to)
{
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again. The searched text must not be empty: it would be found
    // at every position and the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct ChangeTime {
    const char* type;
    std::string text;
    Date date;
};

double measuredHeight(const std::string& text, double fontSize)
{
    // The row's labels start at 55 and leave 40 free on the right, so 95 goes off the screen
    // width: 280 remain of 375. The cell sets its label frames with the same 95, and the two must
    // change together.
    double width = Screen::mainScreen().size().width - 95;
    return QXCommonUtil::countSizeWithText(Value(text), Size(width, std::numeric_limits<double>::max()), Font::systemFontOfSize(fontSize)).height;
}

} // namespace

void QXArticleListCellModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    if (m_details.empty())
        m_details = getDetailString();
    // The sizes 14 and 12 match the fonts of the cell's labels. With a title measured at 17 and
    // details at 45, the heights are 22 and 50 and the row is 82: the details label starts at 27
    // and ends at 77, with 5 left below.
    m_cellHeight.titleHeight = measuredHeight(listText(m_title), 14) + 5;
    m_cellHeight.detailsHeight = measuredHeight(plainTextOfMarkup(m_details), 12) + 5;
    m_cellHeight.height = m_cellHeight.titleHeight + m_cellHeight.detailsHeight + 10;
}

std::string QXArticleListCellModel::getDetailString() const
{
    std::string details = "<T>状态:</T> ";
    bool approved = m_isApproved.boolValue();
    // Only an approved article can have been read; without the server's word there is no mark.
    if (approved && !m_isReaded.isNoneOrNull())
        details += m_isReaded.boolValue() ? "已读," : std::string(unreadMarkup) + ",";
    details += m_isPost.boolValue() ? "已发布," : "未发布,";
    details += approved ? "已审核" : "未审核";

    std::vector<ChangeTime> times;
    for (auto& [type, value] : { std::pair { "modifyTime", &m_modifyTime }, { "postTime", &m_postTime }, { "approveTime", &m_approveTime } }) {
        std::string text = listText(*value);
        if (text.empty())
            continue;
        // A time that does not parse in the expected format is left out, so it can never be chosen
        // as the latest change.
        if (auto date = QXCommonUtil::dateFromString(text, timeFormat))
            times.push_back({ type, text, *date });
    }
    // Without a usable time the description ends after the state line and names no person.
    if (times.empty())
        return details;
    // The latest change; of equal times the later in the order above names it.
    const ChangeTime* latest = &times.front();
    for (auto& time : times) {
        if (!(time.date < latest->date))
            latest = &time;
    }
    std::string when = latest->text;
    // Only the shown text gets dashes; the comparison above has already used the parsed dates.
    std::replace(when.begin(), when.end(), '/', '-');
    when = StyleBook::escapeMarkup(when);
    // Names are the server's text: escaped, so that a "<R>" in a name shows as written.
    std::string type = latest->type;
    if (type == "modifyTime")
        details += "\n<T>最后修改时间:</T> " + when + "\n<T>修改者:</T> " + StyleBook::escapeMarkup(listText(m_modifier));
    else if (type == "postTime")
        details += "\n<T>最后发布时间:</T> " + when + "\n<T>发布者:</T> " + StyleBook::escapeMarkup(listText(m_creatorName));
    else
        details += "\n<T>最后审核时间:</T> " + when + "\n<T>审核者:</T> " + StyleBook::escapeMarkup(listText(m_approver));
    return details;
}

StyleBook QXArticleListCellModel::styleBook(bool read)
{
    StyleBook book;
    book.setColor("body", QXColorMaker::grayA3A3A3WithAlpha(1));
    book.setColor("R", QXColorMaker::redFF3B30WithAlpha(1));
    book.setColor("T", read ? QXColorMaker::grayA3A3A3WithAlpha(1) : QXColorMaker::gray5D5D5DWithAlpha(1));
    return book;
}

std::string QXArticleListCellModel::plainTextOfMarkup(std::string_view markup)
{
    // Read by the same book the row draws with, so the measured text is the drawn text.
    return styleBook(false).attributedStringFromMarkup(markup).string();
}

// The text is changed only where it holds exactly the unread markup. Passing false sets the flag
// alone and leaves the description as it is.
void QXArticleListCellModel::setIsReaded(bool read)
{
    m_isReaded = Value(read);
    if (read)
        m_details = listReplacingAll(std::move(m_details), unreadMarkup, "已读");
}

const QXModelFieldTable& QXArticleListCellModel::fieldTable() const
{
    using T = QXArticleListCellModel;
    // Built on the first call and shared by all rows, so the entries refer to members and hold no
    // row's values.
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXArticleListCellModel");
        t.object<T>("Id", &T::m_Id)
            .object<T>("title", &T::m_title)
            .object<T>("creatorName", &T::m_creatorName)
            .object<T>("isPost", &T::m_isPost)
            .object<T>("postTime", &T::m_postTime)
            .object<T>("modifier", &T::m_modifier)
            .object<T>("modifyTime", &T::m_modifyTime)
            .object<T>("approver", &T::m_approver)
            .object<T>("approveTime", &T::m_approveTime)
            .object<T>("isApproved", &T::m_isApproved)
            .custom<T>(
                "type", [](const T& record) { return record.m_type ? Value(static_cast<int64_t>(*record.m_type)) : Value(); },
                [](T& record, const Value& value) {
                    // The code is read once, here; a code other than these two is no known kind.
                    int64_t code = value.isNumber() || value.isString() ? value.integerValue() : 0;
                    // Numbers and texts are both read, so 2 and "2" give News, while 0, 7 or null
                    // leave the type empty.
                    record.m_type = code == 1 ? std::optional(QXArticleType::Announcement) : code == 2 ? std::optional(QXArticleType::News)
                                                                                                       : std::nullopt;
                })
            .object<T>("isReaded", &T::m_isReaded)
            .custom<T>(
                "details", [](const T& record) { return Value(record.m_details); },
                [](T& record, const Value& value) { record.m_details = listText(value); });
        return t;
    }();
    return table;
}
