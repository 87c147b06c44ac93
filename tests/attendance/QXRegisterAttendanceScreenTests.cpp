// The attendance screen and its record form against the development server's demonstration
// tenant: which function row the screen starts with, the wait for rows and a location, when the
// register button may be pressed, the clock, and how the record form ends when loading or saving
// fails.

#include "attendance/AttendanceConfigRecord.h"
#include "attendance/AttendanceFunctionState.h"
#include "attendance/QXBDRegisterAttendanceViewController.h"
#include "attendance/QXGDRegisterAttendanceViewController.h"
#include "attendance/QXRegisterMessageViewController.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormModelRecordFactories.h"
#include "form/model/QXFormTemplateModel.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXProgressHUDView.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXDataService.h"
#include "platform/base/FileSystem.h"
#include "platform/base/UserDefaults.h"
#include "platform/maps/BMKMapView.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/MapKitCallLog.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/LocationDevice.h"
#include "platform/maps/MapGeometry.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "tests/net/ServerTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <unistd.h>
#include <vector>

using namespace qx;

namespace {

// The demonstration office, 漕溪北路88号, in GPS degrees; the fenced functions' centres are there.
const LocationCoordinate2D office { 31.18821, 121.437523 };
constexpr const char* officeRowId = "2ed2326f-dc04-56e3-9e74-7d5ef50bf88c";
constexpr const char* errandRowId = "20e6b830-bc68-55d4-839a-4d697417c1fc";
constexpr const char* menuChannel = "功能菜单";
constexpr const char* personalChannel = "\"我\"频道";
constexpr const char* rememberedKey = "functionConfigData";

class AttendanceScreenTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        m_library = std::filesystem::temp_directory_path()
            / ("qx-attendance-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_library);
        std::filesystem::create_directories(m_library);
        m_previousLibrary = FileSystem::libraryDirectory();
        FileSystem::setLibraryDirectory(m_library.string());
        UserDefaults::resetStandardUserDefaults();

        Screen::mainScreen().setSize(Size(320, 568));
        Animator::shared().reset();
        Geocoder::shared().reset();
        Geocoder::shared().setPlaces({ { "漕溪北路88号", "上海市", "上海市", "徐汇区", "徐家汇街道", "漕溪北路", "88号", "200030", "商务住宅", office } });
        LocationDevice::shared().reset();
        m_window = std::make_shared<Window>(Screen::mainScreen().bounds());
        m_window->makeKeyAndVisible();
        m_root = std::make_shared<ViewController>();
        m_window->setRootViewController(m_root);
        QXProgressHUD::setCurrentViewControllerSource([this] { return topmost(); });

        logOn();
        session->currentUser()->setUserRealName(Value("张伟"));
        installFormModelRecordFactories();
        QXDataService::getClientConfigWithFunctionName(AttendanceConfigRecord::configName);
        settle();
        server.clearRequests();
    }

    void TearDown() override
    {
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        m_window->setRootViewController(nullptr);
        m_window.reset();
        m_root.reset();
        Animator::shared().reset();
        Geocoder::shared().reset();
        LocationDevice::shared().reset();
        QXDataService::resetClientConfigCache();
        ServerTest::TearDown();
        FileSystem::setLibraryDirectory(m_previousLibrary);
        UserDefaults::resetStandardUserDefaults();
        std::filesystem::remove_all(m_library);
    }

    std::shared_ptr<ViewController> topmost() const
    {
        auto top = m_root;
        while (top && top->presentedViewController())
            top = top->presentedViewController();
        return top;
    }

    // Lets answers, location fixes, geocoding and animations run their course.
    void pass(double seconds = 1)
    {
        settle();
        RunLoop::main().advance(seconds);
        settle();
    }

    // Runs the clock on in small steps, with time for answers in between, until the condition holds.
    bool passUntil(const std::function<bool()>& condition, double seconds = 120)
    {
        for (double passed = 0; passed < seconds; passed += 0.05) {
            if (condition())
                return true;
            RunLoop::main().advance(0.05);
            RunLoop::main().runUntil(condition, 0.02);
        }
        return condition();
    }

    template<typename Screen>
    std::shared_ptr<Screen> open(const char* channel, const char* rowId = nullptr)
    {
        auto screen = std::make_shared<Screen>();
        screen->setTitle("考勤打卡");
        screen->setChannel(Value(channel));
        if (rowId)
            screen->setConfigInstanceId(Value(rowId));
        m_root->presentViewController(screen, false);
        pass();
        return screen;
    }

    void closeEverything()
    {
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        if (m_root->presentedViewController())
            m_root->dismissViewControllerAnimated(false);
        pass();
    }

    static bool listShown(QXRegisterAttendanceViewController& screen)
    {
        auto list = screen.functionListView();
        return list && list->superview() && list->frame().minY() < Screen::mainScreen().size().height;
    }

    static std::string buttonTitle(const std::shared_ptr<Button>& button)
    {
        return button ? button->titleForState(ControlStateNormal).value_or("") : std::string();
    }

    static std::shared_ptr<AlertView> alertTitled(const std::string& title)
    {
        for (auto& alert : AlertView::visibleAlerts()) {
            if (alert->title() == title)
                return alert;
        }
        return nullptr;
    }

    static bool showsNoFunctionAlert()
    {
        auto alert = alertTitled("温馨提示");
        return alert && alert->message() == AttendanceFunctionState::noFunctionMessage;
    }

    // Presses the register button the way a tap does, and says whether the record form came up.
    bool pressRegister(QXRegisterAttendanceViewController& screen)
    {
        screen.registerButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
        pass();
        return std::dynamic_pointer_cast<QXRegisterMessageViewController>(screen.presentedViewController()) != nullptr;
    }

    Value configurationRow(const char* rowId)
    {
        return QXDataService::getClientConfigInstancesWithFunctionName(AttendanceConfigRecord::configName, Value(AttendanceConfigRecord::configName), Value(),
            Value(rowId), Value())
            .value;
    }

    std::shared_ptr<Window> m_window;
    std::shared_ptr<ViewController> m_root;

private:
    std::filesystem::path m_library;
    std::string m_previousLibrary;
};

} // namespace

TEST_F(AttendanceScreenTest, TheChannelTheRowIdAndTheRememberedNameDecideTheRowToStartWith)
{
    LocationDevice::shared().setCoordinate(office);
    struct Case {
        const char* name;
        const char* channel;
        const char* rowId;
        const char* remembered;
        // The applied row's "名称", or empty when none is applied.
        const char* applied;
        bool list;
        bool chooser;
        bool noFunction;
        const char* rememberedAfter;
    } cases[] = {
        { "several rows with nothing remembered open the list", menuChannel, nullptr, nullptr, "", true, true, false, "" },
        { "the remembered one of several rows", menuChannel, nullptr, "外勤签到", "外勤签到", false, true, false, "外勤签到" },
        { "a remembered name that no row has opens the list", menuChannel, nullptr, "旧的功能", "", true, true, false, "旧的功能" },
        { "the menu item's own row is applied and remembered", menuChannel, officeRowId, "外勤签到", "总部定点签到", false, false, false, "总部定点签到" },
        { "the only row of the personal tab is applied and remembered", personalChannel, nullptr, "外勤签到", "总部考勤", false, false, false, "总部考勤" },
        { "a row id that matches no row", menuChannel, "no-such-row", "外勤签到", "", false, false, true, "外勤签到" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standardUserDefaults().set(rememberedKey, c.remembered ? Value(c.remembered) : Value());
        auto screen = open<QXBDRegisterAttendanceViewController>(c.channel, c.rowId);
        EXPECT_EQ(buttonTitle(screen->functionChooseButton()), c.applied);
        EXPECT_EQ(listShown(*screen), c.list);
        EXPECT_EQ(screen->functionChooseButton()->imageForState(ControlStateNormal).has_value(), c.chooser);
        EXPECT_EQ(showsNoFunctionAlert(), c.noFunction);
        // What is remembered is on disk, not only in memory.
        UserDefaults::resetStandardUserDefaults();
        EXPECT_EQ(UserDefaults::standardUserDefaults().string(rememberedKey), c.rememberedAfter);
        if (!*c.applied) {
            EXPECT_FALSE(screen->registerButton()->isEnabled());
        }
        if (c.list) {
            // The menu's rows, by their order numbers.
            std::vector<std::string> names;
            for (auto& row : screen->configDatas())
                names.push_back(row.name());
            EXPECT_EQ(names, (std::vector<std::string> { "总部定点签到", "外勤签到", "外出登记" }));
        }
        closeEverything();
    }
}

TEST_F(AttendanceScreenTest, AUserWhoNeverChoseMustChooseFromTheList)
{
    LocationDevice::shared().setCoordinate(office);
    auto screen = open<QXBDRegisterAttendanceViewController>(menuChannel);
    auto map = std::dynamic_pointer_cast<BMKMapView>(static_cast<QXRegisterAttendanceViewController&>(*screen).mapView());
    ASSERT_TRUE(map);
    ASSERT_TRUE(listShown(*screen));
    auto list = screen->functionListView();
    m_window->layoutNow();
    ASSERT_TRUE(list->cellForRow(IndexPath(2, 0)));
    EXPECT_EQ(list->cellForRow(IndexPath(2, 0))->textLabel()->text(), "外出登记（填写事由与备注）");

    // Nothing chosen yet: a tap on the map leaves the list up, and the button stores nothing.
    screen->mapView(*map, office);
    pass();
    EXPECT_TRUE(listShown(*screen));
    EXPECT_EQ(buttonTitle(screen->registerButton()), "");
    EXPECT_FALSE(screen->registerButton()->isEnabled());
    EXPECT_FALSE(pressRegister(*screen));

    // The free function: the list goes, the choice is remembered, and the button may be pressed.
    screen->tableViewDidSelectRow(*list, IndexPath(1, 0));
    pass();
    EXPECT_FALSE(listShown(*screen));
    EXPECT_EQ(buttonTitle(screen->functionChooseButton()), "外勤签到");
    EXPECT_EQ(buttonTitle(screen->registerButton()), "签到");
    EXPECT_TRUE(screen->registerButton()->isEnabled());
    UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(UserDefaults::standardUserDefaults().string(rememberedKey), "外勤签到");

    // The choose button brings the list back; with a name remembered, a map tap takes it away.
    screen->functionChooseButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
    pass();
    EXPECT_TRUE(listShown(*screen));
    screen->mapView(*map, office);
    pass();
    EXPECT_FALSE(listShown(*screen));
    EXPECT_EQ(buttonTitle(screen->functionChooseButton()), "外勤签到");
}

TEST_F(AttendanceScreenTest, RowsForOtherChannelsOnlyEndTheWaitInTheNoFunctionAlert)
{
    LocationDevice::shared().setCoordinate(office);
    auto screen = open<QXBDRegisterAttendanceViewController>("首页频道");
    RunLoop::main().advance(QXRegisterAttendanceViewController::configurationWaitLimit - 2);
    settle();
    EXPECT_FALSE(showsNoFunctionAlert()) << "the rows may still come";
    EXPECT_FALSE(screen->registerButton()->isEnabled());
    EXPECT_FALSE(pressRegister(*screen));

    pass(3);
    auto alert = alertTitled("温馨提示");
    ASSERT_TRUE(alert && alert->message() == AttendanceFunctionState::noFunctionMessage);
    ASSERT_TRUE(alert->buttonAtIndex(0));
    EXPECT_EQ(alert->buttonAtIndex(0)->titleForState(ControlStateNormal), "知道了");
    alert->buttonAtIndex(0)->sendActionsForControlEvents(ControlEventTouchUpInside);
    pass();
    EXPECT_EQ(m_root->presentedViewController(), nullptr) << "the alert's button closes the screen";

    // A screen closed while it waits waits no more, even while something still holds it.
    auto closed = open<QXBDRegisterAttendanceViewController>("首页频道");
    m_root->dismissViewControllerAnimated(false);
    pass(QXRegisterAttendanceViewController::configurationWaitLimit + 5);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

TEST_F(AttendanceScreenTest, RegisterWaitsForAFixAndAPlaceWhateverTheLocationDid)
{
    UserDefaults::standardUserDefaults().set(rememberedKey, Value("外勤签到"));

    // The location fails: the wait ends, the free function applies, but there is nothing to record.
    LocationDevice::shared().setFailing(LocationError { LocationError::Code::Network, "no signal" });
    auto failed = open<QXBDRegisterAttendanceViewController>(menuChannel);
    EXPECT_TRUE(failed->updateUserLocationDone());
    EXPECT_EQ(buttonTitle(failed->functionChooseButton()), "外勤签到");
    EXPECT_FALSE(failed->registerButton()->isEnabled());
    EXPECT_FALSE(failed->locationAmendButton()->isEnabled());
    EXPECT_FALSE(pressRegister(*failed));

    // A fix whose place cannot be named still records nothing; the named place enables it.
    Geocoder::shared().setFailing(true);
    LocationDevice::shared().setCoordinate(office);
    pass();
    EXPECT_NE(failed->locationCoordinate().latitude, 0);
    EXPECT_FALSE(failed->registerPlaceName());
    EXPECT_FALSE(failed->registerButton()->isEnabled());
    Geocoder::shared().setFailing(false);
    LocationDevice::shared().setCoordinate(MapGeometry::coordinateAtDistance(office, 30, 90));
    pass();
    ASSERT_TRUE(failed->registerPlaceName());
    EXPECT_TRUE(failed->registerButton()->isEnabled());
    closeEverything();

    // The location never answers: the rows are used once the wait is over, and the first fix
    // enables the button.
    LocationDevice::shared().reset();
    auto silent = open<QXGDRegisterAttendanceViewController>(menuChannel);
    EXPECT_EQ(buttonTitle(silent->functionChooseButton()), "");
    pass(QXRegisterAttendanceViewController::configurationWaitLimit);
    EXPECT_FALSE(showsNoFunctionAlert());
    EXPECT_EQ(buttonTitle(silent->functionChooseButton()), "外勤签到");
    EXPECT_FALSE(silent->registerButton()->isEnabled());
    LocationDevice::shared().setCoordinate(office);
    pass();
    EXPECT_TRUE(silent->registerButton()->isEnabled());
}

TEST_F(AttendanceScreenTest, ARowThatNeedsTheOpenRecordStaysOffUntilTheLookUpAnswers)
{
    LocationDevice::shared().setCoordinate(office);

    // The server answers the look-up with an error: the row stays undecided.
    server.setCannedAnswer({ "getListFormData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"记录查询暂停"}})", {} });
    auto refused = open<QXBDRegisterAttendanceViewController>(menuChannel, officeRowId);
    auto alert = alertTitled("配置信息获取失败");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "记录查询暂停");
    EXPECT_EQ(buttonTitle(refused->registerButton()), "");
    EXPECT_FALSE(refused->registerButton()->isEnabled());
    EXPECT_FALSE(pressRegister(*refused));
    closeEverything();

    // The server says it succeeded with rows that are no list: the answer is told as unreadable,
    // once, and the row stays undecided too, instead of offering a check-in beside an open record.
    shown.alerts.clear();
    server.setCannedAnswer({ "getListFormData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":true,"data":{"Id":"rec-1"}}})", {} });
    auto unread = open<QXBDRegisterAttendanceViewController>(menuChannel, officeRowId);
    EXPECT_TRUE(passUntil([&] { return !shown.alerts.empty(); }));
    EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unreadableAnswerTitle });
    EXPECT_FALSE(alertTitled("配置信息获取失败"));
    EXPECT_FALSE(unread->functionState().isDecided());
    EXPECT_EQ(buttonTitle(unread->registerButton()), "");
    EXPECT_FALSE(unread->registerButton()->isEnabled());
    EXPECT_FALSE(pressRegister(*unread));
    closeEverything();

    // While the look-up is on its way nothing is decided; its answer decides the check-in. The
    // server holds the answer until the test has looked, however slow the machine.
    size_t lookUpsBefore = server.requestsForAction("getListFormData").size();
    server.setFault(devserver::FaultKind::Delay, { "getListFormData", 1, std::chrono::minutes(10) });
    answersHeldBack = 1;
    auto screen = std::make_shared<QXBDRegisterAttendanceViewController>();
    screen->setChannel(Value(menuChannel));
    screen->setConfigInstanceId(Value(officeRowId));
    m_root->presentViewController(screen, false);
    ASSERT_TRUE(passUntil([&] { return screen->registerButton() && screen->updateUserLocationDone() && !screen->functionState().lookupQuery().empty(); }));
    RunLoop::main().advance(0.2);
    EXPECT_FALSE(screen->functionState().isDecided());
    EXPECT_FALSE(screen->registerButton()->isEnabled());
    EXPECT_FALSE(pressRegister(*screen)) << "pressed while the look-up was on its way";
    // (An answer is released only once the server holds it.)
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("getListFormData").size() == lookUpsBefore + 1; })) << "the look-up never reached the server";
    server.releaseHeldAnswers();
    answersHeldBack = 0;
    pass();
    EXPECT_TRUE(screen->functionState().isDecided());
    EXPECT_EQ(buttonTitle(screen->registerButton()), "签到");
    EXPECT_TRUE(screen->registerButton()->isEnabled()) << "inside the fence";
}

// A check-in that the server may have stored (its answer lost, or answered with an error page),
// whether it stored it or not: one tap, one message, the sender's, and never "提交失败" beside it;
// the screen reads its state again, so a stored check-in is offered its check-out and one that was
// not stored its check-in again.
TEST_F(AttendanceScreenTest, ACheckInThatMayHaveBeenStoredIsToldOnceAndTheScreenReadsItsStateAgain)
{
    LocationDevice::shared().setCoordinate(office);
    struct Case {
        const char* name;
        devserver::FaultKind fault;
        const char* notice;
        const char* buttonAfter;
    } cases[] = {
        { "answered with an error page", devserver::FaultKind::ServerError, "服务器错误，HTTP状态码：500", "签到" },
        { "its connection dropped before it was stored", devserver::FaultKind::DropConnection, QXInternetConnecter::unknownOutcomeTitle, "签到" },
        { "stored, its answer lost", devserver::FaultKind::DropAfterStoring, QXInternetConnecter::unknownOutcomeTitle, "签退" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = open<QXBDRegisterAttendanceViewController>(menuChannel, officeRowId);
        ASSERT_TRUE(passUntil([&] { return screen->functionState().isDecided() && screen->registerButton()->isEnabled(); }));
        ASSERT_EQ(buttonTitle(screen->registerButton()), "签到");
        size_t lookUps = server.requestsForAction("getListFormData").size();
        server.setFault(c.fault, { "saveFormData", 1 });
        shown.alerts.clear();
        screen->registerButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
        ASSERT_TRUE(passUntil([&] { return !shown.alerts.empty() && screen->presentedViewController() == nullptr; }))
            << ::testing::PrintToString(shown.alerts);
        ASSERT_TRUE(passUntil([&] { return server.requestsForAction("getListFormData").size() > lookUps && screen->functionState().isDecided(); }))
            << "the screen read its state again";
        pass();
        EXPECT_EQ(shown.alerts, std::vector<std::string> { c.notice });
        EXPECT_TRUE(screenAlertTexts().empty()) << ::testing::PrintToString(screenAlertTexts());
        EXPECT_EQ(buttonTitle(screen->registerButton()), c.buttonAfter);
        server.clearFaults();
        closeEverything();
    }
}

TEST_F(AttendanceScreenTest, TheClockRunsFromTheServerTimeOrElseTheDeviceTime)
{
    LocationDevice::shared().setCoordinate(office);
    struct Case {
        const char* name;
        std::optional<std::string> serverTime;
        bool serverFails;
        // The clock's start, or empty for the device's time.
        const char* expected;
    } cases[] = {
        { "the server's time", "2026/03/04 08:00:00", false, "2026-03-04 08:00:00" },
        { "a time in another format", "2026-03-04 08:00:00", false, "" },
        { "no time at all", "下午三点", false, "" },
        { "an empty time", "", false, "" },
        { "a server error", std::nullopt, true, "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setServerTime(c.serverTime);
        if (c.serverFails)
            server.setFault(devserver::FaultKind::ServerError, { "getServerTime", -1 });
        Date opened = Date::now();
        auto screen = open<QXGDRegisterAttendanceViewController>(personalChannel);
        ASSERT_TRUE(screen->serverDate());
        ASSERT_TRUE(screen->timeLabel());
        if (*c.expected) {
            auto start = Date::parse(c.expected, "yyyy-MM-dd HH:mm:ss");
            ASSERT_TRUE(start);
            EXPECT_NEAR(screen->serverDate()->timeIntervalSince(*start), 1, 1.5);
        } else {
            EXPECT_NEAR(screen->serverDate()->timeIntervalSince(opened), 1, 1.5);
        }
        // Every tick adds one second, and the record's time follows.
        Date before = *screen->serverDate();
        RunLoop::main().advance(3);
        EXPECT_DOUBLE_EQ(screen->serverDate()->timeIntervalSince(before), 3);
        EXPECT_EQ(screen->registerTime(), screen->serverDate()->format("yyyy-MM-dd HH:mm:ss"));
        EXPECT_NE(screen->timeLabel()->attributedText()->string().find(screen->serverDate()->format("HH:mm:ss")), std::string::npos);
        server.clearFaults();
        closeEverything();
    }
}

TEST_F(AttendanceScreenTest, TheLayoutFollowsTheScreenHeightAndTheDateLineNamesTheWeekday)
{
    LocationDevice::shared().setCoordinate(office);
    struct Case {
        double height;
        double actionWindow;
        double timeRow;
        double button;
        double buttonTop;
    } cases[] = {
        { 480, 150, 40, 70, 50 },
        { 568, 210, 40, 130, 50 },
        { 667, 230, 50, 130, 60 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.height);
        Screen::mainScreen().setSize(Size(320, c.height));
        auto screen = open<QXBDRegisterAttendanceViewController>(personalChannel);
        ASSERT_TRUE(screen->registerButton());
        auto window = screen->registerButton()->superview();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->frame(), Rect(0, c.height - c.actionWindow, 320, c.actionWindow));
        EXPECT_EQ(screen->registerButton()->frame(), Rect((320 - c.button) / 2, c.buttonTop, c.button, c.button));
        EXPECT_EQ(screen->registerButton()->cornerRadius(), c.button / 2);
        EXPECT_EQ(screen->timeLabel()->frame(), Rect(160 + 35, 0, 160 - 38, c.timeRow));
        EXPECT_EQ(screen->functionChooseButton()->frame(), Rect(0, c.actionWindow - c.timeRow, 320, c.timeRow));
        // The place bar stands on the action window and the map ends on the bar.
        Rect bar = screen->locationAmendButton()->frame();
        EXPECT_EQ(bar.maxY(), c.height - c.actionWindow);
        EXPECT_GT(bar.height(), 10);
        EXPECT_EQ(std::static_pointer_cast<QXRegisterAttendanceViewController>(screen)->mapView()->frame(), Rect(0, 64, 320, bar.minY() - 64));
        closeEverything();
    }
    Screen::mainScreen().setSize(Size(320, 568));

    // 2026-03-01 was a Sunday.
    const char* weekdays[] = { "星期天", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六" };
    for (int day = 1; day <= 7; ++day) {
        std::string date = "2026-03-0" + std::to_string(day);
        auto parsed = Date::parse(date + " 23:59:59", "yyyy-MM-dd HH:mm:ss");
        ASSERT_TRUE(parsed);
        EXPECT_EQ(QXRegisterAttendanceViewController::dateLineMarkup(*parsed), std::string("<gray>") + weekdays[day - 1] + "</gray> " + date);
    }
}

TEST_F(AttendanceScreenTest, AFixWithoutAKnownAddressRegistersWithAnEmptyPlaceAndTheScreenSaysWhy)
{
    UserDefaults::standardUserDefaults().set(rememberedKey, Value("外勤签到"));
    LocationDevice::shared().setCoordinate(office);
    // The gazetteer knows nothing within 20 km of the office.
    Geocoder::shared().setPlaces({ { "北京站", "北京市", "北京市", "东城区", "", "毛家湾胡同", "13号", "100005", "交通设施", { 39.9029, 116.4270 } } });
    auto check = [&](const std::shared_ptr<QXRegisterAttendanceViewController>& screen) {
        ASSERT_TRUE(passUntil([&] { return screen->registerPlaceName().has_value(); })) << "the look-up has answered";
        EXPECT_EQ(*screen->registerPlaceName(), "");
        auto place = screen->locationPlaceNameLabel()->attributedText();
        ASSERT_TRUE(place);
        EXPECT_EQ(place->string(), std::string("[位置]\n") + QXRegisterAttendanceViewController::noAddressText);
        EXPECT_TRUE(screen->registerButton()->isEnabled()) << "the record's position is what matters";
        EXPECT_EQ(screen->errorConsoleLabel()->text(), "");
    };
    auto amap = open<QXGDRegisterAttendanceViewController>(menuChannel);
    check(amap);
    closeEverything();
    auto baidu = open<QXBDRegisterAttendanceViewController>(menuChannel);
    check(baidu);
    // The record form takes the empty place with the position. Without extra fields it stores the
    // record at once and closes, so it is looked at as the press brings it up.
    server.clearRequests();
    baidu->registerButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
    auto form = std::dynamic_pointer_cast<QXRegisterMessageViewController>(baidu->presentedViewController());
    ASSERT_TRUE(form) << "the press brought up no record form";
    EXPECT_EQ(form->registerPlaceName(), "");
    EXPECT_NE(form->latitude(), 0);
    // The record is stored with the empty place and the position, and the form has closed.
    ASSERT_TRUE(passUntil([&] { return !server.requestsForAction("saveFormData").empty(); }));
    pass();
    auto saves = server.requestsForAction("saveFormData");
    ASSERT_EQ(saves.size(), 1u);
    Value stored = Value::fromJSON(saves[0].field("JsonFormData"));
    EXPECT_EQ(stored.get("CheckInPlace"), Value(""));
    EXPECT_NEAR(stored.get("CheckInLatitude").doubleValue(), form->latitude(), 1e-6);
    EXPECT_NE(stored.get("CheckInLongitude").doubleValue(), 0);
    EXPECT_NE(std::dynamic_pointer_cast<QXRegisterMessageViewController>(baidu->presentedViewController()), form);
    EXPECT_FALSE(alertTitled("提交失败"));
}

TEST_F(AttendanceScreenTest, AFailedAddressLookUpKeepsTheButtonOffAndTheMapSaysWhy)
{
    UserDefaults::standardUserDefaults().set(rememberedKey, Value("外勤签到"));
    LocationDevice::shared().setCoordinate(office);
    // The look-up itself fails: nothing is recorded yet, and the map says why the button is off.
    Geocoder::shared().setFailing(true);
    for (bool baidu : { true, false }) {
        SCOPED_TRACE(baidu ? "Baidu" : "AMap");
        std::shared_ptr<QXRegisterAttendanceViewController> screen;
        if (baidu)
            screen = open<QXBDRegisterAttendanceViewController>(menuChannel);
        else
            screen = open<QXGDRegisterAttendanceViewController>(menuChannel);
        ASSERT_TRUE(passUntil([&] { return screen->registerButton() && screen->updateUserLocationDone(); }));
        pass();
        EXPECT_FALSE(screen->registerPlaceName());
        EXPECT_FALSE(screen->registerButton()->isEnabled());
        EXPECT_EQ(screen->errorConsoleLabel()->text(), QXRegisterAttendanceViewController::addressLookupFailedText);
        EXPECT_TRUE(screen->errorConsoleLabel()->superview());
        closeEverything();
    }
}

TEST_F(AttendanceScreenTest, ALateLookUpAnswerOfAnotherRowWithTheSameQuestionDecidesNothing)
{
    // 总部定点签到 and 外出登记 ask the same question of the record form: the first row's answer, held
    // back, says there is an open record; the second row's look-up is refused.
    UserDefaults::standardUserDefaults().set(rememberedKey, Value("总部定点签到"));
    LocationDevice::shared().setCoordinate(office);
    server.setFault(devserver::FaultKind::Delay, { "getListFormData", 1, std::chrono::minutes(10) });
    answersHeldBack = 1;
    server.setCannedAnswer({ "getListFormData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":true,"data":[{"Id":"rec-other"}]}})", {} });
    server.setCannedAnswer({ "getListFormData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"记录查询暂停"}})", {} });
    auto screen = open<QXBDRegisterAttendanceViewController>(menuChannel);
    ASSERT_TRUE(passUntil([&] { return server.requestsForAction("getListFormData").size() == 1; }));
    auto& rows = screen->configDatas();
    auto errand = std::ranges::find_if(rows, [](auto& row) { return row.name() == "外出登记"; });
    ASSERT_NE(errand, rows.end());
    screen->chooseFunction(static_cast<size_t>(errand - rows.begin()));
    ASSERT_TRUE(passUntil([&] { return alertTitled("配置信息获取失败") != nullptr; }));
    EXPECT_EQ(buttonTitle(screen->functionChooseButton()), "外出登记");
    EXPECT_EQ(screen->functionState().lookupQuery().empty(), false);

    server.releaseHeldAnswers();
    answersHeldBack = 0;
    pass(2);
    EXPECT_FALSE(screen->functionState().isDecided()) << "the answer was for 总部定点签到";
    EXPECT_EQ(screen->functionState().registerFormInstanceId(), "");
    EXPECT_EQ(buttonTitle(screen->registerButton()), "");
    EXPECT_FALSE(screen->registerButton()->isEnabled());
}

TEST_F(AttendanceScreenTest, TheBaiduScreenLocatesFromItsCreationAndTheListKeepsItsIndicatorInset)
{
    MapKitCallLog::shared().clear();
    LocationDevice::shared().setCoordinate(office);
    auto made = std::make_shared<QXBDRegisterAttendanceViewController>();
    EXPECT_EQ(MapKitCallLog::shared().entriesWithPrefix("BMKLocationService start"), (std::vector<std::string> { "BMKLocationService start distanceFilter=10" }));
    made.reset();

    // The server's time is slow to come: the fix found meanwhile is the screen's once its views are
    // there.
    server.setFault(devserver::FaultKind::Delay, { "getServerTime", 1, std::chrono::milliseconds(1500) });
    auto screen = std::make_shared<QXBDRegisterAttendanceViewController>();
    screen->setChannel(Value(menuChannel));
    m_root->presentViewController(screen, false);
    ASSERT_TRUE(passUntil([&] { return screen->registerButton() != nullptr; }, 120));
    ASSERT_TRUE(passUntil([&] { return screen->registerPlaceName().has_value(); }));
    EXPECT_TRUE(screen->updateUserLocationDone());
    EXPECT_NEAR(screen->locationCoordinate().latitude, CoordinateTransform::wgs84ToBd09(office).latitude, 1e-6);

    // Several rows and nothing remembered: the list opens, with its scroll indicator 3 points into
    // the right edge.
    ASSERT_TRUE(passUntil([&] { return listShown(*screen); }));
    EXPECT_EQ(screen->functionListView()->scrollIndicatorInsets(), (EdgeInsets { 0, 0, 0, -3 }));
}

// MARK: The record form

namespace {

class AttendanceRecordFormTest : public AttendanceScreenTest {
protected:
    std::shared_ptr<QXRegisterMessageViewController> presentForm(Value row, bool checkIn, const std::string& recordId = {},
        std::shared_ptr<QXFormTemplateModel> formTemplate = nullptr)
    {
        auto form = std::make_shared<QXRegisterMessageViewController>();
        form->setTitle("签到附加信息编辑");
        form->setFunctionConfigData(AttendanceConfigRecord(row));
        form->setRegisterFormTplId("tpl-attendance");
        form->setRegisterFormInstanceId(recordId);
        form->setRegisterFormTplModel(std::move(formTemplate));
        form->setRegisterTime("2026-03-04 08:00:00");
        form->setRegisterPlaceName("上海市徐汇区漕溪北路88号");
        form->setLatitude(31.192686);
        form->setLongitude(121.448532);
        form->setIsNeedSignOut(true);
        form->setSignOutStatus(checkIn);
        form->setSubmitDoneBlock([this] { ++m_stored; });
        form->setSubmitUnknownBlock([this] { ++m_readAgain; });
        m_root->presentViewController(form, false);
        // The template is packaged off the main queue: the load ends when its fields are there, or
        // when the form has given up.
        EXPECT_TRUE(waitFor([&] { return m_root->presentedViewController() != form || !form->formDataProcessor()->formDicWithFieldId()->empty(); }));
        return form;
    }

    struct TemplateField {
        const char* id;
        int controlType;
        bool required;
        const char* validation = nullptr;
    };
    // A template of the record form's fields with the given control types, required flags and
    // validation rules. A field of the server's record form keeps its name there, so that the server
    // stores what the form sends (it refuses a field its template lacks).
    static std::shared_ptr<QXFormTemplateModel> formTemplate(const std::vector<TemplateField>& fields)
    {
        static const std::map<std::string, std::string> serverNames { { "f-att-user-id", "EmployeeId" }, { "f-att-user-name", "EmployeeName" },
            { "f-att-in-time", "CheckInTime" }, { "f-att-in-place", "CheckInPlace" }, { "f-att-in-latitude", "CheckInLatitude" },
            { "f-att-in-longitude", "CheckInLongitude" }, { "f-att-status", "CheckOutStatus" }, { "f-att-out-time", "CheckOutTime" },
            { "f-att-out-place", "CheckOutPlace" }, { "f-att-out-latitude", "CheckOutLatitude" }, { "f-att-out-longitude", "CheckOutLongitude" },
            { "f-att-reason", "Reason" }, { "f-att-note", "Note" } };
        Value list = Value::array();
        for (auto& [id, controlType, required, validation] : fields) {
            auto known = serverNames.find(id);
            Value field = Value::dictionary({ { "Id", id }, { "EntityFormId", "tpl-attendance" }, { "Caption", std::string("字段") + id },
                { "FieldName", known != serverNames.end() ? known->second : std::string("Field_") + id }, { "ControlTypes", controlType },
                { "GroupName", "考勤" } });
            if (required)
                field.set("Nullable", false);
            if (validation)
                field.set("ValidateString", validation);
            list.append(field);
        }
        return QXBaseModel::modelWithDicData<QXFormTemplateModel>(
            Value::dictionary({ { "Id", "tpl-attendance" }, { "name", "签到记录" }, { "version", 1 }, { "fields", list }, { "subEntityForm", Value::array() } }));
    }

    std::string busyNotice() const
    {
        for (auto screen = std::static_pointer_cast<ViewController>(m_root); screen; screen = screen->presentedViewController()) {
            if (auto hud = QXProgressHUDView::HUDForView(*screen->view()))
                return hud->labelText();
        }
        return {};
    }

    int m_stored { 0 };
    int m_readAgain { 0 };
    // Answers the question a failure case made the sender ask, once it has been asked.
    std::function<void()> whenAsked;
};

} // namespace

// However loading or saving the record fails, the form closes and the tap gets one message: the
// form's "提交失败" where the sender has said nothing (a refusal, the time-out), else the sender's
// own notice alone. A save that may have been stored asks the caller to read its state again.
TEST_F(AttendanceRecordFormTest, ARecordThatCannotBeLoadedOrSavedClosesWithOneMessageAndIsNeverReportedStored)
{
    struct Case {
        const char* name;
        std::function<void(devserver::DevServer&)> fault;
        bool checkIn;
        size_t saves;
        // The save is still on its way when the form gives up on it.
        bool neverAnswers;
        // The one message of the tap: the form's alert as "title|message", or the sender's notice.
        const char* formAlert;
        const char* senderNotice;
        bool readsAgain;
    } cases[] = {
        { "the template cannot be loaded", [](auto& server) { server.setFault(devserver::FaultKind::ServerError, { "getFormTemplate", -1 }); }, true, 0,
            false, nullptr, "服务器错误，HTTP状态码：500", false },
        { "the open record cannot be read", [](auto& server) { server.setFault(devserver::FaultKind::DropConnection, { "getFormData", -1 }); }, false, 0,
            false, nullptr, QXInternetConnecter::networkFailureTitle, false },
        { "the server refuses the save",
            [](auto& server) {
                server.setCannedAnswer({ "saveFormData", -1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"考勤已结账"}})", {} });
            },
            true, 1, false, "提交失败|考勤已结账", nullptr, false },
        { "the save is answered with an error page", [](auto& server) { server.setFault(devserver::FaultKind::ServerError, { "saveFormData", -1 }); }, true,
            1, false, nullptr, "服务器错误，HTTP状态码：500", true },
        { "the save never answers",
            [](auto& server) {
                devserver::FaultRule rule { "saveFormData", -1 };
                rule.delay = std::chrono::milliseconds(2000);
                server.setFault(devserver::FaultKind::Delay, rule);
            },
            true, 1, true, "提交失败|服务器没有应答，请稍后查看记录是否已保存", nullptr, false },
    };
    Value row = configurationRow(officeRowId);
    ASSERT_TRUE(row.isDictionary());
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_stored = 0;
        m_readAgain = 0;
        shown.alerts.clear();
        server.clearRequests();
        c.fault(server);
        auto form = presentForm(row, c.checkIn, c.checkIn ? std::string() : "rec-open");
        if (c.neverAnswers) {
            ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("saveFormData").empty(); }));
            RunLoop::main().advance(0.5);
            EXPECT_EQ(busyNotice(), QXRegisterMessageViewController::busyNotice) << "the picture and the notice wait for the answer";
            EXPECT_EQ(m_root->presentedViewController(), form);
            RunLoop::main().advance(QXRegisterMessageViewController::saveTimeLimit);
        }
        pass();
        EXPECT_EQ(m_root->presentedViewController(), nullptr) << "the user is not left under the picture";
        EXPECT_EQ(screenAlertTexts(), c.formAlert ? std::vector<std::string> { c.formAlert } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, c.senderNotice ? std::vector<std::string> { c.senderNotice } : std::vector<std::string> {});
        EXPECT_EQ(busyNotice(), "");
        EXPECT_EQ(server.requestsForAction("saveFormData").size(), c.saves);
        EXPECT_EQ(m_readAgain, c.readsAgain ? 1 : 0);
        // A late answer of the abandoned save changes nothing.
        pass(3);
        EXPECT_EQ(m_stored, 0);
        server.clearFaults();
        server.clearCannedAnswers();
        closeEverything();
    }
}

TEST_F(AttendanceRecordFormTest, TheRequiredCheckStopsTheSaveAndOnlyTheShownFormStaysOpen)
{
    auto fields = [] { return formTemplate({ { "f-att-user-name", 0, false }, { "f-att-reason", 12, true }, { "f-att-note", 1, false } }); };
    struct Case {
        const char* name;
        const char* extraFields;
        bool staysOpen;
    } cases[] = {
        { "without extra fields the picture goes", "", false },
        { "with extra fields the form stays", "外出事由{f-att-reason}备注{f-att-note}", true },
    };
    Value row = configurationRow(errandRowId);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_stored = 0;
        shown.alerts.clear();
        Value changed = row.copy();
        changed.set("签到信息存储配置-签到附加信息字段", c.extraFields);
        auto form = presentForm(changed, true, {}, fields());
        pass();
        if (c.staysOpen) {
            ASSERT_EQ(form->extraFields().size(), 2u);
            form->submitButtonClicked();
            pass();
        }
        ASSERT_EQ(shown.alerts.size(), 1u);
        EXPECT_NE(shown.alerts[0].find("必填项[字段f-att-reason]未填写"), std::string::npos) << shown.alerts[0];
        EXPECT_EQ(m_root->presentedViewController() == form, c.staysOpen);
        EXPECT_EQ(busyNotice(), "");
        EXPECT_TRUE(server.requestsForAction("saveFormData").empty());
        EXPECT_EQ(m_stored, 0);
        closeEverything();
    }
}

TEST_F(AttendanceRecordFormTest, AnInvalidValueIsNamedOnceAndTheRecordIsStillStored)
{
    // Without extra fields the written place breaks its field's rule; with them, the typed note does.
    struct Case {
        const char* name;
        const char* extraFields;
        std::vector<TemplateField> fields;
        const char* invalidField;
    } cases[] = {
        { "the invisible form", "", { { "f-att-user-name", 0, false }, { "f-att-in-place", 0, false, "/^\\d+$/::只能填写数字" } }, "字段f-att-in-place" },
        { "the shown form", "外出事由{f-att-reason}备注{f-att-note}",
            { { "f-att-reason", 0, false }, { "f-att-note", 0, false, "/^\\d+$/::只能填写数字" } }, "字段f-att-note" },
    };
    Value row = configurationRow(errandRowId);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_stored = 0;
        shown.alerts.clear();
        server.clearRequests();
        Value changed = row.copy();
        changed.set("签到信息存储配置-签到附加信息字段", c.extraFields);
        auto form = presentForm(changed, true, {}, formTemplate(c.fields));
        pass();
        if (*c.extraFields) {
            ASSERT_EQ(form->extraFields().size(), 2u);
            form->extraFields()[1]->setValue(Value("见客户"));
            shown.alerts.clear();
            form->submitButtonClicked();
        }
        pass();
        auto named = std::count_if(shown.alerts.begin(), shown.alerts.end(), [](auto& alert) { return alert.find("数据输入不合法") != std::string::npos; });
        EXPECT_EQ(named, 1) << ::testing::PrintToString(shown.alerts);
        EXPECT_NE(::testing::PrintToString(shown.alerts).find(c.invalidField), std::string::npos);
        // The save goes on with the value as it is.
        EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u);
        EXPECT_EQ(m_root->presentedViewController(), nullptr);
        EXPECT_EQ(busyNotice(), "");
        EXPECT_EQ(m_stored, 1);
        shown.alerts.clear();
        closeEverything();
    }
}

TEST_F(AttendanceRecordFormTest, AnExtraFieldWithoutACellOfItsOwnGetsTheLabelCell)
{
    // Control types 14 and 20 have no cell; a field that is never shown and an id the form lacks
    // give no row.
    Value row = configurationRow(errandRowId).copy();
    row.set("签到信息存储配置-签到附加信息字段", "{f-choice}{f-never}{f-unknown}{f-missing}{f-text}{f-odd}");
    auto form = presentForm(row, true, {},
        formTemplate({ { "f-choice", 12, false }, { "f-never", 5, false }, { "f-unknown", 14, false }, { "f-text", 0, false }, { "f-odd", 20, false } }));
    pass();
    m_window->layoutNow();
    auto table = tableView(*form);
    ASSERT_TRUE(table);
    std::vector<std::string> cells;
    for (long index = 0; index < table->numberOfRowsInSection(0); ++index) {
        auto cell = table->cellForRow(IndexPath(index, 0));
        cells.push_back(cell ? cell->className() : "none");
    }
    EXPECT_EQ(cells, (std::vector<std::string> { "QXFormChooseFieldCell", "QXFormLabelFieldCell", "QXFormInputFieldCell", "QXFormLabelFieldCell" }));
}

// With extra fields shown, a save that stored nothing keeps the form and what was typed, with one
// message at most: the server's refusal under "提交失败", nothing beside the sender's own (here the
// mobile-data question the user answered 取消). A save that may have been stored closes the form, as
// the invisible one does, for the caller to read its state again.
TEST_F(AttendanceRecordFormTest, AFailedSaveOfShownExtraFieldsKeepsTheFormAndWhatWasTypedUnlessItMayBeStored)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        // The form's alert as "title|message", none where it adds nothing.
        const char* formAlert;
        const char* senderNotice;
        bool kept;
    } cases[] = {
        { "refused by the server",
            [this] {
                server.setCannedAnswer(
                    { "saveFormData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"外出事由过长"}})", {} });
            },
            "提交失败|外出事由过长", nullptr, true },
        { "not sent: mobile data refused",
            [this] {
                Reachability::setDeviceStatus(NetworkStatus::ReachableViaWWAN);
                whenAsked = [this] {
                    answerQuestion(0);
                    Reachability::setDeviceStatus(NetworkStatus::ReachableViaWiFi);
                };
            },
            nullptr, nullptr, true },
        { "answered with an error page", [this] { server.setFault(devserver::FaultKind::ServerError, { "saveFormData", 1 }); }, nullptr,
            "服务器错误，HTTP状态码：500", false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_stored = 0;
        m_readAgain = 0;
        server.clearRequests();
        auto form = presentForm(configurationRow(errandRowId), true);
        pass();
        ASSERT_EQ(form->extraFields().size(), 2u);
        form->extraFields()[0]->setValue(Value("拜访客户"));
        form->extraFields()[1]->setValue(Value("见客户王总"));

        shown.alerts.clear();
        c.fail();
        form->submitButtonClicked();
        if (whenAsked) {
            ASSERT_TRUE(waitFor([&] { return !shown.openQuestions.empty(); }));
            std::exchange(whenAsked, nullptr)();
        }
        pass();
        EXPECT_EQ(screenAlertTexts(), c.formAlert ? std::vector<std::string> { c.formAlert } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, c.senderNotice ? std::vector<std::string> { c.senderNotice } : std::vector<std::string> {});
        EXPECT_EQ(busyNotice(), "");
        EXPECT_EQ(m_stored, 0);
        if (!c.kept) {
            EXPECT_EQ(m_root->presentedViewController(), nullptr);
            EXPECT_EQ(m_readAgain, 1);
            closeEverything();
            continue;
        }
        EXPECT_EQ(m_root->presentedViewController(), form);
        EXPECT_EQ(m_readAgain, 0);
        EXPECT_EQ(form->extraFields()[0]->value(), Value("拜访客户"));
        EXPECT_EQ(form->extraFields()[1]->value(), Value("见客户王总"));

        // The second press stores what was typed, with the check-in's own fields.
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        form->submitButtonClicked();
        pass();
        EXPECT_EQ(m_root->presentedViewController(), nullptr);
        EXPECT_EQ(m_stored, 1);
        auto saves = server.requestsForAction("saveFormData");
        ASSERT_FALSE(saves.empty());
        Value stored = Value::fromJSON(saves.back().field("JsonFormData"));
        EXPECT_EQ(stored.get("Reason"), Value("拜访客户"));
        EXPECT_EQ(stored.get("Note"), Value("见客户王总"));
        EXPECT_EQ(stored.get("CheckInTime"), Value("2026-03-04 08:00:00"));
        EXPECT_EQ(stored.get("CheckOutStatus"), Value("未签退"));
        closeEverything();
    }
}
