#pragma once

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qx {
class ImageView;
}

// The first-use guide that a screen lays over the whole window once per installation: pictures named
// "<width>x<height>_<number>" for the main screen's size in points, shown one after another, a tap
// turning to the next and a tap on the last taking the guide away. Whether a guide has been shown is
// a flag under the screen's key in the page-first-show flags, which the owner keeps.
class QXFirstUseGuide {
public:
    using ClosedBlock = std::function<void()>;

    QXFirstUseGuide() = delete;

    static std::string pictureName(int64_t number);
    // A picture view over frame showing picture first; each tap shows the next, up to last. The tap
    // on the last removes the view from its parent and then calls closed, once. The view's tag is
    // the number of the picture it shows.
    static std::shared_ptr<qx::ImageView> makePage(const qx::Rect& frame, int64_t first, int64_t last, ClosedBlock closed);
    // Whether the flags (a dictionary) hold a true value under key.
    static bool hasShown(const qx::Value& flags, const char* key);
};
