// What the command-line tools have in place of the screen. The libraries keep the operations that
// reach the window each in a file of its own; a tool links this file instead, so the linker takes
// none of the view toolkit, the drawing or the font libraries into it. Notices go to the standard
// error, server text escaped (platform/base/TerminalText.h); nothing is laid out.

#include "attachments/QXDownloadQueueNotices.h"
#include "foundation/QXScreenMetrics.h"
#include "net/QXServerNotices.h"
#include "platform/base/TerminalText.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

std::optional<std::string>& shownStatus()
{
    static std::optional<std::string> text;
    return text;
}

} // namespace

// A tool installs its own presenter; this one only speaks for a tool that does not, and agrees to
// nothing on the user's behalf: a question is answered at once with its cancel button, so that the
// operation that asked still reaches its end (a refused request its caller's failure path).
const QXServerNotices::Presenter& QXServerNotices::onScreen()
{
    static const Presenter console {
        .alert = [](const std::string& title, const std::string& details) {
            std::cerr << "alert: " << qx::terminalText(title) << (details.empty() ? "" : " | " + qx::terminalText(details)) << "\n";
        },
        .hudComplete = [](const std::string& title) { std::cerr << "notice: " << qx::terminalText(title) << "\n"; },
        .hudExecuting = [](const std::optional<std::string>&, bool) { },
        .hudDismiss = [] { },
        .ask = [](const std::string& title, const std::string& message, const std::string& cancelTitle, const std::string&,
                   std::function<void(int64_t)> clicked) {
            std::cerr << "question: " << qx::terminalText(title) << (message.empty() ? "" : " | " + qx::terminalText(message)) << " (answered "
                      << (cancelTitle.empty() ? std::string("cancel") : cancelTitle) << ")\n";
            if (clicked)
                clicked(0);
        },
    };
    return console;
}

// The notice stays readable until the next replaces it or it is dismissed, whatever its duration:
// a tool reads the last one as the reason of a failure.
void QXDownloadQueueNotices::showStatus(const std::string& text, std::optional<double>, bool)
{
    std::cerr << "status: " << qx::terminalText(text) << "\n";
    shownStatus() = text;
}

void QXDownloadQueueNotices::dismissStatus()
{
    shownStatus().reset();
}

std::optional<std::string> QXDownloadQueueNotices::statusText()
{
    return shownStatus();
}

// The download tool was asked for the files: going on over mobile data is what its user wants.
void QXDownloadQueueNotices::ask(const std::string& title, const std::string&, const std::string&, const std::string&,
    std::function<void(int64_t)> clicked)
{
    std::cerr << "question: " << qx::terminalText(title) << " (answered yes)\n";
    clicked(1);
}

// The default screen of the view toolkit.
double QXScreenMetrics::screenWidth()
{
    return 320;
}

// Every text is one line of the font, whose line is 1.448 times its size, rounded up as the text
// layout's sizes are, and no wider than the bounds.
qx::Size QXScreenMetrics::textSize(const qx::Value&, qx::Size bounds, double pointSize)
{
    return { std::min(bounds.width, std::ceil(pointSize)), std::ceil(lineHeight(pointSize)) };
}

double QXScreenMetrics::lineHeight(double pointSize)
{
    return pointSize * 1.448;
}
