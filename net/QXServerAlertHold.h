#pragma once

#include <string>
#include <vector>

// Keeps the server layer's alerts off the screen while it lives, for a caller that finds out for
// itself what became of a request and then tells the user once. After a save whose answer was lost
// the caller reads again what the server holds: when the record is there, the sender's "提交结果未知"
// would be a second message, and one that is no longer true.
//
// What a hold still keeps when it ends is shown then, in the order it came, so that nothing the
// sender said is lost; takeAlerts() hands it to the caller instead, who then says it in its own
// words. Holds nest: an alert goes to the newest one, and what that one shows when it ends goes to
// the one before. Only alerts are held: the mobile-data question and the busy notices ask or show
// something that cannot wait.
class QXServerAlertHold {
public:
    struct Alert {
        std::string title;
        std::string details;
    };

    QXServerAlertHold();
    ~QXServerAlertHold();
    QXServerAlertHold(const QXServerAlertHold&) = delete;
    QXServerAlertHold& operator=(const QXServerAlertHold&) = delete;

    const std::vector<Alert>& alerts() const { return m_alerts; }
    // Hands over what the hold keeps; later alerts are held as before.
    std::vector<Alert> takeAlerts();
    // Ends the hold before the object goes: what it keeps is shown now, and later alerts are no
    // longer held by it. For an owner that shares the hold among the blocks of one request.
    void release();

    // Whether a hold took the alert (QXServerNotices asks before it shows one).
    static bool keep(const std::string& title, const std::string& details);

private:
    std::vector<Alert> m_alerts;
};
