#pragma once

#include "platform/base/Subscription.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qx {

// A typed list of listeners that an object offers for one of its events, in place of a hook on its
// class name. Listeners hear emit() synchronously, in the order they subscribed; one whose
// subscription ends during an emit is not called afterwards, one added during an emit first hears
// the next. The subscriptions may outlive the signal. Subscribing, ending a subscription and
// emitting may happen on different threads; listeners run on the emitting thread.
template<typename... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Subscription subscribe(Listener listener)
    {
        auto entry = std::make_shared<Entry>(std::move(listener));
        {
            std::lock_guard lock(m_state->mutex);
            m_state->entries.push_back(entry);
        }
        std::weak_ptr<State> weakState = m_state;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([weakState, weakEntry] {
            auto entry = weakEntry.lock();
            if (!entry)
                return;
            entry->removed = true;
            if (auto state = weakState.lock()) {
                std::lock_guard lock(state->mutex);
                std::erase(state->entries, entry);
            }
        });
    }

    void emit(Args... args) const
    {
        // A copy, so that listeners may subscribe and unsubscribe while they are called.
        std::vector<std::shared_ptr<Entry>> entries;
        {
            std::lock_guard lock(m_state->mutex);
            entries = m_state->entries;
        }
        for (const auto& entry : entries) {
            if (!entry->removed)
                entry->listener(args...);
        }
    }

    size_t listenerCount() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->entries.size();
    }

private:
    struct Entry {
        explicit Entry(Listener listener)
            : listener(std::move(listener))
        {
        }
        Listener listener;
        std::atomic<bool> removed { false };
    };
    struct State {
        std::mutex mutex;
        std::vector<std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<State> m_state { std::make_shared<State>() };
};

} // namespace qx
