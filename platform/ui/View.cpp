/*
 * Holds the view tree and what works on it: geometry, layout, display marks, coordinates, hit
 * testing, focus and animation blocks. A parent owns its subviews and each child points back
 * weakly, so the window is found by walking up to the root. The setters of animated values hand
 * old and new to the shared Animator, and the getters let it sample first, so one setter serves
 * plain and animated changes. setNeedsLayout and setNeedsDisplay only mark a view and ask the
 * window for a pass; layoutIfNeeded and displayIfNeeded do the work from the top down. Those
 * passes walk copies of the child lists, because overrides may change the tree.
 */
#include "platform/ui/View.h"

#include "platform/runtime/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace qx {

namespace {

// Read when a block opens, so a change made inside a block does not affect that block.
bool s_animationsEnabled = true;
// Shared by all views, so that two views do not hand out the same id.
uint64_t s_nextHookId = 1;

} // namespace

View::View() = default;

View::View(const Rect& frame)
{
    // The frame is split into a size and a centre: {10, 20, 100, 40} gives bounds {0, 0, 100, 40}
    // and centre {60, 40}.
    Rect r = frame.standardized();
    m_bounds = { 0, 0, r.size.width, r.size.height };
    m_center = r.center();
}

View::~View()
{
    // Children outlive their parent only while someone else holds them; they must not point at it.
    for (auto& subview : m_subviews)
        subview->m_superview.reset();
    // A recognizer that someone else still holds must not point at a view that is gone.
    for (auto& recognizer : m_gestureRecognizers)
        recognizer->setView(nullptr);
}

void View::willChange(AnimatedProperty property) const
{
    // A value set outside an animation block while the value is moving stops the movement.
    if (isAnimating(property) && !Animator::shared().isCapturing())
        Animator::shared().stopTrack(const_cast<View&>(*this), property);
}

// Derived from the bounds size, the centre and the transform, not stored. The transform acts about
// the view's own centre: a size of 100 by 40 at centre {60, 40}, scaled by two, gives {-40, 0,
// 200, 80}.
Rect View::frame() const
{
    Animator::shared().sample();
    if (m_transform.isIdentity())
        return { m_center.x - m_bounds.size.width / 2, m_center.y - m_bounds.size.height / 2, m_bounds.size.width, m_bounds.size.height };
    Rect local { -m_bounds.size.width / 2, -m_bounds.size.height / 2, m_bounds.size.width, m_bounds.size.height };
    return m_transform.apply(local).offsetBy(m_center.x, m_center.y);
}

void View::setFrame(const Rect& frame)
{
    Rect r = frame.standardized();
    if (r.isNull())
        return;
    // The bounds origin is kept, so content that is shifted stays shifted. Under a transform only
    // the centre moves and the bounds keep their size.
    if (m_transform.isIdentity()) {
        Rect b = bounds();
        setBounds({ b.origin.x, b.origin.y, r.size.width, r.size.height });
    }
    setCenter(r.center());
}

Rect View::bounds() const
{
    Animator::shared().sample();
    return m_bounds;
}

void View::setBounds(const Rect& newBounds)
{
    Rect old = bounds();
    if (old == newBounds)
        return;
    willChange(AnimatedProperty::Bounds);
    m_bounds = newBounds;
    Animator::shared().recordBounds(*this, old, newBounds);
    // A move of the origin alone needs neither layout nor redraw. The new size must already be
    // stored here, since resizeSubviews reads it from m_bounds; boundsSizeDidChange comes last and
    // finds the children resized.
    if (old.size != newBounds.size) {
        resizeSubviews(old.size);
        setNeedsLayout();
        setNeedsDisplay();
        boundsSizeDidChange(old.size);
    }
}

Point View::center() const
{
    Animator::shared().sample();
    return m_center;
}

void View::setCenter(const Point& newCenter)
{
    Point old = center();
    if (old == newCenter)
        return;
    willChange(AnimatedProperty::Center);
    m_center = newCenter;
    Animator::shared().recordCenter(*this, old, newCenter);
}

AffineTransform View::transform() const
{
    Animator::shared().sample();
    return m_transform;
}

void View::setTransform(const AffineTransform& newTransform)
{
    AffineTransform old = transform();
    if (old == newTransform)
        return;
    willChange(AnimatedProperty::Transform);
    m_transform = newTransform;
    Animator::shared().recordTransform(*this, old, newTransform);
}

double View::alpha() const
{
    Animator::shared().sample();
    return m_alpha;
}

void View::setAlpha(double newAlpha)
{
    newAlpha = std::clamp(newAlpha, 0.0, 1.0);
    // Holds the final value at once, while alpha() may still be on its way there. Hit testing and
    // display read this one, so a view fading to zero stops taking touches when the fade begins,
    // and one fading in is prepared from the start.
    m_targetAlpha = newAlpha;
    double old = alpha();
    if (old == newAlpha)
        return;
    willChange(AnimatedProperty::Alpha);
    m_alpha = newAlpha;
    Animator::shared().recordAlpha(*this, old, newAlpha);
}

void View::setHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    if (hidden && window()) {
        // A hidden view cannot keep typing focus.
        endEditing(true);
    }
}

Color View::backgroundColor() const
{
    Animator::shared().sample();
    return m_backgroundColor;
}

void View::setBackgroundColor(const Color& color)
{
    Color old = backgroundColor();
    willChange(AnimatedProperty::BackgroundColor);
    m_backgroundColor = color;
    Animator::shared().recordBackgroundColor(*this, old, color);
    setNeedsDisplay();
}

// A clear colour stands for no tint of its own: the nearest ancestor with one decides, and a tree
// without any gets the blue at the end. Setting clear therefore goes back to inheriting.
Color View::tintColor() const
{
    if (!m_tintColor.isClear())
        return m_tintColor;
    if (auto parent = superview())
        return parent->tintColor();
    return Color(0, 122 / 255.0, 1);
}

void View::setTintColor(const Color& color)
{
    m_tintColor = color;
}

// Looks at this view first, then goes depth first through the subviews from back to front; with
// duplicate tags the first one met wins.
std::shared_ptr<View> View::viewWithTag(int tag)
{
    if (m_tag == tag)
        return shared_from_this();
    for (auto& subview : m_subviews) {
        if (auto found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

// Layout.

void View::setNeedsLayout()
{
    // Without a window only the mark is kept; attachSubview asks for the pass when the view joins
    // one.
    m_needsLayout = true;
    if (auto* w = window())
        w->scheduleLayout();
}

void View::layoutIfNeeded()
{
    // As on the device, a superview that waits for layout goes first: its layout may place this
    // view.
    for (auto parent = superview(); parent; parent = parent->superview()) {
        if (parent->m_needsLayout) {
            // The topmost waiting ancestor is taken, not the nearest: if parent and grandparent
            // both wait, starting at the parent would work from a size that the grandparent may
            // still change. The nested call finds nothing waiting above it, and its walk down
            // reaches this view too.
            auto top = parent;
            for (auto above = parent->superview(); above; above = above->superview()) {
                if (above->m_needsLayout)
                    top = above;
            }
            top->layoutIfNeeded();
            return;
        }
    }
    layoutSubtree();
}

void View::layoutSubtree()
{
    auto protect = shared_from_this();
    if (m_needsLayout) {
        // Cleared before the callbacks, so that a setNeedsLayout made during layout stays for a
        // later pass instead of being wiped out.
        m_needsLayout = false;
        // Held for the call: a controller may drop its own view's last owner while laying out.
        auto controller = m_viewController ? m_viewController->weak_from_this().lock() : nullptr;
        if (controller)
            controller->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller)
            controller->viewDidLayoutSubviews();
    }
    // Copied after layoutSubviews, so that children added there are included. The walk goes on
    // even if this view was not waiting, since one further down may be.
    auto children = m_subviews;
    for (auto& subview : children)
        subview->layoutSubtree();
}

Size View::sizeThatFits(const Size&) const
{
    return bounds().size;
}

void View::sizeToFit()
{
    // The default sizeThatFits answers with the present size, so only a class that overrides it is
    // resized here.
    Size fitted = sizeThatFits(bounds().size);
    Rect f = frame();
    setFrame({ f.origin.x, f.origin.y, fitted.width, fitted.height });
}

void View::draw(GraphicsContext&, const Rect&)
{
}

Rect View::unboundedExtent()
{
    // Large enough for any drawing, small enough that offsets and unions stay exact.
    constexpr double reach = 1e9;
    return { -reach, -reach, 2 * reach, 2 * reach };
}

Rect View::paintExtent() const
{
    // A point of slack covers the anti-aliased edges of the background and the border.
    Rect extent = m_bounds.insetBy(-1, -1);
    // A radius of 4 and an offset of {0, 3} on bounds of 100 by 40 give a reach of 8 and the
    // shadow rectangle {-8, -5, 116, 56}. With a clear background no shadow is counted.
    if (m_shadowOpacity > 0 && !m_backgroundColor.isClear()) {
        // The shadow's blur reaches about one and a half radii beyond the shape it is cast by.
        double reach = 1.5 * std::abs(m_shadowRadius) + 2;
        extent = extent.united(m_bounds.offsetBy(m_shadowOffset.width, m_shadowOffset.height).insetBy(-reach, -reach));
    }
    return extent;
}

void View::setNeedsDisplay()
{
    if (m_needsDisplay)
        return;
    m_needsDisplay = true;
    if (auto* w = window())
        w->scheduleLayout();
}

void View::displayIfNeeded()
{
    // A hidden or fully faded view keeps its mark, and so do the views below it, until a pass
    // finds it showing.
    if (m_hidden || m_targetAlpha <= 0)
        return;
    auto protect = shared_from_this();
    if (m_needsDisplay) {
        // Cleared first, so that a setNeedsDisplay made in viewWillDraw counts for the next pass.
        m_needsDisplay = false;
        viewWillDraw();
    }
    auto children = m_subviews;
    for (auto& subview : children)
        subview->displayIfNeeded();
}

void View::resizeSubviews(const Size& oldSize)
{
    if (!m_autoresizesSubviews)
        return;
    Size newSize = m_bounds.size;
    auto children = m_subviews;
    for (auto& subview : children)
        subview->autoresize(oldSize, newSize);
}

// Distributes the change of the superview's size over the flexible parts of the frame, in
// proportion to their present lengths, as the platform does; equally when all of them are zero.
void View::autoresize(const Size& oldSuperSize, const Size& newSuperSize)
{
    if (m_autoresizingMask == AutoresizingNone)
        return;
    Rect f = frame();
    // If a superview grows from 100 to 200 around a child at 10 that is 60 wide, 30 remain on the
    // right. With a flexible width and right margin the total is 90, the width gains 100 * 60 /
    // 90, about 66.7, and the left margin stays 10. The second margin is not handed back, as it
    // follows from the other two.
    auto distribute = [](double delta, double margin1, double length, double margin2, bool flex1, bool flexLength, bool flex2, double& outMargin1, double& outLength) {
        outMargin1 = margin1;
        outLength = length;
        double total = (flex1 ? margin1 : 0) + (flexLength ? length : 0) + (flex2 ? margin2 : 0);
        int count = flex1 + flexLength + flex2;
        if (!count)
            return;
        auto share = [&](bool flexible, double value) {
            if (!flexible)
                return 0.0;
            // A total below zero, possible when the child overhangs its superview, also falls to
            // equal shares, so the division is made only by a positive number.
            return total > 0 ? delta * value / total : delta / count;
        };
        outMargin1 = margin1 + share(flex1, margin1);
        outLength = length + share(flexLength, length);
    };
    double x, width, y, height;
    distribute(newSuperSize.width - oldSuperSize.width, f.x(), f.size.width, oldSuperSize.width - f.maxX(),
        m_autoresizingMask & AutoresizingFlexibleLeftMargin, m_autoresizingMask & AutoresizingFlexibleWidth,
        m_autoresizingMask & AutoresizingFlexibleRightMargin, x, width);
    distribute(newSuperSize.height - oldSuperSize.height, f.y(), f.size.height, oldSuperSize.height - f.maxY(),
        m_autoresizingMask & AutoresizingFlexibleTopMargin, m_autoresizingMask & AutoresizingFlexibleHeight,
        m_autoresizingMask & AutoresizingFlexibleBottomMargin, y, height);
    // Shrinking can take a length below zero: 20 wide, losing 30 with only the width flexible,
    // gives -10. setFrame would turn that into a positive size, so it is held at zero.
    setFrame({ x, y, std::max(0.0, width), std::max(0.0, height) });
}

// The tree.

Window* View::window() const
{
    // Nothing is cached, so the answer follows each move in the tree at once. A window finds
    // itself, and a tree whose root is no window gives null.
    const View* v = this;
    while (true) {
        auto parent = v->superview();
        if (!parent)
            break;
        v = parent.get();
    }
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

void View::addSubview(std::shared_ptr<View> view)
{
    // A child that is already here goes to the front: the index is one too large once the view is
    // taken out, and attachSubview caps it.
    insertSubviewAt(std::move(view), m_subviews.size());
}

void View::insertSubviewAt(std::shared_ptr<View> view, size_t index)
{
    // Adding the view itself or one of its ancestors would close a ring of owners, which no walk
    // up to the root would ever leave.
    if (!view || view.get() == this || isDescendantOfView(view.get()))
        return;
    attachSubview(std::move(view), index);
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling)
{
    // attachSubview takes the view out before it puts it back, which moves later siblings down by
    // one. In [A, B, C], placing A above B starts with index 2, lowered to 1, and gives [B, A, C].
    // A sibling that is not a child here puts the view in front of all.
    size_t index = sibling && sibling->superview().get() == this ? sibling->indexInSuperview() + 1 : m_subviews.size();
    if (view && view->superview().get() == this && view->indexInSuperview() < index)
        --index;
    insertSubviewAt(std::move(view), index);
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling)
{
    // The same correction as above: in [A, B, C], placing A below C starts with 2, lowered to 1,
    // and gives [B, A, C]. Without a valid sibling the view goes to the back.
    size_t index = sibling && sibling->superview().get() == this ? sibling->indexInSuperview() : 0;
    if (view && view->superview().get() == this && view->indexInSuperview() < index)
        --index;
    insertSubviewAt(std::move(view), index);
}

void View::attachSubview(std::shared_ptr<View> view, size_t index)
{
    auto protect = view;
    auto oldParent = view->superview();
    // Both windows are read before the tree changes, because afterwards the view would report the
    // new one.
    Window* oldWindow = view->window();
    Window* newWindow = window();
    if (oldParent.get() == this) {
        // Moving within the same superview only reorders.
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        m_subviews.erase(it);
        m_subviews.insert(m_subviews.begin() + std::min(index, m_subviews.size()), view);
    } else {
        // The calls that announce the move come while the view is still in its old place, and
        // those that report it come after m_superview is set, so each override sees the tree its
        // name promises.
        if (oldWindow != newWindow) {
            if (oldWindow)
                oldWindow->viewWillLeaveWindow(*view);
            view->willMoveToWindow(newWindow);
        }
        view->willMoveToSuperview(this);
        // Taken out here and not through removeFromSuperview, which would tell the view in between
        // that it has no superview and no window.
        if (oldParent) {
            oldParent->willRemoveSubview(*view);
            auto& siblings = oldParent->m_subviews;
            siblings.erase(std::find(siblings.begin(), siblings.end(), view));
        }
        m_subviews.insert(m_subviews.begin() + std::min(index, m_subviews.size()), view);
        view->m_superview = weak_from_this();
        view->moveToWindow(oldWindow, newWindow);
        view->didMoveToSuperview();
        if (oldWindow != newWindow)
            view->didMoveToWindow();
    }
    didAddSubview(*view);
    // A copy, so that a hook may add or remove hooks; one removed during the loop still runs this
    // time. A mere reorder runs the hooks too.
    auto hooks = m_afterAddSubviewHooks;
    for (auto& [id, hook] : hooks)
        hook(*this, *view);
    setNeedsLayout();
}

void View::moveToWindow(Window* oldWindow, Window* newWindow)
{
    if (oldWindow == newWindow)
        return;
    // A mark set without a window scheduled nothing, and setNeedsDisplay does not ask again for a
    // marked view, so the request is made up for here.
    if (newWindow && (m_needsLayout || m_needsDisplay))
        newWindow->scheduleLayout();
}

void View::bringSubviewToFront(const View* view)
{
    if (!view || view->superview().get() != this)
        return;
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    // The others keep their order: [A, B, C] with A becomes [B, C, A].
    std::rotate(it, it + 1, m_subviews.end());
}

void View::sendSubviewToBack(const View* view)
{
    if (!view || view->superview().get() != this)
        return;
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    // Only the part up to the view turns: [A, B, C] with C becomes [C, A, B].
    std::rotate(m_subviews.begin(), it, it + 1);
}

void View::exchangeSubviewAt(size_t index1, size_t index2)
{
    if (index1 < m_subviews.size() && index2 < m_subviews.size())
        std::swap(m_subviews[index1], m_subviews[index2]);
}

void View::removeFromSuperview()
{
    auto parent = superview();
    if (!parent)
        return;
    // The parent's list may be the last owner, and the erase below would then destroy the view in
    // the middle of this call.
    auto protect = shared_from_this();
    // Must be read while still attached; once m_superview is reset, the walk up ends at this view.
    Window* oldWindow = window();
    if (oldWindow) {
        oldWindow->viewWillLeaveWindow(*this);
        willMoveToWindow(nullptr);
    }
    willMoveToSuperview(nullptr);
    parent->willRemoveSubview(*this);
    auto& siblings = parent->m_subviews;
    siblings.erase(std::find(siblings.begin(), siblings.end(), protect));
    m_superview.reset();
    moveToWindow(oldWindow, nullptr);
    didMoveToSuperview();
    if (oldWindow)
        didMoveToWindow();
}

// A view counts as its own descendant; insertSubviewAt and endEditing rely on this.
bool View::isDescendantOfView(const View* ancestor) const
{
    if (!ancestor)
        return false;
    for (auto v = const_cast<View*>(this)->shared_from_this(); v; v = v->superview()) {
        if (v.get() == ancestor)
            return true;
    }
    return false;
}

size_t View::indexInSuperview() const
{
    auto parent = superview();
    // Without a superview the result is the largest size_t, and adding one to it would wrap to
    // zero. The insert methods therefore compare the superview before they use the index.
    if (!parent)
        return static_cast<size_t>(-1);
    auto& siblings = parent->m_subviews;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this)
            return i;
    }
    return static_cast<size_t>(-1);
}

uint64_t View::addAfterAddSubviewHook(SubviewHook hook)
{
    uint64_t id = s_nextHookId++;
    m_afterAddSubviewHooks.emplace_back(id, std::move(hook));
    return id;
}

void View::removeAfterAddSubviewHook(uint64_t id)
{
    std::erase_if(m_afterAddSubviewHooks, [&](auto& entry) { return entry.first == id; });
}

// Coordinates.

AffineTransform View::transformToRoot() const
{
    // From bounds coordinates to the superview's: move the bounds centre to the origin, apply the
    // transform, then move to the centre in the superview.
    AffineTransform result;
    for (const View* v = this; v;) {
        Rect b = v->bounds();
        Point c = v->center();
        // With bounds {0, 0, 100, 40} and centre {60, 40}, the point {0, 0} becomes {-50, -20} and
        // then {10, 20}. A bounds origin of {0, 30} makes it {10, -10}, which is how a shifted
        // origin moves the content.
        AffineTransform step = AffineTransform::translation(-(b.origin.x + b.size.width / 2), -(b.origin.y + b.size.height / 2))
                                   .concatenated(v->transform())
                                   .concatenated(AffineTransform::translation(c.x, c.y));
        // The root's own step is left out, so the result is in the root's bounds coordinates,
        // wherever the root itself is placed.
        auto parent = v->superview();
        if (!parent)
            break;
        result = result.concatenated(step);
        v = parent.get();
    }
    return result;
}

Point View::convertPointTo(const Point& point, const View* to) const
{
    // The way leads through the root, so both views must be in the same tree for the result to
    // mean anything. Null stands for the root's coordinates.
    Point inRoot = transformToRoot().apply(point);
    if (!to)
        return inRoot;
    return to->transformToRoot().inverted().apply(inRoot);
}

Point View::convertPointFrom(const Point& point, const View* from) const
{
    Point inRoot = from ? from->transformToRoot().apply(point) : point;
    return transformToRoot().inverted().apply(inRoot);
}

Rect View::convertRectTo(const Rect& rect, const View* to) const
{
    // The steps are joined into one transform before the rectangle is touched. Applied one by one,
    // a turned rectangle would be boxed at the root and again at the target, and come out too
    // large.
    AffineTransform t = transformToRoot();
    if (to)
        t = t.concatenated(to->transformToRoot().inverted());
    return t.apply(rect);
}

Rect View::convertRectFrom(const Rect& rect, const View* from) const
{
    AffineTransform t = from ? from->transformToRoot() : AffineTransform();
    t = t.concatenated(transformToRoot().inverted());
    return t.apply(rect);
}

// Hit testing.

bool View::pointInside(const Point& point) const
{
    return bounds().contains(point);
}

std::shared_ptr<View> View::hitTest(const Point& point)
{
    if (m_hidden || !m_userInteractionEnabled || m_targetAlpha < 0.01)
        return nullptr;
    // This ends the search for the whole subtree, so a child that sticks out of its parent is not
    // hit on the part outside.
    if (!pointInside(point))
        return nullptr;
    auto children = m_subviews;
    // The last child is the front one, so it is asked first; the view itself answers only if no
    // child does.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Point local = (*it)->convertPointFrom(point, this);
        if (auto hit = (*it)->hitTest(local))
            return hit;
    }
    return shared_from_this();
}

// Gesture recognizers.

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer)
{
    if (!recognizer)
        return;
    // A recognizer belongs to one view at a time. The parameter keeps it alive while the old view
    // lets go of it.
    if (auto old = recognizer->view(); old && old != this)
        old->removeGestureRecognizer(recognizer.get());
    if (std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), recognizer) != m_gestureRecognizers.end())
        return;
    recognizer->setView(this);
    m_gestureRecognizers.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer)
{
    auto it = std::find_if(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), [&](auto& r) { return r.get() == recognizer; });
    if (it == m_gestureRecognizers.end())
        return;
    // Held past the erase, so that setView reaches a live object even if the list was its last
    // owner.
    auto removed = *it;
    m_gestureRecognizers.erase(it);
    removed->setView(nullptr);
}

// Responders.

Responder* View::nextResponder() const
{
    // A view with a controller hands on to it and not to its superview.
    if (m_viewController)
        return m_viewController;
    return superview().get();
}

bool View::isFirstResponder() const
{
    auto* w = window();
    return w && w->firstResponder() == this;
}

bool View::endEditing(bool force)
{
    auto* w = window();
    if (!w)
        return false;
    auto* responder = w->firstResponder();
    auto* view = dynamic_cast<View*>(responder);
    if (!view || !view->isDescendantOfView(this))
        return false;
    // Force only skips this question; resignFirstResponder can still refuse, as TextView does when
    // its delegate says no.
    if (!force && !view->canResignFirstResponder())
        return false;
    return view->resignFirstResponder();
}

// Animations.

void View::animate(double duration, const std::function<void()>& animations, Completion completion)
{
    animate(duration, 0, 0, animations, std::move(completion));
}

void View::animate(double duration, double delay, unsigned options, const std::function<void()>& animations, Completion completion)
{
    auto& animator = Animator::shared();
    // A block is opened in both cases, so that the endBlock below has its partner. The setters
    // called in between record their changes in that block.
    if (!s_animationsEnabled)
        animator.beginDisabledBlock();
    else
        animator.beginBlock({ duration, delay, options });
    if (animations)
        animations();
    animator.endBlock(std::move(completion));
}

void View::animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity, unsigned options,
    const std::function<void()>& animations, Completion completion)
{
    auto& animator = Animator::shared();
    // Paired like the block in animate; only the values handed to beginBlock differ.
    if (!s_animationsEnabled)
        animator.beginDisabledBlock();
    else
        animator.beginBlock({ duration, delay, options, true, dampingRatio, initialVelocity });
    if (animations)
        animations();
    animator.endBlock(std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& actions)
{
    auto& animator = Animator::shared();
    animator.beginDisabledBlock();
    if (actions)
        actions();
    animator.endBlock(nullptr);
}

void View::transition(View& view, double duration, unsigned, const std::function<void()>& animations, Completion completion)
{
    // The closure below keeps the view alive until the completion has run.
    auto protect = view.shared_from_this();
    // The changes take effect at once; the duration only sets how long the completion waits.
    performWithoutAnimation(animations);
    if (completion)
        RunLoop::main().postAfter(std::max(0.0, duration), [completion, protect] { completion(true); });
}

void View::transitionFromView(View& from, const std::shared_ptr<View>& to, double duration, unsigned options, Completion completion)
{
    // Read first, since the view has no superview once it is removed. The new view goes in before
    // the old one leaves, because the old one marks the place. Without a parent nothing is
    // swapped, but the completion still runs.
    auto parent = from.superview();
    if (parent && to && to.get() != &from) {
        parent->insertSubviewAbove(to, &from);
        from.removeFromSuperview();
    }
    auto target = parent ? parent : from.shared_from_this();
    transition(*target, duration, options, nullptr, std::move(completion));
}

bool View::areAnimationsEnabled()
{
    return s_animationsEnabled;
}

void View::setAnimationsEnabled(bool enabled)
{
    s_animationsEnabled = enabled;
}

void View::removeAllAnimations()
{
    Animator::shared().removeAnimations(*this);
    // Without this, a fade stopped halfway would still count as its end value in hit testing and
    // display.
    m_targetAlpha = m_alpha;
}

std::vector<std::shared_ptr<View>> View::findViewsWithText(const std::string& text)
{
    std::vector<std::shared_ptr<View>> found;
    if (m_hidden || m_targetAlpha < 0.01)
        return found;
    // Front views come first in the result, and matches inside a view come before the view itself.
    // The text must match in full, and an empty one finds nothing.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        auto inner = (*it)->findViewsWithText(text);
        found.insert(found.end(), inner.begin(), inner.end());
    }
    if (!text.empty() && visibleText() == text)
        found.push_back(shared_from_this());
    return found;
}

// Description.

std::string View::description() const
{
    std::ostringstream out;
    out << className() << " frame=" << frame();
    if (m_tag)
        out << " tag=" << m_tag;
    if (m_hidden)
        out << " hidden";
    if (m_alpha < 1)
        out << " alpha=" << m_alpha;
    if (!m_userInteractionEnabled)
        out << " noninteractive";
    return out.str();
}

void View::appendTree(std::string& out, int depth) const
{
    // Two spaces for each level. Hidden views are listed as well, unlike in findViewsWithText.
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += description();
    out += '\n';
    for (auto& subview : m_subviews)
        subview->appendTree(out, depth + 1);
}

std::string View::treeDescription() const
{
    std::string out;
    appendTree(out, 0);
    return out;
}

} // namespace qx
