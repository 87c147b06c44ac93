/*
 * Builds one constant presenter on first use and turns each notice into a call on QXProgressHUD or
 * QXAlertView, with the texts wrapped as qx::Value.
 */
#include "net/QXServerNotices.h"

#include "foundation/QXAlertView.h"
#include "foundation/QXProgressHUD.h"

// Nothing but the facade belongs in this file: a program that defines onScreen itself must find no
// other reason to link it.
const QXServerNotices::Presenter& QXServerNotices::onScreen()
{
    static const Presenter facade {
        .alert = [](const std::string& title, const std::string& details) {
            // Empty details are passed as an empty Value, not as a string, so "" and omitted
            // details reach the HUD alike.
            QXProgressHUD::alertWithTitle(qx::Value(title), details.empty() ? qx::Value() : qx::Value(details));
        },
        .hudComplete = [](const std::string& title) { QXProgressHUD::hudCompleteWithTitle(qx::Value(title)); },
        .hudExecuting = [](const std::optional<std::string>& title, bool isDim) {
            // Here only a missing title becomes the empty Value; a title that is present but ""
            // stays a string.
            QXProgressHUD::hudExecutingWithTitle(title ? qx::Value(*title) : qx::Value(), isDim);
        },
        .hudDismiss = [] { QXProgressHUD::hudDismiss(); },
        .ask = [](const std::string& title, const std::string& message, const std::string& cancelTitle, const std::string& otherTitle,
                   std::function<void(int64_t)> clicked) {
            auto alert = QXAlertView::initWithTitle(qx::Value(title), qx::Value(message), qx::Value(cancelTitle), qx::Value(otherTitle));
            // The block is in place before show(), so no click can come before it.
            alert->setClickedButtonAtIndexBlock(std::move(clicked));
            alert->show();
        },
    };
    return facade;
}
