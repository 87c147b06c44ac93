// Images arrive from servers (attachments, portraits, head pictures): decoding any bytes must
// either give an image or fail with a reason, and a decoded image must encode again.

#include "platform/gfx/Image.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    qx::Image image = qx::Image::decode(std::span<const uint8_t>(data, size), 1.0, &error);
    if (image.isNull()) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0)
        std::abort();
    if (image.pixelWidth() * image.pixelHeight() <= 512 * 512 && image.pngData().empty())
        std::abort();
    return 0;
}
