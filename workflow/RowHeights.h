#pragma once

// The heights of a list row that its record measures once when it is built, so that scrolling
// measures no text: the first line, the second line and the whole row.
struct RowHeights {
    double titleHeight { 0 };
    double detailsHeight { 0 };
    double height { 0 };
};
