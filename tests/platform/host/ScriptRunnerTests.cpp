#include "HostTestSupport.h"

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/host/ScriptRunner.h"
#include "platform/services/URLOpener.h"
#include "platform/maps/LocationDevice.h"
#include "platform/services/Analytics.h"
#include "platform/services/ApplicationState.h"
#include "platform/services/PushRegistration.h"
#include "platform/services/PushRegistrationDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

using namespace qx;

namespace {

// Refuses texts longer than a number of bytes, as a field with a length limit would.
class LengthLimit : public TextFieldDelegate {
public:
    bool textFieldShouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) override
    {
        return field.text().size() - range.length + replacement.size() <= limit;
    }
    size_t limit { 8 };
};

// The error without what a failed step saw on the screen, which follows it after "; ".
std::string whatWentWrong(const std::string& error)
{
    for (const char* seen : { "; in sight: ", "; no text in sight" }) {
        if (auto at = error.find(seen); at != std::string::npos)
            return error.substr(0, at);
    }
    return error;
}

// A log-on screen: two fields, a button that greets the user by name, and a hidden notice.
class ScriptRunnerTest : public HeadlessHostTest {
protected:
    void SetUp() override
    {
        HeadlessHostTest::SetUp();
        m_user = std::make_shared<TextField>(Rect(20, 100, 280, 40));
        m_user->setPlaceholder("用户名");
        m_password = std::make_shared<TextField>(Rect(20, 150, 280, 40));
        m_password->setPlaceholder("密码");
        m_password->setSecureTextEntry(true);
        m_button = std::make_shared<Button>(Rect(20, 220, 280, 44));
        m_button->setTitle("登录");
        m_greeting = std::make_shared<Label>(Rect(20, 300, 280, 30));
        m_notice = std::make_shared<Label>(Rect(20, 340, 280, 30));
        m_notice->setText("密码错误");
        m_notice->setHidden(true);
        // Added out of reading order, so that the order of fields comes from where they stand.
        window().addSubview(m_password);
        window().addSubview(m_user);
        window().addSubview(m_button);
        window().addSubview(m_greeting);
        window().addSubview(m_notice);
        m_button->addAction(ControlEventTouchUpInside, [this](Control&) {
            ++m_logOns;
            m_greeting->setText("欢迎 " + m_user->text());
            m_loggedPassword = m_password->text();
        });
    }

    ScriptRunner::Result run(const std::string& script)
    {
        ScriptRunner runner(host());
        runner.setBaseDirectory(m_folder);
        return runner.run(script);
    }

    std::shared_ptr<TextField> m_user;
    std::shared_ptr<TextField> m_password;
    std::shared_ptr<Button> m_button;
    std::shared_ptr<Label> m_greeting;
    std::shared_ptr<Label> m_notice;
    int m_logOns { 0 };
    std::string m_loggedPassword;
};

TEST_F(ScriptRunnerTest, FillsFieldsTapsTheButtonByTitleAndDumpsTheTree)
{
    auto result = run(R"(# log on as 张三
fill 0 "张三"
fill 1 "pa ss"   # the password field is the second from the top
tap "登录"
dump
)");
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(m_logOns, 1);
    EXPECT_EQ(m_user->text(), "张三");
    EXPECT_EQ(m_loggedPassword, "pa ss");
    EXPECT_EQ(m_greeting->text(), "欢迎 张三");

    const std::string& dump = result.output;
    EXPECT_EQ(dump.rfind("Window frame=", 0), 0u) << dump;
    EXPECT_NE(dump.find("\n  Label frame="), std::string::npos) << "subviews are indented under the window:\n"
                                                                << dump;
    EXPECT_NE(dump.find("text=\"欢迎 张三\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("title=\"登录\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("text=\"张三\" placeholder=\"用户名\""), std::string::npos) << dump;
    EXPECT_EQ(dump.find("pa ss"), std::string::npos) << "a secure field's text must not be dumped:\n"
                                                     << dump;
    size_t notice = dump.find("text=\"密码错误\"");
    ASSERT_NE(notice, std::string::npos) << dump;
    EXPECT_NE(dump.rfind(" hidden ", notice), std::string::npos);
    EXPECT_GT(dump.rfind(" hidden ", notice), dump.rfind('\n', notice)) << "the hidden label is marked on its own line:\n"
                                                                        << dump;
}

TEST_F(ScriptRunnerTest, FillReplacesTheWholeTextThroughTheDelegate)
{
    auto limit = std::make_shared<LengthLimit>();
    m_user->setDelegate(limit);
    m_user->setText("old name");
    auto result = run("fill 0 \"lisi\"\nfill 0 \"a \\\"quoted\\\" \\u4e2d\"");
    EXPECT_EQ(m_user->text(), "lisi");
    ASSERT_FALSE(result.succeeded);
    EXPECT_EQ(result.line, 2u);
    EXPECT_EQ(whatWentWrong(result.error), "line 2: fill: text field 0 refused the text \"a \"quoted\" 中\"");

    limit->limit = 100;
    result = run("fill 0 \"a \\\"quoted\\\" \\u4e2d\"\r\ntype \"!\"\r\nkey delete\r\nkey delete\r\n");
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(m_user->text(), "a \"quoted\" ");
}

TEST_F(ScriptRunnerTest, ReturnKeyAndTypingGoToTheFocusedField)
{
    int returns = 0;
    m_password->addAction(ControlEventEditingDidEndOnExit, [&](Control&) { ++returns; });
    auto result = run("tap \"密码\"\ntype \"abc\"\ntype 中文\nkey return");
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(m_password->text(), "abc中文");
    EXPECT_EQ(returns, 1);
}

TEST_F(ScriptRunnerTest, BadLinesAreReportedByLineBeforeAnythingRuns)
{
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        { "tapp \"登录\"", "unknown command \"tapp\"" },
        { "tap \"登录", "the quoted text is not closed" },
        { "tap \"a\\qb\"", "unknown escape \\q" },
        { "tap \"\\u12\"", "\\u needs four hexadecimal digits" },
        { "tap \"\\ud800\"", "surrogate" },
        { "tap 1 2 3", "tap takes a quoted text or X Y" },
        { "tap 10 ten", "\"ten\" is not a number" },
        { "tap nan 10", "\"nan\" is not a number" },
        { "drag 1 2 3", "drag takes X1 Y1 X2 Y2" },
        { "fill -1 \"x\"", "is not a field number" },
        { "fill 1.5 \"x\"", "is not a field number" },
        { "fill 0", "fill takes a field number and a text" },
        { "type a b", "type takes one text" },
        { "key enter", "key takes return or delete" },
        { "wait -1", "wait: the time cannot be negative" },
        { "wait", "wait takes SECONDS" },
        { "wait 1e12", "wait: at most 3600 seconds" },
        { "longpress 10 10 -2", "longpress: the time cannot be negative" },
        { "snapshot", "snapshot takes a file name" },
        { "dump all", "dump takes nothing" },
        { "analytics now", "analytics takes nothing" },
        { "opened tel", "opened takes nothing" },
        { "waitfor", "waitfor takes a text and optionally SECONDS" },
        { "waitfor \"欢迎\" -1", "waitfor: the time cannot be negative" },
        { "keyboard show 0", "the height must be more than 0" },
        { "waitgone", "waitgone takes a text and optionally SECONDS" },
        { "waitgone \"欢迎\" -1", "waitgone: the time cannot be negative" },
        { "waitstill 1 2", "waitstill takes optionally SECONDS" },
        { "waitstill -1", "waitstill: the time cannot be negative" },
        { "waitstill soon", "\"soon\" is not a number" },
        { "waitdrawn 0 0 10", "waitdrawn takes X Y WIDTH HEIGHT and optionally SECONDS" },
        { "waitdrawn 0 0 0 10", "waitdrawn: the width and height must be more than 0" },
        { "waitdrawn 0 0 10 10 -1", "waitdrawn: the time cannot be negative" },
        { "waitdrawn 0 0 10 10 5 0", "waitdrawn: the level must be more than 0 and at most 1" },
        { "waitdrawn 0 0 10 10 5 1.5", "waitdrawn: the level must be more than 0 and at most 1" },
        { "waitdrawn 0 0 10 10 5 0.5 1", "waitdrawn takes X Y WIDTH HEIGHT and optionally SECONDS" },
        { "\"tap\" 1 2", "a line starts with a command" },
        { "type ab\"c\"", "a quote inside a word" },
        { "type \"ab\"c", "a quoted text must be followed by a space" },
        { "type \"\xff\"", "not valid UTF-8" },
        { "type \"a\x01b\"", "control character" },
        { "app sleep", "app takes active, inactive, background or terminate" },
        { "push {}", "push takes the notification's payload as JSON in quotes" },
        { "token 0af", "token takes the device token in hexadecimal digits" },
        { "token 0x0a", "token takes the device token in hexadecimal digits" },
        { "location", "location takes LATITUDE,LONGITUDE in degrees, or fail" },
        { "location \"31,121\"", "location takes LATITUDE,LONGITUDE in degrees, or fail" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A good line comes first: it must not run, as the script is checked whole first.
        auto result = run(std::string("tap \"登录\"\n\n") + c.line + "\ndump\n");
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.line, 3u);
        EXPECT_EQ(result.error.rfind("line 3: ", 0), 0u) << result.error;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        EXPECT_TRUE(result.output.empty());
        EXPECT_EQ(m_logOns, 0);
    }
}

// An unknown command's error names every command the runner knows, so that the writer of a script
// finds the one meant (it left out "opened"). Each name is a command: a line of it alone is never
// unknown.
TEST_F(ScriptRunnerTest, AnUnknownCommandIsToldEveryCommand)
{
    auto result = run("tapp");
    ASSERT_FALSE(result.succeeded);
    size_t listed = result.error.find("(the commands: ");
    ASSERT_NE(listed, std::string::npos) << result.error;
    std::string names = ", " + result.error.substr(listed + 15, result.error.rfind(')') - listed - 15) + ",";
    for (const char* name : { "tap", "longpress", "drag", "swipe", "fill", "type", "key", "keyboard", "wait", "waitfor", "waitgone",
             "waitstill", "waitdrawn", "expect", "absent", "snapshot", "dump", "analytics", "opened", "app", "location", "push", "token" }) {
        SCOPED_TRACE(name);
        EXPECT_NE(names.find(std::string(", ") + name + ","), std::string::npos) << result.error;
        EXPECT_EQ(run(name).error.find("unknown command"), std::string::npos);
    }
}

TEST_F(ScriptRunnerTest, CommandsThatFindNothingStopTheScriptAtTheirLine)
{
    struct Case {
        const char* script;
        size_t line;
        const char* error;
    };
    const Case cases[] = {
        { "tap \"注册\"", 1, "tap: no visible view shows \"注册\"" },
        // The notice is hidden, so its text cannot be tapped.
        { "wait 1\ntap \"密码错误\"", 2, "shows \"密码错误\"" },
        { "tap 400 100", 1, "tap: nothing takes touches at 400 100" },
        { "fill 2 \"x\"", 1, "fill: there is no text field 2; 2 are visible" },
        { "type \"x\"", 1, "type: no text field has the keyboard focus" },
        { "key return", 1, "key: no text field has the keyboard focus" },
        { "snapshot no/such/folder/shot.png", 1, "snapshot: cannot write" },
        { "push \"{\\\"aps\\\": \"", 1, "push: the remote notification payload is not JSON" },
        { "push \"[1, 2]\"", 1, "push: a remote notification payload must be a dictionary" },
        // The raised keyboard stands over the second field.
        { "keyboard show 430\nfill 1 \"x\"", 2, "fill: text field 1 is covered at 160 170 by a View" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto result = run(std::string(c.script) + "\ntap \"登录\"");
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.line, c.line);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        EXPECT_EQ(m_logOns, 0) << "the script must stop at the failing line";
        host().hideKeyboard();
    }
}

TEST_F(ScriptRunnerTest, TapFindsTheFrontmostViewThatATouchReaches)
{
    // A sheet with its own 登录 button covers the screen's button, behind a dimming view that
    // takes touches.
    auto dim = std::make_shared<View>(window().bounds());
    dim->setBackgroundColor(Color::blackColor().withAlpha(0.4));
    auto sheetButton = std::make_shared<Button>(Rect(40, 400, 240, 44));
    sheetButton->setTitle("登录");
    int sheetTaps = 0;
    sheetButton->addAction(ControlEventTouchUpInside, [&](Control&) { ++sheetTaps; });
    dim->addSubview(sheetButton);
    window().addSubview(dim);

    auto result = run("tap \"登录\"");
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(sheetTaps, 1);
    EXPECT_EQ(m_logOns, 0);

    // Without the sheet's button, the screen's button is covered and cannot be reached.
    sheetButton->removeFromSuperview();
    result = run("tap \"登录\"");
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(whatWentWrong(result.error), "line 1: tap: \"登录\" is shown, but other views cover it or it takes no touches");
    dim->removeFromSuperview();
    result = run("tap \"登录\"");
    EXPECT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(m_logOns, 1);
}

TEST_F(ScriptRunnerTest, ExpectFindsOnlyTextInSightAndDragMovesAFinger)
{
    // A pad under the greeting that follows a finger, and a label beyond the screen's right edge.
    auto pad = std::make_shared<View>(Rect(0, 380, 320, 150));
    window().addSubview(pad);
    auto pan = std::make_shared<PanGestureRecognizer>();
    Point ended;
    pan->addAction([&](GestureRecognizer& recognizer) {
        if (recognizer.state() == GestureRecognizer::State::Ended)
            ended = recognizer.locationInView(nullptr);
    });
    pad->addGestureRecognizer(pan);
    auto offScreen = std::make_shared<Label>(Rect(330, 20, 100, 30));
    offScreen->setText("屏幕外");
    window().addSubview(offScreen);

    auto result = run("drag 160 500 60 420\nfill 0 \"张三\"\ntap \"登录\"\nexpect \"欢迎 张三\"\nexpect 欢迎\n");
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(ended, Point(60, 420));

    struct Case {
        const char* text;
        const char* why;
    };
    for (auto [text, why] : { Case { "密码错误", "the label is hidden" }, Case { "屏幕外", "the label lies off the screen" },
             Case { "李四", "nothing shows it" } }) {
        result = run(std::string("expect \"") + text + "\"\ntap \"登录\"");
        EXPECT_FALSE(result.succeeded) << why;
        EXPECT_EQ(whatWentWrong(result.error), std::string("line 1: expect: no visible view shows \"") + text + "\"") << why;
    }
    EXPECT_EQ(m_logOns, 1) << "a failed expect stops the script";

    // Hidden, off-screen and missing texts are absent; a text in sight is not.
    result = run("absent \"密码错误\"\nabsent \"屏幕外\"\nabsent \"李四\"\n");
    EXPECT_TRUE(result.succeeded) << result.error;
    result = run("absent 欢迎\ntap \"登录\"");
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(whatWentWrong(result.error), "line 1: absent: a visible view shows \"欢迎\"");
    EXPECT_EQ(m_logOns, 1) << "a failed absent stops the script";
}

// Hears what the push service delivers.
class PushRecorder : public PushRegistrationDelegate {
public:
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token) override { tokens.push_back(token); }
    void didReceiveRemoteNotification(const Value& userInfo) override { payloads.push_back(userInfo); }
    std::vector<std::vector<uint8_t>> tokens;
    std::vector<Value> payloads;
};

TEST_F(ScriptRunnerTest, PlaysTheApplicationsLifeAndThePushService)
{
    using Event = ApplicationState::Event;
    std::vector<Event> events;
    ApplicationState::shared().addObserver([&](Event event) { events.push_back(event); });
    auto recorder = std::make_shared<PushRecorder>();
    PushRegistration::shared().setDelegate(recorder);

    auto result = run(R"(app background
app active
token 0aFF0102
push "{\"aps\": {\"alert\": \"新消息\"}, \"id\": 7}"
app terminate
)");
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(events, std::vector<Event>({ Event::WillResignActive, Event::DidEnterBackground, Event::WillEnterForeground, Event::DidBecomeActive, Event::WillTerminate }));
    EXPECT_EQ(recorder->tokens, std::vector<std::vector<uint8_t>>({ { 0x0a, 0xff, 0x01, 0x02 } }));
    ASSERT_EQ(recorder->payloads.size(), 1u);
    EXPECT_EQ(recorder->payloads[0]["aps"]["alert"].asString(), "新消息");
}

TEST_F(ScriptRunnerTest, AnalyticsWritesTheRecordedEventsOnly)
{
    auto& analytics = Analytics::shared();
    analytics.reset();
    analytics.start("key");
    analytics.pageBegin("QXLogonViewController");
    analytics.event("FreeDemoTriedTimes", Value::dictionary({ { "TenantName", "演示" }, { "Position", "演示 - 销售" } }));
    analytics.event("Plain");
    auto result = run("analytics\n");
    analytics.reset();
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(result.output, "event FreeDemoTriedTimes {\"TenantName\":\"演示\",\"Position\":\"演示 - 销售\"}\nevent Plain null\n");
}

TEST_F(ScriptRunnerTest, OpenedWritesTheAddressesHandedToOtherApplications)
{
    auto& opener = URLOpener::shared();
    opener.reset();
    opener.openURL("tel:13911112222");
    opener.openURL("tel:has blanks");
    opener.openURL("mailto:a@b.cn");
    auto result = run("opened\n");
    opener.reset();
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(result.output, "opened tel:13911112222\nopened mailto:a@b.cn\n");
}

TEST_F(ScriptRunnerTest, WaitforAndWaitgoneLetTimePassUntilTheTextShowsOrGoesOrTheirTimeIsUp)
{
    double start = now();
    RunLoop::main().postAfter(2.5, [this] { m_notice->setHidden(false); });
    auto result = run("waitfor \"密码错误\" 5\n");
    ASSERT_TRUE(result.succeeded) << result.error;
    double waited = now() - start;
    EXPECT_GE(waited, 2.5);
    EXPECT_LT(waited, 2.7);

    result = run("waitfor \"不会出现\" 1\n");
    EXPECT_FALSE(result.succeeded);
    EXPECT_NE(result.error.find("no visible view showed \"不会出现\" within 1 seconds"), std::string::npos) << result.error;

    // The same notice going away again, and a text that stays.
    start = now();
    RunLoop::main().postAfter(1.2, [this] { m_notice->setHidden(true); });
    result = run("waitgone \"密码错误\" 5\n");
    ASSERT_TRUE(result.succeeded) << result.error;
    waited = now() - start;
    EXPECT_GE(waited, 1.2);
    EXPECT_LT(waited, 1.4);
    result = run("waitgone \"登录\" 1\n");
    EXPECT_FALSE(result.succeeded);
    EXPECT_NE(result.error.find("waitgone: a visible view still showed \"登录\" after 1 seconds"), std::string::npos) << result.error;
}

// On a virtual clock the steps of a wait take no real time, while an answer from another thread (a
// real server's) does: the wait goes on in real time until the text shows or as many real seconds
// have passed.
TEST_F(ScriptRunnerTest, WaitforOnAVirtualClockAlsoWaitsInRealTimeForWhatAnotherThreadBrings)
{
    ASSERT_TRUE(Clock::current().isVirtual());
    std::thread answer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RunLoop::main().post([this] { m_notice->setHidden(false); });
    });
    auto started = std::chrono::steady_clock::now();
    // The deadline is far beyond the answer's time, however busy the machine is.
    auto result = run("waitfor \"密码错误\" 600\n");
    answer.join();
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(300)) << "it ends when the text shows";

    started = std::chrono::steady_clock::now();
    result = run("waitfor \"不会出现\" 0.5\n");
    EXPECT_FALSE(result.succeeded);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
}

TEST_F(ScriptRunnerTest, WaitdrawnLetsTimePassUntilAPartOfTheScreenShowsADrawing)
{
    // A white part of the screen with a thin line across it, which is not yet a drawing, and a
    // picture that comes later.
    auto part = std::make_shared<View>(Rect(20, 400, 280, 120));
    part->setBackgroundColor(Color::whiteColor());
    auto line = std::make_shared<View>(Rect(0, 60, 280, 2));
    line->setBackgroundColor(Color::blackColor());
    auto picture = std::make_shared<View>(Rect(40, 20, 200, 80));
    picture->setBackgroundColor(Color(0.2, 0.4, 0.8, 1));
    picture->setHidden(true);
    part->addSubview(line);
    part->addSubview(picture);
    window().addSubview(part);

    double start = now();
    RunLoop::main().postAfter(1.5, [&] { picture->setHidden(false); });
    auto result = run("waitdrawn 20 400 280 120 5\n");
    ASSERT_TRUE(result.succeeded) << result.error;
    double waited = now() - start;
    EXPECT_GE(waited, 1.5);
    EXPECT_LT(waited, 1.8);

    picture->setHidden(true);
    result = run("waitdrawn 20 400 280 120 1\n");
    EXPECT_FALSE(result.succeeded);
    EXPECT_NE(result.error.find("waitdrawn: nothing was drawn in 20 400 280 120 within 1 seconds"), std::string::npos) << result.error;
}

// A document viewer shows a light grey backdrop before its page with dark text: a lower level waits
// for the text, which the backdrop alone does not pass, while the default takes the backdrop.
TEST_F(ScriptRunnerTest, WaitdrawnWithALevelWaitsForDarkInkOverALightBackdrop)
{
    auto backdrop = std::make_shared<View>(Rect(20, 400, 280, 120));
    backdrop->setBackgroundColor(Color(0.83, 0.83, 0.84, 1));
    auto text = std::make_shared<View>(Rect(40, 20, 200, 16));
    text->setBackgroundColor(Color(0.15, 0.15, 0.15, 1));
    text->setHidden(true);
    backdrop->addSubview(text);
    window().addSubview(backdrop);

    auto result = run("waitdrawn 20 400 280 120 1\n");
    EXPECT_TRUE(result.succeeded) << "the backdrop is not white: " << result.error;
    result = run("waitdrawn 20 400 280 120 1 0.5\n");
    EXPECT_FALSE(result.succeeded);
    EXPECT_NE(result.error.find("waitdrawn: nothing was drawn in 20 400 280 120 within 1 seconds"), std::string::npos) << result.error;

    double start = now();
    RunLoop::main().postAfter(1, [&] { text->setHidden(false); });
    result = run("waitdrawn 20 400 280 120 5 0.5\n");
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_GE(now() - start, 1.0);
}

TEST_F(ScriptRunnerTest, WaitstillLetsTimePassUntilNothingHasMovedForAFifthOfASecond)
{
    // A slide that a task starts a tenth of a second after the script begins, as a tap's push
    // often is: a first look would find the screen still.
    auto panel = std::make_shared<View>(Rect(0, 400, 320, 100));
    window().addSubview(panel);
    double start = now();
    RunLoop::main().postAfter(0.1, [&] { View::animate(0.6, [&] { panel->setFrame(Rect(0, 100, 320, 100)); }); });
    auto result = run("waitstill 5\nexpect \"登录\"\n");
    ASSERT_TRUE(result.succeeded) << result.error;
    double waited = now() - start;
    EXPECT_GE(waited, 0.7 + 0.2 - 1e-6);
    EXPECT_LT(waited, 1.1);
    EXPECT_DOUBLE_EQ(panel->frame().y(), 100);

    // A screen with nothing moving is still after a fifth of a second.
    start = now();
    ASSERT_TRUE(run("waitstill\n").succeeded);
    EXPECT_LT(now() - start, 0.3);

    // A scroll's indicators linger after its content has stopped, and a snapshot would show them.
    auto scroll = std::make_shared<ScrollView>(Rect(0, 300, 320, 100));
    scroll->setContentSize(Size(320, 400));
    window().addSubview(scroll);
    scroll->setContentOffset(Point(0, 50));
    ASSERT_TRUE(scroll->areIndicatorsShown());
    start = now();
    ASSERT_TRUE(run("waitstill\n").succeeded);
    EXPECT_FALSE(scroll->areIndicatorsShown());
    EXPECT_GE(now() - start, ScrollView::indicatorLingerTime + 0.2 - 1e-6);

    // A fade that outlasts the time given fails the line.
    View::animate(3, [&] { panel->setAlpha(0.5); });
    result = run("waitstill 1\n");
    EXPECT_FALSE(result.succeeded);
    EXPECT_NE(result.error.find("line 1: waitstill: views were still moving after 1 seconds"), std::string::npos) << result.error;
}

// A screen presented over the log-on screen slides in, and the window takes no touches until it is
// in place: each gesture of a script waits for that, then lands on the screen that slid in. A window
// that never takes touches again fails the gesture's line, and a still screen costs no wait.
TEST_F(ScriptRunnerTest, GesturesWaitUntilTheWindowTakesTouchesAgain)
{
    struct Gesture {
        const char* script;
        // The time the gesture itself takes on the clock.
        double seconds;
    };
    const Gesture gestures[] = {
        { "tap \"关闭\"", 0.05 },
        { "tap 160 262", 0.05 },
        { "longpress 160 262 0.5", 0.5 },
        { "fill 0 \"李四\"", 0.05 },
        { "drag 160 400 60 450", 0.3 },
        { "swipe 160 400 60 450", 0.1 },
    };
    enum class Touches { Sliding, Still, NeverTakenAgain };
    struct Case {
        Touches touches;
        // How long the screen has slid when the script starts.
        double slid;
        const char* what;
    };
    const Case cases[] = {
        // Nothing of the screen is in sight yet: a text or a field to touch is not found until it is.
        { Touches::Sliding, 0, "as the slide begins" },
        { Touches::Sliding, ViewController::transitionDuration / 4, "during the slide" },
        { Touches::Still, 0, "on a still screen" },
        { Touches::NeverTakenAgain, 0, "on a window that takes no touches" },
    };
    for (auto& c : cases) {
        for (auto& gesture : gestures) {
            SCOPED_TRACE(std::string(gesture.script) + " " + c.what);
            auto root = std::make_shared<ViewController>();
            window().setRootViewController(root);
            // The presented screen: a button, a field and a pad that follows a finger, all where
            // the log-on screen's own views stand, so that a touch before the slide's end would
            // reach those or nothing.
            auto sheet = std::make_shared<ViewController>();
            auto close = std::make_shared<Button>(Rect(20, 240, 280, 44));
            close->setTitle("关闭");
            int pressed = 0;
            close->addAction(ControlEventTouchDown, [&](Control&) { ++pressed; });
            auto field = std::make_shared<TextField>(Rect(20, 60, 280, 40));
            auto pad = std::make_shared<View>(Rect(0, 380, 320, 150));
            auto pan = std::make_shared<PanGestureRecognizer>();
            int panned = 0;
            pan->addAction([&](GestureRecognizer& recognizer) { panned += recognizer.state() == GestureRecognizer::State::Ended; });
            pad->addGestureRecognizer(pan);
            for (auto& view : std::vector<std::shared_ptr<View>> { close, field, pad })
                sheet->view()->addSubview(view);

            std::shared_ptr<void> touchBlock;
            root->presentViewController(sheet, c.touches == Touches::Sliding);
            host().runUntilIdle();
            host().wait(c.slid);
            if (c.touches == Touches::NeverTakenAgain)
                touchBlock = window().ignoreTouches();
            ASSERT_EQ(window().isIgnoringTouches(), c.touches != Touches::Still);

            double start = now();
            auto result = run(gesture.script);
            double waited = now() - start - gesture.seconds;
            bool landed = pressed == 1 || field->text() == "李四" || panned == 1;
            if (c.touches == Touches::NeverTakenAgain) {
                EXPECT_FALSE(result.succeeded);
                std::string name = std::string(gesture.script).substr(0, std::string(gesture.script).find(' '));
                EXPECT_EQ(whatWentWrong(result.error), "line 1: " + name + ": the window took no touches for 5 seconds: a screen was still sliding or fading in or out");
                EXPECT_FALSE(landed);
                EXPECT_GE(now() - start, 5.0);
                EXPECT_LT(now() - start, 5.2);
            } else {
                EXPECT_TRUE(result.succeeded) << result.error;
                EXPECT_TRUE(landed) << "the gesture went nowhere";
                if (c.touches == Touches::Sliding) {
                    EXPECT_GE(waited, ViewController::transitionDuration - c.slid - 1e-6) << "the gesture came before the slide's end";
                    EXPECT_LT(waited, ViewController::transitionDuration - c.slid + 0.06);
                } else {
                    EXPECT_NEAR(waited, 0, 1e-6) << "a still screen made the gesture wait";
                }
            }
            touchBlock.reset();
            host().hideKeyboard();
            root->dismissViewControllerAnimated(false);
            window().setRootViewController(nullptr);
            host().runUntilIdle();
        }
    }
}

TEST_F(ScriptRunnerTest, WaitMovesTheVirtualClock)
{
    double start = now();
    bool fired = false;
    RunLoop::main().postAfter(2, [&] { fired = true; });
    auto result = run("wait 1.5");
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_DOUBLE_EQ(now() - start, 1.5);
    EXPECT_FALSE(fired);
    run("wait 0.5");
    EXPECT_TRUE(fired);
}

// Each command that ran reports its line and its time, the failing one too, and nothing after it.
TEST_F(ScriptRunnerTest, EachCommandThatRanReportsItsTime)
{
    ScriptRunner runner(host());
    std::vector<ScriptRunner::StepTime> steps;
    runner.setStepTimeHandler([&](const ScriptRunner::StepTime& step) { steps.push_back(step); });
    auto result = runner.run("# a comment\nwait 0.5\n\nwaitfor \"\u6b22\u8fce\" 0.2\ntap \"登录\"\n");
    ASSERT_FALSE(result.succeeded);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].line, 2u);
    EXPECT_EQ(steps[0].command, "wait");
    EXPECT_EQ(steps[1].line, 4u);
    EXPECT_EQ(steps[1].command, "waitfor");
    // On the real clock the failing waitfor spends its 0.2 seconds; the virtual wait spends none.
    EXPECT_GE(steps[1].seconds, 0.2);
    EXPECT_LT(steps[0].seconds, 0.5);
    for (auto& step : steps)
        EXPECT_GE(step.processorSeconds, 0);
}

TEST_F(ScriptRunnerTest, SnapshotsAreWrittenAsPNGOfTheScreensPixelSize)
{
    m_button->setBackgroundColor(Color::fromRGB255(255, 0, 0));
    auto result = run("snapshot shot.png\nsnapshot \"with space.png\"");
    ASSERT_TRUE(result.succeeded) << result.error;
    for (const char* name : { "shot.png", "with space.png" }) {
        std::ifstream file(m_folder / name, std::ios::binary);
        char signature[8] = {};
        file.read(signature, 8);
        EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n") << name;
    }
    Image shot = Image::fromFile(m_folder / "shot.png");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelWidth(), 640);
    EXPECT_EQ(shot.pixelHeight(), 1136);
    // The button's middle, at scale 2.
    Color middle = shot.pixelColor(2 * 160, 2 * 242);
    EXPECT_NEAR(middle.red, 1.0, 0.01);
    EXPECT_NEAR(middle.green, 0.0, 0.01);
    // Where nothing draws the screen is black, not transparent.
    Color corner = shot.pixelColor(1, 1);
    EXPECT_NEAR(corner.alpha, 1.0, 0.01);
    EXPECT_NEAR(corner.red, 0.0, 0.01);
}

// A walk that fails on a busy machine is understood afterwards from what its failing step saw: the
// error lists the texts in sight, and a picture of the screen lies beside the snapshots.
TEST_F(ScriptRunnerTest, AFailedLookAtTheScreenSaysWhatWasInSightAndLeavesAPicture)
{
    m_user->setText("张三");
    m_button->setBackgroundColor(Color::fromRGB255(255, 0, 0));
    struct Case {
        const char* step;
        const char* error;
    };
    const Case cases[] = {
        { "waitfor \"工作\" 1", "waitfor: no visible view showed \"工作\" within 1 seconds" },
        { "waitgone \"登录\" 1", "waitgone: a visible view still showed \"登录\"" },
        { "expect \"工作\"", "expect: no visible view shows \"工作\"" },
        { "absent \"登录\"", "absent: a visible view shows \"登录\"" },
        { "tap \"工作\"", "tap: no visible view shows \"工作\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        std::filesystem::remove(m_folder / "failed-3.png");
        auto result = run(std::string("# the screen as it stands\nwait 0.1\n") + c.step + "\n");
        ASSERT_FALSE(result.succeeded);
        EXPECT_EQ(result.line, 3u);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        // The texts in sight in the order of the tree; the hidden notice is not among them.
        EXPECT_NE(result.error.find("in sight: \"密码\" \"张三\" \"登录\""), std::string::npos) << result.error;
        EXPECT_EQ(result.error.find("密码错误"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find((m_folder / "failed-3.png").string()), std::string::npos) << result.error;
        Image picture = Image::fromFile(m_folder / "failed-3.png");
        ASSERT_FALSE(picture.isNull());
        // The red button's middle, at scale 2.
        EXPECT_NEAR(picture.pixelColor(2 * 160, 2 * 242).red, 1.0, 0.01);
        EXPECT_NEAR(picture.pixelColor(2 * 160, 2 * 242).green, 0.0, 0.01);
    }

    // A crowded screen lists its first forty texts only; a runner without a folder leaves no picture.
    for (int i = 0; i < 60; ++i) {
        auto label = std::make_shared<Label>(Rect(0, 400 + i, 100, 1));
        label->setText("行" + std::to_string(i));
        window().addSubview(label);
    }
    ScriptRunner runner(host());
    auto result = runner.run("expect \"工作\"");
    ASSERT_FALSE(result.succeeded);
    EXPECT_NE(result.error.find("\"行36\" ..."), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find("\"行37\""), std::string::npos) << result.error;
    EXPECT_FALSE(std::filesystem::exists("failed-1.png"));
}

TEST_F(ScriptRunnerTest, ScriptFilesNameThemselvesInErrors)
{
    std::ofstream(m_folder / "walk.txt") << "\xEF\xBB\xBF"
                                            "fill 0 \"王五\"\n"
                                         << "tap \"没有\"\n";
    ScriptRunner runner(host());
    auto result = runner.runFile(m_folder / "walk.txt");
    EXPECT_EQ(m_user->text(), "王五");
    EXPECT_EQ(result.error, "walk.txt:2: tap: no visible view shows \"没有\"; in sight: \"密码\" \"王五\" \"登录\"");

    result = runner.runFile(m_folder / "missing.txt");
    EXPECT_FALSE(result.succeeded);
    EXPECT_NE(result.error.find("missing.txt: the script cannot be read"), std::string::npos) << result.error;
}

} // namespace

TEST_F(ScriptRunnerTest, LocationMovesTheDeviceOrMakesItFindNone)
{
    auto& device = LocationDevice::shared();
    device.reset();
    auto result = run("location 31.2317,121.4695\n");
    ASSERT_TRUE(result.succeeded) << result.error;
    ASSERT_TRUE(device.currentLocation());
    EXPECT_EQ(device.currentLocation()->coordinate, (LocationCoordinate2D { 31.2317, 121.4695 }));

    result = run("location fail\n");
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_TRUE(device.isFailing());

    result = run("location 95,121\nwait 1\n");
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.line, 1u);
    EXPECT_NE(result.error.find("location: expected"), std::string::npos) << result.error;
    device.reset();
}

namespace {

class LandscapeScreen : public ViewController {
public:
    unsigned supportedInterfaceOrientations() const override { return InterfaceOrientationMaskLandscapeLeft; }
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override { return InterfaceOrientation::LandscapeLeft; }
};

} // namespace

// "keyboard show" without a height raises the keyboard the system shows for the way the interface
// stands (upright 216 points, 162 while a landscape screen is in front); a height given is kept.
TEST_F(HeadlessHostTest, KeyboardShowTakesTheSystemsHeightForTheWayTheInterfaceStands)
{
    auto home = std::make_shared<ViewController>();
    window().setRootViewController(home);
    auto runScript = [this](const std::string& script) {
        ScriptRunner runner(host());
        return runner.run(script);
    };
    struct Step {
        const char* script;
        double height;
    } upright[] = { { "keyboard show", 216 }, { "keyboard show 250", 250 }, { "keyboard hide\nkeyboard show", 216 } };
    for (auto& step : upright) {
        SCOPED_TRACE(step.script);
        auto result = runScript(step.script);
        ASSERT_TRUE(result.succeeded) << result.error;
        EXPECT_TRUE(Keyboard::shared().isVisible());
        EXPECT_EQ(Keyboard::shared().frame().size.height, step.height);
    }
    runScript("keyboard hide");
    home->presentViewController(std::make_shared<LandscapeScreen>(), false);
    host().runUntilIdle();
    auto result = runScript("keyboard show");
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(Keyboard::shared().frame().size.height, 162);
    EXPECT_EQ(Keyboard::shared().frame().size.width, 568);
    result = runScript("keyboard show 120");
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(Keyboard::shared().frame().size.height, 120);
}
