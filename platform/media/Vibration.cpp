/*
 * Logs the time of each vibration request in a list behind a mutex, which callers receive as a
 * copy.
 */
#include "platform/media/Vibration.h"

#include "platform/runtime/Clock.h"

namespace qx {

Vibration& Vibration::shared()
{
    static Vibration vibration;
    return vibration;
}

void Vibration::playSystemVibration()
{
    // The clock is read before the lock is taken, so no outside code runs while the mutex is held.
    double now = Clock::current().now();
    std::lock_guard lock(m_mutex);
    m_times.push_back(now);
}

std::vector<double> Vibration::vibrationTimes() const
{
    std::lock_guard lock(m_mutex);
    return m_times;
}

size_t Vibration::vibrationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_times.size();
}

void Vibration::reset()
{
    std::lock_guard lock(m_mutex);
    m_times.clear();
}

} // namespace qx
