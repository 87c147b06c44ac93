/*
 * Builds the list of emoji once, by walking ranges of code points and encoding each as a UTF-8
 * string. The order of the ranges is the order of the list, so moving a range moves its emoji for
 * whoever shows them.
 */
#include "platform/ui/EmojiTable.h"

#include <utility>

namespace qx {

namespace {

// Appends one code point in one to four bytes. The first byte tells the length and each further
// byte carries six bits. Surrogates and values past 0x10FFFF are not checked for, so callers pass
// valid code points.
void appendUTF8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // For example, 0x2615 becomes E2 98 95.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

const std::vector<std::string>& EmojiTable::allEmoji()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> table = [] {
        // Ranges of single code points, each a whole emoji without joiners or variation selectors.
        static constexpr std::pair<char32_t, char32_t> ranges[] = {
            { 0x1F600, 0x1F637 }, // faces
            { 0x1F641, 0x1F644 },
            { 0x1F910, 0x1F915 },
            { 0x1F917, 0x1F917 },
            { 0x1F923, 0x1F92B },
            { 0x1F44D, 0x1F450 }, // hands
            { 0x1F44A, 0x1F44C },
            { 0x1F64F, 0x1F64F },
            { 0x1F4AA, 0x1F4AA },
            { 0x1F493, 0x1F49F }, // hearts
            { 0x1F339, 0x1F33C }, // flowers, food and things
            { 0x1F349, 0x1F353 },
            { 0x1F381, 0x1F384 },
            { 0x1F389, 0x1F389 },
            { 0x1F4A1, 0x1F4A1 },
            { 0x1F4AF, 0x1F4AF },
            { 0x1F525, 0x1F525 },
            { 0x2600, 0x2601 }, // older symbols of one UTF-16 unit
            { 0x2615, 0x2615 },
            { 0x26A1, 0x26A1 },
            { 0x2728, 0x2728 },
        };
        std::vector<std::string> emoji;
        for (auto [first, last] : ranges) {
            // Both ends are included, so a range with equal ends yields one emoji.
            for (char32_t c = first; c <= last; ++c) {
                std::string one;
                appendUTF8(one, c);
                emoji.push_back(std::move(one));
            }
        }
        return emoji;
    }();
    return table;
}

} // namespace qx
