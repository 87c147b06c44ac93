// The form instance list: its rows, the list screen and the advanced query, against the development
// server on the virtual clock.

#include "../../net/ServerTestFixture.h"

#include "form/model/QXConditionFields.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXFormTemplateStore.h"
#include "form/ui/QXFormListCellModel.h"
#include "form/ui/QXFormListViewController.h"
#include "form/ui/list/QXFormListHighQueryViewController.h"
#include "form/ui/list/QXFormListTableViewCell.h"
#include "form/ui/panel/QXTalkerView.h"
#include "form/ui/screen/QXFormDataViewController.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXThinProgressBar.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/AttributedString.h"
#include "platform/services/StatusBar.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

using namespace qx;

namespace {

// The template most of the screen tests open. They rely on its sample records: a first page of 15
// rows whose fourth is locked, three titles matching the search text, and eight fields offered to
// the advanced query. A change to that data moves the numbers expected below.
constexpr const char* customerFormId = "89f0df2d-6801-5366-ab14-6163cfdb9a17";

std::shared_ptr<QXFormListCellModel> makeRow(const char* json)
{
    return QXBaseModel::modelWithDicData<QXFormListCellModel>(Value::fromJSON(json));
}

// The shown text of a row's details and the parts drawn in red.
std::pair<std::string, std::string> shownDetails(const std::shared_ptr<QXFormListCellModel>& row)
{
    // Binds a real cell, so the text and colours checked are those the cell sets and not a string
    // the model might build separately.
    auto cell = std::make_shared<QXFormListTableViewCell>(TableViewCellStyle::Default, "reuse");
    cell->refreshWithFormListCellModel(row);
    auto text = cell->describeLabel()->attributedText();
    std::string red;
    if (!text)
        return {};
    // Red runs are joined in order without a separator. Start and length go straight to substr, so
    // they count bytes of the string, not characters.
    for (auto& run : text->runs()) {
        if (run.attributes.color && *run.attributes.color == QXColorMaker::redFF3B30WithAlpha(1))
            red += text->string().substr(run.start, run.length);
    }
    return { text->string(), red };
}

// Each case is one row as the server may send it, with the full text expected and the part of it
// in red. The colours are checked apart from the text because markup in a server value must
// neither colour anything nor vanish from the text.
TEST(QXFormListCellModelTest, DetailsShowEveryPartAndServerTextStaysText)
{
    struct Case {
        const char* name;
        const char* row;
        const char* shown;
        const char* red;
    };
    // A name keeps what follows its last hyphen, so "a-b-c" shows "c", and slashes in a time
    // become hyphens, so "1/2" shows "1-2". Null or absent parts leave the label with nothing
    // after it, yet a real text "(null)" is kept. That last case needs the raw string delimiter j,
    // since its closing bracket and quote would end a plain one.
    const Case cases[] = {
        { "temporary", R"({"Id":"1","Title":"华南","IsValid":0,"IsBlock":0,"CreatorName":"市场部-张三","CreateTime":"2015/3/2 9:30","ModifyByName":"市场部-张三","ModifyTime":"2015/3/3 10:00"})",
            "状态: 无效\n创建者: 张三\n创建时间: 2015-3-2 9:30\n最后修改人: 张三\n最后修改时间: 2015-3-3 10:00", "无效" },
        { "submitted and blocked", R"({"Id":"2","Title":"A","IsValid":1,"IsBlock":1,"CreatorName":"李四","CreateTime":"2026-01-01","ModifyByName":"王五","ModifyTime":"2026-01-02"})",
            "状态: 有效/已停用\n创建者: 李四\n创建时间: 2026-01-01\n最后修改人: 王五\n最后修改时间: 2026-01-02", "/已停用" },
        { "markup in server texts", R"({"Id":"3","Title":"B","IsValid":true,"CreatorName":"部门-<R>红</R>&amp;","CreateTime":"<b>","ModifyByName":"<T>x","ModifyTime":"1/2"})",
            "状态: 有效\n创建者: <R>红</R>&amp;\n创建时间: <b>\n最后修改人: <T>x\n最后修改时间: 1-2", "" },
        { "absent parts", R"({"Id":"4","IsValid":null,"IsBlock":null})",
            "状态: 无效\n创建者: \n创建时间: \n最后修改人: \n最后修改时间: ", "无效" },
        { "a real (null) text", R"j({"Id":"5","IsValid":1,"CreatorName":"(null)","CreateTime":"","ModifyByName":"a-b-c","ModifyTime":""})j",
            "状态: 有效\n创建者: (null)\n创建时间: \n最后修改人: c\n最后修改时间: ", "" },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto row = makeRow(test.row);
        auto [text, red] = shownDetails(row);
        EXPECT_EQ(text, test.shown);
        EXPECT_EQ(red, test.red);
        // The read mark is not part of the server's data, so a new row starts unread.
        EXPECT_FALSE(row->isReaded());
    }
}

// Checks the heights the model measures before a cell exists: the total is title plus details plus
// 10, and both parts follow the text they hold.
TEST(QXFormListCellModelTest, HeightsAndTheMissingTitle)
{
    auto titled = makeRow(R"({"Id":"1","Title":"一个很长很长的标题，长到要在窄屏上折成两行甚至三行才能放得下，再加一点","IsValid":1,"CreatorName":"张三"})");
    auto untitled = makeRow(R"({"Id":"2","Title":null,"IsValid":1,"CreatorName":"张三"})");
    // The model itself replaces a null title, so the measured height and the cell both work with
    // the substitute text.
    EXPECT_EQ(untitled->title(), Value("未填写标题"));
    for (auto& row : { titled, untitled }) {
        auto& h = row->cellHeight();
        EXPECT_DOUBLE_EQ(h.height, h.titleHeight + h.detailsHeight + 10);
        // Five lines of 12-point text, and the title's own lines.
        EXPECT_GT(h.detailsHeight, 5 * 12);
    }
    EXPECT_GT(titled->cellHeight().titleHeight, untitled->cellHeight().titleHeight);
    // Markup in a value is measured as the text shown, not as tags.
    auto plain = makeRow(R"({"Id":"1","CreatorName":"x"})");
    // Ten empty tag pairs would measure as nothing if they were parsed. As text they are 70
    // characters, which need more room than the single letter in the plain row.
    auto tagged = makeRow(R"({"Id":"1","CreatorName":"<R></R><R></R><R></R><R></R><R></R><R></R><R></R><R></R><R></R><R></R>"})");
    EXPECT_GT(tagged->cellHeight().detailsHeight, plain->cellHeight().detailsHeight);
}

// One cell is bound twice with opposite states, first read and in delete mode, then unread and out
// of it. Whatever the second binding fails to set again would show up as a leftover of the first.
TEST(QXFormListCellModelTest, ReusedCellSetsColoursAndTheMarkAgain)
{
    auto read = makeRow(R"({"Id":"1","Title":"读过","IsValid":1})");
    read->setIsReaded(true);
    auto unread = makeRow(R"({"Id":"2","Title":"没读","IsValid":1})");
    auto cell = std::make_shared<QXFormListTableViewCell>(TableViewCellStyle::Default, "reuse");
    // Set before the refresh, as the refresh is what places or removes the mark.
    cell->setIsDeleting(true);
    cell->refreshWithFormListCellModel(read);
    EXPECT_EQ(cell->titleLabel()->textColor(), QXColorMaker::grayA3A3A3WithAlpha(1));
    ASSERT_TRUE(cell->selectedMarkImageView()->superview());
    // The mark is 26 points square and centred on the row's height: in a row 126 high its top
    // would be at 50.
    EXPECT_EQ(cell->selectedMarkImageView()->frame(), Rect(10, (read->height() - 26) / 2, 26, 26));

    cell->setIsDeleting(false);
    // The cell is selected on purpose, to show that selection does not change the unread title's
    // colour.
    cell->setSelected(true);
    cell->refreshWithFormListCellModel(unread);
    EXPECT_EQ(cell->titleLabel()->textColor(), QXColorMaker::gray171717WithAlpha(1));
    EXPECT_EQ(cell->style().style("body")->color, QXColorMaker::gray4E4E4EWithAlpha(1));
    EXPECT_FALSE(cell->selectedMarkImageView()->superview());
    EXPECT_EQ(cell->titleLabel()->text(), "没读");
}

// Puts the real list screen in a window and drives it by taps, menu actions or direct calls
// against the test server. Alerts reach a test by two ways that must be kept apart: those a screen
// opens stand among the visible AlertViews, while the sender's own notices are collected in
// shown.alerts. Tests on failures check both, so that a message given twice is noticed.
class FormListTest : public ServerTest {
protected:
    // The base fixture comes first, since the log-on at the end needs its server. The window and
    // the hooks are in place before that.
    void SetUp() override
    {
        ServerTest::SetUp();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        // A screen presented over the list takes the progress display, otherwise the list does.
        // The callback reads this fixture, so TearDown has to clear it.
        QXProgressHUD::setCurrentViewControllerSource([this] {
            if (list && list->presentedViewController())
                return list->presentedViewController();
            // The cast gives both returns the same type, which a lambda without a written return
            // type requires.
            return std::static_pointer_cast<ViewController>(list);
        });
        // The one-time guide over the more button has been seen: it would cover the screen.
        QXCustomNavigationBar::setFirstShowFlagsSource([] { return Value::dictionary({ { "HaveShowMoreButtonGuide", 1 } }); });
        logOn();
    }

    // The panel, the menu and the two callbacks are shared by all tests, so each is put back by
    // hand. The base fixture is taken down last, in the reverse order of SetUp.
    void TearDown() override
    {
        // An alert a test left open would stand among the next test's alerts.
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        QXCustomNavigationBar::setFirstShowFlagsSource(nullptr);
        PopupMenu::dismissMenu();
        auto panel = QXTalkerView::sharedTalkerView();
        panel->hideTalkerView();
        run(1);
        // Cleared after the hiding has run, so a test that ended in the middle of a load does not
        // hand a busy panel to the next one.
        panel->setIsBusy(false);
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        // The window holds the screen as well, so dropping the list pointer alone would leave the
        // screen alive.
        window->setRootViewController(nullptr);
        list.reset();
        window.reset();
        ServerTest::TearDown();
    }

    // The first settle lets waiting work finish, so that timers it starts are there before the
    // clock moves. The second deals with what those timers set off.
    void run(double seconds = 1)
    {
        settle();
        RunLoop::main().advance(seconds);
        settle();
    }

    // Opens a list and returns once its first page has come. Without navigation the list is
    // presented by a bare host, which lets a test see whether the list closes itself. A test whose
    // first load is meant to fail cannot use this, as the wait would run out.
    std::shared_ptr<QXFormListViewController> open(const char* tplId, const std::function<void(QXFormListViewController&)>& configure = nullptr,
        bool inNavigation = true)
    {
        list = std::make_shared<QXFormListViewController>();
        list->setTitle("客户信息登记");
        list->setFormTplId(Value(tplId));
        // Runs before the screen enters the window, so modes and a default query are set in time
        // for the first request.
        if (configure)
            configure(*list);
        if (inNavigation) {
            window->setRootViewController(QXNavigationController::create(list));
        } else {
            host = std::make_shared<ViewController>();
            window->setRootViewController(host);
            run();
            host->presentViewController(list, false);
        }
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(waitFor([&] { return list->haveLoadData(); }));
        run();
        return list;
    }

    std::shared_ptr<TableView> table() { return tableView(*list); }

    // The screen the list presented (through its navigation controller when it has one).
    template<typename Screen>
    std::shared_ptr<Screen> presented()
    {
        // Looks at the list first and then at its navigation controller, as either may be the one
        // presenting. The result is null when nothing is shown or the screen has another type;
        // asking for a plain ViewController tells whether anything is presented at all.
        auto shown = list->presentedViewController();
        if (!shown && list->navigationController())
            shown = list->navigationController()->presentedViewController();
        return std::dynamic_pointer_cast<Screen>(shown);
    }

    // The row is scrolled in and laid out first, because the table has cells only for rows near
    // the screen.
    std::shared_ptr<QXFormListTableViewCell> cellAt(long row)
    {
        IndexPath path(row, 0);
        table()->scrollToRow(path, TableViewScrollPosition::Middle, false);
        window->layoutNow();
        return std::dynamic_pointer_cast<QXFormListTableViewCell>(table()->cellForRow(path));
    }

    // Taps through the window at the title, so the touch takes the user's path: a cover or an
    // alert lying over the row would get it instead.
    void tapRow(long row)
    {
        auto cell = cellAt(row);
        ASSERT_TRUE(cell);
        window->tapView(*cell->titleLabel());
        run(0.5);
    }

    // Acts on the newest alert. In the delete question button 1 confirms, while 0 closes a plain
    // message. The layout has to come first so that the button has its place when it is tapped.
    void tapAlertButton(long index)
    {
        auto alerts = AlertView::visibleAlerts();
        ASSERT_FALSE(alerts.empty());
        window->layoutNow();
        window->tapView(*alerts.back()->buttonAtIndex(index));
        run(0.5);
    }

    std::vector<std::string> shownIds()
    {
        std::vector<std::string> ids;
        for (auto& row : list->shownRows())
            ids.push_back(row->Id().stringValue());
        return ids;
    }

    // Gives the query of the latest list request, whichever action caused it, or an empty value
    // when none was sent. A page loaded after a search would therefore hide the search's query.
    Value lastQueryKey()
    {
        auto requests = server.requestsForAction("getListFormData");
        return requests.empty() ? Value() : Value::fromJSON(requests.back().field("queryKey"));
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> host;
    std::shared_ptr<QXFormListViewController> list;
};

// A template the server does not have: the first load fails, the progress bar ends and the user
// reads why; nothing is offered to create.
TEST_F(FormListTest, AFailedFirstLoadEndsTheProgressAndSaysWhy)
{
    // Built by hand because open() waits for loaded data, which this template does not deliver.
    list = std::make_shared<QXFormListViewController>();
    list->setTitle("产品信息");
    list->setFormTplId(Value("no-such-template"));
    window->setRootViewController(QXNavigationController::create(list));
    EXPECT_TRUE(waitFor([&] { return !AlertView::visibleAlerts().empty(); }));
    run();
    ASSERT_FALSE(AlertView::visibleAlerts().empty());
    auto alert = AlertView::visibleAlerts().back();
    EXPECT_EQ(alert->title(), "加载失败");
    EXPECT_EQ(alert->message(), "表单模板不存在");
    // The progress bar is one shared view, and having no superview is how the tests see that it
    // has ended.
    EXPECT_EQ(QXThinProgressBar::shared()->superview(), nullptr) << "the progress bar ended";
    EXPECT_FALSE(list->haveLoadData());
}

// The list, its next page, its pull-down and its advanced query end their progress when their load
// is refused or its connection drops, and say why: a refusal in the screen's own alert, a dropped
// connection in the sender's alone. The list does not show the failure as an empty list, and keeps
// the rows it shows; the query keeps its default rows and offers no fields.
TEST_F(FormListTest, FailedLoadsOfTheListAndItsQueryEndTheProgressAndSayWhy)
{
    // Each case says which request fails, how to reach it and what must still hold afterwards. The
    // failure comes as a callback so that a case can first load what it needs: the next page fails
    // only after the first page has arrived.
    struct Screen {
        const char* name;
        const char* action;
        // Opens the screen, making its load fail by `fail` just before it starts.
        std::function<void(const std::function<void()>& fail)> open;
        std::function<void()> expectNothingShown;
    } screens[] = {
        { "list", "getListFormData",
            [&](const std::function<void()>& fail) {
                // Here the very first load is the one under test, so the failure is set before the
                // screen exists.
                fail();
                list = std::make_shared<QXFormListViewController>();
                list->setFormTplId(Value(customerFormId));
                window->setRootViewController(QXNavigationController::create(list));
            },
            [&] { EXPECT_FALSE(list->haveLoadData()) << "a failure shown as an empty list"; } },
        { "advanced query", "getFormTemplate",
            [&](const std::function<void()>& fail) {
                open(customerFormId);
                fail();
                window->tapView(*list->searchButton());
            },
            [&] {
                auto query = presented<QXFormListHighQueryViewController>();
                ASSERT_TRUE(query);
                EXPECT_TRUE(query->conditionNameArray().empty());
                EXPECT_EQ(query->dataSourceArray().size(), 4u);
            } },
        { "next page", "getListFormData",
            [&](const std::function<void()>& fail) {
                open("tpl-visits");
                fail();
                ASSERT_TRUE(table()->refreshFooter());
                table()->refreshFooter()->sendActionsForControlEvents(ControlEventValueChanged);
            },
            [&] {
                // Still the first page of 15: the failed request neither added rows nor took any
                // away.
                EXPECT_EQ(list->shownRows().size(), 15u);
                EXPECT_TRUE(table()->refreshFooter()) << "the next page can be asked for again";
            } },
        { "pull-down", "getListFormData",
            [&](const std::function<void()>& fail) {
                open("tpl-visits");
                fail();
                table()->refreshHeader()->sendActionsForControlEvents(ControlEventValueChanged);
            },
            [&] { EXPECT_EQ(list->shownRows().size(), 15u) << "the rows shown stay"; } },
    };
    // No template cache to fall back on: the query has only the server's answer.
    session->currentUser()->setIsRememberMe(false);
    // Runs every case twice. A refusal is a normal HTTP answer with success false and a message,
    // while a dropped connection brings no answer at all, so the two reach the user by different
    // ways.
    for (auto& screen : screens) {
        for (bool refused : { true, false }) {
            SCOPED_TRACE(std::string(screen.name) + (refused ? ", refused" : ", connection dropped"));
            for (auto& alert : AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            // Notices of the previous round are forgotten, otherwise the wait below would end at
            // once.
            shown = {};
            screen.open([&] {
                if (refused)
                    server.setCannedAnswer({ screen.action, 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"服务暂停"}})", {} });
                else
                    server.setFault(devserver::FaultKind::DropConnection, { screen.action, -1 });
            });
            // Waits for a message from either side, then runs on, so that a second message from
            // the other side has time to appear before the exact lists are compared.
            ASSERT_TRUE(waitFor([&] { return !AlertView::visibleAlerts().empty() || !shown.alerts.empty(); }));
            run();
            EXPECT_EQ(QXThinProgressBar::shared()->superview(), nullptr) << "the progress bar still runs";
            EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "加载失败|服务暂停" } : std::vector<std::string> {});
            EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
            screen.expectNothingShown();
            for (auto& alert : AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            // Faults and canned answers left over would also hit the next round's opening load,
            // which has to succeed.
            server.clearFaults();
            server.clearCannedAnswers();
            // The query screen is closed before the window lets go of the list that presented it.
            if (auto query = presented<ViewController>())
                query->dismissViewControllerAnimated(false);
            window->setRootViewController(nullptr);
            run();
        }
    }
}

// The sample has 40 visits, so the list grows from 15 to 30 to 40 rows and then offers no further
// page.
TEST_F(FormListTest, PagesByFifteenUntilTheFooterEnds)
{
    open("tpl-visits");
    EXPECT_EQ(list->shownRows().size(), 15u);
    EXPECT_EQ(list->searchButton()->tag(), QXFormListViewController::SearchButtonHighQuery);
    EXPECT_EQ(list->searchButton()->currentTitle(), "精确查询");
    ASSERT_TRUE(table()->refreshHeader());
    for (size_t expected : { 30u, 40u }) {
        ASSERT_TRUE(table()->refreshFooter()) << expected;
        table()->refreshFooter()->sendActionsForControlEvents(ControlEventValueChanged);
        run();
        EXPECT_EQ(list->shownRows().size(), expected);
    }
    EXPECT_FALSE(table()->refreshFooter());
    auto pages = server.requestsForAction("getListFormData");
    ASSERT_EQ(pages.size(), 3u);
    // The start moves by the page size, giving 0, 15 and 30, with the same limit and an empty
    // query each time.
    for (size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(pages[index].field("start"), std::to_string(index * 15));
        EXPECT_EQ(pages[index].field("limit"), "15");
        EXPECT_EQ(pages[index].field("queryKey"), "");
    }
    // The rows of earlier pages keep their records, and what the screen marked on them.
    auto first = list->shownRows().front();
    // A mark made by the screen lives on the row object, not in the server's data. It stays while
    // the rows are kept, and is gone below once pulling down has built new ones.
    first->setIsReaded(true);
    table()->refreshFooter();
    EXPECT_TRUE(list->shownRows().front()->isReaded());

    // Pulling down starts again from the first page.
    table()->refreshHeader()->sendActionsForControlEvents(ControlEventValueChanged);
    run();
    EXPECT_EQ(list->shownRows().size(), 15u);
    EXPECT_EQ(server.requestsForAction("getListFormData").back().field("start"), "0");
    EXPECT_TRUE(table()->refreshFooter());
    EXPECT_FALSE(list->shownRows().front()->isReaded());
}

// Follows the one button beside the search field through its roles: advanced query at rest, cancel
// while the field is empty, search once it has text, and the way back when results are shown. The
// tag decides the role, and the title has to agree with it.
TEST_F(FormListTest, TitleSearchRunsWithoutPagingAndTheButtonChangesRole)
{
    open(customerFormId);
    window->tapView(*list->searchBar());
    run(0.5);
    EXPECT_TRUE(list->searchCover());
    EXPECT_EQ(list->searchButton()->tag(), QXFormListViewController::SearchButtonCancel);
    EXPECT_EQ(list->searchButton()->currentTitle(), "取 消");
    // The strip is light where the dark bar was: the clock turns dark over it, and light again
    // over the bar.
    EXPECT_EQ(StatusBar::shared().style(), StatusBarStyle::Default);

    // Tapping the button with an empty field sends nothing and leaves search mode.
    window->tapView(*list->searchButton());
    run(0.5);
    EXPECT_EQ(StatusBar::shared().style(), StatusBarStyle::LightContent);
    EXPECT_FALSE(list->searchCover());
    EXPECT_EQ(list->searchButton()->currentTitle(), "精确查找");
    // Only the list's opening request has been sent so far, which shows that cancelling asked the
    // server nothing.
    EXPECT_EQ(server.requestsForAction("getListFormData").size(), 1u);

    window->tapView(*list->searchBar());
    run(0.5);
    window->insertText("华南");
    EXPECT_EQ(list->searchButton()->tag(), QXFormListViewController::SearchButtonQuery);
    EXPECT_EQ(list->searchButton()->currentTitle(), " 查 询 ");
    window->tapView(*list->searchButton());
    run();
    auto request = server.requestsForAction("getListFormData").back();
    // A title search asks for all matches at once, so it sends neither start nor limit. That is
    // also why the result has no pull-down and no footer to load more.
    EXPECT_FALSE(request.hasField("start"));
    EXPECT_FALSE(request.hasField("limit"));
    EXPECT_EQ(request.field("queryKey"), R"([{"id":"title","value1":"华南","value2":""}])");
    EXPECT_TRUE(list->searchDone());
    EXPECT_EQ(list->shownRows().size(), 3u);
    EXPECT_EQ(list->searchButton()->currentTitle(), "返 回");
    EXPECT_FALSE(table()->refreshHeader());
    EXPECT_FALSE(table()->refreshFooter());
    EXPECT_FALSE(list->searchCover());

    // The same button now leads back to the paged list, with its header and footer in place again
    // and the search text cleared.
    window->tapView(*list->searchButton());
    run();
    EXPECT_FALSE(list->searchDone());
    EXPECT_EQ(list->shownRows().size(), 15u);
    EXPECT_EQ(list->searchButton()->tag(), QXFormListViewController::SearchButtonHighQuery);
    EXPECT_TRUE(table()->refreshHeader());
    EXPECT_TRUE(table()->refreshFooter());
    EXPECT_EQ(list->searchBar()->text(), "");
}

// A search left by a tap on the cover keeps its text in the strip; opening the search again starts
// from an empty field, so the button's "取 消" never stands beside a text it would not search.
TEST_F(FormListTest, SearchModeOpensWithAnEmptyFieldAndTheButtonFollowsItsText)
{
    open(customerFormId);
    window->tapView(*list->searchBar());
    run(0.5);
    window->insertText("华南");
    EXPECT_EQ(list->searchButton()->currentTitle(), " 查 询 ");
    // Tapping the cover leaves search mode without clearing the field, unlike the cancel button,
    // whose field was empty anyway.
    window->tapView(*list->searchCover());
    run(0.5);
    EXPECT_FALSE(list->searchCover());
    EXPECT_EQ(list->searchBar()->text(), "华南");
    EXPECT_EQ(list->searchButton()->currentTitle(), "精确查找");

    window->tapView(*list->searchBar());
    run(0.5);
    ASSERT_TRUE(list->searchCover());
    EXPECT_TRUE(list->searchBar()->isFirstResponder());
    EXPECT_EQ(list->searchBar()->text(), "");
    EXPECT_EQ(list->searchButton()->tag(), QXFormListViewController::SearchButtonCancel);
    EXPECT_EQ(list->searchButton()->currentTitle(), "取 消");
    // The button follows each edit: one character makes it the search button, and deleting that
    // character makes it cancel again.
    window->insertText("华");
    EXPECT_EQ(list->searchButton()->currentTitle(), " 查 询 ");
    window->deleteBackward();
    EXPECT_EQ(list->searchButton()->tag(), QXFormListViewController::SearchButtonCancel);
    EXPECT_EQ(list->searchButton()->currentTitle(), "取 消");
}

// Walks the advanced query from the offered fields to the request: fields are added by name, rows
// are filled, and the list sends the conditions and shows the result. It then opens the query
// again to see what is kept and what starts afresh.
TEST_F(FormListTest, AdvancedQuerySendsTheFilledConditions)
{
    session->currentUser()->setIsRememberMe(false);
    open(customerFormId);
    window->tapView(*list->searchButton());
    run();
    auto query = presented<QXFormListHighQueryViewController>();
    ASSERT_TRUE(query);
    EXPECT_EQ(query->title(), "精确查询");
    // The template comes through the template store, which keeps no cache for a user who is not
    // remembered.
    std::string cache = QXFormTemplateStore::templateCachePath(Value(customerFormId));
    // Makes sure the path really is a template cache path, since the check below that no such file
    // exists would pass for a wrong path too.
    EXPECT_NE(cache.find("FormTemplate"), std::string::npos);
    ASSERT_TRUE(waitFor([&] { return !query->conditionNameArray().empty(); }));
    EXPECT_FALSE(FileSystem::exists(cache)) << "the template was written for a user who is not remembered";
    EXPECT_EQ(server.requestsForAction("getFormTemplate").back().field("formTplId"), customerFormId);

    // Offered: main fields but pictures, lists and unused ones; then the sub-form's fields.
    EXPECT_EQ(query->conditionNameArray(), (std::vector<std::string> { "基本信息-客户名称", "基本信息-联系人", "基本信息-所在城市", "基本信息-登记日期", "经营情况-年营业额", "备注", "姓名", "电话" }));
    auto& rows = query->dataSourceArray();
    // Four default rows: the creator, the two ends of the creation time, and the status. Fields
    // the user adds come after them.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]->caption(), Value("创建者"));
    EXPECT_EQ(rows[3]->caption(), Value("状态"));

    // A number field adds two rows, minimum and maximum, a text field adds one, and an unknown
    // name adds none: 4 + 2 + 1 = 7. The two names used are no longer offered, which leaves 6 of
    // 8.
    query->addConditionWithName("经营情况-年营业额");
    query->addConditionWithName("基本信息-联系人");
    query->addConditionWithName("没有这个字段");
    ASSERT_EQ(query->dataSourceArray().size(), 7u);
    EXPECT_EQ(query->dataSourceArray()[4]->caption(), Value("年营业额\n最小值"));
    EXPECT_EQ(query->dataSourceArray()[5]->caption(), Value("年营业额\n最大值"));
    EXPECT_EQ(query->conditionNameArray().size(), 6u);

    auto set = [&](size_t row, const char* value) { query->dataSourceArray()[row]->setValue(Value(value)); };
    set(0, "刘洋");
    set(1, "2026-10-03");
    set(2, "2026-10-12");
    set(3, "正常");
    set(4, "100");
    set(6, "联系人1");
    // A range with one end only sends nothing.
    window->tapView(*customNavigationBar(*query)->rightButtons().front());
    run();
    EXPECT_FALSE(presented<ViewController>());
    // The two creation dates travel as one condition with both values, and the status text is sent
    // as the code "1". The turnover is absent, because its minimum in row 4 was filled and its
    // maximum in row 5 was not.
    EXPECT_EQ(lastQueryKey().toJSON(),
        R"([{"id":"creator","value1":"刘洋","value2":""},{"id":"createTime","value1":"2026-10-03","value2":"2026-10-12"},)"
        R"({"id":"status","value1":"1","value2":""},{"id":"cust-contact","value1":"联系人1","value2":""}])");
    EXPECT_TRUE(list->searchDone());
    EXPECT_EQ(list->searchButton()->currentTitle(), "返  回");
    EXPECT_EQ(shownIds(), (std::vector<std::string> { "customer-19", "customer-13", "customer-10" }));

    // The next opening starts with empty default rows and offers every field again; the fields are
    // prepared once per list.
    size_t templateRequests = server.requestsForAction("getFormTemplate").size();
    // Calls the action directly, as the button beside the search field now leads back from the
    // results. The unchanged count of template requests shows that the prepared fields are used
    // again, though the rows and the offered names are fresh.
    list->highQuery();
    run();
    query = presented<QXFormListHighQueryViewController>();
    ASSERT_TRUE(query);
    EXPECT_EQ(query->dataSourceArray().size(), 4u);
    EXPECT_TRUE(query->dataSourceArray()[0]->value().isNoneOrNull());
    EXPECT_EQ(query->conditionNameArray().size(), 8u);
    EXPECT_EQ(server.requestsForAction("getFormTemplate").size(), templateRequests);

    // A status the query does not know and an empty query: nothing is sent.
    query->dataSourceArray()[3]->setValue(Value("作废"));
    size_t lists = server.requestsForAction("getListFormData").size();
    // With the only filled row dropped, no condition is left, and an empty list of conditions must
    // not start a search.
    EXPECT_EQ(query->getQueryData().toJSON(), "[]");
    query->searchFormList();
    run();
    EXPECT_EQ(server.requestsForAction("getListFormData").size(), lists);
}

TEST_F(FormListTest, AdvancedQueryPicksFieldsThroughThePanel)
{
    open(customerFormId);
    list->highQuery();
    run();
    auto query = presented<QXFormListHighQueryViewController>();
    ASSERT_TRUE(query);
    ASSERT_TRUE(waitFor([&] { return !query->conditionNameArray().empty(); }));
    // The second button on the right opens the panel for adding a field; the first one sends the
    // query.
    window->tapView(*customNavigationBar(*query)->rightButtons()[1]);
    run();
    auto panel = QXTalkerView::sharedTalkerView();
    ASSERT_TRUE(panel->isShown());
    EXPECT_EQ(panel->talkerType(), talkerTypePicker);
    // Searching by pinyin initials keeps the matching names.
    window->tapView(*panel->searchBar());
    // The letters are the pinyin initials of the date field's caption. Two entries remain, the
    // empty one at 0 and the match at 1, so row 1 has to be selected.
    window->insertText("DJRQ");
    window->pressReturn();
    run(0.5);
    ASSERT_EQ(panel->dataSource().count(), 2u);
    EXPECT_EQ(panel->dataSource().at(1), Value("基本信息-登记日期"));
    panel->pickerView()->selectRow(1, 0, false);
    panel->sureButtonClicked();
    run(0.5);
    // A date field adds a start and an end row to the four default ones, making 6.
    ASSERT_EQ(query->dataSourceArray().size(), 6u);
    EXPECT_EQ(query->dataSourceArray()[4]->caption(), Value("登记日期\n开始"));
    EXPECT_EQ(query->dataSourceArray()[5]->caption(), Value("登记日期\n结束"));

    // The panel's empty entry adds nothing.
    window->tapView(*customNavigationBar(*query)->rightButtons()[1]);
    run();
    panel->pickerView()->selectRow(0, 0, false);
    panel->sureButtonClicked();
    run(0.5);
    EXPECT_EQ(query->dataSourceArray().size(), 6u);
}

// Works on the template alone, without a screen or a server, because the preparation is a static
// function. The result keeps the names in order for the panel and maps each name to its field, so
// two fields with one name would hide each other if no number were added.
TEST(QXFormListHighQueryTest, FieldNamesStayUniqueAndSubFormFieldsAreOffered)
{
    auto tpl = QXBaseModel::modelWithDicData<QXFormTemplateModel>(Value::fromJSON(R"({
        "Id": "t", "version": 1,
        "fields": [
            {"Id": "a", "Caption": "名称", "GroupName": "基本", "ControlTypes": 0},
            {"Id": "b", "Caption": "名称", "GroupName": "基本", "ControlTypes": 1},
            {"Id": "c", "Caption": "照片", "ControlTypes": 7},
            {"Id": "d", "Caption": "隐藏", "ControlTypes": 0, "PassiveAppearanceMode": 4},
            {"Id": "e", "Caption": "未使用字段", "ControlTypes": 0},
            {"Id": "f", "Caption": "金额", "GroupName": null, "ControlTypes": 0, "DataType": 1}
        ],
        "subEntityForm": [{"Id": "s", "Fields": [
            {"Id": "s1", "Caption": "照片", "ControlTypes": 7},
            {"Id": "s2", "Caption": "名称", "GroupName": "基本", "ControlTypes": 0}
        ]}]})"));
    auto prepared = QXFormListHighQueryViewController::prepareWillBeAddedFieldsSource(*tpl);
    // Fields c, d and e of the main form are left out, and f has no group, so its caption stands
    // alone. The picture field s1 of the sub-form is offered, under a plain name, since the
    // skipped c did not use it up. The numbering runs on into the sub-form, so the third field
    // with the same name gets (3).
    EXPECT_EQ(prepared->allkeys, (std::vector<std::string> { "基本-名称", "基本-名称(2)", "金额", "照片", "基本-名称(3)" }));
    EXPECT_EQ(prepared->fields.at("基本-名称")->Id(), Value("a"));
    EXPECT_EQ(prepared->fields.at("基本-名称(2)")->Id(), Value("b"));
    EXPECT_EQ(prepared->fields.at("照片")->Id(), Value("s1"));
    EXPECT_EQ(prepared->fields.at("基本-名称(3)")->Id(), Value("s2"));
    EXPECT_TRUE(prepared->fields.at("金额")->isEnable());
}

// Goes through delete mode from the menu to the end, with one refusal on the way. Until the server
// accepts, the rows, the choice and the mode must stay as they are, so that the user can simply
// try again.
TEST_F(FormListTest, DeleteModeChangesTheListsOnlyAfterTheServerAccepts)
{
    open(customerFormId);
    ASSERT_EQ(list->menuItems().size(), 2u);
    EXPECT_EQ(list->menuItems()[0].title, "批量删除");
    list->moreAction();
    ASSERT_TRUE(PopupMenu::visibleMenu());
    PopupMenu::visibleMenu()->chooseItemWithTitle("批量删除");
    run();
    ASSERT_TRUE(list->isDeleting());
    EXPECT_DOUBLE_EQ(list->deleteContentView()->frame().height(), 44);
    EXPECT_DOUBLE_EQ(list->deleteContentView()->frame().origin.y, 64);
    // The pull-down is gone while rows are being chosen and comes back when the mode ends.
    EXPECT_FALSE(table()->refreshHeader());
    EXPECT_TRUE(cellAt(0)->selectedMarkImageView()->superview());

    // The locked row (the fourth) is refused.
    tapRow(3);
    EXPECT_TRUE(list->selectedListModelArray().empty());
    // The refused row must lose its highlight in the table too, or it would look chosen while
    // missing from the list of chosen rows.
    EXPECT_FALSE(table()->indexPathForSelectedRow());
    ASSERT_FALSE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(AlertView::visibleAlerts().back()->title(), "该表单不能删除");
    // The alert is closed first, as it would otherwise take the taps meant for the rows.
    tapAlertButton(0);

    // Chosen out of table order; the ids go in the order tapped.
    tapRow(1);
    tapRow(0);
    tapRow(2);
    tapRow(2);
    EXPECT_EQ(list->deleteButton()->currentTitle(), "删除(2)");
    list->deleteButtonClicked();
    run(0.5);
    auto alerts = AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back()->message(), "确定删除这2张单据吗？删除之后不可恢复哦！");

    // The server refuses: nothing leaves the lists and the rows stay chosen.
    server.setCannedAnswer({ "deleteFormDatas", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"没有删除权限"}})" });
    auto before = shownIds();
    tapAlertButton(1);
    run();
    // Row 1 is customer-36 and was tapped before row 0, which is customer-35. Ids in table order
    // would come out the other way round.
    EXPECT_EQ(server.requestsForAction("deleteFormDatas").back().field("ids"), "customer-36|customer-35");
    EXPECT_EQ(shownIds(), before);
    EXPECT_TRUE(list->isDeleting());
    EXPECT_EQ(list->selectedListModelArray().size(), 2u);
    // The table's own selection is checked beside the model's list, as the two are kept separately
    // and have to agree.
    EXPECT_EQ(table()->indexPathsForSelectedRows().size(), 2u);

    // The canned refusal has been used up by the first attempt, so this one reaches the server's
    // real deletion.
    list->deleteButtonClicked();
    run(0.5);
    tapAlertButton(1);
    run();
    EXPECT_FALSE(list->isDeleting());
    // The page has 15 rows again although two were deleted, and the former third row now leads.
    EXPECT_EQ(list->shownRows().size(), 15u);
    EXPECT_EQ(list->shownRows().front()->Id(), Value("customer-33"));
    EXPECT_EQ(list->deleteButton()->currentTitle(), "删除");
    EXPECT_TRUE(table()->refreshHeader());
    // The strip with the delete button closes over time, so its height is read only after another
    // second.
    run(1);
    EXPECT_DOUBLE_EQ(list->deleteContentView()->frame().height(), 0);
}

// A search that fails says why, once, and keeps the rows shown: a refusal in its own alert with the
// server's message, a dropped connection in the sender's alert alone. Both the title search and the
// advanced query. (Both showed nothing after a refusal.)
TEST_F(FormListTest, AFailedSearchSaysWhyOnce)
{
    open(customerFormId);
    size_t rows = list->shownRows().size();
    ASSERT_GT(rows, 0u);
    // Two kinds of search and two kinds of failure give four rounds on one open list. Each has to
    // leave the rows as they were, since the next round compares against the same count.
    for (bool advanced : { false, true }) {
        for (bool refused : { true, false }) {
            SCOPED_TRACE(std::string(advanced ? "advanced query, " : "title search, ") + (refused ? "refused" : "connection dropped"));
            shown = {};
            if (refused)
                server.setCannedAnswer({ "getListFormData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"查询服务暂停"}})", {} });
            else
                server.setFault(devserver::FaultKind::DropConnection, { "getListFormData", -1 });
            if (advanced) {
                list->highQuery();
                run();
                auto query = presented<QXFormListHighQueryViewController>();
                ASSERT_TRUE(query);
                // Hands the list a ready condition through the query screen's callback. Filling in
                // the rows is tested elsewhere; here only the list's handling of the failure
                // matters.
                query->queryBlcok()(Value::array({ Value::dictionary({ { "id", "creator" }, { "value1", "刘洋" }, { "value2", "" } }) }));
                query->dismissViewControllerAnimated(false);
            } else {
                list->searchBar()->setText("华南");
                list->commonQuery();
            }
            ASSERT_TRUE(waitFor([&] { return !AlertView::visibleAlerts().empty() || !shown.alerts.empty(); }));
            run();
            EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "加载失败|查询服务暂停" } : std::vector<std::string> {});
            EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
            // A failed search does not count as done, so the button does not turn into the way
            // back from results that were never shown.
            EXPECT_FALSE(list->searchDone());
            EXPECT_EQ(list->shownRows().size(), rows);
            if (refused && !advanced) {
                window->layoutNow();
                std::filesystem::create_directories("snapshots");
                EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/form-list-search-refused.png"));
            }
            for (auto& alert : AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            server.clearFaults();
            server.clearCannedAnswers();
            run();
        }
    }
}

// Search results are held twice, as the screen's rows and as the processor's records. A refusal
// must leave both alone, and a success must shorten both.
TEST_F(FormListTest, DeletingSearchResultsTakesThemOutOnlyOnSuccess)
{
    open(customerFormId);
    list->searchBar()->setText("华南");
    list->commonQuery();
    run();
    ASSERT_EQ(list->shownRows().size(), 3u);
    list->editCurrentFormList();
    run();
    tapRow(0);
    // Refused: nothing was deleted. (A deletion whose answer is lost is the next test's.)
    server.setCannedAnswer({ "deleteFormDatas", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"没有删除权限"}})" });
    list->deleteButtonClicked();
    run(0.5);
    tapAlertButton(1);
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("deleteFormDatas").empty(); }));
    run();
    EXPECT_EQ(screenAlertTexts(), std::vector<std::string> { "删除失败|没有删除权限" });
    EXPECT_TRUE(list->isDeleting());
    EXPECT_EQ(list->shownRows().size(), 3u);
    // The two have to be of equal length, or a row on the screen would stand for another record.
    EXPECT_EQ(list->listSearchResultRows().size(), list->dataProcessor()->instanceList().listSearchResultArray().count());

    // The failure's alert is answered, then the deletion is sent again.
    tapAlertButton(0);
    list->deleteButtonClicked();
    run(0.5);
    tapAlertButton(1);
    run();
    EXPECT_EQ(list->shownRows().size(), 2u);
    EXPECT_EQ(list->dataProcessor()->instanceList().listSearchResultArray().count(), 2u);
}

// A deletion whose answer is lost on the way may have been carried out: the user reads only the
// sender's unknown-result message, the list is read again and shows the rows the server deleted
// gone, and delete mode ends. (The screen added "删除失败" and kept the deleted rows.)
TEST_F(FormListTest, ADeletionWhoseAnswerIsLostReadsTheListAgainWithOneMessage)
{
    open(customerFormId);
    list->editCurrentFormList();
    run();
    tapRow(0);
    tapRow(1);
    ASSERT_EQ(list->selectedListModelArray().size(), 2u);
    auto before = shownIds();
    // The server carries out the deletion and then drops the connection, so the app cannot tell
    // whether it happened and has to look.
    server.setFault(devserver::FaultKind::DropAfterStoring, { "deleteFormDatas", 1 });
    shown = {};
    list->deleteButtonClicked();
    run(0.5);
    // Counted just before the deletion is confirmed, so any later list request can only come from
    // the list being read again.
    size_t lists = server.requestsForAction("getListFormData").size();
    tapAlertButton(1);
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("deleteFormDatas").empty(); }));
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("getListFormData").size() > lists; })) << "the list was not read again";
    run();
    // Exactly one notice, from the sender. The screen adds none, because calling it a failed
    // deletion would be untrue here.
    EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
    EXPECT_EQ(screenAlertTexts(), std::vector<std::string> {});
    auto after = shownIds();
    ASSERT_GE(before.size(), 3u);
    EXPECT_EQ(std::find(after.begin(), after.end(), before[0]), after.end()) << "a row the server deleted still shows";
    EXPECT_EQ(std::find(after.begin(), after.end(), before[1]), after.end()) << "a row the server deleted still shows";
    // With the first two rows gone, the old third row must lead the new list. The size check above
    // keeps this index within range.
    EXPECT_EQ(after.front(), before[2]);
    EXPECT_FALSE(list->isDeleting());
    EXPECT_TRUE(list->selectedListModelArray().empty());
    window->layoutNow();
    std::filesystem::create_directories("snapshots");
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/form-list-lost-delete.png"));
}

// The list is presented by a plain host here, so that its closing can be seen once a row has been
// chosen.
TEST_F(FormListTest, ChooseModeHandsTheRowBackAndCloses)
{
    std::shared_ptr<QXFormListCellModel> chosen;
    open(
        customerFormId,
        [&](QXFormListViewController& screen) {
            screen.setIsForChoose(true);
            screen.setDefaultQueryKey(Value::array({ Value::dictionary({ { "id", "status" }, { "value1", "1" }, { "value2", "" } }) }));
            screen.setChooseDoneBlock([&](const std::shared_ptr<QXFormListCellModel>& row) { chosen = row; });
        },
        false);
    // The first request already carries the default query, so it was in place before loading
    // began.
    EXPECT_EQ(server.requestsForAction("getListFormData").front().field("queryKey"), R"([{"id":"status","value1":"1","value2":""}])");
    EXPECT_TRUE(customNavigationBar(*list)->rightButtons().empty());
    EXPECT_TRUE(list->menuItems().empty());
    // Fetched before the tap, as the screen closes after it. The comparison below is by pointer:
    // the caller receives the list's own row object.
    auto expected = list->shownRows()[1];
    tapRow(1);
    EXPECT_EQ(chosen, expected);
    run();
    EXPECT_FALSE(host->presentedViewController());
}

// With this flag the list enters delete mode by itself once the first page is there. The second
// half turns following on and off again through the menu.
TEST_F(FormListTest, OpensInDeleteModeAfterTheFirstPageAndFollows)
{
    open(customerFormId, [](QXFormListViewController& screen) { screen.setIsForDelete(true); });
    EXPECT_TRUE(list->isDeleting());
    // A submitted row can be deleted with the D right the server gives.
    tapRow(0);
    EXPECT_EQ(list->selectedListModelArray().size(), 1u);

    ASSERT_EQ(list->menuItems().size(), 2u);
    EXPECT_EQ(list->menuItems()[1].title, "关注");
    list->menuItems()[1].action();
    run();
    // The items are asked for anew after each action, as the title follows the state: on, it
    // offers to stop following; off again, it offers to add.
    EXPECT_EQ(list->menuItems()[1].title, "取消关注");
    list->menuItems()[1].action();
    run();
    EXPECT_EQ(list->menuItems()[1].title, "添加关注");
    EXPECT_EQ(server.requestsForAction("addPositionFocus").back().field("tplType"), "1");
}

// The form screen receives the list's own row and processor, compared by pointer. Working on the
// same row object is what lets the read mark show in the list when the user comes back.
TEST_F(FormListTest, OpeningARowMarksItReadAndHandsOnTheProcessor)
{
    open(customerFormId);
    // Kept before the tap, so that the very object shown in the list can be compared with what the
    // form received.
    auto row = list->shownRows()[0];
    tapRow(0);
    auto navigation = list->navigationController();
    ASSERT_TRUE(navigation);
    auto form = std::dynamic_pointer_cast<QXFormDataViewController>(navigation->topViewController());
    ASSERT_TRUE(form);
    EXPECT_TRUE(row->isReaded());
    EXPECT_EQ(form->formListModel(), row);
    EXPECT_EQ(form->formInstanceId(), row->Id());
    EXPECT_EQ(form->dataProcessor(), list->dataProcessor());
    EXPECT_EQ(form->title(), row->title().stringValue());
}

} // namespace
