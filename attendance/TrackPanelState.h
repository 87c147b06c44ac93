#pragma once

#include <cstdint>

// The state of a track screen's query panel, kept as its handle button's tag.
enum class TrackPanelState : int64_t {
    // The panel is open over the map; the handle runs the query and closes it.
    Expanded = 0,
    // Only the 40-point handle shows.
    Collapsed = 1,
    // The Baidu screen shows one object's history; the handle brings the summary back.
    HistoryShown = 2,
};
