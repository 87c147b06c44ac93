/*
 * Runs the list screen of one form template: paging, title and exact search, deletion of several
 * rows, choosing a row for another screen, and following the template. The processor holds two
 * lists, the loaded pages and the search results; syncRecords mirrors both as records, and
 * shownRows picks one by m_searchDone, so the table callbacks follow that flag. Two more flags,
 * m_searching and m_isDeleting, mark the open search strip and delete mode, and they must be set
 * before the table reloads or the refresh controls are installed. Buttons, strip and menu are
 * built after the first load succeeds.
 */
#include "form/ui/QXFormListViewController.h"

#include "form/model/ListQueryCondition.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/ui/QXFormListCellModel.h"
#include "form/ui/list/QXFormListHighQueryViewController.h"
#include "form/ui/list/QXFormListTableViewCell.h"
#include "form/ui/screen/QXFormDataViewController.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXTableRefresh.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/FocusTplType.h"
#include "net/QXFailureAlert.h"
#include "net/QXInternetConnecter.h"
#include "net/QXRoleActionModel.h"
#include "net/QXSessionState.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/StatusBar.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"

#include <algorithm>

using namespace qx;

namespace {

constexpr const char* listDeleteTitle = "删除";
constexpr const char* cancelTitle = "取 消";
constexpr const char* queryTitle = " 查 询 ";
// The two back titles differ only in their spacing. endSearch compares the button's text with the
// second one to keep the title an exact search gave it.
constexpr const char* titleSearchBackTitle = "返 回";
constexpr const char* highQueryBackTitle = "返  回";
constexpr const char* followedTitle = "取消关注";
constexpr const char* unfollowedTitle = "添加关注";

// Takes the getter of one right, so the same check serves for creating and deleting. Without a
// rights model the answer is no.
bool rightIsSet(const std::shared_ptr<QXRoleActionModel>& rights, const Value& (QXRoleActionModel::*right)() const)
{
    return rights && QXFormListCellModel::flagIsSet(((*rights).*right)());
}

// Moves where the table's content starts by the height, keeping a table scrolled to its top there.
void shiftTableContent(TableView& table, double height)
{
    EdgeInsets inset = table.contentInset();
    // Must be read before the inset changes. With an inset of 64 and an offset of -64 the table is
    // at its top, so a height of 44 moves both, to 108 and -108; a table scrolled to 200 keeps its
    // offset. A negative height undoes the shift.
    bool atTop = table.contentOffset().y <= -inset.top;
    inset.top += height;
    table.setContentInset(inset);
    if (atTop)
        table.setContentOffset(Point(0, -inset.top));
}

} // namespace

QXFormListViewController::QXFormListViewController()
{
    // A list never cancels the requests it leaves behind: a delete or a save of a form it opened
    // must reach its end.
    setIsNeedCancelAllRequest(*this, false);
}

QXFormListViewController::~QXFormListViewController()
{
}

std::shared_ptr<QXFormDataProcessor> QXFormListViewController::dataProcessor()
{
    // Made on first use, when the template id and the default query are read, so both must be set
    // before anything asks for the processor. The form screens opened from here are given the same
    // one.
    if (!m_dataProcessor) {
        m_dataProcessor = QXFormDataProcessor::create();
        m_dataProcessor->setFormTplId(m_formTplId);
        if (m_defaultQueryKey.isArray() && !m_defaultQueryKey.empty())
            m_dataProcessor->instanceList().setDefaultQueryKey(m_defaultQueryKey);
    }
    return m_dataProcessor;
}

void QXFormListViewController::syncRecords()
{
    auto processor = dataProcessor();
    // Brings one list of records level with its source. Being the same object tells an extended
    // list from a replaced one; a source that shrank in place is rebuilt too, as the count alone
    // does not say which row left.
    auto follow = [](const Value& source, Value& known, std::vector<std::shared_ptr<QXFormListCellModel>>& records) {
        // A list the processor replaced starts afresh; one it appended to keeps its records and gets
        // records for the new rows.
        if (!source.isSameObject(known) || records.size() > source.count()) {
            records.clear();
            known = source;
        }
        // Builds the missing tail only: with 20 records and a source of 40 rows, rows 20 to 39 get
        // new ones. The first 20 stay the same objects, which keeps their read marks and lets
        // delete mode find its chosen rows by pointer.
        for (size_t index = records.size(); index < source.count(); ++index)
            records.push_back(QXBaseModel::modelWithDicData<QXFormListCellModel>(source.at(index)));
    };
    follow(processor->instanceList().listModelArray(), m_pageSource, m_pageRows);
    follow(processor->instanceList().listSearchResultArray(), m_searchSource, m_searchRows);
}

const std::vector<std::shared_ptr<QXFormListCellModel>>& QXFormListViewController::dataSourceRows()
{
    syncRecords();
    return m_pageRows;
}

const std::vector<std::shared_ptr<QXFormListCellModel>>& QXFormListViewController::listSearchResultRows()
{
    syncRecords();
    return m_searchRows;
}

// The reference points into a member that the next sync may clear or extend, so use it before
// calling anything that changes the processor's lists.
const std::vector<std::shared_ptr<QXFormListCellModel>>& QXFormListViewController::shownRows()
{
    syncRecords();
    return m_searchDone ? m_searchRows : m_pageRows;
}

void QXFormListViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    auto bar = ownBarWithTable(*this);
    if (auto table = tableView(*this)) {
        table->setSeparatorInset(EdgeInsets { 0, 55, 0, 0 });
        table->setTableFooterView(std::make_shared<View>());
    }
    // Without a navigation stack the list was presented, so the left button shows a close icon in
    // place of its usual one.
    if (!navigationController()) {
        if (auto left = bar->leftButton())
            left->setImage(ImageCatalog::named("icon_close_filter"));
    }

    bar->showProgress();
    dataProcessor()->instanceList().loadFormInstanceListDataWithFinishedBlock(qx::weakLambda(this, [](QXFormListViewController& self, const QXOutcome& outcome) {
        // A failed first load (a template the server does not have, a dropped connection) ends the
        // progress bar and says why; the user leaves with the back button.
        if (!outcome.success()) {
            if (auto bar = customNavigationBar(self))
                bar->hideProgress();
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
            return;
        }
        // Set before the reload, because the row count callback shows the empty notice only when
        // this is true. The other way round, an empty first page would come up without it.
        self.m_haveLoadData = true;
        self.reloadTable();
        self.createUI();
    }));

    // The item starts as "follow" and the check below may turn it round. Its answer can come
    // before or after createUI: setFocusItemFollowed changes this member, which createUI copies
    // into the menu, and also a copy already there.
    m_focusItem = { QXCommonUtil::getLocalizedStringWithKey("addFocus"), "icon_menu_focus1", qx::weakLambda(this, [](QXFormListViewController& self) { self.addFocus(); }) };
    QXInternetConnecter::checkIsFocusWithTplType(focusTplTypeValue(FocusTplType::Form), m_formTplId, Value(), Value(), qx::weakLambda(this, [](QXFormListViewController& self, bool followed, const QXOutcome&) {
        if (followed)
            self.setFocusItemFollowed(true);
    }));
}

void QXFormListViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The first appearance is left to the load started in viewDidLoad; m_hasAppeared turns true in
    // viewDidAppear, after this has run once. A later one, such as the return from a form, drops
    // search results and delete mode and shows the pages again.
    if (!m_hasAppeared)
        return;
    // Cleared before endDeleting, which puts the pull-down back only while no search results are
    // shown.
    m_searchDone = false;
    endDeleting();
    applyFooterRule();
    reloadTable();
}

void QXFormListViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    m_hasAppeared = true;
}

void QXFormListViewController::createUI()
{
    auto bar = customNavigationBar(*this);
    auto table = tableView(*this);
    // Builds once. Bar and table are both needed, so without either nothing is built and m_uiBuilt
    // stays false.
    if (m_uiBuilt || !bar || !table)
        return;
    // Must be set before applyFooterRule is called below, which does nothing until it is.
    m_uiBuilt = true;
    auto rights = dataProcessor()->instanceList().tplRoleActionModel();
    // A list for choosing gets no menu, create button or delete bar. Without the bar
    // editCurrentFormList returns at once, so such a list cannot enter delete mode.
    if (!m_isForChoose) {
        std::vector<std::shared_ptr<View>> buttons;
        auto more = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_more", .contentEdgeInsets = EdgeInsets { 0, 5, 0, -5 } }, this, qx::weakLambda(this, [](QXFormListViewController& self, Control&) { self.moreAction(); }));
        // The order is relied on elsewhere: moreAction anchors its menu on the first button and
        // createNewForm takes the second for the create button.
        buttons.push_back(more);
        if (rightIsSet(rights, &QXRoleActionModel::C)) {
            auto create = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_create", .contentEdgeInsets = EdgeInsets { 0, 5, 0, -5 } }, this, qx::weakLambda(this, [](QXFormListViewController& self, Control&) { self.createNewForm(); }));
            buttons.push_back(create);
        }
        bar->setRightButtons(buttons);

        // The right to create is enough for this item. A user without the right to delete is
        // refused row by row in tableViewDidSelectRow, where submitted rows are turned down and
        // unsubmitted ones can still be chosen.
        if (rightIsSet(rights, &QXRoleActionModel::D) || rightIsSet(rights, &QXRoleActionModel::C)) {
            m_menuItems.push_back({ "批量删除", "icon_menu_delete", qx::weakLambda(this, [](QXFormListViewController& self) { self.editCurrentFormList(); }) });
        }
        m_menuItems.push_back(m_focusItem);
        buildDeleteBar();
    }
    buildSearchStrip();
    table->setTableHeaderView(m_tableHeaderView);
    table->setAllowsMultipleSelection(true);
    installPullDown();
    applyFooterRule();
    bar->hideProgress();
    // Comes last, as delete mode needs the delete bar and takes away the header and the pull-down
    // installed above.
    if (m_isForDelete)
        editCurrentFormList();
}

void QXFormListViewController::buildSearchStrip()
{
    double width = view()->bounds().width();
    // The header is an empty holder and the strip is its child. A search moves the strip out over
    // the screen, while the holder tells endSearch where to send it back.
    m_tableHeaderView = std::make_shared<View>(Rect(0, 0, width, searchStripHeight));
    m_searchContentView = std::make_shared<View>(Rect(0, 0, width, searchStripHeight));
    m_searchContentView->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    m_searchContentView->setAutoresizingMask(AutoresizingFlexibleWidth);
    m_tableHeaderView->addSubview(m_searchContentView);

    // With a width of 375 the field spans 6 to 303 and the button starts at 305. The field sits 6
    // points above the strip's lower edge, and its flexible top margin keeps it there when the
    // strip takes the bar's height in search mode.
    m_searchBar = QXUIFactory::searchBarWithFrame(Rect(6, searchStripHeight - 6 - 32, width - 78, 32), "按标题进行模糊查询", false, nullptr, nullptr);
    m_searchBar->setBackgroundColor(Color::whiteColor());
    m_searchBar->setBorderStyle(TextBorderStyle::RoundedRect);
    // Search mode opens on an empty field, which its "取 消" button matches; a text left from the
    // last search would stand beside a button that does not search it.
    m_searchBar->setClearsOnBeginEditing(true);
    m_searchBar->setAutoresizingMask(AutoresizingFlexibleTopMargin);
    // The delegate is how a search starts: textFieldShouldBeginEditing calls beginSearch.
    m_searchBar->setDelegate(qx::sharedFrom(this));
    m_searchContentView->addSubview(m_searchBar);
    m_searchButton = QXUIFactory::buttonWithFrame(Rect(width - 70, 0, 70, searchStripHeight), { .titleFont = Font::systemFontOfSize(15), .titleColor = QXColorMaker::gray171717WithAlpha(1), .disabledColor = QXColorMaker::grayA3A3A3WithAlpha(1) }, this, qx::weakLambda(this, [](QXFormListViewController& self, Control&) { self.searchButtonClicked(); }));
    m_searchButton->setAutoresizingMask(AutoresizingFlexibleTopMargin | AutoresizingFlexibleLeftMargin);
    m_searchContentView->addSubview(m_searchButton);
    setSearchButtonRole(SearchButtonHighQuery, QXCommonUtil::getLocalizedStringWithKey("exactSearch"));
}

void QXFormListViewController::buildDeleteBar()
{
    double width = view()->bounds().width();
    m_deleteContentView = std::make_shared<View>(Rect(0, QXCustomNavigationBar::barHeight, width, 0));
    m_deleteContentView->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    // The bar is made with height 0 while its buttons have their full height, so without clipping
    // they would show outside delete mode.
    m_deleteContentView->setClipsToBounds(true);
    auto topLine = std::make_shared<View>(Rect(0, 0, width, 0.5));
    topLine->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    auto middleLine = std::make_shared<View>(Rect(width / 2, 0, 0.5, deleteBarHeight));
    middleLine->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_cancelDeleteButton = QXUIFactory::buttonWithFrame(Rect(0, 0, width / 2, deleteBarHeight), { .title = "取消", .titleFont = Font::systemFontOfSize(16), .titleColor = QXColorMaker::gray171717WithAlpha(1), .disabledColor = QXColorMaker::grayA3A3A3WithAlpha(1) }, this, qx::weakLambda(this, [](QXFormListViewController& self, Control&) { self.endDeleting(); }));
    m_deleteButton = QXUIFactory::buttonWithFrame(Rect(width / 2, 0, width / 2, deleteBarHeight), { .title = listDeleteTitle, .titleFont = Font::systemFontOfSize(16), .titleColor = QXColorMaker::redFF3B30WithAlpha(1), .disabledColor = QXColorMaker::grayA3A3A3WithAlpha(1) }, this, qx::weakLambda(this, [](QXFormListViewController& self, Control&) { self.deleteButtonClicked(); }));
    m_deleteContentView->addSubview(m_cancelDeleteButton);
    m_deleteContentView->addSubview(m_deleteButton);
    // The lines are added after the buttons, which would otherwise cover them.
    m_deleteContentView->addSubview(topLine);
    m_deleteContentView->addSubview(middleLine);
    view()->addSubview(m_deleteContentView);
}

void QXFormListViewController::setSearchButtonRole(SearchButtonRole role, const std::string& title)
{
    if (!m_searchButton)
        return;
    // The tag decides what a tap does, as searchButtonClicked switches on it; the title is what
    // the user reads. Setting both here keeps them in step.
    m_searchButton->setTag(static_cast<int>(role));
    m_searchButton->setTitle(title);
}

void QXFormListViewController::installPullDown()
{
    auto table = tableView(*this);
    if (!table)
        return;
    // A pull loads the pages again. Whether or not that worked, the spinner ends, the rows are
    // drawn and the footer is decided anew, since the number of pages may have changed; a failure
    // is told last.
    QXTableRefresh::addRefreshHeader(*table, qx::weakLambda(this, [](QXFormListViewController& self) {
        self.dataProcessor()->instanceList().reloadFormInstanceListDataWithFinishedBlock(qx::weakLambda(&self, [](QXFormListViewController& self, const QXOutcome& outcome) {
            if (auto table = tableView(self))
                QXTableRefresh::endHeaderRefreshing(*table);
            self.reloadTable();
            self.applyFooterRule();
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
        }));
    }));
}

void QXFormListViewController::applyFooterRule()
{
    auto table = tableView(*this);
    if (!table || !m_uiBuilt)
        return;
    auto processor = dataProcessor();
    // The footer is there only while pages are shown and more can be loaded. Its own callback
    // comes back through this method, so it goes away after the last page.
    if (m_searchDone || !processor->instanceList().hasMoreListPages()) {
        QXTableRefresh::setRefreshFooter(*table, nullptr);
        return;
    }
    QXTableRefresh::setRefreshFooter(*table, qx::weakLambda(this, [](QXFormListViewController& self) {
        self.dataProcessor()->instanceList().appendFormInstanceListDataWithFinishedBlock(qx::weakLambda(&self, [](QXFormListViewController& self, const QXOutcome& outcome) {
            if (auto table = tableView(self))
                QXTableRefresh::endFooterRefreshing(*table);
            self.reloadTable();
            self.applyFooterRule();
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
        }));
    }));
}

void QXFormListViewController::reloadTable()
{
    auto table = tableView(*this);
    if (!table)
        return;
    table->reloadData();
    // Outside delete mode no selection has to survive the reload.
    if (!m_isDeleting)
        return;
    // The chosen rows stay chosen through a reload, marks included.
    auto& rows = shownRows();
    // Records are matched by pointer and their index is looked up afresh, so one that moved from
    // row 3 to row 2 is marked at 2. A chosen record that is not among the shown rows gets no mark
    // but stays in the array.
    for (auto& chosen : m_selectedListModelArray) {
        auto found = std::find(rows.begin(), rows.end(), chosen);
        if (found != rows.end())
            table->selectRow(IndexPath(static_cast<long>(found - rows.begin()), 0), false, TableViewScrollPosition::None);
    }
}

View* QXFormListViewController::menuHost()
{
    // The session's window is preferred and the view's own is the fallback. The result can be null
    // when the view is in no window, which moreAction checks.
    auto window = QXSessionState::shared().window();
    return window ? static_cast<View*>(window.get()) : static_cast<View*>(view()->window());
}

void QXFormListViewController::moreAction()
{
    // Delete mode and the keyboard go first, so the menu opens over the plain list and its delete
    // item starts afresh.
    endDeleting();
    view()->endEditing(true);
    if (m_menuItems.empty())
        return;
    View* host = menuHost();
    auto bar = customNavigationBar(*this);
    if (!host || !bar || bar->rightButtons().empty())
        return;
    auto& more = bar->rightButtons().front();
    // The menu is anchored on a point, the button's centre in the host's coordinates: a button
    // from 320 to 370 across and 20 to 64 down gives (345, 42).
    Rect anchor = more->convertRectTo(more->bounds(), host);
    PopupMenu::showMenuInView(*host, Rect(anchor.midX(), anchor.midY(), 0, 0), m_menuItems);
}

void QXFormListViewController::setFocusItemFollowed(bool followed)
{
    // Taken before the item is replaced, because the copy in the menu is found by its old title.
    std::string oldTitle = m_focusItem.title;
    if (followed) {
        m_focusItem = { followedTitle, "icon_menu_focus2", qx::weakLambda(this, [](QXFormListViewController& self) { self.removeFocus(); }) };
    } else {
        m_focusItem = { unfollowedTitle, "icon_menu_focus1", qx::weakLambda(this, [](QXFormListViewController& self) { self.addFocus(); }) };
    }
    // The menu holds its items by value: the follow item there is replaced in place.
    for (auto& item : m_menuItems) {
        if (item.title == oldTitle)
            item = m_focusItem;
    }
}

void QXFormListViewController::addFocus()
{
    QXInternetConnecter::addPositionFocusWithTplType(focusTplTypeValue(FocusTplType::Form), m_formTplId, Value(), Value(), qx::weakLambda(this, [](QXFormListViewController& self, const QXOutcome& outcome) {
        // The item turns round only after success, so a failed request leaves "follow" in the menu
        // to be tried again.
        if (outcome.success())
            self.setFocusItemFollowed(true);
    }));
}

void QXFormListViewController::removeFocus()
{
    QXInternetConnecter::removePositionFocusWithTplType(focusTplTypeValue(FocusTplType::Form), m_formTplId, Value(), Value(), qx::weakLambda(this, [](QXFormListViewController& self, const QXOutcome& outcome) {
        if (outcome.success())
            self.setFocusItemFollowed(false);
    }));
}

void QXFormListViewController::openFormWithListModel(const std::shared_ptr<QXFormListCellModel>& row)
{
    if (!row)
        return;
    // The record is shared with the list, so the mark is still there when the user comes back.
    row->setIsReaded(true);
    auto screen = std::make_shared<QXFormDataViewController>();
    screen->setTitle(row->title().stringValue());
    screen->setFormTplId(m_formTplId);
    screen->setFormInstanceId(row->Id());
    screen->setFormListModel(row);
    screen->setRoleActionModel(dataProcessor()->instanceList().tplRoleActionModel());
    // The form works on this list's own processor and rights, so both screens share one state of
    // the template's data.
    screen->setDataProcessor(dataProcessor());
    // A list presented without a navigation stack has nowhere to push: the form comes up over it.
    if (auto* navigation = navigationController())
        navigation->pushViewController(screen, true);
    else
        presentViewController(screen, true);
}

void QXFormListViewController::createNewForm()
{
    endDeleting();
    auto bar = customNavigationBar(*this);
    // The second right button exists only when the user may create; otherwise there is nothing to
    // switch off here.
    std::shared_ptr<View> createButton = bar && bar->rightButtons().size() > 1 ? bar->rightButtons()[1] : nullptr;
    if (createButton)
        createButton->setUserInteractionEnabled(false);
    // No instance id and no list record are handed over, unlike in openFormWithListModel: the
    // screen starts with neither, as the form does not exist yet.
    auto screen = std::make_shared<QXFormDataViewController>();
    screen->setTitle("新建" + title());
    screen->setFormTplId(m_formTplId);
    screen->setRoleActionModel(dataProcessor()->instanceList().tplRoleActionModel());
    screen->setDataProcessor(dataProcessor());
    if (auto* navigation = navigationController())
        navigation->pushViewController(screen, true);
    else
        presentViewController(screen, true);
    if (createButton)
        createButton->setUserInteractionEnabled(true);
}

void QXFormListViewController::editCurrentFormList()
{
    auto table = tableView(*this);
    // A height above 1 means the bar is already out, or still sliding away, and the call is
    // ignored. The height returns to 0 only when the slide in endDeleting has ended.
    if (!table || !m_deleteContentView || m_deleteContentView->frame().height() > 1)
        return;
    // Set before the reload, as the cells take their look from this flag. The pull-down goes too:
    // it would load the pages again and could replace the records being chosen.
    m_isDeleting = true;
    table->setRefreshHeader(nullptr);
    reloadTable();
    table->setTableHeaderView(nullptr);
    // The rows start below the delete bar, so none lies hidden under it.
    shiftTableContent(*table, deleteBarHeight);
    double width = view()->bounds().width();
    // The bar starts one height above its place and slides down: with a navigation bar of 64 and a
    // delete bar of 44 it moves from 20 to 64.
    m_deleteContentView->setFrame(Rect(0, QXCustomNavigationBar::barHeight - deleteBarHeight, width, deleteBarHeight));
    auto bar = m_deleteContentView;
    View::animate(slideDuration, [bar, width] { bar->setFrame(Rect(0, QXCustomNavigationBar::barHeight, width, deleteBarHeight)); });
}

void QXFormListViewController::endDeleting()
{
    auto table = tableView(*this);
    // Does nothing outside delete mode, so callers need not check first. Without this the content
    // would be shifted up again on each call.
    if (!m_isDeleting || !table)
        return;
    // The flag and the chosen rows are cleared before the reload, which would otherwise mark those
    // rows again and draw the cells for deleting.
    m_isDeleting = false;
    m_selectedListModelArray.clear();
    refreshDeleteButtonTitle();
    reloadTable();
    // Search results have no pull-down, so it comes back here only for the pages.
    if (!m_searchDone)
        installPullDown();
    shiftTableContent(*table, -deleteBarHeight);
    // The header returns only if the strip is in it. During a search the strip lies over the
    // screen, and the end of endSearch puts the header back once the strip is home.
    if (m_searchContentView && m_searchContentView->superview().get() == m_tableHeaderView.get())
        table->setTableHeaderView(m_tableHeaderView);
    double width = view()->bounds().width();
    auto bar = m_deleteContentView;
    // After the slide the height is set to 0, which hides the bar and lets editCurrentFormList
    // open it again. The blocks hold the bar itself and do not need the screen.
    View::animate(
        slideDuration, [bar, width] { bar->setFrame(Rect(0, QXCustomNavigationBar::barHeight - deleteBarHeight, width, deleteBarHeight)); },
        [bar, width](bool) { bar->setFrame(Rect(0, QXCustomNavigationBar::barHeight, width, 0)); });
}

void QXFormListViewController::refreshDeleteButtonTitle()
{
    if (!m_deleteButton)
        return;
    if (m_selectedListModelArray.empty())
        m_deleteButton->setTitle(listDeleteTitle);
    else
        m_deleteButton->setTitle("删除(" + std::to_string(m_selectedListModelArray.size()) + ")");
}

void QXFormListViewController::removeFromSearchResults(const std::shared_ptr<QXFormListCellModel>& row)
{
    // Both lists must be level before the index is taken, or it could point at another row in the
    // processor's list.
    syncRecords();
    auto found = std::find(m_searchRows.begin(), m_searchRows.end(), row);
    if (found == m_searchRows.end())
        return;
    size_t index = static_cast<size_t>(found - m_searchRows.begin());
    // The row has to leave both lists. Removed from the records alone, it would leave them one
    // short and the next sync would append a second record for the last row; removed from the
    // source alone, it would make the sync rebuild them all.
    m_searchRows.erase(found);
    // The processor's list shares its rows with this one: the row leaves both at the same place.
    Value results = dataProcessor()->instanceList().listSearchResultArray();
    if (index < results.count())
        results.removeAt(index);
}

void QXFormListViewController::deleteButtonClicked()
{
    if (m_selectedListModelArray.empty())
        return;
    size_t count = m_selectedListModelArray.size();
    auto alert = QXAlertView::initWithTitle(Value("删除单据"), Value("确定删除这" + std::to_string(count) + "张单据吗？删除之后不可恢复哦！"), Value("取消"), Value("确定"));
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXFormListViewController& self, int64_t index) {
        // Index 1 is the confirming button; any other answer leaves the chosen rows as they are.
        if (index != 1)
            return;
        QXProgressHUD::hudExecutingWithTitle(Value("正在删除"), true);
        // Ids are joined with a bar between them: rows 12, 15 and 18 give "12|15|18".
        std::string ids;
        for (auto& row : self.m_selectedListModelArray) {
            if (!ids.empty())
                ids += "|";
            ids += row->Id().stringValue();
        }
        // The answer comes later and the user may change or end the selection by then, so the rows
        // sent for deletion are kept as a copy.
        auto chosen = self.m_selectedListModelArray;
        self.dataProcessor()->instanceList().deleteFormInstanceListDataWithIds(Value(ids), qx::weakLambda(&self, [chosen](QXFormListViewController& self, const QXOutcome& outcome) {
            if (!outcome.success()) {
                // Refused: nothing was deleted, the lists stay as they were and the chosen rows stay
                // chosen. Lost on the way: the sender has told the user to check, and the processor
                // has read the list again, which shows what the server kept; delete mode ends, as
                // the rows chosen may be gone.
                QXProgressHUD::hudDismiss();
                QXFailureAlert::showUnlessTold("删除失败", outcome);
                if (outcome.mayHaveBeenStored())
                    self.endDeleting();
                self.reloadTable();
                return;
            }
            // Only a deletion the server accepted takes the rows out of the search results; the
            // pages came back fresh from the server before this answer.
            for (auto& row : chosen)
                self.removeFromSearchResults(row);
            self.reloadTable();
            self.endDeleting();
            QXProgressHUD::hudCompleteWithTitle(Value("删除完成"));
        }));
    }));
    alert->show();
}

void QXFormListViewController::beginSearch()
{
    auto table = tableView(*this);
    // Called whenever the field begins editing, so a search already open must not add a second
    // cover.
    if (m_searching || !m_searchContentView || !table)
        return;
    m_searching = true;
    Rect bounds = view()->bounds();
    m_searchCover = std::make_shared<VisualEffectView>(BlurEffectStyle::Light, bounds);
    m_searchCover->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // A tap on the cover, anywhere outside the strip, ends the search.
    m_tap = std::make_shared<TapGestureRecognizer>(qx::weakLambda(this, [](QXFormListViewController& self, GestureRecognizer&) { self.endSearch(); }));
    m_searchCover->addGestureRecognizer(m_tap);
    view()->addSubview(m_searchCover);

    // The strip leaves the table header for the screen's top edge, where the bar was.
    Rect start = m_searchContentView->convertRectTo(m_searchContentView->bounds(), view().get());
    // The frame was converted while the strip still had its place in the header. Setting it again
    // under the new parent makes the slide begin where the user last saw the strip.
    m_searchContentView->removeFromSuperview();
    m_searchContentView->setFrame(start);
    view()->addSubview(m_searchContentView);
    auto strip = m_searchContentView;
    double width = bounds.width();
    View::animate(slideDuration, [strip, width] { strip->setFrame(Rect(0, 0, width, QXCustomNavigationBar::barHeight)); });
    if (auto bar = customNavigationBar(*this)) {
        bar->setHidden(true, true);
        // The bar keeps itself above added views; the strip must lie over it while it slides away.
        view()->bringSubviewToFront(m_searchContentView.get());
    }
    // The navigation bar gives way to the light strip, so the status bar changes from light text
    // to the default style; endSearch changes it back.
    StatusBar::shared().setStyle(StatusBarStyle::Default, true);
    setSearchButtonRole(SearchButtonCancel, cancelTitle);
    // Sliding back is forbidden while the search is open; endSearch must allow it again or the
    // screen would stay locked.
    if (auto* navigation = dynamic_cast<QXNavigationController*>(navigationController()))
        navigation->forbidSlideBack();
    m_searchBar->setPlaceholder("");
    // One subscription lasts for one search, as endSearch cancels it. It follows this field only.
    if (!m_textObserver) {
        m_textObserver = NotificationCenter::defaultCenter().subscribe(TextField::textDidChangeNotification, qx::weakLambda(this, [](QXFormListViewController& self, const Notification&) { self.searchTextChanged(); }), m_searchBar.get());
    }
}

void QXFormListViewController::searchTextChanged()
{
    if (!m_searching)
        return;
    // The button follows the text: with something typed it searches, with an empty field it
    // cancels.
    if (!m_searchBar->text().empty()) {
        setSearchButtonRole(SearchButtonQuery, queryTitle);
        return;
    }
    // An emptied field leaves the search results at once.
    if (m_searchDone) {
        // Cleared before the calls below: the reload must pick the pages, and the footer rule
        // gives no footer while results are shown.
        m_searchDone = false;
        reloadTable();
        installPullDown();
        applyFooterRule();
    }
    setSearchButtonRole(SearchButtonCancel, cancelTitle);
}

void QXFormListViewController::endSearch()
{
    if (!m_searching)
        return;
    // Cleared at once, not when the slide ends, so that the block at its end can tell whether a
    // new search has begun in the meantime.
    m_searching = false;
    m_textObserver.cancel();
    m_searchBar->resignFirstResponder();
    view()->endEditing(true);
    if (auto bar = customNavigationBar(*this))
        bar->setHidden(false, true);
    StatusBar::shared().setStyle(StatusBarStyle::LightContent, true);
    if (m_searchBar->text().empty())
        m_searchBar->setPlaceholder("按标题进行模糊查询");

    auto table = tableView(*this);
    auto strip = m_searchContentView;
    auto header = m_tableHeaderView;
    // The strip slides back to where the header now lies. If the list is scrolled so that the
    // header is above the bar's lower edge, or the header is out of the table, the strip goes to
    // just below the bar.
    Rect target = header->convertRectTo(header->bounds(), view().get());
    if (target.origin.y < QXCustomNavigationBar::barHeight || !header->superview())
        target.origin.y = QXCustomNavigationBar::barHeight;
    View::animate(
        slideDuration, [strip, target] { strip->setFrame(target); },
        qx::weakLambda(this, [strip, header](QXFormListViewController& self, bool) {
            // A search opened again during the slide owns the strip now; moving it into the header
            // would take the field away from the user.
            if (self.m_searching)
                return;
            strip->removeFromSuperview();
            strip->setFrame(header->bounds());
            header->addSubview(strip);
            // In delete mode the table goes without its header; endDeleting gives it back, as the
            // strip is in its holder by then.
            if (auto table = tableView(self); table && !self.m_isDeleting)
                table->setTableHeaderView(header);
        }));
    if (m_searchCover) {
        if (m_tap)
            m_searchCover->removeGestureRecognizer(m_tap.get());
        m_searchCover->removeFromSuperview();
        m_searchCover.reset();
        m_tap.reset();
    }
    // With results shown the button stays a way back to the pages. An exact search keeps its own
    // title; any other text, such as that of a cancelled second search, becomes the title
    // search's.
    if (m_searchDone)
        setSearchButtonRole(SearchButtonBack, m_searchButton->currentTitle() == highQueryBackTitle ? highQueryBackTitle : titleSearchBackTitle);
    else
        setSearchButtonRole(SearchButtonHighQuery, "精确查找");
    if (auto* navigation = dynamic_cast<QXNavigationController*>(navigationController()))
        navigation->allowedSlideBack();
    (void)table;
}

void QXFormListViewController::searchButtonClicked()
{
    if (!m_searchButton)
        return;
    // The local pointer keeps the button alive through the action, and taps are off until the
    // action has returned.
    auto button = m_searchButton;
    button->setUserInteractionEnabled(false);
    switch (button->tag()) {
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
        backToPages();
        break;
    default:
        break;
    }
    button->setUserInteractionEnabled(true);
}

void QXFormListViewController::backToPages()
{
    // The pages are still held by the processor, so clearing the flag and reloading shows them
    // without asking the server.
    m_searchDone = false;
    reloadTable();
    setSearchButtonRole(SearchButtonHighQuery, QXCommonUtil::getLocalizedStringWithKey("exactSearch"));
    // Delete mode works without the pull-down; endDeleting installs it later, as the search flag
    // is now off.
    if (!m_isDeleting)
        installPullDown();
    applyFooterRule();
    m_searchBar->setText("");
    m_searchBar->setPlaceholder("按标题进行模糊查询");
}

void QXFormListViewController::runSearch(const Value& conditions, const std::string& backTitle)
{
    dataProcessor()->instanceList().searchFormInstanceListDataWithQueryKeys(conditions, qx::weakLambda(this, [backTitle](QXFormListViewController& self, const QXOutcome& outcome) {
        // A failed search keeps search mode and the rows shown, and says why unless the sender has.
        if (!outcome.success()) {
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
            return;
        }
        // The results are in place first, so that endSearch finds m_searchDone set and leaves the
        // button as a way back. After an exact search started from the resting strip, endSearch
        // has nothing to do.
        self.whenSearchDone(backTitle);
        self.endSearch();
    }));
}

void QXFormListViewController::commonQuery()
{
    view()->endEditing(true);
    std::string text = m_searchBar ? m_searchBar->text() : std::string();
    // Reached from the return key too, where the field may be empty; that sends nothing and leaves
    // search mode open.
    if (text.empty())
        return;
    // A title search is a list of one condition on the field "title", which lets it share
    // runSearch with the exact search.
    runSearch(Value::array({ ListQueryCondition { "title", text, "" }.dictionary() }), titleSearchBackTitle);
}

void QXFormListViewController::whenSearchDone(const std::string& backTitle)
{
    m_searchDone = true;
    setSearchButtonRole(SearchButtonBack, backTitle);
    if (auto table = tableView(*this)) {
        // Both refresh controls load pages, not results, so neither may stay while results are
        // shown.
        table->setRefreshHeader(nullptr);
        QXTableRefresh::setRefreshFooter(*table, nullptr);
    }
    reloadTable();
}

void QXFormListViewController::highQuery()
{
    auto query = std::make_shared<QXFormListHighQueryViewController>();
    query->setTitle(QXCommonUtil::getLocalizedStringWithKey("exactSearch"));
    query->setConditionFieldsDic(dataProcessor()->instanceList().conditionFieldsDic());
    query->setFormTplId(m_formTplId);
    // The block runs when the query screen hands over its conditions. An empty list starts no
    // search and leaves the shown rows alone.
    query->setQueryBlcok(qx::weakLambda(this, [](QXFormListViewController& self, const Value& conditions) {
        if (!conditions.isArray() || conditions.empty())
            return;
        self.runSearch(conditions, highQueryBackTitle);
    }));
    presentViewController(query, true);
}

long QXFormListViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    auto& rows = shownRows();
    if (auto bar = customNavigationBar(*this)) {
        // Each reload asks for the count, which makes this the place to keep the empty notice
        // right. It is cleared first and shown only after a successful first load, so a list still
        // waiting does not claim to be empty.
        bar->showDataEmpty(false);
        if (rows.empty() && m_haveLoadData)
            bar->showDataEmpty(true);
    }
    return static_cast<long>(rows.size());
}

std::optional<double> QXFormListViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    auto& rows = shownRows();
    // The table may ask about a row the list no longer has, as it can shrink between two reloads.
    // Such a row takes no height.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size())
        return 0.0;
    return rows[static_cast<size_t>(indexPath.row)]->height();
}

std::shared_ptr<TableViewCell> QXFormListViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QXFormListTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXFormListTableViewCell>(TableViewCellStyle::Default, reuseIdentifier);
    auto& rows = shownRows();
    // Set for reused cells as well as new ones, as a reused cell may have been drawn in the other
    // mode.
    cell->setIsDeleting(m_isDeleting);
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < rows.size())
        cell->refreshWithFormListCellModel(rows[static_cast<size_t>(indexPath.row)]);
    return cell;
}

void QXFormListViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    auto& rows = shownRows();
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size())
        return;
    // A copy of the pointer, so the record stays valid even if a later call changes the list the
    // reference points into.
    auto row = rows[static_cast<size_t>(indexPath.row)];
    if (m_isDeleting) {
        // A locked row is refused to everyone, a submitted one to users without the right to
        // delete. With isValid 1, isBlock 0 and no such right the row is refused; with isValid 0
        // it can be chosen.
        bool blocked = QXFormListCellModel::flagIsSet(row->isBlock());
        bool submittedWithoutRight = QXFormListCellModel::flagIsSet(row->isValid()) && !rightIsSet(dataProcessor()->instanceList().tplRoleActionModel(), &QXRoleActionModel::D);
        if (blocked || submittedWithoutRight) {
            QXProgressHUD::alertWithTitle(Value(QXCommonUtil::getLocalizedStringWithKey("cantDeleteForm")), Value());
            // The table has already marked the row by now, so the mark is taken off again.
            table.deselectRow(indexPath, true);
            return;
        }
        // A row is kept once even if it is selected twice, so the number on the button and the ids
        // sent stay right.
        if (std::find(m_selectedListModelArray.begin(), m_selectedListModelArray.end(), row) == m_selectedListModelArray.end())
            m_selectedListModelArray.push_back(row);
        refreshDeleteButtonTitle();
        return;
    }
    // The table allows several selections, so without this an opened row would stay marked beside
    // the next one.
    table.deselectRow(indexPath, true);
    if (m_isForChoose) {
        // The block gets the record before the screen leaves; a list without one just closes.
        if (m_chooseDoneBlock)
            m_chooseDoneBlock(row);
        // Popping needs a screen underneath. A list that is presented, or is the first on its
        // stack, is dismissed instead.
        if (auto* navigation = navigationController(); navigation && navigation->viewControllers().size() > 1)
            navigation->popViewControllerAnimated(true);
        else
            dismissViewControllerAnimated(true);
        return;
    }
    openFormWithListModel(row);
}

void QXFormListViewController::tableViewDidDeselectRow(TableView&, const IndexPath& indexPath)
{
    if (!m_isDeleting)
        return;
    auto& rows = shownRows();
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size())
        return;
    auto row = rows[static_cast<size_t>(indexPath.row)];
    // Erased by pointer; a row that was never chosen, such as one just refused, changes nothing.
    std::erase(m_selectedListModelArray, row);
    refreshDeleteButtonTitle();
}

bool QXFormListViewController::textFieldShouldBeginEditing(TextField&)
{
    // Returning true lets the field take the keyboard. A field that begins editing again in an
    // open search passes through here without effect.
    beginSearch();
    return true;
}

bool QXFormListViewController::textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string& replacement)
{
    // A replacement with a line break is refused whole, so pasting two lines changes nothing and
    // the title searched for stays on one line.
    return replacement.find('\n') == std::string::npos;
}

bool QXFormListViewController::textFieldShouldReturn(TextField&)
{
    // The return key does what the query button does, including nothing on an empty field.
    commonQuery();
    return true;
}
