/*
 * Stands in for the system navigation bar on one screen. fitForViewController lays the bar on the
 * screen's view and hooks the screen and its navigation item, so that titles, bar button items and
 * title views set there end up in the bar's own setters. Those setters place the buttons, and the
 * space left over goes to the top view, which is the title label until setTopView replaces it.
 * Setting right buttons also asks for a one-time guide picture, which is held back as pending
 * until the screen has appeared and the keyboard is down. The bar holds its screen weakly, and the
 * hooks hold the bar weakly.
 */
#include "foundation/QXCustomNavigationBar.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXFirstUseGuide.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace qx;

namespace {

constexpr const char* moreButtonGuideKey = "HaveShowMoreButtonGuide";
constexpr int64_t moreButtonGuidePicture = 4;

// One source shared by all bars, returned by reference so that the setter can replace it. Until it
// is set it is an empty function and must be tested before it is called.
QXCustomNavigationBar::FirstShowFlagsSource& firstShowFlagsSource()
{
    static QXCustomNavigationBar::FirstShowFlagsSource source;
    return source;
}

double screenWidth()
{
    return Screen::mainScreen().size().width;
}

// The row below the status bar that buttons and title occupy.
constexpr double rowHeight = QXCustomNavigationBar::barHeight - Screen::statusBarHeight;

// Centres a button's content in the 44-point row and adds the 10-point margin on one side.
void fitButtonInsets(View& view, double buttonHeight, bool marginOnLeft)
{
    // Views that are not buttons keep their content as it is. buttonHeight has to be the height
    // from before the view was stretched to the row: a button 24 high gets (44 - 24) / 2 = 10 more
    // above and below, whereas the stretched height would give 0.
    auto* button = dynamic_cast<Button*>(&view);
    if (!button)
        return;
    EdgeInsets insets = button->contentEdgeInsets();
    double grow = (rowHeight - buttonHeight) / 2;
    insets.top += grow;
    insets.bottom += grow;
    if (marginOnLeft)
        insets.left += 10;
    else
        insets.right += 10;
    button->setContentEdgeInsets(insets);
}

} // namespace

QXCustomNavigationBar::QXCustomNavigationBar()
    : View(Rect(0, 0, screenWidth(), barHeight))
{
}

// The subviews are added once the shared pointer exists, because an object cannot hand out a
// shared pointer to itself from within its constructor.
std::shared_ptr<QXCustomNavigationBar> QXCustomNavigationBar::create()
{
    auto bar = std::make_shared<QXCustomNavigationBar>();
    bar->build();
    return bar;
}

void QXCustomNavigationBar::build()
{
    setClipsToBounds(true);
    // The platform's dark blur of what lies behind the bar, following the bar's size.
    m_background = std::make_shared<VisualEffectView>(BlurEffectStyle::Dark, bounds());
    m_background->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(m_background);
    // The label serves as the first top view. widenTitleIntoFreeRoom compares the two pointers to
    // tell whether the title is still what the bar shows.
    m_topView = titleLabel();
    addSubview(m_topView);
}

QXCustomNavigationBar::~QXCustomNavigationBar()
{
}

void QXCustomNavigationBar::setFirstShowFlagsSource(FirstShowFlagsSource source)
{
    firstShowFlagsSource() = std::move(source);
}

std::shared_ptr<Label> QXCustomNavigationBar::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<Label>(Rect(0, Screen::statusBarHeight, screenWidth(), rowHeight));
        m_titleLabel->setBackgroundColor(Color::clearColor());
        m_titleLabel->setFont(Font::systemFontOfSize(18));
        m_titleLabel->setTextColor(Color::whiteColor());
        m_titleLabel->setTextAlignment(TextAlignment::Center);
    }
    return m_titleLabel;
}

// The returned pointer does not keep the screen alive; it is null once the screen is gone and
// should not be stored.
ViewController* QXCustomNavigationBar::viewController() const
{
    return m_viewController.lock().get();
}

// The slot can hold any view, so the answer is null both for an empty slot and for a view that is
// not a Button.
std::shared_ptr<Button> QXCustomNavigationBar::leftButton() const
{
    return std::dynamic_pointer_cast<Button>(m_leftButton);
}

std::shared_ptr<Button> QXCustomNavigationBar::rightButton() const
{
    return std::dynamic_pointer_cast<Button>(m_rightButton);
}

// Connects the bar to its screen. The closures take the bar weakly because the screen's view
// already owns it as a subview, and a strong capture in the screen's hooks could keep the two
// alive together.
void QXCustomNavigationBar::fitForViewController(ViewController& screen)
{
    auto self = qx::sharedFrom(this);
    std::weak_ptr<QXCustomNavigationBar> weakSelf = self;
    m_viewController = screen.weak_from_this();
    auto screenView = screen.view();
    screenView->addSubview(self);
    titleLabel()->setText(screen.title());

    auto& center = NotificationCenter::defaultCenter();
    m_observers.push_back(center.subscribe(Keyboard::didShowNotification, qx::weakLambda(weakSelf, [](QXCustomNavigationBar& bar, const Notification&) {
        bar.onKeyboardShow();
    })));
    m_observers.push_back(center.subscribe(Keyboard::didHideNotification, qx::weakLambda(weakSelf, [](QXCustomNavigationBar& bar, const Notification&) {
        bar.onKeyboardHide();
    })));

    bool tabRoot = isTabRootClassName(screen.className());
    // Tab roots have nothing to go back to, so they get no back button and their title keeps the
    // full width for now.
    if (!tabRoot) {
        auto back = QXUIFactory::buttonWithFrame(Rect(0, Screen::statusBarHeight, 70, rowHeight), { .image = "icon_back", .contentEdgeInsets = EdgeInsets(0, 10, 0, 0) }, this, nullptr);
        // The action is registered under its name, so that the interceptor below can take it away.
        back->addTarget(this, "backAction:", ControlEventTouchUpInside, qx::weakLambda(weakSelf, [](QXCustomNavigationBar& bar, Control& sender) {
            bar.backAction(static_cast<Button&>(sender));
        }));
        back->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
        m_leftButton = back;
        addSubview(back);
        // A screen that gives the back button an action of its own replaces the bar's.
        const void* owner = this;
        // The owner pointer serves only to identify the registration and is not dereferenced here,
        // so the hook needs no hold on the bar.
        back->setBeforeAddTargetHook([owner](Control& control, const void*, const std::string&, unsigned) {
            control.removeTarget(owner, "backAction:", ControlEventTouchUpInside);
        });
        // The area is symmetric, so a short title stays centred on the screen: at a width of 320
        // it runs from 60 to 260.
        setTopViewArea(Rect(60, Screen::statusBarHeight, screenWidth() - 120, rowHeight));
    }

    screen.instanceHooks().add(ViewControllerOperation::ViewDidAppear, HookPosition::After, qx::weakLambda(weakSelf, [](QXCustomNavigationBar& bar, ViewController&) {
        if (bar.m_guidePending)
            bar.showFuctionGuidePage();
    }));
    std::weak_ptr<Label> weakTitle = titleLabel();
    // The label and the bar are held separately and either may come as null, so each is tested.
    // The text has to change first, as the widening measures the new title.
    screen.instanceHooks().add(ViewControllerOperation::SetTitle, HookPosition::After, qx::weakOrNull(weakTitle, weakSelf, [](const std::shared_ptr<Label>& title, const std::shared_ptr<QXCustomNavigationBar>& bar, ViewController& controller) {
        if (title)
            title->setText(controller.title());
        if (bar)
            bar->widenTitleIntoFreeRoom();
    }));
    widenTitleIntoFreeRoom();
    // A view added to the screen later would cover the bar, so the bar is brought forward after
    // each addition. The superview test leaves a bar alone that has since moved to another view.
    screenView->addAfterAddSubviewHook(qx::weakLambda(weakSelf, [](QXCustomNavigationBar& bar, View& view, View&) {
        if (bar.superview().get() == &view)
            view.bringSubviewToFront(&bar);
    }));
    // From here on, items the screen sets on its navigation item reach the bar. Each setter takes
    // over the views by shared pointer.
    auto item = screen.navigationItem();
    item->setLeftBarButtonItemInterceptor(qx::weakLambda(weakSelf, [](QXCustomNavigationBar& bar, std::shared_ptr<BarButtonItem> barItem) {
        bar.setLeftBarButtonItem(std::move(barItem));
    }));
    item->setRightBarButtonItemInterceptor(qx::weakLambda(weakSelf, [](QXCustomNavigationBar& bar, std::shared_ptr<BarButtonItem> barItem) {
        bar.setRightBarButtonItem(std::move(barItem));
    }));
    item->setRightBarButtonItemsInterceptor(qx::weakLambda(weakSelf, [](QXCustomNavigationBar& bar, std::vector<std::shared_ptr<BarButtonItem>> items) {
        bar.setRightBarButtonItems(std::move(items));
    }));
    item->setTitleViewInterceptor(qx::weakLambda(weakSelf, [](QXCustomNavigationBar& bar, std::shared_ptr<View> view) {
        bar.setTopView(std::move(view));
    }));

    // The table covers the whole screen and is added after the hook above is in place, so that the
    // hook lifts the bar over it again.
    if (isNeedTableView(screen))
        addTabelViewAndSetTabelViewDelegate(screen);
}

void QXCustomNavigationBar::showProgress()
{
    QXProgressHUD::showProgressOnParent(*this, 0);
}

void QXCustomNavigationBar::hideProgress()
{
    QXProgressHUD::hideProgress();
}

// The table lies under the bar over the full height of the screen, and the insets keep its first
// and last rows clear of the bar and of a 49-point tab bar. Rows can thus scroll behind the blur.
// The half-point footer closes the list with a line in the separator's colour.
void QXCustomNavigationBar::addTabelViewAndSetTabelViewDelegate(ViewController& screen)
{
    double width = screenWidth();
    auto table = std::make_shared<TableView>(Rect(0, 0, width, Screen::mainScreen().size().height), TableViewStyle::Plain);
    auto footer = std::make_shared<View>(Rect(0, 0, width, 0.5));
    footer->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1.0));
    table->setTableFooterView(footer);
    table->setBackgroundColor(Color::clearColor());
    table->setSeparatorColor(QXColorMaker::grayD9D9D9WithAlpha(1.0));
    // The screen itself answers for the rows. The table can be given the screen only if a shared
    // pointer owns it; otherwise it stays without data source and delegate.
    if (auto owner = screen.weak_from_this().lock()) {
        table->setDataSource(std::shared_ptr<TableViewDataSource>(owner));
        table->setTableDelegate(std::shared_ptr<TableViewDelegate>(owner));
    }
    screen.view()->addSubview(table);
    double bottom = isTabRootClassName(screen.className()) ? 49 : 0;
    table->setContentInset(EdgeInsets(barHeight, 0, bottom, 0));
    table->setScrollIndicatorInsets(EdgeInsets(barHeight, 0, bottom, -3));
    setTableView(screen, table);
}

void QXCustomNavigationBar::showDataEmpty(bool show)
{
    showDataEmpty(show, ImageCatalog::named("icon_empty"));
}

void QXCustomNavigationBar::showDataEmpty(bool show, Image useImage)
{
    // The change is queued on the main queue, so the picture is not yet in place when the call
    // returns, and nothing happens if the bar has gone by then.
    DispatchQueue::main()->async(qx::weakLambda(this, [show, image = std::move(useImage)](QXCustomNavigationBar& self) {
        if (!show) {
            // Only taken off the screen; the view is kept for the next time it is shown.
            if (self.m_emptyView)
                self.m_emptyView->removeFromSuperview();
            return;
        }
        auto screen = self.m_viewController.lock();
        if (!screen)
            return;
        double width = screenWidth();
        if (!self.m_emptyView) {
            Size size = image.size();
            // The picture fills the width in its own proportions: 160 by 120 on a screen 320 wide
            // gives a height of 240. An image without width gives 0 instead of a division by zero.
            double height = size.width > 0 ? width * size.height / size.width : 0;
            self.m_emptyView = std::make_shared<ImageView>(Rect(0, barHeight, width, height));
        }
        self.m_emptyView->setImage(image);
        // Index 0 puts the picture beneath the screen's other views, where it shows through a
        // table with a clear background.
        screen->view()->insertSubviewAt(self.m_emptyView, 0);
        double screenHeight = Screen::mainScreen().size().height;
        // Centred between the bar and the 49 points at the bottom: with a bar of 64 on a height of
        // 568 the centre is at 64 + 455 / 2 = 291.5.
        self.m_emptyView->setCenter(Point(width / 2, barHeight + (screenHeight - barHeight - 49) / 2));
    }));
}

std::shared_ptr<ImageView> QXCustomNavigationBar::guidePage()
{
    if (!m_guidePage) {
        auto* window = Window::keyWindow();
        Rect frame = window ? window->bounds() : Screen::mainScreen().bounds();
        m_guidePage = QXFirstUseGuide::makePage(frame, moreButtonGuidePicture, moreButtonGuidePicture, qx::weakLambda(this, [](QXCustomNavigationBar& bar) {
            bar.guidePageTaped();
        }));
    }
    return m_guidePage;
}

// Each setting of right buttons may call this, and so may the screen's appearing and the
// keyboard's going, so all conditions are tested afresh each time. The first group of returns
// drops the request; the later two only postpone it through m_guidePending.
void QXCustomNavigationBar::showFuctionGuidePage()
{
    auto screen = m_viewController.lock();
    if (screen) {
        if (needFirstShowGuide(*screen))
            return;
        std::string name = screen->className();
        if (name == "QXRemindViewController" || name.find("LocationAmendViewController") != std::string::npos)
            return;
    }
    // Without a source, or with a value that is not a dictionary, the guide counts as not yet
    // shown.
    Value flags = firstShowFlagsSource() ? firstShowFlagsSource()() : Value();
    if (flags.isDictionary() && flags.get(moreButtonGuideKey).asBool())
        return;
    // A bar whose screen is not in sight yet (the tab roots built during log-on, under the tab bar
    // that is about to come) waits for its screen to appear: the picture must lie over everything the
    // user sees, and the flag is set only when the picture is really shown.
    if (screen && screen->appearance() != ViewController::Appearance::Appeared) {
        m_guidePending = true;
        return;
    }
    // Nor while the keyboard is up: the keyboard would lie over the picture's "我知道了" and the
    // text being typed. The picture comes once the keyboard has gone.
    if (m_keyboarShow || Keyboard::shared().isVisible()) {
        m_guidePending = true;
        return;
    }
    // Cleared before the picture goes up, so that a later appearance of the screen or hiding of
    // the keyboard does not ask for it again.
    m_guidePending = false;
    auto* window = Window::keyWindow();
    if (!window)
        return;
    if (flags.isDictionary())
        flags.set(moreButtonGuideKey, Value(1));
    window->addSubview(guidePage());
}

// The page is released as well as removed; guidePage would build a new one, fitted to the window
// of that moment.
void QXCustomNavigationBar::guidePageTaped()
{
    if (m_guidePage)
        m_guidePage->removeFromSuperview();
    m_guidePage.reset();
}

void QXCustomNavigationBar::backAction(Button& button)
{
    button.setUserInteractionEnabled(false);
    // The locked pointer keeps the screen alive to the end of this block, even if popping it drops
    // the navigation controller's hold on it.
    if (auto screen = m_viewController.lock()) {
        if (auto* navigation = screen->navigationController())
            navigation->popViewControllerAnimated(true);
        else
            screen->dismissViewControllerAnimated(true);
    }
    button.setUserInteractionEnabled(true);
}

void QXCustomNavigationBar::onKeyboardShow()
{
    // The bar's buttons keep answering while the keyboard is up: a tap on the way back, a right
    // button or a button a screen laid on the bar acts on the first click, as on the phone, where
    // the keyboard then goes down with the screen's own editing. Only the guide waits for it.
    m_keyboarShow = true;
}

void QXCustomNavigationBar::onKeyboardHide()
{
    if (!m_keyboarShow)
        return;
    m_keyboarShow = false;
    if (m_guidePending)
        showFuctionGuidePage();
}

// Acts only while the top view spans the whole bar, so an area already set, such as the one beside
// the back button, is left as it is. The same room is kept free on both sides to hold the title in
// the middle: a button 40 wide on a screen of 320 gives a title from 50 to 270.
void QXCustomNavigationBar::narrowTopViewBeside(double buttonWidth)
{
    if (!m_topView || m_topView->frame().width() != bounds().width())
        return;
    Rect frame = m_topView->frame();
    setTopViewArea(Rect(buttonWidth + 10, frame.y(), screenWidth() - 2 * buttonWidth - 20, frame.height()));
}

// The area is remembered apart from the view's frame, because widening changes the frame. Later
// layouts start again from the area, and a new top view inherits it.
void QXCustomNavigationBar::setTopViewArea(const Rect& area)
{
    m_topViewArea = area;
    if (m_topView)
        m_topView->setFrame(area);
    widenTitleIntoFreeRoom();
}

// Lets a title too long for its area reach as far as the buttons.
void QXCustomNavigationBar::widenTitleIntoFreeRoom()
{
    if (!m_titleLabel || m_topView != m_titleLabel)
        return;
    Rect frame = m_topViewArea.value_or(m_titleLabel->frame());
    // Back to the assigned area first, so that a short title following a long one loses the extra
    // width.
    m_titleLabel->setFrame(frame);
    double needed = m_titleLabel->sizeThatFits(Size(std::numeric_limits<double>::max(), frame.height())).width;
    if (needed <= frame.width())
        return;
    double left = 0;
    // Only buttons that are on the bar count, since a member can still hold a button that has been
    // taken off.
    if (m_leftButton && m_leftButton->superview().get() == this)
        left = m_leftButton->frame().maxX();
    double right = screenWidth();
    for (auto& button : m_rightButtons) {
        if (button && button->superview().get() == this)
            right = std::min(right, button->frame().x());
    }
    if (m_rightButton && m_rightButton->superview().get() == this)
        right = std::min(right, m_rightButton->frame().x());
    // The min and max mean that the title can grow but not shrink. With an area from 60 to 260, a
    // back button ending at 70 and a right button starting at 270, the title runs from 60 to 270.
    double x = std::min(frame.x(), left);
    double maxX = std::max(frame.maxX(), right);
    m_titleLabel->setFrame(Rect(x, frame.y(), maxX - x, frame.height()));
}

void QXCustomNavigationBar::setLeftButton(std::shared_ptr<View> button)
{
    if (m_leftButton)
        m_leftButton->removeFromSuperview();
    m_leftButton = std::move(button);
    if (!m_leftButton)
        return;
    // The original frame is read before it is replaced, since both the insets and the title are
    // worked out from the old size. A button 30 wide comes to cover 0 to 40 with its content moved
    // 10 in, and the title then starts at 30 + 10 = 40.
    Rect frame = m_leftButton->frame();
    m_leftButton->setFrame(Rect(0, Screen::statusBarHeight, frame.width() + 10, rowHeight));
    fitButtonInsets(*m_leftButton, frame.height(), true);
    addSubview(m_leftButton);
    narrowTopViewBeside(frame.width());
}

void QXCustomNavigationBar::setRightButton(std::shared_ptr<View> button)
{
    if (m_rightButton) {
        m_rightButton->removeFromSuperview();
        // The single button may also be in the list; left there, it would still be handled as one
        // of the bar's right buttons.
        std::erase(m_rightButtons, m_rightButton);
    }
    m_rightButton = std::move(button);
    if (m_rightButton) {
        Rect frame = m_rightButton->frame();
        m_rightButton->setFrame(Rect(screenWidth() - 10 - frame.width(), Screen::statusBarHeight, frame.width() + 10, rowHeight));
        fitButtonInsets(*m_rightButton, frame.height(), false);
        addSubview(m_rightButton);
        narrowTopViewBeside(frame.width());
        // Called in its own right because narrowTopViewBeside does nothing once the title has an
        // area, yet the new button still changes how far a long title may reach.
        widenTitleIntoFreeRoom();
    }
    showFuctionGuidePage();
}

// Lays the buttons from the right edge leftwards, the first one outermost. Widths of 30 and 40 on
// a screen of 320 give frames of 280 to 320 and 240 to 290; the 10 points of overlap are the
// second button's right margin. offset ends at 10 + 30 + 40 = 80, the room taken on the right. On
// an early stop the buttons placed so far stay on the bar.
void QXCustomNavigationBar::placeRightButtons(const std::vector<std::shared_ptr<View>>& buttons, bool stopAtNonButton, bool& stopped, double& offset)
{
    stopped = false;
    offset = 10;
    for (auto& button : buttons) {
        if (!button || (stopAtNonButton && !dynamic_cast<Button*>(button.get()))) {
            stopped = true;
            return;
        }
        Rect frame = button->frame();
        button->setFrame(Rect(screenWidth() - frame.width() - offset, Screen::statusBarHeight, frame.width() + 10, rowHeight));
        fitButtonInsets(*button, frame.height(), false);
        addSubview(button);
        offset += frame.width();
    }
}

void QXCustomNavigationBar::setRightButtons(std::vector<std::shared_ptr<View>> buttons)
{
    if (m_rightButton)
        m_rightButton->removeFromSuperview();
    for (auto& button : m_rightButtons) {
        if (button)
            button->removeFromSuperview();
    }
    m_rightButtons = std::move(buttons);
    bool stopped = false;
    double offset = 10;
    placeRightButtons(m_rightButtons, true, stopped, offset);
    // A row cut short leaves the title area as it was and does not ask for the guide.
    if (stopped)
        return;
    if (m_topView) {
        Rect frame = m_topView->frame();
        // The room taken on the right is left free on the left too: an offset of 80 on a width of
        // 320 gives a title from 80 to 240.
        setTopViewArea(Rect(offset, frame.y(), screenWidth() - 2 * offset, frame.height()));
    }
    showFuctionGuidePage();
}

// A null view is ignored, so the bar keeps a top view. The new one takes the remembered area, or
// the old view's frame if no area was set, and that frame must be read before the old view is let
// go.
void QXCustomNavigationBar::setTopView(std::shared_ptr<View> view)
{
    if (!view)
        return;
    if (m_topView) {
        view->setFrame(m_topViewArea.value_or(m_topView->frame()));
        m_topView->removeFromSuperview();
    }
    m_topView = std::move(view);
    addSubview(m_topView);
}

void QXCustomNavigationBar::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    if (!item)
        return;
    if (auto view = item->customView()) {
        setLeftButton(std::move(view));
        return;
    }
    // An item without a view of its own empties the slot, and this is how a screen can take the
    // back button away; a null item changes nothing.
    if (m_leftButton)
        m_leftButton->removeFromSuperview();
    m_leftButton.reset();
}

void QXCustomNavigationBar::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    if (!item)
        return;
    if (m_rightButton)
        m_rightButton->removeFromSuperview();
    m_rightButton = item->customView();
    if (m_rightButton) {
        Rect frame = m_rightButton->frame();
        m_rightButton->setFrame(Rect(screenWidth() - 10 - frame.width(), Screen::statusBarHeight, frame.width() + 10, rowHeight));
        fitButtonInsets(*m_rightButton, frame.height(), false);
        addSubview(m_rightButton);
        narrowTopViewBeside(frame.width());
        widenTitleIntoFreeRoom();
    }
    showFuctionGuidePage();
}

void QXCustomNavigationBar::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items)
{
    for (auto& button : m_rightButtons) {
        if (button)
            button->removeFromSuperview();
    }
    std::vector<std::shared_ptr<View>> views;
    for (auto& item : items) {
        // A missing item ends the list; the old buttons stay off the bar and in the list.
        if (!item)
            return;
        // Items without a custom view are passed over and do not end the row.
        if (auto view = item->customView())
            views.push_back(std::move(view));
    }
    m_rightButtons = std::move(views);
    bool stopped = false;
    double offset = 10;
    placeRightButtons(m_rightButtons, true, stopped, offset);
    // The title is fitted even if a view that is not a Button ended the row early; offset then
    // covers the buttons placed before it.
    if (m_topView) {
        Rect frame = m_topView->frame();
        setTopViewArea(Rect(offset, frame.y(), screenWidth() - 2 * offset, frame.height()));
    }
    showFuctionGuidePage();
}

void QXCustomNavigationBar::setHidden(bool hide, bool animation)
{
    if (isHidden() == hide)
        return;
    Rect frame = this->frame();
    // Hidden means shifted up by the bar's own height, so that it slides out over the top edge.
    Rect target = hide ? Rect(0, -frame.height(), frame.width(), frame.height()) : Rect(0, 0, frame.width(), frame.height());
    if (!animation) {
        setFrame(target);
        View::setHidden(hide);
        return;
    }
    // A hidden view would not be seen sliding in, so the flag is cleared before the animation;
    // when hiding, it is set only on completion, for the same reason. The qualified call reaches
    // the base class, as the plain name means this method.
    if (!hide)
        View::setHidden(false);
    View::animate(slideDuration, [&] { setFrame(target); }, qx::weakLambda(this, [hide](QXCustomNavigationBar& self, bool) {
        self.View::setHidden(hide);
    }));
}
