// The code scanning module: zbar is linked here only (see ZBarScanModule.h).

#include "platform/media/ZBarScanModule.h"

#include <memory>
#include <zbar.h>

// Makes a scanner and an image for each call, so settings don't carry over from one picture to the
// next. Both are released on every way out.
extern "C" [[gnu::visibility("default")]] void qx_zbar_scan_grey(const unsigned char* grey, unsigned width, unsigned height,
    const int* settings, size_t settingCount, QXZBarSymbolFound found, void* context)
{
    std::unique_ptr<zbar::zbar_image_scanner_t, decltype(&zbar::zbar_image_scanner_destroy)> scanner(
        zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
    for (size_t index = 0; index < settingCount; ++index) {
        // settingCount counts groups of three ints, not ints: the group at index 2 is settings[6]
        // to settings[8].
        const int* setting = settings + index * 3;
        zbar::zbar_image_scanner_set_config(scanner.get(), static_cast<zbar::zbar_symbol_type_t>(setting[0]),
            static_cast<zbar::zbar_config_t>(setting[1]), setting[2]);
    }
    std::unique_ptr<zbar::zbar_image_t, decltype(&zbar::zbar_image_destroy)> image(zbar::zbar_image_create(), zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image.get(), width, height);
    // With a null clean-up handler zbar doesn't free the pixels; they stay the caller's and must
    // last until the scan ends. Widening the width first makes the product an unsigned long.
    zbar::zbar_image_set_data(image.get(), grey, static_cast<unsigned long>(width) * height, nullptr);
    if (zbar::zbar_scan_image(scanner.get(), image.get()) <= 0)
        return;
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image.get()); symbol; symbol = zbar::zbar_symbol_next(symbol)) {
        zbar::zbar_symbol_type_t type = zbar::zbar_symbol_get_type(symbol);
        // The data belongs to the image, which is destroyed on return, so the callback must copy
        // what it keeps.
        found(context, static_cast<int>(type), zbar::zbar_get_symbol_name(type), zbar::zbar_symbol_get_data(symbol),
            zbar::zbar_symbol_get_data_length(symbol));
    }
}
