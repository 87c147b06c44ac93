#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/NavigationController.h"

#include <memory>
#include <string>
#include <vector>

namespace qx {
class GestureRecognizer;
class ImageView;
class PanGestureRecognizer;
class View;
}

// The navigation controller of the system's stacks. It hides the platform's bar (each screen has
// its own) and replaces the platform's slide and edge swipe by its own: before each push it keeps a
// screenshot of what the user saw, and while a screen is pushed, popped or dragged back with a
// finger anywhere on the screen, the screen slides over that screenshot, which grows from 95 % to
// full size while a black veil over it fades.
class QXNavigationController : public qx::NavigationController {
public:
    static constexpr double slideDuration = 0.4;
    // How far right of its start a drag must end to take the screen back.
    static constexpr double popDistance = 50;

    static std::shared_ptr<QXNavigationController> create(std::shared_ptr<qx::ViewController> root);
    ~QXNavigationController() override;

    std::string className() const override { return "QXNavigationController"; }
    std::vector<std::string> baseClassNames() const override { return { "QXNavigationController", "NavigationController", "ViewController" }; }

    void initWithRootViewController(std::shared_ptr<qx::ViewController> root) override;
    void pushViewController(std::shared_ptr<qx::ViewController>, bool animated) override;
    // Always answers none; the screen leaves once the slide has ended. At the root of a presented
    // stack the whole stack is dismissed; at the root of any other stack nothing happens.
    std::shared_ptr<qx::ViewController> popViewControllerAnimated(bool animated) override;
    std::vector<std::shared_ptr<qx::ViewController>> popToViewController(const std::shared_ptr<qx::ViewController>&, bool animated) override;
    std::vector<std::shared_ptr<qx::ViewController>> popToRootViewControllerAnimated(bool animated) override;

    // Places the view at x (clamped to the screen) and sizes and veils the screenshot to match.
    void moveViewWithX(float x);
    void navPopBack();
    void navStayAtCurrentPage();
    void paningGestureReceive(qx::GestureRecognizer&);
    void forbidSlideBack();
    void allowedSlideBack();
    bool slideStatus() const { return m_haveAddPanG; }
    // Whether the top screen is sliding off: a pop's slide has begun and not ended. The screen stays
    // the top one until then.
    bool isPopping() const { return m_popping; }

    std::shared_ptr<qx::PanGestureRecognizer> panG();
    const std::vector<qx::Image>& backImages() const { return m_backImages; }
    std::shared_ptr<qx::ImageView> backImageView() const { return m_backImageView; }
    std::shared_ptr<qx::View> backgroundView() const { return m_backgroundView; }
    std::shared_ptr<qx::View> alphaView() const { return m_alphaView; }

private:
    void insertBackgroundViewIfNeeded();
    void showLastScreenshot();
    void finishPop();

    std::vector<qx::Image> m_backImages;
    qx::Point m_startTouch;
    bool m_isMoving { false };
    bool m_haveAddPanG { false };
    bool m_popping { false };
    std::shared_ptr<qx::PanGestureRecognizer> m_panG;
    std::shared_ptr<qx::ImageView> m_backImageView;
    std::shared_ptr<qx::View> m_backgroundView;
    std::shared_ptr<qx::View> m_alphaView;
};
