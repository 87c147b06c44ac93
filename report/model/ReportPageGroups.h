#pragma once

#include "platform/base/Value.h"

#include <cstdint>

// The groups of one page of report rows, as the grid page shows them: the rows of each value of the
// group field under one line that names the value and counts its rows. The server sorts a grouped
// query by the group field and answers one page of the result, so a group lies in one run of rows;
// but the page shows only that run's part on this page. The server's answer says how many rows the
// whole result holds, not how many each group holds, so a group that reaches the page's first row
// while rows lie before the page, or its last row while rows lie after it, may hold more rows than
// the page shows: its line counts them as this page's ("本页 8 条"), never as the group's size. A
// group inside the page is whole, and its line gives its size ("(10)").
//
// The grid page draws the lines it is handed and knows no such rule.
class ReportPageGroups {
public:
    ReportPageGroups() = delete;

    // The groups of the page's rows (the answer's "data" list, whose rows that are no object the
    // grid leaves out, as here), in the order their values first come: one object per group, "t"
    // the text of its line and "r" the indexes of its rows among the rows kept. No groups (an empty
    // list) when there is no group field or no row has it. `start` is the place of the page's first
    // row in the whole result, `total` the result's size.
    static qx::Value groups(const qx::Value& rows, const qx::Value& groupField, int64_t start, int64_t total);
};
