#pragma once

#include <optional>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <vector>

typedef struct _cairo cairo_t;

namespace qx {

class Image;
class Path;
class TextLayout;

enum class LineCap {
    Butt,
    Round,
    Square,
};
enum class LineJoin {
    Miter,
    Round,
    Bevel,
};
enum class FillRule {
    Winding,
    EvenOdd,
};
// One colour of a gradient, at a location from 0 (start) to 1 (end).
struct GradientStop {
    double location;
    Color color;
};

// Normal draws over what is there; Copy replaces it (alpha included); Clear erases.
enum class BlendMode {
    Normal,
    Copy,
    Clear,
    Multiply,
};

// Drawing over a Cairo context, in points with the y axis pointing down. Colours, alpha and the
// shadow belong to the graphics state, so save() and restore() bring them back along with the
// transform, the clip and the line style.
class GraphicsContext {
public:
    // Takes a reference to the Cairo context.
    explicit GraphicsContext(cairo_t*);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    cairo_t* platformContext() const { return m_cairo; }

    void save();
    void restore();

    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);
    void concatCTM(const AffineTransform&);
    // The transform from user space to device pixels.
    AffineTransform ctm() const;
    void setCTM(const AffineTransform&);

    void setFillColor(const Color&);
    void setStrokeColor(const Color&);
    Color fillColor() const;
    Color strokeColor() const;
    // Multiplies everything drawn.
    void setAlpha(double);
    double alpha() const;
    void setBlendMode(BlendMode);

    void setLineWidth(double);
    double lineWidth() const;
    void setLineCap(LineCap);
    void setLineJoin(LineJoin);
    void setMiterLimit(double);
    // Lengths of the dashes and gaps; an empty list draws solid lines.
    void setLineDash(const std::vector<double>& lengths, double phase = 0);

    // The current path, as in the platform's context functions.
    void beginPath();
    void moveTo(Point);
    void addLineTo(Point);
    void addCurveTo(Point control1, Point control2, Point end);
    void addQuadCurveTo(Point control, Point end);
    // clockwise is as the user sees it on the screen (the angle grows), as the platform's bezier
    // paths take it; the platform's context function in a flipped context takes the opposite flag.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addArcToPoint(Point p1, Point p2, double radius);
    void addRect(const Rect&);
    void addRoundedRect(const Rect&, double cornerRadius);
    void addEllipseInRect(const Rect&);
    void addPath(const Path&);
    void closePath();

    // These consume the current path.
    void fillPath(FillRule = FillRule::Winding);
    void strokePath();
    void fillAndStrokePath(FillRule = FillRule::Winding);
    // Intersects the clip with the current path.
    void clip(FillRule = FillRule::Winding);

    void fillRect(const Rect&);
    void fillRect(const Rect&, const Color&);
    void strokeRect(const Rect&);
    void fillEllipse(const Rect&);
    void strokeEllipse(const Rect&);
    // Makes the rectangle transparent.
    void clearRect(const Rect&);
    void clipToRect(const Rect&);
    Rect clipBounds() const;

    // Draws the image into the rectangle, honouring its stretch caps; images without caps are
    // scaled to fill the rectangle.
    void drawImage(const Image&, const Rect&);
    // Draws at the image's own size.
    void drawImage(const Image&, Point);
    // Draws the laid-out text with its first line's top at the rectangle's top, aligned within
    // its width and clipped to nothing: the layout's own width and line limits apply.
    void drawText(const TextLayout&, const Rect&);

    // Fill the clip with a gradient along the line from start to end (colours beyond the ends
    // continue the end colours), or between two circles.
    void drawLinearGradient(const std::vector<GradientStop>&, Point start, Point end);
    void drawRadialGradient(const std::vector<GradientStop>&, Point startCenter, double startRadius, Point endCenter, double endRadius);

    // Until changed or restored, everything drawn also casts a shadow moved by offset and softened
    // by blur (both in the user space in force when drawing), in the given colour. A positive
    // height moves the shadow down.
    void setShadow(Size offset, double blur, const Color&);
    void clearShadow();
    bool hasShadow() const;

    // Draws what follows into an offscreen layer that is composited with the alpha (and shadow)
    // on endTransparencyLayer.
    void beginTransparencyLayer(double alpha = 1.0);
    // The same for drawing that lies within the extent (in the current coordinates): the layer
    // covers only that part of the clip, where one over the whole clip would be megabytes of pixels
    // for a small view. What is drawn outside the extent is lost.
    void beginTransparencyLayer(double alpha, const Rect& extent);
    void endTransparencyLayer();

private:
    void openTransparencyLayer(double alpha, const Rect* extent);

    struct State {
        Color fillColor { Color::blackColor() };
        Color strokeColor { Color::blackColor() };
        double alpha { 1.0 };
        Size shadowOffset;
        double shadowBlur { 0 };
        Color shadowColor { Color::clearColor() };
        double layerAlpha { 1.0 };
        // Set by a transform that cannot be inverted: nothing draws until it is restored away.
        bool collapsed { false };
    };

    const State& state() const { return m_states.back(); }
    State& state() { return m_states.back(); }
    void setSourceColor(const Color&);
    // Runs the drawing, adding the shadow of what it draws when a shadow is set.
    template <typename Draw>
    // The shadow is worked out only where the drawing can be: within the clip and, when the caller
    // knows them, within the drawing's own extents (user space).
    void drawWithShadow(Draw&&, std::optional<Rect> extents = std::nullopt);
    void drawImageStretched(const Image&, const Rect&);

    cairo_t* m_cairo;
    std::vector<State> m_states;
    // The shadow in force outside each open transparency layer, applied when the layer ends.
    std::vector<State> m_layerShadows;
};

} // namespace qx
