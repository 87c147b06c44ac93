/*
 * Builds an advanced search for a form list out of condition rows that the user fills in. Each
 * appearance resets the rows to the built-in ones and takes the addable fields from a container,
 * or downloads the form template to fill it. Picking a name in the shared panel appends one row,
 * or a pair of rows for a number or date range. A search turns the changed rows into conditions,
 * passes them to the query block and dismisses the screen. The table reads a separate array of
 * fields, which has to be rebuilt after each change to the rows.
 */
#include "form/ui/list/QXFormListHighQueryViewController.h"

#include "form/model/ListQueryCondition.h"
#include "form/model/QXConditionFields.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXFormTemplateStore.h"
#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"
#include "form/ui/panel/QXTalkerView.h"
#include "form/ui/screen/QXFormFieldCellRegistry.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXFailureAlert.h"
#include "platform/base/PinyinInitials.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

#include <algorithm>

using namespace qx;

namespace {

std::string localized(const char* key)
{
    return QXCommonUtil::getLocalizedStringWithKey(key);
}

// A condition has to be visible and editable whatever the template says about the field itself, so
// both flags are forced after the model is created.
std::shared_ptr<QXFormFieldCellModel> makeConditionField(const Value& definition)
{
    auto field = QXFormFieldCellModel::create(definition, 0, false);
    field->setIsEnable(true);
    field->setIsHidde(false);
    return field;
}

// Uses the same dictionary keys as the template's own definitions, so the built-in rows go through
// the same field model and cells as the added ones.
Value defaultDefinition(const std::string& caption, const char* id, int controlTypes, int dataType)
{
    return Value::dictionary({ { "Caption", caption }, { "Id", id }, { "ControlTypes", controlTypes }, { "DataType", dataType }, { "U", true },
        { "Nullable", true } });
}

// A row counts when the user changed it and it holds a value.
bool rowCounts(const QXFormFieldCellModel& field)
{
    return field.isModify() && QXCommonUtil::checkNotNull(field.value());
}

std::string queryText(const Value& value)
{
    return value.isString() ? value.asString() : value.description();
}

// "name(2)". Appended piece by piece: "(" + a temporary inserts at its front, where g++ 12 at -O3
// reports an overlapping copy that its inlining makes up (-Wrestrict).
std::string numbered(const std::string& name, int number)
{
    std::string result = name;
    result.append("(").append(std::to_string(number)).append(")");
    return result;
}

// Adds the name to the offered fields; a name taken already gets the next free number, so every
// field can still be picked.
void offer(QXConditionFields& fields, std::string name, const std::shared_ptr<QXFormFieldCellModel>& field)
{
    if (fields.fields.count(name)) {
        // Numbering starts at 2: a third field called Phone finds Phone and Phone(2) taken and
        // becomes Phone(3).
        int number = 2;
        while (fields.fields.count(numbered(name, number)))
            ++number;
        name = numbered(name, number);
    }
    fields.fields[name] = field;
    // The names are also kept as a list, because the picker shows them in the order in which they
    // were offered.
    fields.allkeys.push_back(name);
}

} // namespace

QXFormListHighQueryViewController::QXFormListHighQueryViewController()
{
    setAnimationForTabBar(*this, false);
    setIsNeedCancelAllRequest(*this, false);
}

QXFormListHighQueryViewController::~QXFormListHighQueryViewController() = default;

void QXFormListHighQueryViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    auto bar = ownBarWithTable(*this);
    if (auto table = tableView(*this)) {
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        table->setTableFooterView(std::make_shared<View>());
    }
    auto close = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_close_filter", .contentEdgeInsets = EdgeInsets { 0, -5, 0, 5 } }, this, qx::weakLambda(this, [](QXFormListHighQueryViewController& self, Control&) { self.dismissViewControllerAnimated(true); }));
    bar->setLeftButton(close);
    auto search = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_search", .contentEdgeInsets = EdgeInsets { 0, 5, 0, -5 } }, this, qx::weakLambda(this, [](QXFormListHighQueryViewController& self, Control& sender) {
        sender.setUserInteractionEnabled(false);
        // The search dismisses this screen, which may release the button while its own action is
        // still running; this reference keeps it alive for the line that enables it again.
        auto keep = sender.shared_from_this();
        self.searchFormList();
        sender.setUserInteractionEnabled(true);
    }));
    auto add = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_create", .contentEdgeInsets = EdgeInsets { 0, 5, 0, -5 } }, this, qx::weakLambda(this, [](QXFormListHighQueryViewController& self, Control& sender) {
        sender.setUserInteractionEnabled(false);
        self.addConditions();
        sender.setUserInteractionEnabled(true);
    }));
    bar->setRightButtons({ search, add });
    // The same test in viewWillAppear starts the download, so progress is shown only when a load
    // will follow; the download's completion hides it.
    auto fields = conditionFieldsDic();
    if (!fields || fields->empty())
        bar->showProgress();
}

// Starts over on each appearance: rows added before are dropped, and the names they had used up
// can be picked again.
void QXFormListHighQueryViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    setIsNeedCancelAllRequest(*this, false);
    resetDefaultRows();
    auto fields = conditionFieldsDic();
    if (fields && !fields->empty()) {
        m_conditionNameArray = fields->allkeys;
    } else {
        m_conditionNameArray.clear();
        downloadFormTemplate();
    }
}

// Rebuilds the built-in rows: creator, a creation time range and status.
void QXFormListHighQueryViewController::resetDefaultRows()
{
    m_rows.clear();
    auto addDefault = [this](const Value& definition, RowKind kind) {
        auto field = QXFormFieldCellModel::create(definition, 0, false);
        field->setIsHaveSetValue(true);
        m_rows.push_back({ field, kind });
    };
    addDefault(defaultDefinition(localized("creator"), "creator", 0, 0), RowKind::Plain);
    // The start and end rows share the Id createTime and must stay next to each other, start
    // first, because getQueryData finds the start of a range in the row just before its end.
    addDefault(defaultDefinition(localized("createTimeStart"), "createTime", 3, 2), RowKind::RangeStart);
    addDefault(defaultDefinition(localized("createTimeEnd"), "createTime", 3, 2), RowKind::RangeEnd);
    Value status = defaultDefinition(localized("status"), "status", 2, 0);
    status.set("DataSourceType", 1);
    // The choices come from a localized text, and getQueryData compares the picked choice with
    // localized words too, so these translations have to agree.
    status.set("DataSource", localized("formStatus"));
    addDefault(status, RowKind::Status);
    rebuildDataSourceArray();
    reloadTable();
}

// The table callbacks read m_dataSourceArray and not m_rows, so this must run after each change to
// the rows and before the table reloads; otherwise row counts and cells belong to the old set.
void QXFormListHighQueryViewController::rebuildDataSourceArray()
{
    m_dataSourceArray.clear();
    for (auto& row : m_rows)
        m_dataSourceArray.push_back(row.field);
}

void QXFormListHighQueryViewController::reloadTable()
{
    if (auto table = tableView(*this))
        table->reloadData();
}

void QXFormListHighQueryViewController::downloadFormTemplate()
{
    // The template comes as every screen gets it: from the server, or from the cache that the store
    // keeps for a remembered user.
    QXFormTemplateStore store;
    store.setFormTplId(m_formTplId);
    store.getFormTemplateWithDoneBlock(qx::weakLambda(this, [](QXFormListHighQueryViewController& self, const std::shared_ptr<QXFormTemplateModel>& model, const QXOutcome& outcome) {
        // Progress is hidden before the result is looked at, so it also ends when the load fails.
        if (auto bar = customNavigationBar(self))
            bar->hideProgress();
        if (!model) {
            // Without a template there are no fields to offer; the default rows stay usable.
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome.success() ? QXOutcome::failed() : outcome);
            return;
        }
        self.m_templateModel = model;
        self.publishConditionFields(prepareWillBeAddedFieldsSource(*model));
    }));
}

void QXFormListHighQueryViewController::publishConditionFields(const std::shared_ptr<QXConditionFields>& prepared)
{
    // Fills the existing container instead of replacing it. viewWillAppear looks there first, so
    // once it holds fields a later appearance needs no download.
    if (auto fields = conditionFieldsDic()) {
        fields->fields = prepared->fields;
        fields->allkeys = prepared->allkeys;
    }
    m_conditionNameArray = prepared->allkeys;
}

// Collects the fields that can serve as conditions, first those of the main form and then the
// columns of its sub-forms. Both groups go through offer, so a column named like a main field gets
// a number instead of replacing it.
std::shared_ptr<QXConditionFields> QXFormListHighQueryViewController::prepareWillBeAddedFieldsSource(const QXFormTemplateModel& tpl)
{
    auto prepared = std::make_shared<QXConditionFields>();
    // Fields whose caption equals this localized word are placeholders in the template and are
    // left out.
    std::string unused = localized("unusedField");
    for (auto& definition : tpl.fields().items()) {
        if (!definition.isDictionary())
            continue;
        std::string caption = queryText(definition.get("Caption"));
        if (caption == unused)
            continue;
        auto type = controlTypeFromValue(definition.get("ControlTypes"));
        if (type == QXControlTypeNeverShown || type == QXControlTypeLabel || type == QXControlTypePictures || type == QXControlTypeList
            || type == QXControlTypeAttachments)
            continue;
        if (appearanceModeFromValue(definition.get("PassiveAppearanceMode")) == QXAppearanceMode::Hidden)
            continue;
        Value group = definition.get("GroupName");
        // The group goes in front of the caption: City in the group Address is offered as
        // Address-City, which keeps equal captions of different groups apart.
        std::string name = QXCommonUtil::checkNotNull(group) ? queryText(group) + "-" + caption : caption;
        offer(*prepared, name, makeConditionField(definition));
    }
    for (auto& subForm : tpl.subEntityForm().items()) {
        Value columns = subForm.get("Fields");
        // The columns may be stored under either spelling of the key; the second is tried only
        // when the first holds no array.
        if (!columns.isArray())
            columns = subForm.get("fields");
        for (auto& definition : columns.items()) {
            if (!definition.isDictionary())
                continue;
            std::string caption = queryText(definition.get("Caption"));
            if (caption == unused)
                continue;
            Value group = definition.get("GroupName");
            std::string name = group.isNoneOrNull() ? caption : queryText(group) + "-" + caption;
            offer(*prepared, name, makeConditionField(definition));
        }
    }
    return prepared;
}

// Offers the names not yet used in the shared panel. The panel gets plain strings here, so a pick
// returns the name itself, which addConditionWithName then looks up.
void QXFormListHighQueryViewController::addConditions()
{
    auto talker = QXTalkerView::sharedTalkerView();
    m_talkerView = talker;
    Value names = Value::array();
    for (auto& name : m_conditionNameArray)
        names.append(Value(name));
    talker->setTalkerType(talkerTypePicker);
    talker->setDataSourceType(QXTalkerDataSourceType::Strings);
    talker->setDataSource(names);
    auto weakSelf = qx::weakFrom(this);
    std::weak_ptr<QXTalkerView> weakTalker = talker;
    // The block is stored in the panel, so it holds the panel weakly to avoid keeping it alive
    // through itself. It reads the name list when a search arrives, not when the picker opens.
    talker->setSearchBlock(qx::weakLambda(weakSelf, weakTalker, [](QXFormListHighQueryViewController& self, QXTalkerView& talker, const std::string& text) {
        std::string key = pinyinInitials(text);
        Value matches = Value::array();
        for (auto& name : self.m_conditionNameArray) {
            // Both sides are reduced to pinyin initials before comparing. An empty key is found in
            // every name and so lists them all.
            if (pinyinInitials(name).find(key) != std::string::npos)
                matches.append(Value(name));
        }
        talker.setDataSource(matches);
    }));
    talker->setSearchBarCleanBlock(qx::weakLambda(weakSelf, weakTalker, [](QXFormListHighQueryViewController& self, QXTalkerView& talker) {
        Value names = Value::array();
        for (auto& name : self.m_conditionNameArray)
            names.append(Value(name));
        talker.setDataSource(names);
    }));
    talker->setPickerViewSelectedBlock(qx::weakLambda(this, [](QXFormListHighQueryViewController& self, const Value& entry) { self.addConditionWithName(queryText(entry)); }));
    talker->showTalkerView();
}

// Adds the row or rows for one offered name; a name without a field changes nothing.
void QXFormListHighQueryViewController::addConditionWithName(const std::string& name)
{
    auto fields = conditionFieldsDic();
    if (!fields)
        return;
    auto found = fields->fields.find(name);
    if (found == fields->fields.end() || !found->second)
        return;
    auto field = found->second;
    auto addRange = [&](const char* firstKey, const char* secondKey) {
        for (auto [key, kind] : { std::pair { firstKey, RowKind::RangeStart }, std::pair { secondKey, RowKind::RangeEnd } }) {
            // Each end of a range needs its own value and caption, so both rows get a new model
            // built from the field's definition, and the field in the container stays as it is.
            auto copy = makeConditionField(field->dictionary());
            copy->setHeight(field->height());
            // The caption gets a second line naming the end: Amount becomes Amount, a line break
            // and the localized word for the lower or upper end.
            copy->setCaption(Value(queryText(field->caption()) + "\n" + localized(key)));
            m_rows.push_back({ copy, kind });
        }
    };
    auto dataKind = field->dataKind();
    if (dataKind == QXFieldDataType::Number)
        addRange("lest", "most");
    else if (dataKind == QXFieldDataType::Date)
        addRange("start", "end");
    else
        m_rows.push_back({ field, RowKind::Plain });
    rebuildDataSourceArray();
    reloadTable();
    // Removes the name from the picker so that the same condition is not added twice;
    // viewWillAppear brings it back together with the default rows.
    std::erase(m_conditionNameArray, name);
}

// Turns the rows into an array of conditions, each made of an Id and two texts. A changed creator
// row with Ann gives creator, Ann and an empty text; a range filled with 10 and 20 gives one
// condition with both, and one with only 10 gives none. Untouched rows add nothing, so the array
// may be empty.
Value QXFormListHighQueryViewController::getQueryData() const
{
    Value conditions = Value::array();
    for (size_t index = 0; index < m_rows.size(); ++index) {
        const Row& row = m_rows[index];
        auto& field = *row.field;
        switch (row.kind) {
        case RowKind::RangeStart:
            // Counted with its end row.
            break;
        case RowKind::RangeEnd: {
            // A range counts only whole: with one end missing the row pair sends nothing, as a
            // single value would be read as an exact match.
            if (index == 0 || m_rows[index - 1].kind != RowKind::RangeStart)
                break;
            auto& start = *m_rows[index - 1].field;
            if (!rowCounts(start) || !rowCounts(field))
                break;
            conditions.append(ListQueryCondition { queryText(field.Id()), queryText(start.value()), queryText(field.value()) }.dictionary());
            break;
        }
        case RowKind::Status: {
            if (!rowCounts(field))
                break;
            // The row holds the word the user picked, while the condition carries a code: the
            // localized "temporary" becomes 0 and "normal" becomes 1.
            std::string value = queryText(field.value());
            // A status the query does not know adds nothing, rather than an empty condition.
            if (value == localized("temporary"))
                conditions.append(ListQueryCondition { "status", "0", "" }.dictionary());
            else if (value == localized("normal"))
                conditions.append(ListQueryCondition { "status", "1", "" }.dictionary());
            break;
        }
        case RowKind::Plain:
            if (rowCounts(field))
                conditions.append(ListQueryCondition { queryText(field.Id()), queryText(field.value()), "" }.dictionary());
            break;
        }
    }
    return conditions;
}

void QXFormListHighQueryViewController::searchFormList()
{
    // Ends editing before the rows are read, so that input still open in a text field can be taken
    // over first.
    view()->endEditing(true);
    Value conditions = getQueryData();
    // The block receives the conditions before the dismissal starts. An empty array is passed on
    // as well, so a search without conditions still reaches the caller.
    if (m_queryBlcok)
        m_queryBlcok(conditions);
    dismissViewControllerAnimated(false);
}

long QXFormListHighQueryViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_dataSourceArray.size());
}

std::optional<double> QXFormListHighQueryViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    // A row outside the array gets height 0 here and no cell in tableViewCellForRow, so an index
    // from before a reload cannot read past the end.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_dataSourceArray.size())
        return 0.0;
    return m_dataSourceArray[static_cast<size_t>(indexPath.row)]->height();
}

std::shared_ptr<TableViewCell> QXFormListHighQueryViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_dataSourceArray.size())
        return nullptr;
    auto field = m_dataSourceArray[static_cast<size_t>(indexPath.row)];
    // The registry picks the cell from the field, so this screen needs no knowledge of control
    // types.
    return QXFormFieldCellRegistry::cellForField(table, field);
}

void QXFormListHighQueryViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    // Selecting a row has no effect of its own, so the highlight is removed at once.
    table.deselectRow(indexPath, true);
}
