#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace qx {

using Task = std::function<void()>;

// The main run loop: every view, every screen and every model change that a screen reads runs
// here. Any thread may post work; timers fire at their due time on the current Clock.
//
// With the system clock the loop sleeps until the next timer or post. With a VirtualClock the loop
// never sleeps on its own: advance() moves the clock timer by timer, so tests control time exactly.
class RunLoop {
public:
    using TimerId = uint64_t;

    static RunLoop& main();

    // Thread-safe. Tasks run in the order they were posted.
    void post(Task);
    // Thread-safe. Runs the task once the clock has moved on by the delay; gives an id for cancel.
    TimerId postAfter(double seconds, Task);
    void cancel(TimerId);

    // Runs every task posted so far and every timer that is due now, and what those post in turn;
    // returns how many ran.
    size_t runUntilIdle();
    // Runs the loop for a span of time: on a virtual clock by advancing it (no real waiting), on the
    // system clock by waiting for real.
    void runFor(double seconds);
    // Virtual clock only: moves the clock forward, firing each due timer at its own time.
    void advance(double seconds);
    // Runs until the predicate holds, waiting in real time for other threads' posts, at most the
    // given real seconds. Timers fire as they fall due on the system clock; on a virtual clock only
    // those already due. Returns whether the predicate held.
    bool runUntil(const std::function<bool()>& predicate, double realTimeoutSeconds = 10);
    // Runs until quit() is called.
    void run();
    void quit();

    // For hosts that drive the loop from another event loop: seconds until the next timer is due
    // (negative when none), and a callback that any thread's post wakes.
    double secondsUntilNextTimer() const;
    void setWakeUpHandler(std::function<void()>);
    bool hasPendingTasks() const;

    // Holds the loop's tasks and timers back from a host that drives it from another event loop:
    // while a hold is in force the host turns its own event loop (a web page's script evaluation
    // does, to get its answer) but runs nothing of this loop, so the app's queued work never runs
    // inside such a call. Holds nest; releasing the last one wakes the host. Main thread only.
    void hold();
    void release();
    bool isHeld() const { return m_holds > 0; }

    bool isMainThread() const { return std::this_thread::get_id() == m_thread; }
    // Makes the calling thread the loop's thread (tests that run on a thread of their own).
    void adoptCurrentThread() { m_thread = std::this_thread::get_id(); }
    // Drops every pending task and timer (between tests).
    void reset();

private:
    RunLoop();
    bool runOneDueTimer(double now);

    struct Timer {
        TimerId id;
        Task task;
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<Task> m_tasks;
    // Ordered by due time, then by scheduling order.
    std::multimap<std::pair<double, uint64_t>, Timer> m_timers;
    std::map<TimerId, std::pair<double, uint64_t>> m_timerKeys;
    uint64_t m_nextSequence { 1 };
    bool m_quit { false };
    std::function<void()> m_wakeUp;
    std::thread::id m_thread;
    int m_holds { 0 };
};

} // namespace qx
