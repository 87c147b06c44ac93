/*
 * Drives small controls through taps and drags in a test window and checks both their state and
 * what they send. The fixture places a control and counts its value-changed events in m_changes,
 * which separates a user's change from one made in code. Touch points are window coordinates, so
 * they depend on the origin given when the control was placed. The search bar test logs delegate
 * calls in a string instead.
 */
#include "UITestSupport.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchBarDelegate.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"

using namespace qx;

namespace {

class SmallControlTest : public UITest {
protected:
    // Moves the control but keeps its size, so a test that needs another size sets the frame after
    // this call. The counting action captures the fixture, and a new fixture per test starts the
    // count at zero.
    template<typename T>
    std::shared_ptr<T> place(std::shared_ptr<T> control, const Point& origin)
    {
        Rect f = control->frame();
        control->setFrame({ origin, f.size });
        m_window->addSubview(control);
        control->addAction(ControlEventValueChanged, [this](Control&) { ++m_changes; });
        return control;
    }
    int m_changes { 0 };
};

} // namespace

TEST_F(SmallControlTest, SwitchFlipsOnTapOnly)
{
    auto toggle = place(std::make_shared<Switch>(), { 100, 100 });
    EXPECT_EQ(toggle->frame().size, Switch::defaultSize);
    m_window->tap({ 120, 110 });
    EXPECT_TRUE(toggle->isOn());
    toggle->setOn(false);
    EXPECT_EQ(m_changes, 1) << "setting the value sends nothing";
    // The switch was just set to off, so a flip at touch-down, or one that ignored where the
    // finger was lifted, would leave it on.
    m_window->drag({ 120, 110 }, { 300, 400 }, 0.2, 4);
    EXPECT_FALSE(toggle->isOn()) << "lifted far outside";
}

TEST_F(SmallControlTest, StepperStepsWithinItsLimits)
{
    auto stepper = place(std::make_shared<Stepper>(), { 100, 100 });
    stepper->setMaximumValue(2);
    struct Case {
        bool plus;
        bool wraps;
        double expected;
    };
    // The cases form one sequence, each starting from the value the previous one left: 0 goes to
    // 1, 2, stays at 2, wraps to 0, wraps back to 2, then falls to 1. Five of the six taps change
    // the value.
    const Case cases[] = { { true, false, 1 }, { true, false, 2 }, { true, false, 2 }, { true, true, 0 }, { false, true, 2 }, { false, false, 1 } };
    for (auto& c : cases) {
        stepper->setWraps(c.wraps);
        // The stepper's left edge is at x 100, so 170 lands on its plus side and 110 on its minus
        // side.
        m_window->tap({ c.plus ? 170.0 : 110.0, 110 });
        EXPECT_EQ(stepper->value(), c.expected);
    }
    EXPECT_EQ(m_changes, 5) << "a step that changes nothing sends nothing";
}

TEST_F(SmallControlTest, SegmentedControlSelectsByPosition)
{
    auto segments = place(std::make_shared<SegmentedControl>(std::vector<std::string> { "全部", "未读", "已读" }), { 10, 100 });
    segments->setFrame({ 10, 100, 300, 29 });
    EXPECT_EQ(segments->selectedSegmentIndex(), SegmentedControl::noSegment);
    // The control spans x 10 to 310, in thirds of 100 points: 250 falls in the third segment and
    // 20 in the first.
    m_window->tap({ 250, 110 });
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
    m_window->tap({ 250, 110 });
    EXPECT_EQ(m_changes, 1) << "the selected segment again changes nothing";
    segments->setEnabledForSegmentAtIndex(false, 0);
    m_window->tap({ 20, 110 });
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
    // Inserting in front of the selection moves its index from 2 to 3, so the same segment stays
    // selected.
    segments->insertSegmentWithTitle("新", 0);
    EXPECT_EQ(segments->selectedSegmentIndex(), 3);
}

TEST_F(SmallControlTest, PageControlPagesByHalves)
{
    auto pages = place(std::make_shared<PageControl>(Rect(0, 0, 200, 37)), { 60, 100 });
    pages->setNumberOfPages(3);
    // The control spans x 60 to 260 with its middle at 160, so 200 pages forward and 70 pages
    // back. The third forward tap is already on the last page, index 2, and sends nothing: four
    // taps, three events.
    m_window->tap({ 200, 110 });
    m_window->tap({ 200, 110 });
    m_window->tap({ 200, 110 });
    EXPECT_EQ(pages->currentPage(), 2);
    m_window->tap({ 70, 110 });
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_EQ(m_changes, 3);
    EXPECT_EQ(PageControl::sizeForNumberOfPages(3).width, 3 * 7 + 2 * 9);
}

TEST_F(SmallControlTest, IndicatorAndProgress)
{
    ActivityIndicatorView spinner(ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(spinner.frame().size, Size(37, 37));
    EXPECT_TRUE(spinner.isHidden());
    spinner.startAnimating();
    EXPECT_FALSE(spinner.isHidden());
    spinner.stopAnimating();
    EXPECT_TRUE(spinner.isHidden());

    ProgressView bar;
    // Progress is clamped to the range 0 to 1, so 1.5 reads back as 1 and -1 as 0.
    bar.setProgress(1.5);
    EXPECT_EQ(bar.progress(), 1);
    bar.setProgress(-1);
    EXPECT_EQ(bar.progress(), 0);
}

TEST_F(SmallControlTest, SearchBarPassesSearchAndCancelToItsDelegate)
{
    struct Recorder : SearchBarDelegate {
        void searchBarTextDidChange(SearchBar&, const std::string& text) override { log += "change:" + text + " "; }
        void searchBarSearchButtonClicked(SearchBar& bar) override { log += "search:" + bar.text() + " "; }
        void searchBarCancelButtonClicked(SearchBar&) override { log += "cancel "; }
        std::string log;
    };
    auto recorder = std::make_shared<Recorder>();
    auto bar = std::make_shared<SearchBar>(Rect(0, 64, 320, 44));
    bar->setDelegate(recorder);
    bar->setShowsCancelButton(true);
    m_window->addSubview(bar);
    m_window->layoutNow();
    m_window->tapView(*bar->searchField());
    EXPECT_TRUE(bar->isFirstResponder());
    // Return on the still empty field must leave no log entry; the same key after typing does.
    m_window->pressReturn();
    m_window->insertText("张");
    m_window->pressReturn();
    m_window->tapView(*bar->cancelButton());
    EXPECT_EQ(recorder->log, "change:张 search:张 cancel ") << "an empty search cannot be sent";
}
