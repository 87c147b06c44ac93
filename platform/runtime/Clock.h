#pragma once

#include <atomic>
#include <memory>

namespace qx {

// The source of time for everything that waits: timers, delays, animations, polls and dates.
// The app runs on the system clock; tests install a VirtualClock and advance it through the
// main run loop, so waits take no real time and their order is exact.
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds since 1970-01-01 00:00:00 UTC.
    virtual double now() const = 0;
    virtual bool isVirtual() const { return false; }
    // Seconds on the boot clock, which counts on while the device sleeps and never moves with the
    // date setting: for the time between two moments that is set against another machine's clock.
    // A steady clock stops while the device sleeps, and now() moves with the date setting.
    virtual double sinceBoot() const;

    // The clock in force. Replacing it is for start-up and tests, before timers are scheduled.
    static Clock& current();
    static std::shared_ptr<Clock> currentShared();
    static void setCurrent(std::shared_ptr<Clock>);
    // Puts the system clock back.
    static void reset();
};

class SystemClock final : public Clock {
public:
    // A clock that reads the system's time moved by this many seconds, for runs that must see a
    // given day while time passes for real.
    explicit SystemClock(double offset = 0)
        : m_offset(offset)
    {
    }

    double now() const override;

private:
    double m_offset;
};

// A clock that stands still until told to move. The main run loop moves it to each timer's fire
// time as it advances, so a timer sees the clock at exactly its due time.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double start = 1767225600.0 /* 2026-01-01 00:00:00 UTC */)
        : m_now(start)
    {
    }

    double now() const override;
    bool isVirtual() const override { return true; }
    void setNow(double);
    // The boot clock goes on in real time, as the servers a test talks to do, and jumps by the
    // time a test lets the device sleep.
    double sinceBoot() const override;
    // The device sleeps that long at once: sinceBoot() jumps by it, now() stays where it is.
    void sleepFor(double seconds);

private:
    std::atomic<double> m_now;
    std::atomic<double> m_timeAsleep { 0 };
};

} // namespace qx
