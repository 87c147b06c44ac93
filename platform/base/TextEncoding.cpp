#include "platform/base/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>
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

struct ConverterDeleter {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterDeleter>;

ConverterPtr openConverter(TextEncoding::Encoding encoding, std::string* error)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(TextEncoding::name(encoding), &status));
    if (U_FAILURE(status)) {
        if (error)
            *error = std::string("no converter for ") + TextEncoding::name(encoding) + ": " + u_errorName(status);
        return nullptr;
    }
    return converter;
}

std::string hexCodePoint(UChar32 character)
{
    char buffer[16];
    snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(character));
    return buffer;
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
    if (text.empty())
        return result;
    // A UTF-8 byte never gives more than one UTF-16 unit.
    result.resize(text.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = 0;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(result.data()), static_cast<int32_t>(result.size()), &written,
        text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    result.resize(static_cast<size_t>(written));
    return result;
}

std::string TextEncoding::utf16ToUTF8(std::u16string_view text)
{
    std::string result;
    if (text.empty())
        return result;
    // Every UTF-16 unit becomes at most three bytes (a pair of units becomes four).
    result.resize(text.size() * 3);
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = 0;
    u_strToUTF8WithSub(result.data(), static_cast<int32_t>(result.size()), &written,
        reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    result.resize(static_cast<size_t>(written));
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
    ConverterPtr converter = openConverter(encoding, error);
    if (!converter)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);

    std::u16string source = utf8ToUTF16(text);
    std::string result;
    result.resize(source.size() * static_cast<size_t>(ucnv_getMaxCharSize(converter.get())) + 1);
    char* target = result.data();
    const UChar* sourceStart = reinterpret_cast<const UChar*>(source.data());
    const UChar* sourcePointer = sourceStart;
    ucnv_fromUnicode(converter.get(), &target, result.data() + result.size(), &sourcePointer,
        sourceStart + source.size(), nullptr, true, &status);
    if (U_FAILURE(status)) {
        if (error) {
            UChar invalid[4];
            int8_t invalidLength = sizeof invalid / sizeof invalid[0];
            UErrorCode invalidStatus = U_ZERO_ERROR;
            ucnv_getInvalidUChars(converter.get(), invalid, &invalidLength, &invalidStatus);
            UChar32 character = 0xFFFD;
            if (U_SUCCESS(invalidStatus) && invalidLength > 0) {
                int32_t index = 0;
                U16_NEXT(invalid, index, invalidLength, character);
            }
            size_t offset = static_cast<size_t>(sourcePointer - sourceStart) - static_cast<size_t>(std::max<int8_t>(invalidLength, 0));
            *error = hexCodePoint(character) + " at offset " + std::to_string(offset) + " cannot be represented in "
                + name(encoding);
        }
        return std::nullopt;
    }
    result.resize(static_cast<size_t>(target - result.data()));
    return result;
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
    ConverterPtr converter = openConverter(encoding, error);
    if (!converter)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);

    // A single byte never gives more than two UTF-16 units in these encodings.
    std::u16string result;
    result.resize(bytes.size() * 2 + 1);
    UChar* target = reinterpret_cast<UChar*>(result.data());
    UChar* targetStart = target;
    const char* source = bytes.data();
    ucnv_toUnicode(converter.get(), &target, targetStart + result.size(), &source, bytes.data() + bytes.size(),
        nullptr, true, &status);
    if (U_FAILURE(status)) {
        if (error) {
            size_t offset = static_cast<size_t>(source - bytes.data());
            *error = std::string("invalid ") + name(encoding) + " bytes before offset " + std::to_string(offset);
        }
        return std::nullopt;
    }
    result.resize(static_cast<size_t>(target - targetStart));
    return utf16ToUTF8(result);
}

} // namespace qx
