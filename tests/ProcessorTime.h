#pragma once

#include <ctime>

namespace qx::testing {

// The processor seconds the calling thread has spent. A test that bounds the cost of work done on
// its own thread (a hostile picture refused, a pattern that backtracks) measures this rather than the
// wall clock, so that a machine busy with other work does not make it fail.
inline double threadProcessorSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Measures the processor time of the calling thread from its construction.
class ThreadProcessorTimer {
public:
    double seconds() const { return threadProcessorSeconds() - m_started; }

private:
    double m_started { threadProcessorSeconds() };
};

}
