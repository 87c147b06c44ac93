/*
 * Turns a failed outcome into at most one alert; a message that is not a string is shown as empty
 * text.
 */
#include "net/QXFailureAlert.h"

#include "foundation/QXProgressHUD.h"
#include "net/QXOutcome.h"

bool QXFailureAlert::showUnlessTold(const std::string& title, const QXOutcome& outcome)
{
    if (outcome.success() || outcome.shownBySender() || outcome.isStoppedByCheck())
        return false;
    const qx::Value& message = outcome.message();
    QXProgressHUD::alertWithTitle(qx::Value(title), message.isString() ? message : qx::Value(""));
    return true;
}
