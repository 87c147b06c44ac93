#include "platform/gfx/ImageCatalog.h"

#include "platform/base/Bundle.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace qx {

namespace {

    std::mutex s_mutex;
    std::map<std::pair<std::string, double>, Image, std::less<>> s_cache;

    std::string stemOf(std::string_view name)
    {
        for (std::string_view extension : { ".svg", ".png", ".jpg", ".jpeg" }) {
            if (name.size() > extension.size() && name.ends_with(extension))
                return std::string(name.substr(0, name.size() - extension.size()));
        }
        return std::string(name);
    }

    Image load(const std::string& stem, double scale)
    {
        const Bundle& bundle = Bundle::mainBundle();
        // A drawing is drawn when it is first shown, not when a screen that shows it later is built;
        // the build draws the first screens' pictures beforehand into the generated resources.
        if (std::string path = bundle.pathForResource(stem, "svg", "images"); !path.empty()) {
            std::string generated = bundle.generatedResourcePath();
            return Image::fromFileDrawnOnUse(path, scale, generated.empty() ? std::filesystem::path() : std::filesystem::path(generated) / ImageCatalog::predrawnFolderName);
        }
        // A raster picture keeps the scale it was made for.
        for (auto [suffix, type] : { std::pair { "@2x", "png" }, { "", "png" }, { "", "jpg" }, { "", "jpeg" } }) {
            if (std::string path = bundle.pathForResource(stem + suffix, type, "images"); !path.empty())
                return Image::fromFile(path);
        }
        return {};
    }

} // namespace

Image ImageCatalog::named(std::string_view name, double scale)
{
    // A path-like name must not reach outside the images folder.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos || name.starts_with('.'))
        return {};
    if (!(scale > 0))
        scale = 2.0;
    std::string stem = stemOf(name);
    std::pair<std::string, double> key { stem, scale };
    {
        std::lock_guard lock(s_mutex);
        if (auto it = s_cache.find(key); it != s_cache.end())
            return it->second;
    }
    Image image = load(stem, scale);
    if (!image.isNull()) {
        std::lock_guard lock(s_mutex);
        s_cache.emplace(std::move(key), image);
    }
    return image;
}

void ImageCatalog::clearCache()
{
    std::lock_guard lock(s_mutex);
    s_cache.clear();
}

} // namespace qx
