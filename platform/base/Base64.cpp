/*
 * Codes Base64 with Nettle, in a buffer sized before the call.
 */
#include "platform/base/Base64.h"

#include <nettle/base64.h>

namespace qx {

std::string Base64::encode(std::string_view bytes)
{
    // Four characters for each started group of three bytes: 5 bytes give 8.
    std::string result(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    if (!bytes.empty())
        base64_encode_raw(result.data(), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    return result;
}

std::optional<std::string> Base64::decode(std::string_view text)
{
    // An upper bound; padding and white space yield no bytes, so the string is cut to the real
    // length below.
    std::string result(BASE64_DECODE_LENGTH(text.size()), '\0');
    base64_decode_ctx context;
    base64_decode_init(&context);
    size_t length = 0;
    if (!base64_decode_update(&context, &length, reinterpret_cast<uint8_t*>(result.data()), text.size(), text.data()))
        return std::nullopt;
    // Catches text that stops inside a group, which the update accepts.
    if (!base64_decode_final(&context))
        return std::nullopt;
    result.resize(length);
    return result;
}

} // namespace qx
