#pragma once

// A tool's wait for the end of something asynchronous: a request, a processor's load, a message on
// its way. The completions a wait hands out run their bodies only while the wait is open, from the
// moment they are made until the wait gives up or the object is destroyed, whichever comes first. A
// body may therefore write into the locals of the function that waits. A completion that comes once
// the wait is closed (the request ended after the tool gave up on it, at the sender's own deadline,
// at a cancellation or at the run's end) does nothing: it touches no frame that has gone, and what
// the tool has printed and the status it answers stand.

#include "net/QXInternetConnecter.h"
#include "platform/runtime/RunLoop.h"

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

namespace qxtools {

class ToolWait {
public:
    // How long a tool waits for one request: longer than the sender takes to end it on its own (an
    // answer's deadline, and where the session had expired a log-on and the request again, each
    // with that deadline), so that a request that gets no answer ends at its caller with the cause
    // the sender found, before the tool gives up on it.
    static constexpr double requestSeconds
        = 3 * QXInternetConnecter::defaultEnvelopeDeadlineSeconds + QXInternetConnecter::relogonReplayDelay + 15;
    // How long a tool waits for an operation of a processor, which sends a request or two in turn (a
    // list's node names, then its page).
    static constexpr double operationSeconds = 2 * requestSeconds;

    ToolWait() = default;
    ToolWait(const ToolWait&) = delete;
    ToolWait& operator=(const ToolWait&) = delete;
    ~ToolWait() { close(); }

    // A completion that calls `body` with its own arguments while the wait is open, and then counts
    // as come; once the wait is closed it does nothing. A completion called again (a block that
    // hears every poll) calls the body each time while the wait is open.
    template<typename Body>
    auto completion(Body body) const
    {
        // Callable only with what the body takes, so that an operation offered with completions of
        // several kinds takes it for the right one.
        return [state = m_state, body = std::move(body)](auto&&... arguments) requires std::invocable<const Body&, decltype(arguments)...>
        {
            if (!state->open)
                return;
            body(std::forward<decltype(arguments)>(arguments)...);
            state->come = true;
        };
    }

    // Whether a completion of this wait has come.
    bool hasCome() const { return m_state->come; }
    bool isOpen() const { return m_state->open; }

    // Runs the main loop until a completion has come, at most `seconds`. False when none came: the
    // wait has given up and is closed.
    bool wait(double seconds) { return waitUntil([state = m_state] { return state->come; }, seconds); }
    // Runs the main loop until `until` holds, at most `seconds`. False when it did not: the wait
    // has given up and is closed.
    bool waitUntil(const std::function<bool()>& until, double seconds)
    {
        if (!m_state->open)
            return false;
        if (qx::RunLoop::main().runUntil(until, seconds))
            return true;
        close();
        return false;
    }

    // Closes the wait: no completion of it runs its body any more.
    void close() { m_state->open = false; }

private:
    struct State {
        bool open { true };
        bool come { false };
    };
    std::shared_ptr<State> m_state { std::make_shared<State>() };
};

} // namespace qxtools
