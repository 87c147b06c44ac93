/*
 * Turns an outcome into one line of English, chosen by its kind and, for a transport failure, by
 * how it came about. Cases that break out of a switch get the general sentence after it.
 */
#include "net/QXOutcome.h"

std::string QXOutcome::failureText() const
{
    switch (m_kind) {
    case Kind::Succeeded:
        return "succeeded";
    case Kind::Refused:
        // Only a refusal uses the stored message; the fixed text stands in when it is none or
        // null.
        return m_message.isNoneOrNull() ? std::string("the server refused") : m_message.stringValue();
    case Kind::TransportFailed:
        switch (m_transport) {
        case Transport::ClosedWithoutAnswer:
            return "the server closed the connection without answering";
        case Transport::NoAnswerInTime:
            return "the server did not answer in time";
        case Transport::AnswerTooSlow:
            return "the server's answer came too slowly and was given up";
        case Transport::AnswerCutShort:
            return "the connection broke during the server's answer";
        case Transport::Cancelled:
            return "the request was given up before its answer came";
        case Transport::SessionEnded:
            return "the session had ended and could not be renewed";
        // Unknown is the default of transportFailed(), so a failure without a stated cause reads
        // like an unreached server.
        case Transport::NotReached:
        case Transport::Unknown:
            break;
        }
        return "the server could not be reached";
    case Kind::AnswerLost:
        return "the answer was lost after the request was sent: the change may have been stored";
    case Kind::UnreadableAnswer: {
        // Status 0 means none was given. Integer division makes 204 a 2, so no status is added,
        // while 502 gives 5 and is named.
        bool plain = m_httpStatus == 0 || m_httpStatus / 100 == 2;
        return "the server's answer could not be read" + (plain ? std::string() : " (HTTP status " + std::to_string(m_httpStatus) + ")");
    }
    case Kind::StoppedByCheck:
        return "stopped by the form's own check before anything was sent";
    case Kind::Failed:
        break;
    }
    return "the answer could not be used";
}
