/*
 * Runs the screen that lists the instances of one workflow template, with paging, search, batch
 * deletion, following and creation. The rows belong to the data processor; shownList picks its
 * paged list or its search results by m_searchDone, and the table callbacks go through it.
 * Requests change the processor's lists first, and their callbacks then reload the table. Delete
 * mode is the table's editing state, and the search button's state tells which action a tap
 * starts. The first load has to succeed before createUI sets up the buttons, menu and search
 * header, since these depend on the user's rights.
 */
#include "workflow/QXWFListViewController.h"

#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXPopMenu.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXSearchHeaderView.h"
#include "foundation/QXTableRefresh.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/FocusTplType.h"
#include "net/QXFailureAlert.h"
#include "net/QXInternetConnecter.h"
#include "net/QXRoleActionModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/StatusBar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "workflow/QXWFDataProcessor.h"
#include "workflow/QXWFDataViewController.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/QXWFListHighQueryViewController.h"
#include "workflow/QXWFListTableViewCell.h"
#include "workflow/QXWorkflowNotifications.h"
#include "workflow/WorkflowStatus.h"

using namespace qx;

namespace {

double screenWidth() { return Screen::mainScreen().size().width; }


} // namespace

QXWFListViewController::QXWFListViewController()
{
    // Leaving the list does not cancel what it still waits for (an instance screen may be using
    // the same processor).
    setIsNeedCancelAllRequest(*this, false);
}

QXWFListViewController::~QXWFListViewController()
{
}

// Made on first use with the template id and query key held at that moment, so both must be set
// before the first call, which viewDidLoad makes at the latest. The instance screens opened from
// here get the same processor.
std::shared_ptr<QXWFDataProcessor> QXWFListViewController::dataProcessor()
{
    if (!m_dataProcessor) {
        m_dataProcessor = QXWFDataProcessor::create();
        m_dataProcessor->setWFTplId(m_WFTplId);
        m_dataProcessor->setDefaultQueryKey(m_defaultQueryKey);
    }
    return m_dataProcessor;
}

// The reference points into the processor, so it is not to be kept across a request that may
// replace the list. Callers check their index against the same list they read from.
const std::vector<std::shared_ptr<QXWFListCellModel>>& QXWFListViewController::shownList()
{
    return m_searchDone ? dataProcessor()->listSearchResultArray() : dataProcessor()->listModelArray();
}

void QXWFListViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto bar = ownBarWithTable(*this);
    if (!navigationController()) {
        if (auto back = bar->leftButton())
            back->setImage(ImageCatalog::named("icon_close_filter"));
    }
    bar->showProgress();
    dataProcessor()->loadWFInstanceListDataWithFinishedBlock(qx::weakLambda(this, [](QXWFListViewController& self, const QXOutcome& outcome) {
        // A failed first load ends the progress bar and says why; the list is not known to be
        // empty, so its empty sign stays away. The user leaves with the back button.
        if (!outcome.success()) {
            if (auto bar = customNavigationBar(self))
                bar->hideProgress();
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
            return;
        }
        // Set before reloadData, because tableViewNumberOfRowsInSection shows the empty sign only
        // when this is true.
        self.m_haveLoadData = true;
        self.createUI();
        if (auto table = tableView(self))
            table->reloadData();
    }));
    // Runs beside the list request and may answer before or after it. Either order works, since
    // focusItem makes the entry on demand and createUI takes the one already there.
    QXInternetConnecter::checkIsFocusWithTplType(focusTplTypeValue(FocusTplType::Workflow), m_WFTplId, Value(), Value(),
        qx::weakLambda(this, [](QXWFListViewController& self, bool focused, const QXOutcome&) {
            if (focused)
                self.setFocused(true);
        }));
    m_commentObserver = NotificationCenter::defaultCenter().subscribe(QXWorkflowNotifications::haveReadCommentMessage, qx::weakLambda(this, [](QXWFListViewController& self, const Notification&) { self.reloadWFListData(); }));
}

void QXWFListViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The instance screen changes the items it was given; they show on return without a request.
    if (auto table = tableView(*this))
        table->reloadData();
}

// Builds the parts that depend on the user's rights, so it runs after the first load rather than
// in viewDidLoad. The flag makes later calls return at once, which keeps the buttons and the menu
// from being built twice.
void QXWFListViewController::createUI()
{
    if (m_uiCreated)
        return;
    m_uiCreated = true;
    auto rights = dataProcessor()->roleActionModel();
    bool canCreate = rights && rights->C().boolValue();
    // The right to create is enough for the delete entry, because tableViewDidSelectRow lets a
    // user without the right to delete still choose instances in the Created state. Without a
    // rights model neither the create button nor the delete entry appears.
    bool canDelete = rights && (rights->D().boolValue() || rights->C().boolValue());

    m_moreButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_more" }, this, qx::weakLambda(this, [](QXWFListViewController& self, Control& sender) { self.moreAction(static_cast<Button&>(sender)); }));
    std::vector<std::shared_ptr<View>> buttons { m_moreButton };
    if (canCreate) {
        buttons.push_back(QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_create" }, this, qx::weakLambda(this, [](QXWFListViewController& self, Control& sender) { self.createNewWF(static_cast<Button&>(sender)); })));
    }
    if (auto bar = customNavigationBar(*this))
        bar->setRightButtons(buttons);

    m_menuItems.clear();
    if (canDelete) {
        m_menuItems.push_back(std::make_shared<QXPopMenuItem>(QXPopMenuItem { "批量删除", "icon_menu_delete", qx::weakLambda(this, [](QXWFListViewController& self) { self.editCurrentWF(); }) }));
    }
    m_menuItems.push_back(focusItem());

    view()->addSubview(deleteContentView());
    if (auto table = tableView(*this)) {
        table->setSeparatorInset(EdgeInsets { 0, 55, 0, 0 });
        table->setTableHeaderView(searchHeader());
        table->setAllowsMultipleSelectionDuringEditing(true);
        table->setAllowsSelectionDuringEditing(true);
    }
    addRefeshHeader();
    isNeedFooter();
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
    // Last, because delete mode needs the delete bar in the view and the header in the table, and
    // it takes off the refresh header added above.
    if (m_isForDelete)
        editCurrentWF();
}

// The pointer is stored before setFocused runs, because setFocused calls back into this method;
// with the pointer set, that inner call just returns the item.
std::shared_ptr<QXPopMenuItem> QXWFListViewController::focusItem()
{
    if (!m_focusItem) {
        m_focusItem = std::make_shared<QXPopMenuItem>();
        setFocused(false);
    }
    return m_focusItem;
}

// Changes the shared entry in place, so the menu built in createUI shows the new title, icon and
// action the next time it opens.
void QXWFListViewController::setFocused(bool focused)
{
    auto item = focusItem();
    if (focused) {
        item->title = "取消关注";
        item->image = "icon_menu_focus2";
        item->action = qx::weakLambda(this, [](QXWFListViewController& self) { self.removeFocus(); });
    } else {
        // The first title is the localized one; after an unfollow the entry reads "添加关注".
        item->title = item->title.empty() ? QXCommonUtil::getLocalizedStringWithKey("addFocus") : "添加关注";
        item->image = "icon_menu_focus1";
        item->action = qx::weakLambda(this, [](QXWFListViewController& self) { self.addFocus(); });
    }
}

void QXWFListViewController::addFocus()
{
    QXInternetConnecter::addPositionFocusWithTplType(focusTplTypeValue(FocusTplType::Workflow), m_WFTplId, Value(), Value(),
        qx::weakLambda(this, [](QXWFListViewController& self, const QXOutcome& outcome) {
            if (outcome.success())
                self.setFocused(true);
        }));
}

void QXWFListViewController::removeFocus()
{
    QXInternetConnecter::removePositionFocusWithTplType(focusTplTypeValue(FocusTplType::Workflow), m_WFTplId, Value(), Value(),
        qx::weakLambda(this, [](QXWFListViewController& self, const QXOutcome& outcome) {
            if (outcome.success())
                self.setFocused(false);
        }));
}

// Reads the member instead of calling searchHeader, so asking for the overlay does not create the
// header; before that it gives null.
std::shared_ptr<View> QXWFListViewController::searchOverlay() const
{
    return m_searchHeader ? m_searchHeader->cover() : nullptr;
}

// The button's state travels as an integer, and searchButtonClicked reads it from the button's
// tag. The tap handler holds this screen weakly because the screen owns the header.
std::shared_ptr<QXSearchHeaderView> QXWFListViewController::searchHeader()
{
    if (!m_searchHeader) {
        m_searchHeader = QXSearchHeaderView::create(screenWidth(), "按标题进行模糊查询");
        m_searchHeader->searchBar()->setDelegate(qx::sharedFrom(this));
        auto button = m_searchHeader->searchButton();
        button->setTitleColor(QXColorMaker::grayA3A3A3WithAlpha(1), ControlStateHighlighted);
        button->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXWFListViewController& self, Control& sender) { self.searchButtonClicked(static_cast<Button&>(sender)); }));
        m_searchHeader->setSearchButton(QXCommonUtil::getLocalizedStringWithKey("exactSearch"), static_cast<int>(SearchButtonHighQuery));
    }
    return m_searchHeader;
}

void QXWFListViewController::setSearchButton(const std::string& title, SearchButtonState state)
{
    searchHeader()->setSearchButton(title, static_cast<int>(state));
}

// The bar starts at height 0 and clips its children, which hides the two buttons without removing
// them. Each button takes half the width, for example 187.5 of 375, and the thin lines mark the
// top edge and the middle.
std::shared_ptr<View> QXWFListViewController::deleteContentView()
{
    if (!m_deleteContentView) {
        double width = screenWidth();
        m_deleteContentView = std::make_shared<View>(Rect(0, 20, width, 0));
        m_deleteContentView->setClipsToBounds(true);
        m_deleteContentView->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
        auto cancel = std::make_shared<Button>(Rect(0, 0, width / 2, 44));
        cancel->setTitle("取消");
        cancel->titleLabel()->setFont(Font::systemFontOfSize(16));
        cancel->setTitleColor(QXColorMaker::gray171717WithAlpha(1));
        cancel->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXWFListViewController& self, Control&) { self.onCancelButtonClicked(); }));
        m_deleteContentView->addSubview(cancel);
        m_deleteContentView->addSubview(deleteButton());
        auto top = std::make_shared<View>(Rect(0, 0, width, 0.5));
        top->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        m_deleteContentView->addSubview(top);
        auto middle = std::make_shared<View>(Rect(width / 2, 0, 0.5, 44));
        middle->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        m_deleteContentView->addSubview(middle);
    }
    return m_deleteContentView;
}

std::shared_ptr<Button> QXWFListViewController::deleteButton()
{
    if (!m_deleteButton) {
        double width = screenWidth();
        m_deleteButton = std::make_shared<Button>(Rect(width / 2, 0, width / 2, 44));
        m_deleteButton->setTitle("删除");
        m_deleteButton->titleLabel()->setFont(Font::systemFontOfSize(16));
        m_deleteButton->setTitleColor(QXColorMaker::redFF3B30WithAlpha(1));
        m_deleteButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXWFListViewController& self, Control&) { self.onDeleteButtonClicked(); }));
    }
    return m_deleteButton;
}

void QXWFListViewController::addRefeshHeader()
{
    auto table = tableView(*this);
    if (!table)
        return;
    QXTableRefresh::addRefreshHeader(*table, qx::weakLambda(this, [](QXWFListViewController& self) { self.reloadWFListData(); }));
}

// Serves the pull to refresh and the comment notification. The table is released from its
// refreshing state after success and failure alike; otherwise the header would keep spinning.
void QXWFListViewController::reloadWFListData()
{
    dataProcessor()->reloadWFInstanceListDataWithFinishedBlock(qx::weakLambda(this, [](QXWFListViewController& self, const QXOutcome& outcome) {
        // A failed reload keeps the rows shown before and says why.
        QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
        if (auto table = tableView(self)) {
            QXTableRefresh::endHeaderRefreshing(*table);
            table->reloadData();
        }
        self.isNeedFooter();
    }));
}

// Puts the footer on or off according to whether more pages remain. It is called again after each
// page, so the footer goes away once the last one is in.
void QXWFListViewController::isNeedFooter()
{
    auto table = tableView(*this);
    if (!table)
        return;
    auto processor = dataProcessor();
    if (!processor->hasMoreListPages()) {
        QXTableRefresh::setRefreshFooter(*table, nullptr);
        return;
    }
    QXTableRefresh::setRefreshFooter(*table, qx::weakLambda(this, [](QXWFListViewController& self) {
        self.dataProcessor()->appendWFInstanceListDataWithFinishedBlock(qx::weakLambda(&self, [](QXWFListViewController& again, const QXOutcome& outcome) {
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
            if (auto table = tableView(again)) {
                QXTableRefresh::endFooterRefreshing(*table);
                table->reloadData();
            }
            again.isNeedFooter();
        }));
    }));
}

// Delete mode and the keyboard are ended first, so that no menu action starts from a half-finished
// choice.
void QXWFListViewController::moreAction(Button& sender)
{
    endDeleting();
    view()->endEditing(true);
    if (m_menuItems.empty())
        return;
    auto* window = view()->window();
    if (!window)
        return;
    // The menu hangs from a rectangle of no width at the button's middle, which for a 50 wide
    // button is 25 from its left edge. The rectangle ends at 34 + 30 = 64, the height to which the
    // delete bar slides down as well.
    Point centre = sender.convertPointTo(Point(sender.bounds().width() / 2, 0), nullptr);
    QXPopMenu::showMenuInWindow(*window, Rect(centre.x, 34, 0, 30), m_menuItems);
}

// Delete mode.

void QXWFListViewController::editCurrentWF()
{
    auto bar = deleteContentView();
    // An open bar is 44 high and a closed one 0, so a height above 1 means delete mode is already
    // on.
    if (bar->frame().height() > 1)
        return;
    auto table = tableView(*this);
    if (!table)
        return;
    // Editing is switched on before the reload, because tableViewCellForRow passes isEditing to
    // each cell, which then draws its selection mark.
    table->setEditing(true, true);
    // A pull would replace the rows while the user is choosing among them.
    table->setRefreshHeader(nullptr);
    table->reloadData();
    // The header keeps its height, which the bar then covers.
    searchHeader()->searchContentView()->removeFromSuperview();
    double width = screenWidth();
    // The bar starts at y 20 behind the navigation bar, which is brought to the front after it,
    // and slides down by its own height of 44 to y 64.
    bar->setFrame(Rect(0, 20, width, 44));
    view()->bringSubviewToFront(bar.get());
    if (auto own = customNavigationBar(*this))
        view()->bringSubviewToFront(own.get());
    View::animate(animationDuration, [bar, width] { bar->setFrame(Rect(0, 64, width, 44)); });
}

// Callers may use it at any time, as it returns when the table is not editing. It undoes
// editCurrentWF and forgets the chosen items, so whoever still needs them must copy them first, as
// deleteSelectedItems does.
void QXWFListViewController::endDeleting()
{
    auto table = tableView(*this);
    if (!table || !table->isEditing())
        return;
    table->setEditing(false, true);
    table->reloadData();
    addRefeshHeader();
    searchHeader()->putBackSearchContentView();
    auto bar = deleteContentView();
    double width = screenWidth();
    // The height drops to 0 only when the slide has finished, so the buttons stay visible on the
    // way up.
    View::animate(animationDuration, [bar, width] { bar->setFrame(Rect(0, 20, width, 44)); },
        [bar, width](bool) { bar->setFrame(Rect(0, 20, width, 0)); });
    m_selectedListModelArray.clear();
    deleteButton()->setTitle("删除");
}

void QXWFListViewController::onCancelButtonClicked()
{
    endDeleting();
}

// Three chosen rows give 删除(3); none gives the plain word.
void QXWFListViewController::updateDeleteButtonTitle()
{
    deleteButton()->setTitle(m_selectedListModelArray.empty() ? std::string("删除")
                                                              : "删除(" + std::to_string(m_selectedListModelArray.size()) + ")");
}

void QXWFListViewController::onDeleteButtonClicked()
{
    if (m_selectedListModelArray.empty())
        return;
    auto alert = QXAlertView::initWithTitle("删除工作流",
        "确定删除这" + std::to_string(m_selectedListModelArray.size()) + "个工作流吗？删除之后不可恢复哦！", "取消", "确定");
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXWFListViewController& self, int64_t index) {
        if (index != 1)
            return;
        self.deleteSelectedItems();
    }));
    alert->show();
}

void QXWFListViewController::deleteSelectedItems()
{
    QXProgressHUD::hudExecutingWithTitle("正在删除", true);
    // The ids are joined into one text, for example 12|15|20, so a single request covers the whole
    // choice.
    std::string ids;
    for (auto& item : m_selectedListModelArray) {
        if (!ids.empty())
            ids += "|";
        ids += item->Id().isString() ? item->Id().stringValue() : item->Id().description();
    }
    // A copy, because the choice may change or be cleared before the answer comes, and the
    // callback must remove just the items this request named.
    auto chosen = m_selectedListModelArray;
    dataProcessor()->deleteWFInstanceListDataWithIds(Value(ids), qx::weakLambda(this, [chosen](QXWFListViewController& self, const QXOutcome& outcome) {
        if (!outcome.success()) {
            // Refused: the rows stay where they were, in the list and in the search results, still
            // chosen. Lost on the way: the sender has told the user to check, and the processor has
            // read the list again, which shows what the server kept; delete mode ends, as the rows
            // chosen may be gone.
            QXProgressHUD::hudDismiss();
            QXFailureAlert::showUnlessTold("删除失败", outcome);
            if (outcome.mayHaveBeenStored())
                self.endDeleting();
            if (auto table = tableView(self))
                table->reloadData();
            return;
        }
        // Deleted items leave a search result that stays on screen; the processor renewed the
        // paged list itself.
        self.dataProcessor()->removeFromListSearchResultArray(chosen);
        if (auto table = tableView(self))
            table->reloadData();
        self.endDeleting();
        QXProgressHUD::hudCompleteWithTitle("删除完成");
    }));
}

// Search.

bool QXWFListViewController::textFieldShouldBeginEditing(TextField&)
{
    beginSearch();
    // The guard keeps a second subscription from being made while one is active.
    // textFieldShouldEndEditing cancels it, and the next edit subscribes anew.
    if (!m_textObserver)
        m_textObserver = searchHeader()->observeSearchText(qx::weakLambda(this, [](QXWFListViewController& self) { self.searchBarDidChange(); }));
    return true;
}

bool QXWFListViewController::textFieldShouldEndEditing(TextField&)
{
    m_textObserver.cancel();
    return true;
}

bool QXWFListViewController::textFieldShouldReturn(TextField&)
{
    commonQuery();
    return true;
}

void QXWFListViewController::beginSearch()
{
    if (!searchHeader()->beginSearchMode(*this, animationDuration, qx::weakLambda(this, [](QXWFListViewController& self) { self.endSearch(); })))
        return;
    // The light strip takes the dark bar's place under the clock.
    StatusBar::shared().setStyle(StatusBarStyle::Default);
    setSearchButton("取 消", SearchButtonCancel);
}

// Leaves search mode but not the results: if m_searchDone is set, the found rows stay and the
// button offers the way back.
void QXWFListViewController::endSearch()
{
    // In delete mode the bar covers the header; the strip comes back when it ends.
    searchHeader()->endSearchMode(*this, animationDuration, qx::weakLambda(this, [](QXWFListViewController& self) {
        auto table = tableView(self);
        return table && table->isEditing();
    }));
    StatusBar::shared().setStyle(StatusBarStyle::LightContent);
    if (m_searchDone)
        setSearchButton("返 回", SearchButtonBack);
    else
        setSearchButton("精确查找", SearchButtonHighQuery);
}

// Typing only turns the button into a query button; the rows stay as they are until a search
// succeeds. Emptying the field drops the search results and shows the paged list again with its
// refresh header.
void QXWFListViewController::searchBarDidChange()
{
    if (!searchHeader()->searchBar()->text().empty()) {
        setSearchButton(" 查 询 ", SearchButtonQuery);
        return;
    }
    m_searchDone = false;
    if (auto table = tableView(*this))
        table->reloadData();
    setSearchButton("取 消", SearchButtonCancel);
    addRefeshHeader();
}

// Searches by title alone, with a condition in the same form that the query screen gives back. An
// empty field sends no request.
void QXWFListViewController::commonQuery()
{
    if (auto table = tableView(*this))
        table->endEditing(true);
    searchHeader()->searchBar()->resignFirstResponder();
    std::string text = searchHeader()->searchBar()->text();
    if (text.empty())
        return;
    Value conditions = Value::array({ Value::dictionary({ { "id", "title" }, { "value1", text }, { "value2", "" } }) });
    dataProcessor()->searchWFInstanceListDataWithQueryKeys(conditions, qx::weakLambda(this, [](QXWFListViewController& self, const QXOutcome& outcome) {
        // A failed search keeps the overlay and the rows shown, and says why.
        if (!outcome.success()) {
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
            return;
        }
        // endSearch comes second so that it finds m_searchDone set and labels the button for going
        // back.
        self.whenSearchDone();
        self.endSearch();
    }));
}

// Switches the table to the search results. The refresh header and footer come off because both
// load pages of the paged list, which is not on screen now.
void QXWFListViewController::whenSearchDone()
{
    m_searchDone = true;
    setSearchButton("返  回", SearchButtonBack);
    if (auto table = tableView(*this)) {
        table->setRefreshHeader(nullptr);
        QXTableRefresh::setRefreshFooter(*table, nullptr);
        table->reloadData();
    }
}

// One button serves four actions: it opens the query screen at rest, cancels once the field is in
// use, queries once there is text and goes back while results show. The tag holds the state last
// given to the header.
void QXWFListViewController::searchButtonClicked(Button& sender)
{
    view()->endEditing(true);
    switch (static_cast<SearchButtonState>(sender.tag())) {
    case SearchButtonHighQuery:
        highQuery();
        break;
    case SearchButtonCancel:
        endSearch();
        break;
    case SearchButtonQuery:
        commonQuery();
        break;
    case SearchButtonBack:
        m_searchDone = false;
        if (auto table = tableView(*this))
            table->reloadData();
        setSearchButton(QXCommonUtil::getLocalizedStringWithKey("exactSearch"), SearchButtonHighQuery);
        addRefeshHeader();
        searchHeader()->searchBar()->setText("");
        break;
    }
}

// The node list is set before the screen is presented, because that screen builds its node options
// when its view loads.
void QXWFListViewController::highQuery()
{
    auto query = std::make_shared<QXWFListHighQueryViewController>();
    query->setTitle(QXCommonUtil::getLocalizedStringWithKey("exactSearch"));
    query->setNodeListDic(dataProcessor()->nodeListDic());
    query->setQueryBlcok(qx::weakLambda(this, [](QXWFListViewController& self, const Value& conditions) { self.searchWithQueryConditions(conditions); }));
    presentViewController(query, true);
}

void QXWFListViewController::searchWithQueryConditions(const Value& conditions)
{
    // The query screen hands back an empty array when no row was changed; then no request is sent
    // and the rows shown stay.
    if (!conditions.isArray() || conditions.count() == 0)
        return;
    dataProcessor()->searchWFInstanceListDataWithQueryKeys(conditions, qx::weakLambda(this, [](QXWFListViewController& self, const QXOutcome& outcome) {
        if (outcome.success())
            self.whenSearchDone();
        else
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
    }));
}

// Opening and creating.

void QXWFListViewController::showInstanceScreen(std::shared_ptr<ViewController> screen)
{
    // On a navigation stack the screen is pushed. Otherwise it is presented inside a navigation
    // controller of its own, so that it still has one.
    if (auto* navigation = navigationController()) {
        navigation->pushViewController(std::move(screen), true);
        return;
    }
    presentViewController(QXNavigationController::create(std::move(screen)), true);
}

// Gives the screen the template id and the processor but, unlike opening a row, no instance id and
// no list item. The button is disabled while the screen is set up, and delete mode ends before the
// list is left.
void QXWFListViewController::createNewWF(Button& sender)
{
    sender.setEnabled(false);
    endDeleting();
    auto screen = std::make_shared<QXWFDataViewController>();
    screen->setTitle("新建" + title());
    screen->setWfTplId(m_WFTplId);
    screen->setDataProcessor(dataProcessor());
    showInstanceScreen(screen);
    sender.setEnabled(true);
}

// Table.

long QXWFListViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    const auto& rows = shownList();
    if (auto bar = customNavigationBar(*this)) {
        bar->showDataEmpty(false);
        // The empty sign is decided here on each count, so it also shows for a search without
        // matches. Before the first successful load an empty list proves nothing, and the sign
        // stays off.
        if (rows.empty() && m_haveLoadData)
            bar->showDataEmpty(true);
    }
    return static_cast<long>(rows.size());
}

std::optional<double> QXWFListViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    const auto& rows = shownList();
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size())
        return std::nullopt;
    return rows[static_cast<size_t>(indexPath.row)]->cellHeight().height;
}

std::shared_ptr<TableViewCell> QXWFListViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QXWFListTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXWFListTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
    // Set before the refresh, which reads the flag to choose between the plain and the indented
    // layout.
    cell->setIsDeleting(table.isEditing());
    const auto& rows = shownList();
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < rows.size())
        cell->refreshWithWFListCellModel(rows[static_cast<size_t>(indexPath.row)]);
    return cell;
}

void QXWFListViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    const auto& rows = shownList();
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size())
        return;
    auto item = rows[static_cast<size_t>(indexPath.row)];
    if (table.isEditing()) {
        auto rights = dataProcessor()->roleActionModel();
        // Without the delete right, an instance in the Created state can still be chosen, one in
        // another state not; the refused row is deselected so that the table's selection matches
        // m_selectedListModelArray.
        bool mayDelete = (rights && rights->D().boolValue()) || item->workflowStatus() == WorkflowStatus::Created;
        if (!mayDelete) {
            QXProgressHUD::alertWithTitle("您无权删除该流程", Value());
            table.deselectRow(indexPath, true);
            return;
        }
        m_selectedListModelArray.push_back(item);
        updateDeleteButtonTitle();
        return;
    }
    table.deselectRow(indexPath, true);
    auto screen = std::make_shared<QXWFDataViewController>();
    screen->setTitle(item->title().isString() ? item->title().stringValue() : std::string());
    screen->setWfListModel(item);
    screen->setWfTplId(item->WFTplId());
    screen->setWfInstanceId(item->Id());
    screen->setDataProcessor(dataProcessor());
    showInstanceScreen(screen);
}

void QXWFListViewController::tableViewDidDeselectRow(TableView& table, const IndexPath& indexPath)
{
    if (!table.isEditing())
        return;
    const auto& rows = shownList();
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size())
        return;
    // Removes by pointer, so the row must still hold the very object that was chosen.
    std::erase(m_selectedListModelArray, rows[static_cast<size_t>(indexPath.row)]);
    updateDeleteButtonTitle();
}
