#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Responder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class GestureRecognizer;
class GraphicsContext;
class ViewController;
class Window;

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Which parts of a view's frame follow a change of its superview's size.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1 << 0,
    AutoresizingFlexibleWidth = 1 << 1,
    AutoresizingFlexibleRightMargin = 1 << 2,
    AutoresizingFlexibleTopMargin = 1 << 3,
    AutoresizingFlexibleHeight = 1 << 4,
    AutoresizingFlexibleBottomMargin = 1 << 5,
};

// Options of the view animations.
enum AnimationOptions : unsigned {
    AnimationOptionNone = 0,
    AnimationOptionAllowUserInteraction = 1 << 1,
    AnimationOptionBeginFromCurrentState = 1 << 2,
    AnimationOptionCurveEaseInOut = 0,
    AnimationOptionCurveEaseIn = 1 << 16,
    AnimationOptionCurveEaseOut = 2 << 16,
    AnimationOptionCurveLinear = 3 << 16,
    AnimationOptionTransitionNone = 0 << 20,
    AnimationOptionTransitionFlipFromLeft = 1 << 20,
    AnimationOptionTransitionFlipFromRight = 2 << 20,
    AnimationOptionTransitionCurlUp = 3 << 20,
    AnimationOptionTransitionCurlDown = 4 << 20,
    AnimationOptionTransitionCrossDissolve = 5 << 20,
    AnimationOptionTransitionFlipFromTop = 6 << 20,
    AnimationOptionTransitionFlipFromBottom = 7 << 20,
};

// A rectangle of the screen in a tree of views. The parent owns its children (shared pointers down,
// a weak pointer up). Geometry is kept as the platform keeps it: the centre in the superview's
// coordinates, the bounds in the view's own, and a transform about the centre; the frame is derived.
//
// Layout is invalidated now and run later: setNeedsLayout marks the view, and the window runs
// layoutSubviews on the run loop's next turn; layoutIfNeeded runs it at once.
class View : public Responder, public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(const Rect& frame);
    ~View() override;

    template<typename T = View, typename... Args>
    static std::shared_ptr<T> make(Args&&... args)
    {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // The name the method-interception hooks and the tree dump use; each kind of view overrides it.
    virtual std::string className() const { return "View"; }

    // Geometry.
    Rect frame() const;
    virtual void setFrame(const Rect&);
    Rect bounds() const;
    virtual void setBounds(const Rect&);
    Point center() const;
    void setCenter(const Point&);
    AffineTransform transform() const;
    void setTransform(const AffineTransform&);

    // Appearance.
    double alpha() const;
    void setAlpha(double);
    // The alpha last set, which an animation is moving towards; hit testing goes by it, as the
    // platform's does, so a view fading in takes touches at once and one fading out does not.
    double targetAlpha() const { return m_targetAlpha; }
    bool isHidden() const { return m_hidden; }
    virtual void setHidden(bool);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips) { m_clipsToBounds = clips; }
    Color backgroundColor() const;
    virtual void setBackgroundColor(const Color&);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width) { m_borderWidth = width; }
    Color borderColor() const { return m_borderColor; }
    void setBorderColor(const Color& color) { m_borderColor = color; }
    Color shadowColor() const { return m_shadowColor; }
    void setShadowColor(const Color& color) { m_shadowColor = color; }
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double opacity) { m_shadowOpacity = opacity; }
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const Size& offset) { m_shadowOffset = offset; }
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius) { m_shadowRadius = radius; }
    ContentMode contentMode() const { return m_contentMode; }
    virtual void setContentMode(ContentMode mode) { m_contentMode = mode; }
    Color tintColor() const;
    void setTintColor(const Color&);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // This view or the first descendant, depth first, with the tag.
    std::shared_ptr<View> viewWithTag(int tag);

    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }

    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool autoresizes) { m_autoresizesSubviews = autoresizes; }

    // Layout.
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    void layoutIfNeeded();
    virtual void layoutSubviews() { }
    virtual Size sizeThatFits(const Size&) const;
    void sizeToFit();

    // Drawing. The renderer calls draw() with the context set to the view's bounds, after the
    // background and before the subviews; custom views override it.
    //
    // A view marked for display hears viewWillDraw once before its next drawing: when the window
    // draws, or, where nothing draws (a headless run), in the window's next pass, as the device
    // would draw it at its next frame. Views that build their content on first display do it there.
    void setNeedsDisplay();
    bool needsDisplay() const { return m_needsDisplay; }
    void clearNeedsDisplay() { m_needsDisplay = false; }
    virtual void viewWillDraw() { }
    // Runs viewWillDraw for this view and the shown views under it that are marked for display.
    void displayIfNeeded();
    virtual void draw(GraphicsContext&, const Rect& bounds);
    // Drawing above the subviews (a scroll view's indicators), clipped like them.
    virtual void drawOverlay(GraphicsContext&, const Rect& bounds) { }
    // The part of the view's own coordinates that its background, shadow, border, draw() and
    // drawOverlay() can paint, its subviews left out. The renderer skips a view when this and its
    // subviews' extents all lie outside the area being drawn, so a view whose drawing can reach
    // beyond its bounds (an image overflowing them, text that is not wrapped) must widen it;
    // unboundedExtent() says it may paint anywhere.
    virtual Rect paintExtent() const;
    static Rect unboundedExtent();

    // The tree.
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    Window* window() const;
    void addSubview(std::shared_ptr<View>);
    void insertSubviewAt(std::shared_ptr<View>, size_t index);
    void insertSubviewAbove(std::shared_ptr<View>, const View* sibling);
    void insertSubviewBelow(std::shared_ptr<View>, const View* sibling);
    void bringSubviewToFront(const View*);
    void sendSubviewToBack(const View*);
    void exchangeSubviewAt(size_t index1, size_t index2);
    void removeFromSuperview();
    bool isDescendantOfView(const View*) const;
    // Position among the superview's subviews, or npos.
    size_t indexInSuperview() const;

    // Notifications of the tree; subclasses override them to react.
    virtual void didAddSubview(View&) { }
    virtual void willRemoveSubview(View&) { }
    virtual void willMoveToSuperview(View*) { }
    virtual void didMoveToSuperview() { }
    virtual void willMoveToWindow(Window*) { }
    virtual void didMoveToWindow() { }
    // A subview's own content (a label's text or font) changed its natural size.
    virtual void subviewContentDidChange(View&) { }

    // Hook point for method interception: runs after every addSubview of this view (insertions
    // included), with the view and the added subview. Returns an id for removeAddSubviewHook.
    using SubviewHook = std::function<void(View& view, View& subview)>;
    uint64_t addAfterAddSubviewHook(SubviewHook);
    void removeAfterAddSubviewHook(uint64_t);

    // Coordinates. A null view means the window (or the topmost superview when not in one).
    Point convertPointTo(const Point&, const View* to) const;
    Point convertPointFrom(const Point&, const View* from) const;
    Rect convertRectTo(const Rect&, const View* to) const;
    Rect convertRectFrom(const Rect&, const View* from) const;
    // The transform from this view's bounds coordinates to the root's coordinates.
    AffineTransform transformToRoot() const;

    // Hit testing by the platform's rules: hidden views, views with alpha below 0.01 and views that
    // do not take user interaction are skipped, and so are points outside pointInside.
    virtual std::shared_ptr<View> hitTest(const Point&);
    virtual bool pointInside(const Point&) const;

    // Gesture recognizers, in the order added.
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer>);
    void removeGestureRecognizer(const GestureRecognizer*);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_gestureRecognizers; }
    // Asked before a recognizer of this view or of a superview leaves the possible state.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }

    // Responders.
    Responder* nextResponder() const override;
    ViewController* viewController() const { return m_viewController; }
    void setViewController(ViewController* controller) { m_viewController = controller; }
    // Resigns the first responder when it is this view or inside it; returns whether it did.
    bool endEditing(bool force);
    bool isFirstResponder() const override;

    // Animations: values set inside the block move over the duration on the current clock; the
    // completion runs on the run loop once they arrive (true) or when they were cut short (false).
    using Completion = std::function<void(bool finished)>;
    static void animate(double duration, const std::function<void()>& animations, Completion = nullptr);
    static void animate(double duration, double delay, unsigned options, const std::function<void()>& animations, Completion = nullptr);
    static void animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity, unsigned options,
        const std::function<void()>& animations, Completion = nullptr);
    static void performWithoutAnimation(const std::function<void()>&);
    // Changes of a view's content shown as one picture turning into the next (a flip, a curl, a
    // dissolve): the changes apply at once, and the completion follows after the duration.
    static void transition(View&, double duration, unsigned options, const std::function<void()>& animations, Completion = nullptr);
    // Puts the second view in the first one's place in its superview, the same way.
    static void transitionFromView(View& from, const std::shared_ptr<View>& to, double duration, unsigned options, Completion = nullptr);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool);
    // Stops this view's running animations where they are; their completions hear false.
    void removeAllAnimations();
    bool hasAnimations() const { return m_animatedProperties != 0; }

    // The text a person reads on the view: a label's text, a button's title, a field's text (or its
    // placeholder while empty); empty for other views. Scripted runs find views by it.
    virtual std::string visibleText() const { return {}; }
    // The views of this tree that show the text and can be seen (no hidden or fully transparent
    // view on the way), the front-most first.
    std::vector<std::shared_ptr<View>> findViewsWithText(const std::string&);

    // The tree as indented text, one view a line, for scripted runs and failure messages.
    std::string treeDescription() const;
    virtual std::string description() const;

    // The animator's access to the stored values, bypassing capture and side effects.
    enum class AnimatedProperty : unsigned {
        Center = 1 << 0,
        Bounds = 1 << 1,
        Alpha = 1 << 2,
        Transform = 1 << 3,
        BackgroundColor = 1 << 4,
    };
    void setAnimatedCenter(const Point& center) { m_center = center; }
    void setAnimatedBounds(const Rect& bounds) { m_bounds = bounds; }
    void setAnimatedAlpha(double alpha) { m_alpha = alpha; }
    void setAnimatedTransform(const AffineTransform& transform) { m_transform = transform; }
    void setAnimatedBackgroundColor(const Color& color) { m_backgroundColor = color; }
    void markAnimated(AnimatedProperty property, bool animated)
    {
        if (animated)
            m_animatedProperties |= static_cast<unsigned>(property);
        else
            m_animatedProperties &= ~static_cast<unsigned>(property);
    }
    bool isAnimating(AnimatedProperty property) const { return m_animatedProperties & static_cast<unsigned>(property); }

protected:
    // Called when the bounds' size changes, after the subviews were resized.
    virtual void boundsSizeDidChange(const Size& oldSize) { }

private:
    void layoutSubtree();
    void resizeSubviews(const Size& oldSize);
    void autoresize(const Size& oldSuperSize, const Size& newSuperSize);
    void attachSubview(std::shared_ptr<View>, size_t index);
    void moveToWindow(Window* oldWindow, Window* newWindow);
    void appendTree(std::string&, int depth) const;
    void willChange(AnimatedProperty) const;

    std::weak_ptr<View> m_superview;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::vector<std::shared_ptr<GestureRecognizer>> m_gestureRecognizers;
    std::vector<std::pair<uint64_t, SubviewHook>> m_afterAddSubviewHooks;
    ViewController* m_viewController { nullptr };

    Point m_center;
    Rect m_bounds;
    AffineTransform m_transform;
    double m_alpha { 1 };
    double m_targetAlpha { 1 };
    Color m_backgroundColor { Color::clearColor() };
    Color m_borderColor { Color::blackColor() };
    Color m_shadowColor { Color::blackColor() };
    Color m_tintColor { Color::clearColor() };
    double m_cornerRadius { 0 };
    double m_borderWidth { 0 };
    double m_shadowOpacity { 0 };
    Size m_shadowOffset { 0, -3 };
    double m_shadowRadius { 3 };
    ContentMode m_contentMode { ContentMode::ScaleToFill };
    unsigned m_autoresizingMask { AutoresizingNone };
    unsigned m_animatedProperties { 0 };
    int m_tag { 0 };
    bool m_hidden { false };
    bool m_opaque { true };
    bool m_clipsToBounds { false };
    bool m_userInteractionEnabled { true };
    bool m_multipleTouchEnabled { false };
    bool m_exclusiveTouch { false };
    bool m_autoresizesSubviews { true };
    bool m_needsLayout { true };
    bool m_needsDisplay { true };
};

} // namespace qx
