/*
 * Lays text out with Pango once, in the constructor, and keeps the result so that measuring and
 * drawing only read it. The constructor repairs the text, sets fonts and attributes, wraps, and
 * then settles how many lines are shown. When lines of the main layout are left out in a
 * truncating mode, the last line shown gets a second layout of its own. Drawing takes the first
 * mainLines lines from the main layout, then the second layout at lastLineTop, and aligns each
 * line itself.
 */
#include "platform/gfx/TextLayout.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/IconFont.h"
#include "platform/gfx/PangoSupport.h"

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

    // Pango counts in 1/1024 points, so 1536 units are 1.5 points.
    constexpr double toPoints(int pangoUnits)
    {
        return pangoUnits / static_cast<double>(PANGO_SCALE);
    }

    int toPango(double points)
    {
        return static_cast<int>(std::lround(points * PANGO_SCALE));
    }

    // Bounds this large (or not positive) do not constrain: callers pass the largest float for "no
    // limit", and Pango's widths are 32-bit integers in 1/1024 points.
    bool isBounded(double length)
    {
        // Lengths below 1e6 points stay below 1.024e9 Pango units, within a 32-bit integer.
        return std::isfinite(length) && length > 0 && length < 1e6;
    }

    // The range is in bytes of the UTF-8 text, with the end not included. The list takes over the
    // attribute, so callers must not free it.
    void insertAttribute(PangoAttrList* list, PangoAttribute* attribute, std::size_t start, std::size_t end)
    {
        attribute->start_index = static_cast<guint>(start);
        attribute->end_index = static_cast<guint>(end);
        pango_attr_list_insert(list, attribute);
    }

    // Channels from 0 to 1 become 16-bit values: 0.5 gives 32768. Alpha is raised to at least 1,
    // so a fully transparent run still carries an alpha attribute.
    void insertColor(PangoAttrList* list, const Color& color, std::size_t start, std::size_t end)
    {
        auto channel = [](double v) { return static_cast<guint16>(std::lround(v * 65535)); };
        insertAttribute(list, pango_attr_foreground_new(channel(color.red), channel(color.green), channel(color.blue)), start, end);
        insertAttribute(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(color.alpha))), start, end);
    }

    // Attributes the run leaves unset are not inserted, so the layout's font and the base colour
    // show through there.
    void insertAttributes(PangoAttrList* list, const TextAttributes& attributes, std::size_t start, std::size_t end)
    {
        if (attributes.font) {
            PangoFontDescription* description = createPangoFontDescription(*attributes.font);
            insertAttribute(list, pango_attr_font_desc_new(description), start, end);
            // The attribute holds its own copy of the description, so this one is freed here.
            pango_font_description_free(description);
        }
        if (attributes.color)
            insertColor(list, *attributes.color, start, end);
        if (attributes.underline) {
            PangoUnderline underline = *attributes.underline == UnderlineStyle::Single ? PANGO_UNDERLINE_SINGLE
                : *attributes.underline == UnderlineStyle::Double                      ? PANGO_UNDERLINE_DOUBLE
                                                                                       : PANGO_UNDERLINE_NONE;
            insertAttribute(list, pango_attr_underline_new(underline), start, end);
        }
    }

} // namespace

struct TextLayout::Impl {
    TextStyle style;
    PangoLayout* layout { nullptr };
    // When a truncated text goes on in a later paragraph, its last line shown is laid out alone
    // so that it can end in the ellipsis: Pango limits lines per paragraph, not in the whole.
    PangoLayout* lastLine { nullptr };
    // Lines taken from the main layout. It equals shownLines, or is one less when lastLine
    // supplies the final line, and so can be 0.
    int mainLines { 1 };
    double lastLineTop { 0 };
    int shownLines { 1 };
    bool truncated { false };
    Size size;
    double firstBaseline { 0 };
    // A fully transparent colour still has to lay out, so its alpha is kept apart: Pango treats
    // an alpha of 0 as "not set".
    bool invisible { false };

    ~Impl()
    {
        if (layout)
            g_object_unref(layout);
        if (lastLine)
            g_object_unref(lastLine);
    }
};

TextLayout::TextLayout(std::string_view text, const TextStyle& style, Size bounds)
    : TextLayout(AttributedString(std::string(text)), style, bounds)
{
}

TextLayout::TextLayout(const AttributedString& attributed, const TextStyle& style, Size bounds)
    : m_impl(std::make_unique<Impl>())
{
    Impl& impl = *m_impl;
    impl.style = style;
    impl.layout = pango_layout_new(pangoContext());
    PangoLayout* layout = impl.layout;

    // Pango needs valid UTF-8; broken bytes from outside become replacement characters instead
    // of cutting the text short. Attribute ranges are kept only when the text was valid.
    std::string text = attributed.string();
    bool valid = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
    if (!valid) {
        // A replacement character takes three bytes, so the repaired text can be longer than the
        // original and the runs' byte offsets would fall in the wrong places.
        gchar* repaired = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        text = repaired;
        g_free(repaired);
    }
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));

    PangoFontDescription* description = createPangoFontDescription(style.font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);

    PangoAttrList* attributes = pango_attr_list_new();
    // The base colour goes in first over the whole text, so that a run's own colour, inserted
    // later, takes precedence.
    insertColor(attributes, style.color, 0, text.size());
    if (valid) {
        for (const AttributedString::Run& run : attributed.runs())
            insertAttributes(attributes, run.attributes, run.start, run.start + run.length);
    }
    IconFont::addShapes(attributes, text, style.font, valid ? attributed.runs() : std::vector<AttributedString::Run> {});
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    impl.invisible = style.color.alpha == 0;

    pango_layout_set_spacing(layout, toPango(std::max(style.lineSpacing, 0.0)));
    // Lines are aligned in draw, because the rectangle drawn into may have another width than the
    // bounds used here.
    pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);

    bool boundedWidth = isBounded(bounds.width);
    bool boundedHeight = isBounded(bounds.height);
    bool truncating = style.lineBreakMode == LineBreakMode::TruncatingHead || style.lineBreakMode == LineBreakMode::TruncatingTail
        || style.lineBreakMode == LineBreakMode::TruncatingMiddle;
    // Without a width Pango breaks only at paragraph ends, which is how Clip and unbounded widths
    // get one line per paragraph.
    if (boundedWidth && style.lineBreakMode != LineBreakMode::Clip) {
        pango_layout_set_width(layout, toPango(bounds.width));
        pango_layout_set_wrap(layout, style.lineBreakMode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        if (style.alignment == TextAlignment::Justified)
            pango_layout_set_justify(layout, TRUE);
    }

    // Lines that fit: the line limit, and the lines whose bottom is within the bounding height.
    int totalLines = pango_layout_get_line_count(layout);
    // Counts lines from the top until one ends below the height. With line bottoms at 20, 40 and
    // 60, a height of 50 gives 2. The small tolerance keeps a line that ends exactly at the height
    // despite rounding, and the result is at least 1 even if nothing fits.
    auto linesWithin = [&](double height) {
        int fitting = 0;
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        do {
            int y0, y1;
            pango_layout_iter_get_line_yrange(iter, &y0, &y1);
            if (toPoints(y1) > height + 1e-6)
                break;
            ++fitting;
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        return std::max(fitting, 1);
    };
    int limit = totalLines;
    if (style.numberOfLines > 0)
        limit = std::min(limit, style.numberOfLines);
    if (boundedHeight)
        limit = std::min(limit, linesWithin(bounds.height));

    // An ellipsis needs a width to cut at. When the height is bounded, more than one line is
    // allowed and all lines fit, the layout is left as it is.
    if (truncating && boundedWidth && (limit < totalLines || style.numberOfLines == 1 || !boundedHeight)) {
        PangoEllipsizeMode mode = style.lineBreakMode == LineBreakMode::TruncatingHead ? PANGO_ELLIPSIZE_START
            : style.lineBreakMode == LineBreakMode::TruncatingMiddle                   ? PANGO_ELLIPSIZE_MIDDLE
                                                                                       : PANGO_ELLIPSIZE_END;
        pango_layout_set_ellipsize(layout, mode);
        // A negative height is a number of lines per paragraph. One paragraph of 5 lines with a
        // limit of 3 comes out as 3 lines, the last one ellipsized.
        pango_layout_set_height(layout, -limit);
        // Counted again because ellipsizing removes lines. Two paragraphs of 4 lines with a limit
        // of 3 now have 3 each, 6 in all, so lines are still left over and the block below handles
        // them.
        totalLines = pango_layout_get_line_count(layout);
        limit = std::min(limit, totalLines);
    }
    impl.shownLines = std::max(1, limit);
    // The first test catches lines not shown at all, the second text cut inside a line that is
    // shown.
    impl.truncated = limit < totalLines || pango_layout_is_ellipsized(layout);
    impl.mainLines = impl.shownLines;

    if (truncating && boundedWidth && impl.shownLines < pango_layout_get_line_count(layout)) {
        int lastIndex = impl.shownLines - 1;
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, lastIndex);
        auto start = static_cast<std::size_t>(line->start_index);
        // The rest of the line's paragraph, and an ellipsis when later paragraphs are left out;
        // Pango shortens it to the width when it is too long.
        std::size_t paragraphEnd = text.find_first_of("\r\n", start);
        std::string rest = text.substr(start, paragraphEnd == std::string::npos ? std::string::npos : paragraphEnd - start);
        // Text follows this paragraph, so the ellipsis is added even if the line itself is short
        // enough to fit.
        if (paragraphEnd != std::string::npos)
            rest += "\u2026";
        impl.lastLine = pango_layout_new(pangoContext());
        pango_layout_set_text(impl.lastLine, rest.data(), static_cast<int>(rest.size()));
        pango_layout_set_font_description(impl.lastLine, pango_layout_get_font_description(layout));
        PangoAttrList* shifted = pango_attr_list_copy(pango_layout_get_attributes(layout));
        // Removes the first bytes up to the line's start from the ranges: with a start of 100, an
        // attribute at byte 120 moves to 20. This is done on a copy, since the main layout still
        // uses its own list.
        pango_attr_list_update(shifted, 0, static_cast<int>(start), 0);
        pango_layout_set_attributes(impl.lastLine, shifted);
        pango_attr_list_unref(shifted);
        pango_layout_set_width(impl.lastLine, toPango(bounds.width));
        pango_layout_set_ellipsize(impl.lastLine, pango_layout_get_ellipsize(layout));
        // One line only, so whatever does not fit is ellipsized instead of wrapped.
        pango_layout_set_height(impl.lastLine, -1);
        // The main layout stops before this line; otherwise it would be drawn twice.
        impl.mainLines = lastIndex;
        impl.truncated = true;
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        // The iterator moves only forward one line at a time, so it is stepped to the last line
        // shown to read its top.
        for (int i = 0; i < lastIndex; ++i)
            pango_layout_iter_next_line(iter);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        impl.lastLineTop = toPoints(logical.y);
        pango_layout_iter_free(iter);
    }

    // The size of the lines shown: the widest line, and the bottom of the last line without the
    // spacing that would follow it.
    double width = 0, bottom = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    impl.firstBaseline = toPoints(pango_layout_iter_get_baseline(iter));
    // The width grows to the widest line, while the bottom is overwritten and ends as that of the
    // last line visited.
    for (int index = 0; index < impl.mainLines; ++index) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        width = std::max(width, toPoints(logical.width));
        bottom = toPoints(logical.y + logical.height);
        if (!pango_layout_iter_next_line(iter))
            break;
    }
    pango_layout_iter_free(iter);
    if (impl.lastLine) {
        PangoRectangle logical;
        pango_layout_get_extents(impl.lastLine, nullptr, &logical);
        width = std::max(width, toPoints(logical.width));
        bottom = impl.lastLineTop + toPoints(logical.height);
        // With a single line shown, the first baseline is that of the separate layout, whose top
        // is at 0 here.
        if (impl.mainLines == 0)
            impl.firstBaseline = toPoints(pango_layout_get_baseline(impl.lastLine));
    }
    impl.size = { width, bottom };
    // Pango gives an empty text a sliver of height; a label with no text is one line of its font.
    if (text.empty()) {
        impl.size = { 0, style.font.lineHeight() };
        impl.firstBaseline = style.font.ascender();
    }
}

// Defaulted here, where Impl is a complete type, as the unique_ptr needs to delete it.
TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

Size TextLayout::size() const
{
    return m_impl->size;
}

int TextLayout::lineCount() const
{
    return m_impl->shownLines;
}

bool TextLayout::isTruncated() const
{
    return m_impl->truncated;
}

double TextLayout::firstBaseline() const
{
    return m_impl->firstBaseline;
}

const TextStyle& TextLayout::style() const
{
    return m_impl->style;
}

// Uses the rectangle's left, top and width; its height neither clips nor moves the text.
void TextLayout::draw(GraphicsContext& context, const Rect& rect) const
{
    const Impl& impl = *m_impl;
    if (impl.invisible)
        return;
    cairo_t* cr = context.platformContext();
    double alpha = context.alpha();
    if (alpha <= 0)
        return;
    cairo_save(cr);
    // The text is drawn opaquely into a group and faded once as a whole, so overlapping glyphs and
    // underlines do not show darker where they meet.
    if (alpha < 1)
        cairo_push_group(cr);
    // In a rectangle 100 wide, a line of 60 starts at 20 when centred and at 40 when
    // right-aligned. A line wider than the rectangle gets a negative offset and sticks out on both
    // sides or on the left.
    auto showLine = [&](PangoLayoutLine* line, double lineWidth, double baseline) {
        double free = rect.width() - lineWidth;
        double offset = 0;
        switch (impl.style.alignment) {
        case TextAlignment::Center:
            offset = free / 2;
            break;
        case TextAlignment::Right:
            offset = free;
            break;
        case TextAlignment::Left:
        case TextAlignment::Justified:
        case TextAlignment::Natural:
            break;
        }
        // Pango draws a single line from the left end of its baseline, not from its top, hence the
        // baseline added to the top edge.
        cairo_move_to(cr, rect.minX() + offset, rect.minY() + baseline);
        pango_cairo_show_layout_line(cr, line);
    };
    PangoLayoutIter* iter = pango_layout_get_iter(impl.layout);
    for (int index = 0; index < impl.mainLines; ++index) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        showLine(pango_layout_iter_get_line_readonly(iter), toPoints(logical.width), toPoints(pango_layout_iter_get_baseline(iter)));
        if (!pango_layout_iter_next_line(iter))
            break;
    }
    pango_layout_iter_free(iter);
    if (impl.lastLine) {
        PangoRectangle logical;
        pango_layout_get_extents(impl.lastLine, nullptr, &logical);
        showLine(pango_layout_get_line_readonly(impl.lastLine, 0), toPoints(logical.width),
            impl.lastLineTop + toPoints(pango_layout_get_baseline(impl.lastLine)));
    }
    if (alpha < 1) {
        // The group becomes the source, and the restore below gives the caller's source back.
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

// Builds a full layout and drops it after reading the size; a caller that also draws the text
// saves work by keeping a TextLayout.
Size TextLayout::measure(std::string_view text, const Font& font, Size bounds, LineBreakMode mode)
{
    TextStyle style;
    style.font = font;
    style.lineBreakMode = mode;
    return TextLayout(text, style, bounds).size();
}

} // namespace qx
