#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace qx {

// An immutable bitmap with a size in points and a scale (pixels per point). Copies share their
// pixels; every operation that changes the picture returns a new image. A default-made image is
// the null image, which is what failed decodes and empty crops give.
//
// An image may carry stretch caps: when drawn larger than its size, the caps keep their size and
// only the one point between them is stretched (nine parts, or three when only one cap is set).
class Image {
public:
    enum class Format {
        PNG,
        JPEG,
        GIF,
        BMP,
        SVG,
        Unknown,
    };

    Image() = default;

    // Reads PNG, JPEG, GIF (its first frame), BMP or SVG bytes; a JPEG is turned upright as its
    // Exif orientation says. On failure gives the null image and, when asked, says why.
    static Image decode(std::span<const std::uint8_t> bytes, double scale = 1.0, std::string* error = nullptr);
    // Like decode at scale 1, but a JPEG that is damaged or cut short fails instead of giving the
    // part that could be read; for photos that are about to be sent on.
    static Image decodeWhole(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    // Like decode, for the project's own drawings (the pictures the build draws beforehand): SVG is
    // read with the same bounds on its text, but drawn however long that takes, since the time
    // depends only on how busy the machine is. decode gives a drawing from outside 3 s of processor
    // time, which a loaded build machine can pass with a drawing of its own.
    static Image decodeOwnDrawing(std::span<const std::uint8_t> bytes, double scale, std::string* error = nullptr);
    // The same for a use that needs no more than `wantedPixels` pixels: a larger JPEG is decoded at
    // the decoder's reduced size (n/8 of each side) with the fewest pixels that still has at least
    // that many, so a huge photo never takes the memory of its whole size. Other formats are read whole.
    static Image decodeWhole(std::span<const std::uint8_t> bytes, std::uint64_t wantedPixels, std::string* error = nullptr);
    // The orientation tag of a JPEG's Exif block as it stands (0 when there is none); decode turns
    // the picture upright only for the values 1 to 8 and takes any other as upright.
    static int exifOrientationTag(std::span<const std::uint8_t> bytes);
    // The same, refusing from the header alone, before anything is decoded, a picture of more
    // pixels than its use needs: a captcha or a head picture of 8000 x 8000 pixels is an attack,
    // not a picture.
    static Image decode(std::span<const std::uint8_t> bytes, double scale, std::string* error, std::uint64_t maximumPixels);
    static constexpr std::uint64_t captchaMaximumPixels = 1024 * 1024;
    static constexpr std::uint64_t headPictureMaximumPixels = 4096 * 4096;
    static constexpr std::uint64_t thumbnailMaximumPixels = 4096 * 4096;
    // The width and height in pixels that the header of PNG, JPEG, GIF or BMP bytes claims; none
    // when there is no header to read (SVG, unknown or short data).
    static std::optional<std::pair<std::uint64_t, std::uint64_t>> claimedPixelSize(std::span<const std::uint8_t> bytes);
    // Reads a file. When the file name ends in "@2x" or "@3x" before its extension, that is the
    // scale; otherwise the scale given.
    static Image fromFile(const std::filesystem::path&, double scale = 1.0, std::string* error = nullptr);
    // The same for the app's own pictures: an SVG file is read, checked and sized now but drawn
    // only when its pixels are first needed (drawn on screen, encoded, scaled), so a screen that
    // builds pictures it shows later (a guide's later pages) does not draw them before its first
    // frame. A drawing that fails then leaves the picture transparent and is logged. Other formats
    // are decoded now, as fromFile does.
    static Image fromFileDrawnOnUse(const std::filesystem::path&, double scale = 1.0, std::string* error = nullptr);
    // The same with a drawing made beforehand from these very bytes at this scale (the build draws
    // the pictures of the first screens into pixel-run files named by predrawnName): when it is
    // there, the picture is sized from its header and, on use, read from it instead of drawn, which
    // is cheaper by far than drawing; when it is missing or cannot be read, the SVG is drawn as above.
    static Image fromFileDrawnOnUse(const std::filesystem::path&, double scale, const std::filesystem::path& predrawnFolder, std::string* error = nullptr);
    // The file name under which an SVG's drawing at a scale is kept: the drawing's stem, a hash of
    // its bytes and their count, and the scale ("icon-0123456789abcdef-642@2x.pixels"), so that a
    // changed drawing never finds the pixels of the one before. Empty for a scale that is not a
    // whole number from 1 to 4.
    static std::string predrawnName(std::string_view stem, std::span<const std::uint8_t> svgBytes, double scale);
    // An image of one colour, pixelWidth = ceil(width * scale).
    static Image solidColor(const Color&, Size, double scale = 1.0);
    static Format sniffFormat(std::span<const std::uint8_t> bytes);

    bool isNull() const { return !m_surface && !m_deferred; }
    explicit operator bool() const { return !isNull(); }

    Size size() const;
    double scale() const { return m_scale; }
    int pixelWidth() const;
    int pixelHeight() const;
    // True when every pixel is known to be opaque (decoded JPEG, opaque colour).
    bool isOpaque() const;

    // JPEG at a quality from 0 to 1; transparent pixels come out over black, as JPEG has no
    // alpha. Empty bytes on failure (including the null image).
    std::vector<std::uint8_t> jpegData(double quality) const;
    std::vector<std::uint8_t> pngData() const;
    // Writes the encoded bytes atomically (through a temporary file in the same folder).
    bool writePNG(const std::filesystem::path&) const;
    bool writeJPEG(const std::filesystem::path&, double quality) const;
    // The pixels exactly as they are (premultiplied, 32 bits each), a run of one value stored once:
    // how a drawing made beforehand is kept, read back with no conversion and no loss, and about
    // twenty times faster than a PNG. Empty bytes for the null image.
    std::vector<std::uint8_t> pixelRunsData() const;
    bool writePixelRuns(const std::filesystem::path&) const;
    // Reads such bytes; the null image (and why, when asked) for bytes that are cut short, too long,
    // of an unusable size, or whose pixels are not premultiplied.
    static Image fromPixelRuns(std::span<const std::uint8_t> bytes, double scale, std::string* error = nullptr);
    // The size in pixels that the header of such bytes gives, when it is one.
    static std::optional<std::pair<int, int>> pixelRunsSize(std::span<const std::uint8_t> header);
    static constexpr std::size_t pixelRunsHeaderSize = 16;

    // The picture drawn into the new size (points) at the new scale.
    Image scaledToSize(Size, double scale = 1.0) const;
    // Turned clockwise by the angle; the result is as large as the bounding box of the turned
    // picture, the corners transparent.
    Image rotatedByDegrees(double degrees) const;
    // The part inside the rectangle (points), clipped to the image; the null image when nothing
    // of the image is inside.
    Image cropped(const Rect&) const;
    // The same picture at another scale: the pixels stay, the size in points changes.
    Image withScale(double scale) const;

    // Caps in points. A cap of 0 on an axis stretches that axis whole.
    Image stretchableImage(int leftCapWidth, int topCapHeight) const;
    int leftCapWidth() const { return m_leftCapWidth; }
    int topCapHeight() const { return m_topCapHeight; }
    bool hasCaps() const { return m_leftCapWidth > 0 || m_topCapHeight > 0; }

    // The colour of one pixel (not premultiplied), for tests and tools. Outside the image, clear.
    Color pixelColor(int x, int y) const;

    // The Cairo image surface (ARGB32, premultiplied) under the image. Drawing code uses it; it
    // must not be changed, as copies share it.
    cairo_surface_t* platformSurface() const { return drawnSurface(); }
    // Takes a reference to an image surface; the caller must not draw into it afterwards.
    static Image fromPlatformSurface(cairo_surface_t*, double scale);

    // The same pixels, scale and caps.
    bool isIdenticalTo(const Image& other) const { return m_surface == other.m_surface && m_deferred == other.m_deferred && m_scale == other.m_scale && m_leftCapWidth == other.m_leftCapWidth && m_topCapHeight == other.m_topCapHeight; }

private:
    class DeferredDrawing;
    // The pixels: the decoded surface, or for a picture drawn on use, the surface its drawing made.
    cairo_surface_t* drawnSurface() const;

    std::shared_ptr<cairo_surface_t> m_surface;
    // Shared by the copies of a picture drawn on use, so it is drawn once whichever copy asks first.
    std::shared_ptr<DeferredDrawing> m_deferred;
    double m_scale { 1.0 };
    int m_leftCapWidth { 0 };
    int m_topCapHeight { 0 };
};

} // namespace qx
