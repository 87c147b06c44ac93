/*
 * Hands out the pages of a guide as one image view whose tag is the whole state: makePage starts
 * it at the first number, each tap raises the tag, and pictureName turns the number into the
 * catalog name to load.
 */
#include "foundation/QXFirstUseGuide.h"

#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cstdio>

using namespace qx;

std::string QXFirstUseGuide::pictureName(int64_t number)
{
    // The casts to long drop any fraction of a point, so 375 by 667 with number 2 gives
    // "375x667_2".
    Size screen = Screen::mainScreen().size();
    char name[64];
    std::snprintf(name, sizeof name, "%ldx%ld_%ld", static_cast<long>(screen.width), static_cast<long>(screen.height),
        static_cast<long>(number));
    return name;
}

std::shared_ptr<ImageView> QXFirstUseGuide::makePage(const Rect& frame, int64_t first, int64_t last, ClosedBlock closed)
{
    auto page = std::make_shared<ImageView>(frame);
    page->setUserInteractionEnabled(true);
    page->setTag(first);
    page->setImage(ImageCatalog::named(pictureName(first)));
    // The recognizer belongs to the page, so it holds the page weakly.
    std::weak_ptr<ImageView> weakPage = page;
    page->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(qx::weakLambda(weakPage, [last, closed](ImageView& page, GestureRecognizer& recognizer) {
        if (recognizer.state() != GestureRecognizer::Recognized)
            return;
        // With first 1 and last 3, two taps show pictures 2 and 3 and the third closes the page;
        // when first equals last, the first tap closes it.
        if (page.tag() < last) {
            page.setTag(page.tag() + 1);
            page.setImage(ImageCatalog::named(pictureName(page.tag())));
            return;
        }
        page.removeFromSuperview();
        if (closed)
            closed();
    })));
    return page;
}

bool QXFirstUseGuide::hasShown(const Value& flags, const char* key)
{
    return flags.isDictionary() && flags.get(key).boolValue();
}
