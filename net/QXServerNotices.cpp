#include "net/QXServerNotices.h"

#include "platform/base/Log.h"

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
    qx::Log::info("alert: " + title + (details.empty() ? std::string() : " (" + details + ")"));
}

void QXServerNotices::hudCompleteWithTitle(const std::string& title)
{
    if (auto& complete = installedPresenter().hudComplete) {
        complete(title);
        return;
    }
    qx::Log::info("notice: " + title);
}

void QXServerNotices::hudDismiss()
{
    if (auto& dismiss = installedPresenter().hudDismiss)
        dismiss();
}

void QXServerNotices::ask(const std::string& title, const std::string& message, const std::string& cancelTitle,
    const std::string& otherTitle, std::function<void(int64_t index)> clicked)
{
    if (auto& ask = installedPresenter().ask) {
        ask(title, message, cancelTitle, otherTitle, std::move(clicked));
        return;
    }
    // Without anybody to answer, the question counts as refused, so no request waits for ever.
    qx::Log::info("question: " + title + " " + message);
    if (clicked)
        clicked(0);
}
