#include "HostTestSupport.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/host/StatusBarPainter.h"
#include "platform/host/WindowStack.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/services/StatusBar.h"
#include "platform/ui/StatusBarNotice.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace qx;

namespace {

using State = GestureRecognizer::State;

class HeadlessHostGestureTest : public HeadlessHostTest {
protected:
    void SetUp() override
    {
        HeadlessHostTest::SetUp();
        m_pad = std::make_shared<View>(Rect(0, 100, 320, 300));
        window().addSubview(m_pad);
    }

    void record(const std::shared_ptr<GestureRecognizer>& recognizer)
    {
        recognizer->addAction([this](GestureRecognizer& r) { m_states.push_back(r.state()); });
        m_pad->addGestureRecognizer(recognizer);
    }

    std::shared_ptr<View> m_pad;
    std::vector<State> m_states;
};

TEST_F(HeadlessHostGestureTest, DragDeliversTheMovesBetweenItsEnds)
{
    auto pan = std::make_shared<PanGestureRecognizer>();
    std::vector<double> ys;
    pan->addAction([&](GestureRecognizer& r) { ys.push_back(static_cast<PanGestureRecognizer&>(r).translationInView(nullptr).y); });
    record(pan);
    double start = now();
    ASSERT_TRUE(host().drag({ 160, 350 }, { 160, 150 }, 0.5, 10));
    EXPECT_NEAR(now() - start, 0.5, 1e-6) << "the drag takes its time on the clock";
    ASSERT_GE(m_states.size(), 5u);
    EXPECT_EQ(m_states.front(), State::Began);
    EXPECT_EQ(m_states.back(), State::Ended);
    EXPECT_LT(ys.back(), -150);
    // The translation grows step by step rather than jumping to the end.
    for (size_t i = 1; i < ys.size(); ++i)
        EXPECT_LE(ys[i], ys[i - 1]);
}

// On a loaded machine the process spends time while it handles each move. A swipe keeps its own
// pace however long its moves take to handle, so it is still quick enough to be a swipe.
TEST_F(HeadlessHostGestureTest, ASwipeWhoseMovesAreHandledSlowlyIsStillASwipe)
{
    struct SlowView : View {
        using View::View;
        void touchesMoved(const TouchList&) override
        {
            auto& clock = static_cast<VirtualClock&>(Clock::current());
            clock.setNow(clock.now() + 0.6);
        }
    };
    m_pad->addSubview(std::make_shared<SlowView>(m_pad->bounds()));
    auto swipe = std::make_shared<SwipeGestureRecognizer>();
    swipe->setDirection(SwipeGestureRecognizer::Left);
    record(swipe);
    double start = now();
    ASSERT_TRUE(host().swipe({ 300, 200 }, { 100, 200 }));
    EXPECT_EQ(m_states, std::vector<State>({ State::Ended }));
    EXPECT_GT(now() - start, SwipeGestureRecognizer::maximumDuration) << "the moves took longer to handle than a swipe may last";
}

TEST_F(HeadlessHostGestureTest, SwipeAndLongPressAreRecognized)
{
    auto swipe = std::make_shared<SwipeGestureRecognizer>();
    swipe->setDirection(SwipeGestureRecognizer::Left);
    record(swipe);
    ASSERT_TRUE(host().swipe({ 300, 200 }, { 100, 200 }));
    EXPECT_EQ(m_states, std::vector<State>({ State::Ended }));

    m_pad->removeGestureRecognizer(swipe.get());
    m_states.clear();
    auto press = std::make_shared<LongPressGestureRecognizer>();
    record(press);
    // A tap is too short to be a long press.
    ASSERT_TRUE(host().tap({ 160, 200 }));
    EXPECT_TRUE(m_states.empty());
    ASSERT_TRUE(host().longPress({ 160, 200 }, 1.0));
    ASSERT_FALSE(m_states.empty());
    EXPECT_EQ(m_states.front(), State::Began);
    EXPECT_EQ(m_states.back(), State::Ended);
}

TEST_F(HeadlessHostTest, TouchesGoToTheFrontmostWindowThatTakesThem)
{
    int backTaps = 0;
    int frontTaps = 0;
    auto back = std::make_shared<Button>(Rect(0, 0, 320, 568));
    back->addAction(ControlEventTouchUpInside, [&](Control&) { ++backTaps; });
    window().addSubview(back);

    // A higher window, 100 points tall from y 400, whose button fills it.
    auto front = std::make_shared<Window>(Rect(0, 400, 320, 100));
    front->setWindowLevel(1);
    auto button = std::make_shared<Button>(Rect(0, 0, 320, 100));
    button->addAction(ControlEventTouchUpInside, [&](Control&) { ++frontTaps; });
    front->addSubview(button);

    ASSERT_TRUE(host().tap({ 160, 450 }));
    ASSERT_TRUE(host().tap({ 160, 300 }));
    EXPECT_EQ(frontTaps, 1);
    EXPECT_EQ(backTaps, 1);

    front->setHidden(true);
    ASSERT_TRUE(host().tap({ 160, 450 }));
    EXPECT_EQ(backTaps, 2);
    EXPECT_FALSE(host().tap({ 400, 450 })) << "a point off the screen reaches no window";

    // Text in the window behind cannot be tapped where the front window covers it.
    front->setHidden(false);
    auto behind = std::make_shared<Label>(Rect(0, 430, 320, 40));
    behind->setText("后面");
    back->addSubview(behind);
    EXPECT_FALSE(host().findText("后面"));
    behind->setFrame(Rect(0, 300, 320, 40));
    EXPECT_TRUE(host().findText("后面"));

    // The dump lists both windows.
    std::string dump = host().dump();
    EXPECT_NE(dump.find("Window frame={{0, 400}, {320, 100}}"), std::string::npos) << dump;
}

// A notice stays in sight over a screen that comes up after it, as a download's notice does when the
// download manager is opened: neither the notice nor the clock it replaces may be covered.
TEST_F(HeadlessHostTest, ANoticeStaysInFrontOfAScreenShownAfterIt)
{
    StatusBarNotice::showWithStatus("已添加任务 - 现场资料.zip", 2.0);
    auto screen = std::make_shared<View>(window().bounds());
    screen->setBackgroundColor(Color::whiteColor());
    window().addSubview(screen);
    EXPECT_TRUE(host().findText("已添加任务 - 现场资料.zip")) << host().dump();
    host().wait(2.5);
    EXPECT_FALSE(StatusBarNotice::currentText());
    EXPECT_FALSE(host().findText("已添加任务 - 现场资料.zip"));
}

TEST_F(HeadlessHostTest, AWindowClosedDuringAGestureLivesUntilItEnds)
{
    auto front = std::make_shared<Window>();
    front->setWindowLevel(1);
    // The touch holds the view it landed on, which does not hold its window.
    front->addSubview(std::make_shared<View>(front->bounds()));
    std::weak_ptr<Window> watch = front;
    RunLoop::main().postAfter(0.5, [&] { front.reset(); });
    ASSERT_TRUE(host().longPress({ 100, 100 }, 1.0));
    EXPECT_TRUE(watch.expired());
}

TEST_F(HeadlessHostTest, KeyboardShowsAtTheGivenHeightAndAnnouncesIt)
{
    std::vector<std::string> names;
    Value endFrame;
    auto token = NotificationCenter::defaultCenter().addObserver({}, [&](const Notification& n) {
        if (n.name.rfind("Keyboard", 0) == 0) {
            names.push_back(n.name);
            endFrame = n.userInfo[Keyboard::frameEndKey];
        }
    });
    host().showKeyboard(250);
    host().wait(Keyboard::animationDuration);
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_EQ(names, std::vector<std::string>({ Keyboard::willShowNotification, Keyboard::didShowNotification }));
    EXPECT_DOUBLE_EQ(endFrame["height"].doubleValue(), 250);
    EXPECT_DOUBLE_EQ(endFrame["y"].doubleValue(), 568 - 250);

    host().hideKeyboard();
    host().wait(Keyboard::animationDuration);
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(names.back(), Keyboard::didHideNotification);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(HeadlessHostTest, DumpWritesEachViewOnOneLine)
{
    auto label = std::make_shared<Label>(Rect(10, 20, 100, 40));
    label->setText("第一行\n第二行\t\x01");
    label->setTag(7);
    window().addSubview(label);
    std::string dump = host().dump();
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 2) << dump;
    size_t start = dump.find("\n  Label frame={{10, 20}, {100, 40}} tag=7") + 1;
    ASSERT_NE(start, 0u) << dump;
    std::string line = dump.substr(start, dump.find('\n', start) - start);
    EXPECT_TRUE(line.ends_with(" text=\"第一行\\n第二行\\t\\x01\"")) << line;
}

TEST_F(HeadlessHostTest, FindsTextOnlyWhereItCanBeSeen)
{
    auto scroll = std::make_shared<View>(Rect(0, 100, 320, 100));
    scroll->setClipsToBounds(true);
    auto inside = std::make_shared<Button>(Rect(0, 50, 100, 100));
    inside->setTitle("半露");
    auto outside = std::make_shared<Button>(Rect(0, 150, 100, 40));
    outside->setTitle("看不见");
    scroll->addSubview(inside);
    scroll->addSubview(outside);
    window().addSubview(scroll);

    // Half of the button is clipped away: the touch goes to the middle of the half that shows.
    auto found = host().findText("半露");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->view, inside) << "the button, not the label of its title";
    EXPECT_DOUBLE_EQ(found->point.y, 175);
    EXPECT_FALSE(host().findText("看不见"));

    scroll->setAlpha(0);
    EXPECT_FALSE(host().findText("半露"));

    // A segment is found by its title, at the segment's middle.
    auto segments = std::make_shared<SegmentedControl>(std::vector<std::string> { "待办", "已办" });
    segments->setFrame(Rect(20, 300, 200, 30));
    window().addSubview(segments);
    found = host().findText("已办");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->view, segments);
    EXPECT_DOUBLE_EQ(found->point.x, 170);
    EXPECT_DOUBLE_EQ(found->point.y, 315);
    ASSERT_TRUE(host().tap(found->point));
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);
}

TEST_F(HeadlessHostTest, FingerprintChangesWithEverythingThatIsDrawn)
{
    auto label = std::make_shared<Label>(Rect(10, 20, 100, 40));
    auto scroller = std::make_shared<View>(Rect(0, 100, 320, 200));
    auto content = std::make_shared<View>(Rect(0, 0, 320, 400));
    scroller->addSubview(content);
    window().addSubview(label);
    window().addSubview(scroller);

    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    const Case cases[] = {
        { "text", [&] { label->setText("新的"); } },
        { "frame", [&] { label->setFrame(Rect(10, 30, 100, 40)); } },
        { "scrolled bounds", [&] { scroller->setBounds(Rect(0, 50, 320, 200)); } },
        { "transform", [&] { label->setTransform(AffineTransform::scale(2, 2)); } },
        { "alpha", [&] { label->setAlpha(0.5); } },
        { "hidden", [&] { content->setHidden(true); } },
        { "colour", [&] { content->setBackgroundColor(Color::fromRGB255(0, 0, 255)); } },
        { "new view", [&] { content->addSubview(std::make_shared<View>(Rect(1, 1, 1, 1))); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Drawing clears the views' marks, as the window's drawing does.
        host().snapshot();
        uint64_t before = WindowStack::fingerprint();
        // The clock stands still, so the status bar's time does too.
        EXPECT_EQ(WindowStack::fingerprint(), before) << "nothing changed";
        c.apply();
        EXPECT_NE(WindowStack::fingerprint(), before);
    }
}

TEST_F(HeadlessHostTest, SnapshotShowsTheStatusBarAsTheAppSetsIt)
{
    // Light text over the black screen: the time lights pixels in the middle of the top strip.
    auto litPixels = [&](int fromX, int toX) {
        Image shot = host().snapshot();
        int lit = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = fromX; x < toX; ++x)
                lit += shot.pixelColor(x, y).red > 0.5;
        }
        return lit;
    };
    StatusBar::shared().setStyle(StatusBarStyle::LightContent);
    EXPECT_GT(litPixels(280, 360), 20) << "the time";
    EXPECT_EQ(litPixels(0, 60), 0) << "no activity indicator while the network is idle";
    uint64_t idle = WindowStack::fingerprint();
    StatusBar::shared().setNetworkActivityIndicatorVisible(true);
    EXPECT_GT(litPixels(0, 60), 10) << "the activity indicator";
    EXPECT_NE(WindowStack::fingerprint(), idle);

    StatusBar::shared().setHidden(true);
    EXPECT_EQ(litPixels(0, 640), 0);
    StatusBar::shared().setHidden(false);
    // Dark text on the black screen shows nothing.
    StatusBar::shared().setStyle(StatusBarStyle::Default);
    EXPECT_EQ(litPixels(0, 640), 0);
}

namespace {

// A screen that stands only landscape, white, with one blue button near its bottom right corner.
class WideScreen : public ViewController {
public:
    unsigned supportedInterfaceOrientations() const override { return InterfaceOrientationMaskLandscapeLeft; }
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override { return InterfaceOrientation::LandscapeLeft; }
    void viewDidLoad() override
    {
        ViewController::viewDidLoad();
        view()->setBackgroundColor(Color::whiteColor());
        button = std::make_shared<Button>(Rect(480, 230, 60, 60));
        button->setBackgroundColor(Color(0, 0, 1, 1));
        button->addAction(ControlEventTouchUpInside, [this](Control&) { ++taps; });
        view()->addSubview(button);
    }
    std::shared_ptr<Button> button;
    int taps { 0 };
};

// The box, in points, of the pixels that are mostly blue; the null rectangle when there are none.
Rect blueBox(const Image& shot, double scale)
{
    int minX = shot.pixelWidth(), minY = shot.pixelHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < shot.pixelHeight(); ++y) {
        for (int x = 0; x < shot.pixelWidth(); ++x) {
            auto colour = shot.pixelColor(x, y);
            if (colour.blue > 0.8 && colour.red < 0.2 && colour.green < 0.2) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0)
        return Rect::null();
    return Rect(minX / scale, minY / scale, (maxX + 1 - minX) / scale, (maxY + 1 - minY) / scale);
}

} // namespace

// While a landscape screen is in front the snapshot is the wide screen, drawn upright with the status
// bar along its long top edge, and a tap lands on the control drawn at that place; when the screen
// goes the snapshot stands upright again.
TEST_F(HeadlessHostTest, ALandscapeScreenTurnsTheSnapshotAndItsTouches)
{
    auto home = std::make_shared<ViewController>();
    window().setRootViewController(home);
    home->view()->setBackgroundColor(Color::whiteColor());
    auto wide = std::make_shared<WideScreen>();
    home->presentViewController(wide, true);
    host().wait(1);

    Image shot = host().snapshot();
    ASSERT_EQ(shot.pixelWidth(), 1136);
    ASSERT_EQ(shot.pixelHeight(), 640);
    Rect drawn = blueBox(shot, 2);
    EXPECT_EQ(drawn, Rect(480, 230, 60, 60)) << "the button is drawn where the screen placed it, unturned";
    ASSERT_TRUE(host().tap(Point(drawn.midX(), drawn.midY())));
    EXPECT_EQ(wide->taps, 1);
    // Beside the button, and where the button stands on the screen turned a quarter turn, the taps
    // reach the screen, not the button.
    for (Point elsewhere : { Point(470, 260), Point(550, 260), Point(60, 260) })
        EXPECT_TRUE(host().tap(elsewhere));
    EXPECT_EQ(wide->taps, 1);
    // The status bar's dark clock stands in the middle of the long top edge.
    int clockLeft = shot.pixelWidth();
    int clockRight = -1;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < shot.pixelWidth(); ++x) {
            if (shot.pixelColor(x, y).red < 0.5) {
                clockLeft = std::min(clockLeft, x);
                clockRight = std::max(clockRight, x);
            }
        }
    }
    EXPECT_GT(clockLeft, 244 * 2);
    EXPECT_LT(clockRight, 324 * 2);

    wide->dismissViewControllerAnimated(true);
    host().wait(1);
    shot = host().snapshot();
    EXPECT_EQ(shot.pixelWidth(), 640);
    EXPECT_EQ(shot.pixelHeight(), 1136);
    EXPECT_TRUE(blueBox(shot, 2).isNull());
    EXPECT_EQ(window().frame(), Rect(0, 0, 320, 568));
}

class LargeScreenHostTest : public HeadlessHostTest {
protected:
    HeadlessHost::Options options() override
    {
        HeadlessHost::Options options;
        options.screenSize = { 375, 667 };
        options.screenScale = 3;
        return options;
    }
};

TEST_F(LargeScreenHostTest, WindowAndSnapshotFollowTheScreen)
{
    EXPECT_EQ(window().bounds().size, Size(375, 667));
    Image shot = host().snapshot();
    EXPECT_EQ(shot.pixelWidth(), 1125);
    EXPECT_EQ(shot.pixelHeight(), 2001);
}

// Time on the virtual clock passes only once the work off the main thread has ended, serving the
// main thread meanwhile: a timer that the work's result starts falls due within the wait that follows,
// however long the work took on a busy machine. (The clock moved on at once, so a walk's whole wait
// could pass before a form was built, and the form's own time limit then never fell due.)
TEST_F(HeadlessHostTest, TheVirtualClockWaitsForTheWorkOffTheMainThread)
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> waiting { false };
    double start = now();
    double clockWhenDone = -1;
    bool timerFired = false;
    DispatchQueue::global()->async([&] {
        {
            std::unique_lock lock(mutex);
            opened.wait(lock, [&] { return open; });
        }
        clockWhenDone = now();
        // The result starts a time limit of one second, as a save does once it has gone out.
        DispatchQueue::main()->async([&] { RunLoop::main().postAfter(1, [&] { timerFired = true; }); });
    });
    // The work ends a little after the wait has begun; the wait must not have moved the clock by then.
    std::thread opener([&] {
        while (!waiting)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    });
    waiting = true;
    host().wait(1.5);
    opener.join();
    EXPECT_DOUBLE_EQ(clockWhenDone, start) << "the clock stood while the work ran";
    EXPECT_TRUE(timerFired) << "the time limit the work's result started fell due within the wait";
    EXPECT_NEAR(now() - start, 1.5, 1e-6);
}

TEST(HeadlessHostClockTest, VirtualClockIsInForceOnlyWhileTheHostLives)
{
    auto before = Clock::currentShared();
    {
        HeadlessHost host;
        EXPECT_TRUE(Clock::current().isVirtual());
        EXPECT_DOUBLE_EQ(Clock::current().now(), HeadlessHost::Options().startTime);
    }
    EXPECT_EQ(Clock::currentShared(), before);
    {
        HeadlessHost::Options options;
        options.virtualClock = false;
        HeadlessHost host(options);
        EXPECT_FALSE(Clock::current().isVirtual());
        // On the system clock a wait takes real time.
        double start = Clock::current().now();
        host.wait(0.05);
        EXPECT_GE(Clock::current().now() - start, 0.045);
    }
    // A named start moves either clock there; the system clock then runs on in real time.
    for (bool virtualClock : { true, false }) {
        HeadlessHost::Options options;
        options.virtualClock = virtualClock;
        options.clockStart = 1773136800.0; // 2026-03-10 10:00:00 UTC
        HeadlessHost host(options);
        EXPECT_NEAR(Clock::current().now(), 1773136800.0, 1.0) << virtualClock;
        host.wait(0.05);
        EXPECT_NEAR(Clock::current().now(), 1773136800.05, 1.0) << virtualClock;
    }
    RunLoop::main().reset();
    Screen::mainScreen().reset();
}

} // namespace

// A notice in the status bar lies where the clock is drawn; the clock gives way while it shows.
TEST(StatusBarPainterTest, ANoticeCoversTheClock)
{
    auto picture = [] {
        qx::BitmapContext bitmap({ 320, qx::StatusBar::height });
        qx::StatusBarPainter::paint(bitmap.context(), { 320, 568 });
        return bitmap.makeImage().pngData();
    };
    auto blank = qx::BitmapContext({ 320, qx::StatusBar::height }).makeImage().pngData();
    qx::StatusBarNotice::dismiss();
    EXPECT_NE(picture(), blank) << "the clock is drawn";
    std::string withClock = qx::StatusBarPainter::stateKey();

    qx::StatusBarNotice::showWithStatus("已完成下载 - 现场资料.zip");
    EXPECT_EQ(picture(), blank);
    EXPECT_NE(qx::StatusBarPainter::stateKey(), withClock) << "the screen is drawn again when the notice comes";
    qx::StatusBarNotice::dismiss();
    EXPECT_EQ(qx::StatusBarPainter::stateKey(), withClock);
}

// The clock stands in the middle of the top edge of the screen as the interface stands, upright or
// landscape, and nothing else of the bar is drawn while the network is idle.
TEST(StatusBarPainterTest, TheClockRunsAlongTheTopOfTheScreenAsItStands)
{
    struct Case {
        const char* name;
        qx::Size screen;
        qx::Rect clockArea;
    };
    const Case cases[] = {
        { "upright", { 320, 568 }, qx::Rect(120, 0, 80, qx::StatusBar::height) },
        { "landscape", { 568, 320 }, qx::Rect(244, 0, 80, qx::StatusBar::height) },
    };
    qx::StatusBarNotice::dismiss();
    for (const auto& c : cases) {
        qx::BitmapContext bitmap(c.screen, 1);
        qx::StatusBarPainter::paint(bitmap.context(), c.screen);
        qx::Image picture = bitmap.makeImage();
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < picture.pixelHeight(); ++y) {
            for (int x = 0; x < picture.pixelWidth(); ++x) {
                if (picture.pixelColor(x, y).alpha < 0.5)
                    continue;
                (c.clockArea.contains(qx::Point(x + 0.5, y + 0.5)) ? inside : outside) += 1;
            }
        }
        EXPECT_GT(inside, 20) << c.name;
        EXPECT_EQ(outside, 0) << c.name;
    }
}
