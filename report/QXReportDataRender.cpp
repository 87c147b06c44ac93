/*
 * Shows a report's loaded rows in a portrait list, with a second list above it for lines the user
 * pins and a floating button that opens the action menu. Rows, counts and queries come from one
 * data processor, which is also handed to the filter, history, settings, chart and landscape
 * screens opened here. A load first builds the views, then redraws the rows and decides whether
 * the footer for the next page is needed; later reloads, queries and sorts repeat the last two
 * steps. Both lists use this object as data source and delegate and are told apart by address.
 * Pinning a line splits the view into two panes, and dragging the strip between them moves the
 * split.
 */
#include "report/QXReportDataRender.h"

#include "attachments/QXAttachmentNotifications.h"
#include "form/model/QXFormNotifications.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXTableRefresh.h"
#include "net/QXFailureAlert.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "report/QXBounceMenuItem.h"
#include "report/QXBounceMenuView.h"
#include "report/QXLandscapeReportViewController.h"
#include "report/QXReportChartViewController.h"
#include "report/QXReportSettingViewController.h"
#include "report/ReportLeftOutConditionsAlert.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportNotifications.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportText.h"
#include "report/query/QXFilterHistoryViewController.h"
#include "report/query/QXReportFilterViewController.h"

#include <algorithm>
#include <cmath>

using namespace qx;

namespace {

Size renderScreenSize()
{
    return Screen::mainScreen().size();
}

void styleTable(TableView& table)
{
    table.setSeparatorStyle(TableViewCellSeparatorStyle::None);
    table.setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    table.setScrollIndicatorInsets(EdgeInsets(0, 0, 0, -3));
}

} // namespace

// The observers are added here and not in the constructor because observe needs a weak reference
// to the object, which exists only once a shared pointer owns it. The form's table notification
// only redraws rows already loaded, while the upload, submit and delete notifications fetch them
// again.
std::shared_ptr<QXReportDataRender> QXReportDataRender::create()
{
    auto render = std::make_shared<QXReportDataRender>();
    std::weak_ptr<View> weakRender = render;
    auto reload = [](QXReportDataRender& self) { self.reloadReportData(); };
    render->observe(QXFormNotifications::reloadTableView, [](QXReportDataRender& self) { self.reloadReportTableView(); });
    for (const char* name : { QXAttachmentNotifications::uploadImageDone, QXFormNotifications::formDataSubmitDone, QXReportNotifications::wfDataSubmitDone, QXFormNotifications::deleteFormInstance, QXReportNotifications::deleteWFInstance })
        render->observe(name, reload);
    return render;
}

QXReportDataRender::QXReportDataRender()
    : m_dataProcessor(QXReportDataProcessor::create())
{
    setBackgroundColor(Color::whiteColor());
}

QXReportDataRender::~QXReportDataRender()
{
}

// Keeps the subscription in m_observers, so it lasts as long as this object. The reaction is bound
// through a weak reference, so the stored subscription does not keep the view alive.
void QXReportDataRender::observe(const char* name, std::function<void(QXReportDataRender&)> reaction)
{
    m_observers.push_back(NotificationCenter::defaultCenter().subscribe(name, qx::weakLambda(this, [reaction](QXReportDataRender& self, const Notification&) {
        reaction(self);
    })));
}

std::shared_ptr<QXReportTplModel> QXReportDataRender::reportTplModel() const
{
    return m_dataProcessor->reportTplModel();
}

int64_t QXReportDataRender::dataCount() const
{
    return m_dataProcessor->reportDataCount();
}

int64_t QXReportDataRender::total() const
{
    return m_dataProcessor->totalReportDataCount();
}

// Made on first use. The object must already be owned by a shared pointer, since it passes itself
// as data source and delegate.
std::shared_ptr<TableView> QXReportDataRender::reportTableView()
{
    if (!m_reportTableView) {
        m_reportTableView = std::make_shared<TableView>();
        styleTable(*m_reportTableView);
        auto self = qx::sharedFrom(this);
        m_reportTableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
        m_reportTableView->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    }
    return m_reportTableView;
}

// Redraws the main list and settles the notice for an empty report. Callers that load data set
// m_lastLoadSucceeded first, because the notice appears only when the last load succeeded and gave
// no rows.
void QXReportDataRender::showRows()
{
    reportTableView()->reloadData();
    // A load that found no row says so, as the landscape grid does, rather than leaving a blank
    // page that could as well be still loading; a failed load has said why instead.
    bool noRows = m_uiCreated && m_lastLoadSucceeded && m_dataProcessor->reportDataArray().empty();
    // The label is made the first time it is needed and afterwards only shown or hidden, so a list
    // that gains rows and loses them again reuses it.
    if (noRows && !m_noRowsNotice) {
        // The list's background, which the list keeps over the part of it in sight.
        auto label = std::make_shared<Label>();
        label->setText(noRowsText);
        label->setFont(Font::systemFontOfSize(14));
        label->setTextColor(QXColorMaker::gray999999WithAlpha(1));
        label->setTextAlignment(TextAlignment::Center);
        m_noRowsNotice = label;
        m_reportTableView->setBackgroundView(m_noRowsNotice);
    }
    if (m_noRowsNotice)
        m_noRowsNotice->setHidden(!noRows);
}

// The list of pinned lines. It starts hidden and without a height; changeFrozenLines takes a
// height under 5 as the sign that the pane is closed.
std::shared_ptr<TableView> QXReportDataRender::frozenListTableView()
{
    if (!m_frozenListTableView) {
        m_frozenListTableView = std::make_shared<TableView>();
        styleTable(*m_frozenListTableView);
        m_frozenListTableView->setHidden(true);
        m_frozenListTableView->setCornerRadius(8);
        m_frozenListTableView->setBorderWidth(0.5);
        m_frozenListTableView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        auto self = qx::sharedFrom(this);
        m_frozenListTableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
        m_frozenListTableView->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    }
    return m_frozenListTableView;
}

// The mark takes no touches, so a drag that starts on it reaches this view's own touch methods,
// which move the split.
std::shared_ptr<ImageView> QXReportDataRender::splitMarkImageView()
{
    if (!m_splitMarkImageView) {
        m_splitMarkImageView = std::make_shared<ImageView>(ImageCatalog::named("icon_portrait_report_split_mark"));
        m_splitMarkImageView->setBackgroundColor(Color::clearColor());
        m_splitMarkImageView->setUserInteractionEnabled(false);
    }
    return m_splitMarkImageView;
}

// The picture that flies off when a line is pinned or unpinned. It stays transparent between
// flights and takes no touches, so it does not block the list under it.
std::shared_ptr<ImageView> QXReportDataRender::animationFreezeOne()
{
    if (!m_animationFreezeOne) {
        m_animationFreezeOne = std::make_shared<ImageView>();
        m_animationFreezeOne->setBackgroundColor(Color::clearColor());
        m_animationFreezeOne->setAlpha(0);
        m_animationFreezeOne->setUserInteractionEnabled(false);
    }
    return m_animationFreezeOne;
}

std::shared_ptr<Button> QXReportDataRender::actionButton()
{
    if (!m_actionButton) {
        m_actionButton = std::make_shared<Button>();
        m_actionButton->setImage(ImageCatalog::named("icon_report_ghost_button"));
        m_actionButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXReportDataRender& self, Control& sender) { self.showMenu(static_cast<Button&>(sender)); }));
    }
    return m_actionButton;
}

void QXReportDataRender::layoutSubviews()
{
    View::layoutSubviews();
    // Frames are set once, at the first layout with a real size. After that the lists' frames
    // belong to pinning and dragging, and setting them here again would undo the split.
    if (!m_isFirstShow || bounds().isEmpty())
        return;
    m_isFirstShow = false;
    reportTableView()->setFrame(bounds());
    // The button is smaller on narrow screens: at a width of 320 its side is 60 and its left edge
    // is at 320 - 60 - 15 = 245, at 375 its side is 70 and its left edge is at 290.
    double side = renderScreenSize().width > 330 ? 70 : 60;
    actionButton()->setFrame(Rect(bounds().width() - side - 15, bounds().height() - side - 50, side, side));
}

// Loads the report and, when the answer comes, builds and fills the views whether it succeeded or
// not. The finish block hears both outcomes and runs before the notices and the filter sheet
// below. If this view is gone by then, nothing runs, the finish block included.
void QXReportDataRender::loadReportDataWithReportTplId(const Value& reportTplId, const Value& queryString,
    std::function<void(const QXOutcome&)> finishBlock)
{
    m_dataProcessor->setReportTplId(reportTplId);
    m_dataProcessor->setQueryString(queryString);
    m_dataProcessor->loadDataWithFinishedBlock(qx::weakLambda(this, [finishBlock](QXReportDataRender& self, const QXOutcome& outcome) {
        auto host = self.viewController();
        auto tpl = self.reportTplModel();
        // The report's own name is used only when the host has no title yet, so a title set by the
        // opener stays.
        if (host && host->title().empty() && tpl && tpl->name().isString())
            host->setTitle(tpl->name().stringValue());
        // Recorded before showRows, which reads it to tell an empty report from a failed load.
        self.m_lastLoadSucceeded = outcome.success();
        self.createUI();
        self.showRows();
        self.addRefreshFooter();
        if (finishBlock)
            finishBlock(outcome);
        if (outcome.success()) {
            // The rows stand under the saved query's name: say what of it the report could not take.
            showLeftOutConditionsAlert(*self.m_dataProcessor);
            self.prepareCharts();
            return;
        }
        // A report that needs conditions before it can load opens the filter sheet; another
        // failure is left to the finish block.
        if (!QXReportDataProcessor::asksForConditions(outcome))
            return;
        if (host) {
            // The message is shown from the completion of the presentation, so it comes up once
            // the sheet is there. It is copied into the block because the outcome is only a
            // reference.
            host->presentViewController(self.filterSheet(), true, [message = outcome.message()] { QXProgressHUD::alertWithTitle(Value("加载失败"), message); });
        }
    }));
}

// Runs its body once, at the first answer. The order of adding sets what lies on top: the action
// button over both lists, and the flying picture over the button.
void QXReportDataRender::createUI()
{
    if (m_uiCreated)
        return;
    m_uiCreated = true;
    addSubview(reportTableView());
    addSubview(frozenListTableView());
    addSubview(actionButton());
    addSubview(animationFreezeOne());
    addRefreshHeader();
}

// Also called when the last pinned line is released, because changeFrozenLines takes the header
// away while lines are pinned. The spinner is stopped on success and failure alike, before the
// rows are redrawn.
void QXReportDataRender::addRefreshHeader()
{
    QXTableRefresh::addRefreshHeader(*reportTableView(), qx::weakLambda(this, [](QXReportDataRender& self) {
        self.m_dataProcessor->reloadDataWithFinishedBlock(qx::weakLambda(&self, [](QXReportDataRender& self, const QXOutcome& outcome) {
            self.m_lastLoadSucceeded = outcome.success();
            QXTableRefresh::endHeaderRefreshing(*self.reportTableView());
            self.showRows();
            self.addRefreshFooter();
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
        }));
    }));
}

// Decides anew whether there is a next page, so it has to follow a load that changes the counts.
// With 20 of 45 rows loaded the footer stays; once 45 are loaded it is removed. Its own answer
// calls this method again for the page after.
void QXReportDataRender::addRefreshFooter()
{
    if (dataCount() >= total()) {
        QXTableRefresh::setRefreshFooter(*reportTableView(), nullptr);
        return;
    }
    QXTableRefresh::setRefreshFooter(*reportTableView(), qx::weakLambda(this, [](QXReportDataRender& self) {
        self.m_dataProcessor->appendDataWithFinishedBlock(qx::weakLambda(&self, [](QXReportDataRender& self, const QXOutcome& outcome) {
            self.m_lastLoadSucceeded = outcome.success();
            QXTableRefresh::endFooterRefreshing(*self.reportTableView());
            self.showRows();
            self.addRefreshFooter();
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
        }));
    }));
}

// The reload behind the submit, upload and delete notifications. Unlike a pull on the header it
// shows no failure alert, as the user did not ask for it.
void QXReportDataRender::reloadReportData()
{
    m_dataProcessor->reloadDataWithFinishedBlock(qx::weakLambda(this, [](QXReportDataRender& self, const QXOutcome& outcome) {
        self.m_lastLoadSucceeded = outcome.success();
        self.showRows();
        // The reload starts paging again from the first page, so the footer must be there again
        // for the next one (and gone when the first page holds everything).
        self.addRefreshFooter();
    }));
}

void QXReportDataRender::reloadReportTableView()
{
    // The redraw is put on the main queue, so it happens there and after the notification has been
    // delivered, whichever thread posted it.
    DispatchQueue::main()->async(qx::weakLambda(this, [](QXReportDataRender& self) { self.showRows(); }));
}

// Pins do not outlive a visit to another screen: the lines lose their flag and the pane closes.
// The list of pins must be emptied before changeFrozenLines, which takes an empty list as the
// order to close.
void QXReportDataRender::viewDidAppear()
{
    showRows();
    frozenListTableView()->reloadData();
    addRefreshFooter();
    if (!m_beFrozenLines.empty()) {
        for (auto& line : m_beFrozenLines)
            line->setIsFrozen(false);
        m_beFrozenLines.clear();
        changeFrozenLines();
    }
}

// Entries appear in the menu in this order. Query and landscape depend on switches of this view,
// statistics on the report having summary columns, and charts on a non-empty list of graph
// configurations.
std::vector<QXReportDataRender::MenuEntry> QXReportDataRender::menuEntries() const
{
    std::vector<MenuEntry> entries;
    if (m_enableFilter)
        entries.push_back({ ActionQuery, "查询", "icon_report_action0" });
    entries.push_back({ ActionQueryHistory, "查询历史", "icon_report_action8" });
    entries.push_back({ ActionHide, "隐藏", "icon_report_action3" });
    entries.push_back({ ActionHighlight, "突出", "icon_report_action4" });
    entries.push_back({ ActionSortDescending, "降序", "icon_report_action1" });
    entries.push_back({ ActionSortAscending, "升序", "icon_report_action2" });
    if (m_enableLandscape)
        entries.push_back({ ActionLandscape, "横屏", "icon_report_action7" });
    if (!m_dataProcessor->summaryReportColumns().empty())
        entries.push_back({ ActionStatistics, "统计", "icon_report_action5" });
    auto tpl = reportTplModel();
    if (tpl && tpl->graphConfigurations().isArray() && tpl->graphConfigurations().count() > 0)
        entries.push_back({ ActionChart, "图表", "icon_report_action6" });
    return entries;
}

void QXReportDataRender::showMenu(Button& sender)
{
    // The button ignores taps while the menu is being built and put up, and takes them again as
    // soon as that is done.
    sender.setUserInteractionEnabled(false);
    auto menu = QXBounceMenuView::create();
    auto self = qx::sharedFrom(this);
    for (const auto& entry : menuEntries()) {
        auto item = menu->addMenuItem(entry.title, ImageCatalog::named(entry.icon), self, &QXReportDataRender::menuAction);
        item->setTag(entry.tag);
    }
    auto host = viewController();
    if (host)
        menu->showInView(*host->view());
    else
        menu->show();
    sender.setUserInteractionEnabled(true);
}

void QXReportDataRender::menuAction(QXBounceMenuItem& item)
{
    menuActionWithTag(item.tag());
}

// Carries out a menu entry by its tag. The entries that open a screen need a host view controller
// and do nothing without one; an unknown tag is ignored.
void QXReportDataRender::menuActionWithTag(int tag)
{
    auto host = viewController();
    switch (tag) {
    case ActionHide:
        openSettingWithType(ReportSettingType::Hide, "请选择要隐藏的列", nullptr);
        break;
    case ActionHighlight:
        openSettingWithType(ReportSettingType::Highlight, "请选择要突出的列", nullptr);
        break;
    case ActionStatistics:
        openSettingWithType(ReportSettingType::Statistics, "各项统计结果", nullptr);
        break;
    case ActionSortDescending:
    case ActionSortAscending: {
        auto weakSelf = qx::weakFrom(this);
        const char* direction = tag == ActionSortDescending ? "DESC" : "ASC";
        // Runs when the user has chosen a column. Sort field and direction are stored in the
        // shared processor before the reload, so that the reload asks for rows in the new order.
        auto sort = qx::weakLambda(this, [weakSelf, direction](QXReportDataRender& self, const Value& fieldMap) {
            QXProgressHUD::hudExecutingWithTitle(Value("正在为您排序"), true);
            self.m_dataProcessor->setCurrentSort(fieldMap);
            self.m_dataProcessor->setCurrentDir(Value(direction));
            // This answer is delivered even when the view has gone, with a null pointer in its
            // place. A plain weak callback would be skipped then, and the progress display would
            // stay on screen.
            self.m_dataProcessor->reloadDataWithFinishedBlock(qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXReportDataRender>& shown, const QXOutcome& outcome) {
                QXProgressHUD::hudDismiss();
                if (shown) {
                    shown->m_lastLoadSucceeded = outcome.success();
                    shown->showRows();
                    shown->addRefreshFooter();
                }
                QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
            }));
        });
        // The tag is cast directly to the setting type, so the numbers of the two sort actions
        // must stay equal to those of the matching setting types.
        openSettingWithType(static_cast<ReportSettingType>(tag),
            tag == ActionSortDescending ? "请选择要降序排列的列" : "请选择要升序排列的列", sort);
        break;
    }
    case ActionChart:
        if (host) {
            host->presentViewController(chartScreen(), true);
        }
        break;
    case ActionQuery:
        if (host)
            host->presentViewController(filterSheet(), true);
        break;
    case ActionLandscape:
        if (host) {
            auto landscape = std::make_shared<QXLandscapeReportViewController>();
            landscape->setTitle(host->title());
            // The landscape screen works on the same processor, so rows it loads or sorts are the
            // ones this list draws at its next showRows.
            landscape->setDataProcessor(m_dataProcessor);
            host->presentViewController(landscape, true);
        }
        break;
    case ActionQueryHistory:
        if (host) {
            auto history = QXFilterHistoryViewController::create(m_dataProcessor);
            history->setTitle("查询历史");
            history->setFilterDoneBlock(redrawAfterQuery());
            host->presentViewController(history, true);
        }
        break;
    default:
        break;
    }
}

// Makes the block that the filter sheet and the query history run when their query is done. It
// holds this view weakly, so a sheet that is still open does not keep it alive.
std::function<void()> QXReportDataRender::redrawAfterQuery()
{
    return qx::weakLambda(this, [](QXReportDataRender& self) {
        auto table = self.reportTableView();
        // The block runs only after a query or rerun that succeeded.
        self.m_lastLoadSucceeded = true;
        self.showRows();
        // Scrolls to the top of the new result. The offset is the negative inset: with a top inset
        // of 64 it is -64, which places the first row just below the inset and not under it.
        table->setContentOffset(Point(0, -table->contentInset().top));
        self.addRefreshFooter();
        // A report whose first load needed conditions has its graphs only now.
        self.prepareCharts();
        // A saved query run again from the history may hold conditions the report has lost since.
        showLeftOutConditionsAlert(*self.m_dataProcessor);
    });
}

// Lets the chart page load before the user asks for it, if the report has graphs. It may be called
// after each successful query, since preparePage starts a load only when none was started before.
void QXReportDataRender::prepareCharts()
{
    auto tpl = reportTplModel();
    if (!tpl || !tpl->graphConfigurations().isArray() || tpl->graphConfigurations().count() == 0)
        return;
    chartScreen()->preparePage();
}

// One chart screen is kept for the life of this view, because the page loaded ahead lives in it; a
// new one for each opening would load the page again. It shares the processor and so draws the
// rows' current query.
std::shared_ptr<QXReportChartViewController> QXReportDataRender::chartScreen()
{
    if (!m_chartScreen) {
        m_chartScreen = std::make_shared<QXReportChartViewController>();
        m_chartScreen->setTitle("图表");
        m_chartScreen->setDataProcessor(m_dataProcessor);
    }
    return m_chartScreen;
}

std::shared_ptr<QXReportFilterViewController> QXReportDataRender::filterSheet()
{
    auto sheet = QXReportFilterViewController::create(m_dataProcessor);
    sheet->setFilterDoneBlock(redrawAfterQuery());
    return sheet;
}

// Opens the column chooser on the shared processor. The done block is null for hiding,
// highlighting and statistics; for sorting it receives the chosen field.
void QXReportDataRender::openSettingWithType(ReportSettingType type, const std::string& title, std::function<void(const Value&)> setDoneBlock)
{
    auto host = viewController();
    if (!host)
        return;
    auto chooser = std::make_shared<QXReportSettingViewController>();
    chooser->setTitle(title);
    chooser->setDataProcessor(m_dataProcessor);
    chooser->setSetDoneBlock(std::move(setDoneBlock));
    chooser->setSettingType(type);
    host->presentViewController(chooser, true);
}

// Finds the line behind a row of either list. A negative row or one past the end gives null, which
// the height method turns into a height of 0. The pinned list is compared through its member, so
// asking does not create it.
std::shared_ptr<QXReportLineModel> QXReportDataRender::lineAt(TableView& table, long row) const
{
    if (row < 0)
        return nullptr;
    auto index = static_cast<size_t>(row);
    if (&table == m_frozenListTableView.get())
        return index < m_beFrozenLines.size() ? m_beFrozenLines[index] : nullptr;
    const auto& lines = m_dataProcessor->reportDataArray();
    return index < lines.size() ? lines[index] : nullptr;
}

long QXReportDataRender::tableViewNumberOfRowsInSection(TableView& table, long)
{
    if (&table == m_frozenListTableView.get())
        return static_cast<long>(m_beFrozenLines.size());
    return static_cast<long>(m_dataProcessor->reportDataArray().size());
}

std::optional<double> QXReportDataRender::tableViewHeightForRow(TableView& table, const IndexPath& indexPath)
{
    auto line = lineAt(table, indexPath.row);
    if (!line)
        return 0;
    // A pinned line keeps its place in the main list but gets no height there, so it shows only in
    // the upper pane while row numbers still match the processor's array.
    if (&table != m_frozenListTableView.get() && line->isFrozen())
        return 0;
    return line->height() + rowPadding;
}

std::shared_ptr<TableViewCell> QXReportDataRender::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QXReportTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    // Delegate and data picker switch are given to a cell only when it is made, so the switch has
    // to be set before the first rows are drawn. A reused cell changes only its line.
    if (!cell) {
        cell = std::make_shared<QXReportTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
        cell->setDelegate(qx::sharedFrom(this));
        cell->setEnableDataPicker(m_enableDataPicker);
    }
    cell->refreshUIWithModel(lineAt(table, indexPath.row));
    return cell;
}

void QXReportDataRender::portraitReportCellFrozenChange(QXReportTableViewCell&, const std::shared_ptr<QXReportLineModel>& line)
{
    frozenChangeWithReportLine(line);
}

// Pins a line or releases it, flies the matching picture off and rearranges the panes. The line's
// own flag and m_beFrozenLines must change together: the flag hides the row below, the list shows
// it above.
void QXReportDataRender::frozenChangeWithReportLine(const std::shared_ptr<QXReportLineModel>& line)
{
    if (!line)
        return;
    line->setIsFrozen(!line->isFrozen());
    std::string image;
    if (line->isFrozen()) {
        // The newest pin goes to the front, so it appears at the top of the pane.
        m_beFrozenLines.insert(m_beFrozenLines.begin(), line);
        // When the loaded lines are all pinned, the main list has only rows without height, so the
        // next page is fetched at once. With 20 of 45 loaded this happens on the 20th pin; with 45
        // of 45 there is nothing left to fetch.
        if (static_cast<int64_t>(m_beFrozenLines.size()) == dataCount() && dataCount() < total()) {
            m_dataProcessor->appendDataWithFinishedBlock(qx::weakLambda(this, [](QXReportDataRender& self, const QXOutcome& outcome) {
                self.showRows();
                QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
            }));
        }
        image = "icon_report_freeze_animation_add";
    } else {
        std::erase(m_beFrozenLines, line);
        image = "icon_report_freeze_animation_cut";
    }
    auto flyer = animationFreezeOne();
    double width = bounds().width();
    flyer->setImage(ImageCatalog::named(image));
    // The picture grows from nothing and fades on its way to the top: in a view 320 wide it starts
    // at (200, 80) with no size and ends at (210, 0) as 100 by 60.
    flyer->setFrame(Rect(width * 0.5 + 40, 80, 0, 0));
    flyer->setAlpha(1);
    View::animate(flyOffDuration, [flyer, width] {
        flyer->setFrame(Rect(width * 0.5 + 50, 0, 100, 60));
        flyer->setAlpha(0);
    });
    changeFrozenLines();
}

// Brings the panes in line with the pinned lines. The first pin opens the upper pane, later pins
// leave the split where it is, also where the user dragged it, and releasing the last one gives
// the main list the whole view again.
void QXReportDataRender::changeFrozenLines()
{
    auto frozen = frozenListTableView();
    auto main = reportTableView();
    auto mark = splitMarkImageView();
    double width = bounds().width();
    double height = bounds().height();
    bool pinned = !m_beFrozenLines.empty();
    bool opening = pinned && frozen->frame().height() < 5;
    double paneHeight = 0;
    if (opening) {
        for (auto& line : m_beFrozenLines)
            paneHeight += line->height();
        // The pane is as high as its lines but takes at most half the view. In a view 600 high,
        // lines of 120 give 120, and lines of 400 in total give 300.
        paneHeight = std::min(height * 0.5, paneHeight);
    }
    // The first block borrows the local variables by reference, so it relies on being run before
    // this method returns. The completion comes later and therefore holds only a weak reference to
    // the view.
    View::animate(
        paneDuration,
        [&] {
            if (pinned) {
                frozen->setHidden(false);
                // Pull to refresh is off while lines are pinned; the closing branch below adds it
                // again.
                main->setRefreshHeader(nullptr);
                setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
                if (opening) {
                    frozen->setFrame(Rect(-0.5, 0, width + 1, paneHeight));
                    mark->setCenter(Point(width * 0.5, paneHeight + 5));
                    // Leaves a strip of 10 between the panes, with the mark in its middle. At a
                    // view height of 600 and a pane of 120 the mark is centred at 125 and the list
                    // runs from 130 to 600.5, the extra half pushing its bottom border out of
                    // sight, as the wider frame does for the sides.
                    main->setFrame(Rect(-0.5, paneHeight + 10, width + 1, height - paneHeight - 9.5));
                    main->setCornerRadius(8);
                    main->setBorderWidth(0.5);
                    main->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
                    mark->setHidden(true);
                    addSubview(mark);
                    mark->setHidden(false);
                }
            } else {
                mark->removeFromSuperview();
                addRefreshHeader();
                setBackgroundColor(Color::whiteColor());
                frozen->setFrame(Rect(-0.5, 0, width + 1, 0));
                main->setFrame(bounds());
                main->setCornerRadius(0);
                main->setBorderWidth(0);
            }
        },
        qx::weakLambda(this, [](QXReportDataRender& self, bool) {
            // The lists are reloaded only after the movement. Whether the pane is hidden is
            // decided from the pins at that moment, since a line may have been pinned while the
            // pane was closing.
            self.showRows();
            self.frozenListTableView()->reloadData();
            self.frozenListTableView()->setHidden(self.m_beFrozenLines.empty());
        }));
    // The call below is a toggle, so it must run only when the pane opens or closes; running it on
    // a second pin would allow sliding back again while lines are still pinned.
    if (opening || !pinned)
        changedNavSlideStatus();
}

// Turns the slide-back gesture off when the pane opens and on again when it closes.
// m_navSlideStatusChange records that this view turned it off: a gesture already forbidden by
// someone else is left alone both times.
void QXReportDataRender::changedNavSlideStatus()
{
    auto host = viewController();
    auto* navigation = host ? dynamic_cast<QXNavigationController*>(host->navigationController()) : nullptr;
    if (!navigation)
        return;
    if (m_navSlideStatusChange) {
        navigation->allowedSlideBack();
        m_navSlideStatusChange = false;
    } else if (navigation->slideStatus()) {
        navigation->forbidSlideBack();
        m_navSlideStatusChange = true;
    }
}

void QXReportDataRender::portraitReportCellPickedReportData(QXReportTableViewCell& cell, const std::shared_ptr<QXReportLineModel>& line)
{
    if (!line)
        return;
    auto weakCell = qx::weakFrom(&cell);
    auto processor = m_dataProcessor;
    std::weak_ptr<QXReportDataProcessor> weakProcessor = processor;
    // Processor and cell are both held weakly, so an answer that comes after either has gone is
    // dropped. The button's name changes only on success.
    auto done = qx::weakLambda(weakProcessor, weakCell, [](QXReportDataProcessor&, QXReportTableViewCell& cell, const QXOutcome& outcome) {
        if (outcome.success())
            cell.setPickDataButtonName();
    });
    // A line that carries an id is taken out of the temporary folder; one without is added to it.
    if (ReportText::isPresent(line->Id()))
        processor->deleteReportTempFolderItemsWithData(line, done);
    else
        processor->addReportTempFolderItemWithData(line, done);
}

// Starts a drag of the split. Touches get here from the strip the two lists leave free, which is
// this view's own background and is darkened during the drag.
void QXReportDataRender::touchesBegan(const TouchList& touches)
{
    if (touches.empty())
        return;
    m_oldPoint = touches.front()->locationInView(this);
    setBackgroundColor(QXColorMaker::grayA3A3A3WithAlpha(1));
}

void QXReportDataRender::touchesMoved(const TouchList& touches)
{
    if (touches.empty())
        return;
    Point point = touches.front()->locationInView(this);
    double y = point.y;
    Size screen = renderScreenSize();
    // The finger must stay below 40 and at least 124 above the screen's height. Steps of 3 or less
    // are skipped without moving m_oldPoint, so a slow drag adds up: from 200, a touch at 202 does
    // nothing and one at 204 moves the split by 4.
    if (y <= 40 || y > screen.height - 124 || std::fabs(y - m_oldPoint.y) <= 3)
        return;
    double dy = y - m_oldPoint.y;
    m_oldPoint = point;
    auto main = reportTableView();
    auto frozen = frozenListTableView();
    auto mark = splitMarkImageView();
    Rect mainFrame = main->frame();
    // The list's top moves by dy and its height shrinks by as much, so its bottom edge stays put.
    // Mark and upper pane move by the same dy, which keeps the strip's width.
    main->setFrame(Rect(-0.5, mainFrame.y() + dy, screen.width + 1, mainFrame.height() - dy));
    mark->setCenter(Point(screen.width * 0.5, mark->center().y + dy));
    frozen->setFrame(Rect(-0.5, 0, screen.width + 1, frozen->frame().height() + dy));
}

void QXReportDataRender::touchesEnded(const TouchList&)
{
    // Returns to the grey that changeFrozenLines sets while lines are pinned.
    setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
}
