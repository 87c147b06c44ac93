/*
 * Turns a followed item's dictionary into the texts, row height and drawing kind its list row
 * needs. The base class fills the fields through fieldTable, then initWithDicData picks a branch
 * by item type and by whether an instance id is present, and writes title, subtitle, focus type
 * and, for records, a typed row model. Titles carry colour tags such as <Green> inside the text. A
 * last pass over the title swaps null placeholders for 未命名.
 */
#include "home/QXPositionFocusModel.h"

#include "form/ui/QXFormListCellModel.h"
#include "foundation/QXCommonUtil.h"
#include "report/model/QXReportListCellModel.h"
#include "workflow/QXWFListCellModel.h"

#include <algorithm>

using namespace qx;

namespace {

// Slashes become dashes, so "2024/03/05" is shown as "2024-03-05"; the rest of the text is kept as
// received.
std::string dashedTime(const Value& time)
{
    std::string text = time.stringValue();
    std::replace(text.begin(), text.end(), '/', '-');
    return text;
}

// "Sales-East-Li" gives "Li", and text without a dash comes back whole. A trailing dash gives an
// empty string, which shownName then shows as unnamed.
std::string lastDashPart(const std::string& text)
{
    size_t dash = text.rfind('-');
    return dash == std::string::npos ? text : text.substr(dash + 1);
}

// The search resumes behind the inserted text, so a replacement that contains the searched text
// cannot loop. The searched text must not be empty: it would match at each position and the loop
// would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A record without a creator name is shown as unnamed, in the title and in the subtitle alike.
std::string shownName(const Value& name)
{
    return QXCommonUtil::checkNotNull(name) && !name.stringValue().empty() ? name.stringValue() : std::string("未命名");
}

} // namespace

void QXPositionFocusModel::initWithDicData(const Value& dic)
{
    // Must run first, since the instance id, names and type read below are members it fills.
    QXBaseModel::initWithDicData(dic);
    bool hasInstance = QXCommonUtil::checkNotNull(m_instanceId);
    std::string tplName = m_tplName.description();
    // Copied before the branches, because some of them overwrite m_title while still needing the
    // received title.
    std::string title = m_title.description();
    auto type = focusTplTypeFromValue(m_tplType);
    // A followed item of a type this client does not know takes the default branch: a template.
    switch (type.value_or(FocusTplType {})) {
    case FocusTplType::Form:
        if (hasInstance) {
            m_focusType = FocusTypeRecord;
            auto row = QXBaseModel::modelWithDicData<QXFormListCellModel>(m_data);
            m_dataModel = row;
            // Only the part behind the last dash is kept: with creator "Sales-Li" and template
            // "Order" the title becomes "Li<Gray>创建的</Gray><Green>[Order]</Green>".
            m_creatorName = QXCommonUtil::checkNotNull(row->creatorName()) ? Value(lastDashPart(row->creatorName().stringValue())) : Value();
            m_title = Value(shownName(m_creatorName) + "<Gray>创建的</Gray><Green>[" + tplName + "]</Green>");
            m_subTitle = Value(shownName(m_creatorName) + " / " + dashedTime(dic.get("CreateTime")));
        } else {
            m_focusType = FocusTypeTemplate;
            m_title = Value("所有的<Green>[" + tplName + "]</Green>");
        }
        break;
    case FocusTplType::Workflow:
        if (hasInstance) {
            m_focusType = FocusTypeWorkflowInstance;
            // The received title and subtitle stay as they are here; only the typed row is added.
            m_dataModel = QXBaseModel::modelWithDicData<QXWFListCellModel>(m_data);
        } else {
            m_focusType = FocusTypeTemplate;
            m_title = Value("所有的<Orange>[" + tplName + "]</Orange>");
        }
        break;
    case FocusTplType::Report:
        if (hasInstance) {
            m_focusType = FocusTypeRecord;
            // Read straight from the dictionary and, unlike a form record's creator, not cut at a
            // dash.
            m_creatorName = dic.get("CreateName");
            m_title = Value(tplName + "<Blue>(" + title + ")</Blue>");
            m_subTitle = Value(shownName(m_creatorName) + " / " + dashedTime(dic.get("CreateTime")));
            m_dataModel = QXBaseModel::modelWithDicData<QXReportListCellModel>(m_data);
        } else {
            m_focusType = FocusTypeTemplate;
            m_title = Value(tplName + "<Blue>(全部)</Blue>");
        }
        break;
    case FocusTplType::ReportGraph:
        m_focusType = FocusTypeGraph;
        m_subTitle = Value(tplName + "<Gray>的</Gray><Blue>[" + title + "]</Blue>");
        break;
    default:
        m_focusType = FocusTypeTemplate;
        break;
    }
    // Runs for all branches, including those that left the title alone. A template without a name
    // may end up as "[<null>]" and is then shown as "[未命名]".
    std::string shown = m_title.description();
    replaceAll(shown, "<null>", "未命名");
    replaceAll(shown, "(null)", "未命名");
    m_title = Value(shown);
    // Set last because height is also in the field table, so received data could otherwise change
    // it.
    m_height = rowHeight;
}

// Built on the first call and shared by all instances, as it holds member pointers and no values.
// The focus type and the typed row are left out: initWithDicData derives them.
const QXModelFieldTable& QXPositionFocusModel::fieldTable() const
{
    using T = QXPositionFocusModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXPositionFocusModel");
        t.object<T>("title", &T::m_title)
            .object<T>("creatorName", &T::m_creatorName)
            .object<T>("createTime", &T::m_createTime)
            .object<T>("Id", &T::m_Id)
            .object<T>("tplType", &T::m_tplType)
            .object<T>("tplId", &T::m_tplId)
            .object<T>("tplName", &T::m_tplName)
            .object<T>("instanceId", &T::m_instanceId)
            .object<T>("graphId", &T::m_graphId)
            .object<T>("positionId", &T::m_positionId)
            .object<T>("data", &T::m_data)
            .number<T>("height", &T::m_height)
            .object<T>("subTitle", &T::m_subTitle);
        return t;
    }();
    return table;
}
