#pragma once

// The two organisation trees: roles with the positions that hold them, and units with their
// positions. The tree page shows one of them; the next-actor choice shows both as tabs, roles first,
// each tab's table tagged with its tree.
enum class QXTreeType : int {
    Roles = 0,
    Positions = 1,
};
