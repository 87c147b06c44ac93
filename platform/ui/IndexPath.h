#pragma once

#include <compare>
#include <cstddef>
#include <iosfwd>

namespace qx {

// A row in a section of a table or a list.
struct IndexPath {
    long section { 0 };
    long row { 0 };

    constexpr IndexPath() = default;
    constexpr IndexPath(long row, long section)
        : section(section)
        , row(row)
    {
    }
    static constexpr IndexPath forRow(long row, long section) { return { row, section }; }

    constexpr auto operator<=>(const IndexPath&) const = default;
};

std::ostream& operator<<(std::ostream&, const IndexPath&);

} // namespace qx
