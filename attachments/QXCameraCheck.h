#pragma once

#include <functional>

// Whether the device has a camera to take a photo with, asked where a screen would open the camera.
// A device without one (the camera stand-in given no picture source, as on a desktop started
// without `qxbpm --camera`) is told so at once, in an alert that names the camera: no camera
// screen opens on nothing, with a shutter that cannot take a shot. Where the album is offered
// beside the camera, the alert says the photo can come from there, and the album stays offered.
class QXCameraCheck {
public:
    static constexpr const char* noCameraTitle = "没有可用的相机";
    static constexpr const char* noCameraAlbumMessage = "本机没有相机，请从手机相册选择照片";
    static constexpr const char* noCameraMessage = "本机没有相机，无法拍照";

    // YES when there is a camera. Otherwise shows the alert and answers NO; `dismissed` runs when
    // the user has read it.
    static bool checkCameraAvailable(bool albumOffered, std::function<void()> dismissed = nullptr);
};
