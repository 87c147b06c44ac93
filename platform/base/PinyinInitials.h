#pragma once

#include <string>
#include <string_view>

namespace qx {

// The pinyin initials of a text, the key by which lists are searched: every Latin letter in upper
// case, every digit kept, every Chinese character from U+4E00 to U+9FA6 replaced by the upper-case
// first letter of its pinyin (ICU's "Han-Latin" transliteration), and any other character by "#".
std::string pinyinInitials(std::string_view utf8);

} // namespace qx
