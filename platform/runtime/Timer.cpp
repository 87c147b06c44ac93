#include "platform/runtime/Timer.h"

namespace qx {

Timer::Timer(double interval, bool repeats, Handler handler)
    : m_interval(interval)
    , m_repeats(repeats)
    , m_handler(std::move(handler))
{
}

Timer::~Timer()
{
    if (m_pending)
        RunLoop::main().cancel(m_pending);
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Handler handler)
{
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(handler)));
    timer->schedule();
    return timer;
}

void Timer::schedule()
{
    std::weak_ptr<Timer> weak = weak_from_this();
    // A repeating timer of interval 0 would spin; the platform treats tiny intervals as 0.1 ms.
    double delay = m_repeats && m_interval < 0.0001 ? 0.0001 : m_interval;
    m_pending = RunLoop::main().postAfter(delay, [weak] {
        auto timer = weak.lock();
        if (!timer)
            return;
        timer->m_pending = 0;
        timer->fire();
    });
}

void Timer::fire()
{
    if (!m_valid)
        return;
    auto keepAlive = shared_from_this();
    // The handler may invalidate the timer, which drops m_handler: call a copy.
    if (auto handler = m_handler)
        handler(*this);
    if (!m_valid)
        return;
    if (m_repeats) {
        if (!m_pending)
            schedule();
    } else {
        invalidate();
    }
}

void Timer::invalidate()
{
    m_valid = false;
    if (m_pending) {
        RunLoop::main().cancel(m_pending);
        m_pending = 0;
    }
    m_handler = nullptr;
}

} // namespace qx
