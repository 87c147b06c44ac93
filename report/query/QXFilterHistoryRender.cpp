/*
 * Shows the saved queries of a report in a table and reruns or clears them through the data
 * processor. The processor owns the list; the view holds it weakly and asks for the entries anew
 * on each use, so after a server answer it needs only to reload the table. Counting the rows also
 * switches between the list with its floating bar and the empty picture. A rerun goes from the
 * tapped row through rerun to finishRerun, which reports a failure or closes the history and then
 * calls the host's block. The host has to set the processor before the view can show entries.
 */
#include "report/query/QXFilterHistoryRender.h"

#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXTableRefresh.h"
#include "net/QXFailureAlert.h"
#include "net/QXSessionState.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportListCellModel.h"
#include "report/query/QXFilterHistoryTableViewCell.h"

using namespace qx;

namespace {

// Registration and dequeuing must use the same identifier: the cast in tableViewCellForRow relies
// on the cell type registered under it.
constexpr const char* historyCellIdentifier = "reuseFormListCell";

} // namespace

std::shared_ptr<QXFilterHistoryRender> QXFilterHistoryRender::create()
{
    auto history = std::make_shared<QXFilterHistoryRender>();
    // Runs after construction because build takes a shared pointer to this view, which does not
    // exist inside the constructor. A view made without this step has no subviews, and
    // layoutSubviews uses them unchecked.
    history->build();
    return history;
}

QXFilterHistoryRender::QXFilterHistoryRender() = default;
QXFilterHistoryRender::~QXFilterHistoryRender() = default;

std::vector<std::shared_ptr<QXReportListCellModel>> QXFilterHistoryRender::dataSourceArray() const
{
    auto processor = m_dataProcessor.lock();
    // With the processor gone the history counts as empty, so the table falls back to the empty
    // picture.
    return processor ? processor->historyListData() : std::vector<std::shared_ptr<QXReportListCellModel>>();
}

void QXFilterHistoryRender::build()
{
    auto self = qx::sharedFrom(this);
    m_emptyImageView = std::make_shared<ImageView>();
    m_emptyImageView->setImage(ImageCatalog::named("icon_empty"));
    // Added before the table and so lies behind it: it shows through once the table's background
    // is clear.
    addSubview(m_emptyImageView);

    m_tableView = std::make_shared<TableView>(bounds(), TableViewStyle::Plain);
    m_tableView->setBackgroundColor(Color::whiteColor());
    m_tableView->setSeparatorColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    // The floating bar covers the lowest 50 points (35 high, 15 above the edge), so 60 lets the
    // last row scroll clear of it with 10 to spare.
    m_tableView->setContentInset(EdgeInsets { 0, 0, 60, 0 });
    m_tableView->setScrollIndicatorInsets(EdgeInsets { 0, 0, 0, -3 });
    m_tableView->setTableFooterView(std::make_shared<View>());
    m_tableView->setDataSource(self);
    m_tableView->setTableDelegate(self);
    m_tableView->registerCell(historyCellIdentifier, [](const std::string& identifier) {
        return std::make_shared<QXFilterHistoryTableViewCell>(TableViewCellStyle::Subtitle, identifier);
    });
    // The view owns the table and the button, so callbacks holding it strongly would keep it alive
    // for good.
    std::weak_ptr<QXFilterHistoryRender> weakSelf = self;
    QXTableRefresh::addRefreshHeader(*m_tableView, qx::weakLambda(weakSelf, [](QXFilterHistoryRender& self) { self.readHistory(); }));
    addSubview(m_tableView);

    // The bar is built here but not added: tableViewNumberOfRowsInSection adds it once there are
    // entries.
    m_bottomActionWindow = std::make_shared<View>();
    m_bottomActionWindow->setBackgroundColor(Color::whiteColor());
    m_bottomActionWindow->setCornerRadius(3);
    m_bottomActionWindow->setShadowColor(Color::blackColor());
    m_bottomActionWindow->setShadowOffset(Size(0, 0));
    m_bottomActionWindow->setShadowOpacity(1);
    m_bottomActionWindow->setShadowRadius(2);
    m_bottomActionWindow->setAlpha(0.95);
    m_clearButton = std::make_shared<Button>();
    m_clearButton->setBackgroundColor(Color::clearColor());
    m_clearButton->setTitle("删除所有查询历史");
    m_clearButton->setTitleColor(QXColorMaker::redFF3B30WithAlpha(1));
    m_clearButton->titleLabel()->setFont(Font::systemFontOfSize(14));
    m_clearButton->addTarget(this, "clearFilterHistory:", ControlEventTouchUpInside, qx::weakLambda(weakSelf, [](QXFilterHistoryRender& self, Control& sender) {
        self.clearFilterHistory(static_cast<Button&>(sender));
    }));
    m_bottomActionWindow->addSubview(m_clearButton);
    setNeedsLayout();
}

void QXFilterHistoryRender::layoutSubviews()
{
    Rect area = bounds();
    double width = Screen::mainScreen().size().width;
    Size picture = m_emptyImageView->image().size();
    // Keeps the picture's proportions at the full screen width: 400 by 300 on a screen 360 wide
    // gives a height of 270. A picture without a width gets height 0 instead of a division by
    // zero.
    double height = picture.width > 0 ? width * picture.height / picture.width : 0;
    m_emptyImageView->setFrame(Rect((area.size.width - width) / 2, (area.size.height - height) / 2, width, height));
    m_tableView->setFrame(area);
    m_bottomActionWindow->setFrame(Rect(20, area.size.height - 15 - 35, area.size.width - 40, 35));
    m_clearButton->setFrame(m_bottomActionWindow->bounds());
}

void QXFilterHistoryRender::viewDidAppear()
{
    m_tableView->reloadData();
    readHistory();
}

void QXFilterHistoryRender::readHistory()
{
    auto processor = m_dataProcessor.lock();
    if (!processor) {
        // A pull has already started the refresh header, so it must be ended here too, as no
        // answer will come to do it.
        QXTableRefresh::endHeaderRefreshing(*m_tableView);
        return;
    }
    processor->getFilterHistoryListDataWithFinishedBlock(qx::weakLambda(qx::weakFrom(this), [](QXFilterHistoryRender& self, const QXOutcome& outcome) {
        QXTableRefresh::endHeaderRefreshing(*self.m_tableView);
        // Runs after a failure as well, so the rows match whatever the processor holds by then.
        self.m_tableView->reloadData();
        QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
    }));
}

long QXFilterHistoryRender::tableViewNumberOfRowsInSection(TableView&, long)
{
    long count = static_cast<long>(dataSourceArray().size());
    // The table gets its data source in build before the bar exists, so a count asked for in
    // between must not touch the bar.
    if (!m_bottomActionWindow)
        return count;
    if (count) {
        m_tableView->setBackgroundColor(Color::whiteColor());
        // The count is asked for on every reload; the test keeps a bar that is already in place
        // from being added again.
        if (m_bottomActionWindow->superview().get() != this)
            addSubview(m_bottomActionWindow);
    } else {
        m_tableView->setBackgroundColor(Color::clearColor());
        m_bottomActionWindow->removeFromSuperview();
    }
    return count;
}

std::shared_ptr<TableViewCell> QXFilterHistoryRender::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<QXFilterHistoryTableViewCell>(table.dequeueReusableCell(historyCellIdentifier));
    // Cells are reused, so the processor and the table are set each time and not just when a cell
    // is made.
    cell->setDataProcessor(m_dataProcessor);
    cell->setTableView(qx::sharedFrom(&table));
    auto entries = dataSourceArray();
    // The list is read live and may have become shorter since the table counted its rows, so the
    // row is checked again.
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < entries.size())
        cell->setListModel(entries[static_cast<size_t>(indexPath.row)]);
    return cell;
}

void QXFilterHistoryRender::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    auto entries = dataSourceArray();
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < entries.size())
        rerun(entries[static_cast<size_t>(indexPath.row)]);
}

void QXFilterHistoryRender::rerun(const std::shared_ptr<QXReportListCellModel>& entry)
{
    auto processor = m_dataProcessor.lock();
    if (!processor || !entry || m_filtering)
        return;
    // Set before the request starts and cleared in finishRerun, so every way the request can end
    // has to lead there.
    m_filtering = true;
    QXProgressHUD::hudExecutingWithTitle(Value("正在为您筛选"), true);
    // The saved query and its report instance are set on the shared processor before the filter
    // starts, since the call itself passes neither.
    processor->setQueryString(entry->data());
    processor->setReportInstanceId(entry->Id());
    auto weakSelf = qx::weakFrom(this);
    std::weak_ptr<QXReportDataProcessor> weakProcessor = processor;
    processor->startFilterWithFinishedBlock(qx::weakOrNull(weakProcessor, weakSelf,
        [](const std::shared_ptr<QXReportDataProcessor>& processor, const std::shared_ptr<QXFilterHistoryRender>& self, const QXOutcome& outcome) {
            // Either object may be gone when the answer comes. A lost processor counts as a
            // failure and still reaches finishRerun; otherwise the busy notice would stay and
            // m_filtering would block further taps.
            if (self)
                self->finishRerun(processor ? outcome : QXOutcome::failed());
        }));
}

void QXFilterHistoryRender::finishRerun(const QXOutcome& outcome)
{
    m_filtering = false;
    if (!outcome.success()) {
        // The busy notice goes; a transport failure is the sender's to tell.
        QXProgressHUD::hudDismiss();
        QXFailureAlert::showUnlessTold("筛选失败", outcome);
        m_tableView->reloadData();
        return;
    }
    // The checkmark goes on the report once the history has closed, so that it is seen.
    FilterDoneBlock done = m_filterDoneBlock;
    // Captures a copy of the block and not the view, because closing the history may destroy the
    // view before this runs.
    auto completion = [done] {
        QXProgressHUD::hudCompleteWithTitle(Value("筛选完成"));
        if (done)
            done();
    };
    // The close block takes over the completion: a host that does not call it gets neither the
    // "筛选完成" notice nor the filter-done block.
    if (m_closeBlock) {
        m_closeBlock(completion);
        return;
    }
    if (auto current = QXSessionState::shared().currentViewController())
        current->dismissViewControllerAnimated(true, completion);
    else
        completion();
}

void QXFilterHistoryRender::clearFilterHistory(Button& sender)
{
    if (dataSourceArray().empty())
        return;
    sender.setEnabled(false);
    auto alert = QXAlertView::initWithTitle(Value("温馨提示"), Value("您确定要删除全部查询历史吗？\n删除之后不可恢复哦！"), Value("取消"), Value("清空"));
    auto weakSelf = qx::weakFrom(this);
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(weakSelf, [](QXFilterHistoryRender& screen, int64_t index) {
        auto processor = screen.m_dataProcessor.lock();
        // Only button 1 clears; any other index leaves the history as it is. The processor is
        // looked up at the tap, as it may have gone while the question was open.
        if (index != 1 || !processor)
            return;
        processor->clearFilterHistoryDataWithFinishedBlock(qx::weakOrNull(processor, &screen,
            [](const std::shared_ptr<QXReportDataProcessor>& processor, const std::shared_ptr<QXFilterHistoryRender>& self, const QXOutcome& outcome) {
                // The outcome is told even when the view has gone; the view is needed only to
                // reload its table. A processor that has gone is told as a failure.
                if (processor && outcome.success())
                    QXProgressHUD::hudCompleteWithTitle(Value("已清空"));
                else
                    QXFailureAlert::showUnlessTold("清空失败", processor ? outcome : QXOutcome::failed());
                if (self)
                    self->m_tableView->reloadData();
            }));
    }));
    alert->show();
    sender.setEnabled(true);
}
