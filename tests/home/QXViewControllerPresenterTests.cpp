// The menu router over every object type, and the menu item's row heights.

#include "HomeTestSupport.h"

#include "attendance/QXBDLocusPlaybackViewController.h"
#include "attendance/QXBDRegisterAttendanceViewController.h"
#include "attendance/QXGDLocusPlaybackViewController.h"
#include "attendance/QXGDRegisterAttendanceViewController.h"
#include "form/ui/QXFormListViewController.h"
#include "foundation/QXProgressHUD.h"
#include "net/QXInternetConnecter.h"
#include "home/QXSubMenuViewController.h"
#include "home/QXViewControllerPresenter.h"
#include "me/QXWebViewController.h"
#include "net/QXMenuCellModel.h"
#include "net/QXRoleActionModel.h"
#include "platform/ui/AlertView.h"
#include "report/QXLandscapeReportViewController.h"
#include "report/QXReportDataViewController.h"
#include "workflow/QXTreeViewController.h"
#include "workflow/QXWFListViewController.h"

#include <chrono>
#include <functional>
#include <thread>

using namespace qx;

namespace {

// Drives the menu router with menu items built from JSON and checks which screen comes up, how it
// was opened and which of the item's values it received. The fixture puts a plain screen into a
// navigation stack; route() hands an item to the router from that screen, settles the run loop and
// reads back the pushed or the presented screen. The table test runs its rows through one shared
// stack, so a row that opens a screen closes it again before the next. Report entries and the map
// provider are session state, set before routing. The last test leaves the fixture aside and
// measures row heights on the model alone.
class QXViewControllerPresenterTest : public HomeScreenTest {
protected:
    void SetUp() override
    {
        HomeScreenTest::SetUp();
        // The router looks a report up by its url with the Q marks taken out: "Q12345" finds
        // "12345" and "Q3Q45Q" finds "345". "9Q9" becomes "99", which has no entry here, so that
        // row of the table gets the default values.
        session->setIntegrateReportDic(Value::fromJSON(R"({
            "12345": {"ReportType": 1, "EnableCreateAndDelete": true, "ObjTplId": "F-order", "ObjTplName": "销售订单",
                      "CreateObjTplType": 1, "RoleAction": {"C": true, "R": true}},
            "345": {"ReportType": 3}})"));
        tapping = std::make_shared<ViewController>();
        showInNavigation(tapping);
        // The lambda captures this fixture, so TearDown() has to take the source away again before
        // the fixture is destroyed.
        QXProgressHUD::setCurrentViewControllerSource([this] { return tapping; });
    }

    // The order matters: requests are drained first, then the alerts their failures raised are
    // dismissed, and the base tear-down comes last because the steps before it still use the
    // running fixture.
    void TearDown() override
    {
        // The screens opened here load at once (the instance list asks the server, which is not
        // there); their failures and alerts end with the test that opened them.
        for (int round = 0; round < 6000 && QXInternetConnecter::pendingRequestCount() > 0; ++round) {
            // Each round runs the ready work and then sleeps 10 ms, so the wait gives up after
            // about 60 seconds (6000 rounds of 10 ms) and ends sooner once no request is pending.
            RunLoop::main().runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Work queued by the last answers still has to run, so that an alert raised that late is
        // caught by the loop below.
        settle();
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        HomeScreenTest::TearDown();
    }

    // Routes the item and answers the screen it pushed or presented, or null.
    std::shared_ptr<ViewController> route(const std::shared_ptr<QXMenuCellModel>& item)
    {
        QXViewControllerPresenter::viewController(*tapping, item);
        settle();
        // A push changes the top of the stack and a presentation does not, so any other screen on
        // top was pushed. This holds only if tapping is on top when route() is called. When
        // nothing opened, presented() gives null.
        if (navigation->topViewController() != tapping)
            return navigation->topViewController();
        return presented();
    }

    // What the tab presents: a screen inside a navigation controller presents from it.
    std::shared_ptr<ViewController> presented() const { return navigation->presentedViewController(); }

    // The screen the items are routed from. route() compares it by identity with the top of the
    // stack.
    std::shared_ptr<ViewController> tapping;
};

// Goes through the parsed dictionary, so a key that is absent and a key that is null stay
// different. The table depends on it: with a null objType an empty folder opens, with no objType
// at all nothing does.
std::shared_ptr<QXMenuCellModel> menuCellItem(const char* json)
{
    return QXBaseModel::modelWithDicData<QXMenuCellModel>(Value::fromJSON(json));
}

template<typename Screen>
std::shared_ptr<Screen> as(const std::shared_ptr<ViewController>& screen)
{
    return std::dynamic_pointer_cast<Screen>(screen);
}

TEST_F(QXViewControllerPresenterTest, EachObjectTypeOpensItsScreenWithTheItemsValues)
{
    struct Case {
        const char* name;
        const char* item;
        const char* gisProvider; // nullptr: the null value
        const char* screen; // empty: nothing opens
        // True for a modal presentation, false for a push. It also decides whether the row has to
        // dismiss the screen afterwards.
        bool presented;
        // Looks at values particular to the screen's class; null where class, title and way of
        // opening are all there is to compare.
        std::function<void(ViewController&)> check;
    };
    // The rows differ in small ways that change the outcome. The folder has two children and
    // expects one of them listed. A leaf without a children key opens an empty folder, while the
    // same kind of leaf with a null children key opens its own screen. For type 99 an empty or
    // null provider gives the Baidu screen, and both "amap" and "gaode" give the AMap one.
    const Case cases[] = {
        { "folder", R"({"leaf":false,"text":"采购","children":[{"leaf":true,"text":"采购单","objType":1,"url":"F1"},{"leaf":true,"text":"系统","objType":1,"url":"F2"}]})",
            "baidu", "QXSubMenuViewController", false,
            [](ViewController& s) { EXPECT_EQ(static_cast<QXSubMenuViewController&>(s).menuList().size(), 1u); } },
        { "function without a children key opens an empty folder", R"({"leaf":true,"text":"订单","objType":1,"url":"F1"})", "baidu",
            "QXSubMenuViewController", false, [](ViewController& s) { EXPECT_TRUE(static_cast<QXSubMenuViewController&>(s).menuList().empty()); } },
        { "null object type", R"({"leaf":true,"text":"空","children":null,"objType":null,"url":"F1"})", "baidu", "QXSubMenuViewController",
            false, [](ViewController& s) { EXPECT_TRUE(static_cast<QXSubMenuViewController&>(s).menuList().empty()); } },
        { "null url", R"({"leaf":true,"text":"空","children":null,"objType":1,"url":null})", "baidu", "QXSubMenuViewController", false, nullptr },
        { "absent object type", R"({"leaf":true,"text":"无","children":null,"url":"F1"})", "baidu", "", false, nullptr },
        { "form list", R"({"leaf":true,"text":"采购单","children":null,"objType":1,"url":"F-purchase"})", "baidu", "QXFormListViewController",
            false, [](ViewController& s) { EXPECT_EQ(static_cast<QXFormListViewController&>(s).formTplId(), Value("F-purchase")); } },
        { "web page", R"({"leaf":true,"text":"公司网站","children":null,"objType":2,"url":"http://127.0.0.1:9/pages/a b.html"})", "baidu",
            "QXWebViewController", false,
            [](ViewController& s) { EXPECT_EQ(static_cast<QXWebViewController&>(s).url(), Value("http://127.0.0.1:9/pages/a b.html")); } },
        { "report with Q marks", R"({"leaf":true,"text":"销售报表","children":null,"objType":3,"url":"Q12345"})", "baidu",
            "QXReportDataViewController", false,
            [](ViewController& s) {
                // These values are not in the menu item; they come from the "12345" entry that
                // SetUp() put into the session, for example CreateObjTplType 1 as createObjType()
                // 1.
                auto& report = static_cast<QXReportDataViewController&>(s);
                EXPECT_EQ(report.reportTplId(), Value("12345"));
                EXPECT_TRUE(report.enableCreateAndDelete());
                EXPECT_EQ(report.objTplId(), Value("F-order"));
                EXPECT_EQ(report.objTplName(), Value("销售订单"));
                EXPECT_EQ(report.createObjType(), 1);
                ASSERT_TRUE(report.objRoleActionModel());
                EXPECT_TRUE(report.objRoleActionModel()->myC());
            } },
        { "report type 3 is presented in landscape", R"({"leaf":true,"text":"横向报表","children":null,"objType":3,"url":"Q3Q45Q"})", "baidu",
            "QXLandscapeReportViewController", true,
            [](ViewController& s) { EXPECT_EQ(static_cast<QXLandscapeReportViewController&>(s).reportTplId(), Value("345")); } },
        { "report without an entry", R"({"leaf":true,"text":"无入口","children":null,"objType":3,"url":"9Q9"})", "baidu",
            "QXReportDataViewController", false,
            [](ViewController& s) {
                // A missing entry does not stop the screen from opening. It gets false, 0 and no
                // form template, and a role model that exists but does not allow reading, so the
                // screen need not expect a null model.
                auto& report = static_cast<QXReportDataViewController&>(s);
                EXPECT_EQ(report.reportTplId(), Value("99"));
                EXPECT_FALSE(report.enableCreateAndDelete());
                EXPECT_EQ(report.createObjType(), 0);
                EXPECT_TRUE(report.objTplId().isNone());
                ASSERT_TRUE(report.objRoleActionModel());
                EXPECT_FALSE(report.objRoleActionModel()->myR());
            } },
        { "workflow list", R"({"leaf":true,"text":"请假","children":null,"objType":4,"url":"W-leave"})", "baidu", "QXWFListViewController",
            false, [](ViewController& s) { EXPECT_EQ(static_cast<QXWFListViewController&>(s).WFTplId(), Value("W-leave")); } },
        { "position tree", R"({"leaf":true,"text":"组织","children":null,"objType":15,"url":""})", "baidu", "QXTreeViewController", false,
            [](ViewController& s) { EXPECT_EQ(static_cast<QXTreeViewController&>(s).treeType(), QXTreeType::Positions); } },
        { "role tree", R"({"leaf":true,"text":"角色","children":null,"objType":16,"url":""})", "baidu", "QXTreeViewController", false,
            [](ViewController& s) { EXPECT_EQ(static_cast<QXTreeViewController&>(s).treeType(), QXTreeType::Roles); } },
        { "type outside the table", R"({"leaf":true,"text":"其他","children":null,"objType":7,"url":"x"})", "baidu", "", false, nullptr },
        { "track playback on Baidu", R"({"leaf":true,"text":"轨迹","children":null,"objType":99,"url":"{\"ConfigName\":\"地图轨迹功能配置\",\"ConfigFormInstanceId\":\"C-1\"}"})",
            "baidu", "QXBDLocusPlaybackViewController", true,
            [](ViewController& s) { EXPECT_EQ(static_cast<QXBDLocusPlaybackViewController&>(s).configInstanceId(), Value("C-1")); } },
        { "track playback with an empty provider", R"({"leaf":true,"text":"轨迹","children":null,"objType":99,"url":"{\"ConfigName\":\"地图轨迹功能配置\"}"})",
            "", "QXBDLocusPlaybackViewController", true, nullptr },
        { "track playback with a null provider", R"({"leaf":true,"text":"轨迹","children":null,"objType":99,"url":"{\"ConfigName\":\"地图轨迹功能配置\"}"})",
            nullptr, "QXBDLocusPlaybackViewController", true, nullptr },
        { "track playback on AMap", R"({"leaf":true,"text":"轨迹","children":null,"objType":99,"url":"{\"ConfigName\":\"地图轨迹功能配置\",\"ConfigFormInstanceId\":\"C-2\"}"})",
            "amap", "QXGDLocusPlaybackViewController", true,
            [](ViewController& s) { EXPECT_EQ(static_cast<QXGDLocusPlaybackViewController&>(s).configInstanceId(), Value("C-2")); } },
        { "attendance on Baidu", R"({"leaf":true,"text":"签到","children":null,"objType":99,"url":"{\"ConfigName\":\"签到功能配置v2\",\"ConfigFormInstanceId\":\"A-1\"}"})",
            "baidu", "QXBDRegisterAttendanceViewController", true,
            [](ViewController& s) {
                // The channel is not part of the item, so the router supplies it; the instance id
                // comes from the JSON text held in the item's url.
                auto& screen = static_cast<QXBDRegisterAttendanceViewController&>(s);
                EXPECT_EQ(screen.channel(), Value("功能菜单"));
                EXPECT_EQ(screen.configInstanceId(), Value("A-1"));
            } },
        { "attendance on AMap", R"({"leaf":true,"text":"签到","children":null,"objType":99,"url":"{\"ConfigName\":\"签到功能配置v2\",\"ConfigFormInstanceId\":\"A-2\"}"})",
            "gaode", "QXGDRegisterAttendanceViewController", true,
            [](ViewController& s) { EXPECT_EQ(static_cast<QXGDRegisterAttendanceViewController&>(s).channel(), Value("功能菜单")); } },
        { "another configuration name", R"({"leaf":true,"text":"其他","children":null,"objType":99,"url":"{\"ConfigName\":\"别的配置\"}"})",
            "baidu", "", false, nullptr },
        { "configuration that is not an object", R"({"leaf":true,"text":"坏","children":null,"objType":99,"url":"[1,2"})", "baidu", "", false, nullptr },
    };
    for (auto& c : cases) {
        // All rows fail at the same source lines, so the name tells which row it was.
        SCOPED_TRACE(c.name);
        // Set for every row, since the user is shared and would otherwise keep the provider of the
        // row before.
        session->currentUser()->setGISProvider(c.gisProvider ? Value(c.gisProvider) : Value::null());
        auto menuItem = menuCellItem(c.item);
        auto screen = route(menuItem);
        // Rows that open nothing skip the closing steps below, as the stack is unchanged.
        if (!*c.screen) {
            // The message is evaluated only when the expectation fails, and then screen is not
            // null.
            EXPECT_FALSE(screen) << screen->className();
            continue;
        }
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->className(), c.screen);
        EXPECT_EQ(screen->title(), menuItem->text().stringValue());
        // For a pushed screen presented() is null and the comparison false, so one line covers
        // both ways of opening.
        EXPECT_EQ(presented() == screen, c.presented);
        if (c.check)
            c.check(*screen);
        // Popping alone would leave a presented screen up, and route() would then return it for a
        // later row that opens nothing.
        if (c.presented)
            navigation->dismissViewControllerAnimated(false);
        // Brings tapping back to the top of the stack, which route() needs for the next row.
        navigation->popToRootViewControllerAnimated(false);
        settle();
    }
}

// Routes the same item twice, first with location denied and then authorized, to see both that the
// permission is needed and that the configuration is read anew.
TEST_F(QXViewControllerPresenterTest, ConfiguredFunctionIsParsedAtEveryOpeningAndNeedsLocation)
{
    auto track = menuCellItem(R"({"leaf":true,"text":"轨迹","children":null,"objType":99,"url":"{\"ConfigName\":\"地图轨迹功能配置\",\"ConfigFormInstanceId\":\"C-1\"}"})");
    // Building the model does not parse the JSON text in the url; the configuration is there only
    // after a routing.
    EXPECT_TRUE(track->configData().isNone());

    QXDevicePermissions::shared().locationStatus = [] { return QXDevicePermissions::AuthorizationStatus::Denied; };
    // The denied attempt opens no screen but still leaves the parsed configuration on the item, as
    // the next lines show.
    EXPECT_FALSE(route(track));
    Value first = track->configData();
    EXPECT_EQ(first.get("ConfigFormInstanceId"), Value("C-1"));

    QXDevicePermissions::shared().locationStatus = [] { return QXDevicePermissions::AuthorizationStatus::Authorized; };
    EXPECT_TRUE(route(track));
    EXPECT_EQ(presented()->className(), "QXBDLocusPlaybackViewController");
    // A different object with equal contents: together the two checks show that the url was parsed
    // again and the first result not reused.
    EXPECT_FALSE(track->configData().isSameObject(first));
    EXPECT_EQ(track->configData(), first);
}

TEST_F(QXViewControllerPresenterTest, FloorPlanShowsAnAlertAndOpensNothing)
{
    // The alert's message contains this address as it was set, so it has to be known before the
    // item is routed.
    session->setBaseUrl(Value("http://bpm.example.cn"));
    auto plan = menuCellItem(R"({"leaf":true,"text":"平面图","children":null,"objType":99,"url":"{\"ConfigName\":\"平面图展示功能配置\"}"})");
    EXPECT_FALSE(route(plan));
    auto alerts = AlertView::visibleAlerts();
    // Stops the test here if there is no alert, since the lines below index the first one.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "功能不支持");
    EXPECT_EQ(alerts[0]->message(), "请登录网页http://bpm.example.cn，使用最新网页版本体验该功能");
}

TEST(QXMenuCellModelTest, RowHeightFollowsTheTitleAndFunctionsMeasureNarrower)
{
    auto make = [](const char* json) { return QXBaseModel::modelWithDicData<QXMenuCellModel>(Value::fromJSON(json)); };
    auto shortTitle = make(R"({"leaf":true,"text":"采购单","objType":1,"url":"F"})");
    // A title of one line gives the row 60 points and no height for details.
    EXPECT_EQ(shortTitle->cellHeight().height, 60);
    EXPECT_EQ(shortTitle->cellHeight().detailsHeight, 0);
    EXPECT_TRUE(shortTitle->configData().isNone());

    // Sixty wide letters need several lines, so the height depends on the width the title is
    // measured in.
    std::string longText(60, 'W');
    // With neither leaf nor url the item counts as a folder.
    auto folder = make((R"({"text":")" + longText + R"("})").c_str());
    auto function = make((R"({"leaf":true,"objType":1,"url":"F","text":")" + longText + R"("})").c_str());
    EXPECT_GT(folder->cellHeight().titleHeight, 40);
    // Once the title is long the row follows it: the title's height plus 15.
    EXPECT_EQ(folder->cellHeight().height, folder->cellHeight().titleHeight + 15);
    // Both items have the same text, so the greater height comes from the narrower measure of a
    // function, in which the title breaks into more lines.
    EXPECT_GT(function->cellHeight().height, folder->cellHeight().height);
    // A null url makes the row measure as a folder.
    auto nullUrl = make((R"({"leaf":true,"objType":1,"url":null,"text":")" + longText + R"("})").c_str());
    EXPECT_EQ(nullUrl->cellHeight().height, folder->cellHeight().height);
}

} // namespace
