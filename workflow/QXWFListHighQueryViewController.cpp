/*
 * Turns a fixed table of row definitions into form rows, and the rows a user changed into query
 * conditions. viewDidLoad fills m_rows before it sets up the bar and the table, whose callbacks
 * read those rows. Row n of m_rows belongs to entry n of rowDefinitions, a pairing getQueryData
 * relies on. The node dictionary gives both the options shown and the ids sent, so it must be set
 * before the view loads. The search button hands the conditions to the stored block, then
 * dismisses the screen.
 */
#include "workflow/QXWFListHighQueryViewController.h"

#include "form/model/QXFormFieldCellModel.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

using namespace qx;

namespace {

// One entry of the fixed form. A nonzero dataType marks a time row, which getQueryData treats as
// half of a range; a null emptyText or options leaves that key out of the row's dictionary.
struct RowDefinition {
    const char* caption;
    const char* id;
    int controlTypes;
    int dataType;
    const char* emptyText;
    const char* options;
};

constexpr const char* statusOptions = "所有|完成|挂起|终止|创建|运行";
constexpr const char* yesNoOptions = "所有|是|否";
// Stands for the node options, which come from the template.
constexpr const char* nodeOptions = "\x01";

// The two rows of a time range must stay next to each other and share an id, since getQueryData
// finds a start row by comparing its id with the next entry's. The order here is also the order on
// screen and of the conditions.
constexpr RowDefinition rowDefinitions[] = {
    { "创建者", "creator", 0, 0, "输入创建者", nullptr },
    { "创建时间\n起", "createTime", 3, 2, "输入创建时间范围的起点", nullptr },
    { "创建时间\n止", "createTime", 3, 2, "输入创建时间范围的截止点", nullptr },
    { "状态", "status", 2, 0, nullptr, statusOptions },
    { "节点名称", "nodeId", 2, 0, nullptr, nodeOptions },
    { "执行者", "operator", 0, 0, "请输入", nullptr },
    { "执行时间\n起", "operatorTime", 3, 2, "输入执行时间范围的起点", nullptr },
    { "执行时间\n止", "operatorTime", 3, 2, "输入执行时间范围的截止点", nullptr },
    { "重要", "isImportant", 2, 0, nullptr, yesNoOptions },
    { "紧急", "isUrgent", 2, 0, nullptr, yesNoOptions },
};

std::string queryText(const Value& value)
{
    if (value.isString())
        return value.stringValue();
    return value.isNoneOrNull() ? std::string() : value.description();
}

// Turns the label shown into the code sent, for example 终止 into "3". A text missing from the
// table, such as 所有, goes out unchanged.
Value statusCode(const std::string& shown)
{
    static const std::pair<const char*, const char*> codes[] = { { "完成", "1" }, { "挂起", "2" }, { "终止", "3" }, { "创建", "4" }, { "运行", "5" } };
    for (auto& [text, code] : codes) {
        if (shown == text)
            return Value(code);
    }
    return Value(shown);
}

Value yesNoCode(const std::string& shown)
{
    if (shown == "是")
        return Value("1");
    if (shown == "否")
        return Value("0");
    return Value(shown);
}

Value condition(const Value& id, Value value1, Value value2 = Value(""))
{
    return Value::dictionary({ { "id", id }, { "value1", std::move(value1) }, { "value2", std::move(value2) } });
}

} // namespace

QXWFListHighQueryViewController::QXWFListHighQueryViewController() = default;
QXWFListHighQueryViewController::~QXWFListHighQueryViewController() = default;

void QXWFListHighQueryViewController::viewDidLoad()
{
    setAnimationForTabBar(*this, false);
    ViewController::viewDidLoad();
    initDefaultQueryCondition();
    createUI();
    if (auto bar = customNavigationBar(*this); bar && bar->leftButton())
        bar->leftButton()->setImage(ImageCatalog::named("icon_close_filter"));
    // Closing this screen does not cancel the list's requests.
    setIsNeedCancelAllRequest(*this, false);
}

// Joins the node names into one option string, so the keys Begin and Check would give
// "Begin|Check"; without a dictionary it stays empty. The rows are rebuilt from scratch, which
// drops earlier input.
void QXWFListHighQueryViewController::initDefaultQueryCondition()
{
    std::string nodes;
    if (m_nodeListDic.isDictionary()) {
        for (auto& key : m_nodeListDic.keys()) {
            if (!nodes.empty())
                nodes += "|";
            nodes += key;
        }
    }
    m_rows.clear();
    for (auto& definition : rowDefinitions) {
        Value dic = Value::dictionary({ { "Caption", definition.caption }, { "Id", definition.id },
            { "ControlTypes", definition.controlTypes }, { "DataType", definition.dataType } });
        if (definition.emptyText)
            dic.set("EmptyText", definition.emptyText);
        if (definition.options) {
            dic.set("DataSourceType", 1);
            // The node marker is recognised by its address, not its text, because both sides are
            // the same constant pointer.
            dic.set("DataSource", definition.options == nodeOptions ? nodes : std::string(definition.options));
        }
        auto row = std::make_shared<QXFormFieldCellModel>();
        row->initWithDicData(dic, 0, false);
        row->setIsHaveSetValue(true);
        m_rows.push_back(row);
    }
}

void QXWFListHighQueryViewController::createUI()
{
    auto bar = ownBarWithTable(*this);
    if (auto table = tableView(*this))
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    auto search = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_search" }, this, qx::weakLambda(this, [](QXWFListHighQueryViewController& self, Control& sender) { self.searchWFList(sender); }));
    bar->setRightButton(search);
}

Value QXWFListHighQueryViewController::getQueryData() const
{
    Value conditions = Value::array();
    Value rangeStart;
    for (size_t index = 0; index < m_rows.size(); ++index) {
        const auto& row = *m_rows[index];
        // A row counts as set only when it was modified and holds a value, so untouched rows add
        // no condition.
        bool set = row.isModify() && !row.value().isNoneOrNull();
        const RowDefinition& definition = rowDefinitions[index];
        if (definition.dataType != 0) {
            // The start row of a range waits for its end row.
            bool isStart = index + 1 < m_rows.size() && std::string(rowDefinitions[index + 1].id) == definition.id;
            // For example the row at index 1 has the id createTime like index 2, so it only stores
            // its value; index 2 is followed by status, so it closes the range.
            if (isStart) {
                rangeStart = set ? row.value() : Value();
                continue;
            }
            if (set && !rangeStart.isNoneOrNull())
                conditions.append(condition(Value(definition.id), Value(queryText(rangeStart)), Value(queryText(row.value()))));
            // Cleared after each end row, so that a creation start cannot pair with an operation
            // end.
            rangeStart = Value();
            continue;
        }
        if (!set)
            continue;
        std::string shown = queryText(row.value());
        std::string id = definition.id;
        if (id == "status")
            conditions.append(condition(Value(id), statusCode(shown)));
        else if (id == "nodeId") {
            // The row holds the node's name, and the dictionary maps it to the id. A name it does
            // not hold is sent as an empty value1 rather than left out.
            Value nodeId = m_nodeListDic.isDictionary() ? m_nodeListDic.get(shown) : Value();
            conditions.append(condition(Value(id), nodeId.isNoneOrNull() ? Value("") : nodeId));
        } else if (id == "isImportant" || id == "isUrgent")
            conditions.append(condition(Value(id), yesNoCode(shown)));
        else
            conditions.append(condition(Value(id), Value(shown)));
    }
    return conditions;
}

// The block runs before the dismissal, so the list gets the conditions while this screen is still
// presented. The button ignores touches meanwhile, which keeps a second tap from sending the query
// twice.
void QXWFListHighQueryViewController::searchWFList(Control& sender)
{
    sender.setUserInteractionEnabled(false);
    if (m_queryBlcok)
        m_queryBlcok(getQueryData());
    dismissViewControllerAnimated(false);
    sender.setUserInteractionEnabled(true);
}

long QXWFListHighQueryViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_rows.size());
}

std::optional<double> QXWFListHighQueryViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_rows.size())
        return std::nullopt;
    double height = m_rows[static_cast<size_t>(indexPath.row)]->height();
    // A model without a positive height gets the default of 50.
    return height > 0 ? height : 50;
}

std::shared_ptr<TableViewCell> QXWFListHighQueryViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    // The rows show their caption and value; editing them in place comes with the form's field
    // cells.
    static constexpr const char* identifier = "QXWFListHighQueryRow";
    auto cell = table.dequeueReusableCell(identifier);
    if (!cell)
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, identifier);
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < m_rows.size()) {
        const auto& row = *m_rows[static_cast<size_t>(indexPath.row)];
        cell->textLabel()->setNumberOfLines(0);
        cell->textLabel()->setText(queryText(row.caption()));
        std::string value = queryText(row.value());
        cell->detailTextLabel()->setText(value.empty() ? queryText(row.emptyText()) : value);
    }
    return cell;
}

void QXWFListHighQueryViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    table.deselectRow(indexPath, false);
}
