/*
 * Gives a benchmark its own server, folder and session, and takes them down afterwards. The
 * constructor readies the folder and the server, logOn() then uses that server's address, and
 * wait() turns a timeout into an exception.
 */
#include "bench/BenchSession.h"

#include "net/QXSessionState.h"
#include "platform/runtime/RunLoop.h"
#include "tools/ToolSession.h"

#include <stdexcept>
#include <unistd.h>

// The process id keeps simultaneous runs of one benchmark in separate folders.
BenchSession::BenchSession(const std::string& name)
    : m_documents(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())) / "Documents")
{
    std::filesystem::create_directories(m_documents);
    qxtools::useDocumentsFolder(m_documents.string());
    std::string error;
    if (!m_server.start(0, &error))
        throw std::runtime_error("the development server did not start: " + error);
}

BenchSession::~BenchSession()
{
    QXSessionState::install(nullptr);
    m_server.stop();
    // The parent is removed because it is the folder named after the run. With the error code, a
    // failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_documents.parent_path(), ignored);
}

void BenchSession::logOn()
{
    m_session = qxtools::logOn({ m_server.baseUrl(), devserver::DevServer::demoTenant, devserver::DevServer::demoUser, devserver::DevServer::demoPassword });
    if (!m_session)
        throw std::runtime_error("the development server did not take the log-on");
}

void BenchSession::wait(const std::function<bool()>& done, double seconds)
{
    if (!qx::RunLoop::main().runUntil(done, seconds))
        throw std::runtime_error("the development server did not answer");
}
