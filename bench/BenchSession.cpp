#include "bench/BenchSession.h"

#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/RunLoop.h"

#include <stdexcept>
#include <unistd.h>

using qx::Value;

BenchSession::BenchSession(const std::string& name)
    : m_documents(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())) / "Documents")
{
    std::filesystem::create_directories(m_documents);
    qx::FileSystem::setDocumentsDirectory(m_documents.string());
    qx::HTTPClient::shared().setCookieJarPath((m_documents / qx::HTTPClient::defaultCookieJarName).string());
    qx::RunLoop::main().adoptCurrentThread();
    std::string error;
    if (!m_server.start(0, &error))
        throw std::runtime_error("the development server did not start: " + error);
    m_session = std::make_shared<QXSessionState>();
    QXSessionState::install(m_session);
    m_session->setBaseUrl(m_server.baseUrl());
}

BenchSession::~BenchSession()
{
    QXSessionState::install(nullptr);
    m_server.stop();
    std::error_code ignored;
    std::filesystem::remove_all(m_documents.parent_path(), ignored);
}

void BenchSession::logOn()
{
    // Shared with the callbacks, which may run after a wait that gave up.
    struct Progress {
        bool done { false };
        bool loggedOn { false };
    };
    auto progress = std::make_shared<Progress>();
    auto session = m_session;
    Value params = Value::dictionary({ { "action", "logOn" }, { "tenantName", devserver::DevServer::demoTenant },
        { "userName", devserver::DevServer::demoUser }, { "password", devserver::DevServer::demoPassword } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::logonEndpoint(m_server.baseUrl()), params,
        [progress, session](const std::shared_ptr<QXNetDataModel>& envelope, const std::string&) {
            session->setLogonCredentials(devserver::DevServer::demoTenant, devserver::DevServer::demoUser, Value(devserver::DevServer::demoPassword));
            Value position = envelope->data().get("positionInfo");
            Value user = envelope->data().get("user");
            auto current = session->currentUser();
            current->setOuName(position.get("OUName"));
            current->setCurrentPositionName(position.get("PositionName"));
            current->setPositionId(position.get("PositionId"));
            current->setUserId(user.get("Id"));
            current->setUserRealName(user.get("Name"));
            session->currentUserNamesChanged();
            session->setUserActive(true);
            progress->loggedOn = true;
            progress->done = true;
        },
        [progress](const QXOutcome&) { progress->done = true; });
    wait([progress] { return progress->done; });
    if (!progress->loggedOn)
        throw std::runtime_error("the development server refused the log-on");
}

void BenchSession::wait(const std::function<bool()>& done, double seconds)
{
    if (!qx::RunLoop::main().runUntil(done, seconds))
        throw std::runtime_error("the development server did not answer");
}
