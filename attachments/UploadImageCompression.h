#pragma once

#include "platform/gfx/Image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The size choice of the photo upload screen and what each one makes of a photo before it is
// posted: the picture's scale, the JPEG quality, and the encoded bytes.
class UploadImageCompression {
public:
    enum class ImageDataSize : int {
        Small = 0,
        Middle = 1,
        Large = 2,
    };

    static constexpr std::uint64_t middleThresholdBytes = 819200;
    static constexpr std::uint64_t smallThresholdBytes = 102400;
    static constexpr double middleScale = 0.8;
    static constexpr double middleQuality = 0.4;
    static constexpr double smallScale = 0.7;
    // The small size aims at about 100 kB: the quality falls with the file's size but never below
    // the floor, under which JPEG pictures turn to blocks.
    static constexpr double smallQualityFloor = 0.3;

    struct Plan {
        double scale { 1.0 };
        double quality { 1.0 };
    };

    // The scale and quality for a photo file of n bytes. Any value other than 0 and 1 is the
    // large size.
    static Plan planFor(int imageDataSize, std::uint64_t fileBytes);
    static double smallQuality(std::uint64_t fileBytes);

    struct Result {
        std::vector<std::uint8_t> jpeg;
        int width { 0 };
        int height { 0 };
        double quality { 1.0 };
    };

    // Scales and encodes a decoded photo as the plan for its file size says; an empty result when
    // the picture is null or cannot be encoded.
    static std::optional<Result> compress(const qx::Image& photo, int imageDataSize, std::uint64_t fileBytes);

    // A photo of more pixels is scaled down to this many before it is stamped and compressed, so
    // that the copies the work makes stay within some hundred megabytes (24 M pixels is the largest
    // common camera's picture).
    static constexpr std::uint64_t maximumWorkingPixels = 24'000'000;

    // The photo file's bytes decoded (turned upright by its orientation), reduced to the working
    // size, optionally stamped with the watermark text, then compressed. Files that are no picture, are cut short or are too large
    // to decode fail with a message and give no bytes.
    static std::optional<Result> compressFile(const std::vector<std::uint8_t>& fileBytes, int imageDataSize,
        const std::string& watermark, std::string* error);
};
