/*
 * Scans the frame a reader handed over a second time and mends the first code's text; info.results
 * is not consulted.
 */
#include "platform/media/ZBarReaderResult.h"

#include "platform/base/TextEncoding.h"
#include "platform/media/ZBarReaderController.h"
#include "platform/media/ZBarReaderDelegate.h"

namespace qx::ZBarReaderResult {

std::string rereadShiftJISAsUTF8(std::string_view text)
{
    auto bytes = TextEncoding::encode(text, TextEncoding::Encoding::ShiftJIS);
    // The text "ﾃｩ" encodes to the bytes C3 A9, which are valid UTF-8, so it comes back as "é".
    if (!bytes || !TextEncoding::isValidUTF8(*bytes))
        return std::string(text);
    return *bytes;
}

std::string textOfFirstSymbol(const ZBarReaderInfo& info)
{
    ZBarReaderController still;
    auto symbols = still.scanImage(info.originalImage);
    if (symbols.empty())
        return {};
    return rereadShiftJISAsUTF8(symbols.front().data);
}

} // namespace qx::ZBarReaderResult
