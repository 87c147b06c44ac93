#include "platform/base/UUID.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <random>

namespace qx {

namespace {

    constexpr char digits[] = "0123456789ABCDEF";

    // Where the dashes sit in the text form.
    bool isDashAt(size_t index)
    {
        return index == 8 || index == 13 || index == 18 || index == 23;
    }

    int hexValue(char character)
    {
        if (character >= '0' && character <= '9')
            return character - '0';
        if (character >= 'a' && character <= 'f')
            return character - 'a' + 10;
        if (character >= 'A' && character <= 'F')
            return character - 'A' + 10;
        return -1;
    }

} // namespace

// The bytes come from the kernel's generator, which is what libuuid's random identifiers use too; no
// library is loaded for them at start.
UUID::UUID()
{
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t count = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (count > 0)
            filled += static_cast<size_t>(count);
        else if (count < 0 && errno != EINTR)
            break;
    }
    // A kernel without the call: the C++ library's source reads the same generator another way.
    if (filled < sizeof bytes) {
        std::random_device source;
        for (; filled < sizeof bytes; ++filled)
            bytes[filled] = static_cast<uint8_t>(source());
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    m_text.reserve(36);
    for (size_t i = 0; i < sizeof bytes; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            m_text += '-';
        m_text += digits[bytes[i] >> 4];
        m_text += digits[bytes[i] & 0x0F];
    }
}

std::optional<UUID> UUID::fromString(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    std::string upper(36, '-');
    for (size_t i = 0; i < text.size(); ++i) {
        if (isDashAt(i)) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        int value = hexValue(text[i]);
        if (value < 0)
            return std::nullopt;
        upper[i] = digits[value];
    }
    return UUID(std::move(upper));
}

} // namespace qx
