#include "platform/ui/Label.h"

#include "platform/gfx/GraphicsContext.h"

#include <cmath>

namespace qx {

Label::Label()
    : Label(Rect())
{
}

Label::Label(const Rect& frame)
    : View(frame)
{
    m_style.numberOfLines = 1;
    m_style.lineBreakMode = LineBreakMode::TruncatingTail;
    m_style.color = Color::blackColor();
    setUserInteractionEnabled(false);
    setOpaque(false);
}

Label::~Label() = default;

void Label::invalidateText()
{
    for (auto& cached : m_cachedLayouts)
        cached.layout.reset();
    setNeedsDisplay();
    if (auto parent = superview())
        parent->subviewContentDidChange(*this);
}

// A setter given what the label already shows keeps its laid-out text: a reused list cell sets
// the same fonts and colours, and often the same texts, on every row.
void Label::setText(std::string text)
{
    if (!m_attributedText && m_text == text)
        return;
    m_text = std::move(text);
    m_attributedText.reset();
    invalidateText();
}

void Label::setAttributedText(std::optional<AttributedString> text)
{
    // No attributed text clears the plain text too, so only the same styled text is kept as it is.
    if (text && m_attributedText == text)
        return;
    m_attributedText = std::move(text);
    m_text = m_attributedText ? m_attributedText->string() : std::string();
    invalidateText();
}

void Label::setFont(const Font& font)
{
    if (m_style.font == font)
        return;
    m_style.font = font;
    invalidateText();
}

void Label::setTextColor(const Color& color)
{
    if (m_style.color == color)
        return;
    m_style.color = color;
    invalidateText();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    if (m_style.alignment == alignment)
        return;
    m_style.alignment = alignment;
    invalidateText();
}

void Label::setNumberOfLines(int lines)
{
    m_style.numberOfLines = std::max(0, lines);
    invalidateText();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    if (m_style.lineBreakMode == mode)
        return;
    m_style.lineBreakMode = mode;
    invalidateText();
}

TextStyle Label::textStyle() const
{
    TextStyle style = m_style;
    // A one-line label that shrinks its text to fit gets the font size that fits the width, down
    // to the minimum scale.
    if (m_adjustsFontSize && m_style.numberOfLines == 1 && !m_text.empty() && bounds().width() > 0) {
        double natural = TextLayout::measure(m_text, m_style.font).width;
        if (natural > bounds().width()) {
            double factor = std::max(m_minimumScaleFactor, bounds().width() / natural);
            style.font = m_style.font.withSize(m_style.font.pointSize() * factor);
        }
    }
    if (m_highlighted && !m_highlightedTextColor.isClear())
        style.color = m_highlightedTextColor;
    if (!m_enabled)
        style.color = style.color.withAlpha(style.color.alpha * 0.44);
    return style;
}

const TextLayout& Label::layoutForSize(const Size& size) const
{
    double width = bounds().width();
    for (auto& cached : m_cachedLayouts) {
        if (cached.layout && cached.size == size && cached.width == width)
            return *cached.layout;
    }
    // The older entry makes way; the newer moves to the back.
    std::swap(m_cachedLayouts[0], m_cachedLayouts[1]);
    CachedLayout& made = m_cachedLayouts[1];
    TextStyle style = textStyle();
    if (m_attributedText)
        made.layout = std::make_unique<TextLayout>(*m_attributedText, style, size);
    else
        made.layout = std::make_unique<TextLayout>(m_text, style, size);
    made.size = size;
    made.width = width;
    return *made.layout;
}

Size Label::sizeThatFits(const Size& size) const
{
    if (m_text.empty())
        return { 0, 0 };
    double width = size.width > 0 ? size.width : TextLayout::unbounded;
    if (m_style.numberOfLines == 1)
        width = TextLayout::unbounded;
    TextLayout layout = m_attributedText ? TextLayout(*m_attributedText, m_style, { width, TextLayout::unbounded })
                                         : TextLayout(m_text, m_style, { width, TextLayout::unbounded });
    Size measured = layout.size();
    return { std::ceil(measured.width), std::ceil(measured.height) };
}

Rect Label::textRectForBounds(const Rect& rect, int numberOfLines) const
{
    if (m_text.empty())
        return { rect.origin, { 0, 0 } };
    Size measured;
    // The label's own line count and font lay the text out as drawing does, so the drawing's
    // cached layout answers; anything else is laid out afresh.
    if (numberOfLines == m_style.numberOfLines && !m_adjustsFontSize) {
        measured = layoutForSize(rect.size).size();
    } else {
        TextStyle style = m_style;
        style.numberOfLines = numberOfLines;
        TextLayout layout = m_attributedText ? TextLayout(*m_attributedText, style, rect.size) : TextLayout(m_text, style, rect.size);
        measured = layout.size();
    }
    return { rect.origin.x, rect.origin.y, std::min(rect.width(), std::ceil(measured.width)), std::min(rect.height(), std::ceil(measured.height)) };
}

void Label::drawTextInRect(GraphicsContext& context, const Rect& rect)
{
    if (m_text.empty())
        return;
    const TextLayout& layout = layoutForSize(rect.size);
    double height = layout.size().height;
    Rect target { rect.origin.x, rect.origin.y + (rect.height() - height) / 2, rect.width(), height };
    context.drawText(layout, target);
}

Rect Label::paintExtent() const
{
    Rect extent = View::paintExtent();
    if (m_text.empty())
        return extent;
    // Clipped lines and styled runs are as wide as their text; anything else is wrapped or
    // truncated to the width, and at least one line shows even in a bounds too low for it, so
    // twice the font's size covers a line below and glyphs reaching past their box.
    if (m_attributedText || m_style.lineBreakMode == LineBreakMode::Clip)
        return unboundedExtent();
    double reach = 2 * m_style.font.pointSize() + 2;
    return extent.insetBy(-reach, -reach);
}

void Label::draw(GraphicsContext& context, const Rect& rect)
{
    drawTextInRect(context, rect);
}

std::string Label::description() const
{
    return View::description() + " text=\"" + m_text + "\"";
}

} // namespace qx
