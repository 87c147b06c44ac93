/*
 * Checks a scroll view's dragging, gliding, paging, bouncing, zooming, indicators and
 * pull-to-refresh by sending touches to the window and reading back the offset and the delegate's
 * record. The fixture shows 480 points of a 1000-point content, so the furthest resting offset is
 * 520 unless a test changes the sizes. Time is virtual: glides, bounces and animations progress as
 * a test advances the clock, so each test waits long enough before it checks a resting position.
 * Gestures lose the distance of the move that starts the pan, which is why expected offsets are
 * smaller than the finger's travel.
 */
#include "UITestSupport.h"

#include "platform/ui/Label.h"
#include "platform/gfx/Image.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"

#include <string>

using namespace qx;

namespace {

// Writes drag, glide and animation events into one string so that their order can be compared as a
// whole. Scroll reports are only counted, since their number depends on how many steps a movement
// takes.
class RecordingDelegate : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView& s) override { calls += "begin "; }
    // The two spellings show whether the release handed over to a glide, in which case "stop " is
    // expected later.
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override { calls += decelerate ? "end(glide) " : "end "; }
    void scrollViewDidEndDecelerating(ScrollView& s) override { calls += "stop "; }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { calls += "animated "; }
    int scrolls { 0 };
    std::string calls;
};

class ScrollViewTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
        // Taller than the view by 520 points, and just as wide, so by default there is only
        // vertical room to scroll.
        m_scroll->setContentSize({ 320, 1000 });
        m_window->addSubview(m_scroll);
        m_delegate = std::make_shared<RecordingDelegate>();
        m_scroll->setDelegate(m_delegate);
    }
    std::shared_ptr<ScrollView> m_scroll;
    std::shared_ptr<RecordingDelegate> m_delegate;
};

} // namespace

TEST_F(ScrollViewTest, DraggingMovesTheContentAndGlidesToAStop)
{
    // A slow drag of 100 points upward, then a pause: no glide.
    m_window->touchDown({ 160, 300 });
    // Ten moves of 11 points cover 110 points. The first one only starts the pan, so the content
    // follows for the remaining 99.
    for (int i = 1; i <= 10; ++i) {
        advance(0.05);
        m_window->touchMove({ 160, 300 - 11.0 * i });
    }
    // After the pause, a move to the same point leaves the finger without speed, so the release
    // ends the drag with no glide.
    advance(0.5);
    m_window->touchMove({ 160, 190 });
    m_window->touchUp({ 160, 190 });
    EXPECT_NEAR(m_scroll->contentOffset().y, 99, 1e-9) << "the content follows from where the pan began, 11 points down";
    EXPECT_EQ(m_delegate->calls, "begin end ");
    EXPECT_GT(m_delegate->scrolls, 5);

    // A flick glides on and comes to rest inside the content.
    m_delegate->calls.clear();
    m_window->drag({ 160, 400 }, { 160, 200 }, 0.1, 5);
    EXPECT_TRUE(m_scroll->isDecelerating());
    double afterRelease = m_scroll->contentOffset().y;
    advance(2);
    EXPECT_GT(m_scroll->contentOffset().y, afterRelease);
    // 520 is the content's end (1000 - 480); the glide may reach it but must not come to rest
    // beyond it.
    EXPECT_LE(m_scroll->contentOffset().y, 520);
    EXPECT_EQ(m_delegate->calls, "begin end(glide) stop ");
}

// A process that is slow (a loaded machine) spends time on the clock while the content follows each
// move. The drag keeps its own pace, so the content is released at the same speed and comes to rest
// at the same offset as when every move is handled at once.
TEST_F(ScrollViewTest, ADragEndsAtTheSameOffsetHoweverSlowlyItsMovesAreHandled)
{
    // Simulates slow handling by pushing the clock forward inside the scroll callback, in the
    // middle of the drag's own moves.
    struct SlowDelegate : RecordingDelegate {
        void scrollViewDidScroll(ScrollView& scroll) override
        {
            // Only moves of the finger cost time. Steps of the glide also report scrolling and
            // must not push the clock.
            if (scroll.isDragging())
                clock->setNow(clock->now() + costOfAMove);
        }
        // Borrowed from the fixture, which owns the clock.
        VirtualClock* clock { nullptr };
        double costOfAMove { 0 };
    };
    auto slow = std::make_shared<SlowDelegate>();
    slow->clock = m_clock.get();
    // Replaces the fixture's recording delegate for this whole test, so m_delegate hears nothing
    // here.
    m_scroll->setDelegate(slow);

    struct Case {
        const char* gesture;
        bool paging;
        Point by;
        double seconds;
        int steps;
    };
    const Case cases[] = {
        { "a flick glides far", false, { 0, -200 }, 0.1, 5 },
        { "a drag of the usual pace glides on", false, { 0, -200 }, 0.3, 10 },
        { "a slow drag glides a little", false, { 0, -150 }, 1.0, 20 },
        { "a quick short flick turns the page", true, { -60, 0 }, 0.05, 5 },
    };
    for (auto& c : cases) {
        m_scroll->setPagingEnabled(c.paging);
        // The paging case gets three pages of 320 points. The others get a content so long that no
        // glide is stopped by its end, which would make the two resting offsets equal for the
        // wrong reason.
        m_scroll->setContentSize(c.paging ? Size { 960, 480 } : Size { 320, 20000 });
        double rest[2];
        // Runs the same gesture twice: first at no cost as the reference, then with 0.4 s for each
        // reported move. Five such moves would add 2 s to a flick meant to take 0.1 s.
        for (int slowness : { 0, 1 }) {
            slow->costOfAMove = slowness ? 0.4 : 0;
            m_scroll->setContentOffset({ 0, 0 });
            m_window->drag({ 200, 300 }, { 200 + c.by.x, 300 + c.by.y }, c.seconds, c.steps);
            // Removes the cost once the finger is up, so the glide runs the same way in both
            // passes.
            slow->costOfAMove = 0;
            advance(3);
            ASSERT_FALSE(m_scroll->isDecelerating()) << c.gesture;
            rest[slowness] = c.paging ? m_scroll->contentOffset().x : m_scroll->contentOffset().y;
        }
        // Without paging, the content must pass the finger's own distance, for example 200 for a
        // drag of -200. With paging it is enough that the page moved at all.
        EXPECT_GT(rest[0], c.paging ? 0 : -c.by.y) << c.gesture << ": the content glides on past the finger";
        EXPECT_DOUBLE_EQ(rest[1], rest[0]) << c.gesture << ": each move took 0.4 s on the clock";
    }
}

// A list that shrinks as a keyboard rises, and scrolls at the same time to keep its end in sight:
// each movement ends where it was sent, the size where the frame goes and the offset where the
// scroll goes.
TEST_F(ScrollViewTest, ScrollingWhileTheFrameMovesEndsAtTheNewSizeAndTheNewOffset)
{
    struct Case {
        const char* name;
        double scrollAfter;
        bool animatedScroll;
    };
    const Case cases[] = {
        { "an animated scroll begun with the frame's movement", 0, true },
        { "an animated scroll begun half-way", 0.1, true },
        { "an offset set at once half-way", 0.1, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are set without animation, so each case starts from the same size and offset
        // whatever the previous one left.
        m_scroll->setFrame({ 0, 0, 320, 480 });
        m_scroll->setContentOffset({ 0, 100 });
        // The shrinking frame raises the furthest offset from 520 to 736, so the target of 400 is
        // valid throughout the movement.
        View::animate(0.25, [&] { m_scroll->setFrame({ 0, 0, 320, 264 }); });
        // Zero starts the scroll together with the frame's animation; 0.1 s falls inside its 0.25
        // s.
        advance(c.scrollAfter);
        m_scroll->setContentOffset({ 0, 400 }, c.animatedScroll);
        if (!c.animatedScroll) {
            // Read before time moves on: an offset set without animation must take effect
            // immediately, even while the frame is still moving.
            EXPECT_EQ(m_scroll->contentOffset().y, 400) << "set at once";
        }
        advance(1);
        EXPECT_EQ(m_scroll->frame(), Rect(0, 0, 320, 264));
        EXPECT_EQ(m_scroll->contentOffset().y, 400);
    }
}

TEST_F(ScrollViewTest, PullingPastTheTopBouncesBack)
{
    m_window->touchDown({ 160, 100 });
    advance(0.1);
    // This move starts the pan at 120, so the later move to 220 pulls by 100 points, shown as 50.
    m_window->touchMove({ 160, 120 });
    advance(0.5);
    m_window->touchMove({ 160, 220 });
    EXPECT_NEAR(m_scroll->contentOffset().y, -50, 1e-9) << "the rubber band halves the overscroll";
    advance(0.5);
    m_window->touchUp({ 160, 220 });
    // Long enough for the content to spring back to the top after the release.
    advance(2);
    EXPECT_EQ(m_scroll->contentOffset().y, 0);

    // Without bouncing, the same kind of pull at the top must not move the content at all.
    m_scroll->setBounces(false);
    m_window->drag({ 160, 100 }, { 160, 300 }, 1, 10);
    EXPECT_EQ(m_scroll->contentOffset().y, 0);
}

TEST_F(ScrollViewTest, PagingSettlesOnPageBoundaries)
{
    // Three pages, each as wide as the view: offsets 0, 320 and 640.
    m_scroll->setContentSize({ 960, 480 });
    m_scroll->setPagingEnabled(true);
    struct Case {
        double startPage;
        // A negative value moves the finger left, towards the next page. Together with the
        // duration it sets the release speed, which can turn a page that the distance alone would
        // not.
        double dragBy;
        double seconds;
        double expectedPage;
    };
    const Case cases[] = {
        { 0, -100, 1.0, 0 }, // a slow short drag springs back
        { 0, -200, 1.0, 1 }, // past half a page turns it
        { 1, -60, 0.05, 2 }, // a flick turns it whatever the distance
        { 2, -200, 0.1, 2 }, // no page beyond the last
        { 1, 60, 0.05, 0 },
    };
    for (auto& c : cases) {
        // Each case starts exactly on a page, independent of where the last one settled.
        m_scroll->setContentOffset({ c.startPage * 320, 0 });
        m_window->drag({ 200, 200 }, { 200 + c.dragBy, 200 }, c.seconds, 5);
        advance(1);
        EXPECT_EQ(m_scroll->contentOffset().x, c.expectedPage * 320) << "from page " << c.startPage << " by " << c.dragBy;
    }
}

TEST_F(ScrollViewTest, IndicatorsShowWhileTheContentMovesAndShortlyAfter)
{
    EXPECT_FALSE(m_scroll->areIndicatorsShown());
    // Setting the offset from code counts as movement too, so no touch is needed to show the
    // indicators.
    m_scroll->setContentOffset({ 0, 100 });
    EXPECT_TRUE(m_scroll->areIndicatorsShown());
    advance(ScrollView::indicatorLingerTime);
    EXPECT_FALSE(m_scroll->areIndicatorsShown());
}

TEST_F(ScrollViewTest, BarsDrawOnlyForContentLongerThanTheView)
{
    struct Case {
        double contentHeight;
        // Content exactly as tall as the view has nothing to scroll, so 480 belongs with the cases
        // that draw no bar.
        bool barDrawn;
    } cases[] = { { 200, false }, { 480, false }, { 1000, true } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.contentHeight);
        m_scroll->setBackgroundColor(Color::whiteColor());
        // Lets content shorter than the view be dragged as well. Without it no drag would begin,
        // and the assertion that the indicators are shown would fail for the 200-point case.
        m_scroll->setAlwaysBounceVertical(true);
        m_scroll->setContentSize({ 320, c.contentHeight });
        m_scroll->setContentOffset({ 0, 0 });
        // Setting the offset may show the indicators; waiting out the linger time means those seen
        // below come from the drag.
        advance(ScrollView::indicatorLingerTime);
        // Held in the middle of a drag, the bar would stand at the right edge.
        m_window->touchDown({ 160, 300 });
        m_window->touchMove({ 160, 250 });
        m_window->touchMove({ 160, 200 });
        // The shown state is true for all three heights; what differs is whether a bar is painted,
        // hence the look at the pixels.
        ASSERT_TRUE(m_scroll->areIndicatorsShown());
        Image image = Renderer::imageOfView(*m_scroll, 1);
        bool barDrawn = false;
        // Scans one column near the right edge, x = 316 in a 320-pixel image. The background is
        // white, so a pixel of another colour there is the bar.
        for (int y = 0; y < image.pixelHeight(); ++y)
            barDrawn |= image.pixelColor(image.pixelWidth() - 4, y) != Color::whiteColor();
        EXPECT_EQ(barDrawn, c.barDrawn);
        m_window->touchUp({ 160, 200 });
        // Lets any bounce or glide finish before the next case changes the content size.
        advance(2);
    }
}

TEST_F(ScrollViewTest, AnimatedOffsetReportsEachStep)
{
    m_scroll->setContentOffset({ 0, 300 }, true);
    // Half-way through, the offset must lie strictly between start and target, which rules out a
    // jump to either end.
    advance(ScrollView::scrollAnimationDuration / 2);
    double mid = m_scroll->contentOffset().y;
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 300);
    advance(ScrollView::scrollAnimationDuration);
    EXPECT_EQ(m_scroll->contentOffset().y, 300);
    // An animated offset ends with its own report and triggers none of the drag or glide calls.
    EXPECT_EQ(m_delegate->calls, "animated ");
    EXPECT_GT(m_delegate->scrolls, 5);
}

TEST_F(ScrollViewTest, ShortContentDoesNotScrollUnlessAskedToBounce)
{
    // Shorter than the 480-point view, so there is nowhere to scroll: the drag must not even
    // report a beginning.
    m_scroll->setContentSize({ 320, 200 });
    m_window->drag({ 160, 300 }, { 160, 100 }, 0.5, 5);
    EXPECT_EQ(m_scroll->contentOffset().y, 0);
    EXPECT_EQ(m_delegate->calls, "");
    m_scroll->setAlwaysBounceVertical(true);
    m_window->drag({ 160, 300 }, { 160, 100 }, 0.5, 5);
    // Compares only the first six characters, since this test doesn't fix how the drag ends.
    EXPECT_EQ(m_delegate->calls.substr(0, 6), "begin ");
}

TEST_F(ScrollViewTest, PullDownAndPullUpRefresh)
{
    auto header = std::make_shared<RefreshControl>(RefreshControl::Position::Top);
    auto footer = std::make_shared<RefreshControl>(RefreshControl::Position::Bottom);
    int pulledDown = 0, pulledUp = 0;
    header->addAction(ControlEventValueChanged, [&](Control&) { ++pulledDown; });
    footer->addAction(ControlEventValueChanged, [&](Control&) { ++pulledUp; });
    m_scroll->setRefreshHeader(header);
    m_scroll->setRefreshFooter(footer);
    // The footer sits right after the content, at its full height of 1000.
    EXPECT_EQ(footer->frame().y(), 1000);

    // A pull of 100 points is a 50-point overscroll: not enough.
    m_window->drag({ 160, 100 }, { 160, 210 }, 1, 10);
    advance(1);
    EXPECT_EQ(pulledDown, 0);

    // 150 points of finger travel, halved by the rubber band, give roughly 70 points of
    // overscroll, enough to trigger where 50 was not.
    m_window->drag({ 160, 100 }, { 160, 250 }, 1, 10);
    // Checked without advancing the clock: the action fires by the time the finger is lifted, not
    // after the content settles.
    EXPECT_EQ(pulledDown, 1);
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_EQ(header->titleLabel()->text(), "正在刷新...");
    advance(1);
    EXPECT_EQ(m_scroll->contentOffset().y, -RefreshControl::topHeight) << "the control stays in view while refreshing";
    header->endRefreshing();
    advance(1);
    // Ending the refresh both scrolls back to the top and leaves no extra top inset behind.
    EXPECT_EQ(m_scroll->contentOffset().y, 0);
    EXPECT_EQ(m_scroll->contentInset().top, 0);

    // Starts at the content's end, 1000 - 480, so the upward drag overscrolls at once and pulls on
    // the footer.
    m_scroll->setContentOffset({ 0, 520 });
    m_window->drag({ 160, 400 }, { 160, 280 }, 1, 10);
    EXPECT_EQ(pulledUp, 1);
    footer->endRefreshing();
    // Clearing the footer must also take its view out of the scroll view.
    m_scroll->setRefreshFooter(nullptr);
    EXPECT_EQ(footer->superview(), nullptr);
}

TEST_F(ScrollViewTest, TwoFingersZoomTheDelegatesViewWithinTheLimits)
{
    // Adds the view to be scaled to the recording delegate; the scroll view asks for it through
    // this method.
    struct Zooming : RecordingDelegate {
        std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return content; }
        std::shared_ptr<View> content;
    };
    auto zooming = std::make_shared<Zooming>();
    zooming->content = std::make_shared<View>(Rect(0, 0, 320, 480));
    m_scroll->addSubview(zooming->content);
    m_scroll->setContentSize({ 320, 480 });
    m_scroll->setDelegate(zooming);

    m_window->touchDown({ 110, 200 }, 1);
    m_window->touchDown({ 210, 200 }, 2);
    // The fingers go from 100 to 120 points apart, which would give a scale of 1.2 if zooming were
    // possible.
    m_window->touchMove({ 90, 200 }, 1);
    EXPECT_EQ(m_scroll->zoomScale(), 1) << "zoom is off while the maximum is the minimum";
    // Both fingers are lifted so that the next pinch starts from a fresh distance.
    m_window->touchUp({ 90, 200 }, 1);
    m_window->touchUp({ 210, 200 }, 2);

    m_scroll->setMaximumZoomScale(3);
    m_window->touchDown({ 110, 200 }, 1);
    m_window->touchDown({ 210, 200 }, 2);
    m_window->touchMove({ 60, 200 }, 1);
    m_window->touchMove({ 260, 200 }, 2);
    // The fingers are now 200 points apart instead of 100, so the scale is 2, and the content's
    // size and frame double with it.
    EXPECT_DOUBLE_EQ(m_scroll->zoomScale(), 2);
    EXPECT_EQ(m_scroll->contentSize(), Size(640, 960));
    EXPECT_EQ(zooming->content->frame(), Rect(0, 0, 640, 960));
    m_window->touchMove({ 0, 200 }, 1);
    m_window->touchMove({ 400, 200 }, 2);
    // 400 points against the initial 100 would be a scale of 4; the limit holds it at 3.
    EXPECT_DOUBLE_EQ(m_scroll->zoomScale(), 3) << "no further than the maximum";
    m_window->touchUp({ 0, 200 }, 1);
    m_window->touchUp({ 400, 200 }, 2);
}

// Content that shrinks below the shown part brings the view back to the new end; content that grows,
// or a view still above its end, keeps the offset; a pulled-down view (above the top) stays pulled.
TEST_F(ScrollViewTest, ShrunkContentBringsTheViewBackToItsEnd)
{
    m_scroll->setContentInset({ 64, 0, 0, 0 });
    // Set while the content is still 1000 points tall: an offset given from code isn't cut to the
    // content, so it is already at the new end once the height becomes 2000.
    m_scroll->setContentOffset({ 0, 2000 - 480 });
    m_scroll->setContentSize({ 320, 2000 });
    EXPECT_EQ(m_scroll->contentOffset().y, 1520);
    m_scroll->setContentSize({ 320, 3000 });
    EXPECT_EQ(m_scroll->contentOffset().y, 1520);

    // The new offset is the content's end, height - 480, but not above the top inset. For 1000
    // that is 520; for 300 it would be -180, so -64 applies.
    struct Case {
        double height;
        double offset;
    } cases[] = {
        { 1000, 520 }, // still longer than the view: its last part shows
        { 300, -64 }, // shorter than the view: from the top, under the inset
        { 0, -64 },
    };
    for (auto& c : cases) {
        // Puts the offset beyond the end again, so it is the following size change that has to
        // bring it back.
        m_scroll->setContentOffset({ 0, 1520 });
        m_scroll->setContentSize({ 320, c.height });
        EXPECT_EQ(m_scroll->contentOffset().y, c.offset) << c.height;
    }

    m_scroll->setContentSize({ 320, 1000 });
    // The top rests at -64 under the inset, so -118 is pulled down by 54 points. Shrinking the
    // content must not snap that back, or a pull in progress would jump.
    m_scroll->setContentOffset({ 0, -118 });
    m_scroll->setContentSize({ 320, 900 });
    EXPECT_EQ(m_scroll->contentOffset().y, -118);
}
