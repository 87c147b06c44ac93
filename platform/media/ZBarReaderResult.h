#pragma once

#include <string>
#include <string_view>

namespace qx {

struct ZBarReaderInfo;

// What the readers' users make of a result: the frame the camera reader handed over is scanned
// once more with the still-image reader, and the first code's text is re-read.
namespace ZBarReaderResult {

// zbar reads the bytes of a code whose text is UTF-8 as Shift_JIS when they look like it. Such a
// text is turned back into its Shift_JIS bytes and read as UTF-8. A text that has no Shift_JIS form
// is kept, and so is one whose bytes are not UTF-8 (a code that really was Shift_JIS).
std::string rereadShiftJISAsUTF8(std::string_view text);

// The re-read text of the first code in the frame, or the empty text when the still-image reader
// finds none.
std::string textOfFirstSymbol(const ZBarReaderInfo&);

} // namespace ZBarReaderResult

} // namespace qx
