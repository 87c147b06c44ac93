#pragma once

#include <mutex>
#include <vector>

namespace qx {

// The stand-in for the system vibration sound. A desktop cannot vibrate, so each request is
// recorded with the clock's time, for tests and for the host to show.
class Vibration {
public:
    static Vibration& shared();

    void playSystemVibration();
    // The clock times of the vibrations since the last reset, in order.
    std::vector<double> vibrationTimes() const;
    size_t vibrationCount() const;
    void reset();

private:
    Vibration() = default;

    mutable std::mutex m_mutex;
    std::vector<double> m_times;
};

} // namespace qx
