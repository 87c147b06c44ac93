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
#include "net/QXServerAlertHold.h"
#include "platform/base/FileSystem.h"
#include "platform/base/UserDefaults.h"
#include "platform/maps/BMKMapView.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/MapKitCallLog.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/LocationDevice.h"
#include "platform/maps/MapGeometry.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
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
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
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

    // The head-office function's screen whose next action is the one named, a check-in or check-out
    // made first where the server's open record says otherwise.
    std::shared_ptr<QXBDRegisterAttendanceViewController> openWithNextAction(const std::string& action)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto screen = open<QXBDRegisterAttendanceViewController>(menuChannel, officeRowId);
            if (!passUntil([&] { return screen->functionState().isDecided() && screen->registerButton()->isEnabled(); }))
                return nullptr;
            if (buttonTitle(screen->registerButton()) == action)
                return screen;
            screen->registerButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
            if (!passUntil([&] { return m_root->presentedViewController() == nullptr; }))
                return nullptr;
            closeEverything();
        }
        return nullptr;
    }

    // How many open records of the user the server holds for the head-office function.
    size_t openRecordCount()
    {
        AttendanceFunctionState state;
        auto user = session->currentUser();
        state.apply(AttendanceConfigRecord(configurationRow(officeRowId)), user->userRealName().stringValue(), user->userId().stringValue());
        std::optional<size_t> count;
        QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(),
            Value::dictionary({ { "action", "getListFormData" }, { "formTplId", state.registerFormTplId() }, { "queryKey", state.lookupQuery() } }),
            [&](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) { count = outcome.success() ? answer.envelope->data().count() : 99; });
        EXPECT_TRUE(waitFor([&] { return count.has_value(); }));
        return count.value_or(99);
    }

    // The text of the HUD on screen, whichever screen it is on; empty without one.
    std::string hudText() const
    {
        for (auto screen = std::static_pointer_cast<ViewController>(m_root); screen; screen = screen->presentedViewController()) {
            if (auto hud = QXProgressHUDView::HUDForView(*screen->view()))
                return hud->labelText();
        }
        return {};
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

// A device without a position: while the rows and a position may still come, a wheel turns in the
// button and nothing is said; once the location has failed or the wait is over, the map says that
// no position can be had, and no fence is measured from nowhere. The place bar, without a place,
// stands nowhere. A fix then enables the button.
TEST_F(AttendanceScreenTest, WithoutAPositionTheScreenSaysSoAndMeasuresNoFence)
{
    struct Case {
        const char* name;
        bool failing;
    } cases[] = {
        { "the device never answers", false },
        { "the device fails to locate", true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocationDevice::shared().reset();
        if (c.failing)
            LocationDevice::shared().setFailing(LocationError { LocationError::Code::Network, "no signal" });
        auto screen = open<QXBDRegisterAttendanceViewController>(menuChannel, officeRowId);
        ASSERT_TRUE(screen->registerButton());
        if (!c.failing) {
            EXPECT_TRUE(screen->waitingIndicator()->isAnimating());
            EXPECT_FALSE(screen->waitingIndicator()->isHidden());
            EXPECT_EQ(screen->errorConsoleLabel()->text(), "");
            EXPECT_FALSE(screen->registerButton()->isEnabled());
            pass(QXRegisterAttendanceViewController::configurationWaitLimit);
        }
        ASSERT_TRUE(passUntil([&] { return screen->functionState().isDecided(); }));
        pass();
        EXPECT_EQ(buttonTitle(screen->registerButton()), "签到");
        EXPECT_FALSE(screen->registerButton()->isEnabled());
        EXPECT_EQ(screen->errorConsoleLabel()->text(), "*无法获取地理位置，暂不能签到");
        EXPECT_TRUE(screen->errorConsoleLabel()->superview());
        EXPECT_FALSE(screen->waitingIndicator()->isAnimating());
        EXPECT_TRUE(screen->locationAmendButton()->isHidden());
        EXPECT_FALSE(pressRegister(*screen));

        LocationDevice::shared().setCoordinate(office);
        ASSERT_TRUE(passUntil([&] { return screen->registerPlaceName().has_value(); }));
        pass();
        EXPECT_EQ(screen->errorConsoleLabel()->text(), "");
        EXPECT_TRUE(screen->registerButton()->isEnabled()) << "inside the fence";
        EXPECT_FALSE(screen->locationAmendButton()->isHidden());
        closeEverything();
    }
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

// A check-in or check-out whose answer goes astray is told as the server holds it, in one message a
// tap. An action that the state read again shows stored is told as stored ("签到成功", "签退成功")
// without the sender's "提交结果未知", and the screen closes as after any success; one that it shows
// not stored leaves the sender's notice as the message and the button as it was; a state that cannot
// be read is said in one alert, the button off and the reason on the map. A state answered as a null
// list is such a state: no rows there is no proof that the check-in was not stored, and a button
// offering 签到 again would make a second open check-in.
TEST_F(AttendanceScreenTest, AnActionWhoseAnswerGoesAstrayIsToldAsTheServerHoldsIt)
{
    LocationDevice::shared().setCoordinate(office);
    enum class StateRead {
        Answers,
        Fails,
        AnswersNull,
    };
    struct Case {
        const char* name;
        bool checkOut;
        devserver::FaultKind fault;
        StateRead read;
        // What the user is told: the sender's notices, the screen's alerts, the checkmark.
        std::vector<std::string> notices;
        std::vector<std::string> screenAlerts;
        const char* checkmark;
        const char* buttonAfter;
        bool enabledAfter;
        const char* errorText;
        bool closes;
        // The user's open records on the server afterwards.
        size_t openRecords;
    } cases[] = {
        { "a check-in answered with an error page", false, devserver::FaultKind::ServerError, StateRead::Answers, { "服务器错误，HTTP状态码：500" }, {}, "", "签到", true,
            "", false, 0 },
        { "a check-in dropped before it was stored", false, devserver::FaultKind::DropConnection, StateRead::Answers, { QXInternetConnecter::unknownOutcomeTitle }, {}, "",
            "签到", true, "", false, 0 },
        { "a check-in stored, its answer lost", false, devserver::FaultKind::DropAfterStoring, StateRead::Answers, {}, {}, "签到成功", "签退", false, "", true, 1 },
        { "a check-out stored, its answer lost", true, devserver::FaultKind::DropAfterStoring, StateRead::Answers, {}, {}, "签退成功", "签到", false, "", true, 0 },
        { "a check-out dropped before it was stored", true, devserver::FaultKind::DropConnection, StateRead::Answers, { QXInternetConnecter::unknownOutcomeTitle }, {}, "",
            "签退", true, "", false, 1 },
        { "a check-in stored whose state cannot be read", false, devserver::FaultKind::DropAfterStoring, StateRead::Fails, {},
            { std::string(QXInternetConnecter::unknownOutcomeTitle) + "|签到状态读取失败，无法确认这次签到是否已保存" }, "", "签到", false,
            "*签到状态读取失败，暂不能签到", false, 1 },
        { "a check-in stored whose state is answered as a null list", false, devserver::FaultKind::DropAfterStoring, StateRead::AnswersNull, {},
            { std::string(QXInternetConnecter::unknownOutcomeTitle) + "|签到状态读取失败，无法确认这次签到是否已保存" }, "", "签到", false,
            "*签到状态读取失败，暂不能签到", false, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = openWithNextAction(c.checkOut ? "签退" : "签到");
        ASSERT_TRUE(screen);
        server.setFault(c.fault, { "saveFormData", 1 });
        if (c.read == StateRead::Fails)
            server.setFault(devserver::FaultKind::ServerError, { "getListFormData", 1 });
        if (c.read == StateRead::AnswersNull)
            server.setCannedAnswer({ "getListFormData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":true,"message":"","data":null}})", {} });
        shown.alerts.clear();
        shown.checkmarks.clear();
        size_t lookUps = server.requestsForAction("getListFormData").size();
        screen->registerButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
        ASSERT_TRUE(passUntil([&] { return screen->presentedViewController() == nullptr && server.requestsForAction("getListFormData").size() > lookUps; }))
            << "the screen read its state again";
        pass();
        EXPECT_EQ(shown.alerts, c.notices);
        EXPECT_EQ(screenAlertTexts(), c.screenAlerts);
        EXPECT_EQ(hudText(), c.checkmark);
        EXPECT_EQ(buttonTitle(screen->registerButton()), c.buttonAfter);
        EXPECT_EQ(screen->registerButton()->isEnabled(), c.enabledAfter);
        EXPECT_EQ(screen->errorConsoleLabel()->text(), c.errorText);
        EXPECT_FALSE(screen->waitingIndicator()->isAnimating());
        if (!c.enabledAfter) {
            EXPECT_FALSE(pressRegister(*screen)) << "a press of the button that is off brought up the record form";
        }
        pass(QXRegisterAttendanceViewController::closeDelayAfterDone);
        EXPECT_EQ(m_root->presentedViewController() == nullptr, c.closes);
        server.clearFaults();
        server.clearCannedAnswers();
        closeEverything();
        EXPECT_EQ(openRecordCount(), c.openRecords);
    }
}

// A check-in whose save the server holds past the record form's time limit: the form closes, the
// state read then shows no check-in, and while the save may still store it the button stays off,
// the map saying why and a wheel turning in the button. The late answer is told as what it is.
TEST_F(AttendanceScreenTest, ACheckInPastTheFormsTimeLimitIsAwaitedAndToldAsItEnds)
{
    LocationDevice::shared().setCoordinate(office);
    struct Case {
        const char* name;
        // What the server does with the save once it lets it go.
        std::function<void(devserver::DevServer&)> fault;
        std::vector<std::string> notices;
        std::vector<std::string> screenAlerts;
        const char* checkmark;
        const char* buttonAfter;
        bool enabledAfter;
        bool closes;
        size_t openRecords;
    } cases[] = {
        { "stored late", [](auto&) {}, {}, {}, "签到成功", "签到", false, true, 1 },
        { "lost late before it was stored", [](auto& server) { server.setFault(devserver::FaultKind::DropConnection, { "saveFormData", 1 }); },
            { QXInternetConnecter::unknownOutcomeTitle }, {}, "", "签到", true, false, 0 },
        { "refused late",
            [](auto& server) {
                server.setCannedAnswer({ "saveFormData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"考勤已结账"}})", {} });
            },
            {}, { "提交失败|考勤已结账" }, "", "签到", true, false, 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = openWithNextAction("签到");
        ASSERT_TRUE(screen);
        c.fault(server);
        server.setFault(devserver::FaultKind::Delay, { "saveFormData", 1, std::chrono::minutes(10) });
        answersHeldBack = 1;
        shown.alerts.clear();
        shown.checkmarks.clear();
        screen->registerButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
        ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("saveFormData").empty(); }));
        pass();
        EXPECT_NE(screen->presentedViewController(), nullptr) << "the form waits for the answer within its time";
        size_t lookUps = server.requestsForAction("getListFormData").size();
        RunLoop::main().advance(QXRegisterMessageViewController::saveTimeLimit);
        ASSERT_TRUE(passUntil([&] { return screen->presentedViewController() == nullptr && server.requestsForAction("getListFormData").size() > lookUps; }))
            << "the form closed and the screen read its state again";
        pass();
        EXPECT_TRUE(shown.alerts.empty()) << ::testing::PrintToString(shown.alerts);
        EXPECT_TRUE(screenAlertTexts().empty()) << ::testing::PrintToString(screenAlertTexts());
        EXPECT_EQ(hudText(), "");
        EXPECT_FALSE(screen->registerButton()->isEnabled());
        EXPECT_EQ(screen->errorConsoleLabel()->text(), "*签到结果未知，正在等待服务器应答");
        EXPECT_TRUE(screen->waitingIndicator()->isAnimating());

        server.releaseHeldAnswers();
        answersHeldBack = 0;
        ASSERT_TRUE(passUntil([&] { return server.requestsForAction("getListFormData").size() > lookUps + 1 || !shown.checkmarks.empty() || !hudText().empty(); }));
        pass();
        EXPECT_EQ(shown.alerts, c.notices);
        EXPECT_EQ(screenAlertTexts(), c.screenAlerts);
        EXPECT_EQ(hudText(), c.checkmark);
        EXPECT_EQ(buttonTitle(screen->registerButton()), c.buttonAfter);
        EXPECT_EQ(screen->registerButton()->isEnabled(), c.enabledAfter);
        EXPECT_EQ(screen->errorConsoleLabel()->text(), "");
        EXPECT_FALSE(screen->waitingIndicator()->isAnimating());
        pass(QXRegisterAttendanceViewController::closeDelayAfterDone);
        EXPECT_EQ(m_root->presentedViewController() == nullptr, c.closes);
        server.clearFaults();
        server.clearCannedAnswers();
        closeEverything();
        EXPECT_EQ(openRecordCount(), c.openRecords);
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
        form->setSubmitUnknownBlock([this](const QXRegisterMessageViewController::UnknownSave& save) {
            ++m_readAgain;
            m_unknownSaves.push_back(save);
        });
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

    int m_stored { 0 };
    int m_readAgain { 0 };
    // What the form handed over each time it could not tell whether the record was stored.
    std::vector<QXRegisterMessageViewController::UnknownSave> m_unknownSaves;
    // Answers the question a failure case made the sender ask, once it has been asked.
    std::function<void()> whenAsked;
};

} // namespace

// However loading or saving the record fails, the form closes and the tap gets at most one message:
// the form's "提交失败" where the sender has said nothing (a refusal), else the sender's own notice
// alone. A save that may have been stored (its answer unreadable, or none within the time limit)
// asks the caller to read its state again and hands it what the sender said of it, kept off the
// screen until the caller lets it go; the form still hears the answer it stopped waiting for.
TEST_F(AttendanceRecordFormTest, ARecordThatCannotBeLoadedOrSavedClosesWithOneMessageAndIsNeverReportedStored)
{
    struct Case {
        const char* name;
        std::function<void(devserver::DevServer&)> fault;
        bool checkIn;
        size_t saves;
        // The server holds the save past the form's time limit, and lets it go at the end.
        bool answersLate;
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
        { "the save does not answer in time", [](auto& server) { server.setFault(devserver::FaultKind::Delay, { "saveFormData", 1, std::chrono::minutes(10) }); },
            true, 1, true, nullptr, nullptr, true },
    };
    Value row = configurationRow(officeRowId);
    ASSERT_TRUE(row.isDictionary());
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_stored = 0;
        m_readAgain = 0;
        m_unknownSaves.clear();
        shown.alerts.clear();
        server.clearRequests();
        c.fault(server);
        answersHeldBack = c.answersLate ? 1 : 0;
        auto form = presentForm(row, c.checkIn, c.checkIn ? std::string() : "rec-open");
        if (c.answersLate) {
            ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("saveFormData").empty(); }));
            RunLoop::main().advance(0.5);
            EXPECT_EQ(hudText(), QXRegisterMessageViewController::busyNotice) << "the picture and the notice wait for the answer";
            EXPECT_EQ(m_root->presentedViewController(), form);
            RunLoop::main().advance(QXRegisterMessageViewController::saveTimeLimit);
        }
        pass();
        EXPECT_EQ(m_root->presentedViewController(), nullptr) << "the user is not left under the picture";
        EXPECT_EQ(screenAlertTexts(), c.formAlert ? std::vector<std::string> { c.formAlert } : std::vector<std::string> {});
        EXPECT_EQ(hudText(), "");
        EXPECT_EQ(server.requestsForAction("saveFormData").size(), c.saves);
        EXPECT_EQ(m_readAgain, c.readsAgain ? 1 : 0);
        std::vector<std::string> notice = c.senderNotice ? std::vector<std::string> { c.senderNotice } : std::vector<std::string> {};
        if (c.readsAgain) {
            // What the sender said is the caller's to tell once it has read the state.
            ASSERT_EQ(m_unknownSaves.size(), 1u);
            ASSERT_TRUE(m_unknownSaves[0].alerts);
            EXPECT_EQ(m_unknownSaves[0].awaitingAnswer, c.answersLate);
            std::vector<std::string> held;
            for (auto& alert : m_unknownSaves[0].alerts->alerts())
                held.push_back(alert.title);
            EXPECT_EQ(held, notice);
            EXPECT_TRUE(shown.alerts.empty()) << ::testing::PrintToString(shown.alerts);
            m_unknownSaves.clear();
        }
        EXPECT_EQ(shown.alerts, notice);
        // Only a save the form still awaits is heard when it answers: the late answer is a success.
        server.releaseHeldAnswers();
        answersHeldBack = 0;
        pass(3);
        EXPECT_EQ(m_stored, c.answersLate ? 1 : 0);
        EXPECT_EQ(m_readAgain, c.readsAgain ? 1 : 0);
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
        EXPECT_EQ(hudText(), "");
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
        EXPECT_EQ(hudText(), "");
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
        // The caller of a save that may be stored lets the sender's notice go (the record form's own
        // test shows it kept until then).
        m_unknownSaves.clear();
        EXPECT_EQ(screenAlertTexts(), c.formAlert ? std::vector<std::string> { c.formAlert } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, c.senderNotice ? std::vector<std::string> { c.senderNotice } : std::vector<std::string> {});
        EXPECT_EQ(hudText(), "");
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
