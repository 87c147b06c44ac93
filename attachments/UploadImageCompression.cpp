/*
 * Turns a photo file into the JPEG that is uploaded, at one of three size choices. compressFile
 * decodes the bytes, brings the picture within the working size, stamps the watermark and passes
 * it to compress, which scales and encodes it as planFor says. The plan follows the byte count of
 * the original file, not the size of the reduced picture. A null picture at the decoding or
 * scaling steps, or an empty encoding, ends the work with no result.
 */
#include "attachments/UploadImageCompression.h"

#include "foundation/QXCommonUtil.h"

#include <algorithm>
#include <cmath>

UploadImageCompression::Plan UploadImageCompression::planFor(int imageDataSize, std::uint64_t fileBytes)
{
    switch (imageDataSize) {
    case static_cast<int>(ImageDataSize::Middle):
        // The comparison is strict: a file of exactly 819200 bytes keeps full scale and quality.
        if (fileBytes > middleThresholdBytes)
            return { middleScale, middleQuality };
        // The default plan has scale 1 and quality 1; compress then skips the resizing but still
        // encodes a new JPEG.
        return {};
    case static_cast<int>(ImageDataSize::Small):
        if (fileBytes > smallThresholdBytes)
            return { smallScale, smallQuality(fileBytes) };
        return {};
    default:
        return {};
    }
}

double UploadImageCompression::smallQuality(std::uint64_t fileBytes)
{
    if (!fileBytes)
        return 1.0;
    // A file of 204800 bytes gives 102400 / 204800 = 0.5, while one of 1024000 bytes gives 0.1 and
    // is raised to 0.3. The floor takes over from about 341 kB.
    return std::clamp(static_cast<double>(smallThresholdBytes) / static_cast<double>(fileBytes), smallQualityFloor, 1.0);
}

std::optional<UploadImageCompression::Result> UploadImageCompression::compress(const qx::Image& photo, int imageDataSize, std::uint64_t fileBytes)
{
    if (photo.isNull())
        return std::nullopt;
    Plan plan = planFor(imageDataSize, fileBytes);
    // At scale 1 the size counts pixels, so the plan's factor applies to real pixels whatever
    // scale the photo came with.
    qx::Image image = photo.withScale(1);
    if (plan.scale != 1.0) {
        qx::Size size = image.size();
        image = QXCommonUtil::imageWithImage(image, { std::floor(size.width * plan.scale), std::floor(size.height * plan.scale) });
        if (image.isNull())
            return std::nullopt;
    }
    Result result;
    result.jpeg = image.jpegData(plan.quality);
    if (result.jpeg.empty())
        return std::nullopt;
    result.width = image.pixelWidth();
    result.height = image.pixelHeight();
    result.quality = plan.quality;
    return result;
}

std::optional<UploadImageCompression::Result> UploadImageCompression::compressFile(const std::vector<std::uint8_t>& fileBytes,
    int imageDataSize, const std::string& watermark, std::string* error)
{
    std::string reason;
    // A photo larger than the working size is decoded at a reduced size already, where its format
    // allows (JPEG), and only the rest of the way is scaled below.
    qx::Image photo = qx::Image::decodeWhole(fileBytes, maximumWorkingPixels, &reason);
    if (photo.isNull()) {
        if (error)
            *error = "照片无法读取：" + (reason.empty() ? std::string("不是图片") : reason);
        return std::nullopt;
    }
    // Multiplied as doubles, since the product of two int sides could overflow.
    double pixels = static_cast<double>(photo.pixelWidth()) * photo.pixelHeight();
    if (pixels > static_cast<double>(maximumWorkingPixels)) {
        // The factor applies to both sides, hence the square root. 8000 x 6000 is 48 M pixels, the
        // factor is about 0.707 and the result 5656 x 4242, just under the limit; rounding down
        // keeps it there.
        double factor = std::sqrt(static_cast<double>(maximumWorkingPixels) / pixels);
        qx::Image whole = photo.withScale(1);
        photo = QXCommonUtil::imageWithImage(whole, { std::floor(whole.pixelWidth() * factor), std::floor(whole.pixelHeight() * factor) });
        if (photo.isNull()) {
            if (error)
                *error = "照片无法压缩";
            return std::nullopt;
        }
    }
    // Stamped after the reduction but before the plan's scaling, so the text shrinks together with
    // the picture.
    if (!watermark.empty())
        photo = QXCommonUtil::addText(photo, watermark);
    auto result = compress(photo, imageDataSize, fileBytes.size());
    if (!result && error)
        *error = "照片无法压缩";
    return result;
}
