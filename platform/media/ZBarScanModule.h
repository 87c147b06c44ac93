#pragma once

// The code scanning module (libqx_zbar.so), loaded when the first picture is scanned, so that a run
// that reads no code never loads zbar and what it links (video capture, the message bus, X11's
// client). The module uses nothing of the program.

#include <cstddef>

extern "C" {

// A code found: zbar's symbology number, its name, and the code's bytes.
using QXZBarSymbolFound = void (*)(void* context, int symbology, const char* name, const char* data, size_t length);

// Scans a grey picture (one byte a pixel, rows without padding) after applying the settings in the
// order given (each three ints: symbology, setting, value, as zbar_image_scanner_set_config takes
// them); hands each code found to the callback in zbar's order.
using QXZBarScanGrey = void (*)(const unsigned char* grey, unsigned width, unsigned height, const int* settings,
    size_t settingCount, QXZBarSymbolFound, void* context);
}
