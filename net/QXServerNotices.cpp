#include "net/QXServerNotices.h"

#include "foundation/QXAlertView.h"
#include "foundation/QXProgressHUD.h"

namespace {

QXServerNotices::Presenter& installedPresenter()
{
    static QXServerNotices::Presenter presenter;
    return presenter;
}

} // namespace

void QXServerNotices::setPresenter(Presenter presenter)
{
    installedPresenter() = std::move(presenter);
}

void QXServerNotices::alertWithTitle(const std::string& title, const std::string& details)
{
    if (auto& alert = installedPresenter().alert) {
        alert(title, details);
        return;
    }
    QXProgressHUD::alertWithTitle(qx::Value(title), details.empty() ? qx::Value() : qx::Value(details));
}

void QXServerNotices::hudCompleteWithTitle(const std::string& title)
{
    if (auto& complete = installedPresenter().hudComplete) {
        complete(title);
        return;
    }
    QXProgressHUD::hudCompleteWithTitle(qx::Value(title));
}

void QXServerNotices::hudDismiss()
{
    if (auto& dismiss = installedPresenter().hudDismiss) {
        dismiss();
        return;
    }
    QXProgressHUD::hudDismiss();
}

void QXServerNotices::ask(const std::string& title, const std::string& message, const std::string& cancelTitle,
    const std::string& otherTitle, std::function<void(int64_t index)> clicked)
{
    if (auto& ask = installedPresenter().ask) {
        ask(title, message, cancelTitle, otherTitle, std::move(clicked));
        return;
    }
    auto alert = QXAlertView::initWithTitle(qx::Value(title), qx::Value(message), qx::Value(cancelTitle), qx::Value(otherTitle));
    alert->setClickedButtonAtIndexBlock(std::move(clicked));
    alert->show();
}
