/*
 * Turns a workflow dictionary into a list item and works out what its cell shows. The base class
 * fills the fields first; from them the detail text is put together as markup, and that text,
 * stripped back to plain characters, is measured for the cell height. The detail text and the
 * heights are derived values, so the fields must be in place before they are computed. The field
 * table pairs the dictionary keys with the members.
 */
#include "workflow/QXWFListCellModel.h"

#include "foundation/QXCommonUtil.h"
#include "foundation/QXScreenMetrics.h"
#include "platform/base/Regex.h"
#include "platform/gfx/StyleBook.h"

#include <algorithm>
#include <limits>

using qx::Value;

namespace {

// A text field for a detail line: a missing or null value reads as nothing rather than "(null)".
std::string presentText(const Value& value)
{
    return QXCommonUtil::checkNotNull(value) ? value.stringValue() : std::string();
}

// Built into a new string rather than replaced in place: g++ 12 at -O3 reports an overlapping copy
// inside std::string::replace that its inlining makes up (-Wrestrict).
std::string replacingAll(const std::string& text, std::string_view from, std::string_view to)
{
    // An empty search text matches at every position without moving on, so the loop below would
    // never end.
    if (from.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    // Marks the end of the last match; searching goes on from there, so inserted text is not
    // searched again. For "2015/03/08" the matches at 4 and 7 add "2015-" and "03-", and the tail
    // "08" follows after the loop.
    size_t kept = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, kept)) {
        result.append(text, kept, at - kept).append(to);
        kept = at + from.size();
    }
    result.append(text, kept);
    return result;
}

}

void QXWFListCellModel::initWithDicData(const Value& dic)
{
    // Must come first: the lines below replace a missing title and overwrite the read mark, the
    // list height and the details, whatever the dictionary held for them.
    QXBaseModel::initWithDicData(dic);
    if (m_title.isNoneOrNull())
        m_title = Value("");
    m_isReaded = false;
    m_todoListHeight = defaultTodoListHeight;
    getDetailString();
}

void QXWFListCellModel::getDetailString()
{
    auto status = workflowStatus();
    std::string statusText = workflowStatusText(status);
    std::string details;
    // A status the table does not know shows as an empty text, without the red of a running one.
    if (!status || status == WorkflowStatus::Completed || status == WorkflowStatus::Terminated)
        details = "<T>状态:</T> " + statusText + "\n";
    else
        details = "<T>状态:</T> <R>" + statusText + "</R>\n";
    // The server's texts go into the markup escaped: a node named "<R>" shows as written, unstyled.
    using qx::StyleBook;
    // A missing node or actor drops its whole line, while the creator and creation time keep their
    // captions with an empty value. The number of lines, and so the height, varies between items.
    if (QXCommonUtil::checkNotNull(m_currentNodeName))
        details += "<T>进度:</T> " + StyleBook::escapeMarkup(m_currentNodeName.stringValue()) + "\n";
    if (QXCommonUtil::checkNotNull(m_currentActors))
        details += "<T>执行者:</T> " + StyleBook::escapeMarkup(m_currentActors.stringValue()) + "\n";
    // Dates come as "2015/03/08"; the lists show them with dashes, as the approval history does.
    details += "<T>创建者:</T> " + StyleBook::escapeMarkup(presentText(m_creatorName)) + "\n<T>创建时间:</T> "
        + StyleBook::escapeMarkup(replacingAll(presentText(m_createTime), "/", "-"));
    m_details = details;

    double width = QXScreenMetrics::screenWidth() - textInset;
    qx::Size bounds(width, std::numeric_limits<double>::max());
    // The title and the details are measured at sizes 14 and 12 with unlimited height, so long
    // texts wrap. These sizes and the width must agree with what the cell draws.
    m_cellHeight.titleHeight = QXScreenMetrics::textSize(m_title, bounds, 14).height + 6;
    // Server texts are already escaped at this point, so the pattern removes just the styling tags
    // added above and cannot swallow part of a name that contains angle brackets.
    static const qx::Regex tags("<[^<>]+>");
    // The ampersand is restored last. A name that literally contains "&lt;" is held as "&amp;lt;"
    // and comes back as written; restoring the ampersand first would turn it into an angle bracket
    // and falsify the measured text.
    std::string plain = replacingAll(replacingAll(replacingAll(tags.replaceAll(m_details, ""), "&lt;", "<"), "&gt;", ">"), "&amp;", "&");
    m_cellHeight.detailsHeight = QXScreenMetrics::textSize(Value(plain), bounds, 12).height + 6;
    // A title of 23 and details of 66 give 23 + 66 + 10 = 99, unless the minimum height is larger.
    m_cellHeight.height = std::max(m_cellHeight.titleHeight + m_cellHeight.detailsHeight + 10, minimumHeight);
}

const QXModelFieldTable& QXWFListCellModel::fieldTable() const
{
    using T = QXWFListCellModel;
    // Built once, on the first call, and shared by all items. That works because it holds pointers
    // to members, not to the fields of one object.
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXWFListCellModel");
        // These members keep the raw value, so null stays distinguishable from empty text. The
        // details are a plain string and need their own pair of conversions further down.
        t.object<T>("Id", &T::m_Id)
            .object<T>("title", &T::m_title)
            .object<T>("creatorName", &T::m_creatorName)
            .object<T>("creator", &T::m_creator)
            .object<T>("creatorPositionId", &T::m_creatorPositionId)
            .object<T>("createTime", &T::m_createTime)
            .object<T>("currentNodeId", &T::m_currentNodeId)
            .object<T>("currentNodeName", &T::m_currentNodeName)
            .object<T>("currentActors", &T::m_currentActors)
            .object<T>("approveText", &T::m_approveText)
            .object<T>("rejectText", &T::m_rejectText)
            .object<T>("chooseBtnText", &T::m_chooseBtnText)
            .object<T>("WFTplId", &T::m_WFTplId)
            .object<T>("WFTplName", &T::m_WFTplName)
            .object<T>("isImportant", &T::m_isImportant)
            .object<T>("isUrgent", &T::m_isUrgent)
            .object<T>("isStartNode", &T::m_isStartNode)
            .object<T>("status", &T::m_status)
            .object<T>("isTask", &T::m_isTask)
            .object<T>("actionType", &T::m_actionType)
            .object<T>("canSplitFormData", &T::m_canSplitFormData)
            .object<T>("splitItemListFields", &T::m_splitItemListFields)
            .object<T>("chooseNextNodeActors", &T::m_chooseNextNodeActors)
            .object<T>("forceChooseNextNodeActors", &T::m_forceChooseNextNodeActors)
            .object<T>("createdByMyself", &T::m_createdByMyself)
            .object<T>("control", &T::m_control)
            .object<T>("veto", &T::m_veto)
            .object<T>("preNodeName", &T::m_preNodeName)
            .object<T>("preNodeIsStartNode", &T::m_preNodeIsStartNode)
            .object<T>("msgTotal", &T::m_msgTotal)
            .object<T>("hasNewMsg", &T::m_hasNewMsg)
            .custom<T>("details", [](const T& r) { return Value(r.m_details); }, [](T& r, const Value& v) { r.m_details = v.stringValue(); })
            .flag<T>("isReaded", &T::m_isReaded)
            .number<T>("todoListHeight", &T::m_todoListHeight);
        return t;
    }();
    return table;
}
