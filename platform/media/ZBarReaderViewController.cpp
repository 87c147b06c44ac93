/*
 * Drives the camera reader from a repeating timer: each tick captures a frame, shows it and scans
 * it. A found code or a cancel stops the timer first and then calls the delegate, so no further
 * tick reads a frame unless a new appearance starts the timer again. The timer and the button hold
 * the reader weakly, while the delegate calls need it to be owned by a shared_ptr, since they take
 * shared_from_this().
 */
#include "platform/media/ZBarReaderViewController.h"

#include "platform/media/CameraDevice.h"
#include "platform/media/ZBarReaderDelegate.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace qx {

ZBarReaderViewController::ZBarReaderViewController() = default;

ZBarReaderViewController::~ZBarReaderViewController()
{
    stopReading();
}

void ZBarReaderViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    Size screen = Screen::mainScreen().size();
    view()->setBackgroundColor(Color::blackColor());
    m_preview = std::make_shared<ImageView>(Rect(0, 0, screen.width, screen.height));
    m_preview->setContentMode(ContentMode::ScaleAspectFill);
    m_preview->setClipsToBounds(true);
    view()->addSubview(m_preview);
    // An overlay set before the view was loaded enters here, above the preview and below the
    // cancel button that is added last.
    if (m_cameraOverlayView)
        view()->addSubview(m_cameraOverlayView);

    m_cancelButton = std::make_shared<Button>(Rect(0, screen.height - 54, 80, 54));
    m_cancelButton->setTitle("取消");
    m_cancelButton->setTitleColor(Color::whiteColor());
    // The reader owns the button, so a strong reference in the button's action would keep both
    // alive for good.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    m_cancelButton->addAction(ControlEventTouchUpInside, [weakSelf](Control&) {
        if (auto self = std::static_pointer_cast<ZBarReaderViewController>(weakSelf.lock()))
            self->cancel();
    });
    view()->addSubview(m_cancelButton);
}

void ZBarReaderViewController::setCameraOverlayView(std::shared_ptr<View> overlay)
{
    if (m_cameraOverlayView)
        m_cameraOverlayView->removeFromSuperview();
    m_cameraOverlayView = std::move(overlay);
    // Before the view is loaded the overlay is only stored, and viewDidLoad() adds it. Afterwards
    // it goes in below the button, which so stays on top.
    if (m_cameraOverlayView && isViewLoaded())
        view()->insertSubviewBelow(m_cameraOverlayView, m_cancelButton.get());
}

void ZBarReaderViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Ends a timer left from an earlier appearance; otherwise two would read frames side by side.
    stopReading();
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    m_timer = Timer::scheduled(frameInterval, true, [weakSelf](Timer&) {
        if (auto self = std::static_pointer_cast<ZBarReaderViewController>(weakSelf.lock()))
            self->readFrame();
    });
}

void ZBarReaderViewController::viewWillDisappear(bool animated)
{
    stopReading();
    ViewController::viewWillDisappear(animated);
}

void ZBarReaderViewController::stopReading()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
}

bool ZBarReaderViewController::readFrame()
{
    Image frame = CameraDevice::shared().captureFrame();
    // Without a picture the preview keeps its last frame and the timer tries again at its next
    // tick.
    if (frame.isNull())
        return false;
    if (m_preview)
        m_preview->setImage(frame);
    ZBarReaderInfo info { m_scanner.scanImage(frame), frame };
    if (info.results.empty())
        return false;
    // One result per appearance: the delegate decides whether the reader goes or stays.
    stopReading();
    // The delegate may dismiss and drop the reader; it stays alive until the call returns.
    auto protect = shared_from_this();
    // The delegate is held weakly: when it is gone the result is dropped, yet reading has stopped
    // and the answer is still true.
    if (auto delegate = readerDelegate())
        delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
    return true;
}

void ZBarReaderViewController::cancel()
{
    stopReading();
    auto protect = shared_from_this();
    if (auto delegate = readerDelegate())
        delegate->imagePickerControllerDidCancel(*this);
}

} // namespace qx
