#pragma once

// What a benchmark that speaks to the development server stands on: a server of its own with the
// demonstration tenant, a Documents folder of the run with the session's cookie, and a session state
// logged on as the demonstration user, as the log-on screen leaves it. A step that fails throws, so
// that a benchmark never measures a road that did not start.

#include "devserver/DevServer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QXSessionState;

class BenchSession {
public:
    // Makes the Documents folder (under the temporary folder, named after the benchmark and the
    // process), makes this thread the main thread and starts the server, which can then be set up
    // before logOn() installs the session and logs on.
    explicit BenchSession(const std::string& name);
    // Uninstalls the session, stops the server and removes the folder.
    ~BenchSession();

    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    // Installs a fresh session state and logs on as the demonstration user, as the command-line
    // tools do (tools/ToolSession.h), which fills the session's user as the log-on screen does;
    // throws when the server refuses or does not answer.
    void logOn();

    // Runs the main loop until `done`, or throws after the real time given.
    static void wait(const std::function<bool()>& done, double seconds = 120);

    devserver::DevServer& server() { return m_server; }
    const devserver::DevServer& server() const { return m_server; }
    const std::shared_ptr<QXSessionState>& session() const { return m_session; }
    const std::filesystem::path& documents() const { return m_documents; }

private:
    std::filesystem::path m_documents;
    devserver::DevServer m_server;
    std::shared_ptr<QXSessionState> m_session;
};
