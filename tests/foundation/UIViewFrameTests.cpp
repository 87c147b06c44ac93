/*
 * Checks the free functions that read and change a view's frame by edge, centre, origin or size,
 * and the one that gives a scroll view's visible part. The setters run from a table against the
 * same starting frame, and the whole resulting rectangle is compared, so an unwanted change to
 * another side also fails.
 */
#include "foundation/UIScrollViewRect.h"
#include "foundation/UIViewFrame.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qx;

TEST(UIViewFrameTest, SettersMoveOrResizeOnlyWhatTheyName)
{
    struct Case {
        const char* name;
        std::function<void(View&)> set;
        // Edge and centre setters move the view and keep its size. With size 40 × 30, bottom 100
        // gives y = 100 − 30 = 70, tail 100 gives x = 100 − 40 = 60, and middleX 100 gives x = 100
        // − 40 / 2 = 80.
        Rect expected;
    };
    // The view starts at (10, 20) with size 40 × 30.
    const Case cases[] = {
        { "x", [](View& v) { setX(v, 5); }, { 5, 20, 40, 30 } },
        { "y", [](View& v) { setY(v, 7); }, { 10, 7, 40, 30 } },
        { "origin", [](View& v) { setOrigin(v, { 1, 2 }); }, { 1, 2, 40, 30 } },
        { "width", [](View& v) { setWidth(v, 100); }, { 10, 20, 100, 30 } },
        { "height", [](View& v) { setHeight(v, 60); }, { 10, 20, 40, 60 } },
        { "size", [](View& v) { setSize(v, { 3, 4 }); }, { 10, 20, 3, 4 } },
        { "bottom", [](View& v) { setBottom(v, 100); }, { 10, 70, 40, 30 } },
        { "tail", [](View& v) { setTail(v, 100); }, { 60, 20, 40, 30 } },
        { "middleX", [](View& v) { setMiddleX(v, 100); }, { 80, 20, 40, 30 } },
        { "middleY", [](View& v) { setMiddleY(v, 100); }, { 10, 85, 40, 30 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new view for each row keeps one setter's change out of the next row.
        View view(Rect(10, 20, 40, 30));
        testCase.set(view);
        EXPECT_EQ(view.frame(), testCase.expected);
    }
}

TEST(UIViewFrameTest, GettersReadTheFrameInTheSuperview)
{
    View view(Rect(10, 20, 40, 30));
    // The bounds origin is moved to (5, 5) so that a getter reading bounds instead of the frame
    // would return 5 rather than 10 or 20.
    view.setBounds({ 5, 5, 40, 30 });
    EXPECT_EQ(x(view), 10);
    EXPECT_EQ(y(view), 20);
    EXPECT_EQ(origin(view), Point(10, 20));
    EXPECT_EQ(size(view), Size(40, 30));
    EXPECT_EQ(bottom(view), 50);
    EXPECT_EQ(tail(view), 50);
    EXPECT_EQ(middleX(view), 30);
    EXPECT_EQ(middleY(view), 35);
}

TEST(UIScrollViewRectTest, VisibleRectIsTheOffsetWithTheBoundsSize)
{
    ScrollView scrollView(Rect(0, 64, 320, 480));
    scrollView.setContentSize({ 320, 2000 });
    scrollView.setContentOffset({ 0, 200 });
    // The scroll view's own position, y = 64, must not show up: the origin is the content offset
    // and only the size comes from the bounds.
    EXPECT_EQ(visibleRect(scrollView), Rect(0, 200, 320, 480));
}
