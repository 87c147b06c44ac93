/*
 * Lists a report's columns and hands the user's choice back in a way that depends on the setting
 * type. For the sort types a row tap passes the column's field map to the done block and closes
 * the screen. For hide and highlight the done button has the processor apply the toggles and then
 * passes an empty value. The setting type and the processor must be set before the view loads,
 * since viewDidLoad uses both. The processor is held weakly, and once it is gone the table has no
 * rows.
 */
#include "report/QXReportSettingViewController.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "report/QXReportFieldListTableViewCell.h"
#include "report/model/QXReportColumnCellModel.h"
#include "report/model/QXReportDataProcessor.h"

using namespace qx;

QXReportSettingViewController::QXReportSettingViewController() = default;
QXReportSettingViewController::~QXReportSettingViewController() = default;

void QXReportSettingViewController::viewDidLoad()
{
    setAnimationForTabBar(*this, false);
    setIsNeedCancelAllRequest(*this, false);
    ViewController::viewDidLoad();
    // Toggles left by a chooser closed without done would otherwise differ from what the rows
    // show; every chooser starts from the choices the processor applied.
    if (auto processor = dataProcessor()) {
        const Value& hidden = processor->hiddenFields();
        const Value& highlighted = processor->highlightedFields();
        for (auto& column : processor->reportColumns()) {
            std::string key = column->fieldMap().isString() ? column->fieldMap().stringValue() : std::string();
            // What counts is whether the key is in the dictionary, not the value stored under it.
            // If hidden holds only "F1", column F1 is marked hidden and F2 has its mark removed; a
            // value that is no dictionary clears the mark on every column.
            column->setIsHidden(hidden.isDictionary() && hidden.contains(key));
            column->setIsHighlighted(highlighted.isDictionary() && highlighted.contains(key));
        }
    }
    auto bar = ownBarWithTable(*this);
    if (m_settingType == ReportSettingType::Hide || m_settingType == ReportSettingType::Highlight) {
        m_doneButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_sure", .contentEdgeInsets = EdgeInsets(5, 13, 5, 3) }, this, qx::weakLambda(this, [](QXReportSettingViewController& self, Control& sender) { self.onSetDone(static_cast<Button&>(sender)); }));
        bar->setRightButton(m_doneButton);
    }
    if (auto back = bar->leftButton())
        back->setImage(ImageCatalog::named("icon_close_filter"));
    // The flags above were written after the base class had loaded the view, so the rows are read
    // again to show them.
    if (auto table = tableView(*this))
        table->reloadData();
}

// The shared lookup behind height, cell and selection. It answers null when the processor is gone
// or the row lies outside the list: with 3 columns, rows 0 to 2 are found and -1 and 3 are not.
std::shared_ptr<QXReportColumnCellModel> QXReportSettingViewController::columnAt(long row) const
{
    auto processor = dataProcessor();
    if (!processor || row < 0)
        return nullptr;
    const auto& columns = m_settingType == ReportSettingType::Statistics ? processor->summaryReportColumns() : processor->reportColumns();
    return static_cast<size_t>(row) < columns.size() ? columns[static_cast<size_t>(row)] : nullptr;
}

long QXReportSettingViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    auto processor = dataProcessor();
    if (!processor)
        return 0;
    // Must choose between the two lists exactly as columnAt does; otherwise the table would ask
    // for rows that have no column, or miss some at the end.
    return static_cast<long>(m_settingType == ReportSettingType::Statistics ? processor->summaryReportColumns().size()
                                                                            : processor->reportColumns().size());
}

std::optional<double> QXReportSettingViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    auto column = columnAt(indexPath.row);
    // A row whose column cannot be found collapses to height 0.
    return column ? column->heightForSettingType(m_settingType) : 0;
}

std::shared_ptr<TableViewCell> QXReportSettingViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    // The cast gives null both when no cell is waiting for reuse and when the waiting one is of
    // another class; a new cell is made in either case.
    auto cell = std::dynamic_pointer_cast<QXReportFieldListTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXReportFieldListTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
    cell->refreshWithModel(columnAt(indexPath.row), m_settingType);
    return cell;
}

void QXReportSettingViewController::tableViewDidSelectRow(TableView&, const IndexPath& indexPath)
{
    // Only the sort choosers act on a row tap; for the other types this handler does nothing.
    if (m_settingType != ReportSettingType::SortDescending && m_settingType != ReportSettingType::SortAscending)
        return;
    auto column = columnAt(indexPath.row);
    if (!column)
        return;
    // The block is told before the dismissal starts, and it may be unset.
    if (m_setDoneBlock)
        m_setDoneBlock(column->fieldMap());
    dismissViewControllerAnimated(true);
}

void QXReportSettingViewController::onSetDone(Button& sender)
{
    // Disabled while the choices are applied, so that a second tap cannot apply them again.
    sender.setEnabled(false);
    // The choices are applied before the block runs, so whoever listens finds the processor
    // already up to date.
    if (auto processor = dataProcessor())
        processor->applyColumnChoicesForSettingType(m_settingType);
    if (m_setDoneBlock)
        m_setDoneBlock(Value());
    dismissViewControllerAnimated(true);
    sender.setEnabled(true);
}
