// The enciphered text of the remembered-users file and the radix conversion of colour texts.

#include "foundation/QXCommonUtil.h"

#include "platform/base/Base64.h"
#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/base/TextEncoding.h"

#include <cstdio>
#include <nettle/des.h>

namespace {

constexpr size_t blockSize = DES_BLOCK_SIZE;

// The key text's UTF-8 bytes copied into a zero-filled buffer; its first 8 bytes are the key, so a
// shorter text is padded with zero bytes and the rest of a longer one is ignored.
des_ctx keyedContext(std::string_view keyText)
{
    uint8_t key[DES_KEY_SIZE] = {};
    for (size_t i = 0; i < DES_KEY_SIZE && i < keyText.size(); ++i)
        key[i] = static_cast<uint8_t>(keyText[i]);
    des_ctx context;
    // Weak keys (an all-zero key from an empty identifier, say) are accepted: the file format
    // does not exclude them, and nettle keys the context all the same.
    des_set_key(&context, key);
    return context;
}

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isBase64Letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

std::string QXCommonUtil::applicationIdentifier()
{
    return qx::Bundle::mainBundle().bundleIdentifier();
}

std::string QXCommonUtil::base64StringFromText(std::string_view text)
{
    return base64StringFromText(text, applicationIdentifier());
}

std::optional<std::string> QXCommonUtil::textFromBase64String(std::string_view text)
{
    return textFromBase64String(text, applicationIdentifier());
}

std::string QXCommonUtil::base64StringFromText(std::string_view text, std::string_view keyText)
{
    if (text.empty())
        return {};
    auto enciphered = DESEncrypt(text, keyText);
    return enciphered ? base64EncodedStringFrom(*enciphered) : std::string();
}

std::optional<std::string> QXCommonUtil::textFromBase64String(std::string_view text, std::string_view keyText)
{
    if (text.empty())
        return std::string();
    auto bytes = dataWithBase64EncodedString(text);
    if (!bytes)
        return std::nullopt;
    auto plain = DESDecrypt(*bytes, keyText);
    if (!plain || !qx::TextEncoding::isValidUTF8(*plain))
        return std::nullopt;
    return plain;
}

std::optional<std::string> QXCommonUtil::DESEncrypt(std::string_view bytes, std::string_view withKey)
{
    des_ctx context = keyedContext(withKey);
    size_t padding = blockSize - bytes.size() % blockSize;
    std::string buffer(bytes);
    buffer.append(padding, static_cast<char>(padding));
    auto* data = reinterpret_cast<uint8_t*>(buffer.data());
    des_encrypt(&context, buffer.size(), data, data);
    return buffer;
}

std::optional<std::string> QXCommonUtil::DESDecrypt(std::string_view bytes, std::string_view withKey)
{
    // Cipher text is whole blocks, at least one: the padding always adds a block's worth or less.
    if (bytes.empty() || bytes.size() % blockSize)
        return std::nullopt;
    des_ctx context = keyedContext(withKey);
    std::string buffer(bytes);
    auto* data = reinterpret_cast<uint8_t*>(buffer.data());
    des_decrypt(&context, buffer.size(), data, data);
    size_t padding = data[buffer.size() - 1];
    if (padding < 1 || padding > blockSize)
        return std::nullopt;
    for (size_t i = buffer.size() - padding; i < buffer.size(); ++i) {
        if (data[i] != padding)
            return std::nullopt;
    }
    buffer.resize(buffer.size() - padding);
    return buffer;
}

std::string QXCommonUtil::base64EncodedStringFrom(std::string_view bytes)
{
    return qx::Base64::encode(bytes);
}

std::optional<std::string> QXCommonUtil::dataWithBase64EncodedString(std::string_view text)
{
    // The filtering is this system's own: white space and "=" may stand anywhere and are dropped,
    // anything else outside the alphabet rejects the text. What is left is decoded by the library
    // after the padding it expects is put back.
    std::string letters;
    letters.reserve(text.size());
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
        if (isWhiteSpace(c) || c == '=')
            continue;
        if (!isBase64Letter(c))
            return std::nullopt;
        letters += c;
    }
    switch (letters.size() % 4) {
    case 1:
        return std::nullopt;
    case 2:
        letters += "==";
        break;
    case 3:
        letters += '=';
        break;
    }
    if (letters.empty())
        return std::string();
    return qx::Base64::decode(letters);
}

std::string QXCommonUtil::changeScaleForString(std::string_view text, int fromScale, int toScale)
{
    if (fromScale == toScale || text.empty())
        return std::string(text);
    if (fromScale < 2 || fromScale > 36 || toScale < 2 || toScale > 36)
        return "0";

    std::string cleaned(text);
    for (std::string_view mark : { "#", "0x", "0X" }) {
        for (size_t position; (position = cleaned.find(mark)) != std::string::npos;)
            cleaned.erase(position, mark.size());
    }

    // The value is kept as an unsigned magnitude so that a text too long for 64 bits wraps in a
    // defined way instead of overflowing.
    uint64_t value = 0;
    bool negative = false;
    if (fromScale == 10) {
        size_t i = 0;
        while (i < cleaned.size() && isWhiteSpace(cleaned[i]))
            ++i;
        if (i < cleaned.size() && (cleaned[i] == '+' || cleaned[i] == '-'))
            negative = cleaned[i++] == '-';
        for (; i < cleaned.size() && cleaned[i] >= '0' && cleaned[i] <= '9'; ++i)
            value = value * 10 + uint64_t(cleaned[i] - '0');
    } else {
        uint64_t placeValue = 1;
        for (size_t i = cleaned.size(); i-- > 0;) {
            char c = cleaned[i];
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'A' && c <= 'Z')
                digit = c - 'A' + 10;
            else if (c >= 'a' && c <= 'z')
                digit = c - 'a' + 10;
            else if (i == 0 && (c == '+' || c == '-')) {
                negative = c == '-';
                break;
            } else {
                // An illegal digit: the conversion answers 0, which every caller reads as an
                // integer, and says where it stopped.
                char diagnostic[96];
                std::snprintf(diagnostic, sizeof diagnostic, "传入的字符传在位置 %zu 含非法字符 [%c]", i, c);
                qx::Log::warning(diagnostic);
                return "0";
            }
            value += digit * placeValue;
            placeValue *= uint64_t(fromScale);
        }
    }

    if (value == 0)
        return "0";
    std::string digits;
    while (value) {
        unsigned digit = value % uint64_t(toScale);
        digits.insert(digits.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10));
        value /= uint64_t(toScale);
    }
    if (negative)
        digits.insert(digits.begin(), '-');
    return digits;
}
