#pragma once

#include <algorithm>
#include <iosfwd>

namespace qx {

// A colour in device RGB with components from 0 to 1. Components are clamped when the colour is
// made, so a colour read back always lies in range.
struct Color {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
    double alpha { 0 };

    constexpr Color() = default;
    constexpr Color(double red, double green, double blue, double alpha = 1.0)
        : red(clamp(red))
        , green(clamp(green))
        , blue(clamp(blue))
        , alpha(clamp(alpha))
    {
    }

    // Components as bytes of 0 to 255, the way colour tables are written.
    static constexpr Color fromRGB255(int red, int green, int blue, double alpha = 1.0)
    {
        return { red / 255.0, green / 255.0, blue / 255.0, alpha };
    }
    // Hue, saturation and brightness from 0 to 1 (a hue of 1 is red again).
    static Color fromHSB(double hue, double saturation, double brightness, double alpha = 1.0);
    // A grey of the given whiteness.
    static constexpr Color fromWhite(double white, double alpha = 1.0) { return { white, white, white, alpha }; }

    // The platform's named colours, under the names the platform gives them.
    static constexpr Color clearColor() { return { 0, 0, 0, 0 }; }
    static constexpr Color blackColor() { return { 0, 0, 0 }; }
    static constexpr Color darkGrayColor() { return fromWhite(1.0 / 3.0); }
    static constexpr Color grayColor() { return fromWhite(0.5); }
    static constexpr Color lightGrayColor() { return fromWhite(2.0 / 3.0); }
    static constexpr Color whiteColor() { return { 1, 1, 1 }; }
    static constexpr Color redColor() { return { 1, 0, 0 }; }
    static constexpr Color greenColor() { return { 0, 1, 0 }; }
    static constexpr Color blueColor() { return { 0, 0, 1 }; }
    static constexpr Color cyanColor() { return { 0, 1, 1 }; }
    static constexpr Color yellowColor() { return { 1, 1, 0 }; }
    static constexpr Color magentaColor() { return { 1, 0, 1 }; }
    static constexpr Color orangeColor() { return { 1, 0.5, 0 }; }
    static constexpr Color purpleColor() { return { 0.5, 0, 0.5 }; }
    static constexpr Color brownColor() { return { 0.6, 0.4, 0.2 }; }

    constexpr Color withAlpha(double newAlpha) const { return { red, green, blue, newAlpha }; }
    constexpr bool isClear() const { return alpha == 0; }

    // Equal when every component rounds to the same byte, which is all a pixel can show; exact
    // comparison would tell apart colours that were built by different but equal arithmetic.
    constexpr bool operator==(const Color& o) const
    {
        return byte(red) == byte(o.red) && byte(green) == byte(o.green) && byte(blue) == byte(o.blue)
            && byte(alpha) == byte(o.alpha);
    }

    // A component as a byte of 0 to 255, rounded to nearest.
    static constexpr int byte(double component) { return static_cast<int>(clamp(component) * 255.0 + 0.5); }

private:
    static constexpr double clamp(double v) { return v != v ? 0.0 : std::clamp(v, 0.0, 1.0); }
};

// Readable forms for test failure messages and logs.
std::ostream& operator<<(std::ostream&, const Color&);

} // namespace qx
