/*
 * Loads a report through a processor and shows each of its lines as one table row of text. Every
 * load makes a new processor and fills it before starting it, while the table view from the first
 * load is kept. Row count, row text and row height are all read from the current processor, so the
 * table reloads when the load finishes. The same processor supplies the query that a workflow save
 * asks for.
 */
#include "workflow/QXWFReportLinesView.h"

#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"

using namespace qx;

namespace {

constexpr double lineInset = 12;
constexpr double textLineHeight = 20;

// None and null become empty text, and a value that is not text, such as a number, is shown by its
// description.
std::string textOf(const Value& value)
{
    if (value.isNone() || value.isNull())
        return {};
    return value.isString() ? value.stringValue() : value.description();
}

}

QXWFReportLinesView::QXWFReportLinesView()
{
    setBackgroundColor(Color::whiteColor());
}

std::shared_ptr<QXReportDataProcessor> QXWFReportLinesView::dataProcessor() { return m_dataProcessor; }

void QXWFReportLinesView::loadReportDataWithReportTplId(const Value& reportTplId, const Value& queryString, std::function<void()> finished)
{
    // The saved query is in place before the template loads, so its conditions are filled from it
    // and the first query runs it rather than the template's default.
    m_dataProcessor = QXReportDataProcessor::create();
    m_dataProcessor->setReportTplId(reportTplId);
    m_dataProcessor->setQueryString(queryString);
    // The table is made here and not in the constructor, because shared_from_this needs an owning
    // shared pointer, which does not exist yet during construction.
    if (!m_tableView) {
        m_tableView = std::make_shared<TableView>(bounds(), TableViewStyle::Plain);
        m_tableView->setSeparatorColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        m_tableView->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
        m_tableView->setTableDelegate(std::dynamic_pointer_cast<TableViewDelegate>(shared_from_this()));
        addSubview(m_tableView);
    }
    // The block holds the view weakly, so a pending load does not keep it alive. The caller's
    // block sits outside that check and runs even when the view is gone.
    std::weak_ptr<View> weakSelf = shared_from_this();
    m_dataProcessor->loadDataWithFinishedBlock([weakSelf, finished = std::move(finished)] {
        if (auto self = std::static_pointer_cast<QXWFReportLinesView>(weakSelf.lock())) {
            if (!self->m_dataProcessor->actionSuccess())
                self->showMessage(textOf(self->m_dataProcessor->actionErrorMessage()));
            // Reloads after a failure too: the processor was replaced, so rows drawn from the
            // previous one no longer match.
            self->m_tableView->reloadData();
        }
        if (finished)
            finished();
    });
}

void QXWFReportLinesView::showMessage(const std::string& text)
{
    if (!m_messageLabel) {
        // Leaves 20 on each side, so a width of 320 gives a label of 280; a view narrower than 40
        // gives 0, not a negative width.
        m_messageLabel = std::make_shared<Label>(Rect(20, 20, std::max(0.0, bounds().width() - 40), 40));
        m_messageLabel->setFont(Font::systemFontOfSize(14));
        m_messageLabel->setTextColor(QXColorMaker::gray999999WithAlpha(1));
        m_messageLabel->setNumberOfLines(0);
        m_messageLabel->setAutoresizingMask(AutoresizingFlexibleWidth);
        addSubview(m_messageLabel);
    }
    m_messageLabel->setText(text.empty() ? "加载失败" : text);
}

long QXWFReportLinesView::lineCount() const
{
    return m_dataProcessor ? static_cast<long>(m_dataProcessor->reportDataArray().size()) : 0;
}

std::string QXWFReportLinesView::lineText(long row) const
{
    // Before the first load lineCount() is 0, so this check also keeps the code below from using a
    // null processor.
    if (row < 0 || row >= lineCount())
        return {};
    std::string text;
    for (auto& field : m_dataProcessor->reportDataArray()[static_cast<size_t>(row)]->reportFields()) {
        if (!text.empty())
            text += "\n";
        text += textOf(field->header()) + "：" + textOf(field->value());
    }
    return text;
}

bool QXWFReportLinesView::isModify() const { return false; }

std::string QXWFReportLinesView::queryString() const
{
    if (!m_dataProcessor)
        return {};
    const Value& query = m_dataProcessor->queryString();
    return query.isString() ? query.stringValue() : std::string();
}

long QXWFReportLinesView::tableViewNumberOfRowsInSection(TableView&, long) { return lineCount(); }

std::optional<double> QXWFReportLinesView::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    auto fields = m_dataProcessor->reportDataArray()[static_cast<size_t>(indexPath.row)]->reportFields().size();
    // Allows one text line per field, in step with the breaks lineText() writes: three fields give
    // 24 + 60 = 84, and a line without fields still gets 44.
    return 2 * lineInset + textLineHeight * static_cast<double>(std::max<size_t>(fields, 1));
}

std::shared_ptr<TableViewCell> QXWFReportLinesView::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCell(reuseIdentifier);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, reuseIdentifier);
        cell->textLabel()->setFont(Font::systemFontOfSize(14));
        cell->textLabel()->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        // Zero means no limit, which the row text needs because it holds one line per field.
        cell->textLabel()->setNumberOfLines(0);
    }
    cell->textLabel()->setText(lineText(indexPath.row));
    return cell;
}

void QXWFReportLinesView::layoutSubviews()
{
    View::layoutSubviews();
    // The table is given no autoresizing mask, so its size follows the view here.
    if (m_tableView)
        m_tableView->setFrame(bounds());
}
