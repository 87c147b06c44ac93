#pragma once

#include <string>

namespace qx {

// One code found in a picture: its symbology (zbar's numbering, 64 for QR codes, 25 for
// Interleaved 2 of 5) and its decoded text as zbar gives it.
struct ZBarSymbol {
    int type { 0 };
    std::string typeName;
    std::string data;
};

} // namespace qx
