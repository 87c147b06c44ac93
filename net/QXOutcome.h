#pragma once

#include "platform/base/Value.h"

#include <string>
#include <utility>

// What became of one operation that asks the server for something, handed to the operation's
// completion as its argument: the caller decides from it alone and never reads a flag left on the
// processor or service afterwards.
//
// It has the ends that QXInternetConnecter's envelope road reports: success; a failure that the
// server answered, with the server's message (the caller shows it under its own title); a transport
// failure (no connection, time-out, cancelled, re-logon failed); a change whose answer was lost after
// it was sent, so the server may have stored it; and an answer that is not the protocol's (not JSON,
// an envelope with neither success nor message, an error page, an answer past its limit). The last
// three carry no message because the sender has already shown its own. An operation that refuses its
// input without sending anything, or cannot use the answer it got, ends as a plain failure. When that
// refusal came from a check that has already told the user what is wrong (a submit with a required
// field empty), it ends as stopped by its check, so that the caller ends its wait without a second
// alert.
class QXOutcome {
public:
    enum class Kind {
        Succeeded,
        Refused,
        TransportFailed,
        AnswerLost,
        UnreadableAnswer,
        Failed,
        StoppedByCheck,
    };

    static QXOutcome succeeded() { return QXOutcome(Kind::Succeeded); }
    // The server answered and refused; the message is the envelope's, which may be empty.
    static QXOutcome refused(qx::Value message) { return QXOutcome(Kind::Refused, std::move(message)); }
    // How a transport failure came about, where the sender knows it, so that a report can say what
    // happened: a server that trickles its answer is not one that cannot be reached.
    enum class Transport {
        Unknown,
        // No connection to the server could be made.
        NotReached,
        // The server took the connection and closed it without an answer.
        ClosedWithoutAnswer,
        // The time ran out before the answer began.
        NoAnswerInTime,
        // The answer began but came too slowly to end in time.
        AnswerTooSlow,
        // The connection broke during the answer.
        AnswerCutShort,
        // The request was given up before its answer came.
        Cancelled,
        // The session had ended ("请登录") and could not be renewed: logging on again failed, the
        // server took the log-on but not the session, or the password had been changed elsewhere.
        SessionEnded,
    };
    static QXOutcome transportFailed(Transport how = Transport::Unknown) { return QXOutcome(Kind::TransportFailed, qx::Value(), 0, how); }
    // A change went out and its answer never came back: the server may have stored it.
    static QXOutcome answerLost() { return QXOutcome(Kind::AnswerLost); }
    // The server answered with something other than the protocol's JSON; the HTTP status, when known.
    static QXOutcome unreadableAnswer(int httpStatus = 0) { return QXOutcome(Kind::UnreadableAnswer, qx::Value(), httpStatus); }
    // Nothing was sent (the input was empty, the operation could not start), or the answer was of no use.
    static QXOutcome failed() { return QXOutcome(Kind::Failed); }
    // Nothing was sent because the operation's own check stopped it, after its own alert.
    static QXOutcome stoppedByCheck() { return QXOutcome(Kind::StoppedByCheck); }
    // Success as a flag, for operations whose end is only that (a picture made, a time read).
    static QXOutcome fromFlag(bool success) { return success ? succeeded() : failed(); }

    Kind kind() const { return m_kind; }
    bool success() const { return m_kind == Kind::Succeeded; }
    // The server answered and refused; its message, when it sent one, is message().
    bool wasRefused() const { return m_kind == Kind::Refused; }
    // The server's message after a refusal, else none.
    const qx::Value& message() const { return m_message; }
    // No answer arrived: the connection failed or broke, the time ran out, the request was given up.
    bool transportFailure() const { return m_kind == Kind::TransportFailed || m_kind == Kind::AnswerLost; }
    bool answerWasLost() const { return m_kind == Kind::AnswerLost; }
    bool answerUnreadable() const { return m_kind == Kind::UnreadableAnswer; }
    // Whether the server may have acted although the caller heard no success: the answer of a sent
    // change was lost or could not be read. Where the change shows (a list, the instance) is read again.
    bool mayHaveBeenStored() const { return m_kind == Kind::AnswerLost || m_kind == Kind::UnreadableAnswer; }
    // The sender has told the user already (a transport failure or an unreadable answer): the caller
    // adds no alert of its own.
    bool shownBySender() const { return transportFailure() || answerUnreadable(); }
    // The HTTP status of an unreadable answer, or 0.
    int httpStatus() const { return m_httpStatus; }
    // How a transport failure came about; Unknown for any other outcome.
    Transport transport() const { return m_transport; }
    bool isStoppedByCheck() const { return m_kind == Kind::StoppedByCheck; }
    // What became of the operation in a line of English for whoever reports a run (the tools, a
    // record's failure reason): the server's message after a refusal, and otherwise how the request
    // ended ("the server closed the connection without answering", "the server's answer could not be
    // read (HTTP status 502)"), so that a failure is told as itself.
    std::string failureText() const;

private:
    explicit QXOutcome(Kind kind, qx::Value message = qx::Value(), int httpStatus = 0, Transport transport = Transport::Unknown)
        : m_kind(kind)
        , m_message(std::move(message))
        , m_httpStatus(httpStatus)
        , m_transport(transport)
    {
    }

    Kind m_kind;
    qx::Value m_message;
    int m_httpStatus;
    Transport m_transport;
};
