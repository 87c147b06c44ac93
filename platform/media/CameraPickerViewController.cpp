/*
 * Shows one frame from the shared camera and offers it to the caller. The frame is captured while
 * the view loads and kept, so the preview and the picture handed over are the same. Both buttons
 * lead to public methods that code can also call directly, and the outcome leaves through the two
 * blocks, either of which may be unset.
 */
#include "platform/media/CameraPickerViewController.h"

#include "platform/media/CameraDevice.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace qx {

void CameraPickerViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    Rect bounds = view()->bounds();
    view()->setBackgroundColor(Color::blackColor());
    m_frame = CameraDevice::shared().captureFrame();
    // The preview ends 20 points above the buttons: in a view 568 high it runs from 20 to 468, and
    // the buttons start at 488.
    m_preview = std::make_shared<ImageView>(Rect(0, 20, bounds.width(), bounds.height() - 120));
    m_preview->setContentMode(ContentMode::ScaleAspectFit);
    m_preview->setImage(m_frame);
    view()->addSubview(m_preview);
    // A camera that sees nothing (no source, or a picture that does not decode) says so where its
    // picture would be, so that a shutter that takes nothing is never the only answer.
    if (m_frame.isNull()) {
        m_nothingSeen = std::make_shared<Label>(Rect(20, bounds.height() / 2 - 40, bounds.width() - 40, 40));
        m_nothingSeen->setText(nothingSeenText);
        m_nothingSeen->setTextColor(Color::whiteColor());
        m_nothingSeen->setTextAlignment(TextAlignment::Center);
        m_nothingSeen->setFont(Font::systemFontOfSize(17));
        view()->addSubview(m_nothingSeen);
    }

    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    auto button = [&](const Rect& frame, const std::string& title, void (CameraPickerViewController::*action)()) {
        auto made = std::make_shared<Button>(frame, ButtonType::Custom);
        made->setTitle(title);
        made->setTitleColor(Color::whiteColor());
        made->titleLabel()->setFont(Font::systemFontOfSize(17));
        // The closure holds the controller weakly, so a button does not keep its own screen alive.
        // The locked pointer keeps the controller alive until the action returns, even if the
        // block drops the caller's last reference.
        made->addAction(ControlEventTouchUpInside, [weakSelf, action](Control&) {
            if (auto self = std::static_pointer_cast<CameraPickerViewController>(weakSelf.lock()))
                ((*self).*action)();
        });
        view()->addSubview(made);
    };
    button(Rect(10, bounds.height() - 80, 70, 60), "取消", &CameraPickerViewController::cancel);
    button(Rect((bounds.width() - 80) / 2, bounds.height() - 80, 80, 60), "拍照", &CameraPickerViewController::takePicture);
}

void CameraPickerViewController::takePicture()
{
    if (m_frame.isNull())
        return;
    if (m_picked)
        m_picked(m_frame);
}

void CameraPickerViewController::cancel()
{
    if (m_cancelled)
        m_cancelled();
}

} // namespace qx
