/*
 * Sends simulated touches through a window and checks which gesture recognizers fire, in what
 * order of states, and what the view under the finger still hears. The fixture's view writes one
 * letter per touch callback, while recognizers log their states into vectors owned by the tests,
 * so both sides of a gesture can be compared. Time moves through advance or the duration given to
 * a drag, which is how waits, press lengths and velocities are set. The last tests drop views in
 * the middle of a gesture to check lifetimes.
 */
#include "UITestSupport.h"

#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <vector>

using namespace qx;

namespace {

using State = GestureRecognizer::State;

// Letters are b, m, e and c for began, moved, ended and cancelled. A touch that a recognizer takes
// over shows as a string ending in c instead of e.
class TouchRecordingView : public View {
public:
    using View::View;
    void touchesBegan(const TouchList&) override { events += 'b'; }
    void touchesMoved(const TouchList&) override { events += 'm'; }
    void touchesEnded(const TouchList&) override { events += 'e'; }
    void touchesCancelled(const TouchList&) override { events += 'c'; }
    std::string events;
};

// The view starts at y 100 in the window, so the window point (100, 200) is (100, 100) in the
// view.
class GestureTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_view = std::make_shared<TouchRecordingView>(Rect(0, 100, 320, 300));
        m_window->addSubview(m_view);
    }

    // The action holds the log by reference, so the vector must outlive any touch that can still
    // reach the recognizer. Tests that give it a shorter life have to remove the recognizer first.
    template<typename T>
    std::shared_ptr<T> add(std::vector<State>& log)
    {
        auto recognizer = std::make_shared<T>([&log](GestureRecognizer& r) { log.push_back(r.state()); });
        m_view->addGestureRecognizer(recognizer);
        return recognizer;
    }

    std::shared_ptr<TouchRecordingView> m_view;
};

} // namespace

TEST_F(GestureTest, TapsAreCountedAndSingleTapWaitsForDoubleTapToFail)
{
    std::vector<State> single, twice;
    auto singleTap = add<TapGestureRecognizer>(single);
    auto doubleTap = add<TapGestureRecognizer>(twice);
    doubleTap->setNumberOfTapsRequired(2);
    // The single tap now depends on the double tap's outcome: it can fire only after the double
    // tap has failed, here by running out of time.
    singleTap->requireGestureRecognizerToFail(doubleTap);

    m_window->tap({ 100, 200 });
    EXPECT_TRUE(single.empty()) << "the single tap waits while a second tap may follow";
    advance(TapGestureRecognizer::maximumTapInterval + 0.01);
    EXPECT_EQ(single, std::vector<State>({ State::Ended }));
    EXPECT_TRUE(twice.empty());

    single.clear();
    m_window->doubleTap({ 100, 200 });
    // Time passes so that a single tap that was merely delayed would have shown up before the
    // checks.
    advance(1);
    EXPECT_EQ(twice, std::vector<State>({ State::Ended }));
    EXPECT_TRUE(single.empty()) << "a recognized double tap fails the single tap";

    // A finger that wanders is no tap.
    m_window->drag({ 100, 200 }, { 100, 230 }, 0.1, 3);
    advance(1);
    EXPECT_TRUE(single.empty());
}

TEST_F(GestureTest, TapCancelsTheViewsTouchesUnlessToldNotTo)
{
    std::vector<State> log;
    auto tap = add<TapGestureRecognizer>(log);
    m_window->tap({ 10, 110 });
    EXPECT_EQ(m_view->events, "bc");

    m_view->events.clear();
    // This decides only what the view hears. The recognizer fires either way, hence the two log
    // entries at the end.
    tap->setCancelsTouchesInView(false);
    m_window->tap({ 10, 110 });
    EXPECT_EQ(m_view->events, "be");
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(GestureTest, LongPressBeginsAfterItsDurationAndEndsOnLift)
{
    std::vector<State> log;
    auto press = add<LongPressGestureRecognizer>(log);
    m_window->touchDown({ 50, 150 });
    // Together with the next step this brackets the default duration of half a second: nothing at
    // 0.49, begun by 0.51.
    advance(0.49);
    EXPECT_TRUE(log.empty());
    advance(0.02);
    EXPECT_EQ(log, std::vector<State>({ State::Began }));
    m_window->touchMove({ 80, 150 });
    m_window->touchUp({ 80, 150 });
    EXPECT_EQ(log, std::vector<State>({ State::Began, State::Changed, State::Ended }));

    log.clear();
    m_window->tap({ 50, 150 });
    // Runs well past the press duration, so a timer left behind by the lifted finger would be
    // noticed.
    advance(1);
    EXPECT_TRUE(log.empty()) << "a short press is no long press";

    m_window->touchDown({ 50, 150 });
    advance(0.2);
    // A move of 20 points fails the press while it is still waiting. The 30-point move earlier
    // came after it had begun and was reported as a change.
    m_window->touchMove({ 50, 170 });
    advance(1);
    m_window->touchUp({ 50, 170 });
    EXPECT_TRUE(log.empty()) << "moving too far before the duration fails it";
}

TEST_F(GestureTest, PanReportsStatesTranslationVelocityAndLocation)
{
    std::vector<State> log;
    std::vector<Point> translations;
    auto pan = std::make_shared<PanGestureRecognizer>();
    pan->addAction([&](GestureRecognizer& r) {
        log.push_back(r.state());
        translations.push_back(static_cast<PanGestureRecognizer&>(r).translationInView(m_view.get()));
    });
    m_view->addGestureRecognizer(pan);

    m_window->touchDown({ 100, 200 });
    advance(0.05);
    m_window->touchMove({ 105, 200 });
    EXPECT_TRUE(log.empty()) << "below the threshold nothing begins";
    EXPECT_EQ(m_view->events, "bm");
    advance(0.05);
    m_window->touchMove({ 120, 200 });
    EXPECT_EQ(log, std::vector<State>({ State::Began }));
    EXPECT_EQ(m_view->events, "bmc") << "a pan that begins cancels the view's touches";
    advance(0.05);
    m_window->touchMove({ 170, 210 });
    // Translation counts from where the pan began, not from the touch down: 170 - 120 = 50 and 210
    // - 200 = 10.
    EXPECT_EQ(translations.back(), Point(50, 10));
    // The finger was at x 105 a tenth of a second earlier and is at 170 now, so 65 / 0.1 = 650.
    EXPECT_NEAR(pan->velocityInView(nullptr).x, 650, 1e-6) << "65 points in the last tenth of a second";
    EXPECT_EQ(pan->locationInView(nullptr), Point(170, 210));
    EXPECT_EQ(pan->locationInView(m_view.get()), Point(170, 110));

    // Resetting the translation moves its starting point to the current finger position, so the
    // next 10-point move reads as (10, 0) and not (60, 10).
    pan->setTranslation({ 0, 0 }, m_view.get());
    m_window->touchMove({ 180, 210 });
    EXPECT_EQ(translations.back(), Point(10, 0));
    m_window->touchUp({ 180, 210 });
    EXPECT_EQ(log, std::vector<State>({ State::Began, State::Changed, State::Changed, State::Ended }));

    log.clear();
    m_window->touchDown({ 100, 200 });
    m_window->touchMove({ 150, 200 });
    // A cancelled touch must end a pan that has begun with Cancelled rather than Ended, so that
    // actions can tell the two apart.
    m_window->touchCancel();
    EXPECT_EQ(log, std::vector<State>({ State::Began, State::Cancelled }));
}

TEST_F(GestureTest, SwipeRecognizesOnlyItsDirections)
{
    struct Case {
        unsigned direction;
        Point to;
        double seconds;
        bool recognized;
    };
    const Case cases[] = {
        { SwipeGestureRecognizer::Right, { 200, 200 }, 0.2, true },
        { SwipeGestureRecognizer::Right, { 0, 200 }, 0.2, false },
        { SwipeGestureRecognizer::Left | SwipeGestureRecognizer::Right, { 40, 200 }, 0.2, true },
        { SwipeGestureRecognizer::Down, { 100, 300 }, 0.2, true },
        { SwipeGestureRecognizer::Right, { 200, 200 }, 1.0, false },
        { SwipeGestureRecognizer::Right, { 160, 280 }, 0.2, false },
    };
    // The slow row covers the same 100 points as the first but takes a full second, which is too
    // long. The last row moves 60 across and 80 down, too far off the horizontal for a right
    // swipe.
    for (auto& c : cases) {
        std::vector<State> log;
        auto swipe = add<SwipeGestureRecognizer>(log);
        swipe->setDirection(c.direction);
        m_window->drag({ 100, 200 }, c.to, c.seconds, 5);
        EXPECT_EQ(!log.empty(), c.recognized) << "direction " << c.direction << " to " << c.to;
        // The log lives for one round only and the recognizer refers to it, so the recognizer has
        // to go before the next drag. It would also compete with the next one for the same
        // touches.
        m_view->removeGestureRecognizer(swipe.get());
    }
}

TEST_F(GestureTest, DelegateAndDisabledRecognizersStayOut)
{
    struct Refuse : GestureRecognizerDelegate {
        bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return false; }
    };
    auto refuse = std::make_shared<Refuse>();
    std::vector<State> log;
    auto tap = add<TapGestureRecognizer>(log);
    tap->setDelegate(refuse);
    m_window->tap({ 10, 110 });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(m_view->events, "be") << "a refused recognizer leaves the touches to the view";

    // With the delegate gone, the disabled flag alone accounts for the silence that follows.
    tap->setDelegate({});
    tap->setEnabled(false);
    m_window->tap({ 10, 110 });
    EXPECT_TRUE(log.empty());
    tap->setEnabled(true);
    m_window->tap({ 10, 110 });
    // The same recognizer fires once it is enabled and has no delegate, so the empty logs above
    // were not due to a bad tap.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(GestureTest, RecognizersOfSuperviewsSeeTouchesOfSubviews)
{
    std::vector<State> log;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) { log.push_back(r.state()); });
    m_window->addGestureRecognizer(pan);
    // In window terms the child covers x 10 to 60 and y 110 to 160, so the drag starts on it, two
    // levels below the recognizer.
    auto child = std::make_shared<TouchRecordingView>(Rect(10, 10, 50, 50));
    m_view->addSubview(child);
    m_window->drag({ 30, 130 }, { 130, 130 });
    EXPECT_EQ(log.front(), State::Began);
    EXPECT_EQ(log.back(), State::Ended);
    EXPECT_EQ(child->events.substr(0, 1), "b");
    // Once the window's pan begins, the child's touch is cancelled, even though the recognizer
    // sits on a distant superview.
    EXPECT_EQ(child->events.back(), 'c');
}

TEST_F(GestureTest, ViewsAndRecognizersMayGoAwayInTheirOwnCallbacks)
{
    // A recognizer whose action drops the view it is on, mid-pan.
    auto doomed = std::make_shared<View>(Rect(0, 0, 100, 100));
    m_view->addSubview(doomed);
    auto pan = std::make_shared<PanGestureRecognizer>();
    // A weak pointer lets the action reach the view without keeping it alive, and shows afterwards
    // whether it was destroyed.
    std::weak_ptr<View> weakDoomed = doomed;
    pan->addAction([&](GestureRecognizer& r) {
        if (r.state() == State::Changed) {
            if (auto v = weakDoomed.lock())
                v->removeFromSuperview();
        }
    });
    doomed->addGestureRecognizer(pan);
    // Gives up the test's own reference, so that removal from the superview inside the action can
    // be what ends the view's life.
    doomed.reset();
    m_window->drag({ 50, 150 }, { 150, 150 }, 0.2, 6);
    EXPECT_TRUE(weakDoomed.expired());
    EXPECT_EQ(pan->view(), nullptr) << "a recognizer that outlives its view lets go of it";

    // A tap recognizer held elsewhere after its view is gone still lets taps through.
    m_window->tap({ 50, 150 });
    // Only the last two letters are compared, since the drag before may have left letters of its
    // own.
    EXPECT_EQ(m_view->events.substr(m_view->events.size() - 2), "be");
}

TEST_F(GestureTest, AScrollViewDroppedMidDragHearsNothingMore)
{
    auto scroll = std::make_shared<ScrollView>(Rect(0, 100, 320, 300));
    scroll->setContentSize({ 320, 1000 });
    // The finger lands on content, which the touch keeps alive; the scroll view around it is not.
    scroll->addSubview(std::make_shared<View>(Rect(0, 0, 320, 1000)));
    m_window->addSubview(scroll);
    m_window->touchDown({ 100, 300 });
    advance(0.05);
    m_window->touchMove({ 100, 250 });
    EXPECT_TRUE(scroll->isDragging());
    scroll->removeFromSuperview();
    // With the superview's reference and this one gone, the rest of the drag plays out against a
    // scroll view the test no longer holds.
    scroll.reset();
    advance(0.05);
    m_window->touchMove({ 100, 200 });
    m_window->touchUp({ 100, 200 });
    // Lets a second pass so that anything the drag left scheduled gets its turn. From the removal
    // on, the check is that the sequence runs through to the end.
    advance(1);
}
