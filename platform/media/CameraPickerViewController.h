#pragma once

#include "platform/gfx/Image.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

namespace qx {

class Button;
class ImageView;
class Label;

// The camera screen for taking a photo: it shows what the camera stand-in sees; "拍照" hands the
// frame back and "取消" says the user cancelled. The picker does not close itself; its caller
// closes it. Callers ask CameraDevice::hasSource before they open it, as an app on a phone asks
// whether the device has a camera at all.
class CameraPickerViewController : public ViewController {
public:
    static constexpr const char* nothingSeenText = "相机没有画面";

    std::string className() const override { return "CameraPickerViewController"; }

    void setPickedBlock(std::function<void(const Image&)> block) { m_picked = std::move(block); }
    void setCancelledBlock(std::function<void()> block) { m_cancelled = std::move(block); }

    void viewDidLoad() override;
    // As the buttons do. A camera that sees nothing takes no shot.
    void takePicture();
    void cancel();

    const Image& frame() const { return m_frame; }

private:
    Image m_frame;
    std::shared_ptr<ImageView> m_preview;
    std::shared_ptr<Label> m_nothingSeen;
    std::function<void(const Image&)> m_picked;
    std::function<void()> m_cancelled;
};

} // namespace qx
