/*
 * Drives a window with simulated touches, or calls buttons, labels and image views directly, and
 * compares the resulting event logs, frames and sizes. The fixture puts one button in the window
 * and appends a word to a shared string for the control events it listens to, so the touch tests
 * check order as well as occurrence. The button layout tests build buttons of their own, outside
 * the window, and call layoutIfNeeded before reading any frame. Tables of cases carry expected
 * rectangles that follow from the geometry.
 */
#include "UITestSupport.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <functional>
#include <string>

using namespace qx;

namespace {

// The button covers x 100 to 200 and y 100 to 140 of the window, and the touch points in the tests
// are chosen against that rectangle.
class ControlTest : public UITest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the inherited m_window is used just below.
        UITest::SetUp();
        m_button = std::make_shared<Button>(Rect(100, 100, 100, 40));
        m_window->addSubview(m_button);
        auto record = [this](const char* name) {
            // Each word is followed by a space, so expected strings such as "down upInside " end
            // in one too. Only the pointer to the name is captured, which holds because the names
            // passed in are string literals that live as long as the program.
            return [this, name](Control&) { m_events += std::string(name) + " "; };
        };
        m_button->addAction(ControlEventTouchDown, record("down"));
        m_button->addAction(ControlEventTouchUpInside, record("upInside"));
        m_button->addAction(ControlEventTouchUpOutside, record("upOutside"));
        m_button->addAction(ControlEventTouchDragExit, record("exit"));
        m_button->addAction(ControlEventTouchDragEnter, record("enter"));
        m_button->addAction(ControlEventTouchCancel, record("cancel"));
    }

    std::shared_ptr<Button> m_button;
    std::string m_events;
};

} // namespace

TEST_F(ControlTest, TouchesBecomeControlEvents)
{
    struct Case {
        const char* name;
        std::vector<Point> path;
        const char* events;
    };
    // Tracking reaches 70 points beyond the bounds (100..200 × 100..140).
    const Case cases[] = {
        { "tap", { { 150, 120 } }, "down upInside " },
        { "lift just outside the bounds", { { 150, 120 }, { 250, 120 } }, "down upInside " },
        { "lift far outside", { { 150, 120 }, { 290, 120 } }, "down exit upOutside " },
        { "leave and come back", { { 150, 120 }, { 150, 300 }, { 150, 130 } }, "down exit enter upInside " },
    };
    // With the 70-point margin, tracking ends at x 270 and y 210. A lift at x 250 therefore still
    // counts as inside and one at x 290 as outside, while a move to y 300 exits and the return to
    // y 130 enters again. One button serves all the rows, so the log is cleared for each.
    for (auto& c : cases) {
        m_events.clear();
        m_window->touchDown(c.path.front());
        EXPECT_TRUE(m_button->isHighlighted()) << c.name;
        // The first point went into the touch down, so moves start at index 1 and a one-point path
        // goes straight to the lift. The lift repeats the last point, so it crosses no boundary of
        // its own.
        for (size_t i = 1; i < c.path.size(); ++i)
            m_window->touchMove(c.path[i]);
        m_window->touchUp(c.path.back());
        EXPECT_EQ(m_events, c.events) << c.name;
        EXPECT_FALSE(m_button->isHighlighted()) << c.name;
    }
}

TEST_F(ControlTest, DisabledControlsLetTouchesThrough)
{
    m_button->setEnabled(false);
    EXPECT_EQ(m_button->state(), ControlStateDisabled);
    m_window->tap({ 150, 120 });
    EXPECT_EQ(m_events, "");
    // The hit test passes over the disabled button and ends at the window behind it, which is why
    // the log above stayed empty.
    EXPECT_EQ(m_window->hitTest({ 150, 120 }), m_window);
}

TEST_F(ControlTest, RemovingTargetsAndTheAddTargetHook)
{
    // The addresses of owner and other serve as target identities; the values of the two ints are
    // not read.
    int owner = 0;
    int calls = 0;
    auto button = std::make_shared<Button>(Rect(0, 0, 50, 50));
    // Registered before the hook is installed, so adding this action does not set the hook off.
    button->addTarget(&owner, "backAction", ControlEventTouchUpInside, [&](Control&) { ++calls; });
    // A hook that takes the default action away whenever someone adds another.
    button->setBeforeAddTargetHook([&](Control& control, const void*, const std::string&, unsigned) {
        control.removeTarget(&owner, "backAction", ControlEventTouchUpInside);
    });
    int other = 0;
    // Adds 10 where the default action adds 1, so the total tells which of them ran: 10 means the
    // custom action alone, 11 would mean both.
    button->addTarget(&other, "custom", ControlEventTouchUpInside, [&](Control&) { calls += 10; });
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(calls, 10);
    EXPECT_TRUE(button->actionsForTarget(&owner, ControlEventTouchUpInside).empty());

    // A null target with an empty action name matches whatever is registered, so the button is
    // left with no actions for any event.
    button->removeTarget(nullptr, {}, ControlEventAllEvents);
    EXPECT_FALSE(button->hasActionsForEvents(ControlEventAllEvents));
}

TEST_F(ControlTest, ControlsKeepTheirTapsFromSuperviewRecognizers)
{
    int taps = 0;
    m_window->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    m_window->tap({ 150, 120 });
    EXPECT_EQ(m_events, "down upInside ");
    EXPECT_EQ(taps, 0);
    // This point lies outside the button. The same recognizer counts here, so the zero above is
    // due to the control and not to a recognizer that hears nothing at all.
    m_window->tap({ 10, 10 });
    EXPECT_EQ(taps, 1);
}

TEST_F(ControlTest, ButtonValuesPerStateFallBackOnNormal)
{
    auto normal = Image::solidColor(Color::redColor(), { 20, 20 });
    auto selected = Image::solidColor(Color::blueColor(), { 20, 20 });
    m_button->setTitle("关注");
    m_button->setTitle("已关注", ControlStateSelected);
    m_button->setImage(normal);
    m_button->setImage(selected, ControlStateSelected);
    m_button->setTitleColor(Color::blackColor());

    EXPECT_EQ(m_button->currentTitle(), "关注");
    // The highlighted state has no title or image of its own, so both come from the normal state.
    m_button->setHighlighted(true);
    EXPECT_EQ(m_button->currentTitle(), "关注");
    EXPECT_TRUE(m_button->currentImage().isIdenticalTo(normal));
    m_button->setSelected(true);
    EXPECT_EQ(m_button->currentTitle(), "已关注") << "highlighted while selected falls back on selected";
    EXPECT_TRUE(m_button->currentImage().isIdenticalTo(selected));
    m_button->setHighlighted(false);
    // The label inside the button has to follow the effective title, not just the getter. Selected
    // is still on here, so its title stays.
    EXPECT_EQ(m_button->titleLabel()->text(), "已关注");
    // imageForState gives back only what was stored for that state, while currentImage applies the
    // fallback. That is why this is empty although the highlighted button had an image above.
    EXPECT_FALSE(m_button->imageForState(ControlStateHighlighted).has_value()) << "no value of its own";
    // The color was set for the normal state alone and the button is still selected, so this is a
    // fallback as well.
    EXPECT_EQ(m_button->currentTitleColor(), Color::blackColor());
}

TEST_F(ControlTest, ButtonLaysOutImageAndTitleInsideItsInsets)
{
    auto button = std::make_shared<Button>(Rect(0, 0, 70, 44));
    button->setImage(Image::solidColor(Color::redColor(), { 20, 20 }));
    button->setContentEdgeInsets({ 0, 10, 0, 0 });
    button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    button->layoutIfNeeded();
    // The left inset of 10 moves the image to x 10, and the 20-point image is centred in the
    // height of 44: (44 - 20) / 2 = 12.
    EXPECT_EQ(button->imageView()->frame(), Rect(10, 12, 20, 20));

    // An image button of h × h with insets of h / 4 on every side.
    auto search = std::make_shared<Button>(Rect(0, 0, 30, 30));
    search->setImage(Image::solidColor(Color::redColor(), { 30, 30 }));
    search->setContentEdgeInsets({ 7.5, 7.5, 7.5, 7.5 });
    search->layoutIfNeeded();
    // The insets leave 30 - 2 × 7.5 = 15 points each way, so the 30 × 30 image is scaled down to
    // fill that area instead of spilling over it.
    EXPECT_EQ(search->imageView()->frame(), Rect(7.5, 7.5, 15, 15));

    auto titled = std::make_shared<Button>(Rect(0, 0, 300, 50));
    titled->setTitle("登录");
    titled->titleLabel()->setFont(Font::systemFontOfSize(17));
    titled->layoutIfNeeded();
    // Kept as a copy, so the width at 17 points is still at hand after the font changes.
    Rect title = titled->titleLabel()->frame();
    EXPECT_NEAR(title.midX(), 150, 0.5);
    EXPECT_NEAR(title.midY(), 25, 0.5);
    EXPECT_GT(title.width(), 30);

    // A bigger font on the title label lays the button out again.
    titled->titleLabel()->setFont(Font::systemFontOfSize(30));
    titled->layoutIfNeeded();
    // Text width grows about in step with the font: 30 / 17 is roughly 1.76, so a factor of 1.5
    // leaves room for rounding and font metrics.
    EXPECT_GT(titled->titleLabel()->frame().width(), title.width() * 1.5);
}

// Image and title insets bound the area each element is laid out in; they neither shrink the image
// nor push it by the whole inset.
TEST_F(ControlTest, ButtonPlacesImageAndTitleInTheAreasTheirInsetsLeave)
{
    struct Case {
        const char* name;
        Rect frame;
        Size image;
        const char* title;
        EdgeInsets imageInsets;
        EdgeInsets titleInsets;
        Rect imageFrame;
        // Checked only for rows with a title; rows with an empty one leave this and titleMinY at
        // 0.
        double titleMidX;
        // A lower bound rather than an exact position: the title must start at or below it and end
        // within the button's height.
        double titleMinY;
    };
    const Case cases[] = {
        // An icon over its caption: the image fills the 34 x 34 area its insets leave in a 60 x 70 button.
        { "stacked", Rect(0, 0, 60, 70), { 34, 34 }, "个人提醒", { 8, 13, 28, 13 }, { 43, -38, 0, 0 }, Rect(13, 8, 34, 34), 28, 43 },
        // A small icon with even insets stays whole in the middle.
        { "even", Rect(0, 0, 45, 45), { 15, 15 }, "", { 15, 15, 15, 15 }, {}, Rect(15, 15, 15, 15), 0, 0 },
        // Moving the image by a negative right inset shifts it by half the difference.
        { "shifted", Rect(0, 0, 100, 40), { 20, 20 }, "", { 0, 0, 0, -20 }, {}, Rect(50, 10, 20, 20), 0, 0 },
        // An image beside a title: insets leaving an image-sized area at x 40 keep the image ahead of
        // the title, half the difference of the side insets left of where the pair sits centred.
        { "beside", Rect(0, 0, 125, 65), { 20, 20 }, "重要", { 22.5, 40, 22.5, 65 }, {}, Rect(30, 22.5, 20, 20), 72.5, 22.5 },
    };
    // In the stacked row the title area runs from x -38 to 60, 98 wide. Image and title are
    // centred there as a pair, so the title's middle is -38 + (98 - 34) / 2 + 34 = 28 whatever its
    // width. In the shifted row the area is 0 to 120, which centres the 20-point image at x 50. In
    // the row beside a title, the pair of about 40 points starts at 42.5, and (40 - 65) / 2 =
    // -12.5 brings the image to 30.
    for (const auto& c : cases) {
        auto button = std::make_shared<Button>(c.frame);
        button->setImage(Image::solidColor(Color::redColor(), c.image));
        button->titleLabel()->setFont(Font::systemFontOfSize(10));
        button->setTitle(c.title);
        button->setImageEdgeInsets(c.imageInsets);
        button->setTitleEdgeInsets(c.titleInsets);
        button->layoutIfNeeded();
        EXPECT_EQ(button->imageView()->frame(), c.imageFrame) << c.name;
        if (*c.title) {
            Rect title = button->titleLabel()->frame();
            EXPECT_NEAR(title.midX(), c.titleMidX, 0.5) << c.name;
            EXPECT_GE(title.minY(), c.titleMinY) << c.name;
            EXPECT_LE(title.maxY(), c.frame.height()) << c.name;
        }
    }
}

TEST_F(ControlTest, LabelMeasuresWrapsAndPlacesItsText)
{
    auto label = std::make_shared<Label>(Rect(0, 0, 100, 200));
    label->setFont(Font::systemFontOfSize(17));
    label->setText("温馨提示");
    // The height of 0 does not limit the result; the wrapped text measured below comes out several
    // lines tall for the same argument.
    Size one = label->sizeThatFits({ 100, 0 });
    EXPECT_GT(one.width, 4 * 15);
    // Widths are rounded up to whole points, so a frame of the measured size does not cut off a
    // fraction of the last character.
    EXPECT_EQ(one.width, std::ceil(one.width));

    label->setText("这是一段很长的文字，需要换行才能显示完整的内容");
    Size single = label->sizeThatFits({ 100, 0 });
    EXPECT_NEAR(single.height, one.height, 1) << "one line by default";
    label->setNumberOfLines(0);
    Size wrapped = label->sizeThatFits({ 100, 0 });
    EXPECT_LE(wrapped.width, 100);
    // The 23 characters take about 17 points each, some 391 in all, so a width of 100 needs at
    // least four lines.
    EXPECT_GT(wrapped.height, 3 * one.height - 1);

    Rect text = label->textRectForBounds(label->bounds(), 0);
    EXPECT_EQ(text.origin, Point(0, 0)) << "the platform's text rectangle starts at the bounds";
    EXPECT_EQ(text.height(), wrapped.height);
    EXPECT_FALSE(label->isUserInteractionEnabled()) << "labels take no touches unless told";
}

TEST_F(ControlTest, LabelKeepsItsLaidOutTextUntilWhatItShowsChanges)
{
    auto label = std::make_shared<Label>(Rect(0, 0, 100, 60));
    label->setFont(Font::systemFontOfSize(13));
    label->setNumberOfLines(0);
    label->setText("温馨提示：请核对");
    const Rect bounds = label->bounds();
    const Size measuredSize = label->textRectForBounds(bounds, 0).size;
    // Measuring in the bounds and drawing in the text's own rectangle are both kept.
    const TextLayout* whole = &label->layoutForSize(bounds.size);
    // Layouts are compared by address from here on: the same address means the kept object was
    // handed back and the text was not laid out again.
    const TextLayout* drawn = &label->layoutForSize(measuredSize);
    EXPECT_EQ(&label->layoutForSize(bounds.size), whole);
    EXPECT_EQ(&label->layoutForSize(measuredSize), drawn);

    // What it already shows, set again, keeps the layout: a reused row sets its looks every time.
    label->setText("温馨提示：请核对");
    label->setFont(Font::systemFontOfSize(13));
    label->setTextColor(label->textColor());
    label->setTextAlignment(label->textAlignment());
    label->setLineBreakMode(label->lineBreakMode());
    EXPECT_EQ(&label->layoutForSize(bounds.size), whole);

    // Each real change is laid out anew, never drawn from the layout of before.
    struct Change {
        const char* what;
        std::function<void(Label&)> apply;
    };
    const Change changes[] = {
        { "longer text", [](Label& l) { l.setText("温馨提示：请核对您的订单信息后再提交"); } },
        { "bigger font", [](Label& l) { l.setFont(Font::systemFontOfSize(20)); } },
        { "attributed text", [](Label& l) { l.setAttributedText(AttributedString("短")); } },
        { "one line", [](Label& l) {
             // The row before left a single attributed character in the label. Without the long
             // text put back first, limiting it to one line would change no size.
             l.setText("温馨提示：请核对您的订单信息后再提交");
             l.setNumberOfLines(1);
         } },
    };
    // The changes pile up on one label, so their order matters: each row is measured against the
    // state the row before it left.
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        Size before = label->textRectForBounds(bounds, label->numberOfLines()).size;
        // Taken as a size and not as a pointer, because the change may replace the layout, and a
        // new one could even sit at the old address.
        Size laidBefore = label->layoutForSize(bounds.size).size();
        change.apply(*label);
        Size after = label->textRectForBounds(bounds, label->numberOfLines()).size;
        EXPECT_NE(after, before);
        EXPECT_NE(label->layoutForSize(bounds.size).size(), laidBefore);
        // The measured rectangle and the layout that is drawn have to agree: the rectangle's
        // height is the layout's height rounded up.
        EXPECT_EQ(std::ceil(label->layoutForSize(bounds.size).size().height), label->textRectForBounds(bounds, label->numberOfLines()).height());
    }
    // A plain text equal to the attributed text's string still takes the place of the attributes,
    // and taking no attributed text away from a plain text clears it.
    label->setAttributedText(AttributedString("短"));
    // The string is the same as before, so a shortcut that compared only the text would wrongly
    // keep the attributes.
    label->setText("短");
    EXPECT_FALSE(label->attributedText());
    label->setAttributedText(std::nullopt);
    EXPECT_EQ(label->text(), "");
}

TEST_F(ControlTest, LabelShrinksItsFontToFitWhenAsked)
{
    auto label = std::make_shared<Label>(Rect(0, 0, 60, 20));
    label->setText("一二三四五六七八");
    label->setFont(Font::systemFontOfSize(17));
    // Eight characters at 17 points need about 136 points and the label has 60, yet the font stays
    // whole until shrinking is asked for.
    EXPECT_EQ(label->textStyle().font.pointSize(), 17);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5);
    // Fitting 136 points into 60 would take a scale of about 0.44, so the minimum of 0.5 wins and
    // gives 8.5 points.
    EXPECT_EQ(label->textStyle().font.pointSize(), 17 * 0.5) << "no smaller than the minimum scale";
    // At a width of 120 the scale needed is about 0.88, which lies between the two limits. Only
    // the frame changes here, so the font has to be worked out again from the new width.
    label->setFrame({ 0, 0, 120, 20 });
    EXPECT_LT(label->textStyle().font.pointSize(), 17);
    EXPECT_GT(label->textStyle().font.pointSize(), 17 * 0.5);
    EXPECT_LE(label->layoutForSize({ 120, 20 }).size().width, 120.5);
}

TEST_F(ControlTest, ImageViewPlacesImagesByContentMode)
{
    struct Case {
        ContentMode mode;
        Rect expected;
    };
    // A 40 × 20 image in a 100 × 100 view.
    const Case cases[] = {
        { ContentMode::ScaleToFill, { 0, 0, 100, 100 } },
        { ContentMode::ScaleAspectFit, { 0, 25, 100, 50 } },
        { ContentMode::ScaleAspectFill, { -50, 0, 200, 100 } },
        { ContentMode::Center, { 30, 40, 40, 20 } },
        { ContentMode::BottomRight, { 60, 80, 40, 20 } },
        { ContentMode::Top, { 30, 0, 40, 20 } },
    };
    // The scales to fit are 100 / 40 = 2.5 and 100 / 20 = 5. Aspect fit takes the smaller, giving
    // 100 × 50 centred at y 25; aspect fill takes the larger, giving 200 × 100 centred at x -50.
    // The placing modes keep 40 × 20.
    for (auto& c : cases)
        EXPECT_EQ(ImageView::imageRect(c.mode, { 40, 20 }, { 0, 0, 100, 100 }), c.expected) << static_cast<int>(c.mode);
}
