#pragma once

#include "platform/ui/Animator.h"
#include "platform/ui/View.h"

#include <memory>

namespace qx {

class PanGestureRecognizer;
class PinchGestureRecognizer;
class RefreshControl;
class ScrollViewDelegate;

// A view whose bounds move over a larger content. A pan drags the content (with a rubber band
// past the edges when it bounces); on release it glides to a stop, to the nearest page when
// paging, and springs back inside the edges. The delegate hears every step. Content offset is the
// bounds' origin, as on the device.
class ScrollView : public View {
public:
    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    std::string className() const override { return "ScrollView"; }
    // With the content offset, so that a dump places the content's views on the screen.
    std::string description() const override;

    static constexpr double scrollAnimationDuration = 0.3;

    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(const Point&);
    void setContentOffset(const Point&, bool animated);
    // An animated scroll of the given length, for callers that keep pace with another animation.
    void setContentOffset(const Point&, double duration);
    Size contentSize() const { return m_contentSize; }
    void setContentSize(const Size&);
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets&);
    EdgeInsets scrollIndicatorInsets() const { return m_indicatorInsets; }
    void setScrollIndicatorInsets(const EdgeInsets& insets) { m_indicatorInsets = insets; }

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool);
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool paging) { m_pagingEnabled = paging; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool bounce) { m_alwaysBounceVertical = bounce; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool bounce) { m_alwaysBounceHorizontal = bounce; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontalIndicator = shows; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalIndicator; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVerticalIndicator = shows; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool scrolls) { m_scrollsToTop = scrolls; }
    bool delaysContentTouches() const { return m_delaysContentTouches; }
    void setDelaysContentTouches(bool delays) { m_delaysContentTouches = delays; }

    // The lowest and highest offsets that show content (insets included).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

    // Zoom scales the delegate's view for zooming about the content's origin.
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double, bool animated = false);
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale) { m_minimumZoomScale = scale; }
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale) { m_maximumZoomScale = scale; }
    bool isZooming() const { return m_zooming; }

    bool isTracking() const { return m_tracking; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }

    void scrollRectToVisible(const Rect&, bool animated);
    // The status bar tap: back to the top when allowed.
    void scrollToTop();

    std::shared_ptr<ScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer() const { return m_pan; }
    // Two fingers zoom between the minimum and maximum scale when the delegate names a view to zoom.
    std::shared_ptr<PinchGestureRecognizer> pinchGestureRecognizer() const { return m_pinch; }

    // The pull-down control above the content and the pull-up control below it; null removes.
    std::shared_ptr<RefreshControl> refreshHeader() const { return m_refreshHeader; }
    void setRefreshHeader(std::shared_ptr<RefreshControl>);
    std::shared_ptr<RefreshControl> refreshFooter() const { return m_refreshFooter; }
    void setRefreshFooter(std::shared_ptr<RefreshControl>);

    bool gestureRecognizerShouldBegin(GestureRecognizer&) override;
    void layoutSubviews() override;
    // The indicators show while the content moves and for indicatorLingerTime after.
    static constexpr double indicatorLingerTime = 0.5;
    bool areIndicatorsShown() const;
    void drawOverlay(GraphicsContext&, const Rect&) override;

protected:
    // Subclasses react to the offset here (a table places its rows); the delegate is told after.
    virtual void contentOffsetDidChange() { }

private:
    void handlePan(PanGestureRecognizer&);
    void handlePinch(PinchGestureRecognizer&);
    void stopScrolling();
    void scrollTo(const Point& target, double duration, unsigned options, bool decelerating);
    Point clamped(const Point&) const;
    Point rubberBanded(const Point&) const;
    void placeRefreshControls();

    Size m_contentSize;
    EdgeInsets m_contentInset;
    EdgeInsets m_indicatorInsets;
    std::weak_ptr<ScrollViewDelegate> m_delegate;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::shared_ptr<PinchGestureRecognizer> m_pinch;
    double m_pinchStartScale { 1 };
    double m_lastScrollTime { -1e9 };
    std::shared_ptr<RefreshControl> m_refreshHeader;
    std::shared_ptr<RefreshControl> m_refreshFooter;
    Point m_dragStart;
    Animator::TrackId m_scrollAnimation { 0 };
    double m_zoomScale { 1 };
    double m_minimumZoomScale { 1 };
    double m_maximumZoomScale { 1 };
    bool m_scrollEnabled { true };
    bool m_pagingEnabled { false };
    bool m_bounces { true };
    bool m_alwaysBounceVertical { false };
    bool m_alwaysBounceHorizontal { false };
    bool m_showsHorizontalIndicator { true };
    bool m_showsVerticalIndicator { true };
    bool m_scrollsToTop { true };
    bool m_delaysContentTouches { true };
    bool m_tracking { false };
    bool m_dragging { false };
    bool m_decelerating { false };
    bool m_zooming { false };
};

} // namespace qx
