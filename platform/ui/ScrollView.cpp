/*
 * Scrolls by moving the origin of the view's own bounds: drags, glides, timed jumps and
 * corrections after a change of content size all end in the plain setContentOffset(), which tells
 * the refresh controls and then the delegate. The pan recognizer drives handlePan(), which on
 * release picks a resting point and hands it to scrollTo(). The pinch recognizer drives
 * setZoomScale(), which scales the view the delegate names and resizes the content to match. One
 * animation at most is tracked, in m_scrollAnimation, and a new drag, pinch or timed jump stops it
 * first.
 */
#include "platform/ui/ScrollView.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollViewDelegate.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace qx {

namespace {

// Seconds of glide per unit of release speed: a flick of 1000 points per second travels about
// 325 points, close to the device's normal deceleration.
constexpr double glideFactor = 0.325;
constexpr double pagingVelocityThreshold = 200;

} // namespace

ScrollView::ScrollView()
    : ScrollView(Rect())
{
}

ScrollView::ScrollView(const Rect& frame)
    : View(frame)
{
    setClipsToBounds(true);
    m_pan = std::make_shared<PanGestureRecognizer>();
    m_pan->setCancelsTouchesInView(true);
    m_pan->addAction([this](GestureRecognizer& recognizer) { handlePan(static_cast<PanGestureRecognizer&>(recognizer)); });
    // The recognizer is attached once the view is owned by a shared pointer (addGestureRecognizer
    // needs nothing of the kind, so it is safe here).
    addGestureRecognizer(m_pan);
    m_pinch = std::make_shared<PinchGestureRecognizer>();
    m_pinch->addAction([this](GestureRecognizer& recognizer) { handlePinch(static_cast<PinchGestureRecognizer&>(recognizer)); });
    addGestureRecognizer(m_pinch);
}

ScrollView::~ScrollView()
{
    // Stops the animation, whose callbacks hold a bare this, then detaches the refresh controls,
    // which can outlive this view when others share them.
    if (m_scrollAnimation)
        Animator::shared().cancel(m_scrollAnimation);
    if (m_refreshHeader)
        m_refreshHeader->attach(nullptr);
    if (m_refreshFooter)
        m_refreshFooter->attach(nullptr);
}

std::string ScrollView::description() const
{
    std::ostringstream out;
    out << View::description() << " offset=" << contentOffset();
    return out.str();
}

// Takes the offset as given, even beyond the edges, since a rubber-banded drag needs that. An
// equal offset returns early, so setting it again from the delegate's scrollViewDidScroll() does
// not recurse.
void ScrollView::setContentOffset(const Point& offset)
{
    Rect b = bounds();
    if (b.origin == offset)
        return;
    // While the view's size moves (its frame animated, as when a keyboard rises under a list), the
    // offset is not part of that movement: the size goes on moving and the offset is set at once.
    if (!Animator::shared().moveBoundsOrigin(*this, offset))
        View::performWithoutAnimation([&] { setBounds({ offset, b.size }); });
    m_lastScrollTime = Clock::current().now();
    contentOffsetDidChange();
    if (m_refreshHeader)
        m_refreshHeader->scrollViewDidScroll();
    if (m_refreshFooter)
        m_refreshFooter->scrollViewDidScroll();
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(const Point& offset, bool animated)
{
    if (!animated) {
        // A running animation would write its own offset at its next step and undo the jump.
        stopScrolling();
        setContentOffset(offset);
        return;
    }
    scrollTo(offset, scrollAnimationDuration, AnimationOptionCurveEaseInOut, false);
}

void ScrollView::setContentOffset(const Point& offset, double duration)
{
    if (duration <= 0) {
        setContentOffset(offset, false);
        return;
    }
    scrollTo(offset, duration, AnimationOptionCurveEaseInOut, false);
}

void ScrollView::setContentSize(const Size& size)
{
    if (m_contentSize == size)
        return;
    m_contentSize = size;
    placeRefreshControls();
    // Content that shrank below the shown part brings the view back to its new end, as on the device:
    // a list reloaded with fewer rows shows its last rows instead of an empty stretch. A finger or a
    // glide in progress keeps its own offset.
    if (!m_dragging && !m_decelerating && !m_scrollAnimation) {
        // Only the far end is enforced: content cut from 1000 to 600 points in a view 500 high,
        // without insets, takes an offset of 500 back to 100, while an offset before the near edge
        // stays as it is.
        Point offset = contentOffset();
        Point maximum = maximumContentOffset();
        Point settled { std::min(offset.x, maximum.x), std::min(offset.y, maximum.y) };
        if (settled != offset)
            setContentOffset(settled);
    }
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& inset)
{
    m_contentInset = inset;
    placeRefreshControls();
}

void ScrollView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    m_pan->setEnabled(enabled);
}

Point ScrollView::minimumContentOffset() const
{
    return { -m_contentInset.left, -m_contentInset.top };
}

// Never below the minimum, which std::clamp() in clamped() relies on. In a view 500 high with a
// bottom inset of 50, content of 1000 ends at 550; content of 200 would give -250 and is raised to
// the minimum.
Point ScrollView::maximumContentOffset() const
{
    Size size = bounds().size;
    Point minimum = minimumContentOffset();
    return { std::max(minimum.x, m_contentSize.width + m_contentInset.right - size.width),
        std::max(minimum.y, m_contentSize.height + m_contentInset.bottom - size.height) };
}

bool ScrollView::canScrollHorizontally() const
{
    return m_alwaysBounceHorizontal || m_contentSize.width + m_contentInset.left + m_contentInset.right > bounds().width();
}

bool ScrollView::canScrollVertically() const
{
    return m_alwaysBounceVertical || m_contentSize.height + m_contentInset.top + m_contentInset.bottom > bounds().height();
}

Point ScrollView::clamped(const Point& offset) const
{
    Point minimum = minimumContentOffset();
    Point maximum = maximumContentOffset();
    return { std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y) };
}

// Expects the offset the finger asks for, not the one already shown, or the halving would add up.
// With the edge at 0, a wish of -80 shows -40.
Point ScrollView::rubberBanded(const Point& offset) const
{
    Point inside = clamped(offset);
    if (!m_bounces)
        return inside;
    // Past an edge the content follows the finger at half speed.
    return { inside.x + (offset.x - inside.x) / 2, inside.y + (offset.y - inside.y) / 2 };
}

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    // A pinch needs both a range of scales and a view to scale, so with equal limits or no
    // delegate it does not begin.
    if (&recognizer == m_pinch.get()) {
        auto delegate = m_delegate.lock();
        return m_maximumZoomScale > m_minimumZoomScale && delegate && delegate->viewForZoomingInScrollView(*this);
    }
    if (&recognizer != m_pan.get())
        return View::gestureRecognizerShouldBegin(recognizer);
    if (!m_scrollEnabled)
        return false;
    bool horizontal = canScrollHorizontally();
    bool vertical = canScrollVertically();
    if (!horizontal && !vertical)
        return false;
    // A scroll view that moves one way only leaves a drag the other way to those around it.
    Point movement = m_pan->movementInWindow();
    if (horizontal && !vertical && std::abs(movement.y) > std::abs(movement.x))
        return false;
    if (vertical && !horizontal && std::abs(movement.x) > std::abs(movement.y))
        return false;
    return true;
}

void ScrollView::stopScrolling()
{
    if (m_scrollAnimation) {
        auto id = m_scrollAnimation;
        // Cleared before the cancel so that any callback run by it already finds no animation.
        m_scrollAnimation = 0;
        Animator::shared().cancel(id);
    }
    m_decelerating = false;
}

// Needs the view to be owned by a shared pointer: otherwise weak_from_this() is empty and every
// step returns without moving.
void ScrollView::scrollTo(const Point& target, double duration, unsigned options, bool decelerating)
{
    stopScrolling();
    Point start = contentOffset();
    if (start == target) {
        if (decelerating) {
            if (auto delegate = m_delegate.lock())
                delegate->scrollViewDidEndDecelerating(*this);
        }
        return;
    }
    m_decelerating = decelerating;
    std::weak_ptr<View> weak = weak_from_this();
    Animator::Timing timing;
    timing.duration = duration;
    timing.options = options;
    m_scrollAnimation = Animator::shared().animateCustom(timing, [this, weak, start, target](double p) {
        if (weak.expired())
            return;
        setContentOffset({ start.x + (target.x - start.x) * p, start.y + (target.y - start.y) * p });
    }, [this, weak, decelerating](bool finished) {
        if (weak.expired() || !finished)
            return;
        // Cleared before the delegate is called, since it may start another scroll whose state
        // must not be wiped afterwards.
        m_scrollAnimation = 0;
        m_decelerating = false;
        if (auto delegate = m_delegate.lock()) {
            if (decelerating)
                delegate->scrollViewDidEndDecelerating(*this);
            else
                delegate->scrollViewDidEndScrollingAnimation(*this);
        }
    });
}

void ScrollView::handlePan(PanGestureRecognizer& pan)
{
    // Delegate calls may drop the last outside reference to the view; this one keeps it alive
    // until the method returns.
    auto protect = shared_from_this();
    auto delegate = m_delegate.lock();
    switch (pan.state()) {
    case GestureRecognizer::State::Began:
        stopScrolling();
        m_tracking = true;
        m_dragging = true;
        m_dragStart = contentOffset();
        if (delegate)
            delegate->scrollViewWillBeginDragging(*this);
        break;
    case GestureRecognizer::State::Changed: {
        Point t = pan.translationInView(this);
        // Content follows the finger, so the offset goes the other way: from 200, a drag of 30
        // downwards gives 170. An axis that cannot scroll keeps its starting value.
        Point desired { m_dragStart.x - (canScrollHorizontally() ? t.x : 0), m_dragStart.y - (canScrollVertically() ? t.y : 0) };
        setContentOffset(rubberBanded(desired));
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled: {
        // A cancelled drag is given no speed, so it settles where it is, or at the nearest edge or
        // page.
        Point velocity = pan.state() == GestureRecognizer::State::Ended ? pan.velocityInView(this) : Point();
        velocity = { canScrollHorizontally() ? -velocity.x : 0, canScrollVertically() ? -velocity.y : 0 };
        Point offset = contentOffset();
        Point target;
        if (m_pagingEnabled) {
            Size page = bounds().size;
            // Pages count from where the drag began, so a flick turns one page however far the
            // finger went: with pages of 320 and a start at 320, a velocity of 500 goes to 640. A
            // slow release rounds the position instead: 450 returns to 320, 500 goes on to 640.
            auto pageTarget = [&](double position, double start, double v, double size) {
                if (size <= 0)
                    return position;
                double current = std::round(start / size);
                if (v > pagingVelocityThreshold)
                    return (current + 1) * size;
                if (v < -pagingVelocityThreshold)
                    return (current - 1) * size;
                return std::round(position / size) * size;
            };
            target = { pageTarget(offset.x, m_dragStart.x, velocity.x, page.width), pageTarget(offset.y, m_dragStart.y, velocity.y, page.height) };
        } else {
            target = { offset.x + velocity.x * glideFactor, offset.y + velocity.y * glideFactor };
        }
        // The unclamped wish is kept because the edges may move before the last clamp below.
        // Pulled to -100 and let go at rest, the first target is 0; if the header then raises the
        // top inset to 60, the second clamp gives -60.
        Point desired = target;
        target = clamped(desired);
        bool adjusted = false;
        if (delegate) {
            // The platform gives the release speed in points per millisecond.
            Point proposed = target;
            delegate->scrollViewWillEndDragging(*this, { velocity.x / 1000, velocity.y / 1000 }, target);
            adjusted = target != proposed;
        }
        // Cleared before the refresh controls are told, because setContentSize() leaves the offset
        // alone while a drag is on.
        m_tracking = false;
        m_dragging = false;
        if (m_refreshHeader)
            m_refreshHeader->scrollViewDidEndDragging();
        if (m_refreshFooter)
            m_refreshFooter->scrollViewDidEndDragging();
        // A refresh that started has moved the insets, and with them the edges to rest on.
        target = clamped(adjusted ? target : desired);
        bool decelerate = target != offset;
        if (delegate)
            delegate->scrollViewDidEndDragging(*this, decelerate);
        if (decelerate) {
            if (delegate)
                delegate->scrollViewWillBeginDecelerating(*this);
            double speed = std::hypot(velocity.x, velocity.y);
            double distance = std::hypot(target.x - offset.x, target.y - offset.y);
            // Slowing evenly to rest begins at twice the mean speed, so twice the distance over
            // the speed carries the finger's pace on: 325 points at 1000 a second take 0.65
            // seconds. The limits stop short ways from snapping: 50 points take 0.25, not 0.1.
            double duration = m_pagingEnabled ? 0.3 : std::clamp(speed > 0 ? 2 * distance / speed : 0.4, 0.25, 1.5);
            scrollTo(target, duration, AnimationOptionCurveEaseOut, true);
        }
        break;
    }
    default:
        break;
    }
}

void ScrollView::handlePinch(PinchGestureRecognizer& pinch)
{
    switch (pinch.state()) {
    case GestureRecognizer::State::Began:
        stopScrolling();
        // The base for the whole gesture: 1.5 held here and a pinch of 2 ask for 3, before the
        // limits.
        m_pinchStartScale = m_zoomScale;
        [[fallthrough]];
    case GestureRecognizer::State::Changed:
        setZoomScale(m_pinchStartScale * pinch.scale());
        break;
    default:
        break;
    }
}

// Moves as little as it can: with 0 to 500 shown, a rectangle from 480 to 540 gives an offset of
// 40. One that begins before the shown part is aligned by its near edge.
void ScrollView::scrollRectToVisible(const Rect& rect, bool animated)
{
    Rect visible = bounds();
    Point offset = visible.origin;
    if (rect.minX() < visible.minX())
        offset.x = rect.minX();
    else if (rect.maxX() > visible.maxX())
        offset.x = rect.maxX() - visible.width();
    if (rect.minY() < visible.minY())
        offset.y = rect.minY();
    else if (rect.maxY() > visible.maxY())
        offset.y = rect.maxY() - visible.height();
    setContentOffset(clamped(offset), animated);
}

// A missing delegate counts as consent. The horizontal place is kept, and the top includes the
// inset.
void ScrollView::scrollToTop()
{
    if (!m_scrollsToTop)
        return;
    auto delegate = m_delegate.lock();
    if (delegate && !delegate->scrollViewShouldScrollToTop(*this))
        return;
    setContentOffset({ contentOffset().x, minimumContentOffset().y }, true);
    if (delegate)
        delegate->scrollViewDidScrollToTop(*this);
}

// Without a view to zoom, only the clamped scale is remembered and the content size stays.
void ScrollView::setZoomScale(double scale, bool animated)
{
    scale = std::clamp(scale, m_minimumZoomScale, m_maximumZoomScale);
    auto delegate = m_delegate.lock();
    auto zoomed = delegate ? delegate->viewForZoomingInScrollView(*this) : nullptr;
    m_zoomScale = scale;
    if (!zoomed)
        return;
    m_zooming = true;
    auto apply = [&] {
        Rect b = zoomed->bounds();
        zoomed->setTransform(AffineTransform::scale(scale, scale));
        // Scaling works about the centre, so the centre moves to keep the top left corner at the
        // content's origin: bounds of 200 × 100 at scale 2 get the centre (200, 100).
        zoomed->setCenter({ b.width() * scale / 2, b.height() * scale / 2 });
    };
    if (animated)
        View::animate(scrollAnimationDuration, apply);
    else
        apply();
    Rect b = zoomed->bounds();
    setContentSize({ b.width() * scale, b.height() * scale });
    m_zooming = false;
    if (delegate) {
        delegate->scrollViewDidZoom(*this);
        delegate->scrollViewDidEndZooming(*this, zoomed.get(), scale);
    }
}

void ScrollView::setRefreshHeader(std::shared_ptr<RefreshControl> control)
{
    if (m_refreshHeader) {
        m_refreshHeader->attach(nullptr);
        m_refreshHeader->removeFromSuperview();
    }
    m_refreshHeader = std::move(control);
    if (m_refreshHeader) {
        insertSubviewAt(m_refreshHeader, 0);
        m_refreshHeader->attach(this);
    }
}

void ScrollView::setRefreshFooter(std::shared_ptr<RefreshControl> control)
{
    if (m_refreshFooter) {
        // Ended while the footer still has its scroll view, which attach(nullptr) takes away.
        if (m_refreshFooter->isRefreshing())
            m_refreshFooter->endRefreshing();
        m_refreshFooter->attach(nullptr);
        m_refreshFooter->removeFromSuperview();
    }
    m_refreshFooter = std::move(control);
    if (m_refreshFooter) {
        insertSubviewAt(m_refreshFooter, 0);
        m_refreshFooter->attach(this);
    }
}

void ScrollView::placeRefreshControls()
{
    if (m_refreshHeader)
        m_refreshHeader->layoutInScrollView();
    if (m_refreshFooter)
        m_refreshFooter->layoutInScrollView();
}

bool ScrollView::areIndicatorsShown() const
{
    return m_dragging || m_decelerating || Clock::current().now() - m_lastScrollTime < indicatorLingerTime;
}

// Expects rect to be the visible part in bounds coordinates, so its origin is the content offset;
// adding it to each bar's place keeps the bars still on screen while the content moves.
void ScrollView::drawOverlay(GraphicsContext& context, const Rect& rect)
{
    if (!areIndicatorsShown())
        return;
    constexpr double thickness = 2.5;
    constexpr double margin = 2.5;
    Color color = Color::fromWhite(0, 0.35);
    EdgeInsets insets = m_indicatorInsets;
    // A bar shows only for content longer than the view: a short list that merely bounces has
    // nothing to show the place of, and a bar over its whole height would only be noise.
    Size viewSize = bounds().size;
    bool tallerThanView = m_contentSize.height + m_contentInset.top + m_contentInset.bottom > viewSize.height;
    bool widerThanView = m_contentSize.width + m_contentInset.left + m_contentInset.right > viewSize.width;
    if (m_showsVerticalIndicator && tallerThanView && m_contentSize.height > 0) {
        double track = rect.height() - insets.top - insets.bottom - 2 * margin;
        double total = m_contentSize.height + m_contentInset.top + m_contentInset.bottom;
        // The bar is to the track as the view to the content: without insets, 500 shown of 1000
        // gives a track of 495 and a bar of 247.5. Very long content still gets 7 points.
        double length = std::max(7.0, track * std::min(1.0, rect.height() / total));
        double range = maximumContentOffset().y - minimumContentOffset().y;
        // Held within 0 and 1 so that a bounce past an edge leaves the bar at the end of its
        // track. At an offset of 250 in the same example, the fraction is 0.5.
        double fraction = range > 0 ? std::clamp((rect.y() - minimumContentOffset().y) / range, 0.0, 1.0) : 0;
        double y = rect.y() + insets.top + margin + (track - length) * fraction;
        context.beginPath();
        context.addRoundedRect({ rect.maxX() - insets.right - margin - thickness, y, thickness, length }, thickness / 2);
        context.setFillColor(color);
        context.fillPath();
    }
    if (m_showsHorizontalIndicator && widerThanView && m_contentSize.width > 0) {
        double track = rect.width() - insets.left - insets.right - 2 * margin;
        double total = m_contentSize.width + m_contentInset.left + m_contentInset.right;
        double length = std::max(7.0, track * std::min(1.0, rect.width() / total));
        double range = maximumContentOffset().x - minimumContentOffset().x;
        double fraction = range > 0 ? std::clamp((rect.x() - minimumContentOffset().x) / range, 0.0, 1.0) : 0;
        double x = rect.x() + insets.left + margin + (track - length) * fraction;
        context.beginPath();
        context.addRoundedRect({ x, rect.maxY() - insets.bottom - margin - thickness, length, thickness }, thickness / 2);
        context.setFillColor(color);
        context.fillPath();
    }
}

// Catches changes of the view's own size, which pass through neither setContentSize() nor
// setContentInset().
void ScrollView::layoutSubviews()
{
    placeRefreshControls();
}

} // namespace qx
