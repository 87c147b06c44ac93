#pragma once

#include "platform/media/ZBarImageScanner.h"

#include <vector>

namespace qx {

class Image;

// The still-image reader: scans one picture with its own scanner.
class ZBarReaderController {
public:
    ZBarImageScanner& scanner() { return m_scanner; }
    std::vector<ZBarSymbol> scanImage(const Image& image) const { return m_scanner.scanImage(image); }

private:
    ZBarImageScanner m_scanner;
};

} // namespace qx
