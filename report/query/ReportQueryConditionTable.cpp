/*
 * Shows a processor's query columns as table rows and relays a row's edit request to a block,
 * together with a writer for the answer. The processor is held weakly and locked afresh in each
 * table callback, so once it is gone the list counts no rows. Each row gets this object as its
 * delegate when it is handed out, which is how edit requests and reloads come back here. The
 * answer returns later through the writer, which checks that the row still shows the same
 * condition.
 */
#include "report/query/ReportQueryConditionTable.h"

#include "foundation/QXCommonUtil.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/TableView.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportQueryModel.h"
#include "report/query/QXReportQueryTableViewCell.h"

using namespace qx;

namespace {

constexpr const char* queryCellIdentifier = "reuseQueryCell";

} // namespace

std::shared_ptr<ReportQueryConditionTable> ReportQueryConditionTable::create(std::weak_ptr<QXReportDataProcessor> processor, EditRequest request)
{
    // The private constructor is out of make_shared's reach, hence the plain new.
    std::shared_ptr<ReportQueryConditionTable> table(new ReportQueryConditionTable);
    table->m_dataProcessor = std::move(processor);
    table->m_editRequest = std::move(request);
    table->m_tableView = std::make_shared<TableView>(Rect(), TableViewStyle::Plain);
    table->m_tableView->setBackgroundColor(Color::whiteColor());
    table->m_tableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    table->m_tableView->setTableFooterView(std::make_shared<View>());
    table->m_tableView->registerCell(queryCellIdentifier, [](const std::string& identifier) {
        return std::make_shared<QXReportQueryTableViewCell>(TableViewCellStyle::Subtitle, identifier);
    });
    // Both calls pass the shared_ptr made above, which does not exist yet inside the constructor.
    table->m_tableView->setDataSource(table);
    table->m_tableView->setTableDelegate(table);
    return table;
}

ReportQueryConditionTable::~ReportQueryConditionTable() = default;

void ReportQueryConditionTable::setDataProcessor(std::weak_ptr<QXReportDataProcessor> processor)
{
    m_dataProcessor = std::move(processor);
    // The rows on screen still come from the previous processor until the table asks again.
    reloadData();
}

void ReportQueryConditionTable::reloadData()
{
    m_tableView->reloadData();
}

long ReportQueryConditionTable::tableViewNumberOfRowsInSection(TableView&, long)
{
    auto processor = m_dataProcessor.lock();
    return processor ? static_cast<long>(processor->reportQueryColumns().size()) : 0;
}

std::optional<double> ReportQueryConditionTable::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    auto processor = m_dataProcessor.lock();
    // A row beyond the current columns gets no height instead of an out-of-range read: with three
    // columns, row 3 yields 0.
    if (!processor || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= processor->reportQueryColumns().size())
        return 0.0;
    return processor->reportQueryColumns()[static_cast<size_t>(indexPath.row)]->height();
}

std::shared_ptr<TableViewCell> ReportQueryConditionTable::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<QXReportQueryTableViewCell>(table.dequeueReusableCell(queryCellIdentifier));
    cell->setDelegate(weak_from_this());
    auto processor = m_dataProcessor.lock();
    if (processor && indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < processor->reportQueryColumns().size())
        cell->refreshWithQueryModel(processor->reportQueryColumns()[static_cast<size_t>(indexPath.row)]);
    return cell;
}

void ReportQueryConditionTable::queryCellView(QXReportQueryTableViewCell& cell, const Value& headerName, const std::shared_ptr<View>& editSubView,
    const Value& oldeValue, ReportQueryEditType forEditType, const Value& dataSource)
{
    // Without a block nobody can show an editor, and without a control there is nothing to place
    // it at or write into.
    if (!m_editRequest || !editSubView)
        return;
    // The writer holds the row and its control weakly: a row reused for another condition, or gone,
    // takes no late answer.
    std::weak_ptr<QXReportQueryTableViewCell> weakCell = qx::sharedFrom(&cell);
    std::weak_ptr<View> weakControl = editSubView;
    std::weak_ptr<QXReportQueryModel> weakCondition = cell.queryModel();
    Writer writer = qx::weakOrNull(weakCell, weakControl, weakCondition,
        [](const std::shared_ptr<QXReportQueryTableViewCell>& cell, const std::shared_ptr<View>& control, const std::shared_ptr<QXReportQueryModel>& condition, const Value& value,
            const Value& operatorCode) {
            // Example: a row asks for condition A and is reused for B before the answer comes; B
            // is not A, so the value is dropped.
            if (cell && control && cell->queryModel() == condition)
                cell->setValue(value, operatorCode, control);
        });
    // A null header becomes an empty text, so the panel never gets the description of a null
    // value.
    std::string header = QXCommonUtil::checkNotNull(headerName) ? headerName.description() : std::string();
    m_editRequest(editSubView, header, oldeValue, static_cast<int>(forEditType), dataSource, std::move(writer));
}

// Reloads the whole list, so heights are read from the conditions again along with the contents.
void ReportQueryConditionTable::refreshUI()
{
    reloadData();
}
