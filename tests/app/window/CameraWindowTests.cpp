// The camera in the desktop window, as a newcomer meets it through a new form's picture field. A
// window started without a picture source for the camera (as on a desktop without one) says at
// once that there is no camera and keeps offering the album, with no camera screen opened over
// nothing. With the demonstration pictures that scripts/run gives the camera (build/<preset>/camera),
// the first try takes a photo, uploads it and submits the form, which the server then holds with
// its one picture.

#include "tests/app/window/AppWindowTestSupport.h"
#include "tests/form/ui/walks/FormToolReadBack.h"

#include "platform/media/CameraDevice.h"
#include "platform/media/CameraPickerViewController.h"
#include "platform/media/PhotoAlbum.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace qx;

namespace {

struct CameraCase {
    const char* name;
    // The camera's picture source; empty: the device has none.
    std::string source;
    std::vector<std::string> parts;
    // The pictures the walk leaves, each looked at in the window.
    std::vector<std::string> pictures;
    // The instance stored under the walk's form title holds one picture.
    bool storesThePhoto;
};

class CameraWindowTest : public AppWindowTest, public ::testing::WithParamInterface<CameraCase> {
protected:
    void TearDown() override
    {
        CameraDevice::shared().setSource({});
        AppWindowTest::TearDown();
    }
};

// Whether a camera screen stands anywhere over a window's root screen.
bool cameraScreenOpened()
{
    for (auto* window : WindowStack::visibleWindows()) {
        for (auto shown = window->rootViewController(); shown; shown = shown->presentedViewController()) {
            if (std::dynamic_pointer_cast<CameraPickerViewController>(shown))
                return true;
        }
    }
    return false;
}

} // namespace

TEST_P(CameraWindowTest, TheCameraOfAPictureField)
{
    const CameraCase& test = GetParam();
    if (!test.source.empty())
        ASSERT_TRUE(CameraDevice::shared().setSource(test.source)) << test.source;
    else
        CameraDevice::shared().setSource({});
    // The app keeps its album beside Documents, as the program does when started without --album.
    auto album = std::filesystem::path(FileSystem::documentsDirectory()).parent_path() / "Album";
    std::filesystem::create_directories(album);
    ASSERT_TRUE(PhotoAlbum::shared().setFolder(album.string()));

    std::string folder = std::string("camera-") + test.name;
    ASSERT_TRUE(walk(folder, test.parts));
    settle();
    EXPECT_FALSE(cameraScreenOpened());
    auto pictures = std::filesystem::current_path() / "walks" / folder;
    for (auto& picture : test.pictures)
        EXPECT_TRUE(std::filesystem::exists(pictures / picture)) << picture;
    if (!test.storesThePhoto) {
        EXPECT_TRUE(server.requestsForAction("UploadFormAttachment").empty());
        return;
    }
    EXPECT_EQ(server.requestsForAction("UploadFormAttachment").size(), 1u);
    std::string printout;
    ASSERT_TRUE(readBackFormInstance(server.baseUrl(), "现场拍照提交", printout));
    EXPECT_NE(printout.find("(共1张)"), std::string::npos) << printout;
}

INSTANTIATE_TEST_SUITE_P(Window, CameraWindowTest,
    ::testing::Values(
        CameraCase { "NoCamera", "", { walktest::logOnSteps, "form/ui/walks/picture-field.txt", "app/window/walks/camera-none.txt" },
            { "no-camera.png", "album-offered.png" }, false },
        CameraCase { "DemonstrationPictures", QX_CAMERA_PICTURES, { walktest::logOnSteps, "form/ui/walks/picture-field.txt", "form/ui/walks/camera.txt" },
            { "camera-shot.png", "camera-uploaded.png", "camera-submitted.png" }, true }),
    [](const ::testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.name); });
