#pragma once

#include <memory>

namespace qx {
class ImageView;
class ViewController;
class ZBarReaderDelegate;
}
class QXMenuCellModel;

// Opens the screen that a menu item serves: a sub-menu for a folder, or for a function the screen
// of its object type (form list, web page, report, workflow list, organisation tree, track
// playback or attendance). It also presents the camera code reader with its moving scan line.
//
// Class operations only, on the main thread. The scan line's state lasts for the process.
class QXViewControllerPresenter {
public:
    static constexpr const char* trackPlaybackConfigName = "地图轨迹功能配置";
    static constexpr const char* attendanceConfigName = "签到功能配置v2";
    static constexpr const char* floorPlanConfigName = "平面图展示功能配置";
    static constexpr int scanLineLastStep = 120;
    static constexpr double scanLineStepInterval = 0.02;

    QXViewControllerPresenter() = delete;

    // Pushes or presents the item's screen from the tapped screen, shows an alert, or does nothing.
    static void viewController(qx::ViewController& tapping, const std::shared_ptr<QXMenuCellModel>& pushForMenuModel);

    // What a device without a camera says where the code reader would open.
    static constexpr const char* noCameraTitle = "没有可用的相机";
    static constexpr const char* noCameraMessage = "本机没有相机，无法扫描";

    // Presents the camera reader from the screen with the delegate as its reader delegate, or shows
    // the alert that there is no camera or the camera-permission alert.
    static void openScanWithAnimated(bool animated, qx::ViewController& forViewController,
        std::weak_ptr<qx::ZBarReaderDelegate> delegate);
    // One step of the scan line; schedules the next.
    static void animation();
    // Removes the scan line and resets the scan state.
    static void stopScanAnimation();

    // The scan state, for tests.
    static std::shared_ptr<qx::ImageView> scanLine();
    static int scanStep();
    static bool isScanMovingUp();
    static bool isScanRunning();
};
