/*
 * Photographs the key window and lays the picture, under a blur, into another view. The two halves
 * are called at different times: pages take the picture in their constructor and add the backdrop
 * in viewDidLoad.
 */
#include "logon/QXBlurredBackdrop.h"

#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"

using namespace qx;

std::shared_ptr<ViewController> QXBlurredBackdrop::topViewController()
{
    Window* window = Window::keyWindow();
    if (!window)
        return nullptr;
    auto controller = window->rootViewController();
    // Follows the chain to the screen that presents nothing: a root A that presents B, which
    // presents C, gives C.
    while (controller && controller->presentedViewController())
        controller = controller->presentedViewController();
    return controller;
}

Image QXBlurredBackdrop::snapshotOfWindow()
{
    std::shared_ptr<View> greyStrip;
    if (auto top = topViewController()) {
        if (auto bar = customNavigationBar(*top)) {
            greyStrip = std::make_shared<View>(bar->bounds());
            greyStrip->setBackgroundColor(Color(88 / 255.0, 88 / 255.0, 88 / 255.0, 1));
            bar->addSubview(greyStrip);
            // Behind the bar's other subviews, the strip leaves buttons and title visible.
            bar->sendSubviewToBack(greyStrip.get());
        }
    }
    Image picture = QXCommonUtil::imageWithViewPrintScreen(Window::keyWindow());
    // The strip sits in the live bar, so it must go once the picture is taken.
    if (greyStrip)
        greyStrip->removeFromSuperview();
    return picture;
}

void QXBlurredBackdrop::addBackdrop(View& view, const Image& picture, bool extraLight)
{
    auto pictureView = std::make_shared<ImageView>(picture);
    pictureView->setFrame(Rect(0, 0, picture.size().width, picture.size().height));
    view.addSubview(pictureView);
    auto blur = std::make_shared<VisualEffectView>(extraLight ? BlurEffectStyle::ExtraLight : BlurEffectStyle::Light,
        Rect(Point(), Screen::mainScreen().size()));
    // Added after the picture, because the blur acts on what lies beneath it.
    view.addSubview(blur);
}
