/*
 * Loads a report's rows when the view loads and shows each as a short text cell. The data
 * processor owns the row array that the table callbacks, the taps and the fill all read, so this
 * screen keeps no copy of it. A row counts as picked while its Id is present: a tap asks the
 * processor to add or delete it, and the reload after the answer redraws the check mark. The
 * template id must be set before the view loads, because viewDidLoad hands it to the processor
 * just ahead of the request.
 */
#include "report/QXReportPickViewController.h"

#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportLineModel.h"

#include <vector>

using namespace qx;

namespace {

constexpr const char* reuseIdentifier = "reusePickRow";

// None and null become empty text, which rowText takes as a reason to leave the column out; other
// non-string values are shown through their description.
std::string textOf(const Value& value)
{
    if (value.isNoneOrNull())
        return {};
    return value.isString() ? value.stringValue() : value.description();
}

// The row's columns as "header: value", one after the other.
std::string rowText(const QXReportLineModel& row)
{
    std::string text;
    // With A = 1, B null and C = "x" the text is "A: 1  C: x". The separator depends on the text
    // built so far, not on the position, so a skipped first column leaves no leading spaces.
    for (auto& [header, value] : row.valueForHeaderDic().entries()) {
        std::string shown = textOf(value);
        if (shown.empty())
            continue;
        if (!text.empty())
            text += "  ";
        text += header + ": " + shown;
    }
    return text;
}

} // namespace

QXReportPickViewController::QXReportPickViewController()
    : m_dataProcessor(QXReportDataProcessor::create())
{
}

QXReportPickViewController::~QXReportPickViewController() = default;

void QXReportPickViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    auto bar = customNavigationBar(*this);
    if (!bar) {
        bar = QXUIFactory::addCustomNavigationBarFormViewController(*this);
        setCustomNavigationBar(*this, bar);
    }
    if (!tableView(*this))
        bar->addTabelViewAndSetTabelViewDelegate(*this);
    // An offset of 0 would leave the first row under the top inset. With an inset of 64 the offset
    // becomes -64; a table that is already scrolled elsewhere is left alone.
    if (auto table = tableView(*this); table && table->contentOffset().y == 0)
        table->setContentOffset(Point(0, -table->contentInset().top));
    // The screen owns the fill button and the button owns its handler, so a strong capture would
    // form a cycle. The same weak pointer serves the load callback, which may arrive after the
    // screen has closed.
    std::weak_ptr<QXReportPickViewController> weakSelf = std::static_pointer_cast<QXReportPickViewController>(shared_from_this());
    auto close = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), std::string("icon_close_filter"), std::nullopt, std::nullopt, std::nullopt,
        EdgeInsets { 0, -5, 0, 5 }, this, [weakSelf](Control&) {
            if (auto self = weakSelf.lock())
                self->dismissViewControllerAnimated(true);
        });
    bar->setLeftButton(close);
    auto form = formDataProcessor();
    std::string formName = form && form->templateModel() ? textOf(form->templateModel()->name()) : std::string();
    m_fillButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 120, 44), Color::clearColor(), 0, 0, std::nullopt, "填入 [" + formName + "]",
        Font::systemFontOfSize(14), Color::whiteColor(), QXColorMaker::grayA3A3A3WithAlpha(1), this, [weakSelf](Control& sender) {
            // The fill dismisses the screen, which may drop the last other reference to this
            // button; holding it here keeps sender valid for the line that turns interaction back
            // on.
            auto protect = sender.shared_from_this();
            sender.setUserInteractionEnabled(false);
            if (auto self = weakSelf.lock())
                self->dataFillToForm();
            sender.setUserInteractionEnabled(true);
        });
    bar->setRightButton(m_fillButton);

    m_dataProcessor->setReportTplId(m_reportTplId);
    bar->showProgress();
    m_dataProcessor->loadDataWithFinishedBlock([weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The progress is hidden before the result is checked, so a failed load clears it as well.
        if (auto bar = customNavigationBar(*self))
            bar->hideProgress();
        if (!self->m_dataProcessor->actionSuccess()) {
            QXProgressHUD::alertWithTitle(self->m_dataProcessor->actionErrorMessage(), Value());
            return;
        }
        if (auto table = tableView(*self))
            table->reloadData();
    });
}

void QXReportPickViewController::dataFillToForm()
{
    // Both are held weakly, so the form may have gone while this screen was open. There is then
    // nothing to fill and the screen just closes.
    auto form = formDataProcessor();
    auto field = listFieldModel();
    if (!form || !field) {
        dismissViewControllerAnimated(true);
        return;
    }
    Value reportMap = field->reportPickDic().get("reportMap");
    std::vector<std::shared_ptr<QXReportLineModel>> picked;
    for (auto& row : m_dataProcessor->reportDataArray()) {
        if (row->Id().isNoneOrNull())
            continue;
        // The field's report map is applied to the row here, before the form receives it; rows
        // without an Id were skipped above and never get the map.
        row->setValueForCaptionDic(reportMap);
        picked.push_back(row);
    }
    // With nothing picked the form is not touched, but the screen still closes.
    if (!picked.empty())
        form->fillReportDataToListFiled(field->dataSource(), picked, m_reportTplId);
    dismissViewControllerAnimated(true);
}

long QXReportPickViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_dataProcessor->reportDataArray().size());
}

std::optional<double> QXReportPickViewController::tableViewHeightForRow(TableView&, const IndexPath&)
{
    return 56.0;
}

std::shared_ptr<TableViewCell> QXReportPickViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCell(reuseIdentifier);
    if (!cell)
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, reuseIdentifier);
    auto& rows = m_dataProcessor->reportDataArray();
    // The cast turns a negative row into a huge number, so this one test covers both ends of the
    // range. Out of range, the cell is returned without reading the array.
    if (static_cast<size_t>(indexPath.row) >= rows.size())
        return cell;
    auto& row = rows[static_cast<size_t>(indexPath.row)];
    cell->textLabel()->setText(rowText(*row));
    cell->textLabel()->setFont(Font::systemFontOfSize(13));
    cell->textLabel()->setNumberOfLines(2);
    // Both cases set the accessory, because a reused cell still carries the one from its previous
    // row.
    cell->setAccessoryType(row->Id().isNoneOrNull() ? TableViewCellAccessoryType::None : TableViewCellAccessoryType::Checkmark);
    return cell;
}

void QXReportPickViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    table.deselectRow(indexPath, false);
    auto& rows = m_dataProcessor->reportDataArray();
    // One flag serves the whole table: while a request is running, taps on any row are ignored,
    // not just on the row that was tapped.
    if (m_busy || static_cast<size_t>(indexPath.row) >= rows.size())
        return;
    // Copies the shared pointer rather than taking a reference, so the row stays alive here even
    // if the processor's array changes during the call.
    auto row = rows[static_cast<size_t>(indexPath.row)];
    m_busy = true;
    std::weak_ptr<QXReportPickViewController> weakSelf = std::static_pointer_cast<QXReportPickViewController>(shared_from_this());
    auto done = [weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The flag is cleared before the result is looked at; otherwise a failed request would
        // block every later tap.
        self->m_busy = false;
        if (!self->m_dataProcessor->actionSuccess())
            QXProgressHUD::alertWithTitle(self->m_dataProcessor->actionErrorMessage(), Value());
        if (auto table = tableView(*self))
            table->reloadData();
    };
    // The Id decides the direction: a row without one is added, a row with one is taken out. Both
    // requests finish in the same callback.
    if (row->Id().isNoneOrNull())
        m_dataProcessor->addReportTempFolderItemWithData(row, done);
    else
        m_dataProcessor->deleteReportTempFolderItemsWithData(row, done);
}
