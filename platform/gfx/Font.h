#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// A font by family, size in points, weight and slant. Every text is set in Noto Sans CJK SC (with
// Noto Color Emoji for emoji), so measurements are the same on every machine that has those fonts
// installed, whatever else it has. Fonts are plain values; their metrics are looked up once per
// size and style and cached.
class Font {
public:
    static constexpr double defaultSize = 17.0;

    Font()
        : Font(defaultSize, false, false)
    {
    }

    static Font systemFontOfSize(double size) { return Font(size, false, false); }
    static Font boldSystemFontOfSize(double size) { return Font(size, true, false); }
    static Font italicSystemFontOfSize(double size) { return Font(size, false, true); }
    // The fonts the app asks for by name: the platform's Helvetica faces ("Helvetica",
    // "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"), which map onto the system
    // family with the same weight and slant, the system family by its own name, and the icon font
    // "icomoon". Any other name gives nothing, as the platform does for fonts it lacks.
    static std::optional<Font> fontWithName(std::string_view name, double size);

    const std::string& fontName() const { return m_name; }
    std::string familyName() const;
    double pointSize() const { return m_size; }
    bool isBold() const { return m_bold; }
    bool isItalic() const { return m_italic; }
    // The icon font draws its private-use code points as the app's own icons.
    bool isIconFont() const { return m_name == iconFontName; }
    Font withSize(double size) const;

    // Distances in points: ascender above the baseline, descender below it (negative, as the
    // platform gives it), and the height of one line of text, which is what a one-line label needs.
    double ascender() const;
    double descender() const;
    double lineHeight() const;
    double leading() const { return 0; }

    bool operator==(const Font&) const = default;

    // A Pango font description string ("Noto Sans CJK SC, Noto Color Emoji Bold Italic 13px"),
    // for the text layout.
    std::string pangoDescription() const;

    static constexpr std::string_view systemFamily = "Noto Sans CJK SC";
    static constexpr std::string_view iconFontName = "icomoon";

private:
    Font(double size, bool bold, bool italic, std::string name = {});

    std::string m_name;
    double m_size;
    bool m_bold;
    bool m_italic;
};

} // namespace qx
