// The first page, the reminders and the followed items against the development server.

#include "../net/ServerTestFixture.h"

#include "foundation/QXAlertView.h"
#include "home/QXFocusTableViewCell.h"
#include "home/QXMainMenuTableViewCell.h"
#include "home/QXMainMenuViewController.h"
#include "home/QXMenuCellView.h"
#include "home/QXMyFocusViewController.h"
#include "home/QXMyJobsViewController.h"
#include "home/QXPositionFocusModel.h"
#include "home/QXRemindCellDataModel.h"
#include "home/QXRemindTableViewCell.h"
#include "home/QXRemindViewController.h"
#include "home/QXSubMenuViewController.h"
#include "net/QXMenuCellModel.h"
#include "foundation/QXLabel.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXThinProgressBar.h"

#include <algorithm>
#include <array>
#include <regex>
#include <cstdlib>
#include "foundation/ViewControllerNewProperties.h"
#include "platform/base/NotificationCenter.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "workflow/QXWFListCellModel.h"

using namespace qx;

namespace {

// Runs the home screens in a real window against a development server and compares what they show
// with the requests the server recorded. The fixture logs on first; show() then puts a screen at
// the root of a fresh navigation stack and settles, so a test can read its rows at once. Tests
// steer the server with canned answers and faults, set before the action that should meet them and
// cleared before the next round. The alerts gathered in shown also carry over between rounds, so
// loops reset them. MenuScreensTest adds menu lookups and altered menu trees to the same fixture,
// while the plain TEST cases check models and number rules without server or window.
class HomeTabsTest : public ServerTest {
protected:
    // The base fixture is set up first and the window is key and visible before logOn(), so
    // whatever the log-on or a later screen presents has a window to appear in.
    void SetUp() override
    {
        ServerTest::SetUp();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        logOn();
    }

    // Takes the screens off the window before the window goes, and the base fixture comes down
    // last. The online parameters and the head picture's base address are shared by the whole
    // process, so they are put back here; otherwise the values set by the head picture test would
    // reach the tests that run after it.
    void TearDown() override
    {
        window->setRootViewController(nullptr);
        window.reset();
        Analytics::shared().setOnlineParameters(Value::dictionary());
        QXMyJobsViewController::setHeadImageBaseUrl("https://qxbpm-public.oss.qxbpm-storage.cn");
        ServerTest::TearDown();
    }

    // Builds the screen, makes it the root of a new navigation controller and lets its first load
    // finish before returning. Each call replaces navigation, so topViewController() and the pops
    // in a test concern the screen shown last. Inside this template the name Screen means the type
    // parameter, not the platform's Screen class.
    template<typename Screen>
    std::shared_ptr<Screen> show()
    {
        auto screen = std::make_shared<Screen>();
        navigation = NavigationController::create(screen);
        window->setRootViewController(navigation);
        settle();
        return screen;
    }

    // Pulls the table up, as a finger does at the end of the list.
    void pullUp(TableView& table)
    {
        // The footer exists only while more rows may follow, so pulling up past the last page
        // fails here. A failed ASSERT leaves just this helper; the calling test runs on.
        ASSERT_TRUE(table.refreshFooter());
        table.refreshFooter()->sendActionsForControlEvents(ControlEventValueChanged);
        settle();
    }

    // Taps a button of the newest visible alert, the last in the list. In the clearing question of
    // the reminders, index 0 cancels and index 1 confirms.
    void tapAlertButton(long index)
    {
        auto alerts = AlertView::visibleAlerts();
        ASSERT_FALSE(alerts.empty());
        // The tap goes to the place where the button lies, so the alert has to be laid out first.
        window->layoutNow();
        window->tapView(*alerts.back()->buttonAtIndex(index));
    }

    // The home tabs' lists: how each is opened, counts its rows and shows the picture of an empty list.
    struct ListScreen {
        // Used for the trace text only, to tell which screen failed inside the shared loops.
        const char* name;
        // The server action that loads the list. Canned answers, faults and the count of recorded
        // requests are all keyed by it, so it must match what the screen sends.
        const char* action;
        // Calls show() on the fixture through a captured this, so the function is good only while
        // the test is running.
        std::function<std::shared_ptr<ViewController>()> open;
        // Casts by reference to the concrete screen: handing it a page opened by another entry
        // throws std::bad_cast instead of counting wrongly.
        std::function<size_t(ViewController&)> rows;
        // The to-do list shows its empty picture as the header of section 0, while the other two
        // put it in their navigation bar. This function hides that difference from the tests.
        std::function<bool(ViewController&)> emptyPictureShown;
    };
    std::vector<ListScreen> listScreens()
    {
        // An empty view that merely exists does not count. It must have a superview, which tells a
        // picture on display from one that was made but not attached or was taken off again.
        auto barPictureShown = [](ViewController& screen) {
            auto bar = customNavigationBar(screen);
            return bar && bar->emptyView() && bar->emptyView()->superview();
        };
        return {
            { "to-do list", "getDetailToDoList", [this] { return show<QXMyJobsViewController>(); },
                [](ViewController& screen) { return dynamic_cast<QXMyJobsViewController&>(screen).todoRows().size(); },
                [](ViewController& screen) {
                    auto& page = dynamic_cast<QXMyJobsViewController&>(screen);
                    return page.tableViewViewForHeaderInSection(*tableView(page), 0) != nullptr;
                } },
            { "reminders", "getAllMyMessage", [this] { return show<QXRemindViewController>(); },
                [](ViewController& screen) { return dynamic_cast<QXRemindViewController&>(screen).reminders().size(); }, barPictureShown },
            { "followed items", "getPositionFocus", [this] { return show<QXMyFocusViewController>(); },
                [](ViewController& screen) { return dynamic_cast<QXMyFocusViewController&>(screen).focusItems().size(); }, barPictureShown },
        };
    }

    // Gives the start field of each recorded request for the action, as text and in the order the
    // server lists them, so a paging run reads as 0, 15, 30. Earlier loads count too until
    // clearRequests() is called.
    std::vector<std::string> sentStarts(const std::string& action) const
    {
        std::vector<std::string> starts;
        for (auto& request : server.requestsForAction(action))
            starts.push_back(request.field("start"));
        return starts;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> navigation;
};

TEST_F(HomeTabsTest, FirstPageShowsCountsAndPagesTheToDoListPastThirty)
{
    auto page = show<QXMyJobsViewController>();
    auto table = tableView(*page);
    ASSERT_TRUE(table);
    // Both flags are checked before the numbers: the page makes two separate requests, one for the
    // counts and one for the list, and the values below mean something only when both have ended.
    EXPECT_TRUE(page->getMessageCountDone());
    EXPECT_TRUE(page->getToDoListDone());
    // Six unread reminders and eleven unread news make the badge.
    EXPECT_EQ(page->pushNum(), 17);
    EXPECT_EQ(page->remindNumLabel()->text(), "6");
    EXPECT_EQ(page->remindNumLabel()->frame().width(), 12);
    EXPECT_TRUE(page->remindNumLabel()->superview());
    EXPECT_EQ(page->todoRows().size(), 15u);
    EXPECT_EQ(page->todoRows().front()->todoListHeight(), 83);
    // Opening the first page alone sends this request once, with type 2. The reminders screen
    // sends the same action with type 1, so the type tells the two apart.
    ASSERT_EQ(server.requestsForAction("updateMessageStatusByType").size(), 1u);
    EXPECT_EQ(server.requestsForAction("updateMessageStatusByType")[0].field("type"), "2");

    // The server holds 36 rows and a page is 15: the pulls bring 15 and then 6, making 30 and 36.
    // The short third page ends the list, and the footer goes with it.
    pullUp(*table);
    EXPECT_EQ(page->todoRows().size(), 30u);
    pullUp(*table);
    EXPECT_EQ(page->todoRows().size(), 36u);
    EXPECT_FALSE(table->refreshFooter());
    EXPECT_EQ(sentStarts("getDetailToDoList"), (std::vector<std::string> { "0", "15", "30" }));
    EXPECT_EQ(server.requestsForAction("getDetailToDoList")[0].field("limit"), "15");

    // A submitted instance leaves the list at once, then the list reloads from its first page.
    std::string submitted = page->todoRows()[3]->Id().stringValue();
    // The count is read before settle(), so the row must go while the notification is being
    // posted, from 36 to 35, without waiting for the server. Only the reload that follows brings
    // the list back to the 15 rows of one page.
    NotificationCenter::defaultCenter().postValue("WFDataSubmitDone", Value(submitted));
    EXPECT_EQ(page->todoRows().size(), 35u);
    settle();
    EXPECT_EQ(sentStarts("getDetailToDoList").back(), "0");
    EXPECT_EQ(page->todoRows().size(), 15u);
}

// The to-do list, the reminders and the followed items, when their first page is refused or its
// connection drops, end their progress and say why (a refusal in the screen's own alert, a dropped
// connection in the sender's alone: one alert either way), and do not show the picture of an empty
// list; a list that arrives empty does, whether its rows are an empty list, null or left out, without
// a word.
TEST_F(HomeTabsTest, AFailedListSaysWhyInsteadOfShowingAnEmptyList)
{
    auto screens = listScreens();
    for (auto& screen : screens) {
        // Each screen is opened anew for both kinds of failure, so there are no earlier rows that
        // could hide a wrong empty state.
        for (bool refused : { true, false }) {
            SCOPED_TRACE(std::string(screen.name) + (refused ? ", refused" : ", connection dropped"));
            shown = {};
            // A refusal is a good HTTP answer, status 200, whose body says success false and
            // carries a message. A dropped connection gives no answer to read at all. The two
            // therefore take different ways to the user, which is why two alert lists are checked
            // below.
            if (refused)
                server.setCannedAnswer({ screen.action, 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"服务暂停"}})", {} });
            else
                server.setFault(devserver::FaultKind::DropConnection, { screen.action, -1 });
            auto page = screen.open();
            // Waits for whichever alert comes first, since a refusal and a dropped connection
            // report in different places. The settle() after it gives a second, unwanted alert
            // time to turn up before the lists are compared.
            ASSERT_TRUE(waitFor([&] { return !AlertView::visibleAlerts().empty() || !shown.alerts.empty(); }));
            settle();
            EXPECT_FALSE(QXThinProgressBar::shared()->superview()) << "the progress bar still runs";
            EXPECT_EQ(screen.rows(*page), 0u);
            EXPECT_FALSE(screen.emptyPictureShown(*page)) << "the failure shows as an empty list";
            EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "加载失败|服务暂停" } : std::vector<std::string> {});
            EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
            // The number of alerts is taken once, before the first tap, so the loop ends even if
            // closing one alert brings up another. Each tap closes the newest, and settle() lets
            // it leave before the next is looked for.
            for (size_t shownAlerts = AlertView::visibleAlerts().size(); shownAlerts > 0; --shownAlerts) {
                tapAlertButton(0);
                settle();
            }
            // Faults and canned answers would otherwise meet the next screen's first load. The
            // root is taken off as well, so that the old screen is out of the window before the
            // next one opens.
            server.clearFaults();
            server.clearCannedAnswers();
            window->setRootViewController(nullptr);
            settle();
        }
        // A list without rows: an empty list, or one answered as null or left out.
        for (const char* data : { R"(,"data":[])", R"(,"data":null)", "" }) {
            // The pointer itself is never null here: the left-out case is an empty text, so the
            // test looks at its first character to pick the wording.
            SCOPED_TRACE(std::string(screen.name) + ", empty as " + (*data ? data : "no data"));
            shown = {};
            // Each variant brings its own leading comma, so the pieces join into valid JSON in all
            // three cases. With the empty text the body ends right after "total":0 and the data
            // key is missing altogether.
            server.setCannedAnswer({ screen.action, 1, 200, "application/json; charset=utf-8", std::string(R"({"dto":{"success":true,"total":0)") + data + "}}", {} });
            auto page = screen.open();
            // Success is silent, so there is no alert to wait for; the picture itself is the sign
            // that the answer has been handled.
            EXPECT_TRUE(waitFor([&] { return screen.emptyPictureShown(*page); })) << "a list that arrived empty shows no picture";
            settle();
            EXPECT_EQ(screen.rows(*page), 0u);
            EXPECT_EQ(shown.alerts, std::vector<std::string> {});
            EXPECT_EQ(screenAlertTexts(), std::vector<std::string> {});
            server.clearCannedAnswers();
            window->setRootViewController(nullptr);
            settle();
        }
    }
}

// A list answer that is no list (a text, a number, a dictionary) cannot be read: the screen keeps the
// rows it showed, shows no picture of an empty list, and the user hears once that the answer was
// unreadable. Counts
// that are no dictionary leave the badges as they were.
TEST_F(HomeTabsTest, AnUnreadableListKeepsWhatTheScreenShowedAndSaysSo)
{
    auto screens = listScreens();
    // Does what a finger's pull does: the header starts refreshing, then its action is sent. A
    // header that is still refreshing is left alone, so in that case no request goes out and the
    // wait for a new one below would run out.
    auto pull = [](RefreshControl& header) {
        if (header.isRefreshing())
            return;
        header.beginRefreshing();
        header.sendActionsForControlEvents(ControlEventValueChanged);
    };
    for (auto& screen : screens) {
        // All three are valid JSON, a text, a number and a dictionary, so the answer parses as a
        // whole and only the kind of its data is wrong.
        for (const char* data : { R"("oops")", "7", R"({"rows":[]})" }) {
            SCOPED_TRACE(std::string(screen.name) + " answered " + data);
            auto page = screen.open();
            // The screen first loads real rows from the server. Without them the later check that
            // the rows stay would compare zero with zero and prove nothing.
            ASSERT_TRUE(waitFor([&] { return screen.rows(*page) > 0; }));
            size_t rows = screen.rows(*page);
            auto table = tableView(*page);
            ASSERT_TRUE(table && table->refreshHeader());
            shown = {};
            // Remembers how many requests went out before the pull. The wait below asks for a
            // further request as well as an alert, so an alert alone cannot end it.
            size_t sent = server.requestsForAction(screen.action).size();
            // The answer claims success and a total of 0. Neither may empty the list while the
            // data beside them cannot be read.
            server.setCannedAnswer({ screen.action, 1, 200, "application/json; charset=utf-8", std::string(R"({"dto":{"success":true,"total":0,"data":)") + data + "}}", {} });
            pull(*table->refreshHeader());
            ASSERT_TRUE(waitFor([&] { return server.requestsForAction(screen.action).size() > sent && !shown.alerts.empty(); }));
            settle();
            EXPECT_EQ(screen.rows(*page), rows) << "the rows shown stay";
            EXPECT_FALSE(screen.emptyPictureShown(*page)) << "an unreadable answer shows as an empty list";
            EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unreadableAnswerTitle });
            EXPECT_EQ(screenAlertTexts(), std::vector<std::string> {});
            server.clearCannedAnswers();
            window->setRootViewController(nullptr);
            settle();
        }
    }

    // The counts get the same treatment on a fresh page. The badge number, the label's text and
    // whether the label is attached are remembered first, and the number must be above zero, or
    // keeping it would look the same as resetting it.
    auto page = show<QXMyJobsViewController>();
    ASSERT_TRUE(page->getMessageCountDone());
    int64_t count = page->pushNum();
    ASSERT_GT(count, 0);
    std::string reminders = page->remindNumLabel()->text();
    bool remindersShown = page->remindNumLabel()->superview() != nullptr;
    shown = {};
    server.setCannedAnswer({ "getMyMessageCount", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":true,"data":"oops"}})", {} });
    pull(*tableView(*page)->refreshHeader());
    // The alert marks the moment when the bad counts have been handled; comparing the badge before
    // that would pass without testing anything.
    ASSERT_TRUE(waitFor([&] { return !shown.alerts.empty(); }));
    settle();
    EXPECT_EQ(page->pushNum(), count) << "the badge keeps its count";
    EXPECT_EQ(page->remindNumLabel()->text(), reminders);
    EXPECT_EQ(page->remindNumLabel()->superview() != nullptr, remindersShown);
    EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unreadableAnswerTitle });
}

// The first page's guide pictures are drawn for each screen size: the clear hole of the first lies
// on the entrance buttons, that of the third on the first to-do row, where the page lays them out.
TEST_F(HomeTabsTest, GuideHolesLieOnWhatTheyPointAt)
{
    // Reads a guide picture from the source tree, so QX_SOURCE_DIR must be set. The hole is the
    // first black rectangle in the mask, with x, y, width and height in that order. The dot of the
    // pattern does not match line breaks, so the rectangle has to follow the mask's opening tag on
    // the same line. Without a match the check fails and an empty Rect comes back.
    auto hole = [](const std::string& name) {
        auto text = FileSystem::read(FileSystem::join(std::string(std::getenv("QX_SOURCE_DIR")), "resources/images/" + name + ".svg"));
        EXPECT_TRUE(text) << name;
        std::smatch match;
        // The match keeps iterators into this string rather than copies, so the text needs a name
        // that lives until the numbers are read.
        std::string svg = text ? *text : std::string();
        EXPECT_TRUE(std::regex_search(svg, match,
            std::regex(R"re(<mask[^>]*>.*?<rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)"[^>]*fill="#000000")re")))
            << name;
        return match.empty() ? Rect() : Rect(std::stod(match[1]), std::stod(match[2]), std::stod(match[3]), std::stod(match[4]));
    };
    // Lets the inner rectangle stick out by up to 5 points on each side: a hole from x 100 to 200
    // accepts anything between 95 and 205.
    auto inside = [](const Rect& outer, const Rect& inner) {
        return inner.x() >= outer.x() - 5 && inner.y() >= outer.y() - 5 && inner.maxX() <= outer.maxX() + 5 && inner.maxY() <= outer.maxY() + 5;
    };
    // The main screen is shared by the whole process, so its size is kept here and put back after
    // the loop.
    Size phone = Screen::mainScreen().size();
    for (Size size : { Size(320, 480), Size(320, 568), Size(375, 667), Size(414, 736) }) {
        std::string name = std::to_string(static_cast<int>(size.width)) + "x" + std::to_string(static_cast<int>(size.height));
        SCOPED_TRACE(name);
        // The size is set before the page is made, and the window follows it, so that the page
        // lays itself out for that screen from the start.
        Screen::mainScreen().setSize(size);
        window->setFrame(Screen::mainScreen().bounds());
        auto page = show<QXMyJobsViewController>();
        window->layoutNow();
        Rect first = hole(name + "_1");
        ASSERT_EQ(page->entranceButtons().size(), 4u);
        for (auto& button : page->entranceButtons()) {
            auto& picture = *button->imageView();
            // The holes are given in coordinates of the full screen, while a picture knows only
            // its own bounds inside its button. Both are brought into the window's coordinates
            // before they are compared.
            Rect shown = picture.convertRectTo(picture.bounds(), window.get());
            EXPECT_TRUE(inside(first, shown)) << button->currentTitle();
        }

        auto table = tableView(*page);
        ASSERT_TRUE(table);
        ASSERT_FALSE(page->todoRows().empty());
        // rectForRow() answers in the table's coordinates, so the row is converted to the window's
        // like the pictures above.
        Rect row = table->convertRectTo(table->rectForRow(IndexPath(0, 0)), window.get());
        Rect third = hole(name + "_3");
        EXPECT_TRUE(inside(third, row)) << row.y() << " " << third.y();
        // For a row 83 points high, the hole must be taller than 66.4.
        EXPECT_GT(third.height(), row.height() * 0.8);
    }
    Screen::mainScreen().setSize(phone);
}

TEST_F(HomeTabsTest, CountsAtTheEndsOfTheirRangeSaturate)
{
    // The counts are texts because they are spliced into the JSON as bare digits, which lets them
    // reach the very ends of the 64-bit range.
    struct Case {
        const char* reminders;
        const char* news;
        int64_t pushNum;
    };
    // The badge is the sum of the two counts, held within int64_t. Twice the minimum stays at the
    // minimum, and the maximum plus 5 stays at the maximum. In the last case each count fits on
    // its own, but -9223372036854775807 plus -9 lies 8 below the minimum and is held there.
    for (auto c : { Case { "-9223372036854775808", "-9223372036854775808", INT64_MIN }, Case { "9223372036854775807", "5", INT64_MAX },
             Case { "-9223372036854775807", "-9", INT64_MIN } }) {
        SCOPED_TRACE(std::string(c.reminders) + " + " + c.news);
        devserver::CannedAnswer answer;
        answer.target = "getMyMessageCount";
        answer.count = 1;
        // The keys "1" and "3" carry the reminders and the news, the two counts that make up the
        // badge.
        answer.body = std::string(R"({"dto":{"success":true,"data":{"1":)") + c.reminders + R"(,"3":)" + c.news + "}}}";
        server.setCannedAnswer(answer);
        auto page = show<QXMyJobsViewController>();
        EXPECT_TRUE(page->getMessageCountDone());
        EXPECT_EQ(page->pushNum(), c.pushNum);
        server.clearCannedAnswers();
    }
}

TEST_F(HomeTabsTest, OpeningRemindersTakesTheirCountOffTheBadgeOnce)
{
    // The badge starts at 17. Opening the reminders takes their 6 off and leaves the 11 news.
    auto page = show<QXMyJobsViewController>();
    page->showReminder();
    settle();
    EXPECT_EQ(page->pushNum(), 11);
    EXPECT_FALSE(page->remindNumLabel()->superview());
    EXPECT_EQ(navigation->topViewController()->title(), "个人提醒");
    navigation->popViewControllerAnimated(false);
    // A second opening finds no reminders left to take off. If the 6 were subtracted again, the
    // badge would drop to 5.
    page->showReminder();
    EXPECT_EQ(page->pushNum(), 11);
}

TEST_F(HomeTabsTest, HeadPictureIsCachedOnlyWhenItArrivesWholeAndDecodes)
{
    auto page = show<QXMyJobsViewController>();
    std::string cached = FileSystem::join(FileSystem::join(FileSystem::documentsDirectory(), "PublicTempFiles"), "logion01.jpg");

    // A null body means no canned answer, so the server's own picture is served. That case comes
    // last because the file stays once it has been cached, and the cases before it expect no file.
    struct Case {
        const char* name;
        int status;
        const char* body;
        bool kept;
    } cases[] = {
        { "an error page", 404, "<html>没有这张图</html>", false },
        { "bytes that are no picture", 200, "not a jpeg", false },
        { "the picture", 0, nullptr, true },
    };
    // With a count of 1 the random choice can fall only on picture 1, so the file name
    // logion01.jpg is certain.
    Analytics::shared().setOnlineParameters(Value::dictionary({ { "FirstPageHeadImageCount", 1 } }));
    QXMyJobsViewController::setHeadImageBaseUrl(server.baseUrl() + "/");
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearCannedAnswers();
        // Both bad answers are labelled text/html; they differ in status. The second arrives with
        // 200, so the status alone cannot be what keeps it out of the cache.
        if (c.body) {
            devserver::CannedAnswer answer;
            answer.target = "/images/logion/logion01.jpg";
            answer.status = c.status;
            answer.contentType = "text/html";
            answer.body = c.body;
            server.setCannedAnswer(answer);
        }
        page->showHeadImage();
        settle();
        RunLoop::main().advance(1);
        EXPECT_EQ(FileSystem::exists(cached), c.kept);
    }
    EXPECT_FALSE(page->headBackImageView()->image().isNull());

    // Without a positive count there is no picture at all.
    Analytics::shared().setOnlineParameters(Value::dictionary({ { "FirstPageHeadImageCount", 0 } }));
    // The picture goes at once, without settle(), although its file is still in the cache from the
    // last case: the count decides before the cached file does.
    page->showHeadImage();
    EXPECT_TRUE(page->headBackImageView()->image().isNull());
}

TEST(QXMyJobsHeadImageTest, PictureNumberStaysWithinTheCountAndAMissingCountGivesNone)
{
    // The values include 0 and the largest uint32_t, where adding one before taking the remainder
    // would wrap round. Whatever the random number, the result must lie from 1 to 4.
    for (uint32_t random : { 0u, 1u, 7u, 4294967295u }) {
        auto number = QXMyJobsViewController::headImageNumber(random, Value(4));
        ASSERT_TRUE(number);
        EXPECT_GE(*number, 1);
        EXPECT_LE(*number, 4);
    }
    // A count sent as text is read as a number. The 2 is what 5 % 4 + 1 gives, since pictures are
    // numbered from 1.
    EXPECT_EQ(QXMyJobsViewController::headImageNumber(5, Value("4")), 2);
    for (const Value& count : { Value(), Value::null(), Value(0), Value(-3), Value("abc") })
        EXPECT_FALSE(QXMyJobsViewController::headImageNumber(9, count)) << count.description();
}

TEST_F(HomeTabsTest, RemindersAreMarkedReadNumberedAndClearedAfterConfirmation)
{
    // Opening the screen already loads the first page and sends the status update of type 1, so
    // both requests are recorded before the test does anything else.
    auto reminders = show<QXRemindViewController>();
    ASSERT_EQ(reminders->reminders().size(), 15u);
    ASSERT_EQ(server.requestsForAction("updateMessageStatusByType").size(), 1u);
    EXPECT_EQ(server.requestsForAction("updateMessageStatusByType")[0].field("type"), "1");
    auto first = server.requestsForAction("getAllMyMessage")[0];
    EXPECT_EQ(first.field("channel"), "3");
    EXPECT_EQ(first.field("start"), "0");
    EXPECT_EQ(first.field("limit"), "15");
    // Slashes show as hyphens.
    EXPECT_EQ(reminders->reminders()[0]->content().stringValue().find('/'), std::string::npos);
    // 23 reminders: a second page brings the rest, numbered on from 16, and ends the pull-up.
    pullUp(*tableView(*reminders));
    ASSERT_EQ(reminders->reminders().size(), 23u);
    EXPECT_EQ(reminders->messageCount(), 23);
    EXPECT_EQ(sentStarts("getAllMyMessage"), (std::vector<std::string> { "0", "15" }));
    EXPECT_FALSE(tableView(*reminders)->refreshFooter());
    // Asks the screen for the cell as the table would. Row 15 counts from 0, so it is the first
    // row of the second page and must show 16, not start again at 1.
    auto cell = std::dynamic_pointer_cast<QXRemindTableViewCell>(
        reminders->tableViewCellForRow(*tableView(*reminders), IndexPath(15, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->orderIndexLabel()->text(), "16");

    // Cancelling sends nothing; confirming clears.
    reminders->clearMessageButtonClicked(*std::make_shared<Button>());
    ASSERT_EQ(QXAlertView::pendingCount(), 1u);
    tapAlertButton(0);
    settle();
    EXPECT_TRUE(server.requestsForAction("clearMyMessage").empty());
    reminders->clearMessageButtonClicked(*std::make_shared<Button>());
    tapAlertButton(1);
    settle();
    EXPECT_EQ(server.requestsForAction("clearMyMessage").size(), 1u);
    EXPECT_TRUE(reminders->reminders().empty());
}

TEST(QXRemindCellDataModelTest, HeightAndTextFollowTheReadState)
{
    // Builds the model from JSON in the same way as a row of a server answer, so the rewriting of
    // the text and the height are tested together.
    auto make = [](const char* json) { return QXBaseModel::modelWithDicData<QXRemindCellDataModel>(Value::fromJSON(json)); };
    // The date's slashes become hyphens, and a text this short keeps the smallest height, 60. A
    // null content becomes an empty text with that same height.
    auto unread = make(R"({"Id":"1","content":"2026/12/4 前回访","status":false})");
    EXPECT_EQ(unread->content(), Value("2026-12-4 前回访"));
    EXPECT_EQ(unread->height(), 60);
    auto empty = make(R"({"Id":"2","content":null,"status":true})");
    EXPECT_EQ(empty->content(), Value(""));
    EXPECT_EQ(empty->height(), 60);
    // 300 wide letters cannot fit on one line, so the height must grow beyond 60.
    std::string longText(300, 'W');
    auto tall = make((R"({"content":")" + longText + R"(","status":false})").c_str());
    EXPECT_GT(tall->height(), 60);
}

TEST_F(HomeTabsTest, FollowedItemsLoadOpenAndUnfollowByASwipe)
{
    auto focus = show<QXMyFocusViewController>();
    // The 7 items fit into one page: this screen asks for 10 at a time, while the to-do list and
    // the reminders ask for 15.
    ASSERT_EQ(focus->focusItems().size(), 7u);
    EXPECT_TRUE(focus->getPositionFocusDone());
    EXPECT_EQ(server.requestsForAction("getPositionFocus")[0].field("limit"), "10");
    auto table = tableView(*focus);
    ASSERT_TRUE(table);
    EXPECT_EQ(focus->tableViewTitleForDeleteConfirmationButton(*table, IndexPath(0, 0)), "取消关注");

    // The followed workflow template opens its instance list.
    focus->tableViewDidSelectRow(*table, IndexPath(3, 0));
    settle();
    EXPECT_EQ(navigation->topViewController()->className(), "QXWFListViewController");
    EXPECT_EQ(navigation->topViewController()->title(), "采购申请");
    navigation->popViewControllerAnimated(false);

    // Forgets the first load, whose start was also 0. The single "0" expected below can then come
    // only from the reload after the item was unfollowed.
    server.clearRequests();
    // Calls the table's delegate method directly, as a swipe and a tap on the delete button would.
    // The row must be gone after the reload, 6 items instead of 7.
    focus->tableViewCommitEditingStyle(*table, TableViewCellEditingStyle::Delete, IndexPath(1, 0));
    settle();
    EXPECT_EQ(server.requestsForAction("cancelPositionFocus").size(), 1u);
    // The change is announced and the list reloads from its start without the row.
    EXPECT_EQ(sentStarts("getPositionFocus"), (std::vector<std::string> { "0" }));
    EXPECT_EQ(focus->focusItems().size(), 6u);
}

TEST(QXPositionFocusModelTest, EachKindOfFollowedThingGetsItsTitleAndDrawing)
{
    // Each row is the JSON of one followed item. Without an instance or graph id the focus type is
    // 0 and the title speaks of the whole template. With an instance id it is 1 for template types
    // 1 and 3 and 2 for type 2; a graph gives 3. In the first row the creator "销售部-张伟" is cut to
    // the part after the hyphen, and the date's slashes turn into hyphens. Missing names and null
    // titles become 未命名, and so does the title of the unknown type 9.
    struct Case {
        const char* row;
        int64_t focusType;
        const char* title;
        const char* subTitle;
    } cases[] = {
        { R"({"tplType":1,"tplName":"客户信息登记","instanceId":"I1","CreateTime":"2026/11/20 14:05","data":{"Id":"I1","creatorName":"销售部-张伟","creator":"U1","title":"华东建工"}})",
            1, "张伟<Gray>创建的</Gray><Green>[客户信息登记]</Green>", "张伟 / 2026-11-20 14:05" },
        { R"({"tplType":1,"tplName":"客户信息登记","instanceId":"I2","CreateTime":"2026/11/21 09:00","data":{"Id":"I2","creator":"U1"}})",
            1, "未命名<Gray>创建的</Gray><Green>[客户信息登记]</Green>", "未命名 / 2026-11-21 09:00" },
        { R"({"tplType":1,"tplName":"费用报销单"})", 0, "所有的<Green>[费用报销单]</Green>", "" },
        { R"({"tplType":2,"tplName":"采购申请"})", 0, "所有的<Orange>[采购申请]</Orange>", "" },
        { R"({"tplType":2,"tplName":"请假","instanceId":"W1","title":"赵敏发起的","subTitle":"病假","data":{"Id":"W1","WFTplName":"请假"}})",
            2, "赵敏发起的", "病假" },
        { R"({"tplType":3,"tplName":"库存汇总表"})", 0, "库存汇总表<Blue>(全部)</Blue>", "" },
        { R"({"tplType":3,"tplName":"销售业绩","instanceId":"Q1","title":null,"CreateName":"张伟","CreateTime":"2026/12/02 16:30","data":{"Id":"Q1","data":"x=1"}})",
            1, "销售业绩<Blue>(未命名)</Blue>", "张伟 / 2026-12-02 16:30" },
        { R"({"tplType":3,"tplName":"销售业绩","instanceId":"Q2","title":"华东","CreateName":null,"CreateTime":"2026/12/03 08:00","data":{"Id":"Q2"}})",
            1, "销售业绩<Blue>(华东)</Blue>", "未命名 / 2026-12-03 08:00" },
        { R"({"tplType":4,"tplName":"销售业绩","graphId":"G1","title":"月度走势"})", 3, "月度走势", "销售业绩<Gray>的</Gray><Blue>[月度走势]</Blue>" },
        { R"({"tplType":9,"title":null})", 0, "未命名", "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.row);
        auto item = QXBaseModel::modelWithDicData<QXPositionFocusModel>(Value::fromJSON(c.row));
        EXPECT_EQ(item->focusType(), c.focusType);
        EXPECT_EQ(item->title().stringValue(), c.title);
        EXPECT_EQ(item->subTitle().stringValue(), c.subTitle);
        // The height is the same for all kinds, also for those without a subtitle.
        EXPECT_EQ(item->height(), 83);
    }
}

} // namespace

namespace {

// Adds what the menu tests need on top of the logged-on window. Tests of the parent fixture are
// not run again for this class.
class MenuScreensTest : public HomeTabsTest {
protected:
    // Finds a top-level item by its exact text. A null result means that the grid does not show
    // it, which the tests use to check that an item is hidden.
    std::shared_ptr<QXMenuCellModel> topItem(QXMainMenuViewController& menu, const std::string& text)
    {
        for (auto& row : menu.menuRows()) {
            for (auto& item : row) {
                if (item->text().stringValue() == text)
                    return item;
            }
        }
        return nullptr;
    }

    // Selects by text rather than by a fixed row: the position in the current list becomes the row
    // index. On return the screen that was opened, if any, is on top of the navigation stack.
    void selectRow(QXSubMenuViewController& subMenu, const std::string& text)
    {
        auto& items = subMenu.menuList();
        auto found = std::find_if(items.begin(), items.end(), [&](auto& item) { return item->text().stringValue() == text; });
        ASSERT_NE(found, items.end()) << text;
        subMenu.tableViewDidSelectRow(*tableView(subMenu), IndexPath(static_cast<long>(found - items.begin()), 0));
        settle();
    }

    // The next menu answers of the server, changed as the test says.
    void answerMenus(const std::function<void(Value&)>& change)
    {
        // The menu file is read afresh on each call, so changes made for one step do not carry
        // over to the next. The callback edits this tree in place through the reference.
        Value menus = Value::fromJSON(*FileSystem::read(FileSystem::join(std::string(std::getenv("QX_SOURCE_DIR")), "devserver/data/menus.json")));
        change(menus);
        devserver::CannedAnswer answer;
        answer.target = "getSystemMenus";
        answer.body = Value::dictionary({ { "dto", Value::dictionary({ { "success", true }, { "data", menus } }) } }).toJSON();
        // The earlier menu answer is removed first, so the new one does not wait behind it.
        server.clearCannedAnswers();
        server.setCannedAnswer(answer);
    }
};

TEST_F(MenuScreensTest, GridGroupsTheTopLevelByFourAndTapsOpenFolders)
{
    // Ten items the client shows, so that the last row has empty places.
    answerMenus([](Value& menus) {
        // Copies the items to keep into a new array and swaps it in after the loop, so the array
        // is not changed while it is being walked.
        Value kept = Value::array();
        for (auto& item : menus.items()) {
            if (item.get("text").stringValue() != "考勤中心" && item.get("text").stringValue() != "系统设置")
                kept.append(item);
        }
        menus = kept;
    });
    auto menu = show<QXMainMenuViewController>();
    // Ten items in rows of four make 4, 4 and 2.
    ASSERT_EQ(menu->menuRows().size(), 3u);
    EXPECT_EQ(menu->menuRows()[0].size(), 4u);
    EXPECT_EQ(menu->menuRows()[2].size(), 2u);
    EXPECT_EQ(menu->menuCellSize().width, 80);
    EXPECT_EQ(menu->menuCellSize().height, 96);
    EXPECT_FALSE(topItem(*menu, "系统"));
    EXPECT_FALSE(topItem(*menu, "旧版看板"));
    // The first load does not reload the global data; a pull does.
    EXPECT_TRUE(server.requestsForAction("getIntegrateReportTplList").empty());

    // Row 2 holds two items, so place 1 still has a model while place 2 has none and must show a
    // blank title.
    auto cell = std::dynamic_pointer_cast<QXMainMenuTableViewCell>(menu->tableViewCellForRow(*tableView(*menu), IndexPath(2, 0)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->menusArr()[1]->menuModel());
    EXPECT_FALSE(cell->menusArr()[2]->menuModel());
    EXPECT_EQ(cell->menusArr()[2]->titleLabel()->text(), "");

    // A finger lifted on the third icon of the first row opens that folder.
    window->layoutNow();
    // Cells are 80 wide, so the third one spans x from 160 to 240 and the tap at 200 hits its
    // middle.
    window->tap(Point(200, 100));
    settle();
    auto subMenu = std::dynamic_pointer_cast<QXSubMenuViewController>(navigation->topViewController());
    ASSERT_TRUE(subMenu);
    EXPECT_EQ(subMenu->title(), "财务管理");
    EXPECT_EQ(subMenu->menuList().size(), 4u);

    tableView(*menu)->refreshHeader()->sendActionsForControlEvents(ControlEventValueChanged);
    settle();
    EXPECT_FALSE(server.requestsForAction("getIntegrateReportTplList").empty());
}

// A pull that fails (HTTP 500) ends, on the main menu and in a folder, and the next pull sends again.
TEST_F(MenuScreensTest, AFailedPullEndsAndTheNextPullSendsAgain)
{
    auto menu = show<QXMainMenuViewController>();
    menu->menuClickedWithModel(topItem(*menu, "财务管理"));
    settle();
    auto finance = std::dynamic_pointer_cast<QXSubMenuViewController>(navigation->topViewController());
    ASSERT_TRUE(finance);
    // As a finger's pull does: the header starts refreshing and asks, unless it is refreshing already.
    auto pull = [](RefreshControl& header) {
        // This is what gives the second pull its meaning: if the failed pull left the header
        // refreshing, nothing would be sent and the count would stay at sent + 1.
        if (header.isRefreshing())
            return;
        header.beginRefreshing();
        header.sendActionsForControlEvents(ControlEventValueChanged);
    };
    // The folder comes first because it lies on top of the stack; the main menu is reached by
    // popping it.
    for (auto screen : std::vector<std::shared_ptr<ViewController>> { finance, menu }) {
        if (screen == menu)
            navigation->popToRootViewControllerAnimated(false);
        settle();
        auto table = tableView(*screen);
        ASSERT_TRUE(table && table->refreshHeader());
        auto header = table->refreshHeader();
        size_t sent = server.requestsForAction("getSystemMenus").size();
        server.setFault(devserver::FaultKind::ServerError, { "getSystemMenus", 1 });
        pull(*header);
        settle();
        EXPECT_EQ(server.requestsForAction("getSystemMenus").size(), sent + 1) << screen->className();
        // An alert that the failed pull put up is closed without a tap or animation, so that it
        // does not cover the screen during the second pull.
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        settle();
        EXPECT_FALSE(header->isRefreshing()) << screen->className() << ": the failed pull ended";
        pull(*header);
        settle();
        EXPECT_EQ(server.requestsForAction("getSystemMenus").size(), sent + 2) << screen->className() << ": a second pull sends again";
        EXPECT_FALSE(header->isRefreshing());
        // The headers' slides back end, so no animation outlives the screens.
        RunLoop::main().advance(1);
        settle();
    }
}

TEST_F(MenuScreensTest, RefreshWalkFindsEachFolderByTitleOrPopsBelowIt)
{
    auto menu = show<QXMainMenuViewController>();
    menu->menuClickedWithModel(topItem(*menu, "财务管理"));
    settle();
    auto finance = std::dynamic_pointer_cast<QXSubMenuViewController>(navigation->topViewController());
    selectRow(*finance, "单据归档");
    auto archive = std::dynamic_pointer_cast<QXSubMenuViewController>(navigation->topViewController());
    ASSERT_TRUE(archive);
    // The stack is the main menu, the finance folder and the archive folder. Each step below
    // refreshes from one of the folders and checks how far the stack is cut back.
    ASSERT_EQ(navigation->viewControllers().size(), 3u);

    // A new item in the inner folder: every screen stays and shows its fresh level.
    answerMenus([](Value& menus) {
        // Item 2 of the top level is the finance folder and its child 3 the archive. The item
        // appended there makes three rows in the open archive.
        menus.at(2).get("children").at(3).get("children").append(
            Value::fromJSON(R"({"leaf":true,"text":"差旅标准","objType":2,"url":"http://x/","children":null})"));
    });
    archive->refreshSystemMenu();
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_EQ(archive->menuList().size(), 3u);

    // The outer folder was emptied: the tab pops back to it, below the inner folder that is gone
    // from it, and it shows no rows.
    answerMenus([](Value& menus) { menus.at(2).set("children", Value::array()); });
    archive->refreshSystemMenu();
    settle();
    EXPECT_EQ(navigation->topViewController(), finance);
    EXPECT_TRUE(finance->menuList().empty());
    // Brings back the unchanged menus, so that the emptied finance folder fills again and the
    // archive can be opened from it.
    answerMenus([](Value&) { });
    finance->refreshSystemMenu();
    settle();
    selectRow(*finance, "单据归档");
    // The earlier archive screen was popped and is no longer on the stack, so the pointer has to
    // be taken from the newly opened one.
    archive = std::dynamic_pointer_cast<QXSubMenuViewController>(navigation->topViewController());
    ASSERT_TRUE(archive);

    // The inner folder became a function: the tab goes back to the screen below it.
    answerMenus([](Value& menus) { menus.at(2).get("children").at(3).set("leaf", Value(true)); });
    // Only the leaf mark changed; the title and the children are still there. Finding the title is
    // therefore not enough to keep the screen, the item must still be a folder.
    archive->refreshSystemMenu();
    settle();
    EXPECT_EQ(navigation->topViewController(), finance);

    // The outer folder was renamed: back to the main menu, which shows the new top level.
    answerMenus([](Value& menus) { menus.at(2).set("text", Value("财务")); });
    // Folders are found by their title, so a renamed one counts as gone even though its place and
    // children are unchanged.
    finance->refreshSystemMenu();
    settle();
    EXPECT_EQ(navigation->topViewController(), menu);
    EXPECT_TRUE(topItem(*menu, "财务"));
}

} // namespace
