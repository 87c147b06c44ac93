#pragma once

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {
class BarButtonItem;
class Button;
class ImageView;
class Label;
class ViewController;
}

// The bar every own screen shows at the top of its view in place of the platform's: 64 points of
// dark background (20 under the status bar, a 44-point row), a white title, a back button on
// screens that can go back, optional left and right buttons, and the thin progress bar along its
// bottom edge. It also gives its screen the standard table, the empty-data picture and the one-time
// guide picture, which waits while the keyboard is up; its buttons answer while the keyboard is up.
//
// The bar is fitted to its screen once, when the screen loads; it then mirrors the screen's title,
// keeps itself above content the screen adds later, and takes over the buttons and title view that
// the screen sets on its navigation item.
class QXCustomNavigationBar : public qx::View {
public:
    static constexpr double barHeight = 64;

    // An empty strip; create() builds the bar, which needs the strip to be held already.
    QXCustomNavigationBar();
    ~QXCustomNavigationBar() override;

    static std::shared_ptr<QXCustomNavigationBar> create();

    std::string className() const override { return "QXCustomNavigationBar"; }

    // The first-show flags (a dictionary the application keeps and writes out when it leaves the
    // foreground). The application sets the source at start-up; without one the guide shows every
    // time it is asked for.
    using FirstShowFlagsSource = std::function<qx::Value()>;
    static void setFirstShowFlagsSource(FirstShowFlagsSource);

    void fitForViewController(qx::ViewController&);
    void showProgress();
    void hideProgress();
    void addTabelViewAndSetTabelViewDelegate(qx::ViewController&);
    // Shown behind the screen's content, between the bar and the tab bar. Callable from any thread:
    // the work is queued on the main queue.
    void showDataEmpty(bool show);
    void showDataEmpty(bool show, qx::Image useImage);
    void showFuctionGuidePage();
    void guidePageTaped();
    void backAction(qx::Button&);
    void onKeyboardShow();
    void onKeyboardHide();

    // Buttons that are not qx::Button keep their frame but get no content insets.
    void setLeftButton(std::shared_ptr<qx::View>);
    void setRightButton(std::shared_ptr<qx::View>);
    // Laid out from the right edge, the first element rightmost. A null element ends the layout.
    void setRightButtons(std::vector<std::shared_ptr<qx::View>>);
    void setTopView(std::shared_ptr<qx::View>);
    void setLeftBarButtonItem(std::shared_ptr<qx::BarButtonItem>);
    void setRightBarButtonItem(std::shared_ptr<qx::BarButtonItem>);
    void setRightBarButtonItems(std::vector<std::shared_ptr<qx::BarButtonItem>>);
    // Slides the bar out of sight above the screen, or back, over 0.4 s when animated.
    using qx::View::setHidden;
    void setHidden(bool hide, bool animation);

    std::shared_ptr<qx::View> leftButtonView() const { return m_leftButton; }
    std::shared_ptr<qx::Button> leftButton() const;
    std::shared_ptr<qx::View> rightButtonView() const { return m_rightButton; }
    std::shared_ptr<qx::Button> rightButton() const;
    const std::vector<std::shared_ptr<qx::View>>& rightButtons() const { return m_rightButtons; }
    std::shared_ptr<qx::View> topView() const { return m_topView; }
    std::shared_ptr<qx::Label> titleLabel();
    std::shared_ptr<qx::ImageView> guidePage();
    std::shared_ptr<qx::ImageView> emptyView() const { return m_emptyView; }
    qx::ViewController* viewController() const;
    bool keyboarShow() const { return m_keyboarShow; }

    static constexpr double slideDuration = 0.4;

private:
    void build();
    void placeRightButtons(const std::vector<std::shared_ptr<qx::View>>&, bool stopAtNonButton, bool& stopped, double& offset);
    void narrowTopViewBeside(double width);
    // The title area as the buttons leave it, centred; the title label is laid out from it.
    void setTopViewArea(const qx::Rect&);
    // A title wider than its centred area widens it into the free room up to the buttons beside it,
    // so it is cut only when the row has no more room.
    void widenTitleIntoFreeRoom();

    bool m_keyboarShow { false };
    std::shared_ptr<qx::View> m_leftButton;
    std::shared_ptr<qx::View> m_rightButton;
    std::shared_ptr<qx::View> m_topView;
    std::vector<std::shared_ptr<qx::View>> m_rightButtons;
    std::shared_ptr<qx::ImageView> m_guidePage;
    // The guide waits for the screen to appear.
    bool m_guidePending { false };
    std::shared_ptr<qx::Label> m_titleLabel;
    std::optional<qx::Rect> m_topViewArea;
    std::shared_ptr<qx::ImageView> m_emptyView;
    std::weak_ptr<qx::ViewController> m_viewController;
    std::shared_ptr<qx::View> m_background;
    std::vector<qx::Subscription> m_observers;
};
