#pragma once

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Geometry.h"

#include <memory>
#include <string_view>

namespace qx {

class GraphicsContext;

enum class TextAlignment {
    Left,
    Center,
    Right,
    Justified,
    Natural,
};

enum class LineBreakMode {
    WordWrap, // Breaks between words, and inside a word only when it is wider than a line.
    CharWrap, // Breaks between any two characters.
    Clip, // One line per paragraph, cut at the edge.
    TruncatingHead,
    TruncatingTail,
    TruncatingMiddle,
};

// The paragraph settings and the base attributes of a text, as a label holds them.
struct TextStyle {
    Font font;
    Color color { Color::blackColor() };
    TextAlignment alignment { TextAlignment::Left };
    LineBreakMode lineBreakMode { LineBreakMode::WordWrap };
    // The most lines shown; 0 means any number.
    int numberOfLines { 0 };
    // Extra space between lines, in points.
    double lineSpacing { 0 };
};

// Text laid out in lines within a bounding size, ready to be measured and drawn. A layout belongs
// to the thread that made it (Pango's font caches are per thread); any thread may make its own. Widths and
// heights are in points and fractional; callers that need whole points round up.
//
// Lines wrap at the bounding width (an infinite or zero width does not wrap). A bounding height
// keeps only the lines that fit whole (always at least one), as does numberOfLines; with a
// truncating break mode the last line kept ends in an ellipsis when text was left out.
class TextLayout {
public:
    static constexpr double unbounded = 3.4028234663852886e+38;

    TextLayout(std::string_view text, const TextStyle&, Size bounds = { unbounded, unbounded });
    TextLayout(const AttributedString&, const TextStyle&, Size bounds = { unbounded, unbounded });
    ~TextLayout();
    TextLayout(TextLayout&&) noexcept;
    TextLayout& operator=(TextLayout&&) noexcept;

    // The width of the widest line shown and the height of the lines shown. Empty text measures
    // as zero wide and one line high.
    Size size() const;
    int lineCount() const;
    // True when lines were left out or a line was cut short.
    bool isTruncated() const;
    // The distance from the top to the first line's baseline.
    double firstBaseline() const;
    const TextStyle& style() const;

    // Draws the lines from the rectangle's top, each aligned within the rectangle's width. Views
    // draw through GraphicsContext::drawText, which adds the context's shadow and skips drawing
    // under a collapsed transform.
    void draw(GraphicsContext&, const Rect&) const;

    // The size the text needs in the font within the bounds, several lines allowed.
    static Size measure(std::string_view text, const Font&, Size bounds = { unbounded, unbounded },
        LineBreakMode = LineBreakMode::WordWrap);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace qx
