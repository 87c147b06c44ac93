#include "net/QXDataService.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "platform/base/Bundle.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PropertyList.h"
#include "platform/base/TextEncoding.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/DispatchQueue.h"

#include <algorithm>

using qx::Value;

namespace {

constexpr const char* iconCacheName = "MenuImageIcon";

// The queue on which pictures are made one at a time; the icon map and the icon cache belong to it.
// Both live for the life of the process: the end of the process destroys static objects while a
// picture may still be in the making on a worker.
const std::shared_ptr<qx::DispatchQueue>& textImageQueue()
{
    static auto* queue = new std::shared_ptr<qx::DispatchQueue>(qx::DispatchQueue::createSerial("QXDataService.textImages"));
    return *queue;
}

// Touched only on the text image queue.
struct IconData {
    Value map;
    bool mapLoaded { false };
    Value cache;
    bool cacheLoaded { false };
};

IconData& iconData()
{
    static auto* data = new IconData;
    return *data;
}

const Value& iconMap()
{
    auto& data = iconData();
    if (!data.mapLoaded) {
        std::string path = qx::Bundle::mainBundle().pathForResource("MenuImageMap", "json");
        auto bytes = path.empty() ? std::nullopt : qx::FileSystem::read(path);
        Value map = bytes ? QXCommonUtil::jsonWithData(*bytes) : Value();
        // A map that cannot be read is tried again on the next call.
        if (map.isDictionary()) {
            data.map = map;
            data.mapLoaded = true;
        }
    }
    return data.map;
}

Value& iconCache()
{
    auto& data = iconData();
    if (!data.cacheLoaded) {
        Value stored = qx::PropertyList::readFile(qx::FileSystem::documentsPath(iconCacheName));
        data.cache = stored.isDictionary() ? stored.copy() : Value::dictionary();
        data.cacheLoaded = true;
    }
    return data.cache;
}

bool isWhiteSpace(char16_t c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isLeadSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isTrailSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The first `count` UTF-16 units, widened so that no character is cut in half.
std::u16string leadingUnits(const std::u16string& text, size_t count)
{
    if (count < text.size() && count > 0 && isLeadSurrogate(text[count - 1]))
        ++count;
    return text.substr(0, std::min(count, text.size()));
}

std::u16string trailingUnits(const std::u16string& text, size_t count)
{
    if (count >= text.size())
        return text;
    size_t start = text.size() - count;
    if (start > 0 && isTrailSurrogate(text[start]))
        --start;
    return text.substr(start);
}

void deliver(QXDataService::ImageDoneBlock done, qx::Image image)
{
    qx::DispatchQueue::main()->async([done = std::move(done), image = std::move(image)] {
        if (done)
            done(image, QXOutcome::succeeded());
    });
}

void deliverNamed(QXDataService::ImageDoneBlock done, std::string name)
{
    // Resource images are looked up on the main queue, where every other user of the catalogue is.
    qx::DispatchQueue::main()->async([done = std::move(done), name = std::move(name)] {
        if (done)
            done(qx::ImageCatalog::named(name), QXOutcome::succeeded());
    });
}

qx::Color pickedColor(int index)
{
    switch (index) {
    case 0:
        return QXColorMaker::redF05A5AWithAlpha(1.0);
    case 1:
        return QXColorMaker::orangeF77E59WithAlpha(1.0);
    case 2:
        return QXColorMaker::yellowFFB909WithAlpha(1.0);
    default:
        return QXColorMaker::green71C22AWithAlpha(1.0);
    }
}

} // namespace

int QXDataService::colorIndexForId(const Value& colorId)
{
    // An empty id, or one that does not start with a hexadecimal digit, takes the first colour.
    std::string text = colorId.isString() ? colorId.asString() : std::string();
    if (text.empty())
        return 0;
    char c = text[0];
    int digit = 0;
    if (c >= '0' && c <= '9')
        digit = c - '0';
    else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
    return digit / 4;
}

std::string QXDataService::textImageLetters(std::string_view text, int64_t imageType)
{
    std::u16string units = qx::TextEncoding::utf8ToUTF16(text);
    if (units.size() < 2)
        return std::string(text);
    if (imageType != QXTextImageTypeAvatar)
        return qx::TextEncoding::utf16ToUTF8(leadingUnits(units, 2));

    // The pieces between runs of white space; blanks at either end or doubled give no empty piece,
    // so there is always a letter to take.
    std::vector<std::u16string> pieces;
    std::u16string piece;
    for (char16_t c : units) {
        if (isWhiteSpace(c)) {
            if (!piece.empty())
                pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(std::move(piece));

    if (pieces.size() >= 2)
        return qx::TextEncoding::utf16ToUTF8(leadingUnits(pieces[0], 1) + leadingUnits(pieces[1], 1));
    if (pieces.empty())
        return std::string(text);
    return qx::TextEncoding::utf16ToUTF8(trailingUnits(pieces[0], 2));
}

void QXDataService::getImageWithText(const Value& text, const Value& colorId, const qx::Size& size, int64_t imageType,
    ImageDoneBlock whenGetDone)
{
    std::string label = text.stringValue();
    qx::Size pictureSize = size;
    textImageQueue()->async([label, colorId, pictureSize, imageType, done = std::move(whenGetDone)]() mutable {
        if (imageType != QXTextImageTypeAvatar) {
            std::string prefix = imageType == QXTextImageTypeMainMenuIcon ? "Navigation" : "";
            std::string key = prefix + label;
            Value& cache = iconCache();
            if (cache.contains(key)) {
                deliverNamed(std::move(done), cache.get(key).stringValue());
                return;
            }
            Value match = QXCommonUtil::getBestMatchValueForKey(label, iconMap(), prefix);
            if (QXCommonUtil::checkNotNull(match)) {
                cache.set(key, match);
                qx::PropertyList::writeFile(qx::FileSystem::documentsPath(iconCacheName), cache);
                deliverNamed(std::move(done), match.stringValue());
                return;
            }
        }

        qx::Color picked = pickedColor(colorIndexForId(colorId));
        qx::Color background = imageType == QXTextImageTypeMainMenuIcon ? qx::Color::clearColor() : picked;
        qx::Color textColor = imageType == QXTextImageTypeMainMenuIcon ? picked : qx::Color::whiteColor();
        qx::Image image = QXCommonUtil::imageWithBackgroundColor(background, textColor, textImageLetters(label, imageType),
            pictureSize, 0.3);
        deliver(std::move(done), std::move(image));
    });
}

void QXDataService::waitForTextImages()
{
    textImageQueue()->sync([] { });
}

void QXDataService::forgetIconData()
{
    textImageQueue()->sync([] { iconData() = IconData(); });
}
