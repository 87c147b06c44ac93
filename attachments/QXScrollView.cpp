#include "attachments/QXScrollView.h"

#include "platform/ui/ScrollViewDelegate.h"

#include <algorithm>

using namespace qx;

void QXScrollView::touchesEnded(const TouchList& touches)
{
    // A scroll view keeps no touches of its own here (its pans and pinches are recognizers); the
    // view around it hears them, whatever owns this view.
    if (auto around = superview())
        around->touchesEnded(touches);
}

void QXScrollView::zoomToRect(const Rect& rect, bool animated)
{
    auto zoomDelegate = delegate();
    auto zoomed = zoomDelegate ? zoomDelegate->viewForZoomingInScrollView(*this) : nullptr;
    if (!zoomed || rect.width() <= 0 || rect.height() <= 0)
        return;
    double scale = std::min(bounds().width() / rect.width(), bounds().height() / rect.height());
    // The scale is set at once: the zoomed view's delegate places the view after each zoom step,
    // and an animated scale would put it back where the scroll view wants it when it ends.
    setZoomScale(scale, false);
    // Where the rectangle's centre lies in the content now, wherever the delegate put the zoomed
    // view after the zoom; the offset brings that point to the middle of the scroll view.
    Point centre = zoomed->convertPointTo(Point(rect.midX(), rect.midY()), this);
    Point offset(centre.x - bounds().width() / 2, centre.y - bounds().height() / 2);
    Point low = minimumContentOffset();
    Point high = maximumContentOffset();
    offset.x = std::clamp(offset.x, low.x, std::max(low.x, high.x));
    offset.y = std::clamp(offset.y, low.y, std::max(low.y, high.y));
    setContentOffset(offset, animated);
}
