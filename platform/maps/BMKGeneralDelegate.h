#pragma once

// Hears how the Baidu kit's start went.
class BMKGeneralDelegate {
public:
    virtual ~BMKGeneralDelegate() = default;
    // 0 when the kit can reach its service.
    virtual void onGetNetworkState(int error) { }
    // 0 when the application key was accepted.
    virtual void onGetPermissionState(int error) { }
};
