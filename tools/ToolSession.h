#pragma once

// The session of a command-line tool that speaks to a server: the log-on it is given on its command
// line, and the log-on itself, which leaves the session state as the log-on screen leaves it for
// the models the tool then runs.

#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXOutcome.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/runtime/RunLoop.h"
#include "tools/ToolCommandLine.h"
#include "tools/ToolFolderLock.h"
#include "tools/ToolSandbox.h"
#include "tools/ToolWait.h"

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

namespace qxtools {

// Installs a fresh session state for the server and logs on. Once the server has taken the log-on,
// the session holds the credentials, the user's names, ids and position (which name the session's
// folders) and is active, and the state is handed back; otherwise the reason is printed and nothing
// is. The reason is the last line printed: a log-on that failed on the way is told to the user
// after its caller has heard of it ("网络访问好像出了点问题！"), which says nothing of the cause.
inline std::shared_ptr<QXSessionState> logOn(const LogOnOptions& options, double seconds = ToolWait::requestSeconds)
{
    auto session = std::make_shared<QXSessionState>();
    QXSessionState::install(session);
    session->setBaseUrl(options.server);
    bool loggedOn = false;
    std::string failure;
    ToolWait logOnWait;
    qx::Value params = qx::Value::dictionary({ { "action", "logOn" }, { "tenantName", options.tenant }, { "userName", options.user },
        { "password", options.password } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::logonEndpoint(options.server), params,
        logOnWait.completion([&](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                failure = logOnFailureText(outcome);
                return;
            }
            const auto& envelope = answer.envelope;
            session->setLogonCredentials(options.tenant, options.user, options.password.empty() ? qx::Value() : qx::Value(options.password));
            qx::Value position = envelope->data().get("positionInfo");
            qx::Value user = envelope->data().get("user");
            auto current = session->currentUser();
            current->setOuName(position.get("OUName"));
            current->setCurrentPositionName(position.get("PositionName"));
            current->setPositionId(position.get("PositionId"));
            current->setRankName(position.get("RankName"));
            current->setUserId(user.get("Id"));
            current->setUserRealName(user.get("Name"));
            current->setTenantId(envelope->data().get("tenant").get("Id"));
            session->currentUserNamesChanged();
            session->setUserActive(true);
            loggedOn = true;
        }));
    if (!logOnWait.wait(seconds)) {
        std::cerr << "log-on timed out\n";
        return nullptr;
    }
    if (!loggedOn)
        std::cerr << qx::terminalText(failure) << "\n";
    return loggedOn ? session : nullptr;
}

// How a session request ended, and the data of its answer when it succeeded.
struct RequestedData {
    QXOutcome outcome { QXOutcome::transportFailed(QXOutcome::Transport::NoAnswerInTime) };
    qx::Value data;
};

// Sends a session request and waits for its answer. A request that failed, was refused or got no
// answer within `seconds` says so in its outcome, so that a caller never takes a failed request for
// an empty answer.
inline RequestedData requestData(const qx::Value& params, double seconds = ToolWait::requestSeconds)
{
    RequestedData requested;
    ToolWait answered;
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), params,
        answered.completion([&requested](const QXEnvelopeAnswer& reply, const QXOutcome& outcome) {
            requested.outcome = outcome;
            if (outcome.success())
                requested.data = reply.envelope->data();
        }));
    answered.wait(seconds);
    return requested;
}

// How a tool that logs on starts and ends.
struct ToolStart {
    // The program's name, which names its private Documents folder.
    std::string name;
    // What it prints, with status 2, when its command line does not read.
    std::string_view usage;
    // Whether completion notices are printed and questions answered yes (printNoticesOnStandardError).
    bool announce { false };
    // How long the requests still on their way when the tool is done may take to end.
    double closeSeconds { 30 };
    // The Documents folder the caller chose on the command line, made when missing and kept with
    // what the tool leaves in it; without one, the run has a private folder that is gone when the
    // tool ends. The run claims the folder (ToolFolderLock): a second run into it is refused at once.
    const std::string* documents { nullptr };
};

// The start and end that every tool that logs on shares. Reads the command line (the usage and status
// 2 when it does not read; on standard output and status 0 when it asks for help), makes the run's Documents folder and this thread the main run loop's,
// prints the notices, logs on (status 1 when the log-on fails), then runs the tool's own work with
// the session and answers its status once the last requests have ended.
inline int runLoggedOn(int argc, char** argv, const CommandLine& commandLine, LogOnOptions& logOnOptions, const ToolStart& start,
    const std::function<int(const std::shared_ptr<QXSessionState>&)>& work)
{
    bool helpAsked = false;
    if (!commandLine.read(argc, argv, logOnOptions, &helpAsked)) {
        (helpAsked ? std::cout : std::cerr) << start.usage;
        return helpAsked ? 0 : 2;
    }
    ignoreFileSizeSignal();
    if (start.documents && !start.documents->empty()) {
        qx::FileSystem::createDirectories(*start.documents);
        auto refusal = ToolFolderLock::Refusal::Unusable;
        std::string reason;
        // Held until the tool returns, past the last write into the folder.
        auto lock = ToolFolderLock::claim(*start.documents, refusal, reason);
        if (!lock) {
            if (refusal == ToolFolderLock::Refusal::HeldByAnotherRun)
                std::cerr << "another " << start.name << " run is downloading into " << qx::terminalText(*start.documents)
                          << "; run again once it has ended\n";
            else
                std::cerr << qx::terminalText(reason) << "\n";
            return 1;
        }
        useDocumentsFolder(*start.documents);
        printNoticesOnStandardError(start.announce);
        auto session = logOn(logOnOptions);
        return session ? work(session) : 1;
    }
    auto sandbox = ToolSandbox::open(start.name);
    if (!sandbox)
        return 1;
    printNoticesOnStandardError(start.announce);
    auto session = logOn(logOnOptions);
    if (!session) {
        sandbox->close();
        return 1;
    }
    int status = work(session);
    sandbox->closeAfterRequests(start.closeSeconds);
    return status;
}

} // namespace qxtools
