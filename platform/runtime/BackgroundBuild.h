#pragma once

#include "platform/runtime/RunLoop.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qx {

// Objects made on a background queue that nothing on the main queue may see until they are handed
// over whole.
//
// While a Scope is open on a thread, what that thread starts for later is held by the build instead
// of being started: tasks for the main queue and its timers, tasks for other queues, and
// notifications (a plain notification, with neither sender nor object nor values, is held once).
// Observers that the thread registers meanwhile stay silent: a post from any thread passes them by.
// publish(), on the main thread, opens those observers and then releases what was held, in the order
// it was held; timers count their delay from the publication. A build dropped unpublished releases
// nothing, and its observers never hear a post.
class BackgroundBuild : public std::enable_shared_from_this<BackgroundBuild> {
public:
    static std::shared_ptr<BackgroundBuild> create() { return std::shared_ptr<BackgroundBuild>(new BackgroundBuild); }
    ~BackgroundBuild();

    // Makes the build the calling thread's own until the scope ends.
    class Scope {
    public:
        explicit Scope(const std::shared_ptr<BackgroundBuild>&);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        BackgroundBuild* m_previous;
    };

    // Lets the calling thread start work at once while it lasts, as a wait on another queue needs.
    class Suspension {
    public:
        Suspension();
        ~Suspension();
        Suspension(const Suspension&) = delete;
        Suspension& operator=(const Suspension&) = delete;

    private:
        BackgroundBuild* m_previous;
    };

    // Main thread only. Opens the observers, then releases the held work.
    void publish();
    bool isPublished() const { return m_published->load(); }
    // Builds made and neither published nor dropped yet, so that tests can wait for them to settle.
    static size_t unpublishedCount();

    // The unpublished build of the calling thread, or none.
    static BackgroundBuild* holding();
    // Whether observers registered now on the calling thread may hear posts: none when they may at
    // once, else a flag that the publication sets.
    using Gate = std::shared_ptr<const std::atomic<bool>>;
    static Gate currentGate();

    // Holds work that the publication releases on the main thread. A key makes the work held once.
    void hold(Task release);
    void holdOnce(const std::string& key, Task release);

    // Main-queue timers: a held timer keeps the id it was given, and a cancel before the publication
    // stops it from being scheduled.
    void holdTimer(RunLoop::TimerId, Task release);
    static bool cancelHeldTimer(RunLoop::TimerId);
    size_t heldCount() const;

private:
    BackgroundBuild();

    std::shared_ptr<std::atomic<bool>> m_published;
    mutable std::mutex m_mutex;
    std::vector<Task> m_held;
    // Set, under the mutex, once the publication has taken the held work.
    bool m_released { false };
    std::set<std::string> m_heldKeys;
    std::set<RunLoop::TimerId> m_heldTimers;
};

} // namespace qx
