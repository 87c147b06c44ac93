#pragma once

#include "platform/runtime/RunLoop.h"

#include <functional>
#include <memory>

namespace qx {

// A timer on the main run loop, once or repeating, on the current Clock. It fires until
// invalidated; dropping the last reference invalidates it too.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Handler = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Handler);
    ~Timer();

    void invalidate();
    bool isValid() const { return m_valid; }
    double interval() const { return m_interval; }
    // Fires now, outside the schedule; a one-shot timer then stops.
    void fire();

private:
    Timer(double interval, bool repeats, Handler);
    void schedule();

    double m_interval;
    bool m_repeats;
    bool m_valid { true };
    Handler m_handler;
    RunLoop::TimerId m_pending { 0 };
};

} // namespace qx
