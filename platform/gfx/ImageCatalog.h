#pragma once

#include "platform/gfx/Image.h"

#include <string_view>

namespace qx {

// The app's pictures by name, as screens ask for them ("icon_delete_red", "pick_bg.png"). They are
// looked up in the bundle's "images" folder: first a drawing "<name>.svg", drawn at the scale
// asked for when its pixels are first needed, then "<name>@2x.png", "<name>.png" and "<name>.jpg".
// A drawing the build drew beforehand at that scale is read from its PNG instead (see
// predrawnFolderName). A name may carry its own extension. Pictures are kept once found, so every screen shares one
// copy; a name that is not there gives the null image, as the platform gives none.
class ImageCatalog {
public:
    static Image named(std::string_view name, double scale = 2.0);
    // The folder of the generated resources where the build keeps the drawings it made beforehand
    // (named by Image::predrawnName); a drawing found there is decoded instead of drawn.
    static constexpr const char* predrawnFolderName = "predrawn";
    // Forgets the kept pictures, for tests that change the resources folder.
    static void clearCache();
};

} // namespace qx
