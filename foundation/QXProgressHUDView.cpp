/*
 * Shows a box over a view, fades it in and out, and paints a blurred picture of what lies beneath.
 * Layout and painting both take the box from boxRect(), which builds on contentSize(), so subviews
 * and painted background agree. Hiding marks the HUD at once, but it stays in its superview until
 * the fade ends. The backdrop flag is a plain variable shared by all HUDs, so drawing has to stay
 * on one thread.
 */
#include "foundation/QXProgressHUDView.h"

#include "platform/gfx/Blur.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Set while a HUD draws what lies under it, so that the HUDs in that picture draw no backdrop of
// their own.
bool s_drawingBackdrop = false;

// The platform's large white activity indicator: twelve spokes fading round the circle.
class ActivityIndicator : public qx::View {
public:
    ActivityIndicator()
        : qx::View(qx::Rect(0, 0, QXProgressHUDView::indicatorSize, QXProgressHUDView::indicatorSize))
    {
        setOpaque(false);
        setUserInteractionEnabled(false);
    }
    std::string className() const override { return "ActivityIndicator"; }
    void draw(qx::GraphicsContext& context, const qx::Rect& bounds) override
    {
        qx::Point centre = bounds.center();
        double outer = std::min(bounds.width(), bounds.height()) / 2;
        double inner = outer * 0.45;
        context.save();
        context.setLineWidth(outer * 0.2);
        context.setLineCap(qx::LineCap::Round);
        for (int spoke = 0; spoke < 12; ++spoke) {
            // Spokes stand 30 degrees apart, the first pointing straight up; opacity climbs from
            // 0.25 on the first to 1 on the last.
            double angle = spoke * std::numbers::pi / 6 - std::numbers::pi / 2;
            double dx = std::cos(angle);
            double dy = std::sin(angle);
            context.setStrokeColor(qx::Color::whiteColor().withAlpha(0.25 + 0.75 * spoke / 11.0));
            context.beginPath();
            context.moveTo({ centre.x + dx * inner, centre.y + dy * inner });
            // Stops a tenth short of the edge: the round cap adds half the line width, which is
            // that same tenth, so the spoke ends at the rim.
            context.addLineTo({ centre.x + dx * (outer - outer * 0.1), centre.y + dy * (outer - outer * 0.1) });
            context.strokePath();
        }
        context.restore();
    }
};

} // namespace

QXProgressHUDView::QXProgressHUDView(const qx::Rect& frame)
    : qx::View(frame)
{
    setOpaque(false);
    setBackgroundColor(qx::Color::clearColor());
    setAutoresizingMask(qx::AutoresizingFlexibleWidth | qx::AutoresizingFlexibleHeight);
    setAlpha(0);
    m_indicator = std::make_shared<ActivityIndicator>();
    m_label = std::make_shared<qx::Label>();
    m_label->setFont(qx::Font::boldSystemFontOfSize(16));
    m_label->setTextColor(qx::Color::blackColor());
    m_label->setTextAlignment(qx::TextAlignment::Center);
    m_label->setNumberOfLines(0);
}

// Called from show(), setCustomView() and layoutSubviews(), whichever comes first; later calls
// find the indicator in place and return.
void QXProgressHUDView::installSubviews()
{
    // The tree needs this view's shared owner, which the constructor does not have yet.
    if (m_indicator->superview())
        return;
    addSubview(m_indicator);
    addSubview(m_label);
}

QXProgressHUDView::~QXProgressHUDView()
{
    cancelDelayedHide();
}

std::shared_ptr<QXProgressHUDView> QXProgressHUDView::showHUDAddedTo(qx::View& view, bool animated)
{
    auto hud = std::make_shared<QXProgressHUDView>(view.bounds());
    view.addSubview(hud);
    hud->show(animated);
    return hud;
}

std::shared_ptr<QXProgressHUDView> QXProgressHUDView::HUDForView(const qx::View& view)
{
    const auto& subviews = view.subviews();
    // A fading HUD is still a subview. Skipping it lets a second dismiss reach the HUD below
    // instead of stopping at one already on its way out.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        auto hud = std::dynamic_pointer_cast<QXProgressHUDView>(*it);
        if (hud && !hud->isHiding())
            return hud;
    }
    return nullptr;
}

void QXProgressHUDView::setMode(Mode mode)
{
    m_mode = mode;
    setNeedsLayout();
}

void QXProgressHUDView::setLabelText(std::string text)
{
    m_labelText = std::move(text);
    m_label->setText(m_labelText);
    setNeedsLayout();
}

void QXProgressHUDView::setCustomView(std::shared_ptr<qx::View> view)
{
    if (m_customView)
        m_customView->removeFromSuperview();
    m_customView = std::move(view);
    installSubviews();
    if (m_customView)
        addSubview(m_customView);
    setNeedsLayout();
}

void QXProgressHUDView::show(bool animated)
{
    installSubviews();
    // A timer left from an earlier delayed hide would otherwise close the HUD just shown.
    cancelDelayedHide();
    m_hiding = false;
    removeAllAnimations();
    if (animated)
        qx::View::animate(fadeDuration, [this] { setAlpha(1); });
    else
        setAlpha(1);
}

void QXProgressHUDView::hide(bool animated)
{
    cancelDelayedHide();
    if (m_hiding)
        return;
    // Set before the fade starts, so a second hide() returns early and HUDForView() passes this
    // HUD over.
    m_hiding = true;
    // Without a superview there is nothing on screen to fade, so the hide finishes at once.
    if (!animated || !superview()) {
        setAlpha(0);
        done();
        return;
    }
    qx::View::animate(
        fadeDuration, [this] { setAlpha(0); }, qx::weakLambda(this, [](QXProgressHUDView& self, bool) {
        self.done();
}));
}

void QXProgressHUDView::hide(bool animated, double afterDelay)
{
    // One timer at most is pending: a new delay replaces the old one.
    cancelDelayedHide();
    m_hideTimer = qx::RunLoop::main().postAfter(afterDelay, qx::weakLambda(this, [animated](QXProgressHUDView& self) {
        // The timer has fired, so its id is cleared before hide() would try to cancel it; zero
        // stands for no timer.
        self.m_hideTimer = 0;
        self.hide(animated);
    }));
}

void QXProgressHUDView::done()
{
    removeFromSuperview();
}

void QXProgressHUDView::cancelDelayedHide()
{
    if (m_hideTimer) {
        qx::RunLoop::main().cancel(m_hideTimer);
        m_hideTimer = 0;
    }
}

// The activity indicator, 37 by 37, above a label of 60 by 20 gives 60 by 61: the wider of the
// two, and both heights plus a gap of 4.
qx::Size QXProgressHUDView::contentSize() const
{
    qx::Size top;
    if (m_mode == Mode::Indeterminate)
        top = m_indicator->bounds().size;
    else if (m_customView)
        top = m_customView->bounds().size;
    qx::Size text;
    if (!m_labelText.empty()) {
        // Four margins: two inside the box and two outside it. A view 320 wide allows 240 of text,
        // so a box of 280. The max covers views narrower than 80.
        double maxWidth = std::max(0.0, bounds().width() - 4 * margin);
        text = m_label->sizeThatFits({ maxWidth, 0 });
        text.width = std::ceil(std::min(text.width, maxWidth));
        text.height = std::ceil(text.height);
    }
    // The gap counts only between two parts; layoutSubviews() adds the same 4 below the top view,
    // so the two values must change together.
    double spacing = (top.height > 0 && text.height > 0) ? 4 : 0;
    return { std::max(top.width, text.width), top.height + spacing + text.height };
}

// Content of 60 by 61 becomes 100 by 101 with margins, then 101 square. In a view of 320 by 480
// its origin rounds to 110, 190, which keeps the edges on whole points.
qx::Rect QXProgressHUDView::boxRect() const
{
    qx::Size content = contentSize();
    double width = content.width + 2 * margin;
    double height = content.height + 2 * margin;
    // A square box at least as tall as it is wide looks like the platform's own HUD.
    width = std::max(width, height);
    qx::Rect b = bounds();
    return { std::round(b.midX() - width / 2), std::round(b.midY() - height / 2), width, height };
}

void QXProgressHUDView::layoutSubviews()
{
    installSubviews();
    qx::Rect box = boxRect();
    qx::Size content = contentSize();
    double y = box.midY() - content.height / 2;
    // Null in custom mode while no custom view is set; the label then stands alone in the middle.
    std::shared_ptr<qx::View> top = m_mode == Mode::Indeterminate ? m_indicator : m_customView;
    m_indicator->setHidden(m_mode != Mode::Indeterminate);
    if (m_customView)
        m_customView->setHidden(m_mode != Mode::CustomView);
    if (top) {
        qx::Size size = top->bounds().size;
        top->setFrame({ box.midX() - size.width / 2, y, size.width, size.height });
        y += size.height + (m_labelText.empty() ? 0 : 4);
    }
    if (m_labelText.empty()) {
        m_label->setHidden(true);
        return;
    }
    m_label->setHidden(false);
    // What remains below the top view: 61 less 37 and 4 leaves 20. The width comes from the box,
    // so a box widened to a square gives the label more room than it was measured for.
    double textHeight = content.height - (y - (box.midY() - content.height / 2));
    double textWidth = std::max(0.0, box.width() - 2 * margin);
    m_label->setFrame({ box.midX() - textWidth / 2, y, textWidth, textHeight });
}

void QXProgressHUDView::draw(qx::GraphicsContext& context, const qx::Rect& bounds)
{
    if (s_drawingBackdrop)
        return;
    if (m_dimBackground) {
        qx::Point centre = bounds.center();
        // Half the diagonal, so the shade reaches full strength right at the corners: about 288
        // for 320 by 480.
        double radius = std::hypot(bounds.width(), bounds.height()) / 2;
        context.save();
        context.clipToRect(bounds);
        context.drawRadialGradient({ { 0, qx::Color::clearColor() }, { 1, qx::Color::fromWhite(0, 0.75) } }, centre, 0, centre, radius);
        context.restore();
    }
    qx::Rect box = boxRect();
    // The clip rounds the corners of both the picture and the veil, and lasts until restore().
    context.save();
    context.beginPath();
    context.addRoundedRect(box, cornerRadius);
    context.clip();
    // The box is frosted glass: what lies under it, blurred, under a grey veil that both the white
    // indicator and the black label read against.
    qx::Image backdrop = backdropImage(box);
    if (!backdrop.isNull())
        context.drawImage(backdrop, box);
    // With no picture beneath, the veil is nearly opaque, so the label does not have to be read
    // against the bare screen.
    context.fillRect(box, qx::Color::fromWhite(0.72, backdrop.isNull() ? 0.97 : 0.75));
    context.restore();
}

qx::Image QXProgressHUDView::backdropImage(const qx::Rect& box) const
{
    auto parent = superview();
    if (!parent || s_drawingBackdrop)
        return {};
    // The parent's picture includes this HUD, whose draw() would come back here without end if the
    // flag were not set around the rendering.
    s_drawingBackdrop = true;
    double scale = qx::Screen::mainScreen().scale();
    qx::Image under = qx::Renderer::imageOfView(*parent, scale);
    s_drawingBackdrop = false;
    qx::Rect inParent = convertRectTo(box, parent.get());
    // The picture starts at the parent's bounds origin, which is not zero when the parent is
    // scrolled: with bounds starting at y 100, a box at y 290 lies at 190 in the picture.
    inParent.origin.x -= parent->bounds().x();
    inParent.origin.y -= parent->bounds().y();
    qx::Image region = under.cropped(inParent);
    if (region.isNull())
        return {};
    return qx::Blur::blurredImage(region, 10, 3);
}

std::string QXProgressHUDView::description() const
{
    return qx::View::description() + " mode=" + (m_mode == Mode::Indeterminate ? "activity" : "custom") + " label=\"" + m_labelText + "\"";
}
