#pragma once

// Internal to the drawing layer: the Pango objects behind fonts and text layout. Only .cpp files
// of this folder include it, so Pango stays out of the public headers.

#include "platform/gfx/Font.h"

#include <pango/pangocairo.h>

namespace qx {

// This thread's Pango context: its own font map at 72 dots per inch (a point is a unit), no
// hinting and no rounding of glyph positions, so sizes do not depend on the scale drawn at, and
// Chinese as the language, so Han characters take their Simplified Chinese forms.
PangoContext* pangoContext();

// A new description of the font; the caller frees it with pango_font_description_free.
PangoFontDescription* createPangoFontDescription(const Font&);

} // namespace qx
