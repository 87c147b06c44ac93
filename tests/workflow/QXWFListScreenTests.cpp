// The workflow instance list, its rows and the advanced query, against the development server.

#include "WorkflowTestSupport.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXPopMenu.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXSearchHeaderView.h"
#include "foundation/QXThinProgressBar.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXMenuCellModel.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/services/StatusBar.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "workflow/QXWFDataViewController.h"
#include "workflow/QXWFListHighQueryViewController.h"
#include "workflow/QXWFListTableViewCell.h"
#include "workflow/QXWFListViewController.h"
#include "workflow/QXWFTplListViewController.h"

#include <filesystem>

using namespace qx;
using namespace workflowdemo;

namespace {

// Compares the encoded PNG data, so two separate Image objects with the same picture count as
// equal. The null check comes first, so a view without an image fails instead of being compared.
bool sameImage(const Image& shown, const char* name)
{
    return !shown.isNull() && shown.pngData() == ImageCatalog::named(name).pngData();
}

// Adds a key window to the server fixture, so lists can be shown, pushed and presented as on a
// device. Tests that only need a cell or the query screen leave the window empty.
class WorkflowListScreenTest : public WorkflowServerTest {
protected:
    // The base fixture is set up first and torn down last, so the window and its screens live
    // entirely within the server's lifetime.
    void SetUp() override
    {
        WorkflowServerTest::SetUp();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Alerts are not owned by the window, so one left open would be counted by the next test's
        // alert checks. They are dismissed without animation to be gone at once.
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // The progress display's source is cleared before the window lets go of its screens, so it
        // cannot be asked for a controller that is being torn down.
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        window->setRootViewController(nullptr);
        window.reset();
        WorkflowServerTest::TearDown();
    }

    // Only sets properties and neither shows the list nor waits for a load. Tests use it directly
    // when the first load is meant to fail or when the list is presented modally.
    std::shared_ptr<QXWFListViewController> makeList(const char* tplId, const std::string& title, Value defaultQueryKey = Value())
    {
        auto list = std::make_shared<QXWFListViewController>();
        list->setTitle(title);
        list->setWFTplId(Value(tplId));
        list->setDefaultQueryKey(std::move(defaultQueryKey));
        return list;
    }

    // Shows the list pushed in a navigation stack and waits for its first load.
    std::shared_ptr<QXWFListViewController> showList(const char* tplId, const std::string& title = "费用报销")
    {
        // The fixture's navigation member keeps the stack alive besides the window. A test that
        // wants the list released has to reset both.
        auto list = makeList(tplId, title);
        navigation = QXNavigationController::create(list);
        window->setRootViewController(navigation);
        waitLoaded(*list);
        return list;
    }

    // Works only for a load that succeeds, because haveLoadData stays false after a failure. The
    // first settle handles work already queued, the advance lets timed steps and animations run
    // out, and the second settle handles what those have queued in turn.
    void waitLoaded(QXWFListViewController& list)
    {
        EXPECT_TRUE(waitFor([&] { return list.haveLoadData(); }, 120));
        settle();
        RunLoop::main().advance(1);
        settle();
    }

    std::shared_ptr<QXWFListTableViewCell> cellAt(QXWFListViewController& list, long row)
    {
        auto table = tableView(list);
        return std::dynamic_pointer_cast<QXWFListTableViewCell>(list.tableViewCellForRow(*table, IndexPath(row, 0)));
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> navigation;
};

} // namespace

TEST_F(WorkflowListScreenTest, FirstLoadBuildsTheBarAndMenuAndOpensRowsWithTheListsProcessor)
{
    logOnAs("zhangwei");
    auto list = showList(expenseTpl);
    auto bar = customNavigationBar(*list);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->rightButtons().size(), 2u) << "more, then create (the template allows creating)";
    ASSERT_EQ(list->menuItems().size(), 2u);
    EXPECT_EQ(list->menuItems()[0]->title, "批量删除");
    EXPECT_EQ(list->menuItems()[1]->image, "icon_menu_focus1");

    auto table = tableView(*list);
    // The engine's four claims and the nine of Zhang Wei's to-do rows: one page of fifteen holds them.
    ASSERT_EQ(list->tableViewNumberOfRowsInSection(*table, 0), 13);
    // Four and nine rows make 13, below the page size of 15, so there is no further page to pull
    // up while the pull-down stays available.
    EXPECT_TRUE(table->refreshHeader());
    EXPECT_FALSE(table->refreshFooter()) << "every instance is loaded";
    // The table must use the height computed by the item itself, as the row's own layout is built
    // from the same value.
    EXPECT_EQ(*list->tableViewHeightForRow(*table, IndexPath(0, 0)), list->shownList()[0]->cellHeight().height);

    // Opens the second row, so a screen that took the first item or the template's data by default
    // would fail the checks on title and id.
    list->tableViewDidSelectRow(*table, IndexPath(1, 0));
    settle();
    auto screen = std::dynamic_pointer_cast<QXWFDataViewController>(navigation->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), list->shownList()[1]->title().stringValue()) << "the item's title, not the template's";
    EXPECT_EQ(screen->wfInstanceId(), list->shownList()[1]->Id());
    // Compares the pointers: the instance screen works on the list's own processor object and not
    // on a second one with equal settings.
    EXPECT_EQ(screen->dataProcessor(), list->dataProcessor());
}

// A list whose first load is refused, or whose connection drops, ends its progress bar and says
// why: a refusal in its own alert, a dropped connection in the sender's alone. It does not show the
// failure as a list without instances.
TEST_F(WorkflowListScreenTest, AFailedFirstLoadEndsTheProgressAndSaysWhyInsteadOfShowingAnEmptyList)
{
    logOnAs("zhangwei");
    for (bool refused : { true, false }) {
        SCOPED_TRACE(refused ? "refused" : "connection dropped");
        // The wait further down ends at the first alert of either kind, so leftovers from the pass
        // before would end it too early.
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        shown = {};
        // The two failures take different ways: a refusal is a complete answer with success false,
        // while a dropped connection gives no answer to read at all.
        if (refused)
            server.setCannedAnswer({ "getListWorkflowData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"列表服务暂停"}})", {} });
        else
            server.setFault(devserver::FaultKind::DropConnection, { "getListWorkflowData", -1 });
        // Built by hand and not through showList, whose wait for haveLoadData could not succeed
        // here.
        auto list = makeList(expenseTpl, "费用报销");
        navigation = QXNavigationController::create(list);
        window->setRootViewController(navigation);
        // Waits for either channel: alerts on the screen, or those of the sender, which the
        // fixture records in shown.
        ASSERT_TRUE(waitFor([&] { return !AlertView::visibleAlerts().empty() || !shown.alerts.empty(); }, 120));
        settle();
        RunLoop::main().advance(1);
        settle();
        EXPECT_FALSE(QXThinProgressBar::shared()->superview()) << "the progress bar still runs";
        // Both lists are compared whole, and for each failure one of them must be empty. A second
        // message, or one in the wrong channel, fails the test as surely as a missing one.
        EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "加载失败|列表服务暂停" } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
        EXPECT_FALSE(list->haveLoadData()) << "the failure shows as a list without instances";
        // The refusal's alert is drawn over the list; the sender's own alert of a dropped
        // connection is only recorded by this fixture, so a picture of it would show no reason.
        if (refused) {
            // Lays the window out before drawing, so the picture holds the final frames and not
            // those from before the alert.
            window->layoutNow();
            std::filesystem::create_directories("snapshots");
            EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/workflow-list-refused.png"));
        }
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // Faults and canned answers are cleared before the next pass, or the refusal and the
        // dropped connection would mix. Then the list leaves the window, so the next pass starts
        // from a new one.
        server.clearFaults();
        server.clearCannedAnswers();
        window->setRootViewController(nullptr);
        settle();
    }
}

TEST_F(WorkflowListScreenTest, ModalListShowsTheInstanceScreenInANavigationControllerOfItsOwn)
{
    logOnAs("zhangwei");
    // The host is a plain controller without a navigation stack, so the list presented on it has
    // nothing to push onto.
    auto host = std::make_shared<ViewController>();
    window->setRootViewController(host);
    settle();
    auto list = makeList(expenseTpl, "草稿", Value::array({ Value::dictionary({ { "id", "status" }, { "value1", "1" }, { "value2", "" } }) }));
    // Set before the list is presented, because delete mode is entered as part of the first load.
    list->setIsForDelete(true);
    host->presentViewController(list, true);
    waitLoaded(*list);

    auto table = tableView(*list);
    EXPECT_TRUE(table->isEditing()) << "the delete entry enters delete mode after the first load";
    EXPECT_GT(list->deleteContentView()->frame().height(), 1);
    // The default conditions have to arrive as the JSON text of the same value, unchanged and with
    // nothing added.
    EXPECT_EQ(last("getListWorkflowData").field("queryKey"), list->defaultQueryKey().toJSON());

    // Delete mode has to end first: while it is on, selecting a row chooses it for deletion
    // instead of opening it.
    list->endDeleting();
    settle();
    ASSERT_GT(list->tableViewNumberOfRowsInSection(*table, 0), 0);
    list->tableViewDidSelectRow(*table, IndexPath(0, 0));
    settle();
    // The new navigation controller is presented by the list itself and not by the host, so
    // closing it leads back to the list.
    auto presented = std::dynamic_pointer_cast<QXNavigationController>(list->presentedViewController());
    ASSERT_TRUE(presented) << "a modal list has no stack to push onto";
    EXPECT_TRUE(std::dynamic_pointer_cast<QXWFDataViewController>(presented->topViewController()));
}

TEST_F(WorkflowListScreenTest, FailedDeleteKeepsTheChosenRowsInTheSearchResults)
{
    logOnAs("liuyang");
    auto list = showList(expenseTpl);
    auto table = tableView(*list);

    // A title search that shows results, then delete mode on them.
    list->searchHeader()->searchBar()->setText("费");
    // The search takes its text from the field, so the field must be filled before this call.
    list->commonQuery();
    ASSERT_TRUE(waitFor([&] { return list->searchDone(); }, 120));
    settle();
    RunLoop::main().advance(1);
    settle();
    // The one search button changes its job through its tag: with results shown it leads back.
    // Both refresh controls are gone then, as a pull would load the paged list over the results.
    EXPECT_EQ(list->searchHeader()->searchButton()->tag(), QXWFListViewController::SearchButtonBack);
    EXPECT_FALSE(table->refreshHeader());
    EXPECT_FALSE(table->refreshFooter());
    size_t results = list->shownList().size();
    ASSERT_GE(results, 2u);

    list->editCurrentWF();
    settle();
    // The user's own instances, the later row first, so the order of choosing shows.
    std::vector<long> own;
    // Inserting at the front turns the order round: own rows 1 and 4 become 4, 1. Choosing them in
    // that order tells the order of choosing apart from the order in the list.
    for (size_t row = 0; row < results; ++row) {
        if (list->shownList()[row]->creator() == session->currentUser()->userId())
            own.insert(own.begin(), static_cast<long>(row));
    }
    // Exactly two, because the test reads both positions and expects the count 2 in the button and
    // results - 2 at the end.
    ASSERT_EQ(own.size(), 2u);
    list->tableViewDidSelectRow(*table, IndexPath(own[0], 0));
    list->tableViewDidSelectRow(*table, IndexPath(own[1], 0));
    EXPECT_EQ(list->deleteButton()->titleForState(ControlStateNormal).value_or(""), "删除(2)");
    // The expected text is put together before the request, while the row numbers still point at
    // the chosen items.
    std::string ids = list->shownList()[static_cast<size_t>(own[0])]->Id().stringValue() + "|"
        + list->shownList()[static_cast<size_t>(own[1])]->Id().stringValue();

    // Refuses the first deletion only. The second try below goes to the server's own handling.
    server.setCannedAnswer({ "deleteWFInstance", 1, 200, "application/json; charset=utf-8",
        R"({"dto":{"success":false,"message":"流程已被引用","data":null}})" });
    list->deleteSelectedItems();
    // The request is recorded before its answer has been handled, so the settling afterwards is
    // needed before the screen is checked.
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("deleteWFInstance").empty(); }, 120));
    settle();
    RunLoop::main().advance(1);
    settle();
    EXPECT_EQ(last("deleteWFInstance").field("ids"), ids) << "in the order of choosing, no separator at the end";
    EXPECT_EQ(list->shownList().size(), results) << "nothing leaves the results before the server agrees";
    EXPECT_EQ(list->tableViewNumberOfRowsInSection(*table, 0), static_cast<long>(results));
    // The choice has to survive the refusal, as the second try is sent without choosing the rows
    // again.
    EXPECT_EQ(list->selectedListModelArray().size(), 2u);
    EXPECT_TRUE(table->isEditing());
    EXPECT_EQ(screenAlertTexts(), std::vector<std::string> { "删除失败|流程已被引用" });
    for (auto& alert : AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);

    // Deleted on the second try: the rows leave the results and delete mode ends.
    auto deleted = list->shownList()[static_cast<size_t>(own[0])];
    list->deleteSelectedItems();
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("deleteWFInstance").size() == 2; }, 120));
    // Waits for the end of delete mode as well, because the request count already rises while the
    // answer is still on its way.
    ASSERT_TRUE(waitFor([&] { return !table->isEditing(); }, 120));
    settle();
    EXPECT_EQ(list->shownList().size(), results - 2);
    // Compares pointers. The local copy keeps the deleted item alive, so no new item can take its
    // address and be mistaken for it.
    EXPECT_EQ(std::find(list->shownList().begin(), list->shownList().end(), deleted), list->shownList().end());
    EXPECT_TRUE(list->selectedListModelArray().empty());

    // Back to the paged list: the pull-down returns, the pull-up only with the next reload.
    list->searchButtonClicked(*list->searchHeader()->searchButton());
    EXPECT_FALSE(list->searchDone());
    EXPECT_TRUE(table->refreshHeader());
    EXPECT_EQ(list->searchHeader()->searchButton()->tag(), QXWFListViewController::SearchButtonHighQuery);
}

// A deletion whose answer is lost on the way may have been carried out: the user reads only the
// sender's unknown-result message, the list is read again and shows the rows the server deleted
// gone, and delete mode ends. (The screen added "删除失败" and kept the deleted rows.)
TEST_F(WorkflowListScreenTest, ADeletionWhoseAnswerIsLostReadsTheListAgainWithOneMessage)
{
    logOnAs("liuyang");
    auto list = showList(expenseTpl);
    auto table = tableView(*list);
    list->editCurrentWF();
    settle();
    long own = -1;
    // Stops at the first row created by the user. The value -1 stands for none found and is ruled
    // out before it is used as an index.
    for (size_t row = 0; row < list->shownList().size() && own < 0; ++row) {
        if (list->shownList()[row]->creator() == session->currentUser()->userId())
            own = static_cast<long>(row);
    }
    ASSERT_GE(own, 0);
    // Copied out before the deletion, as the reload replaces the items and the row number then
    // means another one.
    Value deletedId = list->shownList()[static_cast<size_t>(own)]->Id();
    size_t rows = list->shownList().size();
    list->tableViewDidSelectRow(*table, IndexPath(own, 0));
    ASSERT_EQ(list->selectedListModelArray().size(), 1u);

    // The server carries out the deletion and then drops the connection, so the client cannot know
    // whether it took place. DropConnection stands for the case reported as a plain network
    // failure.
    server.setFault(devserver::FaultKind::DropAfterStoring, { "deleteWFInstance", 1 });
    // Without this the first load's getListWorkflowData would satisfy the wait below at once, and
    // a missing reload would go unnoticed.
    server.clearRequests();
    shown = {};
    list->deleteSelectedItems();
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("getListWorkflowData").empty(); }, 120)) << "the list was not read again";
    settle();
    RunLoop::main().advance(1);
    settle();
    // One entry in the sender's list and none on the screen: the user reads a single message, and
    // it does not claim that the deletion failed.
    EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
    EXPECT_EQ(screenAlertTexts(), std::vector<std::string> {});
    EXPECT_EQ(list->shownList().size(), rows - 1);
    // The count alone could be right with the wrong row missing, so each remaining id is compared
    // as well.
    for (auto& item : list->shownList())
        EXPECT_NE(item->Id(), deletedId) << "the row the server deleted still shows";
    EXPECT_FALSE(table->isEditing());
    EXPECT_TRUE(list->selectedListModelArray().empty());
    window->layoutNow();
    std::filesystem::create_directories("snapshots");
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/workflow-list-lost-delete.png"));
}

// A search that fails says why, once, and keeps the list and the overlay as they were: a refusal in
// its own alert with the server's message, a dropped connection in the sender's alert alone. Both the
// title search and the advanced query. (Both showed nothing after a refusal.)
TEST_F(WorkflowListScreenTest, AFailedSearchSaysWhyOnce)
{
    logOnAs("zhangwei");
    auto list = showList(expenseTpl);
    size_t rows = list->shownList().size();
    // Four passes run on the same list without rebuilding it, so each one also proves that the
    // failure before it left the list able to search again.
    for (bool advanced : { false, true }) {
        for (bool refused : { true, false }) {
            SCOPED_TRACE(std::string(advanced ? "advanced query, " : "title search, ") + (refused ? "refused" : "connection dropped"));
            // Forgets the sender's alerts of the pass before. Those on the screen are dismissed at
            // the end of each pass.
            shown = {};
            if (refused)
                server.setCannedAnswer({ "getListWorkflowData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"查询服务暂停"}})", {} });
            else
                server.setFault(devserver::FaultKind::DropConnection, { "getListWorkflowData", -1 });
            if (advanced) {
                // Hands the conditions over directly, as the advanced query screen would, so the
                // test does not depend on that screen's rows.
                list->searchWithQueryConditions(Value::array({ Value::dictionary({ { "id", "title" }, { "value1", "费" }, { "value2", "" } }) }));
            } else {
                list->searchHeader()->searchBar()->setText("费");
                list->commonQuery();
            }
            ASSERT_TRUE(waitFor([&] { return !AlertView::visibleAlerts().empty() || !shown.alerts.empty(); }, 120));
            settle();
            RunLoop::main().advance(1);
            settle();
            EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "加载失败|查询服务暂停" } : std::vector<std::string> {});
            EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
            // The search must not count as done, or the list would behave as if it were showing
            // results: a back button and no refresh controls over the old paged rows.
            EXPECT_FALSE(list->searchDone());
            EXPECT_EQ(list->shownList().size(), rows);
            if (refused && advanced) {
                window->layoutNow();
                std::filesystem::create_directories("snapshots");
                EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/workflow-list-search-refused.png"));
            }
            // The alerts go first and then the prepared failures, so the next pass sees only what
            // it sets up itself.
            for (auto& alert : AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            server.clearFaults();
            server.clearCannedAnswers();
            settle();
        }
    }
}

TEST_F(WorkflowListScreenTest, WithoutTheDeleteRightOnlyCreatedRowsCanBeChosen)
{
    logOnAs("zhangwei");
    // The answer grants creating, reading and updating but not deleting (D is 0). Of its two rows
    // only the one with status 4 may be chosen, the one with status 5 may not.
    server.setCannedAnswer({ "getListWorkflowData", 1, 200, "application/json; charset=utf-8",
        R"({"dto":{"success":true,"message":"","total":2,"data":[{"Id":"a","title":"运行中","status":5},{"Id":"b","title":"草稿","status":4}],)"
        R"("roleAction":{"C":1,"R":1,"U":1,"D":0}}})" });
    auto list = showList(expenseTpl);
    auto table = tableView(*list);
    ASSERT_EQ(list->tableViewNumberOfRowsInSection(*table, 0), 2);
    EXPECT_EQ(list->menuItems().size(), 2u) << "creating is enough for the delete entry";
    list->editCurrentWF();
    settle();
    // Both rows are tapped. The first must be turned away with an alert and not enter the
    // selection, the second must enter it in spite of that alert.
    list->tableViewDidSelectRow(*table, IndexPath(0, 0));
    list->tableViewDidSelectRow(*table, IndexPath(1, 0));
    settle();
    ASSERT_EQ(list->selectedListModelArray().size(), 1u);
    EXPECT_EQ(list->selectedListModelArray()[0]->Id(), Value("b"));
    // The fixture writes an alert as title, bar, message, so a text that ends with the bar is an
    // alert with a title only.
    EXPECT_EQ(screenAlertTexts(), std::vector<std::string> { "您无权删除该流程|" });
    // Deselecting the last chosen row takes the count off the button: it reads "删除" and not
    // "删除(0)".
    list->tableViewDidDeselectRow(*table, IndexPath(1, 0));
    EXPECT_EQ(list->deleteButton()->titleForState(ControlStateNormal).value_or(""), "删除");
}

TEST_F(WorkflowListScreenTest, ReturnInAnEmptySearchFieldSendsNothing)
{
    logOnAs("zhangwei");
    auto list = showList(expenseTpl);
    // Set to light beforehand, so that both changes can be seen: to Default when the search opens
    // and back again when it closes.
    StatusBar::shared().setStyle(StatusBarStyle::LightContent);
    list->beginSearch();
    settle();
    EXPECT_TRUE(list->searchOverlay());
    EXPECT_EQ(list->searchHeader()->searchButton()->tag(), QXWFListViewController::SearchButtonCancel);
    // The light strip lies where the dark bar was: the clock turns dark over it, light again after.
    EXPECT_EQ(StatusBar::shared().style(), StatusBarStyle::Default);
    // Drops the requests of the first load, so an empty log afterwards means that the return key
    // sent nothing.
    server.clearRequests();
    list->searchHeader()->searchBar()->setText("");
    list->textFieldShouldReturn(*list->searchHeader()->searchBar());
    settle();
    EXPECT_TRUE(server.requests().empty());
    // The overlay is checked only after the run loop has advanced, which lets the closing
    // animation finish and remove it.
    list->endSearch();
    settle();
    RunLoop::main().advance(1);
    settle();
    EXPECT_FALSE(list->searchOverlay());
    EXPECT_EQ(StatusBar::shared().style(), StatusBarStyle::LightContent);
    EXPECT_EQ(list->searchHeader()->searchButton()->titleForState(ControlStateNormal).value_or(""), "精确查找");
    // The search field's content view must hang in the header again. Left in the removed overlay
    // it would vanish from the list.
    EXPECT_EQ(list->searchHeader()->searchContentView()->superview(), list->searchHeader());
}

TEST_F(WorkflowListScreenTest, MoreButtonLeavesDeleteModeAndFollowTogglesTheEntry)
{
    logOnAs("zhangwei");
    auto list = showList(expenseTpl);
    list->editCurrentWF();
    settle();
    // The first right button is the one for more, the second creates an instance. Swapping them
    // would make this test press the wrong one.
    auto more = std::dynamic_pointer_cast<Button>(customNavigationBar(*list)->rightButtons()[0]);
    ASSERT_TRUE(more);
    // One press has to do both: leave delete mode and open the menu. Otherwise the menu would
    // stand over rows that are still being chosen.
    list->moreAction(*more);
    settle();
    EXPECT_FALSE(tableView(*list)->isEditing());
    auto menu = QXPopMenu::visibleMenu();
    ASSERT_TRUE(menu);
    // Taps by the item's present title and not by a fixed text, as the entry's wording changes
    // with the follow state.
    EXPECT_TRUE(menu->tapItemWithTitle(list->focusItem()->title));
    ASSERT_TRUE(waitFor([&] { return list->focusItem()->title == "取消关注"; }, 120));
    EXPECT_EQ(list->focusItem()->image, "icon_menu_focus2");
    EXPECT_FALSE(QXPopMenu::visibleMenu());
    // Undoes the follow through the method itself, so the way back is covered without opening the
    // menu again.
    list->removeFocus();
    ASSERT_TRUE(waitFor([&] { return list->focusItem()->title == "添加关注"; }, 120));
}

// The row draws every optional part from the item alone, and a reused row keeps nothing of the
// item before.
TEST_F(WorkflowListScreenTest, RowMarksBadgeAndDeleteModeFollowTheItem)
{
    // One row state and what it should draw. The deleting flag belongs to the cell and the other
    // values go into the item.
    struct Case {
        const char* name;
        int status;
        bool important;
        bool urgent;
        bool newMessage;
        bool deleting;
    };
    // The order matters, because one cell is reused for all four. Marks, badge, unread mark and
    // delete mode each appear in one case and are gone in a later one, so anything left behind is
    // found.
    const Case cases[] = {
        { "created with both marks", 4, true, true, false, false },
        { "completed with both marks", 1, true, true, true, false },
        { "running, important only", 5, true, false, false, true },
        { "terminated, nothing", 3, false, false, false, false },
    };
    double width = Screen::mainScreen().size().width;
    auto cell = std::make_shared<QXWFListTableViewCell>(TableViewCellStyle::Subtitle, "row");
    // Keeps the items alive to the end of the test, so no earlier item is released while the cell
    // is being reused.
    std::vector<std::shared_ptr<QXWFListCellModel>> items;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = QXBaseModel::modelWithDicData<QXWFListCellModel>(Value::dictionary({ { "Id", "x" }, { "title", "标题" },
            { "status", c.status }, { "isImportant", c.important }, { "isUrgent", c.urgent }, { "msgTotal", 3 },
            { "hasNewMsg", c.newMessage }, { "creatorName", "张伟" }, { "createTime", "2026-12-01 10:00:00" } }));
        items.push_back(item);
        // Set before the refresh, so the cell lays the item out for the right mode.
        cell->setIsDeleting(c.deleting);
        cell->refreshWithWFListCellModel(item);
        RunLoop::main().advance(1);
        double height = item->cellHeight().height;
        // Status 4 and 5 count as running and get the valid icons. Completed (1) and terminated
        // (3) get the invalid ones.
        bool running = c.status == 4 || c.status == 5;

        EXPECT_EQ(cell->urgentImage()->superview() != nullptr, c.urgent);
        if (c.urgent) {
            EXPECT_TRUE(sameImage(cell->urgentImage()->image(), running ? "icon_urgent_valid" : "icon_urgent_invalid"));
            EXPECT_EQ(cell->urgentImage()->frame(), Rect(width - 30, 9, 13, 13));
        }
        EXPECT_EQ(cell->importantImage()->superview() != nullptr, c.important);
        if (c.important) {
            EXPECT_TRUE(sameImage(cell->importantImage()->image(), running ? "icon_important_valid" : "icon_important_invalid"));
            // The urgent mark holds the outer place, and the important mark moves into it when
            // there is no urgent one. On a screen 320 wide the places are 290 and 271, which
            // leaves 6 points between two marks of 13.
            EXPECT_EQ(cell->importantImage()->frame().x(), c.urgent ? width - 49 : width - 30);
        }
        // An instance that is only created has no badge, although its item carries a message count
        // of 3 like the others.
        bool badge = c.status != 4;
        EXPECT_EQ(cell->commentMessageStatusWindow()->superview().get(), badge ? cell.get() : nullptr);
        if (badge) {
            // The badge ends 4 points before the right edge and 8 above the bottom. It is a child
            // of the cell and not of the shifted content view, which is why delete mode does not
            // move it.
            EXPECT_EQ(cell->commentMessageStatusWindow()->frame(), Rect(width - 49, height - 28, 45, 20)) << "the badge stays put in delete mode";
            EXPECT_EQ(cell->commentMessageCountLabel()->text(), "3");
        }
        // The unread mark needs both a badge and a new message. Only the completed row has the two
        // together.
        EXPECT_EQ(cell->unReadMessageMark()->superview() != nullptr, badge && c.newMessage);
        // In delete mode the content moves 40 points to the right to make room for the selection
        // mark. It keeps its full width and so runs past the right edge by the same 40.
        EXPECT_EQ(cell->customContentView()->frame(), Rect(c.deleting ? 40 : 0, 0, width, height));
        EXPECT_EQ(cell->selectedMarkImageView()->superview() != nullptr, c.deleting);
        // The title starts at 60 and ends 55 before the right edge, 6 points clear of the
        // important mark's inner place at width - 49. It keeps this width even when no mark is
        // shown.
        EXPECT_EQ(cell->titleLabel()->frame(), Rect(60, 5, width - 115, item->cellHeight().titleHeight));
    }
}

TEST_F(WorkflowListScreenTest, AdvancedQueryMakesConditionsOnlyFromChangedRowsAndWholeRanges)
{
    auto query = std::make_shared<QXWFListHighQueryViewController>();
    // Maps the node names that are offered to the ids that are sent. It has to be set before the
    // rows are built, as the node row takes its choices from it.
    query->setNodeListDic(Value::dictionary({ { "部门经理审批", "expense-manager" }, { "总经理审批", "expense-gm" } }));
    query->initDefaultQueryCondition();
    // The cases address rows by index: 0 creator, 1 and 2 creation time, 3 status, 4 node, 5
    // operator, 6 and 7 operation time, 8 important, 9 urgent. A new row in between shifts them
    // all.
    ASSERT_EQ(query->rows().size(), 10u);
    EXPECT_EQ(query->getQueryData(), Value::array()) << "nothing changed";
    EXPECT_EQ(query->rows()[4]->dataSource(), Value("部门经理审批|总经理审批"));

    struct Case {
        const char* name;
        std::vector<std::pair<size_t, const char*>> values;
        const char* expected;
    };
    // A range needs both ends: row 1 without row 2 gives no creation condition, while rows 6 and 7
    // give one condition with two values. Choices are translated, such as "运行" to "5", "是" to "1"
    // and a node's name to its id, but "所有" is sent as it stands.
    const Case cases[] = {
        { "creation start only", { { 1, "2026-01-01" }, { 6, "2026-02-01" }, { 7, "2026-03-01" } },
            R"([{"id":"operatorTime","value1":"2026-02-01","value2":"2026-03-01"}])" },
        { "both ranges in row order", { { 1, "2026-01-01" }, { 2, "2026-01-31" }, { 6, "2026-02-01" }, { 7, "2026-03-01" } },
            R"([{"id":"createTime","value1":"2026-01-01","value2":"2026-01-31"},{"id":"operatorTime","value1":"2026-02-01","value2":"2026-03-01"}])" },
        { "status and marks", { { 3, "运行" }, { 8, "是" }, { 9, "所有" } },
            R"([{"id":"status","value1":"5","value2":""},{"id":"isImportant","value1":"1","value2":""},{"id":"isUrgent","value1":"所有","value2":""}])" },
        { "status all, node and texts", { { 0, "张伟" }, { 3, "所有" }, { 4, "总经理审批" }, { 5, "李娜" } },
            R"([{"id":"creator","value1":"张伟","value2":""},{"id":"status","value1":"所有","value2":""},{"id":"nodeId","value1":"expense-gm","value2":""},{"id":"operator","value1":"李娜","value2":""}])" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the rows anew, so values set by the case before cannot slip into this one.
        query->initDefaultQueryCondition();
        for (auto& [row, value] : c.values)
            query->rows()[row]->setValue(Value(value));
        // Compared as text, so the order of the conditions and of the keys within each one counts
        // as well.
        EXPECT_EQ(query->getQueryData().toJSON(), c.expected);
    }

    auto empty = std::make_shared<QXWFListHighQueryViewController>();
    empty->initDefaultQueryCondition();
    // Without a node map the choices are an empty string and not a null value.
    EXPECT_EQ(empty->rows()[4]->dataSource(), Value("")) << "a template without nodes offers no node";
}

TEST_F(WorkflowListScreenTest, TemplateListOpensTheNarrowedInstanceListAndEndsItsIndicatorsOnFailure)
{
    logOnAs("liuyang");
    auto templates = std::make_shared<QXWFTplListViewController>();
    templates->setTitle("我发起的");
    // Narrows the template list to those the user started. The setting is sent with the request
    // and also passes on to the instance list opened from a row.
    templates->setIsStart(Value("true"));
    navigation = QXNavigationController::create(templates);
    window->setRootViewController(navigation);
    ASSERT_TRUE(waitFor([&] { return templates->loadDone(); }, 120));
    settle();
    EXPECT_EQ(last("getStartOrActorWFTemplate").field("isStart"), "true");
    auto table = tableView(*templates);
    ASSERT_GT(templates->tableViewNumberOfRowsInSection(*table, 0), 0);
    auto row = templates->rows()[0];
    EXPECT_EQ(row->objType(), Value(4));

    templates->tableViewDidSelectRow(*table, IndexPath(0, 0));
    settle();
    auto list = std::dynamic_pointer_cast<QXWFListViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), row->text().stringValue());
    // A template row carries the template's id in its url and the name in its text. The instance
    // list takes both from there.
    EXPECT_EQ(list->WFTplId(), row->url());
    waitLoaded(*list);
    // The request's queryKey is a JSON array, read back here to look at its first condition, which
    // names the current user by id.
    EXPECT_EQ(Value::fromJSON(last("getListWorkflowData").field("queryKey")).at(0),
        Value::dictionary({ { "id", "iStart" }, { "value1", session->currentUser()->userId() }, { "value2", "" } }))
        << "the started-by condition goes first";
    // Popped without animation, so the template list is on top again before the reload is tested.
    navigation->popViewControllerAnimated(false);
    settle();

    // A refused reload ends the progress and the pull-down, shows the message and keeps the rows.
    size_t shown = templates->rows().size();
    server.setCannedAnswer({ "getStartOrActorWFTemplate", 1, 200, "application/json; charset=utf-8",
        R"({"dto":{"success":false,"message":"模板服务暂不可用","data":null}})" });
    // Pull-down and progress bar are started by hand, because the load is called directly. Both
    // must be running beforehand, or finding them stopped would prove nothing.
    table->refreshHeader()->beginRefreshing();
    customNavigationBar(*templates)->showProgress();
    templates->getWFTplListData();
    ASSERT_TRUE(waitFor([&] { return !AlertView::visibleAlerts().empty(); }, 120));
    settle();
    EXPECT_FALSE(table->refreshHeader()->isRefreshing());
    EXPECT_FALSE(QXThinProgressBar::shared()->superview()) << "the progress bar has ended";
    // The server's message is the alert's title here and nothing follows the bar, unlike the
    // instance list, which puts it under "加载失败".
    EXPECT_EQ(screenAlertTexts(), std::vector<std::string> { "模板服务暂不可用|" });
    // The local shown is the row count from before the reload and hides the fixture's record of
    // the same name in this block.
    EXPECT_EQ(templates->rows().size(), shown);
}

// A list closed while its requests run goes at once: the answers that arrive afterwards find no
// screen to change, and the advanced query it presented does not hold it either.
TEST_F(WorkflowListScreenTest, ClosedListGoesAtOnceAndItsLateAnswersChangeNothing)
{
    // A null action marks a case that sends no request of its own, so no request count is compared
    // for it.
    struct Case {
        const char* name;
        std::function<void(QXWFListViewController&)> start;
        // The request the case sends, which reaches the server after the list has gone.
        const char* action;
    };
    // The first case is the measure for the others: if it fails, something holds the list even
    // without a request or a presented screen.
    const Case cases[] = {
        { "nothing running", [](QXWFListViewController&) {}, nullptr },
        { "follow", [](QXWFListViewController& list) { list.addFocus(); }, "addPositionFocus" },
        { "unfollow", [](QXWFListViewController& list) { list.removeFocus(); }, "cancelPositionFocus" },
        { "advanced search",
            [](QXWFListViewController& list) {
                list.searchWithQueryConditions(Value::array({ Value::dictionary({ { "id", "title" }, { "value1", "差旅" }, { "value2", "" } }) }));
            },
            "getListWorkflowData" },
        { "advanced query shown", [](QXWFListViewController& list) { list.highQuery(); }, nullptr },
    };
    logOnAs("zhangwei");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = showList(expenseTpl);
        // Counted before the case starts, because the first load has already sent
        // getListWorkflowData, the same action that the advanced search sends.
        size_t sent = c.action ? server.requestsForAction(c.action).size() : 0;
        c.start(*list);
        // Watches the list without owning it. The next three steps drop the owners the test knows
        // of: the window, the fixture's navigation stack and the local pointer.
        std::weak_ptr<QXWFListViewController> screen = list;
        window->setRootViewController(nullptr);
        navigation.reset();
        list.reset();
        // Checked before the run loop gets another turn, while the answer is still outstanding. A
        // callback that owned the list would keep it alive at this point.
        EXPECT_TRUE(screen.expired()) << "the closed list is held until its answer arrives";
        settle();
        if (c.action) {
            // Exactly one more: closing the list does not take back the request, and its answer is
            // handled without a screen during the settle above.
            EXPECT_EQ(server.requestsForAction(c.action).size(), sent + 1);
        }
    }
}
