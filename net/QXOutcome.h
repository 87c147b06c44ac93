#pragma once

#include "platform/base/Value.h"

#include <utility>

// What became of one operation that asks the server for something, handed to the operation's
// completion as its argument: the caller decides from it alone and never reads a flag left on the
// processor or service afterwards.
//
// It has the three ends that QXInternetConnecter's envelope road reports: success; a failure that
// the server answered, with the server's message (the caller shows it under its own title); and a
// transport failure (no connection, time-out, cancelled, re-logon failed), which carries no message
// because the sender has already shown the generic one. An operation that refuses its input without
// sending anything, or cannot use the answer it got, ends as a plain failure: neither a message nor
// a transport failure. When that refusal came from a check that has already told the user what is
// wrong (a submit with a required field empty), it ends as stopped by its check, so that the caller
// ends its wait without a second alert.
class QXOutcome {
public:
    static QXOutcome succeeded() { return QXOutcome(true, qx::Value(), false); }
    // The server answered and refused; the message is the envelope's, which may be empty.
    static QXOutcome refused(qx::Value message) { return QXOutcome(false, std::move(message), false); }
    static QXOutcome transportFailed() { return QXOutcome(false, qx::Value(), true); }
    // Nothing was sent (the input was empty, the operation could not start), or the answer was of no use.
    static QXOutcome failed() { return QXOutcome(false, qx::Value(), false); }
    // Nothing was sent because the operation's own check stopped it, after its own alert.
    static QXOutcome stoppedByCheck()
    {
        QXOutcome outcome(false, qx::Value(), false);
        outcome.m_stoppedByCheck = true;
        return outcome;
    }
    // Success as a flag, for operations whose end is only that (a picture made, a time read).
    static QXOutcome fromFlag(bool success) { return success ? succeeded() : failed(); }

    bool success() const { return m_success; }
    // The server's message after a refusal, else none.
    const qx::Value& message() const { return m_message; }
    bool transportFailure() const { return m_transportFailure; }
    bool isStoppedByCheck() const { return m_stoppedByCheck; }

private:
    QXOutcome(bool success, qx::Value message, bool transportFailure)
        : m_success(success)
        , m_message(std::move(message))
        , m_transportFailure(transportFailure)
    {
    }

    bool m_success;
    qx::Value m_message;
    bool m_transportFailure;
    bool m_stoppedByCheck { false };
};
