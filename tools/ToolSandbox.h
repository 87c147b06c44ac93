#pragma once

// What the command-line tools that log on to a server share: a private sandbox for the session's
// files and a presenter that prints what the app would show.

#include "net/QXOutcome.h"
#include "net/QXServerNotices.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TerminalText.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/RunLoop.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace qxtools {

// A file-size limit (ulimit -f) makes the write that passes it fail (EFBIG), and the run reports that
// file's failure and keeps its lists whole, instead of the signal ending the run without a word,
// perhaps half-way through a list it writes.
inline void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

// Makes a folder the Documents folder of the app's code in this process, keeping the session's
// cookie there, and this thread the main thread.
inline void useDocumentsFolder(const std::string& folder)
{
    qx::FileSystem::setDocumentsDirectory(folder);
    qx::HTTPClient::shared().setCookieJarPath((std::filesystem::path(folder) / qx::HTTPClient::defaultCookieJarName).string());
    qx::RunLoop::main().adoptCurrentThread();
}

// The Documents folder of one run, which holds the session's cookie: a private folder of a fresh
// name (mkdtemp), the tool's files its owner's alone, and the folder gone once the network thread is
// done with it.
class ToolSandbox {
public:
    static std::optional<ToolSandbox> open(const std::string& toolName)
    {
        ::umask(077);
        std::string folder = (std::filesystem::temp_directory_path() / (toolName + "-XXXXXX")).string();
        if (!::mkdtemp(folder.data())) {
            std::cerr << "cannot make a temporary folder: " << std::strerror(errno) << "\n";
            return std::nullopt;
        }
        useDocumentsFolder(folder);
        return ToolSandbox(folder);
    }

    const std::filesystem::path& path() const { return m_path; }

    // Ends the run: the requests still on their way get up to `seconds` to finish (a tool's last
    // answers, a log-off), what the tool printed goes out, then the folder closes.
    void closeAfterRequests(double seconds)
    {
        qx::RunLoop::main().runUntil([] { return qx::HTTPClient::shared().operationCount() == 0; }, seconds);
        std::cout.flush();
        close();
    }

    // Nothing may write into the folder after it is gone: every transfer ends, and the cookies stop
    // being kept in a file once the network thread has written them there a last time.
    void close()
    {
        for (auto& request : qx::HTTPClient::shared().operations())
            request->clearCallbacksAndCancel();
        qx::HTTPClient::shared().setCookieJarPath({});
        qx::HTTPClient::shared().flushCookies();
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    explicit ToolSandbox(std::filesystem::path path)
        : m_path(std::move(path))
    {
    }

    std::filesystem::path m_path;
};

// Alerts go to standard error; with `announce`, completion notices too and questions are answered
// yes, as a user who goes ahead would. Without it, questions go to the console presenter, which
// answers them with their cancel button.
inline void printNoticesOnStandardError(bool announce)
{
    QXServerNotices::Presenter presenter;
    presenter.alert = [](const std::string& title, const std::string& details) {
        std::cerr << "alert: " << qx::terminalText(title) << (details.empty() ? "" : " | " + qx::terminalText(details)) << "\n";
    };
    presenter.hudDismiss = [] { };
    if (announce) {
        presenter.hudComplete = [](const std::string& title) { std::cerr << "notice: " << qx::terminalText(title) << "\n"; };
        presenter.ask = [](const std::string& title, const std::string&, const std::string&, const std::string&, std::function<void(int64_t)> clicked) {
            std::cerr << "question: " << qx::terminalText(title) << " (answered yes)\n";
            clicked(1);
        };
    } else {
        presenter.hudComplete = [](const std::string&) { };
    }
    QXServerNotices::setPresenter(presenter);
}

// What a tool prints when an operation did not succeed: the server's message after a refusal, else
// what happened on the way, so that a server that answers with something else than the protocol is
// not taken for one that cannot be reached.
inline std::string failureText(const QXOutcome& outcome)
{
    return outcome.failureText();
}

// The failure of a log-on, as every tool prints it.
inline std::string logOnFailureText(const QXOutcome& outcome)
{
    return outcome.kind() == QXOutcome::Kind::Refused ? "log-on refused: " + failureText(outcome) : failureText(outcome);
}

} // namespace qxtools
