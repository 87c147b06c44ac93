/*
 * Draws shapes, images, text and gradients through a Cairo context, with shadows and transparency
 * layers on top of what Cairo offers. Cairo holds the transform, clip, path, line style and blend
 * operator, while a parallel stack of states holds colours, alpha, shadow and the collapsed flag,
 * so the two stacks must move together. Path calls gather an outline that a fill, stroke or clip
 * then uses up. Fills, strokes, images, text, gradients and finished layers pass through
 * drawWithShadow, which draws nothing in a collapsed state and otherwise puts any shadow beneath
 * the drawing.
 */
#include "platform/gfx/GraphicsContext.h"

#include "platform/gfx/Blur.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/TextLayout.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace qx {

namespace {

    // Both sides list the x results' and y results' factors in the same order (a is xx, b is yx, c
    // is xy, d is yy), so the six values pass straight across; ctm() reads them back in that
    // order.
    cairo_matrix_t toCairo(const AffineTransform& t)
    {
        cairo_matrix_t m;
        cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
        return m;
    }

    // Cairo carries each point through the transform in force as it is added, so a later change of
    // transform does not move points already in the path.
    void appendPath(cairo_t* cr, const Path& path)
    {
        for (const Path::Element& element : path.elements()) {
            switch (element.type) {
            case Path::ElementType::MoveTo:
                cairo_move_to(cr, element.points[0].x, element.points[0].y);
                break;
            case Path::ElementType::LineTo:
                cairo_line_to(cr, element.points[0].x, element.points[0].y);
                break;
            case Path::ElementType::CurveTo:
                cairo_curve_to(cr, element.points[0].x, element.points[0].y, element.points[1].x, element.points[1].y,
                    element.points[2].x, element.points[2].y);
                break;
            case Path::ElementType::Close:
                cairo_close_path(cr);
                break;
            }
        }
    }

    cairo_fill_rule_t toCairo(FillRule rule)
    {
        return rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
    }

    // The largest offscreen area a shadow may use; beyond it the shadow is left out rather than
    // allocating without bound.
    constexpr double maximumShadowPixels = 4096.0 * 4096.0;

    // Draws one part of a stretchable image: the source rectangle in pixels into the destination
    // rectangle in user space. A sub-surface with padded edges keeps the filter from blending in
    // pixels of the neighbouring parts.
    void drawImagePart(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh, const Rect& dest, double alpha)
    {
        // The size test is written as a negated "greater than" so that NaN fails it too. Stretched
        // images rely on this early return for their parts of zero size.
        if (!(sw > 0 && sh > 0 && dest.size.width > 0 && dest.size.height > 0) || !std::isfinite(dest.x()) || !std::isfinite(dest.y())
            || !std::isfinite(dest.size.width) || !std::isfinite(dest.size.height))
            return;
        cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
        cairo_save(cr);
        cairo_rectangle(cr, dest.x(), dest.y(), dest.size.width, dest.size.height);
        cairo_clip(cr);
        cairo_translate(cr, dest.x(), dest.y());
        // One source pixel becomes dest size over source size in user space: 40 pixels into 20
        // points scale by 0.5. The translation comes first, so the part's own origin lands on the
        // corner of the destination.
        cairo_scale(cr, dest.size.width / sw, dest.size.height / sh);
        cairo_set_source_surface(cr, part, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
        cairo_surface_destroy(part);
    }

    // A picture drawn at another size than its own is resampled on every draw, and shrinking with
    // the good filter is a convolution over every source pixel. A picture drawn twice running at
    // the same pixel size (a list's icons and row pictures, frame after frame) keeps a copy at that
    // size beside its pixels, made with the same filter, and later draws take the copy at one to
    // one. The first draw at a size only notes it, so a picture whose size changes every frame (a
    // zoom) is not resampled twice per frame.
    struct ResampledCopy {
        int width { 0 };
        int height { 0 };
        cairo_surface_t* surface { nullptr };
        ~ResampledCopy()
        {
            if (surface)
                cairo_surface_destroy(surface);
        }
    };

    cairo_user_data_key_t resampledCopyKey;
    // Pictures are shared between threads (one made on a worker, drawn on the main thread).
    std::mutex resampledCopyMutex;
    // 4,194,304 pixels, which is 16 MiB at the four bytes a pixel of the copy's format.
    constexpr double largestResampledCopy = 2048.0 * 2048.0;

    // The picture's pixels at the pixel size, or null when the picture should be drawn from its own
    // pixels. The caller owns the reference returned.
    cairo_surface_t* resampledCopy(cairo_surface_t* source, int width, int height)
    {
        // The lock is held through the resampling as well, so two threads drawing the same picture
        // cannot both make a copy or replace the note while the other reads it.
        std::lock_guard lock(resampledCopyMutex);
        auto* copy = static_cast<ResampledCopy*>(cairo_surface_get_user_data(source, &resampledCopyKey));
        if (copy && copy->width == width && copy->height == height && copy->surface)
            return cairo_surface_reference(copy->surface);
        // With a 100 pixel picture drawn at 40, the first call notes 40 and returns null, the
        // second makes the copy, and the third finds it above. Sizes that alternate between 40 and
        // 50 replace the note each time and never reach the copy.
        if (!copy || copy->width != width || copy->height != height) {
            auto* noted = new ResampledCopy { width, height, nullptr };
            // Cairo owns the note from here and deletes it when the picture goes or another note
            // takes its place, which drops the note's copy; a caller still drawing from that copy
            // holds its own reference. When Cairo refuses the note, ownership stays here.
            if (cairo_surface_set_user_data(source, &resampledCopyKey, noted, [](void* data) { delete static_cast<ResampledCopy*>(data); })
                != CAIRO_STATUS_SUCCESS)
                delete noted;
            return nullptr;
        }
        cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        // The note keeps its null surface, so the next draw at this size tries again while this
        // one uses the picture's own pixels.
        if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(made);
            return nullptr;
        }
        cairo_t* cr = cairo_create(made);
        cairo_scale(cr, width / static_cast<double>(cairo_image_surface_get_width(source)),
            height / static_cast<double>(cairo_image_surface_get_height(source)));
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(made);
        // The note keeps the first reference and the caller gets a second, so each side can let go
        // on its own.
        copy->surface = made;
        return cairo_surface_reference(made);
    }

} // namespace

GraphicsContext::GraphicsContext(cairo_t* cr)
    : m_cairo(cairo_reference(cr))
{
    // The stack starts with one state and restore() never removes the last, so state() has an
    // entry to return from the start.
    m_states.emplace_back();
}

GraphicsContext::~GraphicsContext()
{
    cairo_destroy(m_cairo);
}

void GraphicsContext::save()
{
    // The new state begins as a copy of the current one, collapsed flag included, so a save inside
    // a collapsed state still draws nothing.
    cairo_save(m_cairo);
    m_states.push_back(state());
}

void GraphicsContext::restore()
{
    // An unmatched restore would unbalance Cairo's own stack, so it is ignored.
    if (m_states.size() <= 1)
        return;
    cairo_restore(m_cairo);
    m_states.pop_back();
}

// Cairo stops drawing for good once it is handed a transform it cannot invert (a zero scale, or
// NaN from a bad frame). Such a transform draws nothing, as on the platform, so it is kept out of
// Cairo and marks the state as collapsed instead; restore() brings drawing back.
static bool isUsable(const AffineTransform& t)
{
    for (double v : { t.a, t.b, t.c, t.d, t.tx, t.ty }) {
        if (!std::isfinite(v))
            return false;
    }
    // A tiny scale can have a nonzero determinant whose reciprocal overflows: 1e-155 both ways
    // gives 1e-310, and one divided by that is infinite.
    return t.isInvertible() && std::isfinite(1 / t.determinant());
}

void GraphicsContext::translate(double dx, double dy)
{
    concatCTM(AffineTransform::translation(dx, dy));
}

void GraphicsContext::scale(double sx, double sy)
{
    concatCTM(AffineTransform::scale(sx, sy));
}

void GraphicsContext::rotate(double radians)
{
    if (!std::isfinite(radians)) {
        state().collapsed = true;
        return;
    }
    concatCTM(AffineTransform::rotation(radians));
}

void GraphicsContext::concatCTM(const AffineTransform& transform)
{
    // The step and its product with the current transform are both tested, since two usable scales
    // can multiply to one that is not. On failure Cairo keeps its last good transform and only the
    // flag changes; further steps do not clear it.
    if (!isUsable(transform) || !isUsable(transform.concatenated(ctm()))) {
        state().collapsed = true;
        return;
    }
    cairo_matrix_t m = toCairo(transform);
    cairo_transform(m_cairo, &m);
}

AffineTransform GraphicsContext::ctm() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cairo, &m);
    return { m.xx, m.yx, m.xy, m.yy, m.x0, m.y0 };
}

void GraphicsContext::setCTM(const AffineTransform& transform)
{
    if (!isUsable(transform)) {
        state().collapsed = true;
        return;
    }
    // A whole new transform does not depend on the one that failed, so drawing can resume here
    // without a restore().
    state().collapsed = false;
    cairo_matrix_t m = toCairo(transform);
    cairo_set_matrix(m_cairo, &m);
}

void GraphicsContext::setFillColor(const Color& color)
{
    state().fillColor = color;
}

void GraphicsContext::setStrokeColor(const Color& color)
{
    state().strokeColor = color;
}

Color GraphicsContext::fillColor() const
{
    return state().fillColor;
}

Color GraphicsContext::strokeColor() const
{
    return state().strokeColor;
}

void GraphicsContext::setAlpha(double alpha)
{
    // Values outside the range take the nearer end, so 1.5 becomes 1. This alpha multiplies the
    // alpha of each colour or image when it is drawn, so changing it does not affect what is
    // already on the surface.
    state().alpha = std::clamp(alpha, 0.0, 1.0);
}

double GraphicsContext::alpha() const
{
    return state().alpha;
}

void GraphicsContext::setBlendMode(BlendMode mode)
{
    // The operator lives in Cairo's state, so it is saved and restored with the transform and
    // clip.
    switch (mode) {
    case BlendMode::Normal:
        cairo_set_operator(m_cairo, CAIRO_OPERATOR_OVER);
        break;
    case BlendMode::Copy:
        cairo_set_operator(m_cairo, CAIRO_OPERATOR_SOURCE);
        break;
    case BlendMode::Clear:
        cairo_set_operator(m_cairo, CAIRO_OPERATOR_CLEAR);
        break;
    case BlendMode::Multiply:
        cairo_set_operator(m_cairo, CAIRO_OPERATOR_MULTIPLY);
        break;
    }
}

void GraphicsContext::setLineWidth(double width)
{
    // A width that is not finite leaves the earlier one in place, while a negative one becomes 0.
    if (!std::isfinite(width))
        return;
    cairo_set_line_width(m_cairo, std::max(width, 0.0));
}

double GraphicsContext::lineWidth() const
{
    return cairo_get_line_width(m_cairo);
}

void GraphicsContext::setLineCap(LineCap cap)
{
    cairo_set_line_cap(m_cairo, cap == LineCap::Round ? CAIRO_LINE_CAP_ROUND : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                                                      : CAIRO_LINE_CAP_BUTT);
}

void GraphicsContext::setLineJoin(LineJoin join)
{
    cairo_set_line_join(m_cairo, join == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                                                           : CAIRO_LINE_JOIN_MITER);
}

void GraphicsContext::setMiterLimit(double limit)
{
    cairo_set_miter_limit(m_cairo, limit);
}

void GraphicsContext::setLineDash(const std::vector<double>& lengths, double phase)
{
    // Cairo puts the context into an error state for negative lengths or all-zero dashes; such a
    // pattern draws solid lines instead.
    bool usable = !lengths.empty() && std::all_of(lengths.begin(), lengths.end(), [](double v) { return v >= 0 && std::isfinite(v); })
        && std::any_of(lengths.begin(), lengths.end(), [](double v) { return v > 0; });
    // An empty list, {0, 0} and {4, -1} all end up here; {4, 0} is kept because one length is
    // positive.
    if (!usable) {
        cairo_set_dash(m_cairo, nullptr, 0, 0);
        return;
    }
    cairo_set_dash(m_cairo, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void GraphicsContext::beginPath()
{
    cairo_new_path(m_cairo);
}

void GraphicsContext::moveTo(Point p)
{
    cairo_move_to(m_cairo, p.x, p.y);
}

void GraphicsContext::addLineTo(Point p)
{
    cairo_line_to(m_cairo, p.x, p.y);
}

void GraphicsContext::addCurveTo(Point control1, Point control2, Point end)
{
    cairo_curve_to(m_cairo, control1.x, control1.y, control2.x, control2.y, end.x, end.y);
}

void GraphicsContext::addQuadCurveTo(Point control, Point end)
{
    Path path;
    double x = control.x, y = control.y;
    if (cairo_has_current_point(m_cairo))
        cairo_get_current_point(m_cairo, &x, &y);
    // The temporary path needs a start to work out its curve: Cairo's current point, or the
    // control point when there is none. Only the curve's three points go on to Cairo, so this move
    // does not break the outline being built.
    path.moveTo({ x, y });
    path.addQuadCurveTo(control, end);
    const auto& curve = path.elements().back();
    addCurveTo(curve.points[0], curve.points[1], curve.points[2]);
}

void GraphicsContext::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    Path path;
    if (cairo_has_current_point(m_cairo)) {
        double x, y;
        cairo_get_current_point(m_cairo, &x, &y);
        path.moveTo({ x, y });
    }
    // The temporary path knows nothing of Cairo's, which is why the current point was copied into
    // it first; with no current point it starts empty.
    path.addArc(center, radius, startAngle, endAngle, clockwise);
    appendPath(m_cairo, path);
}

void GraphicsContext::addArcToPoint(Point p1, Point p2, double radius)
{
    Path path;
    if (cairo_has_current_point(m_cairo)) {
        double x, y;
        cairo_get_current_point(m_cairo, &x, &y);
        path.moveTo({ x, y });
    }
    path.addArcToPoint(p1, p2, radius);
    appendPath(m_cairo, path);
}

void GraphicsContext::addRect(const Rect& rect)
{
    appendPath(m_cairo, Path::rect(rect));
}

void GraphicsContext::addRoundedRect(const Rect& rect, double cornerRadius)
{
    appendPath(m_cairo, Path::roundedRect(rect, cornerRadius));
}

void GraphicsContext::addEllipseInRect(const Rect& rect)
{
    appendPath(m_cairo, Path::ellipseInRect(rect));
}

void GraphicsContext::addPath(const Path& path)
{
    appendPath(m_cairo, path);
}

void GraphicsContext::closePath()
{
    if (cairo_has_current_point(m_cairo))
        cairo_close_path(m_cairo);
}

void GraphicsContext::setSourceColor(const Color& color)
{
    // The two alphas multiply, so a colour at 0.5 under a context alpha of 0.5 is painted at 0.25.
    // The product is taken here and not when the colour is set, so the order of setAlpha and
    // setFillColor does not matter.
    cairo_set_source_rgba(m_cairo, color.red, color.green, color.blue, color.alpha * state().alpha);
}

// Runs the drawing straight away when there is no shadow. Otherwise it records the drawing in a
// group, uses the group's alpha, blurred and tinted, as the shadow, and then paints the group
// itself on top. The extents are in user space and only narrow the area that is blurred; without
// them the whole clip, widened, is used.
template <typename Draw>
void GraphicsContext::drawWithShadow(Draw&& draw, std::optional<Rect> extents)
{
    if (state().collapsed || cairo_status(m_cairo) != CAIRO_STATUS_SUCCESS)
        return;
    if (!hasShadow()) {
        draw();
        return;
    }
    const State& current = state();
    // The group starts transparent, so it ends up holding this drawing alone and not what lies
    // beneath it.
    cairo_push_group(m_cairo);
    draw();
    cairo_pattern_t* drawn = cairo_pop_group(m_cairo);

    // Where the shadow can land: the clip, in device pixels, widened by the blur's reach and the
    // offset so that content outside the clip can still cast into it.
    double offsetX = current.shadowOffset.width, offsetY = current.shadowOffset.height;
    // The offset is turned into device pixels with the transform in force at the draw, not at
    // setShadow: an offset of 0, 3 under a scale of 2 becomes 0, 6.
    cairo_user_to_device_distance(m_cairo, &offsetX, &offsetY);
    AffineTransform transform = ctm();
    // The square root of the determinant's size is the average scale of the two axes. At a scale
    // of 2 the determinant is 4 and this gives 2, so a blur of 5 has a radius of 5 pixels.
    double deviceScale = std::sqrt(std::abs(transform.determinant()));
    int blurRadius = static_cast<int>(std::ceil(current.shadowBlur * deviceScale / 2));
    double x1, y1, x2, y2;
    cairo_clip_extents(m_cairo, &x1, &y1, &x2, &y2);
    Rect deviceClip = transform.apply(Rect(x1, y1, x2 - x1, y2 - y1));
    double margin = 3.0 * blurRadius;
    // The area is where the casting shape may be, so the clip moves against the offset. A clip
    // from 0 to 100 with an offset of 10 and a margin of 6 gives -16 to 96.
    Rect area = deviceClip.offsetBy(-offsetX, -offsetY).insetBy(-margin, -margin);
    // A small shape in a large clip (a card's shadow in a whole window) blurs only its own
    // neighbourhood, not the whole clip.
    if (extents)
        area = area.intersection(transform.apply(*extents).insetBy(-margin, -margin));
    // A bitmap needs whole pixels, and rounding outward keeps partly covered ones: -16.5 to 96.2
    // becomes -17 to 97, or 114 pixels.
    area = area.integral();
    // When the area is null, empty or too large only the shadow is skipped; the drawing is still
    // painted below.
    if (!area.isNull() && !area.isEmpty() && area.width() * area.height() <= maximumShadowPixels) {
        int width = static_cast<int>(area.width()), height = static_cast<int>(area.height());
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* maskContext = cairo_create(mask);
        // The mask's first pixel stands for the area's corner. The drawing's own transform is
        // applied after this shift, because the group pattern lands in its place only under the
        // transform it was popped with.
        cairo_translate(maskContext, -area.x(), -area.y());
        cairo_matrix_t m = toCairo(transform);
        cairo_transform(maskContext, &m);
        cairo_set_source(maskContext, drawn);
        cairo_paint(maskContext);
        cairo_destroy(maskContext);
        // Cairo must finish its pending drawing before the bytes are changed directly, and must be
        // told of the change afterwards.
        cairo_surface_flush(mask);
        if (blurRadius > 0)
            Blur::blurPixels(cairo_image_surface_get_data(mask), width, height, cairo_image_surface_get_stride(mask), blurRadius, 3);
        cairo_surface_mark_dirty(mask);

        cairo_save(m_cairo);
        // The area and the offset are already in device pixels, so the user transform must not be
        // applied to them again.
        cairo_identity_matrix(m_cairo);
        const Color& color = current.shadowColor;
        cairo_set_source_rgba(m_cairo, color.red, color.green, color.blue, color.alpha);
        // Only the mask's alpha counts here, so the drawing's colours do not tint the shadow, and
        // a half-transparent shape casts a shadow half as strong.
        cairo_mask_surface(m_cairo, mask, area.x() + offsetX, area.y() + offsetY);
        cairo_restore(m_cairo);
        cairo_surface_destroy(mask);
    }
    // The transform is again the one the group was popped with, so the picture falls exactly where
    // it was drawn, over its own shadow.
    cairo_set_source(m_cairo, drawn);
    cairo_paint(m_cairo);
    cairo_pattern_destroy(drawn);
}

void GraphicsContext::fillPath(FillRule rule)
{
    std::optional<Rect> extents;
    if (hasShadow()) {
        double x1, y1, x2, y2;
        // The rule is set before measuring because it decides which parts of an outline that
        // crosses itself are filled, and so how far the fill reaches.
        cairo_set_fill_rule(m_cairo, toCairo(rule));
        cairo_fill_extents(m_cairo, &x1, &y1, &x2, &y2);
        extents = Rect(x1, y1, x2 - x1, y2 - y1);
    }
    drawWithShadow([&] {
        setSourceColor(state().fillColor);
        cairo_set_fill_rule(m_cairo, toCairo(rule));
        cairo_fill_preserve(m_cairo);
    }, extents);
    // The fill inside keeps the path and this line drops it, so a collapsed state that drew
    // nothing still leaves no outline behind for the next shape.
    cairo_new_path(m_cairo);
}

void GraphicsContext::strokePath()
{
    // No extents are passed, so a stroke's shadow is worked out over the whole widened clip.
    drawWithShadow([&] {
        setSourceColor(state().strokeColor);
        cairo_stroke_preserve(m_cairo);
    });
    cairo_new_path(m_cairo);
}

void GraphicsContext::fillAndStrokePath(FillRule rule)
{
    // Fill and stroke share one call, so they cast a single shadow as one shape and the stroke's
    // shadow does not fall on the fill.
    drawWithShadow([&] {
        setSourceColor(state().fillColor);
        cairo_set_fill_rule(m_cairo, toCairo(rule));
        cairo_fill_preserve(m_cairo);
        setSourceColor(state().strokeColor);
        cairo_stroke_preserve(m_cairo);
    });
    cairo_new_path(m_cairo);
}

void GraphicsContext::clip(FillRule rule)
{
    cairo_set_fill_rule(m_cairo, toCairo(rule));
    // Cairo intersects this path with the clip in force and then clears the path. A clip can
    // therefore only shrink, until restore() brings back the earlier one.
    cairo_clip(m_cairo);
}

void GraphicsContext::fillRect(const Rect& rect)
{
    cairo_new_path(m_cairo);
    addRect(rect);
    fillPath();
}

void GraphicsContext::fillRect(const Rect& rect, const Color& color)
{
    // Only the colour is put aside, which avoids saving the whole state for one rectangle.
    Color saved = state().fillColor;
    state().fillColor = color;
    fillRect(rect);
    state().fillColor = saved;
}

void GraphicsContext::strokeRect(const Rect& rect)
{
    // Whatever path was being built is discarded. The line is centred on the edge, so a width of 2
    // reaches 1 beyond the rectangle.
    cairo_new_path(m_cairo);
    addRect(rect);
    strokePath();
}

void GraphicsContext::fillEllipse(const Rect& rect)
{
    cairo_new_path(m_cairo);
    addEllipseInRect(rect);
    fillPath();
}

void GraphicsContext::strokeEllipse(const Rect& rect)
{
    cairo_new_path(m_cairo);
    addEllipseInRect(rect);
    strokePath();
}

void GraphicsContext::clearRect(const Rect& rect)
{
    // Clearing does not go through drawWithShadow, so it casts no shadow and has to test the
    // collapsed flag itself. The save around it brings the blend operator back.
    if (state().collapsed)
        return;
    cairo_save(m_cairo);
    cairo_new_path(m_cairo);
    addRect(rect);
    cairo_set_operator(m_cairo, CAIRO_OPERATOR_CLEAR);
    cairo_fill(m_cairo);
    cairo_restore(m_cairo);
}

void GraphicsContext::clipToRect(const Rect& rect)
{
    cairo_new_path(m_cairo);
    addRect(rect);
    cairo_clip(m_cairo);
}

Rect GraphicsContext::clipBounds() const
{
    double x1, y1, x2, y2;
    cairo_clip_extents(m_cairo, &x1, &y1, &x2, &y2);
    // The bounds are in user space, so a clip 200 pixels wide reads as 100 under a scale of 2.
    return { x1, y1, x2 - x1, y2 - y1 };
}

void GraphicsContext::drawImage(const Image& image, Point origin)
{
    drawImage(image, Rect(origin, image.size()));
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect)
{
    if (image.isNull() || rect.isNull() || rect.isEmpty())
        return;
    // A negative size names the same area without mirroring the picture: 10, 0 with size -10 by 5
    // becomes 0, 0 with size 10 by 5.
    Rect dest = rect.standardized();
    drawWithShadow([&] {
        if (image.hasCaps()) {
            drawImageStretched(image, dest);
            return;
        }
        cairo_surface_t* source = image.platformSurface();
        int width = image.pixelWidth();
        int height = image.pixelHeight();
        cairo_surface_t* copy = nullptr;
        cairo_matrix_t m;
        cairo_get_matrix(m_cairo, &m);
        // Only without rotation, skew or flipping do the two scale factors alone give the size in
        // pixels. The copy's code also reads the source's width and height, which only an image
        // surface has.
        if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0 && cairo_surface_get_type(source) == CAIRO_SURFACE_TYPE_IMAGE) {
            double pixelsWide = dest.width() * m.xx;
            double pixelsHigh = dest.height() * m.yy;
            // A picture 100 pixels wide drawn into 20 points at a scale of 2 covers 40 pixels and
            // counts as resized. A difference below one pixel on both axes, such as 100.4 for 100,
            // draws from the picture itself.
            bool resized = std::fabs(pixelsWide - width) >= 1 || std::fabs(pixelsHigh - height) >= 1;
            if (resized && pixelsWide >= 1 && pixelsHigh >= 1 && pixelsWide * pixelsHigh <= largestResampledCopy)
                copy = resampledCopy(source, static_cast<int>(std::lround(pixelsWide)), static_cast<int>(std::lround(pixelsHigh)));
        }
        if (copy) {
            drawImagePart(m_cairo, copy, 0, 0, cairo_image_surface_get_width(copy), cairo_image_surface_get_height(copy), dest, state().alpha);
            // Gives back the reference that resampledCopy handed over; the picture's note still
            // holds its own.
            cairo_surface_destroy(copy);
            return;
        }
        drawImagePart(m_cairo, source, 0, 0, width, height, dest, state().alpha);
    });
}

// Cuts the image into three columns and three rows and draws the nine parts. The caller has
// already opened drawWithShadow, so the parts cast one shadow together.
void GraphicsContext::drawImageStretched(const Image& image, const Rect& dest)
{
    // Caps keep their size; the point after the left (top) cap is stretched, and the rest of the
    // image beyond it is the right (bottom) cap. A destination smaller than both caps shrinks the
    // caps in proportion.
    double scale = image.scale();
    Size size = image.size();
    auto axis = [](double cap, double length, double destLength, double out[3], double source[3]) {
        // An axis without a cap puts its whole length in the middle slot, so it stretches as a
        // plain image would; the two outer slots are zero and drawImagePart skips them.
        if (cap <= 0) {
            out[0] = 0;
            out[1] = destLength;
            out[2] = 0;
            source[0] = 0;
            source[1] = length;
            source[2] = 0;
            return;
        }
        // With a cap of 10 and a length of 21, the far cap is 10 and the middle 1. Drawn 50 long
        // this gives 10, 30 and 10; drawn 10 long the caps shrink by half to 5 and 5, and the
        // middle vanishes.
        double far = std::max(0.0, length - cap - 1);
        double middle = length - cap - far;
        source[0] = cap;
        source[1] = middle;
        source[2] = far;
        double caps = cap + far;
        if (destLength < caps) {
            double shrink = caps > 0 ? destLength / caps : 0;
            out[0] = cap * shrink;
            out[1] = 0;
            out[2] = far * shrink;
        } else {
            out[0] = cap;
            out[1] = destLength - caps;
            out[2] = far;
        }
    };
    double destW[3], srcW[3], destH[3], srcH[3];
    axis(image.leftCapWidth(), size.width, dest.width(), destW, srcW);
    axis(image.topCapHeight(), size.height, dest.height(), destH, srcH);
    double sy = 0, dy = dest.y();
    for (int row = 0; row < 3; ++row) {
        double sx = 0, dx = dest.x();
        for (int column = 0; column < 3; ++column) {
            // Source positions are in points and are multiplied by the image's scale to reach
            // pixels, while the destination stays in points. The minimum keeps a part from reading
            // past the image's last pixel when a cap is larger than the image.
            drawImagePart(m_cairo, image.platformSurface(), sx * scale, sy * scale,
                std::min(srcW[column] * scale, image.pixelWidth() - sx * scale),
                std::min(srcH[row] * scale, image.pixelHeight() - sy * scale),
                Rect(dx, dy, destW[column], destH[row]), state().alpha);
            sx += srcW[column];
            dx += destW[column];
        }
        sy += srcH[row];
        dy += destH[row];
    }
}

void GraphicsContext::drawText(const TextLayout& layout, const Rect& rect)
{
    drawWithShadow([&] { layout.draw(*this, rect); });
}

// Takes over the pattern and destroys it. Painting covers the whole clip, with the end colours
// running on past both ends, so a caller that wants a gradient in a shape clips to that shape
// first.
static void paintGradient(GraphicsContext& context, cairo_pattern_t* pattern, const std::vector<GradientStop>& stops)
{
    for (const GradientStop& stop : stops)
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(stop.location, 0.0, 1.0), stop.color.red, stop.color.green, stop.color.blue, stop.color.alpha);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(context.platformContext(), pattern);
    cairo_paint_with_alpha(context.platformContext(), context.alpha());
    cairo_pattern_destroy(pattern);
}

void GraphicsContext::drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end)
{
    if (stops.empty())
        return;
    // The pattern is created inside the drawing step, so a collapsed state, which skips that step,
    // creates nothing that would need freeing.
    drawWithShadow([&] { paintGradient(*this, cairo_pattern_create_linear(start.x, start.y, end.x, end.y), stops); });
}

void GraphicsContext::drawRadialGradient(const std::vector<GradientStop>& stops, Point startCenter, double startRadius, Point endCenter, double endRadius)
{
    if (stops.empty())
        return;
    drawWithShadow([&] {
        paintGradient(*this, cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(startRadius, 0.0), endCenter.x, endCenter.y, std::max(endRadius, 0.0)), stops);
    });
}

void GraphicsContext::setShadow(Size offset, double blur, const Color& color)
{
    // The values are kept in user space and only turned into pixels at each draw. Whether there is
    // a shadow depends on the colour alone, so a clear colour switches it off whatever the offset
    // and blur.
    state().shadowOffset = offset;
    state().shadowBlur = std::max(blur, 0.0);
    state().shadowColor = color;
}

void GraphicsContext::clearShadow()
{
    state().shadowColor = Color::clearColor();
    state().shadowBlur = 0;
    state().shadowOffset = {};
}

bool GraphicsContext::hasShadow() const
{
    return !state().shadowColor.isClear();
}

void GraphicsContext::beginTransparencyLayer(double alpha)
{
    openTransparencyLayer(alpha, nullptr);
}

void GraphicsContext::beginTransparencyLayer(double alpha, const Rect& extent)
{
    openTransparencyLayer(alpha, &extent);
}

void GraphicsContext::openTransparencyLayer(double alpha, const Rect* extent)
{
    // The layer takes the shadow and alpha in force now and applies them when it ends; what is
    // drawn inside starts without them.
    State outer = state();
    save();
    State& inner = state();
    // A layer at 0.5 begun under an alpha of 0.5 is composited at 0.25. The contents start again
    // at 1, or the outer alpha would count twice.
    inner.layerAlpha = std::clamp(alpha, 0.0, 1.0) * outer.alpha;
    inner.alpha = 1.0;
    inner.shadowColor = Color::clearColor();
    m_layerShadows.push_back(outer);
    // The extent's clip is taken inside the layer's own saved state, so the layer is made only that
    // large and endTransparencyLayer composites it under the clip that was in force before.
    if (extent)
        clipToRect(*extent);
    // The group opens after save(), so ending must pop it before restore(). Each save made inside
    // the layer needs its own restore before the layer ends, since the pop and the layer's alpha
    // both expect the layer's state on top.
    cairo_push_group(m_cairo);
}

void GraphicsContext::endTransparencyLayer()
{
    // The list has one entry for each open layer, so an end without a begin is ignored before it
    // can put Cairo into an error state.
    if (m_layerShadows.empty())
        return;
    cairo_pattern_t* layer = cairo_pop_group(m_cairo);
    // The alpha belongs to the layer's own state, so it is read before restore() discards that
    // state.
    double layerAlpha = state().layerAlpha;
    restore();
    State saved = state();
    State& outer = state();
    outer.shadowOffset = m_layerShadows.back().shadowOffset;
    outer.shadowBlur = m_layerShadows.back().shadowBlur;
    outer.shadowColor = m_layerShadows.back().shadowColor;
    m_layerShadows.pop_back();
    // The layer is painted as one picture. Overlapping shapes inside it do not show through each
    // other at a reduced alpha, and together they cast one shadow.
    drawWithShadow([&] {
        cairo_set_source(m_cairo, layer);
        cairo_paint_with_alpha(m_cairo, layerAlpha);
    });
    // Undoes the shadow fields set above for the compositing, leaving the state as restore() gave
    // it.
    state() = saved;
    cairo_pattern_destroy(layer);
}

} // namespace qx
