#include "platform/base/TextEncoding.h"

#include "platform/base/UnicodeServices.h"

#include <algorithm>
#include <cctype>
#include <utility>
// ICU's macros for walking UTF-8 and UTF-16 are inline code that calls nothing of ICU's libraries:
// the conversions below read ill-formed text exactly as ICU's converters do, without loading them.
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace qx {

namespace {

// Walks the UTF-8 text one character at a time as ICU reads it, so offsets agree with the
// conversions below: an invalid sequence is one replacement character (one UTF-16 unit).
template<typename Visitor>
void forEachCharacter(std::string_view text, Visitor&& visit)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t index = 0;
    while (index < length) {
        int32_t start = index;
        UChar32 character;
        U8_NEXT(bytes, index, length, character);
        size_t units = (character > 0xFFFF) ? 2 : 1;
        if (!visit(static_cast<size_t>(start), static_cast<size_t>(index), units, character))
            return;
    }
}

// A conversion from or to a legacy encoding, which is ICU's, in the module loaded with the first one.
using Conversion = std::optional<std::string> (UnicodeServices::*)(std::string_view, const char*, std::string&);

std::optional<std::string> convert(std::string_view text, TextEncoding::Encoding encoding, std::string* error, Conversion conversion)
{
    auto* services = UnicodeServices::shared();
    std::string reason;
    auto result = services ? (services->*conversion)(text, TextEncoding::name(encoding), reason) : std::nullopt;
    if (!services)
        reason = std::string("no converter for ") + TextEncoding::name(encoding) + ": the conversion module cannot be loaded";
    if (!result && error)
        *error = reason;
    return result;
}

} // namespace

const char* TextEncoding::name(Encoding encoding)
{
    switch (encoding) {
    case Encoding::UTF8:
        return "UTF-8";
    case Encoding::ShiftJIS:
        return "Shift_JIS";
    case Encoding::ISOLatin1:
        return "ISO-8859-1";
    case Encoding::UTF16LE:
        return "UTF-16LE";
    case Encoding::UTF16BE:
        return "UTF-16BE";
    case Encoding::GB18030:
        return "GB18030";
    }
    return "UTF-8";
}

bool TextEncoding::isValidUTF8(std::string_view text)
{
    bool valid = true;
    forEachCharacter(text, [&](size_t, size_t, size_t, UChar32 character) {
        if (character < 0)
            valid = false;
        return valid;
    });
    return valid;
}

std::string TextEncoding::sanitizedUTF8(std::string_view text)
{
    if (isValidUTF8(text))
        return std::string(text);
    return utf16ToUTF8(utf8ToUTF16(text));
}

std::u16string TextEncoding::utf8ToUTF16(std::string_view text)
{
    std::u16string result;
    // A UTF-8 byte never gives more than one UTF-16 unit.
    result.reserve(text.size());
    forEachCharacter(text, [&](size_t, size_t, size_t, UChar32 character) {
        if (character < 0)
            result.push_back(u'\uFFFD');
        else if (character <= 0xFFFF)
            result.push_back(static_cast<char16_t>(character));
        else {
            result.push_back(static_cast<char16_t>(U16_LEAD(character)));
            result.push_back(static_cast<char16_t>(U16_TRAIL(character)));
        }
        return true;
    });
    return result;
}

std::string TextEncoding::utf16ToUTF8(std::u16string_view text)
{
    std::string result;
    // Every UTF-16 unit becomes at most three bytes (a pair of units becomes four).
    result.reserve(text.size() * 3);
    const auto* units = reinterpret_cast<const uint16_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t index = 0;
    while (index < length) {
        UChar32 character;
        U16_NEXT(units, index, length, character);
        // An unpaired surrogate reads as U+FFFD.
        if (U_IS_SURROGATE(character))
            character = 0xFFFD;
        uint8_t bytes[U8_MAX_LENGTH];
        int32_t written = 0;
        U8_APPEND_UNSAFE(bytes, written, character);
        result.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(written));
    }
    return result;
}

size_t TextEncoding::utf16Length(std::string_view text)
{
    size_t total = 0;
    forEachCharacter(text, [&](size_t, size_t, size_t units, UChar32) {
        total += units;
        return true;
    });
    return total;
}

size_t TextEncoding::utf16OffsetFromByteOffset(std::string_view text, size_t byteOffset)
{
    size_t total = 0;
    forEachCharacter(text, [&](size_t, size_t end, size_t units, UChar32) {
        if (end > byteOffset)
            return false;
        total += units;
        return true;
    });
    return total;
}

size_t TextEncoding::byteOffsetFromUTF16Offset(std::string_view text, size_t utf16Offset)
{
    size_t units = 0;
    size_t result = text.size();
    forEachCharacter(text, [&](size_t start, size_t, size_t characterUnits, UChar32) {
        if (units + characterUnits > utf16Offset) {
            result = start;
            return false;
        }
        units += characterUnits;
        return true;
    });
    return result;
}

std::string TextEncoding::substringUTF16(std::string_view text, size_t location, size_t length)
{
    std::u16string units = utf8ToUTF16(text);
    if (location >= units.size())
        return {};
    length = std::min(length, units.size() - location);
    return utf16ToUTF8(std::u16string_view(units).substr(location, length));
}

std::optional<std::string> TextEncoding::encode(std::string_view text, Encoding encoding, std::string* error)
{
    if (encoding == Encoding::UTF8) {
        if (!isValidUTF8(text)) {
            if (error)
                *error = "the text is not valid UTF-8";
            return std::nullopt;
        }
        return std::string(text);
    }
    return convert(text, encoding, error, &UnicodeServices::encode);
}

std::optional<std::string> TextEncoding::decode(std::string_view bytes, Encoding encoding, std::string* error)
{
    if (encoding == Encoding::UTF8) {
        if (!isValidUTF8(bytes)) {
            if (error)
                *error = "the bytes are not valid UTF-8";
            return std::nullopt;
        }
        return std::string(bytes);
    }
    return convert(bytes, encoding, error, &UnicodeServices::decode);
}

// The length of the bytes without a character cut off at their end, as the beginning of a longer file
// may end: the lead of a character followed by fewer bytes than the character takes.
static size_t lengthWithoutCutCharacter(std::string_view bytes, TextEncoding::Encoding encoding)
{
    auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    if (encoding == TextEncoding::Encoding::UTF8) {
        // A UTF-8 character's lead says how many continuation bytes follow it.
        for (size_t back = 1; back <= std::min<size_t>(3, bytes.size()); ++back) {
            unsigned char lead = byte(bytes.size() - back);
            if (lead >= 0x80 && lead < 0xC0)
                continue;
            size_t length = lead >= 0xF5 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
            return length > back ? bytes.size() - back : bytes.size();
        }
        return bytes.size();
    }
    if (encoding == TextEncoding::Encoding::GB18030) {
        // GB18030 is read from the start: a byte below 0x80 stands alone, a lead byte takes one
        // more byte, or three more when the next is a digit.
        size_t at = 0;
        while (at < bytes.size()) {
            unsigned char lead = byte(at);
            size_t length = 1;
            if (lead >= 0x81 && lead <= 0xFE)
                length = at + 1 < bytes.size() && byte(at + 1) >= 0x30 && byte(at + 1) <= 0x39 ? 4 : 2;
            if (at + length > bytes.size())
                return at;
            at += length;
        }
        return bytes.size();
    }
    return bytes.size();
}

TextEncoding::Encoding TextEncoding::plainTextEncoding(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return Encoding::UTF8;
    if (bytes.starts_with("\xFF\xFE"))
        return Encoding::UTF16LE;
    if (bytes.starts_with("\xFE\xFF"))
        return Encoding::UTF16BE;
    if (isValidUTF8(bytes.substr(0, lengthWithoutCutCharacter(bytes, Encoding::UTF8))))
        return Encoding::UTF8;
    if (decode(bytes.substr(0, lengthWithoutCutCharacter(bytes, Encoding::GB18030)), Encoding::GB18030))
        return Encoding::GB18030;
    return Encoding::ISOLatin1;
}

std::optional<TextEncoding::Encoding> TextEncoding::encodingForCharset(std::string_view charset)
{
    std::string name;
    for (char c : charset)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static constexpr std::pair<std::string_view, Encoding> names[] = {
        { "utf-8", Encoding::UTF8 },
        { "utf8", Encoding::UTF8 },
        { "gb18030", Encoding::GB18030 },
        { "gbk", Encoding::GB18030 },
        { "gb2312", Encoding::GB18030 },
        { "x-gbk", Encoding::GB18030 },
        { "shift_jis", Encoding::ShiftJIS },
        { "shift-jis", Encoding::ShiftJIS },
        { "sjis", Encoding::ShiftJIS },
        { "iso-8859-1", Encoding::ISOLatin1 },
        { "latin1", Encoding::ISOLatin1 },
        { "utf-16le", Encoding::UTF16LE },
        { "utf-16be", Encoding::UTF16BE },
    };
    for (auto& [known, encoding] : names) {
        if (name == known)
            return encoding;
    }
    return std::nullopt;
}

TextEncoding::Encoding TextEncoding::labelledTextEncoding(std::string_view bytes, std::string_view charset)
{
    // A byte order mark is the text's own word on its encoding, which outranks the server's.
    if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return plainTextEncoding(bytes);
    auto named = encodingForCharset(charset);
    // Every byte sequence reads in Latin-1, which servers name for any text by default, so the label
    // tells nothing where the bytes hold characters of several bytes that read as UTF-8.
    if (named == Encoding::ISOLatin1 && isValidUTF8(bytes)
        && std::ranges::any_of(bytes, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return Encoding::UTF8;
    if (named && decode(bytes, *named))
        return *named;
    return plainTextEncoding(bytes);
}

std::string TextEncoding::decodePlainText(std::string_view bytes)
{
    Encoding encoding = plainTextEncoding(bytes);
    if (encoding == Encoding::UTF16LE || encoding == Encoding::UTF16BE) {
        // UTF-16 is read here, a unit at a time; a byte left over ends a file read in part.
        std::u16string units;
        for (size_t at = 2; at + 1 < bytes.size(); at += 2) {
            auto first = static_cast<unsigned char>(bytes[at]);
            auto second = static_cast<unsigned char>(bytes[at + 1]);
            units.push_back(static_cast<char16_t>(encoding == Encoding::UTF16LE ? first | second << 8 : first << 8 | second));
        }
        if (!units.empty() && U16_IS_LEAD(units.back()))
            units.pop_back();
        return utf16ToUTF8(units);
    }
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (auto text = decode(bytes.substr(0, lengthWithoutCutCharacter(bytes, encoding)), encoding))
        return *text;
    return sanitizedUTF8(bytes);
}

} // namespace qx
