/*
 * Runs the screen of collected report rows: it loads them through the data processor, shows them
 * in a main table and pins chosen ones in a second table above it. viewDidLoad builds the views
 * and starts the load, whose answer goes through prepareRows and a reload. Both tables ask this
 * object for rows, and lineAt picks the list by table. A row that leaves goes through releaseLine,
 * storeRows and a reload, which keeps the lists, the processor and the tables in step. layoutLists
 * opens and closes the pinned pane, and touches move the split while it is open.
 */
#include "report/QXTempFolderViewController.h"

#include "form/model/QXFormNotifications.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXFailureAlert.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Touch.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportText.h"

#include <algorithm>
#include <cmath>

using namespace qx;

namespace {

Size mainScreenSize()
{
    return Screen::mainScreen().size();
}

} // namespace

QXTempFolderViewController::QXTempFolderViewController() = default;

QXTempFolderViewController::~QXTempFolderViewController()
{
}

std::shared_ptr<TableView> QXTempFolderViewController::mainTableView() const
{
    return tableView(*this);
}

// Made on first use, hidden and with zero height, because layoutLists takes a height under 5 as a
// closed pane. The half point of overhang on each side puts the side borders just off the screen.
std::shared_ptr<TableView> QXTempFolderViewController::frozenListTableView()
{
    if (!m_frozenListTableView) {
        m_frozenListTableView = std::make_shared<TableView>(Rect(-0.5, QXCustomNavigationBar::barHeight, mainScreenSize().width + 1, 0));
        m_frozenListTableView->setHidden(true);
        m_frozenListTableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        m_frozenListTableView->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
        m_frozenListTableView->setCornerRadius(8);
        m_frozenListTableView->setBorderWidth(0.5);
        m_frozenListTableView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        m_frozenListTableView->setScrollIndicatorInsets(EdgeInsets(0, 0, 0, -3));
        // Needs an object already held by a shared pointer, so this getter must not be called from
        // the constructor.
        auto self = qx::sharedFrom(this);
        m_frozenListTableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
        m_frozenListTableView->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    }
    return m_frozenListTableView;
}

std::shared_ptr<ImageView> QXTempFolderViewController::splitMarkImageView()
{
    if (!m_splitMarkImageView) {
        m_splitMarkImageView = std::make_shared<ImageView>(ImageCatalog::named("icon_portrait_report_split_mark"));
        m_splitMarkImageView->setUserInteractionEnabled(false);
    }
    return m_splitMarkImageView;
}

// One image view serves each pin and release. It starts with alpha 0 and fades back to 0 after a
// flight, so it can stay in the view tree, and with touches off it never blocks the rows.
std::shared_ptr<ImageView> QXTempFolderViewController::animationFreezeOne()
{
    if (!m_animationFreezeOne) {
        m_animationFreezeOne = std::make_shared<ImageView>();
        m_animationFreezeOne->setAlpha(0);
        m_animationFreezeOne->setUserInteractionEnabled(false);
    }
    return m_animationFreezeOne;
}

std::shared_ptr<Button> QXTempFolderViewController::fillToFormButton()
{
    if (!m_fillToFormButton) {
        Size screen = mainScreenSize();
        m_fillToFormButton = std::make_shared<Button>(Rect(0, 0, screen.width, bottomBarHeight));
        m_fillToFormButton->setBackgroundColor(Color::clearColor());
        m_fillToFormButton->titleLabel()->setFont(Font::systemFontOfSize(16));
        // The name is read once, when the button is made; a name set after that does not reach the
        // title.
        m_fillToFormButton->setTitle(m_fillToFormButtonName);
        m_fillToFormButton->setTitleColor(QXColorMaker::gray171717WithAlpha(1));
        m_fillToFormButton->setTitleColor(QXColorMaker::gray999999WithAlpha(1), ControlStateDisabled);
        m_fillToFormButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXTempFolderViewController& self, Control& sender) { self.fillToForm(static_cast<Button&>(sender)); }));
    }
    return m_fillToFormButton;
}

// The views are built first and the rows asked for last, so the answer finds the tables and the
// button in place. The processor and the button name have to be set before this runs, since the
// load is started only here and the button takes its title here.
void QXTempFolderViewController::viewDidLoad()
{
    setIsNeedCancelAllRequest(*this, false);
    setAnimationForTabBar(*this, false);
    ViewController::viewDidLoad();
    Size screen = mainScreenSize();
    auto bar = ownBarWithTable(*this);
    auto weakSelf = qx::weakFrom(this);
    m_clearButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_trashcan1", .contentEdgeInsets = EdgeInsets(0, 5, 0, -5) }, this, qx::weakLambda(this, [](QXTempFolderViewController& self, Control& sender) { self.clearTempFolderButtonClicked(static_cast<Button&>(sender)); }));
    bar->setRightButton(m_clearButton);
    if (auto back = bar->leftButton())
        back->setImage(ImageCatalog::named("icon_close_filter"));

    view()->setBackgroundColor(Color::whiteColor());
    if (auto table = mainTableView()) {
        table->setFrame(Rect(0, QXCustomNavigationBar::barHeight, screen.width, screen.height - QXCustomNavigationBar::barHeight - bottomBarHeight));
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        table->setContentInset(EdgeInsets());
        // The standard table started its content below the bar; this one starts below the bar itself.
        table->setContentOffset(Point(0, 0));
        table->setScrollIndicatorInsets(EdgeInsets(0, 0, 0, -3));
        table->setTableFooterView(std::make_shared<View>());
        table->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    }
    view()->addSubview(frozenListTableView());
    // Added after the pinned list, so the icon flies above it.
    view()->addSubview(animationFreezeOne());

    m_actionView = std::make_shared<View>(Rect(0, screen.height - bottomBarHeight, screen.width, bottomBarHeight));
    m_actionView->setBackgroundColor(Color::whiteColor());
    auto line = std::make_shared<View>(Rect(0, 0, screen.width, 0.5));
    line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    // Off until rows arrive; from then on tableViewNumberOfRowsInSection decides.
    fillToFormButton()->setEnabled(false);
    m_actionView->addSubview(fillToFormButton());
    m_actionView->addSubview(line);
    view()->addSubview(m_actionView);

    bar->showProgress();
    // While this is false, an empty list means "not loaded yet" and brings up no empty notice.
    m_haveLoadData = false;
    m_beFrozenLines.clear();
    if (auto processor = dataProcessor()) {
        // The screen is captured weakly, so a pending request does not keep it alive. The
        // processor is fetched again inside because it too is held weakly and may have gone in the
        // meantime.
        processor->getReportTempFolderItemsWithFinishedBlock(qx::weakLambda(weakSelf, [](QXTempFolderViewController& self, const QXOutcome& outcome) {
            auto processor = self.dataProcessor();
            if (!processor)
                return;
            // A failed load ends the progress bar and says why, once; the fill button stays off, as
            // there are no rows to fill a form with.
            if (!outcome.success()) {
                if (auto bar = customNavigationBar(self))
                    bar->hideProgress();
                QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
                return;
            }
            // Set before reloadData, since the row count reads it to choose between the empty
            // notice and a working fill button.
            self.m_haveLoadData = true;
            self.prepareRows();
            if (auto table = self.mainTableView())
                table->reloadData();
            if (auto bar = customNavigationBar(self))
                bar->hideProgress();
        }));
    }
    // The subscription is a member, so a strong capture here would let the screen keep itself
    // alive. The reload is queued on the main queue because it touches views, whatever thread
    // posted the notification. It only redraws the rows in memory and asks the server for nothing.
    m_reloadObserver = NotificationCenter::defaultCenter().subscribe(QXFormNotifications::reloadTableView, [weakSelf](const Notification&) {
        DispatchQueue::main()->async(qx::weakLambda(weakSelf, [](QXTempFolderViewController& self) { self.reloadTempFolderTableView(); }));
    });
}

// Rebuilds the row models from the processor's raw items, one line per item and in the same order.
// Without a template the lines get an empty column array and an empty folder name instead of being
// skipped.
void QXTempFolderViewController::prepareRows()
{
    auto processor = dataProcessor();
    if (!processor)
        return;
    auto tpl = processor->reportTplModel();
    Value columns = tpl ? tpl->columns() : Value::array();
    Value folderName = tpl ? tpl->tempFolderText() : Value();
    m_dataSourceArray.clear();
    const Value& items = processor->tempFolderData();
    for (size_t index = 0; items.isArray() && index < items.count(); ++index) {
        Value item = items.at(index);
        Value data = item.get("Data");
        // Data may come as JSON text or as a ready dictionary. Text such as {"a":1} is parsed;
        // text such as [1], or an item with no Data, ends as an empty dictionary, so the item
        // still gets its row and can be removed.
        Value values = data.isString() ? Value::fromJSON(data.stringValue()) : data;
        if (!values.isDictionary())
            values = Value::dictionary();
        auto line = QXReportLineModel::initWithColumns(columns, values, processor->hiddenFields(), processor->highlightedFields());
        line->setIsForPick(true);
        line->setTempFolderName(folderName);
        // The id is what a later removal on the server goes by; removeReportLine drops a line
        // without one from the screen only.
        line->setId(item.get("Id"));
        line->setValueForCaptionDic(m_captionFormHeaderDic);
        m_dataSourceArray.push_back(line);
    }
    storeRows();
}

// Gives the processor the current rows. Whatever changes m_dataSourceArray has to call this
// afterwards, as the fill block takes no arguments and so carries no rows itself.
void QXTempFolderViewController::storeRows()
{
    if (auto processor = dataProcessor())
        processor->setTempFolderLines(m_dataSourceArray);
}

void QXTempFolderViewController::reloadTempFolderTableView()
{
    if (auto table = mainTableView())
        table->reloadData();
}

// Finds the model behind a table row. The table is compared by address: the pinned table reads
// m_beFrozenLines and any other reads m_dataSourceArray. A negative row is refused before the
// cast, which would turn -1 into a huge index, and a row past the end gives null.
std::shared_ptr<QXReportLineModel> QXTempFolderViewController::lineAt(TableView& table, long row) const
{
    if (row < 0)
        return nullptr;
    auto index = static_cast<size_t>(row);
    const auto& lines = &table == m_frozenListTableView.get() ? m_beFrozenLines : m_dataSourceArray;
    return index < lines.size() ? lines[index] : nullptr;
}

// Besides counting, the main table's call sets the empty notice and the fill button, so a reload
// is enough to bring both up to date after a load, a removal or a clearing. The pinned table
// returns early and must not touch them, as its list is often empty while the folder is not.
long QXTempFolderViewController::tableViewNumberOfRowsInSection(TableView& table, long)
{
    if (&table == m_frozenListTableView.get())
        return static_cast<long>(m_beFrozenLines.size());
    auto bar = customNavigationBar(*this);
    if (bar)
        bar->showDataEmpty(false);
    // The fill button works only on rows that have been loaded.
    fillToFormButton()->setEnabled(m_haveLoadData);
    // With three rows loaded the button is on and the notice hidden; once the last row is removed
    // the next reload turns the button off and shows the notice.
    if (m_dataSourceArray.empty() && m_haveLoadData) {
        table.setBackgroundColor(Color::clearColor());
        fillToFormButton()->setEnabled(false);
        if (bar)
            bar->showDataEmpty(true);
    }
    return static_cast<long>(m_dataSourceArray.size());
}

// A pinned row stays in the main list with height 0, so it is seen only in the top pane while row
// numbers still match m_dataSourceArray. Releasing it brings it back in its old place.
std::optional<double> QXTempFolderViewController::tableViewHeightForRow(TableView& table, const IndexPath& indexPath)
{
    auto line = lineAt(table, indexPath.row);
    if (!line || (&table != m_frozenListTableView.get() && line->isFrozen()))
        return 0;
    return line->height() + 60;
}

std::shared_ptr<TableViewCell> QXTempFolderViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    // The cast gives null both when no cell is waiting for reuse and when the cell is of another
    // type, and a new cell is made in either case. A reused cell keeps the delegate it was given
    // then, so only its model is refreshed.
    auto cell = std::dynamic_pointer_cast<QXReportTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell) {
        cell = std::make_shared<QXReportTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
        cell->setDelegate(qx::sharedFrom(this));
    }
    cell->refreshUIWithModel(lineAt(table, indexPath.row));
    return cell;
}

void QXTempFolderViewController::portraitReportCellFrozenChange(QXReportTableViewCell&, const std::shared_ptr<QXReportLineModel>& line)
{
    frozenChangeWithReportLine(line);
}

// Flips the row's pinned state and keeps one rule: isFrozen() is true exactly while the line is in
// m_beFrozenLines. New pins go in front, so pinning A and then B gives B, A. The line is the same
// object in both lists, so the main table sees the flag too.
void QXTempFolderViewController::frozenChangeWithReportLine(const std::shared_ptr<QXReportLineModel>& line)
{
    if (!line)
        return;
    line->setIsFrozen(!line->isFrozen());
    std::string image;
    if (line->isFrozen()) {
        m_beFrozenLines.insert(m_beFrozenLines.begin(), line);
        image = "icon_report_freeze_animation_add";
    } else {
        std::erase(m_beFrozenLines, line);
        image = "icon_report_freeze_animation_cut";
    }
    double width = mainScreenSize().width;
    auto flyer = animationFreezeOne();
    flyer->setImage(ImageCatalog::named(image));
    // The icon starts as a point and grows while it rises and fades. On a screen 400 wide it goes
    // from (240, 80) with no size to 100 by 60 at (250, 0). Setting image, frame and alpha first
    // restarts it cleanly for a quick second tap.
    flyer->setFrame(Rect(width / 2 + 40, 80, 0, 0));
    flyer->setAlpha(1);
    View::animate(flyOffDuration, [flyer, width] {
        flyer->setFrame(Rect(width / 2 + 50, 0, 100, 60));
        flyer->setAlpha(0);
    });
    layoutLists();
}

// Brings the two tables into line with m_beFrozenLines, so call it after that list has changed.
// There are three cases: nothing pinned closes the pane and gives the main table the full height,
// a first pin opens the pane, and a further change leaves the frames alone. In each case the
// completion reloads both tables.
void QXTempFolderViewController::layoutLists()
{
    Size screen = mainScreenSize();
    auto frozen = frozenListTableView();
    auto main = mainTableView();
    auto mark = splitMarkImageView();
    double top = QXCustomNavigationBar::barHeight;
    bool pinned = !m_beFrozenLines.empty();
    bool opening = pinned && frozen->frame().height() < 5;
    double paneHeight = 0;
    if (opening) {
        for (auto& line : m_beFrozenLines)
            paneHeight += line->height();
        // The pane takes at most half of the space below the bar: with 700 points there, it stops
        // at 350 and the rest is reached by scrolling.
        paneHeight = std::min((screen.height - top) * 0.5, paneHeight);
    }
    View::animate(
        paneDuration,
        [&] {
            if (!pinned) {
                mark->removeFromSuperview();
                view()->setBackgroundColor(Color::whiteColor());
                frozen->setFrame(Rect(-0.5, top, screen.width + 1, 0));
                if (main) {
                    main->setFrame(Rect(0, top, screen.width, screen.height - top - bottomBarHeight));
                    main->setCornerRadius(0);
                    main->setBorderWidth(0);
                }
                return;
            }
            frozen->setHidden(false);
            view()->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
            // An open pane keeps its height, which the user may have set by dragging.
            if (!opening)
                return;
            frozen->setFrame(Rect(-0.5, top, screen.width + 1, paneHeight));
            // The mark sits in the middle of the 10-point gap between the tables, hence the 5 here
            // and the 10 below.
            mark->setCenter(Point(screen.width / 2, paneHeight + top + 5));
            if (main) {
                // The main table gives up the pane and the gap. Its lower edge comes to screen
                // height minus 49.5, half a point past the top of the 50-point bottom bar, so the
                // bottom border falls behind that bar.
                main->setFrame(Rect(-0.5, paneHeight + top + 10, screen.width + 1, screen.height - top - bottomBarHeight - paneHeight - 9.5));
                main->setCornerRadius(8);
                main->setBorderWidth(0.5);
                main->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
            }
            view()->addSubview(mark);
        },
        qx::weakLambda(this, [](QXTempFolderViewController& self, bool) {
            self.reloadTempFolderTableView();
            self.frozenListTableView()->reloadData();
            // Hidden only when the animation is over, so the closing pane is seen to shrink. The
            // list is read again here because a row may have been pinned meanwhile.
            self.frozenListTableView()->setHidden(self.m_beFrozenLines.empty());
        }));
}

// Takes a line out of the main list and, if it is pinned, out of the pane. It neither stores nor
// reloads the main rows; callers follow it with storeRows and reloadTempFolderTableView. The
// argument must not refer to an element of either list, since erasing shifts the elements under
// it.
void QXTempFolderViewController::releaseLine(const std::shared_ptr<QXReportLineModel>& line)
{
    std::erase(m_dataSourceArray, line);
    // A row that left the folder has no item id any more, so it cannot stay pinned: its pick
    // button would have nothing to remove.
    if (std::find(m_beFrozenLines.begin(), m_beFrozenLines.end(), line) != m_beFrozenLines.end()) {
        line->setIsFrozen(false);
        std::erase(m_beFrozenLines, line);
        layoutLists();
    }
}

void QXTempFolderViewController::portraitReportCellPickedReportData(QXReportTableViewCell& cell, const std::shared_ptr<QXReportLineModel>& line)
{
    // The cell is captured weakly because it may be gone when the server answers.
    removeReportLine(line, qx::weakLambda(&cell, [](QXReportTableViewCell& removed) { removed.setPickDataButtonName(); }));
}

// Removes one row, on the server first and on the screen only after success, so a failed request
// leaves the row where it was. whenRemoved runs only after a successful server removal, not for a
// row without an id.
void QXTempFolderViewController::removeReportLine(const std::shared_ptr<QXReportLineModel>& line, std::function<void()> whenRemoved)
{
    auto processor = dataProcessor();
    if (!line || !processor)
        return;
    // A row without an item id is in no folder: a removal without an id would ask the server for
    // nothing, or for everything.
    if (!ReportText::isPresent(line->Id())) {
        releaseLine(line);
        storeRows();
        reloadTempFolderTableView();
        return;
    }
    auto weakSelf = qx::weakFrom(this);
    // The line is captured by shared pointer, so it is still there to be found in the lists when
    // the answer comes, even if they were rebuilt meanwhile.
    processor->deleteReportTempFolderItemsWithData(line, qx::weakLambda(weakSelf, [line, whenRemoved](QXTempFolderViewController& self, const QXOutcome& outcome) {
        auto processor = self.dataProcessor();
        if (!processor || !outcome.success())
            return;
        // Runs while the row is still listed; the reload further down may hand its cell to another
        // row.
        if (whenRemoved)
            whenRemoved();
        self.releaseLine(line);
        self.storeRows();
        self.reloadTempFolderTableView();
    }));
}

// Asks before emptying the folder. Nothing changes until the user confirms and the server reports
// success; a cancelled or failed clearing keeps the rows and the pins.
void QXTempFolderViewController::clearTempFolderButtonClicked(Button& sender)
{
    sender.setEnabled(false);
    auto alert = QXAlertView::initWithTitle(Value("温馨提示"), Value("您确定要清空所有已加入到" + title() + "中的数据吗？"), Value("取消"), Value("确定"));
    auto weakSelf = qx::weakFrom(this);
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(weakSelf, [](QXTempFolderViewController& screen, int64_t index) {
        auto processor = screen.dataProcessor();
        // Index 1 is the confirming button, the second of the two titles given above; 0 is cancel.
        if (index != 1 || !processor)
            return;
        processor->clearReportTempFolderItemsWithFinishedBlock(qx::weakLambda(&screen, [](QXTempFolderViewController& self, const QXOutcome& outcome) {
            auto processor = self.dataProcessor();
            if (!processor || !outcome.success())
                return;
            // The loop runs over a copy because releaseLine erases from m_dataSourceArray itself.
            for (auto& line : std::vector(self.m_dataSourceArray)) {
                // Without its id, a line still held by a cell takes the local path in
                // removeReportLine and sends no second removal.
                line->setId(Value());
                self.releaseLine(line);
            }
            self.storeRows();
            self.reloadTempFolderTableView();
            QXProgressHUD::hudCompleteWithTitle(Value("已清空"));
        }));
    }));
    alert->show();
    sender.setEnabled(true);
}

// Closes the screen and then runs the opener's block, so the opener acts when this screen is out
// of the way. The button is off during the dismissal, so a second tap cannot run the block twice.
void QXTempFolderViewController::fillToForm(Button& sender)
{
    sender.setEnabled(false);
    auto weakSender = qx::weakFrom(&sender);
    // Copied out of the member, because the screen itself may be gone when the dismissal ends.
    auto block = m_fillToFormBlock;
    // The button may be gone as well and then arrives as null; the block still has to run, so only
    // the re-enabling depends on it.
    dismissViewControllerAnimated(false, qx::weakOrNull(weakSender, [block](const std::shared_ptr<Button>& button) {
        if (block)
            block();
        if (button)
            button->setEnabled(true);
    }));
}

// Starts a drag of the split. A pane of 5 points or less counts as closed, and then there is
// nothing to drag. The darker background shows through the gap as feedback until touchesEnded sets
// it back.
void QXTempFolderViewController::touchesBegan(const TouchList& touches)
{
    if (touches.empty() || frozenListTableView()->frame().height() <= 5)
        return;
    m_oldPoint = touches.front()->locationInView(view().get());
    view()->setBackgroundColor(QXColorMaker::grayA3A3A3WithAlpha(1));
}

void QXTempFolderViewController::touchesMoved(const TouchList& touches)
{
    if (touches.empty() || frozenListTableView()->frame().height() <= 5)
        return;
    Point point = touches.front()->locationInView(view().get());
    Size screen = mainScreenSize();
    // Keeps both tables usable: on a screen 800 high the split follows the finger only for y above
    // 104 and up to 676. Steps of 3 points or less are skipped without updating m_oldPoint, so
    // they add up: two moves of 2 points are applied as one of 4.
    if (point.y <= 104 || point.y > screen.height - 124 || std::fabs(point.y - m_oldPoint.y) <= 3)
        return;
    double dy = point.y - m_oldPoint.y;
    m_oldPoint = point;
    if (auto main = mainTableView()) {
        Rect frame = main->frame();
        // Top and height change by opposite amounts, so the lower edge stays put. For a move of 20
        // down, the main table starts 20 lower and loses 20, the mark moves 20 and the pane grows
        // by 20, which leaves the gap as it was.
        main->setFrame(Rect(frame.x(), frame.y() + dy, frame.width(), frame.height() - dy));
    }
    auto mark = splitMarkImageView();
    mark->setCenter(Point(mark->center().x, mark->center().y + dy));
    Rect pane = frozenListTableView()->frame();
    frozenListTableView()->setFrame(Rect(pane.x(), pane.y(), pane.width(), pane.height() + dy));
}

void QXTempFolderViewController::touchesEnded(const TouchList&)
{
    if (frozenListTableView()->frame().height() <= 5)
        return;
    // The same gray that layoutLists gives the background while the pane is open.
    view()->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
}
