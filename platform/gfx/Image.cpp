#include "platform/gfx/Image.h"

#include "platform/base/Log.h"
#include "platform/gfx/ImageSurface.h"
#include "platform/gfx/SvgModule.h"
#include "platform/runtime/SharedModule.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libexif/exif-data.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cctype>
#include <climits>
#include <cmath>
#include <csignal>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numbers>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

// After <cstdio>, which declares the FILE that jpeglib.h names.
#include <jpeglib.h>

namespace qx {

namespace {

    std::shared_ptr<cairo_surface_t> adoptSurface(cairo_surface_t* surface)
    {
        return std::shared_ptr<cairo_surface_t>(surface, cairo_surface_destroy);
    }

    void setError(std::string* error, std::string message)
    {
        if (error)
            *error = std::move(message);
    }

    // Every format packs a bounded number of pixels into a byte (deflate, run lengths, Huffman codes,
    // LZW), so a header that claims more pixels than the bytes behind it can carry is a lie that
    // would cost seconds and hundreds of megabytes to decode: a picture of more than
    // unbackedPixelAllowance pixels that claims more than maximumPixelsPerByte for each of its bytes
    // is refused (PNG's deflate reaches 1032 to 1 on 1-bit rows, so it is allowed twice as many).
    constexpr std::uint64_t unbackedPixelAllowance = 1024 * 1024;
    constexpr std::uint64_t maximumPixelsPerByte = 4096;
    // Decoders that read the data in steps (GIF, BMP) and drawings (SVG) give up after this long.
    constexpr double maximumDecodeSeconds = 3;

    // Cairo refuses surfaces above 32767 pixels a side; a cap on the area keeps a hostile header from
    // asking for gigabytes.
    constexpr int maximumPixelSide = 32767;
    constexpr long long maximumPixelCount = 64LL * 1024 * 1024;

    bool isAcceptablePixelSize(long long width, long long height)
    {
        return width > 0 && height > 0 && width <= maximumPixelSide && height <= maximumPixelSide && width * height <= maximumPixelCount;
    }

    // A header's size that the bytes behind it cannot carry (see maximumPixelsPerByte).
    bool refuseUnbackedSize(long long width, long long height, std::size_t byteCount, std::uint64_t pixelsPerByte, const char* type, std::string* error)
    {
        std::uint64_t pixels = static_cast<std::uint64_t>(std::llabs(width)) * static_cast<std::uint64_t>(std::llabs(height));
        if (pixels <= unbackedPixelAllowance || pixels / pixelsPerByte <= byteCount)
            return false;
        setError(error, std::string(type) + " image claims " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than its "
                + std::to_string(byteCount) + " bytes can hold");
        return true;
    }

    cairo_surface_t* createSurface(int width, int height)
    {
        if (!isAcceptablePixelSize(width, height))
            return nullptr;
        cairo_surface_t* surface = createImageSurface(width, height);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        return surface;
    }

    // Pixel sizes of a point size: whole pixels, rounded up, but a size that is already whole within
    // rounding noise stays as it is.
    int pixelsFor(double points, double scale)
    {
        double pixels = points * scale;
        double rounded = std::round(pixels);
        if (std::abs(pixels - rounded) < 1e-6)
            return static_cast<int>(rounded);
        return static_cast<int>(std::ceil(pixels));
    }

    struct PNGReader {
        std::span<const std::uint8_t> bytes;
        std::size_t offset { 0 };
    };

    cairo_status_t readPNGBytes(void* closure, unsigned char* data, unsigned length)
    {
        auto* reader = static_cast<PNGReader*>(closure);
        if (reader->bytes.size() - reader->offset < length)
            return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, reader->bytes.data() + reader->offset, length);
        reader->offset += length;
        return CAIRO_STATUS_SUCCESS;
    }

    cairo_status_t writePNGBytes(void* closure, const unsigned char* data, unsigned length)
    {
        auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    }

    cairo_surface_t* decodePNG(std::span<const std::uint8_t> bytes, std::string* error)
    {
        // The size stands in the header chunk, right after the signature; checking it first keeps a
        // small file that claims a huge picture from reaching the allocation.
        if (bytes.size() >= 24) {
            auto readBigEndian = [&](std::size_t at) {
                return (static_cast<long long>(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
            };
            if (!isAcceptablePixelSize(readBigEndian(16), readBigEndian(20))) {
                setError(error, "PNG image is too large or has no size");
                return nullptr;
            }
            if (refuseUnbackedSize(readBigEndian(16), readBigEndian(20), bytes.size(), 2 * maximumPixelsPerByte, "PNG", error))
                return nullptr;
        }
        PNGReader reader { bytes };
        cairo_surface_t* png = cairo_image_surface_create_from_png_stream(readPNGBytes, &reader);
        if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
            setError(error, std::string("PNG data could not be read: ") + cairo_status_to_string(cairo_surface_status(png)));
            cairo_surface_destroy(png);
            return nullptr;
        }
        // Cairo may give RGB24 or A8 for some PNGs; every image is kept as ARGB32 so pixel code has
        // one layout to handle.
        if (cairo_image_surface_get_format(png) == CAIRO_FORMAT_ARGB32)
            return png;
        cairo_surface_t* converted = createSurface(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png));
        if (!converted) {
            cairo_surface_destroy(png);
            setError(error, "PNG image is too large");
            return nullptr;
        }
        cairo_t* cr = cairo_create(converted);
        if (cairo_image_surface_get_format(png) == CAIRO_FORMAT_A8) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_mask_surface(cr, png, 0, 0);
        } else {
            cairo_set_source_surface(cr, png, 0, 0);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(png);
        return converted;
    }

    // The orientation tag of a JPEG's Exif block (1 to 8), or 1 when there is none or it is out of
    // range. Cameras store the picture as the sensor saw it and say here how to turn it upright.
    int exifOrientation(std::span<const std::uint8_t> bytes)
    {
        int value = Image::exifOrientationTag(bytes);
        return value >= 1 && value <= 8 ? value : 1;
    }

    // The picture turned and mirrored as the Exif orientation says, so it shows upright.
    cairo_surface_t* applyOrientation(cairo_surface_t* surface, int orientation)
    {
        if (orientation <= 1 || orientation > 8)
            return surface;
        double w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
        bool swaps = orientation >= 5;
        double outW = swaps ? h : w, outH = swaps ? w : h;
        cairo_surface_t* upright = createSurface(static_cast<int>(outW), static_cast<int>(outH));
        if (!upright)
            return surface;
        // Each matrix maps a point of the stored picture to where it shows; the translations are in
        // units of the result's width and height.
        static const double matrices[9][6] = {
            {},
            {},
            { -1, 0, 0, 1, 1, 0 }, // 2: mirrored left to right
            { -1, 0, 0, -1, 1, 1 }, // 3: half a turn
            { 1, 0, 0, -1, 0, 1 }, // 4: mirrored top to bottom
            { 0, 1, 1, 0, 0, 0 }, // 5: mirrored along the main diagonal
            { 0, 1, -1, 0, 1, 0 }, // 6: a quarter turn clockwise
            { 0, -1, -1, 0, 1, 1 }, // 7: mirrored along the other diagonal
            { 0, -1, 1, 0, 0, 1 }, // 8: a quarter turn counter-clockwise
        };
        const double* m = matrices[orientation];
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, m[0], m[1], m[2], m[3], m[4] * outW, m[5] * outH);
        cairo_t* cr = cairo_create(upright);
        cairo_transform(cr, &matrix);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return upright;
    }

    // The decoder's reduced size (a scaling factor of n/8) with the fewest pixels that still has at
    // least `wanted`; the whole size when no reduced one has that many.
    std::pair<int, int> reducedJPEGSize(int width, int height, std::uint64_t wanted)
    {
        std::pair<int, int> best { width, height };
        if (!wanted || static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= wanted)
            return best;
        int count = 0;
        tjscalingfactor* factors = tjGetScalingFactors(&count);
        for (int i = 0; factors && i < count; ++i) {
            if (factors[i].num >= factors[i].denom)
                continue;
            int w = TJSCALED(width, factors[i]);
            int h = TJSCALED(height, factors[i]);
            std::uint64_t pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
            if (pixels >= wanted && pixels < static_cast<std::uint64_t>(best.first) * static_cast<std::uint64_t>(best.second))
                best = { w, h };
        }
        return best;
    }

    // With `wantedPixels`, a larger picture is decoded at a reduced size (see reducedJPEGSize): the
    // decoder scales in its inverse transform, so the whole picture is never held.
    cairo_surface_t* decodeJPEG(std::span<const std::uint8_t> bytes, std::string* error, bool wholeOnly = false, std::uint64_t wantedPixels = 0)
    {
        tjhandle handle = tjInitDecompress();
        if (!handle) {
            setError(error, "JPEG decoder could not start");
            return nullptr;
        }
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        auto* data = const_cast<unsigned char*>(bytes.data());
        if (tjDecompressHeader3(handle, data, bytes.size(), &width, &height, &subsampling, &colorspace) != 0) {
            setError(error, std::string("JPEG header could not be read: ") + tjGetErrorStr2(handle));
            tjDestroy(handle);
            return nullptr;
        }
        if (!isAcceptablePixelSize(width, height)) {
            setError(error, "JPEG image is too large");
            tjDestroy(handle);
            return nullptr;
        }
        // A JPEG cut short still decodes, with the missing part grey: a header alone could make the
        // decoder fill a huge picture.
        if (refuseUnbackedSize(width, height, bytes.size(), maximumPixelsPerByte, "JPEG", error)) {
            tjDestroy(handle);
            return nullptr;
        }
        std::tie(width, height) = reducedJPEGSize(width, height, wantedPixels);
        cairo_surface_t* surface = createSurface(width, height);
        if (!surface) {
            setError(error, "JPEG image is too large");
            tjDestroy(handle);
            return nullptr;
        }
        cairo_surface_flush(surface);
        if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
            // Print-made JPEGs are CMYK, which the decoder gives only as CMYK. Such files are
            // nearly always written by Adobe software with the inks inverted, so each channel is
            // the remaining light and multiplies with K.
            std::vector<unsigned char> cmyk(static_cast<std::size_t>(width) * height * 4);
            if (tjDecompress2(handle, data, bytes.size(), cmyk.data(), width, width * 4, height, TJPF_CMYK, 0) != 0
                && tjGetErrorCode(handle) == TJERR_FATAL) {
                setError(error, std::string("JPEG data could not be decoded: ") + tjGetErrorStr2(handle));
                tjDestroy(handle);
                cairo_surface_destroy(surface);
                return nullptr;
            }
            tjDestroy(handle);
            unsigned char* pixels = cairo_image_surface_get_data(surface);
            int stride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(y) * stride);
                const unsigned char* in = cmyk.data() + static_cast<std::size_t>(y) * width * 4;
                for (int x = 0; x < width; ++x, in += 4) {
                    std::uint32_t k = in[3];
                    std::uint32_t r = in[0] * k / 255, g = in[1] * k / 255, b = in[2] * k / 255;
                    row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
                }
            }
            cairo_surface_mark_dirty(surface);
            return applyOrientation(surface, exifOrientation(bytes));
        }
        // BGRA in memory is Cairo's ARGB32 on a little-endian machine; the decoder fills alpha with
        // 0xFF, which is a valid premultiplied opaque pixel.
        static_assert(std::endian::native == std::endian::little);
        int result = tjDecompress2(handle, data, bytes.size(), cairo_image_surface_get_data(surface), width,
            cairo_image_surface_get_stride(surface), height, TJPF_BGRA, TJFLAG_ACCURATEDCT);
        // A warning (a truncated file, for example) still gives a picture; only a fatal error fails.
        if (result != 0 && (wholeOnly || tjGetErrorCode(handle) == TJERR_FATAL)) {
            setError(error, std::string("JPEG data could not be decoded: ") + tjGetErrorStr2(handle));
            tjDestroy(handle);
            cairo_surface_destroy(surface);
            return nullptr;
        }
        tjDestroy(handle);
        cairo_surface_mark_dirty(surface);
        return applyOrientation(surface, exifOrientation(bytes));
    }

    // Processor seconds used by the calling thread.
    double threadProcessorSeconds()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }

    // GIF and BMP go through GdkPixbuf's loaders; the size is checked as soon as the header gives it,
    // before the pixels are allocated.
    cairo_surface_t* decodeWithPixbuf(std::span<const std::uint8_t> bytes, const char* type, std::string* error)
    {
        GError* gerror = nullptr;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &gerror);
        if (!loader) {
            setError(error, std::string("no decoder for ") + type + (gerror ? std::string(": ") + gerror->message : std::string()));
            if (gerror)
                g_error_free(gerror);
            return nullptr;
        }
        bool tooLarge = false;
        auto onSize = +[](GdkPixbufLoader* loader, int width, int height, gpointer tooLarge) {
            if (!isAcceptablePixelSize(width, height)) {
                *static_cast<bool*>(tooLarge) = true;
                // Asking for a tiny size keeps the loader from allocating the huge one; the
                // result is thrown away.
                gdk_pixbuf_loader_set_size(loader, 1, 1);
            }
        };
        g_signal_connect(loader, "size-prepared", G_CALLBACK(onSize), &tooLarge);
        // The data goes in steps, so that a picture whose decoding runs past the deadline is given
        // up between two of them.
        constexpr std::size_t step = 16 * 1024;
        // The bound counts this thread's processor time, as the drawings' bound does.
        double deadline = threadProcessorSeconds() + maximumDecodeSeconds;
        bool written = true;
        bool tooSlow = false;
        for (std::size_t offset = 0; offset < bytes.size() && written && !tooLarge; offset += step) {
            if (threadProcessorSeconds() > deadline) {
                tooSlow = true;
                break;
            }
            written = gdk_pixbuf_loader_write(loader, bytes.data() + offset, std::min(step, bytes.size() - offset), &gerror);
        }
        tooSlow = tooSlow || threadProcessorSeconds() > deadline;
        written = written && !tooSlow;
        bool closed = gdk_pixbuf_loader_close(loader, written ? &gerror : nullptr);
        GdkPixbuf* pixbuf = written && closed && !tooLarge ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
        if (!pixbuf) {
            if (tooLarge)
                setError(error, std::string(type) + " image is too large");
            else if (tooSlow)
                setError(error, std::string(type) + " data took longer than " + std::to_string(static_cast<int>(maximumDecodeSeconds)) + " s to decode");
            else
                setError(error, std::string(type) + " data could not be decoded" + (gerror ? std::string(": ") + gerror->message : std::string()));
            if (gerror)
                g_error_free(gerror);
            g_object_unref(loader);
            return nullptr;
        }
        int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
        int channels = gdk_pixbuf_get_n_channels(pixbuf);
        bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
        int inStride = gdk_pixbuf_get_rowstride(pixbuf);
        const guint8* in = gdk_pixbuf_read_pixels(pixbuf);
        cairo_surface_t* surface = createSurface(width, height);
        if (!surface || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) {
            setError(error, std::string(type) + " image has an unusable layout");
            if (surface)
                cairo_surface_destroy(surface);
            g_object_unref(loader);
            return nullptr;
        }
        cairo_surface_flush(surface);
        unsigned char* out = cairo_image_surface_get_data(surface);
        int outStride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; ++y) {
            const guint8* source = in + static_cast<std::size_t>(y) * inStride;
            auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y) * outStride);
            for (int x = 0; x < width; ++x, source += channels) {
                std::uint32_t alpha = hasAlpha ? source[3] : 255;
                auto premultiply = [&](std::uint32_t v) { return (v * alpha + 127) / 255; };
                row[x] = (alpha << 24) | (premultiply(source[0]) << 16) | (premultiply(source[1]) << 8) | premultiply(source[2]);
            }
        }
        cairo_surface_mark_dirty(surface);
        g_object_unref(loader);
        return surface;
    }

    std::uint32_t readLittleEndian(std::span<const std::uint8_t> bytes, std::size_t offset, int length)
    {
        std::uint32_t value = 0;
        for (int i = length - 1; i >= 0; --i)
            value = value << 8 | bytes[offset + static_cast<std::size_t>(i)];
        return value;
    }

    // The pixbuf loaders make room for the whole picture, and for whatever the headers say lies
    // before it, before anything can refuse its size: a file of a few bytes could have them reserve
    // gigabytes, or fill them from a few bytes of run-length data. So the sizes that the headers
    // claim are checked here first.
    bool refuseClaimedSize(long long width, long long height, const char* type, std::string* error)
    {
        // A zero size is left to the decoder, which knows whether the format allows it.
        long long w = std::llabs(width);
        long long h = std::llabs(height);
        if (w <= maximumPixelSide && h <= maximumPixelSide && w * h <= maximumPixelCount)
            return false;
        setError(error, std::string(type) + " image is too large: its header claims " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
        return true;
    }

    // The fields of a BMP's information header that size the loader's buffers besides the picture:
    // the depth, the compression that goes with it, and the colour table, whose count the loader
    // takes as given and makes room for (a count of 4,294,967,295 asks for gigabytes). A table is
    // no longer than a depth can index (256 colours at most) and lies within the file.
    bool refuseBMPLayout(std::span<const std::uint8_t> bytes, std::uint32_t infoSize, std::string* error)
    {
        constexpr std::size_t fileHeaderSize = 14;
        auto refuse = [error](const std::string& why) {
            setError(error, "bmp data could not be decoded: " + why);
            return true;
        };
        if (infoSize != 12 && infoSize < 16)
            return refuse("its information header of " + std::to_string(infoSize) + " bytes is of no known kind");
        std::size_t depthAt = fileHeaderSize + (infoSize == 12 ? 10 : 14);
        if (depthAt + 2 > bytes.size())
            return refuse("its information header is cut short");
        std::uint32_t depth = readLittleEndian(bytes, depthAt, 2);
        if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
            return refuse("its depth of " + std::to_string(depth) + " bits is of no known kind");
        std::uint32_t compression = infoSize >= 20 ? readLittleEndian(bytes, fileHeaderSize + 16, 4) : 0;
        if ((compression == 1 && depth != 8) || (compression == 2 && depth != 4) || compression > 6)
            return refuse("its compression " + std::to_string(compression) + " does not go with " + std::to_string(depth) + " bits");
        // The oldest header has three bytes a colour and always a full table; the later ones four
        // bytes and the count of the colours used, none meaning the full table.
        std::uint64_t colours = depth <= 8 ? 1u << depth : 0;
        std::uint64_t entryBytes = infoSize == 12 ? 3 : 4;
        if (infoSize >= 36) {
            std::uint32_t used = readLittleEndian(bytes, fileHeaderSize + 32, 4);
            if (used > 256 || (depth <= 8 && used > (1u << depth)))
                return refuse("its colour table claims " + std::to_string(used) + " colours for " + std::to_string(depth) + " bits");
            if (used)
                colours = used;
        }
        // Bit masks of the 40-byte header follow it, before the table.
        std::uint64_t masks = infoSize == 40 && (compression == 3 || compression == 6) ? (compression == 3 ? 12 : 16) : 0;
        if (fileHeaderSize + infoSize + masks + colours * entryBytes > bytes.size())
            return refuse("its colour table of " + std::to_string(colours) + " colours lies beyond the end of the data");
        return false;
    }

    cairo_surface_t* decodeBMP(std::span<const std::uint8_t> bytes, std::string* error)
    {
        constexpr std::size_t fileHeaderSize = 14;
        if (bytes.size() >= fileHeaderSize + 4) {
            // All the bytes are here, so the headers and the start of the pixels must lie within them.
            std::uint64_t pixelOffset = readLittleEndian(bytes, 10, 4);
            std::uint32_t infoSize = readLittleEndian(bytes, fileHeaderSize, 4);
            if (pixelOffset >= bytes.size() || fileHeaderSize + static_cast<std::uint64_t>(infoSize) > bytes.size()) {
                setError(error, "bmp data could not be decoded: its headers or pixels lie beyond the end of the data");
                return nullptr;
            }
            // The oldest header has 16-bit sizes; the later ones signed 32-bit sizes, a negative
            // height meaning rows from the top.
            long long width = 0;
            long long height = 0;
            if (infoSize == 12) {
                width = readLittleEndian(bytes, 18, 2);
                height = readLittleEndian(bytes, 20, 2);
            } else if (infoSize >= 16) {
                width = static_cast<std::int32_t>(readLittleEndian(bytes, 18, 4));
                height = static_cast<std::int32_t>(readLittleEndian(bytes, 22, 4));
            }
            if (refuseClaimedSize(width, height, "bmp", error))
                return nullptr;
            // Uncompressed rows take a known room: a file too short for the rows it claims would
            // still have the loader make and fill the whole picture before it fails.
            if (infoSize >= 40 && bytes.size() >= fileHeaderSize + 20) {
                std::uint32_t bitsPerPixel = readLittleEndian(bytes, 28, 2);
                std::uint32_t compression = readLittleEndian(bytes, 30, 4);
                if ((compression == 0 || compression == 3) && bitsPerPixel > 0) {
                    std::uint64_t rowBytes = ((static_cast<std::uint64_t>(std::llabs(width)) * bitsPerPixel + 31) / 32) * 4;
                    if (rowBytes * static_cast<std::uint64_t>(std::llabs(height)) > bytes.size() - pixelOffset) {
                        setError(error, "bmp data could not be decoded: it is shorter than the rows its header claims");
                        return nullptr;
                    }
                }
            }
            // Run-length rows and their jumps can claim any picture in a few bytes.
            if (refuseUnbackedSize(width, height, bytes.size(), maximumPixelsPerByte, "bmp", error))
                return nullptr;
            if (refuseBMPLayout(bytes, infoSize, error))
                return nullptr;
        }
        return decodeWithPixbuf(bytes, "bmp", error);
    }

    // Each frame of a GIF has a size of its own, which need not lie within the screen, and the loader
    // keeps a picture of every frame: the frames are walked before the loader sees them, each is
    // held to the limits, and together they must be carried by the bytes. The walk stops at the
    // first block it cannot read, which the loader then refuses itself.
    bool refuseGIFFrames(std::span<const std::uint8_t> bytes, std::string* error)
    {
        if (bytes.size() < 13)
            return false;
        auto colourTableBytes = [](std::uint8_t flags) -> std::size_t { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0; };
        std::size_t at = 13 + colourTableBytes(bytes[10]);
        auto skipSubBlocks = [&] {
            while (at < bytes.size() && bytes[at])
                at += 1 + static_cast<std::size_t>(bytes[at]);
            ++at;
        };
        std::uint64_t framePixels = 0;
        while (at < bytes.size()) {
            std::uint8_t introducer = bytes[at];
            if (introducer == 0x21) {
                at += 2;
                skipSubBlocks();
            } else if (introducer == 0x2C) {
                if (at + 10 > bytes.size())
                    break;
                std::uint32_t width = readLittleEndian(bytes, at + 5, 2);
                std::uint32_t height = readLittleEndian(bytes, at + 7, 2);
                if (refuseClaimedSize(width, height, "gif frame", error))
                    return true;
                framePixels += static_cast<std::uint64_t>(width) * height;
                at += 10 + colourTableBytes(bytes[at + 9]) + 1;
                skipSubBlocks();
            } else
                break;
        }
        if (framePixels > unbackedPixelAllowance && framePixels / maximumPixelsPerByte > bytes.size()) {
            setError(error, "gif image claims frames of " + std::to_string(framePixels) + " pixels, more than its " + std::to_string(bytes.size())
                    + " bytes can hold");
            return true;
        }
        return false;
    }

    cairo_surface_t* decodeGIF(std::span<const std::uint8_t> bytes, std::string* error)
    {
        // The logical screen, which every frame is drawn into. The decoder cannot draw into an empty
        // one and complains on the console before it fails.
        if (bytes.size() >= 10) {
            std::uint32_t width = readLittleEndian(bytes, 6, 2);
            std::uint32_t height = readLittleEndian(bytes, 8, 2);
            if (!width || !height) {
                setError(error, "gif image has no size");
                return nullptr;
            }
            if (refuseClaimedSize(width, height, "gif", error) || refuseUnbackedSize(width, height, bytes.size(), maximumPixelsPerByte, "gif", error))
                return nullptr;
            if (refuseGIFFrames(bytes, error))
                return nullptr;
        }
        return decodeWithPixbuf(bytes, "gif", error);
    }

    // A drawing is text of any length whose elements each cost a pass of the renderer, and a few
    // hundred bytes can fill a huge picture with blurs: the text and its elements are bounded, and a
    // picture is drawn in bands with the time checked between two, so a drawing that runs past
    // maximumDecodeSeconds is given up within one band. Filter effects, masks, patterns, markers and
    // instanced elements ("use") escape the band's clip (the renderer works them out on surfaces of
    // the whole picture's size for every band, and instances multiply), so such a drawing is made in
    // one pass in a child process that is stopped at the deadline.
    // Both roads count the processor time of the drawing itself, never the time on the clock, so a
    // busy machine does not refuse a drawing that only waited for its turn; the child also has a
    // generous limit on the clock, for a drawing that waits on something and never runs.
    constexpr std::size_t maximumSVGBytes = 4 * 1024 * 1024;
    constexpr std::size_t maximumSVGElements = 50000;
    constexpr long long svgBandPixels = 64 * 1024;
    // How many times the processor-time bound a drawing in a child may take on the clock.
    constexpr double svgChildClockFactor = 20;

    // An SVG document read by the SVG module, which is loaded with the first one (librsvg and what
    // it links stay out of a process that reads no SVG).
    class SvgDocument {
    public:
        static std::optional<SvgDocument> open(std::span<const std::uint8_t> bytes, double& width, double& height, std::string* error)
        {
            static const auto table = SharedModule::functionTable<QXSvgFunctions>("qx_svg", "qx_svg_functions");
            if (!table.functions) {
                setError(error, "SVG cannot be read: " + table.error);
                return std::nullopt;
            }
            char reason[512] = {};
            void* document = table.functions->open(bytes.data(), bytes.size(), &width, &height, reason, sizeof reason);
            if (!document) {
                setError(error, std::string("SVG data could not be read: ") + reason);
                return std::nullopt;
            }
            return SvgDocument(table.functions, document);
        }

        SvgDocument(SvgDocument&& other) noexcept
            : m_functions(other.m_functions)
            , m_document(std::exchange(other.m_document, nullptr))
        {
        }
        SvgDocument& operator=(SvgDocument&&) = delete;
        ~SvgDocument()
        {
            if (m_document)
                m_functions->close(m_document);
        }

        // Draws the whole document into a viewport at the origin; the reason, when asked, if it fails.
        bool render(cairo_t* context, double width, double height, std::string* error) const
        {
            char reason[512] = {};
            if (m_functions->render(m_document, context, 0, 0, width, height, error ? reason : nullptr, sizeof reason))
                return true;
            if (error)
                *error = reason;
            return false;
        }

    private:
        SvgDocument(const QXSvgFunctions* functions, void* document)
            : m_functions(functions)
            , m_document(document)
        {
        }

        const QXSvgFunctions* m_functions;
        void* m_document;
    };

    bool svgNeedsGuardedDrawing(std::span<const std::uint8_t> bytes)
    {
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        for (std::string_view word : { "filter", "mask", "pattern", "marker", "<use" }) {
            if (text.find(word) != std::string_view::npos)
                return true;
        }
        return false;
    }

    // Draws the document into the surface from a child process that shares the pixels, and stops it
    // at the deadline. Nothing of this process runs in the child but the drawing.
    enum class GuardedDrawing { Drawn, Failed, TooSlow };
    GuardedDrawing drawSVGInChild(const SvgDocument& document, cairo_surface_t* surface, double viewportWidth, double viewportHeight, double seconds)
    {
        int width = cairo_image_surface_get_width(surface);
        int height = cairo_image_surface_get_height(surface);
        int stride = cairo_image_surface_get_stride(surface);
        std::size_t length = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
        void* shared = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED)
            return GuardedDrawing::Failed;
        pid_t child = ::fork();
        if (child < 0) {
            ::munmap(shared, length);
            return GuardedDrawing::Failed;
        }
        if (child == 0) {
            cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(shared), CAIRO_FORMAT_ARGB32, width, height, stride);
            cairo_t* cr = cairo_create(target);
            bool drawn = document.render(cr, viewportWidth, viewportHeight, nullptr);
            cairo_surface_flush(target);
            ::_exit(drawn ? 0 : 1);
        }
        clockid_t childClock {};
        bool childClockKnown = ::clock_getcpuclockid(child, &childClock) == 0;
        auto childProcessorSeconds = [&]() -> double {
            timespec used {};
            if (!childClockKnown || ::clock_gettime(childClock, &used) != 0)
                return 0;
            return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
        };
        auto lastResort = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds * svgChildClockFactor));
        int status = 0;
        GuardedDrawing result = GuardedDrawing::TooSlow;
        for (auto pause = std::chrono::microseconds(200);; pause = std::min(pause * 2, std::chrono::microseconds(20000))) {
            pid_t ended = ::waitpid(child, &status, WNOHANG);
            if (ended == child) {
                result = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? GuardedDrawing::Drawn : GuardedDrawing::Failed;
                break;
            }
            if (ended < 0) {
                result = GuardedDrawing::Failed;
                break;
            }
            if (childProcessorSeconds() > seconds || std::chrono::steady_clock::now() > lastResort) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(pause);
        }
        if (result == GuardedDrawing::Drawn) {
            cairo_surface_flush(surface);
            std::memcpy(cairo_image_surface_get_data(surface), shared, length);
            cairo_surface_mark_dirty(surface);
        }
        ::munmap(shared, length);
        return result;
    }

    // The start tags of the text: "<" before a letter (comments, declarations and end tags do not count).
    std::size_t svgElementCount(std::span<const std::uint8_t> bytes)
    {
        std::size_t count = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
            if (bytes[i] == '<' && std::isalpha(bytes[i + 1]))
                ++count;
        }
        return count;
    }

    // Checks the text's bounds and reads it; the document and the picture's size in points, or no
    // document when the text is refused or unreadable.
    std::optional<SvgDocument> readSVG(std::span<const std::uint8_t> bytes, double& width, double& height, std::string* error)
    {
        if (bytes.size() > maximumSVGBytes) {
            setError(error, "SVG data is longer than " + std::to_string(maximumSVGBytes) + " bytes");
            return std::nullopt;
        }
        if (std::size_t elements = svgElementCount(bytes); elements > maximumSVGElements) {
            setError(error, "SVG data has " + std::to_string(elements) + " elements, more than " + std::to_string(maximumSVGElements));
            return std::nullopt;
        }
        return SvgDocument::open(bytes, width, height, error);
    }

    // How long a drawing may take: bounded for a drawing from outside, none for the app's own
    // pictures and the build's, whose drawing time depends only on the machine it runs on. A build
    // on a busy machine (a virtual machine whose stolen time counts as the process's own among them)
    // must not fail, nor the app leave one of its own pictures transparent, because the machine was slow.
    enum class SVGDrawingTime { Bounded, Unbounded };

    cairo_surface_t* decodeSVG(std::span<const std::uint8_t> bytes, double scale, std::string* error, SVGDrawingTime drawingTime = SVGDrawingTime::Bounded)
    {
        double width = 0, height = 0;
        std::optional<SvgDocument> document = readSVG(bytes, width, height, error);
        if (!document)
            return nullptr;
        cairo_surface_t* surface = createSurface(pixelsFor(width, scale), pixelsFor(height, scale));
        if (!surface) {
            setError(error, "SVG image has no usable size");
            return nullptr;
        }
        std::string drawingError;
        bool bounded = drawingTime == SVGDrawingTime::Bounded;
        if (bounded && svgNeedsGuardedDrawing(bytes)) {
            GuardedDrawing drawing = drawSVGInChild(*document, surface, width * scale, height * scale, maximumDecodeSeconds);
            if (drawing == GuardedDrawing::Drawn)
                return surface;
            setError(error, drawing == GuardedDrawing::TooSlow ? "SVG took longer than " + std::to_string(static_cast<int>(maximumDecodeSeconds)) + " s to draw" : std::string("SVG could not be drawn"));
            cairo_surface_destroy(surface);
            return nullptr;
        }
        int pixelWidth = cairo_image_surface_get_width(surface);
        int pixelHeight = cairo_image_surface_get_height(surface);
        // A drawing is made as the bounded road makes it, so that its pixels are the same either way:
        // in bands, or in one pass where that road draws in a child.
        int bandHeight = !bounded && svgNeedsGuardedDrawing(bytes) ? pixelHeight : static_cast<int>(std::max<long long>(1, svgBandPixels / pixelWidth));
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        // The bound is on the drawing's own work, the processor time of this thread, so that a
        // busy machine does not refuse a drawing that is only waiting for its turn; a drawing whose
        // every band was drawn is kept.
        double deadline = threadProcessorSeconds() + maximumDecodeSeconds;
        bool rendered = true;
        bool tooSlow = false;
        for (int top = 0; top < pixelHeight && rendered; top += bandHeight) {
            if (top > 0 && bounded && threadProcessorSeconds() > deadline) {
                tooSlow = true;
                break;
            }
            // Each band is a surface of its own over the band's rows of the picture: the drawing
            // library makes its layers the size of the surface it draws on, so a band drawn on the
            // whole picture would fill and compose whole-picture layers once for every band.
            int rows = std::min(bandHeight, pixelHeight - top);
            cairo_surface_t* band = cairo_image_surface_create_for_data(data + static_cast<std::ptrdiff_t>(top) * stride, CAIRO_FORMAT_ARGB32,
                pixelWidth, rows, stride);
            cairo_t* cr = cairo_create(band);
            cairo_translate(cr, 0, -top);
            rendered = document->render(cr, width * scale, height * scale, &drawingError);
            cairo_destroy(cr);
            cairo_surface_destroy(band);
        }
        cairo_surface_mark_dirty(surface);
        if (!rendered || tooSlow) {
            if (rendered)
                setError(error, "SVG took longer than " + std::to_string(static_cast<int>(maximumDecodeSeconds)) + " s to draw");
            else
                setError(error, "SVG could not be drawn: " + drawingError);
            cairo_surface_destroy(surface);
            return nullptr;
        }
        return surface;
    }

    // Pixel runs: the magic "QXRUNS1\n", the width and the height (32 bits each, little-endian),
    // then the pixels row after row as runs: a 32-bit word whose top bit marks a repeat of the one
    // pixel after it and whose other bits count the pixels (at least one), or, top bit clear, that
    // many pixels as they are. A pixel is cairo's premultiplied ARGB32 value, little-endian.
    constexpr char pixelRunsMagic[8] = { 'Q', 'X', 'R', 'U', 'N', 'S', '1', '\n' };
    constexpr std::uint32_t pixelRunRepeat = 0x80000000u;

    std::uint32_t readLittleEndian32(const std::uint8_t* at)
    {
        return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 | static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    }

    void appendLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(value >> shift));
    }

    bool isPremultiplied(std::uint32_t pixel)
    {
        std::uint32_t alpha = pixel >> 24;
        return ((pixel >> 16) & 0xff) <= alpha && ((pixel >> 8) & 0xff) <= alpha && (pixel & 0xff) <= alpha;
    }

    cairo_surface_t* decodePixelRuns(std::span<const std::uint8_t> bytes, std::string* error)
    {
        auto size = Image::pixelRunsSize(bytes);
        if (!size) {
            setError(error, "pixel runs have no usable header");
            return nullptr;
        }
        // Named, not a structured binding: the lambda below captures the width.
        const int width = size->first;
        const int height = size->second;
        std::uint64_t total = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        // No drawing of a screen has a million pixels of one colour for each byte of its runs, so
        // bytes far too short for the size claimed are refused before the allocation.
        if (refuseUnbackedSize(width, height, bytes.size(), 1u << 20, "pixel runs", error))
            return nullptr;
        cairo_surface_t* surface = createSurface(width, height);
        if (!surface) {
            setError(error, "pixel runs are too large");
            return nullptr;
        }
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        // Runs go on across rows; each row of the surface is filled in its part.
        auto fill = [&](std::uint64_t index, std::uint64_t count, std::uint32_t pixel) {
            while (count > 0) {
                std::uint64_t inRow = std::min<std::uint64_t>(count, width - index % width);
                auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(index / width) * stride);
                std::fill_n(row + index % width, inRow, pixel);
                index += inRow;
                count -= inRow;
            }
        };
        std::size_t at = Image::pixelRunsHeaderSize;
        std::uint64_t filled = 0;
        const char* fault = nullptr;
        while (!fault && at < bytes.size()) {
            if (bytes.size() - at < 8) {
                fault = "pixel runs are cut short";
                break;
            }
            std::uint32_t word = readLittleEndian32(bytes.data() + at);
            std::uint64_t count = word & ~pixelRunRepeat;
            at += 4;
            if (count == 0 || count > total - filled) {
                fault = count == 0 ? "pixel runs hold an empty run" : "pixel runs hold more pixels than their size";
                break;
            }
            std::uint64_t pixelWords = (word & pixelRunRepeat) ? 1 : count;
            if ((bytes.size() - at) / 4 < pixelWords) {
                fault = "pixel runs are cut short";
                break;
            }
            for (std::uint64_t i = 0; i < pixelWords && !fault; ++i) {
                std::uint32_t pixel = readLittleEndian32(bytes.data() + at + 4 * i);
                if (!isPremultiplied(pixel))
                    fault = "pixel runs hold a pixel that is not premultiplied";
                else
                    fill(filled + i, pixelWords == 1 ? count : 1, pixel);
            }
            at += 4 * pixelWords;
            filled += count;
        }
        if (!fault && filled != total)
            fault = "pixel runs are cut short";
        if (fault) {
            setError(error, fault);
            cairo_surface_destroy(surface);
            return nullptr;
        }
        cairo_surface_mark_dirty(surface);
        return surface;
    }

    bool writeAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
    {
        if (bytes.empty())
            return false;
        std::filesystem::path temporary = path;
        temporary += ".tmp-" + std::to_string(::getpid());
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out)
                return false;
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            if (!out) {
                std::error_code ignored;
                std::filesystem::remove(temporary, ignored);
                return false;
            }
        }
        std::error_code error;
        std::filesystem::rename(temporary, path, error);
        if (error) {
            std::filesystem::remove(temporary, error);
            return false;
        }
        return true;
    }

} // namespace

Image Image::decode(std::span<const std::uint8_t> bytes, double scale, std::string* error)
{
    if (!(scale > 0) || !std::isfinite(scale)) {
        setError(error, "image scale must be positive");
        return {};
    }
    cairo_surface_t* surface = nullptr;
    switch (sniffFormat(bytes)) {
    case Format::PNG:
        surface = decodePNG(bytes, error);
        break;
    case Format::JPEG:
        surface = decodeJPEG(bytes, error);
        break;
    case Format::GIF:
        surface = decodeGIF(bytes, error);
        break;
    case Format::BMP:
        surface = decodeBMP(bytes, error);
        break;
    case Format::SVG:
        surface = decodeSVG(bytes, scale, error);
        break;
    case Format::Unknown:
        setError(error, bytes.empty() ? "image data is empty" : "image data is not PNG, JPEG, GIF, BMP or SVG");
        return {};
    }
    if (!surface)
        return {};
    Image image;
    image.m_surface = adoptSurface(surface);
    image.m_scale = scale;
    return image;
}

Image Image::decodeOwnDrawing(std::span<const std::uint8_t> bytes, double scale, std::string* error)
{
    if (sniffFormat(bytes) != Format::SVG || !(scale > 0) || !std::isfinite(scale))
        return decode(bytes, scale, error);
    cairo_surface_t* surface = decodeSVG(bytes, scale, error, SVGDrawingTime::Unbounded);
    if (!surface)
        return {};
    Image image;
    image.m_surface = adoptSurface(surface);
    image.m_scale = scale;
    return image;
}

Image Image::decodeWhole(std::span<const std::uint8_t> bytes, std::string* error)
{
    return decodeWhole(bytes, 0, error);
}

Image Image::decodeWhole(std::span<const std::uint8_t> bytes, std::uint64_t wantedPixels, std::string* error)
{
    if (sniffFormat(bytes) != Format::JPEG)
        return decode(bytes, 1.0, error);
    cairo_surface_t* surface = decodeJPEG(bytes, error, true, wantedPixels);
    if (!surface)
        return {};
    Image image;
    image.m_surface = adoptSurface(surface);
    return image;
}

int Image::exifOrientationTag(std::span<const std::uint8_t> bytes)
{
    if (sniffFormat(bytes) != Format::JPEG)
        return 0;
    std::unique_ptr<ExifData, decltype(&exif_data_unref)> data(exif_data_new_from_data(bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), UINT_MAX))), exif_data_unref);
    if (!data)
        return 0;
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data)
        return 0;
    return exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
}

Image Image::decode(std::span<const std::uint8_t> bytes, double scale, std::string* error, std::uint64_t maximumPixels)
{
    if (auto size = claimedPixelSize(bytes)) {
        // Each side is at most 32 bits here, so the product cannot overflow.
        if (size->first * size->second > maximumPixels) {
            setError(error, "the image claims " + std::to_string(size->first) + " x " + std::to_string(size->second) + " pixels, more than its use allows ("
                    + std::to_string(maximumPixels) + ")");
            return {};
        }
    }
    Image image = decode(bytes, scale, error);
    // A picture without a header to read (SVG) is checked once it is drawn.
    if (image && static_cast<std::uint64_t>(image.pixelWidth()) * static_cast<std::uint64_t>(image.pixelHeight()) > maximumPixels) {
        setError(error, "the image has more pixels than its use allows (" + std::to_string(maximumPixels) + ")");
        return {};
    }
    return image;
}

Image Image::fromFile(const std::filesystem::path& path, double scale, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setError(error, "image file could not be opened: " + path.string());
        return {};
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string stem = path.stem().string();
    if (stem.ends_with("@2x"))
        scale = 2;
    else if (stem.ends_with("@3x"))
        scale = 3;
    return decode(bytes, scale, error);
}

// An SVG of the app's own, read and sized when it was found and drawn by the first copy that needs
// its pixels; every copy then shares that surface. With a drawing made beforehand (a PNG of the
// same bytes at the same scale), the pixels are decoded from that file instead.
class Image::DeferredDrawing {
public:
    DeferredDrawing(std::vector<std::uint8_t> bytes, double scale, int pixelWidth, int pixelHeight, std::string name, std::filesystem::path predrawn = {})
        : m_bytes(std::move(bytes))
        , m_scale(scale)
        , m_pixelWidth(pixelWidth)
        , m_pixelHeight(pixelHeight)
        , m_name(std::move(name))
        , m_predrawn(std::move(predrawn))
    {
    }

    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }

    cairo_surface_t* drawnSurface()
    {
        std::call_once(m_drawn, [this] {
            std::string error;
            cairo_surface_t* drawn = m_predrawn.empty() ? nullptr : readPredrawn(&error);
            if (!drawn && !m_predrawn.empty())
                Log::error("picture " + m_name + ": the drawing made beforehand could not be read (" + error + "); drawing it");
            if (!drawn) {
                error.clear();
                drawn = decodeSVG(m_bytes, m_scale, &error, SVGDrawingTime::Unbounded);
            }
            // The picture was sized when it was read, so a drawing of another size (which the same
            // bytes cannot give) or none at all leaves it transparent at that size.
            if (drawn && (cairo_image_surface_get_width(drawn) != m_pixelWidth || cairo_image_surface_get_height(drawn) != m_pixelHeight)) {
                cairo_surface_destroy(drawn);
                drawn = nullptr;
                error = "the drawing's size differs from the size read";
            }
            if (!drawn) {
                Log::error("picture " + m_name + " could not be drawn: " + error);
                drawn = createSurface(m_pixelWidth, m_pixelHeight);
            }
            m_surface = adoptSurface(drawn);
            m_bytes.clear();
            m_bytes.shrink_to_fit();
        });
        return m_surface.get();
    }

private:
    // The pixels drawn beforehand, when they are whole and of the size the picture was given.
    cairo_surface_t* readPredrawn(std::string* error) const
    {
        std::ifstream in(m_predrawn, std::ios::binary);
        if (!in) {
            setError(error, "the file could not be opened");
            return nullptr;
        }
        std::vector<std::uint8_t> runs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        cairo_surface_t* surface = decodePixelRuns(runs, error);
        if (surface && (cairo_image_surface_get_width(surface) != m_pixelWidth || cairo_image_surface_get_height(surface) != m_pixelHeight)) {
            cairo_surface_destroy(surface);
            setError(error, "its size differs from its header's");
            return nullptr;
        }
        return surface;
    }

    std::vector<std::uint8_t> m_bytes;
    double m_scale;
    int m_pixelWidth;
    int m_pixelHeight;
    std::string m_name;
    std::filesystem::path m_predrawn;
    std::once_flag m_drawn;
    std::shared_ptr<cairo_surface_t> m_surface;
};

Image Image::fromFileDrawnOnUse(const std::filesystem::path& path, double scale, std::string* error)
{
    return fromFileDrawnOnUse(path, scale, std::filesystem::path(), error);
}

std::string Image::predrawnName(std::string_view stem, std::span<const std::uint8_t> svgBytes, double scale)
{
    if (!(scale >= 1 && scale <= 4) || scale != std::floor(scale))
        return {};
    // FNV-1a over the bytes: the name tells drawings of different bytes apart; the files are the
    // build's own, so no one chooses bytes to make two names meet.
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::uint8_t byte : svgBytes) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(stem) + "-" + hex + "-" + std::to_string(svgBytes.size()) + "@" + std::to_string(static_cast<int>(scale)) + "x.pixels";
}

Image Image::fromFileDrawnOnUse(const std::filesystem::path& path, double scale, const std::filesystem::path& predrawnFolder, std::string* error)
{
    if (path.extension() != ".svg")
        return fromFile(path, scale, error);
    if (!(scale > 0) || !std::isfinite(scale)) {
        setError(error, "image scale must be positive");
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setError(error, "image file could not be opened: " + path.string());
        return {};
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (sniffFormat(bytes) != Format::SVG)
        return decode(bytes, scale, error);
    if (std::string name = predrawnFolder.empty() ? std::string() : predrawnName(path.stem().string(), bytes, scale); !name.empty()) {
        std::filesystem::path predrawn = predrawnFolder / name;
        std::uint8_t header[pixelRunsHeaderSize] {};
        std::ifstream runs(predrawn, std::ios::binary);
        if (runs && runs.read(reinterpret_cast<char*>(header), sizeof header)) {
            if (auto size = pixelRunsSize(header)) {
                Image image;
                image.m_deferred = std::make_shared<DeferredDrawing>(std::move(bytes), scale, size->first, size->second, path.filename().string(), std::move(predrawn));
                image.m_scale = scale;
                return image;
            }
        }
    }
    double width = 0, height = 0;
    if (!readSVG(bytes, width, height, error))
        return {};
    int pixelWidth = pixelsFor(width, scale);
    int pixelHeight = pixelsFor(height, scale);
    if (!isAcceptablePixelSize(pixelWidth, pixelHeight)) {
        setError(error, "SVG image has no usable size");
        return {};
    }
    Image image;
    image.m_deferred = std::make_shared<DeferredDrawing>(std::move(bytes), scale, pixelWidth, pixelHeight, path.filename().string());
    image.m_scale = scale;
    return image;
}

cairo_surface_t* Image::drawnSurface() const
{
    if (m_deferred)
        return m_deferred->drawnSurface();
    return m_surface.get();
}

Image Image::solidColor(const Color& color, Size size, double scale)
{
    if (size.isEmpty() || !(scale > 0))
        return {};
    cairo_surface_t* surface = createSurface(pixelsFor(size.width, scale), pixelsFor(size.height, scale));
    if (!surface)
        return {};
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    Image image;
    image.m_surface = adoptSurface(surface);
    image.m_scale = scale;
    return image;
}

Image Image::fromPlatformSurface(cairo_surface_t* surface, double scale)
{
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return {};
    cairo_surface_flush(surface);
    Image image;
    image.m_surface = adoptSurface(cairo_surface_reference(surface));
    image.m_scale = scale > 0 ? scale : 1;
    return image;
}

int Image::pixelWidth() const
{
    if (m_deferred)
        return m_deferred->pixelWidth();
    return m_surface ? cairo_image_surface_get_width(m_surface.get()) : 0;
}

int Image::pixelHeight() const
{
    if (m_deferred)
        return m_deferred->pixelHeight();
    return m_surface ? cairo_image_surface_get_height(m_surface.get()) : 0;
}

Size Image::size() const
{
    return { pixelWidth() / m_scale, pixelHeight() / m_scale };
}

bool Image::isOpaque() const
{
    if (isNull())
        return false;
    const unsigned char* data = cairo_image_surface_get_data(drawnSurface());
    int stride = cairo_image_surface_get_stride(drawnSurface());
    for (int y = 0; y < pixelHeight(); ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < pixelWidth(); ++x) {
            if ((row[x] >> 24) != 0xFF)
                return false;
        }
    }
    return true;
}

Color Image::pixelColor(int x, int y) const
{
    if (isNull() || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight())
        return Color::clearColor();
    const unsigned char* data = cairo_image_surface_get_data(drawnSurface());
    std::uint32_t pixel = *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(drawnSurface()) + x * 4);
    double alpha = (pixel >> 24) / 255.0;
    if (alpha == 0)
        return Color::clearColor();
    auto component = [&](int shift) { return ((pixel >> shift) & 0xFF) / 255.0 / alpha; };
    return { component(16), component(8), component(0), alpha };
}

namespace {

struct JPEGErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void leaveJPEGEncoder(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->jump, 1);
}

// Encodes BGRX rows with Huffman tables made for this picture (a second pass over the coefficients
// that costs little and saves a sixth to a third of the bytes over the standard tables). libjpeg
// reports an error by leaving through longjmp, so nothing here may own a C++ object with a
// destructor; the output buffer is the caller's to free whether or not the encoding succeeded.
bool encodeJPEG(const unsigned char* pixels, int width, int height, int stride, int quality, unsigned char** output, unsigned long* outputSize)
{
    jpeg_compress_struct info;
    JPEGErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = leaveJPEGEncoder;
    jpeg_create_compress(&info);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_mem_dest(&info, output, outputSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    // The defaults are YCbCr with 4:2:0 chroma, as the camera's and the server's viewers expect.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = TRUE;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels + static_cast<std::size_t>(info.next_scanline) * static_cast<std::size_t>(stride));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

std::vector<std::uint8_t> Image::jpegData(double quality) const
{
    if (isNull())
        return {};
    cairo_surface_flush(drawnSurface());
    int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    // Premultiplied pixels with alpha ignored are the picture laid over black.
    bool encoded = encodeJPEG(cairo_image_surface_get_data(drawnSurface()), pixelWidth(), pixelHeight(),
        cairo_image_surface_get_stride(drawnSurface()), q, &output, &outputSize);
    std::vector<std::uint8_t> bytes;
    if (encoded && output)
        bytes.assign(output, output + outputSize);
    std::free(output);
    return bytes;
}

std::vector<std::uint8_t> Image::pngData() const
{
    std::vector<std::uint8_t> bytes;
    if (isNull())
        return bytes;
    if (cairo_surface_write_to_png_stream(drawnSurface(), writePNGBytes, &bytes) != CAIRO_STATUS_SUCCESS)
        bytes.clear();
    return bytes;
}

std::optional<std::pair<int, int>> Image::pixelRunsSize(std::span<const std::uint8_t> header)
{
    if (header.size() < pixelRunsHeaderSize || !std::equal(std::begin(pixelRunsMagic), std::end(pixelRunsMagic), header.begin()))
        return std::nullopt;
    std::uint32_t width = readLittleEndian32(header.data() + 8);
    std::uint32_t height = readLittleEndian32(header.data() + 12);
    if (!isAcceptablePixelSize(width, height))
        return std::nullopt;
    return std::pair { static_cast<int>(width), static_cast<int>(height) };
}

std::vector<std::uint8_t> Image::pixelRunsData() const
{
    std::vector<std::uint8_t> out;
    cairo_surface_t* surface = drawnSurface();
    if (!surface)
        return out;
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    out.insert(out.end(), std::begin(pixelRunsMagic), std::end(pixelRunsMagic));
    appendLittleEndian32(out, static_cast<std::uint32_t>(width));
    appendLittleEndian32(out, static_cast<std::uint32_t>(height));
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        pixels.insert(pixels.end(), row, row + width);
    }
    std::size_t literalStart = 0;
    auto flushLiteral = [&](std::size_t end) {
        if (end > literalStart) {
            appendLittleEndian32(out, static_cast<std::uint32_t>(end - literalStart));
            for (std::size_t i = literalStart; i < end; ++i)
                appendLittleEndian32(out, pixels[i]);
        }
    };
    for (std::size_t i = 0; i < pixels.size();) {
        std::size_t run = 1;
        while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < (pixelRunRepeat - 1))
            ++run;
        // A run of three or more is worth its own word; shorter ones join the literal pixels.
        if (run >= 3) {
            flushLiteral(i);
            appendLittleEndian32(out, pixelRunRepeat | static_cast<std::uint32_t>(run));
            appendLittleEndian32(out, pixels[i]);
            i += run;
            literalStart = i;
        } else {
            i += run;
        }
    }
    flushLiteral(pixels.size());
    return out;
}

bool Image::writePixelRuns(const std::filesystem::path& path) const
{
    return writeAtomically(path, pixelRunsData());
}

Image Image::fromPixelRuns(std::span<const std::uint8_t> bytes, double scale, std::string* error)
{
    if (!(scale > 0) || !std::isfinite(scale)) {
        setError(error, "image scale must be positive");
        return {};
    }
    cairo_surface_t* surface = decodePixelRuns(bytes, error);
    if (!surface)
        return {};
    Image image;
    image.m_surface = adoptSurface(surface);
    image.m_scale = scale;
    return image;
}

bool Image::writePNG(const std::filesystem::path& path) const
{
    return writeAtomically(path, pngData());
}

bool Image::writeJPEG(const std::filesystem::path& path, double quality) const
{
    return writeAtomically(path, jpegData(quality));
}

Image Image::scaledToSize(Size newSize, double newScale) const
{
    if (isNull() || newSize.isEmpty() || !(newScale > 0))
        return {};
    int width = pixelsFor(newSize.width, newScale);
    int height = pixelsFor(newSize.height, newScale);
    cairo_surface_t* surface = createSurface(width, height);
    if (!surface)
        return {};
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, static_cast<double>(width) / pixelWidth(), static_cast<double>(height) / pixelHeight());
    cairo_set_source_surface(cr, drawnSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    Image image;
    image.m_surface = adoptSurface(surface);
    image.m_scale = newScale;
    return image;
}

Image Image::rotatedByDegrees(double degrees) const
{
    if (isNull() || !std::isfinite(degrees))
        return {};
    double turns = std::fmod(degrees, 360.0);
    if (turns < 0)
        turns += 360;
    if (turns == 0)
        return *this;
    double radians = turns * std::numbers::pi / 180.0;
    double w = pixelWidth(), h = pixelHeight();
    double cosine = std::abs(std::cos(radians)), sine = std::abs(std::sin(radians));
    // Quarter turns swap the sides exactly; other angles round the bounding box out.
    bool quarter = std::fmod(turns, 90.0) == 0;
    double newW = quarter ? (std::fmod(turns, 180.0) == 0 ? w : h) : std::ceil(w * cosine + h * sine - 1e-9);
    double newH = quarter ? (std::fmod(turns, 180.0) == 0 ? h : w) : std::ceil(w * sine + h * cosine - 1e-9);
    cairo_surface_t* surface = createSurface(static_cast<int>(newW), static_cast<int>(newH));
    if (!surface)
        return {};
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, newW / 2, newH / 2);
    cairo_rotate(cr, radians);
    cairo_translate(cr, -w / 2, -h / 2);
    cairo_set_source_surface(cr, drawnSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), quarter ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    Image image;
    image.m_surface = adoptSurface(surface);
    image.m_scale = m_scale;
    return image;
}

Image Image::cropped(const Rect& rect) const
{
    if (isNull())
        return {};
    Rect pixels = Rect(rect.minX() * m_scale, rect.minY() * m_scale, rect.width() * m_scale, rect.height() * m_scale).integral();
    Rect visible = pixels.intersection(Rect(0, 0, pixelWidth(), pixelHeight()));
    if (visible.isNull() || visible.isEmpty())
        return {};
    int width = static_cast<int>(visible.width()), height = static_cast<int>(visible.height());
    cairo_surface_t* surface = createSurface(width, height);
    if (!surface)
        return {};
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_surface(cr, drawnSurface(), -visible.x(), -visible.y());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    Image image;
    image.m_surface = adoptSurface(surface);
    image.m_scale = m_scale;
    return image;
}

Image Image::withScale(double scale) const
{
    if (!(scale > 0))
        return *this;
    Image image = *this;
    image.m_scale = scale;
    return image;
}

Image Image::stretchableImage(int leftCapWidth, int topCapHeight) const
{
    Image image = *this;
    if (isNull())
        return image;
    Size points = size();
    // A cap must leave the stretched point inside the image.
    image.m_leftCapWidth = std::clamp(leftCapWidth, 0, std::max(0, static_cast<int>(std::ceil(points.width)) - 1));
    image.m_topCapHeight = std::clamp(topCapHeight, 0, std::max(0, static_cast<int>(std::ceil(points.height)) - 1));
    return image;
}

} // namespace qx
