#pragma once

// What every request and response of the AMap search kit is, so that a failure can name the
// request it belongs to and the application may subclass requests.
class AMapSearchObject {
public:
    virtual ~AMapSearchObject() = default;
};
