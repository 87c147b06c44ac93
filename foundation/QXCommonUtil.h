#pragma once

#include "platform/base/Date.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QXBaseModel;
namespace qx {
class Font;
class Image;
struct Color;
struct Size;
class View;
}

// The system's toolbox: class operations on values, texts, sizes, dates, images, permissions,
// enciphered text and radix conversion. It has no instances and keeps no state.
class QXCommonUtil {
public:
    QXCommonUtil() = delete;

    // Values.

    // The presence test of every value read from a server answer. A text is present when it is not
    // empty (so "(null)" and "<null>" are present texts); anything else is present when its printed
    // form holds more than "(null)" and "<null>". None and the null value are absent; every number,
    // every list and every map is present.
    static bool checkNotNull(const qx::Value& value) { return value.isString() ? !value.asString().empty() : !value.isNoneOrNull(); }
    // The bytes parsed as JSON whose top level is a list or a map; none on any failure.
    static qx::Value jsonWithData(std::string_view bytes);
    // A record's present fields keyed by field name.
    static qx::Value dictionaryFromModel(const QXBaseModel&);
    // A readable dump: a value gives its printed form, a record its class and fields.
    static std::string descriptionForObject(const qx::Value&);
    static std::string descriptionForObject(const QXBaseModel&);
    // The application's localized text for a key; a missing key gives the key itself.
    static std::string getLocalizedStringWithKey(std::string_view key);

    // Texts.

    // Full-width punctuation to ASCII.
    static std::string unicode2Ansi(std::string_view);
    // Undoes the server's escaping of closing tags and comments.
    static std::string htmlQxDecode(std::string_view);
    // Undoes the common HTML character entities, in the order the server's texts need.
    static std::string htmlDecode(std::string_view);
    // Removes comments and markup tags from a stored formula, keeping tags that hold a Chinese
    // field name.
    static std::string qxReductionFomulation(std::string_view);
    // Escapes a field value for the form wire format, and back. Absent values pass unchanged.
    static qx::Value encodeFieldValueWithValue(const qx::Value&);
    static qx::Value decodeFieldValueWithValue(const qx::Value&);
    // The map's value for the key, or else the value of the longest map key found inside the key,
    // as the text "prefix(value)"; none when nothing matches.
    static qx::Value getBestMatchValueForKey(std::string_view key, const qx::Value& dic, std::string_view prefix);

    // Sizes.

    static std::string getFileSizeString(const qx::Value& byteCount);
    static int64_t getFileSizeNumber(std::string_view sizeText);
    // current / total as a text with two fraction digits.
    static std::string getProgress(float total, float currentSize);

    // Dates.

    // Parses (formats) with the format in the device's locale and time zone; when that gives
    // nothing, tries each format of the list in order. A format that gives nothing is skipped.
    static std::optional<qx::Date> dateFromString(std::string_view text, std::string_view format,
        const std::vector<std::string>& tryFormats = {});
    static std::optional<std::string> stringFromDate(qx::Date date, std::string_view format,
        const std::vector<std::string>& tryFormats = {});

    // BEGIN drawing operations: text measurement and images, declared and defined by the view
    // toolkit (foundation/QXCommonUtilDrawing.cpp).

    // The size, each side rounded up to a whole point, that the value needs in the font within
    // the bounds, wrapped by word over as many lines as it takes. The value is printed as "%@"
    // prints it, so none measures as "(null)".
    static qx::Size countSizeWithText(const qx::Value& text, qx::Size valueBounds, const qx::Font& textFont);
    // The photo at scale 1 with the text drawn over its bottom left in white, wrapped by character
    // in the 70-point system font, over a dark copy 6 points lower and to the right.
    static qx::Image addText(const qx::Image& image, std::string_view text);
    // The image at scale 1 with the overlay drawn at the given size into its bottom-right corner.
    static qx::Image addImage(const qx::Image& image, const qx::Image& addMsakImage, qx::Size withSize);
    // A surface twice the size on each side, at scale 1, filled with the colour.
    static qx::Image imageWithColor(const qx::Color& color, qx::Size size);
    // A surface twice the size on each side, at scale 1, filled with the background colour, with
    // the text centred in the system font of 2 × height × textRate points.
    static qx::Image imageWithBackgroundColor(const qx::Color& color, const qx::Color& textColor, std::string_view text,
        qx::Size size, double textRate);
    // The image drawn into a surface of the size at scale 1.
    static qx::Image imageWithImage(const qx::Image& image, qx::Size scaledToSize);
    // END drawing operations.

    // BEGIN view-based image operations (foundation/QXCommonUtilViews.cpp).

    // The view drawn into an image of its bounds' size at the screen's scale, over black when the
    // view is opaque; none gives the null image.
    static qx::Image imageWithViewPrintScreen(qx::View*);
    // The image widened to the length by stretching the parts left and right of its middle, so
    // the middle 20 points keep their shape and stay centred. A length not beyond the image's
    // width gives the image itself.
    static qx::Image image(const qx::Image& image, double doubleSideStretchToLength);
    // END view-based image operations.

    // Permissions. The platform's permission states and the alert hook are set through
    // QXDevicePermissions.

    // NO when camera access is restricted or denied; no alert.
    static bool checkCameraAuthStatus();
    // YES when both the photo library and the saved-photos album are available.
    static bool checkAlbumAuthStatus();
    // Calls the block exactly once with the answer; a refusal shows the microphone alert first.
    static void checkMicrophoePermission(std::function<void(bool)> block);
    // YES when location services are on and the permission is not refused; otherwise shows the
    // matching alert and answers NO.
    static bool checkLocationServicesAuthStatus();

    // Enciphered text: DES (ECB, PKCS#7 padding) under a key made from the application's
    // identifier, written as Base64.

    // An empty text gives the empty text.
    static std::string base64StringFromText(std::string_view text);
    // An empty text gives the empty text; text that does not decode, decipher or read as UTF-8
    // gives none.
    static std::optional<std::string> textFromBase64String(std::string_view text);
    // The same two with an explicit key text, for tools that read files of another build.
    static std::string base64StringFromText(std::string_view text, std::string_view keyText);
    static std::optional<std::string> textFromBase64String(std::string_view text, std::string_view keyText);
    // The key is the first 8 bytes of the key text, zero bytes filling a shorter one. None when
    // the cipher fails (bad length or padding on deciphering).
    static std::optional<std::string> DESEncrypt(std::string_view bytes, std::string_view withKey);
    static std::optional<std::string> DESDecrypt(std::string_view bytes, std::string_view withKey);
    // Standard Base64 with "=" padding and no line breaks.
    static std::string base64EncodedStringFrom(std::string_view bytes);
    // White space and "=" are skipped wherever they stand; any other character outside the
    // alphabet, a non-ASCII text or a single character left over gives none.
    static std::optional<std::string> dataWithBase64EncodedString(std::string_view text);

    // Radix conversion of an integer text (radixes 2 to 36). "#", "0x" and "0X" are removed first.
    // A text with a character that is no digit gives "0", and the diagnostic is logged.
    static std::string changeScaleForString(std::string_view text, int fromScale, int toScale);

    // The text that the ciphers use as key: the application's identifier.
    static std::string applicationIdentifier();
};
