#include "net/QXServerAlertHold.h"

#include "net/QXServerNotices.h"

#include <algorithm>
#include <utility>

namespace {

// The holds alive, oldest first; everything runs on the main thread.
std::vector<QXServerAlertHold*>& liveHolds()
{
    static std::vector<QXServerAlertHold*> holds;
    return holds;
}

} // namespace

QXServerAlertHold::QXServerAlertHold()
{
    liveHolds().push_back(this);
}

QXServerAlertHold::~QXServerAlertHold()
{
    release();
}

void QXServerAlertHold::release()
{
    auto& holds = liveHolds();
    holds.erase(std::remove(holds.begin(), holds.end(), this), holds.end());
    // Through the notices again, so that an older hold takes them when there is one.
    for (auto& alert : std::exchange(m_alerts, {}))
        QXServerNotices::alertWithTitle(alert.title, alert.details);
}

std::vector<QXServerAlertHold::Alert> QXServerAlertHold::takeAlerts()
{
    return std::exchange(m_alerts, {});
}

bool QXServerAlertHold::keep(const std::string& title, const std::string& details)
{
    auto& holds = liveHolds();
    if (holds.empty())
        return false;
    holds.back()->m_alerts.push_back({ title, details });
    return true;
}
