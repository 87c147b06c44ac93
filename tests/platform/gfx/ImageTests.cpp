#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "tests/ProcessorTime.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace qx;

namespace {

// A 20 × 10 picture: left half red, right half blue, with a green pixel at (3, 2).
Image makeTwoToneImage(double scale = 1)
{
    BitmapContext bitmap({ 20 / scale, 10 / scale }, scale);
    GraphicsContext& context = bitmap.context();
    context.fillRect({ 0, 0, 10 / scale, 10 / scale }, Color::redColor());
    context.fillRect({ 10 / scale, 0, 10 / scale, 10 / scale }, Color::blueColor());
    context.fillRect({ 3 / scale, 2 / scale, 1 / scale, 1 / scale }, Color::greenColor());
    return bitmap.makeImage();
}

void expectColorNear(const Color& expected, const Color& actual, double tolerance)
{
    EXPECT_NEAR(expected.red, actual.red, tolerance) << actual;
    EXPECT_NEAR(expected.green, actual.green, tolerance) << actual;
    EXPECT_NEAR(expected.blue, actual.blue, tolerance) << actual;
    EXPECT_NEAR(expected.alpha, actual.alpha, tolerance) << actual;
}

std::filesystem::path temporaryFolder()
{
    auto folder = std::filesystem::temp_directory_path() / ("qx-gfx-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace

TEST(Image, PNGRoundTripKeepsEveryPixelAndTransparency)
{
    BitmapContext bitmap({ 4, 3 }, 1);
    bitmap.context().fillRect({ 0, 0, 2, 3 }, Color(1, 0.5, 0, 0.5));
    Image original = bitmap.makeImage();
    std::vector<std::uint8_t> png = original.pngData();
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(Image::sniffFormat(png), Image::Format::PNG);

    Image decoded = Image::decode(png, 2);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.pixelWidth(), 4);
    EXPECT_EQ(decoded.size(), Size(2, 1.5));
    expectColorNear(Color(1, 0.5, 0, 0.5), decoded.pixelColor(1, 1), 1.0 / 128);
    EXPECT_EQ(decoded.pixelColor(3, 2), Color::clearColor());
}

namespace {

void putLittleEndian32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

// Pixel runs keep the premultiplied pixels bit for bit (a PNG stores them unpremultiplied): flat
// areas, runs over row ends, half-transparent antialiased edges and lone pixels.
TEST(Image, PixelRunsKeepEveryPixelExactly)
{
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="33" height="17"><rect width="33" height="17" fill="#efeff4"/>)"
                      R"(<circle cx="10" cy="8" r="6.3" fill="#00b574" fill-opacity="0.4"/><path d="M0 12 C10 17 20 5 33 14" stroke="#123456" fill="none"/></svg>)";
    Image drawn = Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()), 2);
    ASSERT_FALSE(drawn.isNull());
    Image twoTone = makeTwoToneImage();
    BitmapContext clear({ 3, 2 }, 1);
    for (const Image* original : { &drawn, &twoTone }) {
        std::vector<std::uint8_t> runs = original->pixelRunsData();
        ASSERT_EQ(Image::pixelRunsSize(runs), std::pair(original->pixelWidth(), original->pixelHeight()));
        std::string error;
        Image read = Image::fromPixelRuns(runs, original->scale(), &error);
        ASSERT_FALSE(read.isNull()) << error;
        EXPECT_EQ(read.size(), original->size());
        // The same runs from the picture read: the same premultiplied pixels, bit for bit.
        EXPECT_TRUE(read.pixelRunsData() == runs);
    }
    std::vector<std::uint8_t> flat = clear.makeImage().pixelRunsData();
    EXPECT_EQ(flat.size(), Image::pixelRunsHeaderSize + 8) << "one run for a picture of one colour";
    EXPECT_TRUE(Image().pixelRunsData().empty());
}

TEST(Image, DamagedPixelRunsAreRefused)
{
    // 4 x 2: a repeat of three, a literal of two, a repeat of three.
    BitmapContext bitmap({ 4, 2 }, 1);
    bitmap.context().fillRect({ 0, 0, 4, 2 }, Color::redColor());
    bitmap.context().fillRect({ 3, 0, 1, 1 }, Color::blueColor());
    bitmap.context().fillRect({ 0, 1, 1, 1 }, Color(0, 1, 0, 0.5));
    std::vector<std::uint8_t> whole = bitmap.makeImage().pixelRunsData();
    ASSERT_EQ(whole.size(), Image::pixelRunsHeaderSize + 8 + 12 + 8);
    ASSERT_FALSE(Image::fromPixelRuns(whole, 1).isNull());

    auto changed = [&](auto change) {
        std::vector<std::uint8_t> bytes = whole;
        change(bytes);
        return bytes;
    };
    const std::size_t first = Image::pixelRunsHeaderSize;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } cases[] = {
        { "empty", {}, "header" },
        { "another magic", changed([](auto& b) { b[0] = 'P'; }), "header" },
        { "no width", changed([](auto& b) { putLittleEndian32(b, 8, 0); }), "header" },
        { "cut in a run", std::vector<std::uint8_t>(whole.begin(), whole.end() - 2), "cut short" },
        { "a run missing", std::vector<std::uint8_t>(whole.begin(), whole.end() - 8), "cut short" },
        { "bytes after the last pixel", changed([](auto& b) { b.insert(b.end(), { 3, 0, 0, 0, 0, 0, 0, 0 }); }), "more pixels" },
        { "a run of no pixels", changed([&](auto& b) { putLittleEndian32(b, first, 0x80000000u); }), "empty run" },
        { "a run past the end", changed([&](auto& b) { putLittleEndian32(b, first, 0x80000009u); }), "more pixels" },
        { "a literal longer than its bytes", changed([&](auto& b) { putLittleEndian32(b, first + 8, 7); }), "more pixels" },
        { "colour above its alpha", changed([&](auto& b) { putLittleEndian32(b, first + 4, 0x80ff0000u); }), "premultiplied" },
        { "a huge size on few bytes", changed([](auto& b) { putLittleEndian32(b, 8, 8000); putLittleEndian32(b, 12, 8000); }), "more than" },
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_TRUE(Image::fromPixelRuns(c.bytes, 1, &error).isNull()) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(Image, JPEGRoundTripStaysWithinTolerance)
{
    Image original = Image::solidColor(Color(0.2, 0.6, 0.9), { 32, 16 });
    std::vector<std::uint8_t> jpeg = original.jpegData(0.9);
    ASSERT_FALSE(jpeg.empty());
    EXPECT_EQ(Image::sniffFormat(jpeg), Image::Format::JPEG);
    Image decoded = Image::decode(jpeg);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.pixelWidth(), 32);
    EXPECT_EQ(decoded.pixelHeight(), 16);
    EXPECT_TRUE(decoded.isOpaque());
    for (auto [x, y] : { std::pair { 0, 0 }, { 15, 8 }, { 31, 15 } })
        expectColorNear(Color(0.2, 0.6, 0.9), decoded.pixelColor(x, y), 0.03);

    // Lower quality gives fewer bytes for a busy picture.
    Image busy = makeTwoToneImage();
    EXPECT_LT(busy.jpegData(0.1).size(), busy.jpegData(1.0).size());
}

// The encoder makes Huffman tables for each picture: the coefficients are those of an encoding
// with the standard tables at the same quality and chroma sampling, so the decoded pixels are the
// same to the bit (colour order included), and the file is smaller.
TEST(Image, JPEGHuffmanTablesAreMadeForEachPicture)
{
    constexpr int width = 96;
    constexpr int height = 64;
    BitmapContext bitmap({ width, height }, 1);
    unsigned seed = 7;
    for (int y = 0; y < height; y += 4) {
        for (int x = 0; x < width; x += 4) {
            seed = seed * 1103515245 + 12345;
            bitmap.context().fillRect({ double(x), double(y), 4, 4 }, Color(((seed >> 8) & 255) / 255.0, ((seed >> 16) & 255) / 255.0, (x + y) / 160.0));
        }
    }
    Image picture = bitmap.makeImage();
    std::vector<unsigned char> bgrx(width * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Color color = picture.pixelColor(x, y);
            unsigned char* pixel = &bgrx[(y * width + x) * 4];
            pixel[0] = static_cast<unsigned char>(std::lround(color.blue * 255));
            pixel[1] = static_cast<unsigned char>(std::lround(color.green * 255));
            pixel[2] = static_cast<unsigned char>(std::lround(color.red * 255));
            pixel[3] = 255;
        }
    }
    auto decodeRGB = [&](const unsigned char* jpeg, unsigned long size) {
        std::vector<unsigned char> rgb(width * height * 3);
        tjhandle decompressor = tjInitDecompress();
        int result = tjDecompress2(decompressor, jpeg, size, rgb.data(), width, 0, height, TJPF_RGB, TJFLAG_ACCURATEDCT);
        tjDestroy(decompressor);
        return result == 0 ? rgb : std::vector<unsigned char>();
    };

    for (int quality : { 40, 90 }) {
        SCOPED_TRACE(quality);
        std::vector<std::uint8_t> ours = picture.jpegData(quality / 100.0);
        ASSERT_FALSE(ours.empty());
        tjhandle compressor = tjInitCompress();
        unsigned char* standard = nullptr;
        unsigned long standardSize = 0;
        ASSERT_EQ(tjCompress2(compressor, bgrx.data(), width, width * 4, height, TJPF_BGRX, &standard, &standardSize, TJSAMP_420, quality, TJFLAG_ACCURATEDCT), 0);
        tjDestroy(compressor);
        std::vector<unsigned char> standardPixels = decodeRGB(standard, standardSize);
        tjFree(standard);
        std::vector<unsigned char> ourPixels = decodeRGB(ours.data(), ours.size());
        ASSERT_FALSE(ourPixels.empty());
        EXPECT_TRUE(ourPixels == standardPixels);
        EXPECT_LT(static_cast<double>(ours.size()), 0.97 * static_cast<double>(standardSize)) << ours.size() << " against " << standardSize;
    }
}

TEST(Image, DecodeFailuresAreReported)
{
    std::vector<std::uint8_t> png = makeTwoToneImage().pngData();
    std::vector<std::uint8_t> jpeg = makeTwoToneImage().jpegData(0.8);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        { "empty", {} },
        { "text", { 'h', 'e', 'l', 'l', 'o' } },
        { "truncated PNG", std::vector<std::uint8_t>(png.begin(), png.begin() + 40) },
        { "JPEG header only", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 4) },
        { "broken SVG", { '<', 's', 'v', 'g', ' ', '<', '<' } },
    };
    for (const auto& c : cases) {
        std::string error;
        Image image = Image::decode(c.bytes, 1, &error);
        EXPECT_TRUE(image.isNull()) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // A JPEG whose header claims 60000 × 60000 pixels is refused before anything is allocated.
    std::vector<std::uint8_t> huge = jpeg;
    for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0xEA;
            huge[i + 6] = huge[i + 8] = 0x60;
            break;
        }
    }
    std::string error;
    EXPECT_TRUE(Image::decode(huge, 1, &error).isNull());
    EXPECT_NE(error.find("too large"), std::string::npos) << error;

    // The same for a PNG header.
    std::vector<std::uint8_t> hugePNG = png;
    hugePNG[18] = hugePNG[22] = 0xEA;
    hugePNG[19] = hugePNG[23] = 0x60;
    EXPECT_TRUE(Image::decode(hugePNG, 1, &error).isNull());
    EXPECT_NE(error.find("too large"), std::string::npos) << error;

    EXPECT_TRUE(Image::fromFile("/nonexistent/picture.png", 1, &error).isNull());
    EXPECT_NE(error.find("/nonexistent/picture.png"), std::string::npos);
    EXPECT_TRUE(Image().jpegData(0.5).empty());
    EXPECT_TRUE(Image().pngData().empty());
}

TEST(Image, CMYKJPEGsAreReadAsColour)
{
    // Inverted inks, as Adobe software writes them: full C, M, Y values are no ink.
    struct Case {
        std::uint8_t cmyk[4];
        Color expected;
    } cases[] = {
        { { 255, 0, 0, 255 }, Color::redColor() },
        { { 255, 255, 255, 255 }, Color::whiteColor() },
        { { 255, 255, 255, 0 }, Color::blackColor() },
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < 16 * 16; ++i)
            pixels.insert(pixels.end(), c.cmyk, c.cmyk + 4);
        tjhandle handle = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        ASSERT_EQ(tjCompress2(handle, pixels.data(), 16, 16 * 4, 16, TJPF_CMYK, &jpeg, &size, TJSAMP_444, 95, 0), 0);
        Image image = Image::decode(std::span<const std::uint8_t>(jpeg, size));
        tjFree(jpeg);
        tjDestroy(handle);
        ASSERT_FALSE(image.isNull());
        expectColorNear(c.expected, image.pixelColor(8, 8), 0.03);
    }
}

namespace {

// The JPEG with an Exif block whose orientation tag holds the value, in either byte order.
std::vector<std::uint8_t> withOrientation(const std::vector<std::uint8_t>& jpeg, int orientation, bool bigEndian)
{
    std::vector<std::uint8_t> tiff = bigEndian
        ? std::vector<std::uint8_t> { 'M', 'M', 0, 0x2A, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0,
              static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0 }
        : std::vector<std::uint8_t> { 'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
              static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0 };
    std::vector<std::uint8_t> segment = { 0xFF, 0xE1, 0, static_cast<std::uint8_t>(2 + 6 + tiff.size()), 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    std::vector<std::uint8_t> result;
    result.reserve(jpeg.size() + segment.size());
    result.assign(jpeg.begin(), jpeg.begin() + 2);
    result.insert(result.end(), segment.begin(), segment.end());
    result.insert(result.end(), jpeg.begin() + 2, jpeg.end());
    return result;
}

} // namespace

TEST(Image, JPEGsAreTurnedUprightByTheirExifOrientation)
{
    // 40 × 20: red on the left, blue on the right, a green block in the top-left corner.
    BitmapContext bitmap({ 40, 20 });
    bitmap.context().fillRect({ 0, 0, 20, 20 }, Color::redColor());
    bitmap.context().fillRect({ 20, 0, 20, 20 }, Color::blueColor());
    bitmap.context().fillRect({ 0, 0, 10, 6 }, Color::greenColor());
    std::vector<std::uint8_t> jpeg = bitmap.makeImage().jpegData(1.0);
    const int w = 40, h = 20;
    // Where a stored pixel shows for each orientation, as Exif defines them.
    auto shown = [&](int orientation, int x, int y) -> std::pair<int, int> {
        switch (orientation) {
        case 2:
            return { w - 1 - x, y };
        case 3:
            return { w - 1 - x, h - 1 - y };
        case 4:
            return { x, h - 1 - y };
        case 5:
            return { y, x };
        case 6:
            return { h - 1 - y, x };
        case 7:
            return { h - 1 - y, w - 1 - x };
        case 8:
            return { y, w - 1 - x };
        default:
            return { x, y };
        }
    };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (bool bigEndian : { false, true }) {
            SCOPED_TRACE(::testing::Message() << "orientation " << orientation << (bigEndian ? " big-endian" : " little-endian"));
            Image image = Image::decode(withOrientation(jpeg, orientation, bigEndian));
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.pixelWidth(), orientation >= 5 ? h : w);
            struct Sample {
                int x, y;
                Color color;
            } samples[] = { { 4, 2, Color::greenColor() }, { 14, 14, Color::redColor() }, { 32, 10, Color::blueColor() } };
            for (const Sample& sample : samples) {
                auto [x, y] = shown(orientation, sample.x, sample.y);
                expectColorNear(sample.color, image.pixelColor(x, y), 0.1);
            }
        }
    }
    // A broken Exif block is ignored rather than trusted.
    std::vector<std::uint8_t> broken = withOrientation(jpeg, 6, false);
    broken[2 + 10 + 4] = 0xF0; // the directory offset points past the block
    EXPECT_EQ(Image::decode(broken).pixelWidth(), w);
    // An orientation outside 1 to 8 is reported as it stands and the picture is left as stored.
    std::vector<std::uint8_t> outOfRange = withOrientation(jpeg, 9, true);
    EXPECT_EQ(Image::exifOrientationTag(outOfRange), 9);
    EXPECT_EQ(Image::exifOrientationTag(jpeg), 0);
    EXPECT_EQ(Image::decode(outOfRange).pixelWidth(), w);
}

TEST(Image, DecodeWholeRefusesAJPEGCutShortThatDecodeStillShows)
{
    BitmapContext bitmap({ 64, 64 });
    bitmap.context().fillRect({ 0, 0, 32, 64 }, Color::redColor());
    bitmap.context().fillRect({ 32, 0, 32, 64 }, Color::blueColor());
    std::vector<std::uint8_t> jpeg = bitmap.makeImage().jpegData(0.9);
    // Without its last bytes the decoder pads the scan and only warns.
    std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.end() - 40);
    EXPECT_FALSE(Image::decode(cut).isNull());
    std::string error;
    EXPECT_TRUE(Image::decodeWhole(cut, &error).isNull());
    EXPECT_NE(error.find("JPEG"), std::string::npos) << error;
    EXPECT_EQ(Image::decodeWhole(jpeg).pixelWidth(), 64);
    EXPECT_TRUE(Image::decodeWhole(std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)).isNull());
}

TEST(Image, GIFAndBMPAreRead)
{
    // One red pixel: a two-colour table, red first, and the LZW data for index 0.
    std::vector<std::uint8_t> gif = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1,
        0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B };
    EXPECT_EQ(Image::sniffFormat(gif), Image::Format::GIF);
    Image fromGIF = Image::decode(gif);
    ASSERT_FALSE(fromGIF.isNull());
    EXPECT_EQ(fromGIF.pixelWidth(), 1);
    EXPECT_EQ(fromGIF.pixelColor(0, 0), Color::redColor());

    std::string error;
    std::vector<std::uint8_t> hugeGIF = gif;
    hugeGIF[6] = hugeGIF[7] = hugeGIF[8] = hugeGIF[9] = 0xFF;
    hugeGIF[24] = hugeGIF[25] = hugeGIF[26] = hugeGIF[27] = 0xFF;
    EXPECT_TRUE(Image::decode(hugeGIF, 1, &error).isNull());
    EXPECT_FALSE(error.empty());

    // A 2 × 1 BMP of 24-bit pixels, blue then green, rows padded to four bytes.
    std::vector<std::uint8_t> bmp = { 'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header
        40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, // information header
        0xFF, 0, 0, 0, 0xFF, 0, 0, 0 };
    EXPECT_EQ(Image::sniffFormat(bmp), Image::Format::BMP);
    Image fromBMP = Image::decode(bmp, 1, &error);
    ASSERT_FALSE(fromBMP.isNull()) << error;
    EXPECT_EQ(fromBMP.pixelColor(0, 0), Color::blueColor());
    EXPECT_EQ(fromBMP.pixelColor(1, 0), Color::greenColor());

    std::vector<std::uint8_t> cutBMP(bmp.begin(), bmp.begin() + 20);
    EXPECT_TRUE(Image::decode(cutBMP, 1, &error).isNull());

    // A few bytes whose headers claim gigabytes before the pixels are refused before the decoder
    // reserves that much.
    for (std::size_t field : { 10, 14 }) {
        std::vector<std::uint8_t> claiming = bmp;
        claiming[field] = claiming[field + 1] = claiming[field + 2] = claiming[field + 3] = 0xAB;
        error.clear();
        EXPECT_TRUE(Image::decode(claiming, 1, &error).isNull());
        EXPECT_NE(error.find("beyond the end"), std::string::npos) << error;
    }
    // So are pictures whose headers claim more pixels than an image may have, before a decoder
    // makes room for them.
    std::vector<std::uint8_t> wideBMP = bmp;
    wideBMP[21] = 0x08;
    error.clear();
    EXPECT_TRUE(Image::decode(wideBMP, 1, &error).isNull());
    EXPECT_NE(error.find("claims 134217730 x 1 pixels"), std::string::npos) << error;
    error.clear();
    EXPECT_TRUE(Image::decode(hugeGIF, 1, &error).isNull());
    EXPECT_NE(error.find("claims 65535 x 65535 pixels"), std::string::npos) << error;
    std::vector<std::uint8_t> emptyGIF = gif;
    emptyGIF[6] = 0;
    EXPECT_TRUE(Image::decode(emptyGIF, 1, &error).isNull());
    EXPECT_EQ(error, "gif image has no size");
}

TEST(Image, PicturesLargerThanTheirUseAreRefusedFromTheHeader)
{
    // A PNG header and nothing else, claiming 8000 x 8000 pixels: a captcha or head picture that
    // would cost gigabytes is refused before any decoding.
    std::vector<std::uint8_t> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0x1F, 0x40, 0, 0, 0x1F, 0x40, 8, 6, 0, 0, 0 };
    auto claimed = Image::claimedPixelSize(png);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(*claimed, std::make_pair(std::uint64_t(8000), std::uint64_t(8000)));
    for (auto limit : { Image::captchaMaximumPixels, Image::headPictureMaximumPixels, Image::thumbnailMaximumPixels }) {
        std::string error;
        EXPECT_TRUE(Image::decode(png, 1, &error, limit).isNull());
        EXPECT_NE(error.find("claims 8000 x 8000 pixels, more than its use allows"), std::string::npos) << error;
    }

    // A picture within its use's limit is read as ever; an SVG, without a header, is checked drawn.
    auto small = makeTwoToneImage().pngData();
    EXPECT_FALSE(Image::decode(small, 1, nullptr, Image::captchaMaximumPixels).isNull());
    EXPECT_TRUE(Image::decode(small, 1, nullptr, 199).isNull());
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="2000" height="1000"/>)";
    std::span<const std::uint8_t> svgBytes(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
    EXPECT_FALSE(Image::claimedPixelSize(svgBytes));
    EXPECT_TRUE(Image::decode(svgBytes, 1, nullptr, Image::captchaMaximumPixels).isNull());
}

TEST(Image, BMPShorterThanItsClaimedRowsIsRefusedAtOnce)
{
    // 27 bytes claiming 4098 x 10752 uncompressed pixels once cost seconds and 600 MB to refuse.
    std::vector<std::uint8_t> bmp = { 'B', 'M', 27, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 40, 0, 0, 0, 0x02, 0x10, 0, 0, 0, 0x2A, 0, 0, 0 };
    bmp.resize(54, 0);
    bmp[26] = 1;
    bmp[28] = 24;
    bmp[10] = 54;
    bmp.push_back(0);
    qx::testing::ThreadProcessorTimer started;
    std::string error;
    EXPECT_TRUE(Image::decode(bmp, 1, &error).isNull());
    EXPECT_NE(error.find("shorter than the rows its header claims"), std::string::npos) << error;
    EXPECT_LT(started.seconds(), 1);
}

// A few hundred bytes can claim tens of millions of pixels (a run-length BMP's jumps, a JPEG cut
// after its header, a GIF's screen, a PNG's header): every format refuses a size its bytes cannot
// carry before it makes room for the picture, and does so at once.
TEST(Image, PicturesClaimingMorePixelsThanTheirBytesCarryAreRefusedAtOnce)
{
    // A 4000 x 4000 run-length BMP of 8-bit pixels: the rows jump to the end in one escape.
    std::vector<std::uint8_t> bmp = { 'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54 + 8, 0, 0, 0, 40, 0, 0, 0, 0xA0, 0x0F, 0, 0, 0xA0, 0x0F, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0 };
    bmp.resize(54, 0);
    bmp.insert(bmp.end(), { 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0 }); // two colours
    for (int i = 0; i < 160; ++i)
        bmp.insert(bmp.end(), { 0, 2, 255, 255 }); // jumps
    bmp.insert(bmp.end(), { 0, 1 });
    // A JPEG of 3000 x 3000 cut soon after its header.
    std::vector<std::uint8_t> jpeg = Image::solidColor(Color::redColor(), { 3000, 3000 }).jpegData(0.5);
    jpeg.resize(std::min<std::size_t>(jpeg.size(), 1000));
    // A GIF whose screen is 4000 x 4000 around a one-pixel frame.
    std::vector<std::uint8_t> gif = { 'G', 'I', 'F', '8', '9', 'a', 0xA0, 0x0F, 0xA0, 0x0F, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1,
        0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B };
    // A PNG header claiming 8000 x 8000 and a few bytes more.
    std::vector<std::uint8_t> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0x1F, 0x40, 0, 0, 0x1F, 0x40, 8, 6, 0, 0, 0 };
    png.resize(4000, 0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = { { "bmp", bmp }, { "JPEG", jpeg }, { "gif", gif }, { "PNG", png } };
    for (auto& testCase : cases) {
        qx::testing::ThreadProcessorTimer started;
        std::string error;
        EXPECT_TRUE(Image::decode(testCase.bytes, 1, &error).isNull()) << testCase.name;
        EXPECT_NE(error.find("bytes can hold"), std::string::npos) << testCase.name << ": " << error;
        EXPECT_LT(started.seconds(), 1) << testCase.name;
    }

    // A whole picture of one colour packs far more pixels a byte than the bound and is still read.
    EXPECT_FALSE(Image::decode(Image::solidColor(Color::redColor(), { 1500, 1500 }).pngData()).isNull());
    EXPECT_FALSE(Image::decode(Image::solidColor(Color::redColor(), { 1500, 1500 }).jpegData(0.5)).isNull());
}

// A grey JPEG of that size, made from one byte a pixel, so that the test itself never holds the
// picture at four bytes a pixel.
static std::vector<std::uint8_t> greyJPEG(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height, 0x80);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    int result = tjCompress2(handle, pixels.data(), width, width, height, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 50, 0);
    std::vector<std::uint8_t> bytes;
    if (result == 0)
        bytes.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

TEST(Image, AHugeJPEGIsDecodedAtTheReducedSizeItsUseNeeds)
{
    std::vector<std::uint8_t> photo = greyJPEG(4000, 3000);
    ASSERT_FALSE(photo.empty());
    struct Case {
        std::uint64_t wanted;
        int width;
        int height;
    } cases[] = {
        // 3/4 of each side is the smallest reduced size of at least 6 M pixels (5/8 has 4.7 M).
        { 6'000'000, 3000, 2250 },
        // 3/8 of each side, as 1/4 has only 750,000.
        { 1'000'000, 1500, 1125 },
        // A use that needs as many pixels as the photo has, or more, reads it whole.
        { 12'000'000, 4000, 3000 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        std::string error;
        Image image = Image::decodeWhole(photo, c.wanted, &error);
        ASSERT_FALSE(image.isNull()) << error;
        EXPECT_EQ(image.pixelWidth(), c.width);
        EXPECT_EQ(image.pixelHeight(), c.height);
        expectColorNear(Color(0x80 / 255.0, 0x80 / 255.0, 0x80 / 255.0), image.pixelColor(c.width - 1, c.height - 1), 0.02);
    }
    // The reduced decode still refuses a photo cut short.
    std::vector<std::uint8_t> cut(photo.begin(), photo.begin() + static_cast<std::ptrdiff_t>(photo.size() * 3 / 4));
    EXPECT_TRUE(Image::decodeWhole(cut, 1'000'000).isNull());
}

TEST(Image, SVGDrawingIsBoundedInTextElementsAndTime)
{
    auto bytesOf = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    std::string open = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
    std::string manyElements = open;
    for (int i = 0; i < 60000; ++i)
        manyElements += "<g/>";
    manyElements += "</svg>";
    std::string longText = open + "<!--" + std::string(5 * 1024 * 1024, ' ') + "--></svg>";
    // A picture of 9 M pixels covered by blurred shapes: many seconds of drawing.
    std::string slow = R"(<svg xmlns="http://www.w3.org/2000/svg" width="3000" height="3000"><filter id="b"><feGaussianBlur stdDeviation="30"/></filter>)";
    for (int i = 0; i < 60; ++i)
        slow += "<circle cx=\"" + std::to_string(i * 50) + "\" cy=\"1500\" r=\"1500\" fill=\"#" + (i % 2 ? "ff0000" : "0000ff") + "\" fill-opacity=\"0.3\" filter=\"url(#b)\"/>";
    slow += "</svg>";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } cases[] = {
        { "too many elements", bytesOf(manyElements), "elements, more than" },
        { "too long", bytesOf(longText), "bytes" },
        { "too slow", bytesOf(slow), "took longer than 3 s to draw" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        qx::testing::ThreadProcessorTimer started;
        std::string error;
        EXPECT_TRUE(Image::decode(c.bytes, 1, &error).isNull());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The bound counts the drawing's processor time, so a loaded machine stretches it on the
        // clock; unbounded, the slow drawing takes minutes.
        EXPECT_LT(started.seconds(), 60);
    }

    // A small drawing with a filter is still drawn, away from this process.
    std::string blurred = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"><filter id="b"><feGaussianBlur stdDeviation="1"/></filter><rect x="5" y="5" width="30" height="30" fill="#0000ff" filter="url(#b)"/></svg>)svg";
    Image soft = Image::decode(bytesOf(blurred), 1);
    ASSERT_FALSE(soft.isNull());
    EXPECT_EQ(soft.pixelColor(20, 20), Color::blueColor());
    EXPECT_EQ(soft.pixelColor(0, 0), Color::clearColor());

    // A tall drawing is drawn whole, band after band.
    std::string tall = R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="3000"><rect width="400" height="3000" fill="#00ff00"/></svg>)";
    Image image = Image::decode(bytesOf(tall), 1);
    ASSERT_FALSE(image.isNull());
    for (int y : { 0, 700, 1500, 2999 })
        EXPECT_EQ(image.pixelColor(399, y), Color::greenColor()) << y;
}

// The build draws the app's own pictures beforehand; on a busy machine their drawing may pass the
// bound that a drawing from outside gets (3 s of processor time), and must still be drawn. The
// drawing is made heavier until it took more than the bound to draw here.
TEST(Image, AnOwnDrawingIsDrawnHoweverLongItTakes)
{
    auto drawing = [](int shapes) {
        std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="1200"><filter id="b"><feGaussianBlur stdDeviation="25"/></filter>)";
        for (int i = 0; i < shapes; ++i)
            text += "<circle cx=\"" + std::to_string(100 + i % 10 * 100) + "\" cy=\"600\" r=\"500\" fill=\"#" + (i % 2 ? "ff0000" : "0000ff") + "\" fill-opacity=\"0.3\" filter=\"url(#b)\"/>";
        text += "</svg>";
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    double seconds = 0;
    for (int shapes = 4; seconds <= 3.05; ) {
        ASSERT_LT(shapes, 20000) << "no drawing took longer than the bound";
        SCOPED_TRACE(shapes);
        qx::testing::ThreadProcessorTimer started;
        std::string error;
        Image drawn = Image::decodeOwnDrawing(drawing(shapes), 1, &error);
        seconds = started.seconds();
        ASSERT_FALSE(drawn.isNull()) << error << " after " << seconds << " s";
        EXPECT_EQ(drawn.pixelWidth(), 1200);
        EXPECT_GT(drawn.pixelColor(600, 600).alpha, 0.5);
        // The next drawing aims at a little more than the bound.
        shapes = std::max(shapes + 1, static_cast<int>(shapes * 3.4 / std::max(seconds, 0.01)));
    }
}

// A tall drawing is drawn in bands; each band must land on its own rows, layers (a group's
// opacity) included, with no seam where two bands meet.
TEST(Image, ATallSVGKeepsEveryBandInItsPlace)
{
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="3000">)"
                      R"(<rect width="400" height="1000" fill="#ff0000"/><rect y="1000" width="400" height="1000" fill="#00ff00"/>)"
                      R"(<rect y="2000" width="400" height="1000" fill="#0000ff"/>)"
                      R"(<g opacity="0.5"><rect x="100" y="150" width="200" height="2700" fill="#000000"/></g></svg>)";
    Image image = Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()), 1);
    ASSERT_FALSE(image.isNull());
    struct Case {
        int x;
        int y;
        Color color;
    } cases[] = {
        { 0, 0, Color::redColor() },
        { 399, 999, Color::redColor() },
        { 0, 1000, Color::greenColor() },
        { 399, 1999, Color::greenColor() },
        { 0, 2000, Color::blueColor() },
        { 399, 2999, Color::blueColor() },
    };
    for (auto& c : cases)
        EXPECT_EQ(image.pixelColor(c.x, c.y), c.color) << c.x << "," << c.y;
    // Half black over each colour, on every row the group covers, whichever band holds it.
    for (int y = 150; y < 2850; y += 37) {
        Color shaded = image.pixelColor(200, y);
        Color below = y < 1000 ? Color::redColor() : y < 2000 ? Color::greenColor() : Color::blueColor();
        EXPECT_NEAR(shaded.red, below.red / 2, 0.01) << y;
        EXPECT_NEAR(shaded.green, below.green / 2, 0.01) << y;
        EXPECT_NEAR(shaded.blue, below.blue / 2, 0.01) << y;
    }
    EXPECT_EQ(image.pixelColor(200, 149), Color::redColor());
    EXPECT_EQ(image.pixelColor(200, 2850), Color::blueColor());
}

TEST(Image, SVGIsDrawnAtTheScale)
{
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="6"><rect x="0" y="0" width="5" height="6" fill="#ff0000"/></svg>)";
    Image image = Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()), 2);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), Size(10, 6));
    EXPECT_EQ(image.pixelWidth(), 20);
    EXPECT_EQ(image.pixelColor(9, 11), Color::redColor());
    EXPECT_EQ(image.pixelColor(10, 0), Color::clearColor());
}

TEST(Image, FilesAreWrittenWholeAndReadWithTheirScale)
{
    auto folder = temporaryFolder();
    Image image = makeTwoToneImage();
    auto path = folder / "icon@2x.png";
    ASSERT_TRUE(image.writePNG(path));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "icon@2x.png") << "no temporary file is left behind";
    Image read = Image::fromFile(path);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.scale(), 2);
    EXPECT_EQ(read.size(), Size(10, 5));
    EXPECT_FALSE(image.writePNG(folder / "missing-folder" / "x.png"));
    EXPECT_FALSE(Image().writeJPEG(folder / "null.jpg", 0.5));
    EXPECT_FALSE(std::filesystem::exists(folder / "null.jpg"));
    std::filesystem::remove_all(folder);
}

TEST(Image, ScaleRotateAndCrop)
{
    Image image = makeTwoToneImage();

    Image scaled = image.scaledToSize({ 40, 20 }, 1);
    EXPECT_EQ(scaled.pixelWidth(), 40);
    EXPECT_EQ(scaled.pixelColor(5, 10), Color::redColor());
    EXPECT_EQ(scaled.pixelColor(35, 10), Color::blueColor());
    Image scaledAt2 = image.scaledToSize({ 5, 5 }, 2);
    EXPECT_EQ(scaledAt2.pixelWidth(), 10);
    EXPECT_EQ(scaledAt2.scale(), 2);

    // A quarter turn clockwise puts the left (red) half on top and the green pixel at the right.
    Image turned = image.rotatedByDegrees(90);
    EXPECT_EQ(turned.pixelWidth(), 10);
    EXPECT_EQ(turned.pixelHeight(), 20);
    EXPECT_EQ(turned.pixelColor(5, 2), Color::redColor());
    EXPECT_EQ(turned.pixelColor(5, 17), Color::blueColor());
    EXPECT_EQ(turned.pixelColor(7, 3), Color::greenColor());
    Image back = image.rotatedByDegrees(-270);
    EXPECT_EQ(back.pixelColor(7, 3), Color::greenColor());
    Image half = image.rotatedByDegrees(180);
    EXPECT_EQ(half.pixelColor(16, 7), Color::greenColor());
    Image slanted = image.rotatedByDegrees(45);
    EXPECT_EQ(slanted.pixelWidth(), static_cast<int>(std::ceil(30 / std::sqrt(2.0))));
    EXPECT_EQ(slanted.pixelColor(0, 0), Color::clearColor());
    EXPECT_TRUE(image.rotatedByDegrees(360).isIdenticalTo(image));

    Image atScale2 = makeTwoToneImage(2);
    Image crop = atScale2.cropped({ 1, 0.5, 4, 2 });
    EXPECT_EQ(crop.pixelWidth(), 8);
    EXPECT_EQ(crop.pixelHeight(), 4);
    EXPECT_EQ(crop.scale(), 2);
    EXPECT_EQ(crop.pixelColor(1, 1), Color::greenColor());
    EXPECT_EQ(atScale2.cropped({ 8, 0, 10, 10 }).pixelWidth(), 4) << "clipped to the image";
    EXPECT_TRUE(atScale2.cropped({ 20, 20, 5, 5 }).isNull());
    EXPECT_TRUE(atScale2.cropped({ 1, 1, 0, 0 }).isNull());
}

TEST(Image, SolidColourAndCapsAreClampedToTheImage)
{
    Image solid = Image::solidColor(Color::orangeColor(), { 1.5, 1 }, 2);
    EXPECT_EQ(solid.pixelWidth(), 3);
    EXPECT_EQ(solid.pixelColor(2, 1), Color::orangeColor());
    EXPECT_TRUE(Image::solidColor(Color::redColor(), { 0, 4 }).isNull());

    Image capped = makeTwoToneImage().stretchableImage(30, 4);
    EXPECT_EQ(capped.leftCapWidth(), 19);
    EXPECT_EQ(capped.topCapHeight(), 4);
    EXPECT_TRUE(capped.hasCaps());
    EXPECT_FALSE(makeTwoToneImage().stretchableImage(-3, 0).hasCaps());
}

namespace {

// A 1 × 1 BMP of the given depth with a colour table of `tableColours` entries of four bytes, and
// the count of used colours in its header.
std::vector<std::uint8_t> paletteBMP(std::uint16_t depth, std::uint32_t usedColours, std::size_t tableColours, std::uint32_t compression = 0)
{
    std::vector<std::uint8_t> bmp(54, 0);
    auto put = [&](std::size_t at, std::uint32_t value, int length) {
        for (int i = 0; i < length; ++i)
            bmp[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(10, static_cast<std::uint32_t>(54 + 4 * tableColours), 4);
    put(14, 40, 4);
    put(18, 1, 4);
    put(22, 1, 4);
    put(26, 1, 2);
    put(28, depth, 2);
    put(30, compression, 4);
    put(46, usedColours, 4);
    bmp.reserve(54 + 4 * tableColours + 4);
    for (std::size_t i = 0; i < tableColours; ++i)
        bmp.insert(bmp.end(), { 0, 0, 0xFF, 0 }); // red
    bmp.insert(bmp.end(), { 0, 0, 0, 0 }); // the one pixel, index 0, padded to four bytes
    put(2, static_cast<std::uint32_t>(bmp.size()), 4);
    return bmp;
}

// A GIF of a 1 × 1 screen with `count` frames of the given size, each of one LZW code.
std::vector<std::uint8_t> framesGIF(std::uint16_t width, std::uint16_t height, int count)
{
    std::vector<std::uint8_t> gif = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0 };
    for (int i = 0; i < count; ++i) {
        gif.insert(gif.end(), { 0x2C, 0, 0, 0, 0, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                                  static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 0, 2, 2, 0x44, 1, 0 });
    }
    gif.push_back(0x3B);
    return gif;
}

} // namespace

// Every header field that sizes a decoder's buffer (a colour table's count, a depth, a frame's
// size) is held to the file and the limits before a decoder sees the bytes: a file of a few
// kilobytes once had the BMP loader ask for 4 GB for its colour table.
TEST(Image, HeaderFieldsThatSizeADecodersBuffersAreHeldToTheFile)
{
    const char* source = std::getenv("QX_SOURCE_DIR");
    ASSERT_TRUE(source);
    std::ifstream in(std::filesystem::path(source) / "fuzz/corpus/fuzz-image/bmp-colour-table-4294967295.bmp", std::ios::binary);
    std::vector<std::uint8_t> asksFor4GB((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(asksFor4GB.size(), 15836u);

    std::vector<std::uint8_t> depth7 = paletteBMP(8, 2, 2);
    depth7[28] = 7;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } cases[] = {
        { "8000 x 8000 run-length BMP claiming 4294967295 colours", asksFor4GB, "colour table claims 4294967295 colours for 8 bits" },
        { "8-bit table of 257 colours", paletteBMP(8, 257, 257), "colour table claims 257 colours for 8 bits" },
        { "4-bit table of 17 colours", paletteBMP(4, 17, 17), "colour table claims 17 colours for 4 bits" },
        { "24-bit picture with a table of 100000 colours", paletteBMP(24, 100000, 0), "colour table claims 100000 colours for 24 bits" },
        { "table of 256 colours cut after 2", paletteBMP(8, 256, 2), "colour table of 256 colours lies beyond the end" },
        { "full 8-bit table implied and missing", paletteBMP(8, 0, 1), "colour table of 256 colours lies beyond the end" },
        { "depth of 7 bits", depth7, "depth of 7 bits" },
        { "run-length 8-bit compression on 24 bits", paletteBMP(24, 0, 0, 1), "compression 1 does not go with 24 bits" },
        { "GIF frame of 40000 x 2 in a 1 x 1 screen", framesGIF(40000, 2, 1), "gif frame image is too large: its header claims 40000 x 2" },
        { "GIF of 200 frames of 3000 x 3000", framesGIF(3000, 3000, 200), "claims frames of 1800000000 pixels" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        qx::testing::ThreadProcessorTimer started;
        std::string error;
        EXPECT_TRUE(Image::decode(c.bytes, 1, &error).isNull());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_LT(started.seconds(), 1);
    }

    // Tables that fit their depth and file, and frames within the limits, are read as ever.
    for (auto bmp : { paletteBMP(8, 2, 2), paletteBMP(8, 0, 256), paletteBMP(4, 16, 16), paletteBMP(1, 0, 2) }) {
        std::string error;
        Image image = Image::decode(bmp, 1, &error);
        ASSERT_FALSE(image.isNull()) << error;
        EXPECT_EQ(image.pixelColor(0, 0), Color::redColor());
    }
    std::string error;
    EXPECT_FALSE(Image::decode(framesGIF(1, 1, 3), 1, &error).isNull()) << error;
}
