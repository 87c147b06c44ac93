/*
 * Checks the bar that lies over a screen's own view: its layout, back button, right buttons,
 * title, keyboard handling, empty picture and first-use guide. BarScreen asks the factory for the
 * bar while its view loads, and the fixture puts such a screen at the root of the window or on top
 * of a navigation stack. Tests then tap through the window, post keyboard notices or step the
 * clock, and compare frames, stack sizes and flags. Expected frames are worked out for a window of
 * 320 by 568. Animated changes need advance() before they are checked. One test uses the
 * platform's bar alone, without a window.
 */
#include "tests/platform/ui/UITestSupport.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXUIFactory.h"
#include "foundation/UINavigationBarBlur.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/VisualEffectView.h"

#include <algorithm>

using namespace qx;

namespace {

// An own screen that gets its bar as the shared screen behaviour gives it, under a chosen class name.
class BarScreen : public ViewController {
public:
    explicit BarScreen(std::string name = "QXBarScreen")
        : m_name(std::move(name))
    {
    }
    // Some behaviour of the bar depends on this name: "QXMeViewController" gets no back button and
    // "QXRemindViewController" gets no guide. A test therefore picks a case by passing a string,
    // without a class of its own.
    std::string className() const override { return m_name; }
    void viewDidLoad() override
    {
        // The base class runs first and the factory then builds the bar. Loading the view is what
        // brings the bar into being, so bar(), which dereferences the stored pointer, may be
        // called only after that.
        ViewController::viewDidLoad();
        setCustomNavigationBar(*this, QXUIFactory::addCustomNavigationBarFormViewController(*this));
    }
    QXCustomNavigationBar& bar() { return *customNavigationBar(*this); }

private:
    std::string m_name;
};

// The size is what counts for a button handed to the bar, because the bar sets the position
// itself: one of 50 by 44 given as the right button ends up at x 260.
std::shared_ptr<Button> buttonOfSize(double width, double height)
{
    return std::make_shared<Button>(Rect(0, 0, width, height));
}

// Every test starts with an empty flag dictionary, so the guide counts as never shown unless the
// test sets its flag first.
class QXCustomNavigationBarTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_flags = Value::dictionary();
        // The lambda returns a copy of the Value, yet tests read the bar's flag back from m_flags,
        // so they depend on copies of a dictionary sharing their contents. The lambda also
        // captures the fixture, which is why TearDown must take it away again before the fixture
        // is destroyed.
        QXCustomNavigationBar::setFirstShowFlagsSource([this] { return m_flags; });
    }
    void TearDown() override
    {
        QXCustomNavigationBar::setFirstShowFlagsSource(nullptr);
        // The fixture's own reference would otherwise keep the stack and its screens alive through
        // the base class's teardown.
        m_navigation.reset();
        UITest::TearDown();
    }

    // A root screen and a pushed screen in a navigation stack shown in the window.
    std::shared_ptr<BarScreen> pushedScreen(std::string name = "QXBarScreen")
    {
        m_navigation = NavigationController::create(std::make_shared<BarScreen>("QXRootScreen"));
        // The platform's own bar would lie over the screen's bar, as it does for every stack that
        // is not the system's.
        m_navigation->setNavigationBarHidden(true);
        m_window->setRootViewController(m_navigation);
        auto screen = std::make_shared<BarScreen>(std::move(name));
        // The screen becomes the second in the stack, so the tests expect a size of 2 while it is
        // there and 1 once the way back has acted.
        m_navigation->pushViewController(screen, false);
        runUntilIdle();
        return screen;
    }

    // Makes the screen the window's root with no navigation stack around it. Calling it again in
    // the same test replaces the earlier root, which lets a loop try several class names in one
    // window.
    std::shared_ptr<BarScreen> shownScreen(std::string name)
    {
        auto screen = std::make_shared<BarScreen>(std::move(name));
        m_window->setRootViewController(screen);
        runUntilIdle();
        return screen;
    }

    Value m_flags;
    std::shared_ptr<NavigationController> m_navigation;
};

// The title runs from 60 to 260, so its 200 points are centred in a bar 320 wide. The back button
// is 70 wide and thus reaches 10 points into the title's area.
TEST_F(QXCustomNavigationBarTest, PushedScreenHasABackButtonThatPops)
{
    auto screen = pushedScreen();
    auto& bar = screen->bar();
    EXPECT_EQ(bar.frame(), Rect(0, 0, 320, 64));
    EXPECT_EQ(bar.superview(), screen->view());
    auto back = bar.leftButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frame(), Rect(0, 20, 70, 44));
    EXPECT_DOUBLE_EQ(back->contentEdgeInsets().left, 10);
    EXPECT_EQ(bar.titleLabel()->frame(), Rect(60, 20, 200, 44));

    // This is the middle of the back button: 0 + 70 / 2 = 35 across and 20 + 44 / 2 = 42 down.
    // Going through the window also proves that nothing above the bar takes the touch.
    m_window->tap({ 35, 42 });
    advance(1);
    EXPECT_EQ(m_navigation->viewControllers().size(), 1u);
}

// With no stack to pop, the same back button has to dismiss the presented screen. The event is
// sent straight to the button, so this covers the action and not the hit testing.
TEST_F(QXCustomNavigationBarTest, BackButtonOfAScreenOutsideAStackDismissesIt)
{
    auto presenter = shownScreen("QXPresenter");
    auto presented = std::make_shared<BarScreen>();
    presenter->presentViewController(presented, false);
    runUntilIdle();
    ASSERT_EQ(presenter->presentedViewController(), presented);
    presented->bar().leftButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
    advance(1);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

// An action added by the screen takes the place of the pop and does not run beside it: the counter
// reaches 1 while the stack still holds both screens.
TEST_F(QXCustomNavigationBarTest, ScreensOwnBackActionReplacesThePop)
{
    auto screen = pushedScreen();
    int ownTaps = 0;
    screen->bar().leftButton()->addAction(ControlEventTouchUpInside, [&](Control&) { ++ownTaps; });
    m_window->tap({ 35, 42 });
    advance(1);
    EXPECT_EQ(ownTaps, 1);
    EXPECT_EQ(m_navigation->viewControllers().size(), 2u);
}

// For these four class names the bar leaves out the back button, and the table keeps 49 points
// free at the bottom, which the table of a pushed screen does not.
TEST_F(QXCustomNavigationBarTest, TabRootsHaveNoBackButtonAndAFullWidthTitle)
{
    for (const char* name : { "QXMyJobsViewController", "QXMyFocusViewController", "QXMainMenuViewController", "QXMeViewController" }) {
        SCOPED_TRACE(name);
        auto screen = shownScreen(name);
        auto& bar = screen->bar();
        EXPECT_FALSE(bar.leftButtonView());
        EXPECT_EQ(bar.titleLabel()->frame(), Rect(0, 20, 320, 44));
        EXPECT_EQ(tableView(*screen)->contentInset(), EdgeInsets(64, 0, 49, 0));
        EXPECT_EQ(tableView(*screen)->scrollIndicatorInsets(), EdgeInsets(64, 0, 49, -3));

        auto right = buttonOfSize(50, 44);
        // The bar widens the button from 50 to 60 and sets it flush right at 320 - 60 = 260. The
        // title gives up 60 on both sides to stay centred, which leaves 320 - 2 * 60 = 200.
        bar.setRightButton(right);
        EXPECT_EQ(right->frame(), Rect(260, 20, 60, 44));
        EXPECT_EQ(bar.titleLabel()->frame(), Rect(60, 20, 200, 44));
    }
}

// The table fills the whole view and runs beneath the bar, and its top inset of 64 makes the rows
// start below it. The bar has to be the last subview, or the table would cover it.
TEST_F(QXCustomNavigationBarTest, StandardTableServesTheScreenUnderTheBar)
{
    auto screen = pushedScreen();
    auto table = tableView(*screen);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->frame(), Rect(0, 0, 320, 568));
    EXPECT_EQ(table->contentInset(), EdgeInsets(64, 0, 0, 0));
    EXPECT_EQ(table->scrollIndicatorInsets(), EdgeInsets(64, 0, 0, -3));
    // The screen itself serves as data source and delegate. Each cast picks the matching base part
    // of the object, so that two pointers of the same type are compared.
    EXPECT_EQ(table->dataSource().get(), static_cast<TableViewDataSource*>(screen.get()));
    EXPECT_EQ(table->tableDelegate().get(), static_cast<TableViewDelegate*>(screen.get()));
    EXPECT_EQ(screen->view()->subviews().back().get(), &screen->bar());
}

TEST_F(QXCustomNavigationBarTest, ScreenWithoutTableGetsNone)
{
    auto screen = std::make_shared<BarScreen>();
    // The switch has to be set before the screen goes into the window, because that loads the view
    // and viewDidLoad calls the factory.
    setIsNeedTableView(*screen, false);
    m_window->setRootViewController(screen);
    runUntilIdle();
    EXPECT_FALSE(tableView(*screen));
}

TEST_F(QXCustomNavigationBarTest, RightButtonsAreLaidOutFromTheRightEdge)
{
    auto screen = pushedScreen();
    auto first = buttonOfSize(40, 30);
    auto second = buttonOfSize(50, 44);
    screen->bar().setRightButtons({ first, second });
    // Each button gets 10 extra points of width and the row's height of 44, while the next right
    // edge moves in only by the original width. The first ends at 320 and starts at 320 - 50 =
    // 270. The second ends at 320 - 40 = 280 and starts at 280 - 60 = 220, so the two frames
    // overlap by 10.
    EXPECT_EQ(first->frame(), Rect(270, 20, 50, 44));
    EXPECT_EQ(second->frame(), Rect(220, 20, 60, 44));
    // The insets leave the content its original 40 by 30: (44 - 30) / 2 = 7 above and below, and
    // the 10 added points on the right.
    EXPECT_EQ(first->contentEdgeInsets(), EdgeInsets(7, 0, 7, 10));
    // The leftmost button starts at 220 and so takes 100 from the right. The title gives up 100 on
    // the left as well, leaving 320 - 2 * 100 = 120.
    EXPECT_EQ(screen->bar().titleLabel()->frame(), Rect(100, 20, 120, 44));

    // Replacing them takes the old ones off the bar.
    screen->bar().setRightButtons({ buttonOfSize(30, 44) });
    EXPECT_FALSE(first->superview());
    EXPECT_FALSE(second->superview());

    // A view that is not a button ends the list: the buttons before it stay placed, nothing after
    // it is placed, and the title keeps its frame.
    Rect titleBefore = screen->bar().titleLabel()->frame();
    auto placed = buttonOfSize(40, 44);
    auto notAButton = std::make_shared<View>(Rect(0, 0, 40, 44));
    auto after = buttonOfSize(40, 44);
    screen->bar().setRightButtons({ placed, notAButton, after });
    EXPECT_EQ(placed->superview().get(), &screen->bar());
    EXPECT_FALSE(notAButton->superview());
    EXPECT_FALSE(after->superview());
    EXPECT_EQ(screen->bar().titleLabel()->frame(), titleBefore);
}

// Whatever lay in the bar's background is removed and a single blur view takes its place. The blur
// is 64 high, 20 more than the bar's own 44, which equals the bar's offset from the top.
TEST(UINavigationBarBlurTest, PlatformBarGetsADarkBlurAndWhiteTitle)
{
    NavigationBar bar(Rect(0, 20, 320, 44));
    auto picture = std::make_shared<ImageView>();
    bar.backgroundView()->addSubview(picture);
    setBlurBackGroundView(bar);

    auto strip = bar.backgroundView()->subviews();
    ASSERT_EQ(strip.size(), 1u);
    auto blur = std::dynamic_pointer_cast<VisualEffectView>(strip.front());
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->style(), BlurEffectStyle::Dark);
    EXPECT_EQ(blur->frame(), Rect(0, 0, 320, 64));
    EXPECT_FALSE(picture->superview());
    EXPECT_EQ(bar.tintColor(), Color::whiteColor());
    EXPECT_EQ(bar.titleColor(), Color::whiteColor());
    EXPECT_EQ(bar.titleLabel()->font().pointSize(), 18);
    EXPECT_TRUE(bar.titleLabel()->font().isBold());
}

// The left side mirrors the right: the button grows to 50 + 10 = 60, with (44 - 24) / 2 = 10 above
// and below and the added 10 on the left. The title gives up 60 on each side.
TEST_F(QXCustomNavigationBarTest, LeftButtonNarrowsAFullWidthTitle)
{
    auto screen = shownScreen("QXMeViewController");
    auto left = buttonOfSize(50, 24);
    screen->bar().setLeftButton(left);
    EXPECT_EQ(left->frame(), Rect(0, 20, 60, 44));
    EXPECT_EQ(left->contentEdgeInsets(), EdgeInsets(10, 10, 10, 0));
    EXPECT_EQ(screen->bar().titleLabel()->frame(), Rect(60, 20, 200, 44));
}

// A title that does not fit its centred area takes the room beside it up to the buttons, so it is
// cut only when the row is full; a title that fits keeps its centred area.
TEST_F(QXCustomNavigationBarTest, ALongTitleTakesTheFreeRoomBeforeItIsCut)
{
    // The widths are those before the bar adds its 10. Two buttons of 50 start at 260 and 210, so
    // the centred title area is 110 to 210. A longer title keeps the right end at 210 and moves
    // its left end to the back button's edge at 70, which gives 140.
    struct Case {
        const char* name;
        const char* title;
        std::vector<double> rightWidths;
        Rect expected;
        bool cut;
    } cases[] = {
        { "fits its centred area", "客户", { 50, 50 }, Rect(110, 20, 100, 44), false },
        { "widens to the back button", "客户信息登记", { 50, 50 }, Rect(70, 20, 140, 44), false },
        { "widens to the edge without buttons", "客户信息登记表格汇总总表", {}, Rect(60, 20, 260, 44), false },
        { "cut beside one button", "客户信息登记表格汇总总表", { 50 }, Rect(60, 20, 200, 44), true },
        { "cut when the row is full", "一个非常非常非常长的客户信息登记表", { 50, 50 }, Rect(70, 20, 140, 44), true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = pushedScreen();
        screen->setTitle(c.title);
        std::vector<std::shared_ptr<View>> buttons;
        for (double width : c.rightWidths)
            buttons.push_back(buttonOfSize(width, 44));
        // One button and several go through different calls of the bar. With none, neither call is
        // made and the title may run to the right edge, 60 + 260 = 320.
        if (buttons.size() == 1)
            screen->bar().setRightButton(buttons[0]);
        else if (!buttons.empty())
            screen->bar().setRightButtons(buttons);
        auto title = screen->bar().titleLabel();
        EXPECT_EQ(title->frame(), c.expected);
        // Measured with far more room than the bar offers, the label answers the width of the
        // whole title. Comparing that with the frame tells whether the title is cut.
        double needed = title->sizeThatFits(Size(1000, 44)).width;
        EXPECT_EQ(needed > title->frame().width(), c.cut) << needed;
    }
}

// What a screen gives to its navigation item is handed on to the bar and taken off the item, so
// the item reads empty right after each setter.
TEST_F(QXCustomNavigationBarTest, TitleTitleViewAndBarButtonItemsGoToTheBar)
{
    auto screen = pushedScreen();
    auto& bar = screen->bar();
    screen->setTitle("新标题");
    EXPECT_EQ(bar.titleLabel()->text(), "新标题");

    auto titleView = std::make_shared<View>(Rect(0, 0, 10, 10));
    // Read before the swap, because the new view, made 10 by 10, must take over the frame of the
    // view it replaces.
    Rect titleFrame = bar.topView()->frame();
    screen->navigationItem()->setTitleView(titleView);
    EXPECT_EQ(bar.topView(), titleView);
    EXPECT_EQ(titleView->frame(), titleFrame);
    EXPECT_FALSE(screen->navigationItem()->titleView());

    auto custom = buttonOfSize(44, 44);
    screen->navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>(custom));
    EXPECT_EQ(bar.rightButtonView(), custom);
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());

    // Content added after the bar stays under it.
    screen->view()->addSubview(std::make_shared<View>(Rect(0, 0, 320, 100)));
    EXPECT_EQ(screen->view()->subviews().back().get(), &bar);
}

TEST_F(QXCustomNavigationBarTest, TheKeyboardLeavesEachSubviewsOwnFlagAndTheWayBackActs)
{
    // No guide picture lies over the bar, so the tap below reaches the bar.
    m_flags.set("HaveShowMoreButtonGuide", Value(1));
    auto screen = pushedScreen();
    auto& bar = screen->bar();
    // Many subviews, every third one switched off by its screen.
    std::vector<std::shared_ptr<View>> extra;
    for (int i = 0; i < 150; ++i) {
        auto view = std::make_shared<View>(Rect(0, 0, 1, 1));
        view->setUserInteractionEnabled(i % 3 != 0);
        bar.addSubview(view);
        extra.push_back(view);
    }
    auto& center = NotificationCenter::defaultCenter();
    // A repeated notice is the hard case. A bar that switched its subviews off and remembered
    // their flags would, at the second notice, remember the switched-off state and bring back the
    // wrong one on hiding.
    center.post(Keyboard::didShowNotification);
    center.post(Keyboard::didShowNotification);
    EXPECT_TRUE(bar.keyboarShow());
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(extra[static_cast<size_t>(i)]->isUserInteractionEnabled(), i % 3 != 0) << i;
    EXPECT_TRUE(bar.leftButtonView()->isUserInteractionEnabled());

    center.post(Keyboard::didHideNotification);
    center.post(Keyboard::didHideNotification);
    EXPECT_FALSE(bar.keyboarShow());
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(extra[static_cast<size_t>(i)]->isUserInteractionEnabled(), i % 3 != 0) << i;

    center.post(Keyboard::didShowNotification);
    m_window->tap({ 35, 42 });
    advance(1);
    EXPECT_EQ(m_navigation->viewControllers().size(), 1u) << "the way back did not act while the keyboard is up";
}

// While a field of the screen is being typed into, every button of the bar acts on the first tap,
// as on the phone: the screen's right buttons, a button the screen laid on the bar itself (as the
// landscape report lays its query button) and the way back, which leaves the screen and takes the
// keyboard down with it.
TEST_F(QXCustomNavigationBarTest, WhileTypingEveryButtonOfTheBarActsOnTheFirstTap)
{
    m_flags.set("HaveShowMoreButtonGuide", Value(1));
    auto screen = pushedScreen();
    // The reference stays valid to the end of the test only because screen keeps its own hold on
    // the object after the pop.
    auto& bar = screen->bar();
    // The right button is set before the field raises the keyboard, as a text editor does.
    auto sure = buttonOfSize(50, 44);
    bar.setRightButton(sure);
    auto laid = buttonOfSize(44, 33);
    laid->setFrame(Rect(180, 20, 44, 33));
    bar.addSubview(laid);
    auto field = std::make_shared<TextField>(Rect(20, 84, 280, 45));
    screen->view()->addSubview(field);
    field->becomeFirstResponder();
    // The extra tenth of a second carries the clock past the end of the keyboard's animation, so
    // the checks do not fall in the middle of it.
    advance(Keyboard::animationDuration + 0.1);
    ASSERT_TRUE(Keyboard::shared().isVisible());
    ASSERT_TRUE(bar.keyboarShow());
    // Buttons given while the keyboard is up answer too.
    auto more = buttonOfSize(44, 44);
    bar.setRightButtons({ more, sure });

    struct Case {
        const char* what;
        std::shared_ptr<Button> button;
    } cases[] = {
        { "the right button", sure },
        { "a right button given while typing", more },
        { "a button the screen laid on the bar", laid },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The counter is shared with the closure because the action stays on the button after this
        // pass of the loop has ended, when a plain local would be gone.
        auto acted = std::make_shared<int>(0);
        test.button->addAction(ControlEventTouchUpInside, [acted](Control&) { ++*acted; });
        // The centre is converted to window coordinates, so the tap meets the button wherever the
        // layout has put it.
        m_window->tap(test.button->convertPointTo(test.button->bounds().center(), m_window.get()));
        advance(0.5);
        EXPECT_EQ(*acted, 1);
        EXPECT_TRUE(Keyboard::shared().isVisible()) << "the screen's own editing goes on";
    }
    m_window->tap({ 35, 42 });
    advance(1);
    EXPECT_EQ(m_navigation->viewControllers().size(), 1u) << "the way back did not act";
    advance(Keyboard::animationDuration + 0.1);
    EXPECT_FALSE(Keyboard::shared().isVisible()) << "the keyboard stayed up over the screen below";
    EXPECT_FALSE(bar.keyboarShow());
}

TEST_F(QXCustomNavigationBarTest, HidingSlidesTheBarUpAndIgnoresRepeats)
{
    auto screen = pushedScreen();
    auto& bar = screen->bar();
    // After 0.2 seconds the bar is between 0 and -64 and not yet marked as hidden. The mark is
    // there by 0.2 + 0.25 = 0.45 seconds, when the slide is over; set at the start, it would make
    // the bar vanish instead of slide.
    bar.setHidden(true, true);
    advance(0.2);
    EXPECT_LT(bar.frame().y(), 0);
    EXPECT_GT(bar.frame().y(), -64);
    EXPECT_FALSE(bar.isHidden());
    advance(0.25);
    EXPECT_DOUBLE_EQ(bar.frame().y(), -64);
    EXPECT_TRUE(bar.isHidden());
    bar.setHidden(true, true);
    EXPECT_FALSE(bar.hasAnimations());

    bar.setHidden(false, false);
    EXPECT_DOUBLE_EQ(bar.frame().y(), 0);
    EXPECT_FALSE(bar.isHidden());
}

TEST_F(QXCustomNavigationBarTest, GuideShowsOnceAndNeverOnScreensWithTheirOwn)
{
    // The guide is an ImageView placed directly in the window, so only the window's own subviews
    // are searched and pictures inside a screen do not count.
    auto guideShown = [&] {
        auto& subviews = m_window->subviews();
        return std::any_of(subviews.begin(), subviews.end(), [](auto& view) { return dynamic_cast<ImageView*>(view.get()) != nullptr; });
    };
    for (const char* name : { "QXRemindViewController", "QXBDLocationAmendViewController" }) {
        shownScreen(name)->bar().setRightButton(buttonOfSize(40, 40));
        EXPECT_FALSE(guideShown()) << name;
    }
    auto ownGuide = std::make_shared<BarScreen>();
    // Giving the bar a right button is what brings up the guide, so the screen's mark has to be
    // there before that. A guide held back must also leave the flag unset, or the next ordinary
    // screen would never show it.
    setNeedFirstShowGuide(*ownGuide, true);
    m_window->setRootViewController(ownGuide);
    runUntilIdle();
    ownGuide->bar().setRightButton(buttonOfSize(40, 40));
    EXPECT_FALSE(guideShown());
    EXPECT_FALSE(m_flags.contains("HaveShowMoreButtonGuide"));

    auto screen = shownScreen("QXBarScreen");
    screen->bar().setRightButton(buttonOfSize(40, 40));
    EXPECT_TRUE(guideShown());
    EXPECT_EQ(m_flags.get("HaveShowMoreButtonGuide"), Value(1));
    EXPECT_EQ(screen->bar().guidePage()->frame(), m_window->bounds());
    // A tap away from the bar removes the picture. The flag stays set, so a later screen of
    // another class shows no guide either.
    m_window->tap({ 160, 300 });
    runUntilIdle();
    EXPECT_FALSE(guideShown());

    shownScreen("QXOtherScreen")->bar().setRightButton(buttonOfSize(40, 40));
    EXPECT_FALSE(guideShown());
}

TEST_F(QXCustomNavigationBarTest, GuideWaitsForItsScreenAndLiesOverWhatIsPresented)
{
    // A tab root is built before the tab bar that holds it is presented: its right button comes
    // while nobody sees it, and neither the picture nor the flag may come then.
    auto logon = shownScreen("QXLogonLikeScreen");
    auto tabRoot = std::make_shared<BarScreen>("QXBarScreen");
    // Loads the view, and the bar with it, without putting the screen into the window.
    tabRoot->loadViewIfNeeded();
    tabRoot->bar().setRightButton(buttonOfSize(40, 40));
    EXPECT_FALSE(m_flags.contains("HaveShowMoreButtonGuide"));
    EXPECT_FALSE(tabRoot->bar().guidePage()->superview());

    // Presented, the screen appears: the picture lies over everything in the window.
    logon->presentViewController(tabRoot, false);
    advance(1);
    EXPECT_EQ(m_flags.get("HaveShowMoreButtonGuide"), Value(1));
    ASSERT_TRUE(tabRoot->bar().guidePage()->superview());
    EXPECT_EQ(m_window->subviews().back(), tabRoot->bar().guidePage());
}

// While the keyboard is up the guide picture would lie under it ("我知道了" hidden) and over the text
// being typed: it waits, unshown and unflagged, until the keyboard has gone.
TEST_F(QXCustomNavigationBarTest, GuideWaitsWhileTheKeyboardIsUp)
{
    auto screen = shownScreen("QXBarScreen");
    auto field = std::make_shared<TextField>(Rect(20, 84, 280, 45));
    screen->view()->addSubview(field);
    field->becomeFirstResponder();
    advance(Keyboard::animationDuration + 0.1);
    ASSERT_TRUE(Keyboard::shared().isVisible());

    screen->bar().setRightButton(buttonOfSize(40, 40));
    runUntilIdle();
    EXPECT_FALSE(screen->bar().guidePage()->superview()) << "the guide lies under the keyboard";
    // The flag must stay unset as long as the picture does: set too early, it would use up the
    // single showing before anybody had seen it.
    EXPECT_FALSE(m_flags.contains("HaveShowMoreButtonGuide"));

    field->resignFirstResponder();
    advance(Keyboard::animationDuration + 0.1);
    ASSERT_FALSE(Keyboard::shared().isVisible());
    ASSERT_TRUE(screen->bar().guidePage()->superview());
    EXPECT_EQ(m_window->subviews().back(), screen->bar().guidePage());
    EXPECT_EQ(m_flags.get("HaveShowMoreButtonGuide"), Value(1));
}

TEST_F(QXCustomNavigationBarTest, EmptyPictureLiesBehindTheContentOnceAndComesAway)
{
    auto screen = pushedScreen();
    auto& bar = screen->bar();
    Image picture = Image::solidColor(Color::blackColor(), Size(100, 50));
    bar.showDataEmpty(true, picture);
    // The second call must reuse the view that is already there, which the count of 1 below
    // confirms.
    bar.showDataEmpty(true, picture);
    runUntilIdle();
    auto empty = bar.emptyView();
    ASSERT_TRUE(empty);
    auto& subviews = screen->view()->subviews();
    EXPECT_EQ(subviews.front(), empty);
    EXPECT_EQ(std::count(subviews.begin(), subviews.end(), empty), 1);
    // The picture keeps its proportions while it grows to the full width: 320 / 100 = 3.2, and 50
    // * 3.2 = 160.
    EXPECT_EQ(empty->frame().size, Size(320, 160));
    // The centre lies midway between the bar and a strip of 49 at the bottom: 64 + 455 / 2 =
    // 291.5.
    EXPECT_EQ(empty->center(), Point(160, 64 + (568 - 64 - 49) / 2.0));

    bar.showDataEmpty(false, picture);
    runUntilIdle();
    EXPECT_FALSE(empty->superview());
}

} // namespace
