#pragma once

#include <functional>
#include <utility>

namespace qx {

// Keeps one registration (an observer of a NotificationCenter, a listener of a Signal) for as long as
// it lives: destroying it, assigning another subscription to it or calling cancel() removes the
// registration. It moves and does not copy; a moved-from or empty subscription removes nothing.
//
// A screen or model keeps its subscriptions as members, so their registrations end with it and no
// destructor has to remember them.
class Subscription {
public:
    using Cancel = std::function<void()>;

    Subscription() = default;
    explicit Subscription(Cancel cancel)
        : m_cancel(std::move(cancel))
    {
    }
    Subscription(Subscription&& other) noexcept
        : m_cancel(std::exchange(other.m_cancel, nullptr))
    {
    }
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    // Removes the registration now; later calls do nothing.
    void cancel()
    {
        // Cleared before it runs, so a removal that destroys this subscription's owner cannot run
        // it twice.
        if (auto cancel = std::exchange(m_cancel, nullptr))
            cancel();
    }

    // Whether the subscription still holds a registration.
    explicit operator bool() const { return static_cast<bool>(m_cancel); }

private:
    Cancel m_cancel;
};

} // namespace qx
