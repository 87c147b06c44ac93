#pragma once

namespace qx {

// The ways the interface can stand on the phone. The values and the mask bits are the platform's
// own (a screen's mask of all four is 30), so that a mask read from elsewhere means the same here.
enum class InterfaceOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    // The phone lies on its side, its top edge to the left.
    LandscapeRight = 3,
    // The phone lies on its side, its top edge to the right (turned a quarter turn clockwise).
    LandscapeLeft = 4,
};

enum InterfaceOrientationMask : unsigned {
    InterfaceOrientationMaskPortrait = 1 << 1,
    InterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
    InterfaceOrientationMaskLandscapeRight = 1 << 3,
    InterfaceOrientationMaskLandscapeLeft = 1 << 4,
    InterfaceOrientationMaskLandscape = InterfaceOrientationMaskLandscapeLeft | InterfaceOrientationMaskLandscapeRight,
    InterfaceOrientationMaskAllButUpsideDown = InterfaceOrientationMaskPortrait | InterfaceOrientationMaskLandscape,
    InterfaceOrientationMaskAll = InterfaceOrientationMaskAllButUpsideDown | InterfaceOrientationMaskPortraitUpsideDown,
};

constexpr unsigned maskOf(InterfaceOrientation orientation)
{
    return 1u << static_cast<unsigned>(orientation);
}

constexpr bool isLandscape(InterfaceOrientation orientation)
{
    return orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
}

} // namespace qx
