#include "attachments/QXDownloadQueueNotices.h"

#include "foundation/QXAlertView.h"
#include "platform/ui/StatusBarNotice.h"

// Only the notices' definitions belong in this file: a program that defines them itself must find no
// other reason to link it.

void QXDownloadQueueNotices::showStatus(const std::string& text, std::optional<double> dismissAfterSeconds, bool showsActivityIndicator)
{
    qx::StatusBarNotice::showWithStatus(text, dismissAfterSeconds, showsActivityIndicator);
}

void QXDownloadQueueNotices::dismissStatus()
{
    qx::StatusBarNotice::dismiss();
}

std::optional<std::string> QXDownloadQueueNotices::statusText()
{
    return qx::StatusBarNotice::currentText();
}

void QXDownloadQueueNotices::ask(const std::string& title, const std::string& message, const std::string& cancelTitle,
    const std::string& otherTitle, std::function<void(int64_t index)> clicked)
{
    auto alert = QXAlertView::initWithTitle(qx::Value(title), qx::Value(message), qx::Value(cancelTitle), qx::Value(otherTitle));
    alert->setClickedButtonAtIndexBlock(std::move(clicked));
    alert->show();
}
