/*
 * Builds a strip with an icon and two lines of text, lays it over the key window and takes it away
 * after a time or on a tap. The tap and the timer both end in dismiss(), which also cancels a
 * timer still pending. The timer's id is the state they share, with zero meaning that none is
 * waiting.
 */
#include "app/QXPushBannerView.h"

#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

using namespace qx;

QXPushBannerView::QXPushBannerView(std::function<void()> tapAction)
    : View(Rect(0, 0, Screen::mainScreen().size().width, height))
    , m_tapAction(std::move(tapAction))
{
}

std::shared_ptr<QXPushBannerView> QXPushBannerView::create(const std::string& title, const std::string& detail, std::function<void()> tapAction)
{
    auto banner = std::make_shared<QXPushBannerView>(std::move(tapAction));
    banner->build(title, detail);
    return banner;
}

void QXPushBannerView::build(const std::string& title, const std::string& detail)
{
    // Both labels start at 50, 10 beyond the icon's right edge, and the 60 taken off leaves 10
    // free on the right: on a 320-point screen they are 260 wide and end at 310.
    double width = frame().width();
    setBackgroundColor(QXColorMaker::yellowFFB909WithAlpha(1.0));
    m_iconView = std::make_shared<ImageView>(Rect(10, 27, 30, 30));
    m_iconView->setImage(ImageCatalog::named("icon_app_icon"));
    addSubview(m_iconView);
    m_titleLabel = std::make_shared<Label>(Rect(50, 22, width - 60, 18));
    m_titleLabel->setFont(Font::boldSystemFontOfSize(15));
    m_titleLabel->setTextColor(Color::whiteColor());
    m_titleLabel->setText(title);
    addSubview(m_titleLabel);
    m_detailLabel = std::make_shared<Label>(Rect(50, 42, width - 60, 18));
    m_detailLabel->setFont(Font::systemFontOfSize(13));
    m_detailLabel->setTextColor(Color::whiteColor());
    m_detailLabel->setText(detail);
    addSubview(m_detailLabel);
}

void QXPushBannerView::showInKeyWindow(double duration)
{
    // Without a key window the banner is not shown and no timer starts.
    auto* window = Window::keyWindow();
    if (!window)
        return;
    auto weakSelf = qx::weakFrom(this);
    // A banner shown again keeps its recognizer; a second one would add another handler for the
    // same tap.
    if (gestureRecognizers().empty()) {
        addGestureRecognizer(std::make_shared<TapGestureRecognizer>(qx::weakLambda(weakSelf, [](QXPushBannerView& self, GestureRecognizer& recognizer) {
            if (recognizer.state() != GestureRecognizer::Recognized)
                return;
            // The action is copied out first and run last, so the banner is already dismissed when
            // it starts and the call does not depend on the member.
            auto action = self.m_tapAction;
            self.dismiss();
            if (action)
                action();
        })));
    }
    window->addSubview(shared_from_this());
    m_hideTimer = RunLoop::main().postAfter(duration, qx::weakLambda(this, [](QXPushBannerView& self) {
        // This timer has fired, so its id is cleared before dismiss() would try to cancel it.
        self.m_hideTimer = 0;
        self.dismiss();
    }));
}

void QXPushBannerView::dismiss()
{
    // A timer left running would take the banner away early if it were shown again.
    if (m_hideTimer) {
        RunLoop::main().cancel(m_hideTimer);
        m_hideTimer = 0;
    }
    removeFromSuperview();
}
