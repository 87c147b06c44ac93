#include "platform/base/UUID.h"

#include <uuid/uuid.h>

namespace qx {

UUID::UUID()
{
    uuid_t bytes;
    uuid_generate_random(bytes);
    char text[37];
    uuid_unparse_upper(bytes, text);
    m_text = text;
}

std::optional<UUID> UUID::fromString(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    std::string copy(text);
    uuid_t bytes;
    if (uuid_parse(copy.c_str(), bytes) != 0)
        return std::nullopt;
    char upper[37];
    uuid_unparse_upper(bytes, upper);
    return UUID(std::string(upper));
}

} // namespace qx
