#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace qx {

// The number on the application's icon. There is no home screen here, so every value set is kept
// in order: a test can see that a badge went from 3 to 1 and then to 0, and a host can show it.
class ApplicationIconBadge {
public:
    static ApplicationIconBadge& shared();

    long applicationIconBadgeNumber() const;
    void setApplicationIconBadgeNumber(long);
    // Every value set since the start or the last reset, in order.
    std::vector<long> history() const;

    // Called with the new number after each change (a host that shows the badge).
    void setObserver(std::function<void(long)>);

    void reset();

private:
    ApplicationIconBadge() = default;

    mutable std::mutex m_mutex;
    long m_number { 0 };
    std::vector<long> m_history;
    std::function<void(long)> m_observer;
};

} // namespace qx
