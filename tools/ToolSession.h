#pragma once

// The session of a command-line tool that speaks to a server: the log-on it is given on its command
// line, and the log-on itself, which leaves the session state as the log-on screen leaves it for
// the models the tool then runs.

#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/runtime/RunLoop.h"
#include "tools/ToolSandbox.h"

#include <iostream>
#include <memory>
#include <string>

namespace qxtools {

// --server URL --tenant T --user U --password P, which every such tool takes.
struct LogOnOptions {
    std::string server;
    std::string tenant;
    std::string user;
    std::string password;

    // The field that takes the value of a log-on option; null for any other option, which the
    // tool reads itself.
    std::string* field(const std::string& option)
    {
        if (option == "--server")
            return &server;
        if (option == "--tenant")
            return &tenant;
        if (option == "--user")
            return &user;
        if (option == "--password")
            return &password;
        return nullptr;
    }

    // A log-on may go without a password (a try-out account), never without the rest.
    bool isComplete() const { return !server.empty() && !tenant.empty() && !user.empty(); }
};

// Installs a fresh session state for the server and logs on. Once the server has taken the log-on,
// the session holds the credentials, the user's names, ids and position (which name the session's
// folders) and is active, and the state is handed back; otherwise the reason is printed and nothing
// is.
inline std::shared_ptr<QXSessionState> logOn(const LogOnOptions& options, double seconds = 120)
{
    auto session = std::make_shared<QXSessionState>();
    QXSessionState::install(session);
    session->setBaseUrl(options.server);
    // Shared with the callbacks: an answer that comes after the wait has ended finds it still there.
    struct Progress {
        bool done { false };
        bool loggedOn { false };
    };
    auto progress = std::make_shared<Progress>();
    qx::Value params = qx::Value::dictionary({ { "action", "logOn" }, { "tenantName", options.tenant }, { "userName", options.user },
        { "password", options.password } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::logonEndpoint(options.server), params,
        [progress, session, options](const std::shared_ptr<QXNetDataModel>& envelope, const std::string&) {
            if (progress->done)
                return;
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
            progress->loggedOn = true;
            progress->done = true;
        },
        [progress](const QXOutcome& outcome) {
            if (progress->done)
                return;
            std::cerr << logOnFailureText(outcome) << "\n";
            progress->done = true;
        });
    if (!qx::RunLoop::main().runUntil([progress] { return progress->done; }, seconds)) {
        progress->done = true;
        std::cerr << "log-on timed out\n";
        return nullptr;
    }
    return progress->loggedOn ? session : nullptr;
}

} // namespace qxtools
