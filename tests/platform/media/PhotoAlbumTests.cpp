/*
 * Runs the photo album, its picker and the camera screen on real files in a temporary folder.
 * cameraJpeg() makes photos with a chosen orientation, write() puts them in the folder, and the
 * shared album lists, reads and saves there. The album and the camera device outlive a single
 * test, so the fixture points the album at a fresh folder each time and the camera test clears its
 * source at the end.
 */
#include "platform/base/FileSystem.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/media/AlbumPickerViewController.h"
#include "platform/media/CameraDevice.h"
#include "platform/media/CameraPickerViewController.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/ui/AlertView.h"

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
    // High quality keeps the halves close enough to pure red and blue for the 0.8 colour
    // thresholds used below.
    std::vector<std::uint8_t> jpeg = bitmap.makeImage().jpegData(0.95);
    std::vector<std::uint8_t> tiff = { 'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
        static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0 };
    // The segment length counts its own 2 bytes, the 6 bytes of the Exif label and the 26 bytes of
    // the block, giving 34, but not the two marker bytes. Its high byte is fixed at 0, so the
    // total must stay below 256.
    std::vector<std::uint8_t> segment = { 0xFF, 0xE1, 0, static_cast<std::uint8_t>(2 + 6 + tiff.size()), 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // A JPEG must begin with its two-byte start marker, so the segment goes in right after it.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// A failed ASSERT returns only from this helper: the failure is recorded, but the calling test
// goes on. ASSERT also requires the function to return void.
void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_TRUE(FileSystem::writeAtomically(path.string(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

class PhotoAlbumTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("qx-album-" + std::to_string(getpid()));
        // Clears what an earlier run with the same process id may have left. The folder must exist
        // before setFolder(), which refuses a missing one.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        ASSERT_TRUE(PhotoAlbum::shared().setFolder(m_folder.string()));
    }
    void TearDown() override
    {
        // Authorization belongs to the shared album, so it is switched back on whatever a test did
        // with it.
        PhotoAlbum::shared().setAuthorized(true);
        std::filesystem::remove_all(m_folder);
    }

    std::filesystem::path m_folder;
};

} // namespace

TEST_F(PhotoAlbumTest, PhotosAreThePictureFilesInNameOrderTurnedUprightWhenRead)
{
    write(m_folder / "b.jpg", cameraJpeg(6));
    // Written second and with an upper-case extension, to show that the list is sorted by name and
    // that the extension's case does not matter.
    write(m_folder / "a.JPG", cameraJpeg(1));
    write(m_folder / "notes.txt", { 'x' });
    auto assets = PhotoAlbum::shared().assets();
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0]->fileName(), "a.JPG");
    EXPECT_EQ(assets[1]->fileName(), "b.jpg");
    // size() is the length of the file in bytes. It is compared with a second build of the same
    // JPEG, so encoding has to be repeatable.
    EXPECT_EQ(assets[1]->size(), cameraJpeg(6).size());
    EXPECT_EQ(assets[1]->exifOrientation(), 6);

    Image upright = assets[1]->fullResolutionImage();
    ASSERT_FALSE(upright.isNull());
    EXPECT_EQ(upright.pixelWidth(), 20);
    EXPECT_EQ(upright.pixelHeight(), 40);
    // Turned a quarter clockwise, the red left half is on top.
    EXPECT_GT(upright.pixelColor(10, 5).red, 0.8);
    // Rows 5 and 35 are well away from the seam at row 20, where JPEG compression mixes the
    // colours.
    EXPECT_GT(upright.pixelColor(10, 35).blue, 0.8);
    Image thumbnail = assets[0]->thumbnail(10);
    EXPECT_EQ(thumbnail.pixelWidth(), 10);
    // The whole photo is scaled, not cropped: 40 x 20 divided by four is 10 x 5.
    EXPECT_EQ(thumbnail.pixelHeight(), 5);

    // A refused folder leaves the earlier one in use.
    EXPECT_FALSE(PhotoAlbum::shared().setFolder((m_folder / "missing").string()));
    EXPECT_EQ(PhotoAlbum::shared().folder(), m_folder.string());
}

TEST_F(PhotoAlbumTest, APhotoThatIsNoWholePictureSaysWhy)
{
    std::vector<std::uint8_t> jpeg = cameraJpeg(1);
    // The first half keeps the JPEG header but loses the end of the picture data. Such a file must
    // give a null image and a reason, not the part that could be decoded.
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
    // The asset is made before its file exists, so it must read the file when asked and not when
    // constructed.
    auto camera = std::make_shared<PhotoAsset>((m_folder / "camera.jpg").string());
    write(m_folder / "camera.jpg", cameraJpeg(6));
    Image upright = camera->fullResolutionImage();
    ASSERT_FALSE(upright.isNull());

    std::string error;
    // The pixels are already upright, 20 x 40, while the camera's bytes still say orientation 6.
    // Copied unchanged, they would have the saved photo turned a second time and read back 20
    // pixels high instead of 40.
    auto withMetadata = PhotoAlbum::shared().saveImage(upright, *camera->fileBytes(), &error);
    ASSERT_TRUE(withMetadata) << error;
    auto without = PhotoAlbum::shared().saveImage(upright, {}, &error);
    ASSERT_TRUE(without) << error;
    EXPECT_EQ(withMetadata->fileName(), "IMG_0001.JPG");
    EXPECT_EQ(without->fileName(), "IMG_0002.JPG");
    // The kept block no longer turns the picture, which is upright already.
    EXPECT_EQ(withMetadata->exifOrientation(), 1);
    // 0 means the file states no orientation, as opposed to 1, which states that it is upright.
    EXPECT_EQ(without->exifOrientation(), 0);
    EXPECT_EQ(withMetadata->fullResolutionImage().pixelHeight(), 40);
    EXPECT_EQ(without->fullResolutionImage().pixelHeight(), 40);
    // The camera's own file and the two saved ones.
    EXPECT_EQ(PhotoAlbum::shared().assets().size(), 3u);
}

TEST_F(PhotoAlbumTest, ThePickerMarksUpToItsMaximumAndHandsBackTheMarkedPhotosInAlbumOrder)
{
    for (const char* name : { "1.jpg", "2.jpg", "3.jpg", "4.jpg" })
        write(m_folder / name, cameraJpeg(1));
    auto picker = std::make_shared<AlbumPickerViewController>();
    picker->setMaximumNumberOfSelection(2);
    std::vector<std::string> picked;
    int cancelled = 0;
    picker->setPickedBlock([&](const std::vector<std::shared_ptr<PhotoAsset>>& assets) {
        for (auto& asset : assets)
            picked.push_back(asset->fileName());
    });
    picker->setCancelledBlock([&] { ++cancelled; });
    picker->loadViewIfNeeded();
    ASSERT_EQ(picker->assets().size(), 4u);
    // toggle() takes the photo's index in the album, so 3 and 1 mark 4.jpg and 2.jpg.
    EXPECT_TRUE(picker->toggle(3));
    EXPECT_TRUE(picker->toggle(1));
    EXPECT_EQ(picker->title(), "相册 (2/2)");
    // A third is refused with the limit notice; unmarking one makes room again.
    EXPECT_FALSE(picker->toggle(0));
    EXPECT_EQ(picker->lastNotice(), "最多只能选择2张照片");
    // Closes any alert the refusal has put up, so that none stays visible for later tests.
    for (auto& alert : AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    // Unmarking also returns true. The marks are now 1 and then 0, yet done() hands back 1.jpg
    // before 2.jpg: album order, not the order of marking.
    EXPECT_TRUE(picker->toggle(3));
    EXPECT_TRUE(picker->toggle(0));
    picker->done();
    EXPECT_EQ(picked, (std::vector<std::string> { "1.jpg", "2.jpg" }));
    picker->cancel();
    EXPECT_EQ(cancelled, 1);
}

// The camera screen shows what the camera sees and its shutter hands that picture back. A camera
// that sees nothing (no source, or a file that is no picture) says so where the picture would be,
// and its shutter hands nothing back. (It showed black alone, and the shutter did nothing, with no
// word.)
TEST_F(PhotoAlbumTest, TheCameraScreenSaysWhenItSeesNothing)
{
    write(m_folder / "seen.jpg", cameraJpeg(1));
    write(m_folder / "broken.jpg", { 'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e' });
    struct Case {
        const char* name;
        std::string source;
        bool sees;
    } cases[] = {
        { "a picture", (m_folder / "seen.jpg").string(), true },
        { "a file that is no picture", (m_folder / "broken.jpg").string(), false },
        { "no source", "", false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Even the broken file and the empty source are accepted here; whether there is a picture
        // shows only on the camera screen. The source is set before the screen is created and
        // loaded.
        ASSERT_TRUE(CameraDevice::shared().setSource(c.source));
        auto camera = std::make_shared<CameraPickerViewController>();
        std::vector<Image> picked;
        camera->setPickedBlock([&](const Image& shot) { picked.push_back(shot); });
        camera->loadViewIfNeeded();
        // The notice must be absent exactly when the camera sees a picture.
        EXPECT_EQ(camera->view()->findViewsWithText(CameraPickerViewController::nothingSeenText).empty(), c.sees);
        camera->takePicture();
        // ASSERT rather than EXPECT, because picked[0] is read next.
        ASSERT_EQ(picked.size(), c.sees ? 1u : 0u);
        if (c.sees) {
            EXPECT_EQ(picked[0].size(), Size(40, 20));
        }
    }
    // The fixture's TearDown does not touch the camera device, so its source is cleared here
    // before the folder is removed.
    CameraDevice::shared().setSource({});
}
