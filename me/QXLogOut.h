#pragma once

// Ends the user's log-on from the settings through the session's one end (QXSessionState::endSession),
// in this order: every queued and running request is cancelled (those the sender holds for a
// re-logon or for the consent to mobile data end too, so none goes out later into the next user's
// session), the push token is unregistered, "logOff" goes out without waiting for its answer, the
// application badge is cleared, the downloads are paused and the download queue is let go (the next
// user's queue is built from that user's own folders), automatic log-on is turned off, the extended
// information is dropped, and the tab bar with every screen of this log-on is dismissed back to the
// log-on screen.
class QXLogOut {
public:
    QXLogOut() = delete;
    static void logOut();
};
