#pragma once

#include <cstdint>

// Where a download record stands in the queue. The numbers are those stored in the sidecar and
// finished-list files.
enum class DownloadState : int64_t {
    // Meant to download: a scheduling pass runs at most the queue's limit of these and makes the
    // rest wait.
    Running = 0,
    // Queued behind the limit; a scheduling pass runs it when a slot comes free, in queue order.
    Waiting = 1,
    // Paused by the user, by the mobile-data rule, by a failure, by stopping all, or because it was
    // loaded from disk.
    Paused = 2,
};
