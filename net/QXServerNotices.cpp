/*
 * Each notice goes through one process-wide presenter and falls back, handler by handler, to the
 * on-screen facade. An alert is first offered to QXServerAlertHold and goes no further when a hold
 * keeps it; the other notices skip that step.
 */
#include "net/QXServerNotices.h"

#include "net/QXServerAlertHold.h"

namespace {

QXServerNotices::Presenter& installedPresenter()
{
    static QXServerNotices::Presenter presenter;
    return presenter;
}

// The installed presenter's handler, or the facade's while it has none.
template<typename Handler>
const Handler& handler(Handler QXServerNotices::Presenter::*member)
{
    // The choice is made for one member at each call: a presenter with only alert set still leaves
    // hudDismiss to the facade. The result refers into the stored presenter, so it follows a later
    // setPresenter.
    auto& installed = installedPresenter().*member;
    return installed ? installed : QXServerNotices::onScreen().*member;
}

} // namespace

void QXServerNotices::setPresenter(Presenter presenter)
{
    installedPresenter() = std::move(presenter);
}

void QXServerNotices::alertWithTitle(const std::string& title, const std::string& details)
{
    if (QXServerAlertHold::keep(title, details))
        return;
    handler(&Presenter::alert)(title, details);
}

void QXServerNotices::hudCompleteWithTitle(const std::string& title)
{
    handler(&Presenter::hudComplete)(title);
}

void QXServerNotices::hudExecutingWithTitle(const std::optional<std::string>& title, bool isDim)
{
    handler(&Presenter::hudExecuting)(title, isDim);
}

void QXServerNotices::hudDismiss()
{
    handler(&Presenter::hudDismiss)();
}

void QXServerNotices::ask(const std::string& title, const std::string& message, const std::string& cancelTitle,
    const std::string& otherTitle, std::function<void(int64_t index)> clicked)
{
    handler(&Presenter::ask)(title, message, cancelTitle, otherTitle, std::move(clicked));
}
