/*
 * Shows an alert without a delegate unless a visible one already has the same title; a different
 * message alone does not bring another.
 */
#include "comment/CommentVoiceAlert.h"

#include "platform/ui/AlertView.h"

#include <memory>
#include <string>

using namespace qx;

void showVoiceUnavailableAlert(const char* title, const char* message)
{
    for (auto& shown : AlertView::visibleAlerts()) {
        if (shown->title() == title)
            return;
    }
    auto alert = std::make_shared<AlertView>(title, message, std::weak_ptr<AlertViewDelegate>(), std::string("确定"));
    alert->show();
}
