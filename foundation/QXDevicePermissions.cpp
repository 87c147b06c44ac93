/*
 * Answers whether the camera, albums, microphone and location may be used, by calling replaceable
 * hooks held in one process-wide object. Each check reads its hooks afresh, so a hook swapped
 * later takes effect on the next call. The microphone and location checks also raise an alert on
 * refusal, while the camera and album checks only return the result.
 */
#include "foundation/QXDevicePermissions.h"

#include "foundation/QXCommonUtil.h"

#include <memory>

QXDevicePermissions& QXDevicePermissions::shared()
{
    static QXDevicePermissions permissions;
    return permissions;
}

void QXDevicePermissions::reset()
{
    cameraStatus = [] { return AuthorizationStatus::NotDetermined; };
    photoLibraryAvailable = [] { return true; };
    savedPhotosAlbumAvailable = [] { return true; };
    locationServicesEnabled = [] { return true; };
    locationStatus = [] { return AuthorizationStatus::NotDetermined; };
    requestRecordPermission = [](std::function<void(bool)> answer) { answer(true); };
    showAlert = nullptr;
}

namespace {

void showPermissionAlert(const std::string& title, const std::string& message, const std::string& button)
{
    // Without an alert hook, which is the state reset() leaves, a refusal is still reported to the
    // caller but nothing is shown.
    auto& permissions = QXDevicePermissions::shared();
    if (permissions.showAlert)
        permissions.showAlert(title, message, button);
}

} // namespace

bool QXCommonUtil::checkCameraAuthStatus()
{
    auto& permissions = QXDevicePermissions::shared();
    auto status = permissions.cameraStatus ? permissions.cameraStatus() : QXDevicePermissions::AuthorizationStatus::NotDetermined;
    // NotDetermined passes, so true does not mean that access was granted.
    return status != QXDevicePermissions::AuthorizationStatus::Restricted && status != QXDevicePermissions::AuthorizationStatus::Denied;
}

bool QXCommonUtil::checkAlbumAuthStatus()
{
    auto& permissions = QXDevicePermissions::shared();
    // An empty hook counts as unavailable here, whereas the camera and location checks let an
    // empty hook pass.
    bool library = permissions.photoLibraryAvailable && permissions.photoLibraryAvailable();
    bool album = permissions.savedPhotosAlbumAvailable && permissions.savedPhotosAlbumAvailable();
    return library && album;
}

void QXCommonUtil::checkMicrophoePermission(std::function<void(bool)> block)
{
    auto& permissions = QXDevicePermissions::shared();
    if (!permissions.requestRecordPermission) {
        if (block)
            block(true);
        return;
    }
    // The platform may answer more than once (a stand-in that echoes, say); the block still runs
    // once, with the first answer.
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(block));
    permissions.requestRecordPermission([pending](bool granted) {
        // An empty block also ends here, so a refusal then shows no alert.
        if (!*pending)
            return;
        // Emptied before the block runs, so an answer arriving from inside the block finds nothing
        // to call. The explicit null is needed because a moved-from std::function has an
        // unspecified state.
        auto block = std::move(*pending);
        *pending = nullptr;
        if (!granted)
            showPermissionAlert("无法录音", "请在“设置-隐私-麦克风”选项中允许[澄岚全系统]访问你的麦克风", "确定");
        block(granted);
    });
}

bool QXCommonUtil::checkLocationServicesAuthStatus()
{
    auto& permissions = QXDevicePermissions::shared();
    bool enabled = !permissions.locationServicesEnabled || permissions.locationServicesEnabled();
    if (!enabled) {
        showPermissionAlert("请打开【定位服务】来允许【澄岚全协同】确定您的位置", "", "知道了");
        return false;
    }
    auto status = permissions.locationStatus ? permissions.locationStatus() : QXDevicePermissions::AuthorizationStatus::NotDetermined;
    // Reached only with the service switched on, so one call shows at most one alert.
    if (status == QXDevicePermissions::AuthorizationStatus::Restricted || status == QXDevicePermissions::AuthorizationStatus::Denied) {
        showPermissionAlert("无法获取地理位置", "请在您手机的【设置】->【隐私】->【定位服务】选项中，允许【澄岚全协同】使用定位服务", "知道了");
        return false;
    }
    return true;
}
