#include "platform/base/PinyinInitials.h"

#include "platform/base/UnicodeServices.h"

// An inline macro that calls nothing of ICU's libraries.
#include <unicode/utf8.h>

namespace qx {

std::string pinyinInitials(std::string_view utf8)
{
    std::string result;
    int32_t length = static_cast<int32_t>(utf8.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 character;
        U8_NEXT(utf8.data(), offset, length, character);
        if (character >= 'a' && character <= 'z')
            result += static_cast<char>(character - 'a' + 'A');
        else if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9'))
            result += static_cast<char>(character);
        else if (character >= 0x4E00 && character <= 0x9FA6) {
            // The transliteration is ICU's, in the module loaded with the first Chinese character.
            auto* services = UnicodeServices::shared();
            result += services ? services->pinyinInitial(static_cast<char32_t>(character)) : '#';
        } else
            result += '#';
    }
    return result;
}

} // namespace qx
