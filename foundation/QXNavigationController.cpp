/*
 * Draws the slide between stacked screens and keeps pictures of the covered ones in m_backImages:
 * a push adds one, a pop drops one, and longer pops drop several. The controller's own view
 * slides, while a background view beneath it in the same container shows the last picture under a
 * black veil. moveViewWithX sets all three together and serves pushes, pops and drags alike. An
 * animated pop slides first and changes the stack afterwards, in finishPop; an unanimated one goes
 * straight to finishPop.
 */
#include "foundation/QXNavigationController.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>

using namespace qx;

namespace {

Size screenSize()
{
    return Screen::mainScreen().size();
}

} // namespace

std::shared_ptr<QXNavigationController> QXNavigationController::create(std::shared_ptr<ViewController> root)
{
    auto controller = std::make_shared<QXNavigationController>();
    controller->initWithRootViewController(std::move(root));
    return controller;
}

QXNavigationController::~QXNavigationController()
{
    // The background view sits in the container around this controller's view, which also holds
    // it, so it has to be taken out explicitly or it would stay there.
    m_backImages.clear();
    if (m_backgroundView)
        m_backgroundView->removeFromSuperview();
}

void QXNavigationController::initWithRootViewController(std::shared_ptr<ViewController> root)
{
    // The title is read first because root is moved away on the next line.
    std::string rootTitle = root ? root->title() : std::string();
    NavigationController::initWithRootViewController(std::move(root));
    setTitle(rootTitle);
    m_backImages.clear();
    setNavigationBarHidden(true);
    interactivePopGestureRecognizer()->setEnabled(false);
    view()->addGestureRecognizer(panG());
    m_haveAddPanG = true;
}

std::shared_ptr<PanGestureRecognizer> QXNavigationController::panG()
{
    if (!m_panG) {
        m_panG = std::make_shared<PanGestureRecognizer>();
        // The controller owns the recognizer, so the callback holds the controller weakly; a
        // strong hold would keep both alive forever.
        m_panG->addTarget(this, qx::weakLambda(this, [](QXNavigationController& self, GestureRecognizer& recognizer) { self.paningGestureReceive(recognizer); }));
    }
    return m_panG;
}

void QXNavigationController::insertBackgroundViewIfNeeded()
{
    // The own view may have no container yet when the background is built, so pushes, pops and
    // drags call this again. Once the background has a superview, nothing more is done.
    if (!m_backgroundView || m_backgroundView->superview())
        return;
    auto ownView = view();
    if (auto container = ownView->superview())
        container->insertSubviewBelow(m_backgroundView, ownView.get());
}

void QXNavigationController::showLastScreenshot()
{
    if (m_backImageView)
        m_backImageView->setImage(m_backImages.empty() ? Image() : m_backImages.back());
}

void QXNavigationController::moveViewWithX(float x)
{
    double width = screenSize().width;
    // A drag to the left of its start gives a negative x, which becomes 0, so the screen never
    // leaves its place leftwards.
    double b = std::max(0.0, std::min(static_cast<double>(x), width));
    auto ownView = view();
    Rect frame = ownView->frame();
    ownView->setFrame(Rect(b, 0, frame.width(), frame.height()));
    // On a screen 400 wide, b = 0 gives scale 0.95 and veil 0.4; b = 200 gives 0.975 and 0.15; b =
    // 400 gives scale 1.
    double scale = b / (width * 20) + 0.95;
    if (m_backImageView)
        m_backImageView->setTransform(AffineTransform::scale(scale, scale));
    if (m_alphaView)
        m_alphaView->setAlpha(b / -800 + 0.4);
}

void QXNavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    if (auto top = topViewController()) {
        // The bar is see-through; a grey strip behind it keeps the screenshot's bar area opaque.
        auto bar = customNavigationBar(*top);
        std::shared_ptr<View> grey;
        if (bar) {
            grey = std::make_shared<View>(bar->frame());
            grey->setBackgroundColor(Color::fromRGB255(88, 88, 88, 1.0));
            bar->addSubview(grey);
            bar->sendSubviewToBack(grey.get());
        }
        // The picture must be taken before the base class pushes, while the view still shows the
        // screen about to be covered.
        Image screenshot = Renderer::imageOfView(*view());
        if (!screenshot.isNull())
            m_backImages.push_back(std::move(screenshot));
        if (grey)
            grey->removeFromSuperview();
    }

    // The base class changes the stack without animation, since the slide below replaces its own.
    NavigationController::pushViewController(controller, false);

    Size size = screenSize();
    Rect full(0, 0, size.width, size.height);
    if (!m_backgroundView) {
        m_backgroundView = std::make_shared<View>(full);
        m_backgroundView->setBackgroundColor(Color::blackColor());
        m_backImageView = std::make_shared<ImageView>(full);
        m_backgroundView->addSubview(m_backImageView);
        m_alphaView = std::make_shared<View>(full);
        // The veil is added after the picture, so it lies on top and darkens it.
        m_alphaView->setBackgroundColor(Color::blackColor());
        m_backgroundView->addSubview(m_alphaView);
    }
    insertBackgroundViewIfNeeded();

    if (viewControllers().size() > 1) {
        showLastScreenshot();
        m_alphaView->setAlpha(0);
        if (animated) {
            // The start position at the right edge is set without animation; otherwise the move
            // there could itself be animated.
            View::performWithoutAnimation([&] { moveViewWithX(static_cast<float>(size.width)); });
            // The window takes no touches until the screen stands.
            auto touchBlock = Window::ignoreTouchesDuringTransitionOf(view().get());
            // The completion holds its own copy of the block, so touches stay off after this
            // function returns and until the slide ends.
            View::animate(slideDuration, [&] { moveViewWithX(0); }, [touchBlock](bool) mutable { touchBlock.reset(); });
        }
    }
}

std::shared_ptr<ViewController> QXNavigationController::popViewControllerAnimated(bool animated)
{
    // The root of a stack that was presented has nothing to go back to inside the stack: its way
    // back closes the stack, or a page opened over a screen without a stack could never be left.
    if (viewControllers().size() <= 1) {
        if (presentingViewController())
            dismissViewControllerAnimated(animated);
        return nullptr;
    }
    insertBackgroundViewIfNeeded();
    // A view at x 0 is not being dragged, so the picture starts from its smallest size. After a
    // drag the scale already matches the position and is left alone.
    if (view()->frame().x() == 0 && m_backImageView)
        m_backImageView->setTransform(AffineTransform::scale(0.95, 0.95));
    if (!animated) {
        finishPop();
        return nullptr;
    }
    // The controller may be gone before the slide ends, so finishPop is bound weakly.
    auto weakSelf = qx::weakFrom(this);
    auto touchBlock = Window::ignoreTouchesDuringTransitionOf(view().get());
    m_popping = true;
    View::animate(slideDuration, [&] { moveViewWithX(static_cast<float>(screenSize().width)); }, [touchBlock, finishPop = qx::weakCallback(weakSelf, &QXNavigationController::finishPop)](bool) mutable {
        touchBlock.reset();
        finishPop();
    });
    return nullptr;
}

void QXNavigationController::finishPop()
{
    m_popping = false;
    Size size = screenSize();
    // The slide left the view at the right edge. It returns at once to its full place, and the
    // base class then removes the top screen without animation, so the screen below stands where
    // its picture was.
    View::performWithoutAnimation([&] { view()->setFrame(Rect(0, 0, size.width, size.height)); });
    // This is asked before the pop: with two screens the count falls to 1, and asking afterwards
    // would leave the used picture in the list.
    bool popped = viewControllers().size() > 1;
    NavigationController::popViewControllerAnimated(false);
    if (popped && !m_backImages.empty())
        m_backImages.pop_back();
    showLastScreenshot();
}

std::vector<std::shared_ptr<ViewController>> QXNavigationController::popToViewController(const std::shared_ptr<ViewController>& target, bool animated)
{
    insertBackgroundViewIfNeeded();
    auto& stack = viewControllers();
    auto it = std::find(stack.begin(), stack.end(), target);
    if (it != stack.end()) {
        size_t index = static_cast<size_t>(it - stack.begin());
        size_t count = stack.size();
        if (index + 1 < count) {
            // With four screens, three pictures and the target at index 1, 4 - 1 - 1 = 2 pictures
            // go and one stays for the screen under the target. This comes before the base call
            // because stack refers to the live list. A target already on top drops none.
            size_t drop = std::min(count - index - 1, m_backImages.size());
            m_backImages.erase(m_backImages.end() - static_cast<long>(drop), m_backImages.end());
        }
    }
    showLastScreenshot();
    return NavigationController::popToViewController(target, animated);
}

std::vector<std::shared_ptr<ViewController>> QXNavigationController::popToRootViewControllerAnimated(bool animated)
{
    // Nothing lies under the root, so no picture is needed any more.
    m_backImages.clear();
    return NavigationController::popToRootViewControllerAnimated(animated);
}

void QXNavigationController::navPopBack()
{
    popViewControllerAnimated(true);
}

void QXNavigationController::navStayAtCurrentPage()
{
    // The slide back starts from wherever the finger left the view.
    View::animate(slideDuration, [&] { moveViewWithX(0); });
}

void QXNavigationController::paningGestureReceive(GestureRecognizer& recognizer)
{
    if (viewControllers().size() <= 1)
        return;
    insertBackgroundViewIfNeeded();
    // The own view moves with the finger, so a position measured inside it would shift during the
    // drag.
    Point touchPoint = recognizer.locationInView(nullptr);
    switch (recognizer.state()) {
    case GestureRecognizer::State::Began: {
        m_isMoving = true;
        m_startTouch = touchPoint;
        if (m_backgroundView) {
            m_backgroundView->setHidden(false);
            if (m_backImageView)
                m_backImageView->removeFromSuperview();
            Image last = m_backImages.empty() ? Image() : m_backImages.back();
            // The new image view takes the size of the last picture and goes under the veil. The
            // move below then runs with distance 0, which gives it the starting scale and veil.
            m_backImageView = std::make_shared<ImageView>(last);
            m_backImageView->setFrame(Rect(0, 0, last.size().width, last.size().height));
            m_backgroundView->insertSubviewBelow(m_backImageView, m_alphaView.get());
        }
        moveViewWithX(static_cast<float>(touchPoint.x - m_startTouch.x));
        break;
    }
    case GestureRecognizer::State::Ended:
        m_isMoving = false;
        // A drag from x 100 that ends at 150 stays, because the distance must exceed 50; one that
        // ends at 151 goes back.
        if (touchPoint.x - m_startTouch.x > popDistance)
            navPopBack();
        else
            navStayAtCurrentPage();
        break;
    case GestureRecognizer::State::Cancelled:
        m_isMoving = false;
        navStayAtCurrentPage();
        break;
    default:
        // Moves count only between a begin and its end or cancel.
        if (m_isMoving)
            moveViewWithX(static_cast<float>(touchPoint.x - m_startTouch.x));
        break;
    }
}

void QXNavigationController::forbidSlideBack()
{
    if (!m_haveAddPanG)
        return;
    // panG returns the same recognizer each time, so the one removed here is the one that was
    // added, and allowedSlideBack can add it again. The flag makes repeated calls do nothing.
    view()->removeGestureRecognizer(panG().get());
    m_haveAddPanG = false;
}

void QXNavigationController::allowedSlideBack()
{
    if (m_haveAddPanG)
        return;
    view()->addGestureRecognizer(panG());
    m_haveAddPanG = true;
}
