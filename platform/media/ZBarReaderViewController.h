#pragma once

#include "platform/media/ZBarImageScanner.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace qx {

class Button;
class ImageView;
class Timer;
class View;
class ZBarReaderDelegate;

// The camera reader: a full-screen preview of the camera's frames with a cancel button and the
// caller's overlay on top. While it is on screen it reads a frame every frameInterval seconds; the
// first frame in which its scanner finds a code goes to the delegate, and reading stops until the
// delegate dismisses the reader or a new appearance starts it again.
class ZBarReaderViewController : public ViewController {
public:
    static constexpr double frameInterval = 0.1;
    // The platform's orientation masks: portrait 2, upside down 4, landscape right 8, left 16.
    static constexpr unsigned orientationMaskAll = 30;

    ZBarReaderViewController();
    ~ZBarReaderViewController() override;

    std::string className() const override { return "ZBarReaderViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    std::shared_ptr<ZBarReaderDelegate> readerDelegate() const { return m_readerDelegate.lock(); }
    void setReaderDelegate(std::weak_ptr<ZBarReaderDelegate> delegate) { m_readerDelegate = std::move(delegate); }
    unsigned supportedOrientationsMask() const { return m_supportedOrientationsMask; }
    void setSupportedOrientationsMask(unsigned mask) { m_supportedOrientationsMask = mask; }
    bool showsHelpOnFail() const { return m_showsHelpOnFail; }
    void setShowsHelpOnFail(bool shows) { m_showsHelpOnFail = shows; }
    ZBarImageScanner& scanner() { return m_scanner; }
    std::shared_ptr<View> cameraOverlayView() const { return m_cameraOverlayView; }
    void setCameraOverlayView(std::shared_ptr<View>);

    // Reads one frame now: shows it and, when it holds a code, hands it to the delegate. Answers
    // whether a code was found.
    bool readFrame();
    bool isReading() const { return m_timer != nullptr; }
    void cancel();

private:
    void stopReading();

    std::weak_ptr<ZBarReaderDelegate> m_readerDelegate;
    unsigned m_supportedOrientationsMask { 2 };
    bool m_showsHelpOnFail { true };
    ZBarImageScanner m_scanner;
    std::shared_ptr<View> m_cameraOverlayView;
    std::shared_ptr<ImageView> m_preview;
    std::shared_ptr<Button> m_cancelButton;
    std::shared_ptr<Timer> m_timer;
};

} // namespace qx
