#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// Conversions between the UTF-8 text the code keeps everywhere, the UTF-16 units the platform's
// string indexes count, and the legacy byte encodings that outside data arrives in.
//
// Invalid UTF-8 sequences and unpaired surrogates read as U+FFFD, so a conversion never fails and
// never drops the text that follows a bad sequence.
class TextEncoding {
public:
    enum class Encoding {
        UTF8,
        ShiftJIS,
        ISOLatin1,
        UTF16LE,
        UTF16BE,
        GB18030,
    };

    static bool isValidUTF8(std::string_view);
    // The text with every invalid sequence replaced by U+FFFD.
    static std::string sanitizedUTF8(std::string_view);

    static std::u16string utf8ToUTF16(std::string_view);
    static std::string utf16ToUTF8(std::u16string_view);

    // The length of the text in UTF-16 units, as the platform's string length counts it.
    static size_t utf16Length(std::string_view);
    // Offsets between the two forms. A byte offset inside a character counts that character as
    // not yet reached; a UTF-16 offset inside a surrogate pair gives the offset of the pair's start.
    // Offsets past the end are clamped to the end.
    static size_t utf16OffsetFromByteOffset(std::string_view, size_t byteOffset);
    static size_t byteOffsetFromUTF16Offset(std::string_view, size_t utf16Offset);
    // The part of the text in the UTF-16 range, clamped to the text. A range that splits a
    // surrogate pair gives U+FFFD for the half it keeps, as a platform substring would give a lone
    // surrogate.
    static std::string substringUTF16(std::string_view, size_t location, size_t length);

    // The text in the encoding's bytes. A character the encoding cannot represent makes the
    // conversion fail: the result is empty and, when asked, the error names the character and its
    // UTF-16 offset.
    static std::optional<std::string> encode(std::string_view text, Encoding, std::string* error = nullptr);
    static bool canEncode(std::string_view text, Encoding encoding) { return encode(text, encoding).has_value(); }
    // The bytes read in the encoding, as UTF-8 text. Bytes that are not valid in the encoding make
    // the conversion fail.
    static std::optional<std::string> decode(std::string_view bytes, Encoding, std::string* error = nullptr);

    static const char* name(Encoding);

    // The encoding of a plain text file, which carries no word of its own about it: a byte order
    // mark names UTF-8 or UTF-16; without one, bytes that are valid UTF-8 are UTF-8, and others are
    // GB18030 (which holds GBK and GB2312, the encodings of Chinese texts written elsewhere) when
    // they read in it, else ISO-8859-1, which reads any bytes. The mark, when there is one, is part
    // of the bytes and stays with them.
    static Encoding plainTextEncoding(std::string_view bytes);
    // The encoding of a text that names one (a server's answer names a charset in its Content-Type,
    // and servers name the wrong one): a byte order mark outranks the name; else the named encoding
    // when the bytes are valid in it, else the one the bytes show, as for a plain text file that
    // names none. Latin-1, which every byte sequence is valid in and which servers name by default,
    // gives way to UTF-8 where the bytes are valid UTF-8 holding characters of several bytes. A
    // name this side cannot read counts as none.
    static Encoding labelledTextEncoding(std::string_view bytes, std::string_view charset);
    // The encoding a charset name stands for, its case aside ("utf-8", "GBK", "latin1"); none for a
    // name of another encoding. GBK and GB2312 are read as GB18030, which holds them.
    static std::optional<Encoding> encodingForCharset(std::string_view charset);
    // A plain text file's bytes read in that encoding, as UTF-8 text without the byte order mark;
    // a character cut off at the end (the beginning of a longer file) is left out, and bytes that
    // still do not read become U+FFFD.
    static std::string decodePlainText(std::string_view bytes);
};

} // namespace qx
