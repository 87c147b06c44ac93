#pragma once

// Internal to the drawing layer. The app's icon font "icomoon" puts its icons at private-use code
// points; they are drawn here as vector shapes in the text's colour, so labels that show them as
// text lay out and draw them like any other character.

#include "platform/gfx/AttributedString.h"

#include <pango/pangocairo.h>

#include <string_view>
#include <vector>

namespace qx {

class IconFont {
public:
    static constexpr char32_t passedStep = 0xE600;
    static constexpr char32_t stepNotPassed = 0xE601;
    static constexpr char32_t expanded = 0xE602;
    static constexpr char32_t collapsed = 0xE603;
    static constexpr char32_t time = 0xE604;
    static constexpr char32_t file = 0xE606;

    // Marks every private-use character set in the icon font (the base font, or a run's) as a
    // shape of the font's size.
    static void addShapes(PangoAttrList*, std::string_view text, const Font& baseFont, const std::vector<AttributedString::Run>&);
    // Lets the context draw those shapes; done once for each Pango context.
    static void install(PangoContext*);
};

} // namespace qx
