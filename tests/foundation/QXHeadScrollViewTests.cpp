/*
 * Exercises a pager made of a strip of tab buttons with a sliding mark above a scroll view that
 * holds one page per tab. The Tabs fake answers the pager's questions and records the selections
 * it reports, and show() returns a pager already laid out from those answers. A test therefore
 * sets the fake's fields before show(), and moves the clock with advance() before it reads a
 * settled mark or page. The first display already reports tab 0, so tests about later selections
 * clear the record first.
 */
#include "tests/platform/ui/UITestSupport.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXHeadScrollView.h"
#include "foundation/QXHeadScrollViewDataSource.h"
#include "foundation/QXHeadScrollViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

#include <optional>

using namespace qx;

namespace {

// One object plays both roles and serves the pagers shown within a test. Changing a field between
// two show() calls gives the second pager different tabs, while the selections of both land in the
// same list.
class Tabs : public QXHeadScrollViewDataSource, public QXHeadScrollViewDelegate {
public:
    int64_t numberOfTabsForHeadScrollView(QXHeadScrollView&) override { return count; }
    std::shared_ptr<View> headScrollViewHeadCellViewForHeadAtIndex(QXHeadScrollView&, int64_t index) override
    {
        auto view = std::make_shared<View>(Rect({}, tabViewSize));
        // Tab views are tagged from 100 and pages from 200, so a tag tells both kind and index:
        // 101 is the view of tab 1, 201 its page.
        view->setTag(static_cast<int>(100 + index));
        return view;
    }
    std::shared_ptr<View> headScrollViewContentCellViewForContentAtIndex(QXHeadScrollView&, int64_t index) override
    {
        // The page has no frame of its own; the pager sizes it, to 320 by 350 in the default
        // layout.
        auto page = std::make_shared<View>();
        page->setTag(static_cast<int>(200 + index));
        return page;
    }
    std::optional<double> headHeightForHeadScrollView(QXHeadScrollView&) override { return headHeight; }
    std::optional<double> headScrollViewWidthForHeadCellAtIndex(QXHeadScrollView&, int64_t index) override
    {
        // Without widths the pager falls back to its own 50 points per tab.
        if (widths.empty())
            return std::nullopt;
        // There is no bounds check, so a filled list needs an entry for each tab, as with three
        // widths for the default count of three.
        return widths[static_cast<size_t>(index)];
    }
    void headScrollView(QXHeadScrollView&, int64_t index) override { selections.push_back(index); }

    int64_t count { 3 };
    std::vector<double> widths;
    // Left empty, the pager uses its own head height of 50.
    std::optional<double> headHeight;
    Size tabViewSize { 40, 20 };
    std::vector<int64_t> selections;
};

class QXHeadScrollViewTest : public UITest {
protected:
    // The callback runs after the data source and delegate are set but before the view enters the
    // window, so its settings already hold for the first display.
    std::shared_ptr<QXHeadScrollView> show(const std::function<void(QXHeadScrollView&)>& configure = nullptr)
    {
        auto view = std::make_shared<QXHeadScrollView>(Rect(0, 64, 320, 400));
        view->setDataSource(m_tabs);
        view->setDelegate(m_tabs);
        if (configure)
            configure(*view);
        m_window->addSubview(view);
        m_window->layoutNow();
        return view;
    }

    std::shared_ptr<Tabs> m_tabs { std::make_shared<Tabs>() };
};

} // namespace

TEST_F(QXHeadScrollViewTest, DefaultsGiveFiftyPointTabsInARowCentredInTheStrip)
{
    auto view = show();
    EXPECT_FALSE(view->isFirstShow());
    EXPECT_EQ(view->headView()->frame(), Rect(0, 0, 320, 50));
    EXPECT_EQ(view->contentView()->frame(), Rect(0, 50, 320, 350));
    // The row is 210 wide: three tabs of 50 plus a margin of 30 at either end. Centred in 320 it
    // starts at 55, and tab frames count from the row's edge, so tab 0 stands at 30.
    EXPECT_EQ(view->headScrollView()->frame(), Rect((320 - 210) / 2.0, 0, 210, 50));
    EXPECT_EQ(view->headScrollView()->contentSize(), Size(210, 50));
    // Three pages of 320 make 960, and the height is what the head leaves of 400.
    EXPECT_EQ(view->contentScrollView()->contentSize(), Size(960, 350));
    for (int64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(view->tabButtonAtIndex(i)->frame(), Rect(30 + 50.0 * static_cast<double>(i), 0, 50, 50));
        EXPECT_EQ(view->contentCellViewAtIndex(i)->frame(), Rect(320.0 * static_cast<double>(i), 0, 320, 350));
        EXPECT_EQ(view->tabCellViewAtIndex(i)->tag(), 100 + i);
    }
    ASSERT_TRUE(view->separatorView());
    EXPECT_EQ(view->separatorView()->frame(), Rect(0, 49.5, 320, 0.5));
    EXPECT_EQ(view->separatorView()->backgroundColor(), QXColorMaker::grayD9D9D9WithAlpha(1));
    EXPECT_EQ(m_tabs->selections, std::vector<int64_t> { 0 }) << "the first display selects tab 0 once";
    advance(1);
    EXPECT_EQ(view->selectedMarkView()->frame(), Rect(30, 47, 50, 3));

    // These are the nearest indices on either side of the valid range 0 to 2.
    for (int64_t outside : { int64_t(-1), int64_t(3) }) {
        EXPECT_FALSE(view->contentCellViewAtIndex(outside));
        EXPECT_FALSE(view->tabCellViewAtIndex(outside));
    }
}

TEST_F(QXHeadScrollViewTest, InsetsNarrowAndLowerTheRowAndLargeTabViewsShrinkToTheirTab)
{
    m_tabs->tabViewSize = { 80, 80 };
    auto view = show([](QXHeadScrollView& v) {
        // The insets run top, left, bottom, right. They take 5 + 5 from the height of 50 and 10 +
        // 10 from the width of 320.
        v.setHeadInsets({ 5, 10, 5, 10 });
        v.setShowSeparatorLine(false);
    });
    Rect row = view->headScrollView()->frame();
    EXPECT_EQ(row.height(), 40);
    EXPECT_EQ(row.y(), 5);
    EXPECT_EQ(row.x(), 10 + (300 - 210) / 2.0) << "centred in the 300 points inside the insets";
    EXPECT_FALSE(view->separatorView());
    // The 80 by 80 view is cut down to its tab, which is 50 wide and, inside the insets, 40 high.
    EXPECT_EQ(view->tabCellViewAtIndex(1)->frame(), Rect(0, 0, 50, 40));

    m_tabs->tabViewSize = { 20, 10 };
    auto small = show();
    // In a 50 by 50 tab this leaves (50 - 20) / 2 = 15 at the side and (50 - 10) / 2 = 20 above.
    EXPECT_EQ(small->tabCellViewAtIndex(0)->frame(), Rect(15, 20, 20, 10)) << "a small tab view is centred";
}

TEST_F(QXHeadScrollViewTest, TappingATabPagesTheContentAndSlidesTheMark)
{
    auto view = show();
    advance(1);
    m_tabs->selections.clear();
    m_window->tapView(*view->tabButtonAtIndex(2));
    EXPECT_EQ(m_tabs->selections, std::vector<int64_t> { 2 });
    EXPECT_EQ(view->selectedIndex(), 2);

    // Half the duration must show the mark strictly between its ends, so neither a jump nor a mark
    // that waits would pass.
    advance(QXHeadScrollView::markDuration / 2);
    Rect mid = view->selectedMarkView()->frame();
    EXPECT_GT(mid.x(), 30);
    EXPECT_LT(mid.x(), 130);
    advance(1);
    // Tab 2 starts at 30 + 2 * 50 = 130, and its page at 2 * 320 = 640.
    EXPECT_EQ(view->selectedMarkView()->frame(), Rect(130, 47, 50, 3));
    EXPECT_EQ(view->contentScrollView()->contentOffset(), Point(640, 0));
}

TEST_F(QXHeadScrollViewTest, DraggingHalfAPageMovesTheUnderlineHalfWayAndSettlingBackSelectsAgain)
{
    m_tabs->widths = { 60, 100, 80 };
    auto view = show();
    advance(1);
    ASSERT_EQ(view->selectedMarkView()->frame(), Rect(30, 47, 60, 3));
    m_tabs->selections.clear();

    // The finger moves half a page to the left, towards the next tab, and rests there.
    Point start = view->convertPointTo({ 300, 200 }, nullptr);
    m_window->touchDown(start);
    for (int step = 1; step <= 16; ++step) {
        advance(0.02);
        m_window->touchMove({ start.x - 10.0 * step, start.y });
    }
    double offset = view->contentScrollView()->contentOffset().x;
    // The finger has travelled 160 points, but the page may trail it. The test asks for more than
    // 120 and derives the expected mark from the offset it reads.
    ASSERT_GT(offset, 120);
    // At an offset of 128, for example, the fraction is 0.4, which puts the mark's centre at 92
    // and its width at 76.
    double fraction = offset / 320;
    Rect mark = view->selectedMarkView()->frame();
    // Centres of tab 0 and tab 1 are 60 and 140; widths 60 and 100.
    EXPECT_NEAR(mark.midX(), 60 + fraction * 80, 1e-6);
    EXPECT_NEAR(mark.width(), 60 + fraction * 40, 1e-6);

    // Back near where it started, still, then lifted: the page glides back and tab 0 is said again.
    for (int step = 1; step <= 12; ++step) {
        advance(0.02);
        m_window->touchMove({ start.x - 160 + 10.0 * step, start.y });
    }
    // Resting before the lift leaves no speed that could carry the page on to tab 1.
    advance(0.5);
    m_window->touchUp({ start.x - 40, start.y });
    advance(1);
    EXPECT_EQ(view->contentScrollView()->contentOffset(), Point(0, 0));
    // Settling is reported even though the selected tab has not changed.
    EXPECT_EQ(m_tabs->selections, std::vector<int64_t> { 0 });
    EXPECT_EQ(view->selectedMarkView()->frame(), Rect(30, 47, 60, 3));
}

TEST_F(QXHeadScrollViewTest, SwipingToTheNextPageSelectsItsTab)
{
    auto view = show();
    advance(1);
    m_tabs->selections.clear();
    Point start = view->convertPointTo({ 300, 200 }, nullptr);
    m_window->drag(start, { start.x - 200, start.y }, 0.2, 10);
    advance(1);
    EXPECT_EQ(view->contentScrollView()->contentOffset(), Point(320, 0));
    EXPECT_EQ(view->selectedIndex(), 1);
    EXPECT_EQ(m_tabs->selections, std::vector<int64_t> { 1 });
    EXPECT_EQ(view->selectedMarkView()->frame(), Rect(80, 47, 50, 3));
}

TEST_F(QXHeadScrollViewTest, MarkStylesAndColours)
{
    struct Case {
        const char* name;
        std::optional<Color> colour;
        int64_t style;
        Color expected;
        Rect frame;
    };
    const Case cases[] = {
        { "dot is grey", std::nullopt, QXHeadSelectedStyleDot, QXColorMaker::grayEFEFF4WithAlpha(1), { 35, 5, 40, 40 } },
        { "block is grey", std::nullopt, QXHeadSelectedStyleBlock, QXColorMaker::grayEFEFF4WithAlpha(1), { 30, 0, 50, 50 } },
        { "underline is red", std::nullopt, QXHeadSelectedStyleUnderline, Color::redColor(), { 30, 47, 50, 3 } },
        { "a set colour stays", Color::blueColor(), QXHeadSelectedStyleDot, Color::blueColor(), { 35, 5, 40, 40 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto view = show([&](QXHeadScrollView& v) {
            if (testCase.colour)
                v.setSelectedMarkViewColor(*testCase.colour);
            // The style is set after the colour, so the last case proves that a style's default
            // does not overwrite a colour chosen earlier.
            v.setSelectedStyle(testCase.style);
        });
        advance(1);
        EXPECT_EQ(view->selectedMarkView()->backgroundColor(), testCase.expected);
        EXPECT_EQ(view->selectedMarkView()->frame(), testCase.frame);
        // The dot is 40 wide, the tab's 50 less 5 on each side, so a radius of 20 makes it a
        // circle.
        if (testCase.style == QXHeadSelectedStyleDot) {
            EXPECT_EQ(view->selectedMarkView()->cornerRadius(), 20);
        }
        // Takes the pager out so that the next case has the window to itself.
        view->removeFromSuperview();
    }
}

TEST_F(QXHeadScrollViewTest, SelectionsWithoutATabToTakeAreIgnored)
{
    auto unshown = std::make_shared<QXHeadScrollView>(Rect(0, 0, 320, 400));
    unshown->setDelegate(m_tabs);
    unshown->didSelectedAtIndex(0);
    EXPECT_TRUE(m_tabs->selections.empty()) << "nothing is selected before the first display";

    m_tabs->count = 0;
    auto empty = show();
    // With no tabs only the two margins of 30 remain.
    EXPECT_EQ(empty->headScrollView()->frame().width(), 60);
    empty->didSelectedAtIndex(0);
    EXPECT_TRUE(m_tabs->selections.empty());
    EXPECT_EQ(empty->selectedIndex(), 0);

    m_tabs->count = 3;
    auto view = show();
    advance(1);
    m_tabs->selections.clear();
    for (int64_t outside : { int64_t(-1), int64_t(3), int64_t(50) })
        view->didSelectedAtIndex(outside);
    advance(1);
    EXPECT_TRUE(m_tabs->selections.empty());
    EXPECT_EQ(view->selectedIndex(), 0);
    EXPECT_EQ(view->contentScrollView()->contentOffset(), Point(0, 0));
    view->didSelectedAtIndex(1);
    // Read without advancing the clock: the delegate hears of the selection within the call, not
    // after the slide.
    EXPECT_EQ(m_tabs->selections, std::vector<int64_t> { 1 });
}
