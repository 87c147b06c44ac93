/*
 * Checks a label that places its text vertically, wraps when made without a frame, and sends taps
 * and long presses to a target it does not own. Placement is tested twice, through the text
 * rectangle and through the pixels drawn, which inkRows() measures. Touch tests place the label in
 * the window with addLabel(), then compare the receiver's lists.
 */
#include "tests/platform/ui/UITestSupport.h"

#include "foundation/QXLabel.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/ui/Renderer.h"

using namespace qx;

namespace {

class LabelReceiver {
public:
    void tapped(QXLabel& sender) { taps.push_back(&sender); }
    void pressed(QXLabel& sender) { presses.push_back(&sender); }
    std::vector<QXLabel*> taps;
    std::vector<QXLabel*> presses;
};

class QXLabelTest : public UITest {
protected:
    std::shared_ptr<QXLabel> addLabel(const Rect& frame)
    {
        auto label = std::make_shared<QXLabel>(frame);
        label->setText("标题");
        m_window->addSubview(label);
        m_window->layoutNow();
        return label;
    }
};

// The rows of the image where something was drawn.
std::pair<int, int> inkRows(const Image& image)
{
    // Stays -1 for an image without ink, so the result is then { -1, -1 }.
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            // The threshold skips the faintest edge pixels of the glyphs.
            if (image.pixelColor(x, y).alpha > 0.3) {
                if (first < 0)
                    first = y;
                last = y;
                // One inked pixel settles the row, so the rest of it need not be read.
                break;
            }
        }
    }
    return { first, last };
}

} // namespace

TEST_F(QXLabelTest, VerticalAlignmentPlacesOneLineInATallFrame)
{
    auto label = std::make_shared<QXLabel>(Rect(0, 0, 200, 100));
    label->setText("待办事项");
    double lineHeight = label->textRectForBounds(label->bounds(), 0).height();
    ASSERT_GT(lineHeight, 10);
    // The limits of 10 and 40 hold the text to one line and justify the bounds of 40 and 60 used
    // on the drawn rows below.
    ASSERT_LT(lineHeight, 40);
    struct Case {
        int64_t alignment;
        double top;
    };
    const Case cases[] = {
        { QXVerticalAlignmentMiddle, (100 - lineHeight) / 2 },
        { QXVerticalAlignmentTop, 0 },
        { QXVerticalAlignmentBottom, 100 - lineHeight },
        { 5, 0 }, // where the platform puts the text rectangle
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.alignment);
        label->setVerticalAlignment(testCase.alignment);
        // The bounds start at y 10, so an alignment that forgot the origin would fail. With a line
        // of 20, middle gives 10 + 40 = 50 and bottom 10 + 80 = 90.
        Rect rect = label->textRectForBounds({ 0, 10, 200, 100 }, 0);
        EXPECT_DOUBLE_EQ(rect.y(), 10 + testCase.top);
        EXPECT_EQ(rect.x(), 0);
        EXPECT_DOUBLE_EQ(rect.height(), lineHeight);
    }

    // What is drawn follows the rectangle: the ink of a top-aligned label sits in its top part.
    label->setVerticalAlignment(QXVerticalAlignmentTop);
    auto [topFirst, topLast] = inkRows(Renderer::imageOfView(*label, 1));
    EXPECT_LT(topLast, 40);
    label->setVerticalAlignment(QXVerticalAlignmentBottom);
    auto [bottomFirst, bottomLast] = inkRows(Renderer::imageOfView(*label, 1));
    // A blank image would give -1 and fail here, so this also proves that something was drawn.
    EXPECT_GT(bottomFirst, 60);
}

TEST_F(QXLabelTest, MadeWithoutFrameWrapsOverAsManyLinesAsItNeeds)
{
    auto label = std::make_shared<QXLabel>();
    EXPECT_EQ(label->numberOfLines(), 0);
    label->setText("审批意见：同意按计划执行，请各部门在本周五之前提交预算明细以及相关附件材料。");
    // The height of 0 is no limit; only the width of 120 constrains the text, which has to run to
    // more than three lines.
    Size size = label->sizeThatFits({ 120, 0 });
    EXPECT_GT(size.height, label->font().lineHeight() * 3);
}

TEST_F(QXLabelTest, TapsAndLongPressesReachALiveTargetOnly)
{
    auto label = addLabel({ 20, 100, 200, 40 });
    // Adding a target must turn touches on again, even after they were switched off.
    label->setUserInteractionEnabled(false);
    auto receiver = std::make_shared<LabelReceiver>();
    label->addTargetActionForTouchUpInside(receiver, &LabelReceiver::tapped);
    label->addTargetActionForLongTap(receiver, &LabelReceiver::pressed);
    EXPECT_TRUE(label->isUserInteractionEnabled());
    EXPECT_TRUE(label->isEnabled());

    m_window->tapView(*label);
    ASSERT_EQ(receiver->taps.size(), 1u);
    EXPECT_EQ(receiver->taps[0], label.get());
    // The point lies inside the label, which covers x 20 to 220 and y 100 to 140. The finger stays
    // down for 2 seconds, long enough to show that the action does not repeat.
    m_window->longPress({ 100, 120 }, 2);
    EXPECT_EQ(receiver->presses.size(), 1u) << "one press, one action";
    EXPECT_EQ(receiver->taps.size(), 1u);

    std::weak_ptr<LabelReceiver> weak = receiver;
    receiver.reset();
    m_window->tapView(*label);
    m_window->longPress({ 100, 120 }, 2);
    // Had the label kept a strong reference, the receiver would still be alive here.
    EXPECT_TRUE(weak.expired());
}

TEST_F(QXLabelTest, ATargetWithoutTheActionIsSentNothing)
{
    auto label = addLabel({ 20, 100, 200, 40 });
    auto receiver = std::make_shared<LabelReceiver>();
    // The cast gives the null pointer its member function type. Calling through it would be
    // undefined, so the label has to test the action as well as the target.
    label->addTargetActionForTouchUpInside(receiver, static_cast<void (LabelReceiver::*)(QXLabel&)>(nullptr));
    m_window->tapView(*label);
    EXPECT_TRUE(receiver->taps.empty());
}
