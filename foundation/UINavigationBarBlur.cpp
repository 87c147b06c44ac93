/*
 * Restyles a navigation bar in one call: the background strip is changed only if the bar has one,
 * while the tint, title colour and font are set in either case.
 */
#include "foundation/UINavigationBarBlur.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/VisualEffectView.h"

using namespace qx;

void setBlurBackGroundView(NavigationBar& bar)
{
    if (auto background = bar.backgroundView()) {
        double width = Screen::mainScreen().bounds().width();
        background->addSubview(std::make_shared<VisualEffectView>(BlurEffectStyle::Dark, Rect(0, 0, width, 64)));
        // A picture in the strip would cover the blur.
        auto subviews = background->subviews();
        // The loop walks its own copy of the list, because removing a view changes the parent's
        // children.
        for (auto& view : subviews) {
            if (dynamic_cast<ImageView*>(view.get()))
                view->removeFromSuperview();
        }
    }
    bar.setTintColor(Color::whiteColor());
    bar.setTitleColor(Color::whiteColor());
    bar.titleLabel()->setFont(Font::boldSystemFontOfSize(18));
}
