/*
 * Keeps one process-wide clock in a mutex-guarded slot and implements the real and the hand-moved
 * time sources that can fill it. Callers fetch the clock through the slot, so a replacement shows
 * at their next fetch.
 */
#include "platform/runtime/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <time.h>

namespace qx {

namespace {

std::mutex& clockMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Clock>& clockSlot()
{
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace

// The lock covers the fetch alone: the reference lasts only while something owns that clock, so
// code that may outlive a setCurrent() holds currentShared() instead.
Clock& Clock::current()
{
    std::lock_guard lock(clockMutex());
    return *clockSlot();
}

std::shared_ptr<Clock> Clock::currentShared()
{
    std::lock_guard lock(clockMutex());
    return clockSlot();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock)
{
    std::lock_guard lock(clockMutex());
    // Null installs a fresh system clock with no offset, so the slot is never empty and current()
    // can dereference it unchecked.
    clockSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

void Clock::reset()
{
    setCurrent(nullptr);
}

double SystemClock::now() const
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count() + m_offset;
}

double Clock::sinceBoot() const
{
    timespec time {};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

double VirtualClock::now() const
{
    return m_now.load();
}

void VirtualClock::setNow(double value)
{
    m_now.store(value);
}

double VirtualClock::sinceBoot() const
{
    // After sleepFor(30), this reads 30 seconds more than the real boot clock.
    return Clock::sinceBoot() + m_timeAsleep.load();
}

void VirtualClock::sleepFor(double seconds)
{
    m_timeAsleep.store(m_timeAsleep.load() + seconds);
}

} // namespace qx
