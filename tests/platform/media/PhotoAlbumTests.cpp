#include "platform/base/FileSystem.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/media/PhotoAlbum.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace qx;

namespace {

// A 40 x 20 camera JPEG, red on the left and blue on the right, whose Exif block says the camera
// was turned (orientation 6: shown turned a quarter clockwise).
std::vector<std::uint8_t> cameraJpeg(int orientation)
{
    BitmapContext bitmap({ 40, 20 });
    bitmap.context().fillRect({ 0, 0, 20, 20 }, Color::redColor());
    bitmap.context().fillRect({ 20, 0, 20, 20 }, Color::blueColor());
    std::vector<std::uint8_t> jpeg = bitmap.makeImage().jpegData(0.95);
    std::vector<std::uint8_t> tiff = { 'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
        static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0 };
    std::vector<std::uint8_t> segment = { 0xFF, 0xE1, 0, static_cast<std::uint8_t>(2 + 6 + tiff.size()), 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_TRUE(FileSystem::writeAtomically(path.string(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

class PhotoAlbumTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("qx-album-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        ASSERT_TRUE(PhotoAlbum::shared().setFolder(m_folder.string()));
    }
    void TearDown() override
    {
        PhotoAlbum::shared().setAuthorized(true);
        std::filesystem::remove_all(m_folder);
    }

    std::filesystem::path m_folder;
};

} // namespace

TEST_F(PhotoAlbumTest, PhotosAreThePictureFilesInNameOrderTurnedUprightWhenRead)
{
    write(m_folder / "b.jpg", cameraJpeg(6));
    write(m_folder / "a.JPG", cameraJpeg(1));
    write(m_folder / "notes.txt", { 'x' });
    auto assets = PhotoAlbum::shared().assets();
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0]->fileName(), "a.JPG");
    EXPECT_EQ(assets[1]->fileName(), "b.jpg");
    EXPECT_EQ(assets[1]->size(), cameraJpeg(6).size());
    EXPECT_EQ(assets[1]->exifOrientation(), 6);

    Image upright = assets[1]->fullResolutionImage();
    ASSERT_FALSE(upright.isNull());
    EXPECT_EQ(upright.pixelWidth(), 20);
    EXPECT_EQ(upright.pixelHeight(), 40);
    // Turned a quarter clockwise, the red left half is on top.
    EXPECT_GT(upright.pixelColor(10, 5).red, 0.8);
    EXPECT_GT(upright.pixelColor(10, 35).blue, 0.8);
    Image thumbnail = assets[0]->thumbnail(10);
    EXPECT_EQ(thumbnail.pixelWidth(), 10);
    EXPECT_EQ(thumbnail.pixelHeight(), 5);

    EXPECT_FALSE(PhotoAlbum::shared().setFolder((m_folder / "missing").string()));
    EXPECT_EQ(PhotoAlbum::shared().folder(), m_folder.string());
}

TEST_F(PhotoAlbumTest, APhotoThatIsNoWholePictureSaysWhy)
{
    std::vector<std::uint8_t> jpeg = cameraJpeg(1);
    write(m_folder / "cut.jpg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
    write(m_folder / "text.png", { 'n', 'o', 'p', 'e' });
    for (auto& asset : PhotoAlbum::shared().assets()) {
        SCOPED_TRACE(asset->fileName());
        std::string error;
        EXPECT_TRUE(asset->fullResolutionImage(&error).isNull());
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(PhotoAlbumTest, SavedPhotosKeepTheCameraMetadataUprightOrNone)
{
    auto camera = std::make_shared<PhotoAsset>((m_folder / "camera.jpg").string());
    write(m_folder / "camera.jpg", cameraJpeg(6));
    Image upright = camera->fullResolutionImage();
    ASSERT_FALSE(upright.isNull());

    std::string error;
    auto withMetadata = PhotoAlbum::shared().saveImage(upright, *camera->fileBytes(), &error);
    ASSERT_TRUE(withMetadata) << error;
    auto without = PhotoAlbum::shared().saveImage(upright, {}, &error);
    ASSERT_TRUE(without) << error;
    EXPECT_EQ(withMetadata->fileName(), "IMG_0001.JPG");
    EXPECT_EQ(without->fileName(), "IMG_0002.JPG");
    // The kept block no longer turns the picture, which is upright already.
    EXPECT_EQ(withMetadata->exifOrientation(), 1);
    EXPECT_EQ(without->exifOrientation(), 0);
    EXPECT_EQ(withMetadata->fullResolutionImage().pixelHeight(), 40);
    EXPECT_EQ(without->fullResolutionImage().pixelHeight(), 40);
    EXPECT_EQ(PhotoAlbum::shared().assets().size(), 3u);
}
