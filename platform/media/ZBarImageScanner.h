#pragma once

#include "platform/media/ZBarSymbol.h"

#include <vector>

namespace qx {

class Image;

// The code scanner under both readers: zbar's image scanner with zbar's default symbologies, each
// switchable, run over a picture turned to grey.
class ZBarImageScanner {
public:
    // zbar's numbering of the symbologies and settings that callers switch.
    static constexpr int symbologyNone = 0;
    static constexpr int symbologyI25 = 25;
    static constexpr int symbologyQRCode = 64;
    static constexpr int configEnable = 0;

    // One setting for one symbology (symbologyNone: for all), as zbar_image_scanner_set_config
    // takes it. Settings apply in the order given, over zbar's defaults.
    void setSymbology(int symbology, int config, int value);
    // The setting last given for a symbology, or -1 when none was given.
    int configFor(int symbology, int config) const;

    // The codes found in the picture, in zbar's order; none for the null image.
    std::vector<ZBarSymbol> scanImage(const Image&) const;

private:
    struct Setting {
        int symbology;
        int config;
        int value;
    };
    std::vector<Setting> m_settings;
};

} // namespace qx
