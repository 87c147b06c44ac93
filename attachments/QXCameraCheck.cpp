/*
 * Looks for a camera source and, when there is none, hangs `dismissed` on the alert's button
 * before showing it; with a camera it returns early and `dismissed` never runs.
 */
#include "attachments/QXCameraCheck.h"

#include "foundation/QXAlertView.h"
#include "platform/media/CameraDevice.h"

bool QXCameraCheck::checkCameraAvailable(bool albumOffered, std::function<void()> dismissed)
{
    if (qx::CameraDevice::shared().hasSource())
        return true;
    auto alert = QXAlertView::initWithTitle(qx::Value(noCameraTitle), qx::Value(albumOffered ? noCameraAlbumMessage : noCameraMessage),
        qx::Value("知道了"), qx::Value());
    if (dismissed)
        alert->setClickedButtonAtIndexBlock([dismissed = std::move(dismissed)](int64_t) { dismissed(); });
    alert->show();
    return false;
}
