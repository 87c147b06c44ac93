#pragma once

#include <string>

class QXOutcome;

// The alert a screen shows when an operation of its own failed: the server's refusal shows its
// message under the screen's title, an operation that sent nothing or got an answer of no use shows
// the title alone. A failure that the sender has told the user of already (no connection, a lost or
// unreadable answer), or that the operation's own check has, gets no second alert.
class QXFailureAlert {
public:
    // The title of a screen whose load failed.
    static constexpr const char* loadFailedTitle = "加载失败";

    QXFailureAlert() = delete;

    // Shows the alert unless someone has told the user already; says whether it showed one.
    static bool showUnlessTold(const std::string& title, const QXOutcome&);
};
