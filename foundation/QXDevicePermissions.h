#pragma once

#include <functional>
#include <string>

// The platform's permission states as the toolbox's permission checks read them, and the hook
// through which those checks show their alerts. The application wires both to the platform and
// the HUD facade at start-up; tests set them to the states they need.
class QXDevicePermissions {
public:
    enum class AuthorizationStatus {
        NotDetermined,
        Restricted,
        Denied,
        Authorized,
        // Location only: allowed while the application is in use.
        AuthorizedWhenInUse,
    };

    // A one-button alert without a delegate; the message may be empty.
    using AlertHandler = std::function<void(const std::string& title, const std::string& message, const std::string& button)>;
    // Asks for the recording permission and answers through the callback.
    using RecordPermissionRequest = std::function<void(std::function<void(bool granted)>)>;

    static QXDevicePermissions& shared();

    std::function<AuthorizationStatus()> cameraStatus;
    std::function<bool()> photoLibraryAvailable;
    std::function<bool()> savedPhotosAlbumAvailable;
    std::function<bool()> locationServicesEnabled;
    std::function<AuthorizationStatus()> locationStatus;
    // Empty on platform versions that cannot ask for the recording permission.
    RecordPermissionRequest requestRecordPermission;
    AlertHandler showAlert;

    // Everything back to the states of a device where nothing was asked yet and every source is
    // there, with no alert hook.
    void reset();

private:
    QXDevicePermissions() { reset(); }
};
