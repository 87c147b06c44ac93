#include "attachments/UploadImageCompression.h"

#include "foundation/QXCommonUtil.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "tests/ProcessorTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <turbojpeg.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <atomic>
// The allocator's interface (declared as the sanitizer's own header declares it, which g++ does not ship).
extern "C" {
size_t __sanitizer_get_allocated_size(const volatile void* pointer);
int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*, size_t), void (*onRelease)(const volatile void*));
}
#endif

using qx::BitmapContext;
using qx::Color;
using qx::Image;

namespace {

// A picture with detail everywhere, so the JPEG quality shows in the file's size.
Image busyPicture(int width, int height)
{
    BitmapContext bitmap({ static_cast<double>(width), static_cast<double>(height) }, 1, true);
    for (int y = 0; y < height; y += 4) {
        for (int x = 0; x < width; x += 4) {
            unsigned v = static_cast<unsigned>(x * 7919 + y * 104729) % 251;
            bitmap.context().fillRect({ static_cast<double>(x), static_cast<double>(y), 4, 4 },
                Color(v / 255.0, (255 - v) / 255.0, ((v * 3) % 255) / 255.0));
        }
    }
    return bitmap.makeImage();
}

// The quality a JPEG was written at, read back from its luminance table the way libjpeg scales
// the standard table: one table entry of the standard 16 becomes (16 * s + 50) / 100.
double measuredQuality(const std::vector<std::uint8_t>& jpeg)
{
    for (size_t at = 2; at + 5 < jpeg.size();) {
        if (jpeg[at] != 0xFF)
            return -1;
        std::uint8_t marker = jpeg[at + 1];
        size_t length = (jpeg[at + 2] << 8) | jpeg[at + 3];
        if (marker == 0xDB) {
            // Entries 0 and 1 in zigzag order are (0,0) = 16 and (0,1) = 11 of the standard table;
            // the sum over all 64 keeps the rounding small.
            static const int standard[64] = { 16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22,
                24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81,
                87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99 };
            double sumTable = 0, sumStandard = 0;
            for (int i = 0; i < 64; ++i) {
                sumTable += jpeg[at + 5 + i];
                sumStandard += standard[i];
            }
            double scale = sumTable * 100 / sumStandard;
            if (scale <= 1)
                return 100;
            return scale <= 100 ? (200 - scale) / 2 : 5000 / scale;
        }
        at += 2 + length;
    }
    return -1;
}

} // namespace

TEST(UploadImageCompression, EachSizeScalesAndEncodesByTheFileSize)
{
    struct Case {
        const char* name;
        int size;
        std::uint64_t fileBytes;
        double scale;
        double quality;
    } cases[] = {
        { "middle at the threshold stays whole", 1, 819200, 1.0, 1.0 },
        { "middle one byte over is scaled", 1, 819201, 0.8, 0.4 },
        { "small at the threshold stays whole", 0, 102400, 1.0, 1.0 },
        { "small one byte over is scaled", 0, 102401, 0.7, 102400.0 / 102401 },
        { "small of 200 kB aims at 100 kB", 0, 204800, 0.7, 0.5 },
        { "small of 5 MB keeps the floor", 0, 5000000, 0.7, 0.3 },
        { "large of a tiny file is re-encoded whole", 2, 10, 1.0, 1.0 },
        { "an unknown size is the large one", 7, 5000000, 1.0, 1.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = UploadImageCompression::planFor(c.size, c.fileBytes);
        EXPECT_DOUBLE_EQ(plan.scale, c.scale);
        EXPECT_DOUBLE_EQ(plan.quality, c.quality);
    }
}

TEST(UploadImageCompression, TheSmallSizeKeepsAPhotoRecognisable)
{
    // A 5 MB camera file once came out at a quality below 0.001, every block one flat colour.
    Image photo = busyPicture(400, 300);
    auto small = UploadImageCompression::compress(photo, 0, 5000000);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 280);
    EXPECT_EQ(small->height, 210);
    EXPECT_NEAR(measuredQuality(small->jpeg), 30, 2);
    auto ruined = UploadImageCompression::compress(photo, 2, 0);
    ASSERT_TRUE(ruined);
    ruined->jpeg = Image::decode(small->jpeg).jpegData(0.0002);
    EXPECT_LT(measuredQuality(ruined->jpeg), 15);
    // The kept quality still shows detail: far more bytes than the flat blocks would take.
    EXPECT_GT(small->jpeg.size(), ruined->jpeg.size() * 3);

    auto middle = UploadImageCompression::compress(photo, 1, 900000);
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->width, 320);
    EXPECT_NEAR(measuredQuality(middle->jpeg), 40, 2);
    auto large = UploadImageCompression::compress(photo, 2, 10);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width, 400);
    EXPECT_NEAR(measuredQuality(large->jpeg), 100, 1);
}

TEST(UploadImageCompression, FilesThatAreNoWholePictureAreRefusedWithAMessage)
{
    std::vector<std::uint8_t> jpeg = busyPicture(64, 64).jpegData(0.9);
    // A JPEG header that claims 12000 x 9000 pixels: 108 megapixels.
    std::vector<std::uint8_t> huge = jpeg;
    for (size_t at = 2; at + 9 < huge.size(); at += 2 + ((huge[at + 2] << 8) | huge[at + 3])) {
        if (huge[at + 1] == 0xC0 || huge[at + 1] == 0xC2) {
            huge[at + 5] = 9000 >> 8;
            huge[at + 6] = 9000 & 0xFF;
            huge[at + 7] = 12000 >> 8;
            huge[at + 8] = 12000 & 0xFF;
            break;
        }
    }
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        { "text", { 'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o' } },
        { "empty", {} },
        { "cut short", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2) },
        { "100 megapixels", huge },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(UploadImageCompression::compressFile(c.bytes, 1, "", &error));
        EXPECT_EQ(error.rfind("照片无法读取：", 0), 0u) << error;
    }
    std::string error;
    auto stamped = UploadImageCompression::compressFile(jpeg, 2, "时间：2026-12-12 08:00:00\n地点：测试", &error);
    ASSERT_TRUE(stamped) << error;
    EXPECT_EQ(stamped->width, 64);
}

// A huge photo is brought to the working size before it is stamped, and a watermark draws at most
// its first characters: a 64 M pixel picture with a 10,000-character watermark once took 773 MB
// and half a minute.
TEST(UploadImageCompression, WorkingSizeAndWatermarkAreBounded)
{
    std::vector<std::uint8_t> large = Image::solidColor(Color::redColor(), { 5000, 5000 }).jpegData(0.8);
    auto result = UploadImageCompression::compressFile(large, 2, "2026-12-13 10:00:00", nullptr);
    ASSERT_TRUE(result);
    EXPECT_LE(static_cast<std::uint64_t>(result->width) * result->height, UploadImageCompression::maximumWorkingPixels);
    EXPECT_GE(result->width, 4800);
    EXPECT_EQ(result->width, result->height) << "the shape stays";

    Image photo = busyPicture(600, 400);
    std::string characters;
    for (int i = 0; i < 10000; ++i)
        characters += i % 2 ? "地" : "a";
    // The watermark draws its first 200 characters.
    size_t cut = 200;
    // The first characters, each one or three bytes.
    std::string firstCharacters;
    for (size_t i = 0; i < cut; ++i)
        firstCharacters += i % 2 ? "地" : "a";
    qx::testing::ThreadProcessorTimer started;
    Image stamped = QXCommonUtil::addText(photo, characters);
    EXPECT_LT(started.seconds(), 5);
    Image expected = QXCommonUtil::addText(photo, firstCharacters);
    ASSERT_FALSE(stamped.isNull());
    EXPECT_TRUE(stamped.pngData() == expected.pngData()) << "only the first characters are drawn";
    EXPECT_FALSE(expected.pngData() == QXCommonUtil::addText(photo, firstCharacters.substr(0, firstCharacters.size() - 3)).pngData())
        << "and all of them";
}

namespace {

// A grey JPEG made from one byte a pixel, so that the test never holds the picture at four bytes a pixel.
std::vector<std::uint8_t> greyJPEG(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height, 0x80);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> bytes;
    if (tjCompress2(handle, pixels.data(), width, width, height, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 50, 0) == 0)
        bytes.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer freed memory stays resident in its quarantine, so the resident memory says
// more about what was freed before than about what is held at once: the heap's live bytes are
// counted instead, from the allocator's hooks.
std::atomic<long long> s_liveBytes { 0 };
std::atomic<long long> s_peakLiveBytes { 0 };

void countAllocation(const volatile void*, size_t size)
{
    long long now = s_liveBytes += static_cast<long long>(size);
    long long peak = s_peakLiveBytes.load();
    while (now > peak && !s_peakLiveBytes.compare_exchange_weak(peak, now)) { }
}

void countRelease(const volatile void* pointer)
{
    if (pointer)
        s_liveBytes -= static_cast<long long>(__sanitizer_get_allocated_size(pointer));
}
#endif

// The process's peak resident memory in kilobytes ("VmHWM"), or -1.
[[maybe_unused]] long peakResidentKilobytes()
{
    long peak = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "VmHWM: %ld", &peak) == 1)
                break;
        }
        std::fclose(status);
    }
    return peak;
}

// How far the work raises the memory it holds above what it holds as it starts, in megabytes. It is
// measured in this process, on the calling thread: a child forked while the engine's threads run
// could inherit a lock one of them held and never finish. The peak is started afresh before the work,
// as earlier tests may have raised it far above what the process holds now.
double peakGrowthMegabytes(const std::function<void()>& work)
{
#if defined(__SANITIZE_ADDRESS__)
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(countAllocation, countRelease) != 0;
    if (!hooked)
        return -1;
    s_liveBytes = 0;
    s_peakLiveBytes = 0;
    work();
    return static_cast<double>(s_peakLiveBytes.load()) / (1024.0 * 1024.0);
#else
    long pageKilobytes = ::sysconf(_SC_PAGESIZE) / 1024;
    long pages = 0, resident = 0;
    if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    work();
    long peak = peakResidentKilobytes();
    if (peak < 0)
        return -1;
    return static_cast<double>(peak - resident * pageKilobytes) / 1024.0;
#endif
}

} // namespace

// A 64 M pixel photo is decoded at a reduced size near the working size: the whole picture alone
// would take 256 MB.
TEST(UploadImageCompression, AHugePhotoIsNeverHeldAtItsWholeSize)
{
    std::vector<std::uint8_t> photo = greyJPEG(8000, 8000);
    ASSERT_FALSE(photo.empty());
    // The fonts of the watermark are set up once a process, whatever the photo's size: a small photo
    // sets them up first, so that the growth measured is the large photo's own.
    ASSERT_TRUE(UploadImageCompression::compressFile(greyJPEG(64, 64), 2, "2026-12-13 10:00:00", nullptr));
    double growth = peakGrowthMegabytes([&] { UploadImageCompression::compressFile(photo, 2, "2026-12-13 10:00:00", nullptr); });
    auto result = UploadImageCompression::compressFile(photo, 2, "2026-12-13 10:00:00", nullptr);
    ASSERT_TRUE(result);
    EXPECT_LE(static_cast<std::uint64_t>(result->width) * result->height, UploadImageCompression::maximumWorkingPixels);
    EXPECT_EQ(result->width, result->height);
    EXPECT_GT(growth, 0);
    // Held whole, the picture (256 MB) and its working copy (96 MB) alone would take 352 MB; decoded
    // at five eighths (100 MB), scaled to the working size and stamped, the road holds at most 292 MB.
    EXPECT_LT(growth, 320) << "the photo was held whole";
}
