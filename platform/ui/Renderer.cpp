#include "platform/ui/Renderer.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Blur.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <cairo.h>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace qx {

namespace {

void addShape(GraphicsContext& context, const Rect& rect, double radius)
{
    context.beginPath();
    if (radius > 0)
        context.addRoundedRect(rect, std::min(radius, std::min(rect.width(), rect.height()) / 2));
    else
        context.addRect(rect);
}

// The area, given in a view's bounds coordinates, in the bounds coordinates of one of its subviews:
// the inverse of the placement renderSubview() draws the subview with.
Rect areaInSubview(const View& subview, const Rect& area)
{
    Rect bounds = subview.bounds();
    Point center = subview.center();
    AffineTransform transform = subview.transform();
    Rect local = area.offsetBy(-center.x, -center.y);
    if (!transform.isIdentity()) {
        // A transform that flattens the view has no inverse; such a view is simply drawn.
        if (!transform.isInvertible())
            return View::unboundedExtent();
        local = transform.inverted().apply(local);
    }
    return local.offsetBy(bounds.size.width / 2 + bounds.origin.x, bounds.size.height / 2 + bounds.origin.y);
}

// Whether drawing the view with its subtree can touch the area, given in the view's bounds
// coordinates. A view that does not clip may have subviews far outside its own bounds that still
// reach into the area, so only the whole subtree's extent decides; a clipping view cuts its
// subviews' area down to its bounds. The walk stops at the first part that reaches the area, so
// a view that is drawn costs one test.
bool mayPaintInto(const View& view, const Rect& area)
{
    if (view.isHidden() || view.alpha() <= 0)
        return false;
    if (view.paintExtent().intersects(area))
        return true;
    Rect inner = area;
    if (view.clipsToBounds()) {
        inner = area.intersection(view.bounds());
        if (inner.isEmpty())
            return false;
    }
    for (auto& subview : view.subviews()) {
        if (mayPaintInto(*subview, areaInSubview(*subview, inner)))
            return true;
    }
    return false;
}


// The placement of a subview's area, given in its bounds coordinates, in its superview's: the
// placement renderSubview() draws the subview with.
Rect areaInSuperview(const View& subview, const Rect& area)
{
    Rect bounds = subview.bounds();
    Point center = subview.center();
    Rect local = area.offsetBy(-bounds.size.width / 2 - bounds.origin.x, -bounds.size.height / 2 - bounds.origin.y);
    AffineTransform transform = subview.transform();
    if (!transform.isIdentity())
        local = transform.apply(local);
    return local.offsetBy(center.x, center.y);
}

// Where drawing the view with its subtree can paint, in the view's bounds coordinates: its own
// paint extent with those of the subviews that are drawn, cut to its bounds where it clips them.
Rect subtreePaintExtent(const View& view)
{
    Rect extent = view.paintExtent();
    Rect unbounded = View::unboundedExtent();
    if (extent.contains(unbounded))
        return unbounded;
    for (auto& subview : view.subviews()) {
        if (subview->isHidden() || subview->alpha() <= 0)
            continue;
        Rect reach = subtreePaintExtent(*subview);
        if (reach.contains(unbounded))
            reach = unbounded;
        else
            reach = areaInSuperview(*subview, reach);
        if (view.clipsToBounds())
            reach = reach.intersection(view.bounds());
        if (!reach.isNull() && !reach.isEmpty())
            extent = extent.united(reach);
    }
    return extent;
}

// The blurred shadow of a filled rectangle, the same pixels the context's own shadow gives, kept
// by size, corner radius, blur, colour and device scale: a list of cards with shadows blurs each
// kind of card once instead of once per card and frame.
struct ShadowPicture {
    Image image;
    double margin { 0 };
};

ShadowPicture shadowPicture(const Size& size, double radius, double blur, const Color& color, double deviceScale)
{
    using Key = std::tuple<double, double, double, double, double, double, double, double, double>;
    static std::map<Key, ShadowPicture> cache;
    Key key { size.width, size.height, radius, blur, color.red, color.green, color.blue, color.alpha, deviceScale };
    if (auto found = cache.find(key); found != cache.end())
        return found->second;
    int blurRadius = static_cast<int>(std::ceil(blur * deviceScale / 2));
    ShadowPicture picture;
    picture.margin = 3.0 * blurRadius / deviceScale;
    Size whole(size.width + 2 * picture.margin, size.height + 2 * picture.margin);
    if (whole.width * whole.height * deviceScale * deviceScale > 4e6)
        return picture;
    BitmapContext bitmap(whole, deviceScale);
    if (!bitmap.isValid())
        return picture;
    GraphicsContext& context = bitmap.context();
    context.setFillColor(color);
    addShape(context, Rect(picture.margin, picture.margin, size.width, size.height), radius);
    context.fillPath();
    cairo_surface_t* surface = cairo_get_target(context.platformContext());
    cairo_surface_flush(surface);
    if (blurRadius > 0)
        Blur::blurPixels(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
            cairo_image_surface_get_stride(surface), blurRadius, 3);
    cairo_surface_mark_dirty(surface);
    picture.image = bitmap.makeImage();
    if (cache.size() > 64)
        cache.clear();
    cache.emplace(key, picture);
    return picture;
}
// At a fractional drawing scale (1.65 pixels a point) a view's edges fall inside device pixels: two
// views that meet there each cover only part of the pixel, and what lies beneath shows through as a
// thin line. The rectangle is then moved to the nearest whole device pixels, keeping at least one
// pixel of a rectangle that has a size. At whole scales, and for turned or skewed drawing, it stays.
Rect snappedToPixels(const Rect& rect, const AffineTransform& ctm)
{
    auto whole = [](double value) { return std::abs(value - std::round(value)) < 1e-9; };
    if (ctm.b != 0 || ctm.c != 0 || ctm.a == 0 || ctm.d == 0 || (whole(ctm.a) && whole(ctm.d)) || rect.isNull() || rect.isEmpty())
        return rect;
    auto snap = [](double start, double end, double scale, double offset) {
        double first = std::round(start * scale + offset);
        double last = std::round(end * scale + offset);
        if (first == last)
            last = first + (scale > 0 ? 1 : -1);
        return std::pair { (first - offset) / scale, (last - offset) / scale };
    };
    Rect r = rect.standardized();
    auto [left, right] = snap(r.minX(), r.maxX(), ctm.a, ctm.tx);
    auto [top, bottom] = snap(r.minY(), r.maxY(), ctm.d, ctm.ty);
    return Rect(left, top, right - left, bottom - top).standardized();
}

} // namespace

void Renderer::renderContents(View& view, GraphicsContext& context)
{
    Rect bounds = view.bounds();
    Rect filled = snappedToPixels(bounds, context.ctm());
    double radius = view.cornerRadius();
    Color background = view.backgroundColor();

    ShadowPicture shadow;
    if (view.shadowOpacity() > 0 && !background.isClear()) {
        AffineTransform transform = context.ctm();
        // Only an unturned, unskewed drawing can take the kept picture.
        if (transform.b == 0 && transform.c == 0 && transform.a > 0 && transform.a == transform.d)
            shadow = shadowPicture(bounds.size, radius, view.shadowRadius(), view.shadowColor().withAlpha(view.shadowColor().alpha * view.shadowOpacity()), transform.a);
    }
    if (!shadow.image.isNull()) {
        Size offset = view.shadowOffset();
        double margin = shadow.margin;
        context.drawImage(shadow.image, Rect(bounds.x() - margin + offset.width, bounds.y() - margin + offset.height,
                                            bounds.width() + 2 * margin, bounds.height() + 2 * margin));
        context.setFillColor(background);
        addShape(context, filled, radius);
        context.fillPath();
    } else if (view.shadowOpacity() > 0 && !background.isClear()) {
        context.save();
        Size offset = view.shadowOffset();
        context.setShadow(offset, view.shadowRadius(), view.shadowColor().withAlpha(view.shadowColor().alpha * view.shadowOpacity()));
        context.setFillColor(background);
        addShape(context, bounds, radius);
        context.fillPath();
        context.restore();
    } else if (!background.isClear()) {
        context.setFillColor(background);
        addShape(context, filled, radius);
        context.fillPath();
    }

    context.save();
    if (view.clipsToBounds()) {
        addShape(context, filled, radius);
        context.clip();
    }
    if (view.needsDisplay()) {
        view.clearNeedsDisplay();
        view.viewWillDraw();
    }
    view.draw(context, bounds);
    Rect clip = context.clipBounds();
    for (auto& subview : view.subviews()) {
        // A subview whose drawing, subtree included, lies wholly outside what can be seen draws
        // nothing, so it is not visited: a long list or grid costs what its visible part costs.
        if (!clip.isNull() && !mayPaintInto(*subview, areaInSubview(*subview, clip)))
            continue;
        renderSubview(*subview, context);
    }
    view.drawOverlay(context, bounds);
    context.restore();

    double border = view.borderWidth();
    if (border > 0 && !view.borderColor().isClear()) {
        context.save();
        context.setStrokeColor(view.borderColor());
        context.setLineWidth(border);
        addShape(context, bounds.insetBy(border / 2, border / 2).isNull() ? bounds : bounds.insetBy(border / 2, border / 2),
            std::max(0.0, radius - border / 2));
        context.strokePath();
        context.restore();
    }
}

void Renderer::renderSubview(View& view, GraphicsContext& context)
{
    if (view.isHidden())
        return;
    double alpha = view.alpha();
    if (alpha <= 0)
        return;
    Rect bounds = view.bounds();
    Point center = view.center();
    context.save();
    context.translate(center.x, center.y);
    AffineTransform transform = view.transform();
    if (!transform.isIdentity())
        context.concatCTM(transform);
    context.translate(-bounds.size.width / 2 - bounds.origin.x, -bounds.size.height / 2 - bounds.origin.y);
    if (alpha < 1) {
        // The layer is made only as large as what the view and its subviews can paint, a point
        // wider for the anti-aliased edges, not the whole screen for a small fading picture.
        Rect extent = subtreePaintExtent(view);
        if (extent.contains(View::unboundedExtent()))
            context.beginTransparencyLayer(alpha);
        else
            context.beginTransparencyLayer(alpha, extent.insetBy(-1, -1));
        renderContents(view, context);
        context.endTransparencyLayer();
    } else {
        renderContents(view, context);
    }
    context.restore();
}

Image Renderer::imageOfView(View& view, double scale)
{
    Animator::shared().sample();
    if (scale <= 0)
        scale = Screen::mainScreen().scale();
    Rect bounds = view.bounds();
    BitmapContext bitmap(bounds.size, scale);
    if (!bitmap.isValid())
        return {};
    auto& context = bitmap.context();
    context.translate(-bounds.origin.x, -bounds.origin.y);
    if (view.alpha() < 1) {
        context.beginTransparencyLayer(view.alpha());
        renderContents(view, context);
        context.endTransparencyLayer();
    } else {
        renderContents(view, context);
    }
    return std::move(bitmap).takeImage();
}

bool Renderer::writeSnapshot(View& view, const std::filesystem::path& path, double scale)
{
    Image image = imageOfView(view, scale);
    return image && image.writePNG(path);
}

} // namespace qx
