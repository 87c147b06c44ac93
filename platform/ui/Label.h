#pragma once

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace qx {

// Text in a rectangle: one line by default, more when numberOfLines allows (0: any number),
// vertically centred, cut with an ellipsis at the end when it does not fit. Measuring and drawing
// go through the same text layout, so what sizeThatFits promises is what is drawn.
class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);
    ~Label() override;

    std::string className() const override { return "Label"; }

    const std::string& text() const { return m_text; }
    void setText(std::string);
    // Attributed text takes the place of the plain text while it is set.
    const std::optional<AttributedString>& attributedText() const { return m_attributedText; }
    void setAttributedText(std::optional<AttributedString>);
    const Font& font() const { return m_style.font; }
    void setFont(const Font&);
    Color textColor() const { return m_style.color; }
    void setTextColor(const Color&);
    Color highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(const Color& color) { m_highlightedTextColor = color; }
    TextAlignment textAlignment() const { return m_style.alignment; }
    void setTextAlignment(TextAlignment);
    int numberOfLines() const { return m_style.numberOfLines; }
    void setNumberOfLines(int);
    LineBreakMode lineBreakMode() const { return m_style.lineBreakMode; }
    void setLineBreakMode(LineBreakMode);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool adjusts)
    {
        m_adjustsFontSize = adjusts;
        invalidateText();
    }
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double factor)
    {
        m_minimumScaleFactor = factor;
        invalidateText();
    }
    double preferredMaxLayoutWidth() const { return m_preferredMaxLayoutWidth; }
    void setPreferredMaxLayoutWidth(double width) { m_preferredMaxLayoutWidth = width; }

    // The size the text needs within the given size (its width wraps; numberOfLines limits).
    Size sizeThatFits(const Size&) const override;
    // Where the text goes in the bounds: the platform puts a rectangle of the text's size at the
    // origin of the bounds; drawTextInRect then centres it vertically. A line taller than the
    // rectangle is centred on it too, reaching past it above and below alike, as the platform draws
    // it: a label framed lower than its font's line never hangs its text into what lies under it.
    virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
    virtual void drawTextInRect(GraphicsContext&, const Rect&);
    void draw(GraphicsContext&, const Rect&) override;
    Rect paintExtent() const override;

    // The laid-out text for a width and height, cached while text and style stay the same. The
    // last two sizes asked for are kept: measuring the text in the bounds and drawing it in the
    // rectangle it needs are two sizes, and a frame asks for both.
    const TextLayout& layoutForSize(const Size&) const;
    TextStyle textStyle() const;

    std::string visibleText() const override { return m_text; }
    std::string description() const override;

private:
    void invalidateText();

    std::string m_text;
    std::optional<AttributedString> m_attributedText;
    TextStyle m_style;
    Color m_highlightedTextColor { Color::clearColor() };
    double m_minimumScaleFactor { 0 };
    double m_preferredMaxLayoutWidth { 0 };
    bool m_enabled { true };
    bool m_highlighted { false };
    bool m_adjustsFontSize { false };
    struct CachedLayout {
        std::unique_ptr<TextLayout> layout;
        Size size;
        double width { 0 };
    };
    mutable CachedLayout m_cachedLayouts[2];
};

} // namespace qx
