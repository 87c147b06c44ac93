/*
 * Shows icon characters inside Pango text as vector drawings. The work has two stages that meet
 * only in a Pango shape attribute: addShapes measures a box from the font and stores the code
 * point in the attribute, and renderShape takes both back when Pango draws the text and passes
 * them to drawIcon. A context must have gone through install before it draws such text, since that
 * is what connects renderShape to it.
 */
#include "platform/gfx/IconFont.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace qx {

namespace {

    bool isIconCodePoint(char32_t c)
    {
        // Both ends are included; the range is the Private Use Area of Unicode's basic plane, not
        // the supplementary ones.
        return c >= 0xE000 && c <= 0xF8FF;
    }

    // Draws the icon in the square (x, y, side) with the current source colour.
    void drawIcon(cairo_t* cr, char32_t codePoint, double x, double y, double side)
    {
        constexpr double pi = std::numbers::pi;
        double cx = x + side / 2, cy = y + side / 2;
        // A side of 24 gives a line of 2; below a side of 6 the minimum of 0.5 takes over.
        double line = std::max(side / 12, 0.5);
        cairo_set_line_width(cr, line);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // A stroke reaches half its width beyond the path, so the circle stays inside the square:
        // for a side of 24 the radius is 10 and the outer edge lies at 11 of 12.
        double r = side / 2 - line;
        switch (codePoint) {
        case IconFont::passedStep:
            cairo_arc(cr, cx, cy, r, 0, 2 * pi);
            cairo_stroke(cr);
            // cairo_stroke has cleared the path, so the tick is not joined to the circle.
            cairo_move_to(cr, x + side * 0.28, y + side * 0.52);
            cairo_line_to(cr, x + side * 0.44, y + side * 0.68);
            cairo_line_to(cr, x + side * 0.72, y + side * 0.36);
            cairo_stroke(cr);
            break;
        case IconFont::stepNotPassed:
            cairo_arc(cr, cx, cy, r, 0, 2 * pi);
            cairo_stroke(cr);
            cairo_move_to(cr, x + side * 0.35, y + side * 0.35);
            cairo_line_to(cr, x + side * 0.65, y + side * 0.65);
            cairo_move_to(cr, x + side * 0.65, y + side * 0.35);
            cairo_line_to(cr, x + side * 0.35, y + side * 0.65);
            cairo_stroke(cr);
            break;
        case IconFont::expanded:
            cairo_move_to(cr, x + side * 0.2, y + side * 0.35);
            cairo_line_to(cr, x + side * 0.8, y + side * 0.35);
            cairo_line_to(cr, cx, y + side * 0.7);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case IconFont::collapsed:
            cairo_move_to(cr, x + side * 0.35, y + side * 0.2);
            cairo_line_to(cr, x + side * 0.7, cy);
            cairo_line_to(cr, x + side * 0.35, y + side * 0.8);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case IconFont::time:
            cairo_arc(cr, cx, cy, r, 0, 2 * pi);
            cairo_stroke(cr);
            cairo_move_to(cr, cx, y + side * 0.25);
            cairo_line_to(cr, cx, cy);
            cairo_line_to(cr, x + side * 0.7, cy);
            cairo_stroke(cr);
            break;
        case IconFont::file:
            cairo_move_to(cr, x + side * 0.2, y + side * 0.1);
            cairo_line_to(cr, x + side * 0.6, y + side * 0.1);
            cairo_line_to(cr, x + side * 0.8, y + side * 0.3);
            cairo_line_to(cr, x + side * 0.8, y + side * 0.9);
            cairo_line_to(cr, x + side * 0.2, y + side * 0.9);
            cairo_close_path(cr);
            // Starts a second subpath for the folded corner, so one stroke draws it with the
            // outline.
            cairo_move_to(cr, x + side * 0.6, y + side * 0.1);
            cairo_line_to(cr, x + side * 0.6, y + side * 0.3);
            cairo_line_to(cr, x + side * 0.8, y + side * 0.3);
            cairo_stroke(cr);
            break;
        default:
            // An icon the app does not have shows as an empty box, as a missing glyph would.
            cairo_rectangle(cr, x + side * 0.15, y + side * 0.1, side * 0.7, side * 0.8);
            cairo_stroke(cr);
            break;
        }
    }

    void renderShape(cairo_t* cr, PangoAttrShape* shape, gboolean doPath, gpointer)
    {
        // Pango sets doPath when it only collects the text's outline; icons add nothing to it.
        if (doPath)
            return;
        auto codePoint = static_cast<char32_t>(reinterpret_cast<std::uintptr_t>(shape->data));
        double x, y;
        // The current point is the shape's origin on the baseline. It must be read before
        // cairo_new_path, which discards it.
        cairo_get_current_point(cr, &x, &y);
        const PangoRectangle& ink = shape->ink_rect;
        // The ink box is square, so its width serves as the side, converted from Pango units.
        double side = ink.width / static_cast<double>(PANGO_SCALE);
        cairo_save(cr);
        cairo_new_path(cr);
        drawIcon(cr, codePoint, x + ink.x / static_cast<double>(PANGO_SCALE), y + ink.y / static_cast<double>(PANGO_SCALE), side);
        cairo_restore(cr);
    }

} // namespace

void IconFont::addShapes(PangoAttrList* list, std::string_view text, const Font& baseFont, const std::vector<AttributedString::Run>& runs)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* p = begin; p < end;) {
        // Gives null for the last character, whose end is then the end of the text.
        const char* next = g_utf8_find_next_char(p, end);
        if (!next)
            next = end;
        auto codePoint = static_cast<char32_t>(g_utf8_get_char(p));
        if (isIconCodePoint(codePoint)) {
            std::size_t offset = static_cast<std::size_t>(p - begin);
            Font font = baseFont;
            for (const AttributedString::Run& run : runs) {
                // Runs are matched by byte offset, and where several with a font overlap, the last
                // in the list wins.
                if (run.attributes.font && offset >= run.start && offset < run.start + run.length)
                    font = *run.attributes.font;
            }
            if (font.isIconFont()) {
                int size = static_cast<int>(std::lround(font.pointSize() * PANGO_SCALE));
                int ascent = static_cast<int>(std::lround(font.ascender() * PANGO_SCALE));
                int height = static_cast<int>(std::lround(font.lineHeight() * PANGO_SCALE));
                PangoRectangle logical { 0, -ascent, size, height };
                // Centres the square in the line height. With size 16, ascent 15 and height 20,
                // the top is at -15 + 2 = -13, measured from the baseline with y downwards.
                PangoRectangle ink { 0, -ascent + (height - size) / 2, size, size };
                // The data pointer holds the code point itself, not an address, so no copy or
                // destroy function is given.
                PangoAttribute* attribute = pango_attr_shape_new_with_data(&ink, &logical,
                    reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(codePoint)), nullptr, nullptr);
                attribute->start_index = static_cast<guint>(offset);
                attribute->end_index = static_cast<guint>(next - begin);
                // The list takes ownership of the attribute.
                pango_attr_list_insert(list, attribute);
            }
        }
        p = next;
    }
}

void IconFont::install(PangoContext* context)
{
    pango_cairo_context_set_shape_renderer(context, renderShape, nullptr, nullptr);
}

} // namespace qx
