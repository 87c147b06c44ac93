#pragma once

#include "platform/ui/ScrollView.h"

// The scroll view of a photo strip and of its pages: a touch that ends also reaches the view around
// it, so a page hears the taps that its zooming scroll view handled first.
class QXScrollView : public qx::ScrollView {
public:
    using qx::ScrollView::ScrollView;

    std::string className() const override { return "QXScrollView"; }

    void touchesEnded(const qx::TouchList&) override;

    // Zooms so that the rectangle, in the zoomed view's own coordinates, fills the scroll view.
    void zoomToRect(const qx::Rect&, bool animated);
};
