/*
 * Launches the application on a simulated network, changes that network and checks whether a
 * running download is paused or resumed and which alert comes up. A loopback server that never
 * answers keeps the download going; the fixture marks a user active, starts the download and
 * switches the status. Reachability and the download queue are shared by the whole process, so the
 * fixture sets both afresh before use. The last test follows the proximity sensor to the audio
 * route instead.
 */
#include "tests/app/AppTestSupport.h"

#include "attachments/QXAttachmentsModel.h"
#include "platform/base/PropertyList.h"
#include "platform/net/HTTPHeaders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qx;

namespace {

constexpr const char* noNetwork = "当前在没有网络，已为您暂停全部正在下载的任务！";
constexpr const char* mobileData = "当前在 3G 网络下，已为您暂停全部正在下载的任务！";
constexpr const char* wifiAgain = "当前在 WIFI 网络下，已为您恢复全部正在下载的任务！";

// A server that takes connections and never answers, so that a download stays running for as long
// as a test looks at it.
class SilentServer {
public:
    // The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname()
    // reads it back. Nothing calls accept(): the kernel completes connections from the listen
    // backlog, and the client then waits for an answer.
    SilentServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(m_socket); }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_socket { -1 };
    int m_port { 0 };
};

class QXBPMAppDelegateNetworkTest : public AppTest {
protected:
    void TearDown() override
    {
        QXFilesDownloadManage::resetShared();
        AppTest::TearDown();
    }

    // A logged-on session with one download running, on the given network.
    std::shared_ptr<QXFilesDownloadManage> loggedOnWithDownload(bool stillDownloadIn3G, bool withDownload = true)
    {
        // The case before may have left another status; the change back is announced before the
        // launch, not in the middle of the test.
        Reachability::setDeviceStatus(NetworkStatus::ReachableViaWiFi);
        runUntilIdle();
        launch();
        m_delegate->setUserActive(true);
        // Nothing hands this Value back to the delegate: the tests count on it sharing its
        // dictionary with the delegate's, so that set() changes the setting in place.
        Value configuration = m_delegate->userConfigurationDic();
        configuration.set("stillDownloadIn3G", Value(stillDownloadIn3G));
        QXFilesDownloadManage::resetShared();
        auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
        if (withDownload) {
            m_delegate->setBaseUrl(Value(m_server.baseUrl()));
            auto attachment = QXBaseModel::modelWithDicData<QXAttachmentsModel>(
                Value::dictionary({ { "Id", "f1" }, { "fileName", "a.pdf" }, { "formId", "form" }, { "instanceId", "instance" } }));
            // The download starts from a redirect answer made up here. Its Location is a bare
            // path; the base URL set above names the silent server.
            HTTPHeaders headers;
            headers.add("Location", "/BPMService/Files/f1/a.pdf");
            queue->didReceiveRedirectResponseHeaders(headers, attachment);
        }
        return queue;
    }

    // The change is announced on the run loop; the alert then fades in.
    void switchTo(NetworkStatus status)
    {
        Reachability::setDeviceStatus(status);
        advance(1);
    }

    // An empty list counts as not running, so a download that has left the list passes for a
    // paused one.
    static bool running(const QXFilesDownloadManage& queue)
    {
        return !queue.downingList().empty() && queue.downingList().front()->isExecuting();
    }

    SilentServer m_server;
};

// No user is active here. The setting must still be stored as false, in memory and in
// Documents/Configuration, while "当前在", with which all three alert texts begin, must not appear.
TEST_F(QXBPMAppDelegateNetworkTest, ReportBeforeLogonCreatesTheMobileDataSettingAndShowsNothing)
{
    auto delegate = launch();
    switchTo(NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(delegate->netstatus(), 1u);
    EXPECT_EQ(delegate->userConfigurationDic().get("stillDownloadIn3G"), Value(false));
    EXPECT_EQ(PropertyList::readFile(documentsPath("Configuration")).get("stillDownloadIn3G"), Value(false));
    EXPECT_FALSE(screenShows("当前在"));
}

TEST_F(QXBPMAppDelegateNetworkTest, DownloadsPauseAndResumeWithTheNetwork)
{
    struct Case {
        const char* name;
        bool stillDownloadIn3G;
        std::vector<NetworkStatus> steps;
        bool runningAfter;
        const char* message;
    };
    using enum NetworkStatus;
    // The last two cases differ in what paused the download before Wi-Fi came. After refused
    // mobile data it resumes with an alert of its own; after a lost network it stays paused, and
    // the text about the loss is still the one on screen.
    std::vector<Case> cases {
        { "lost network", true, { NotReachable }, false, noNetwork },
        { "mobile data allowed", true, { ReachableViaWWAN }, true, nullptr },
        { "mobile data refused", false, { ReachableViaWWAN }, false, mobileData },
        { "back on Wi-Fi", false, { ReachableViaWWAN, ReachableViaWiFi }, true, wifiAgain },
        { "Wi-Fi after a loss with mobile data allowed", true, { NotReachable, ReachableViaWiFi }, false, noNetwork },
    };
    for (auto& [name, still, steps, runningAfter, message] : cases) {
        SCOPED_TRACE(name);
        auto queue = loggedOnWithDownload(still);
        ASSERT_TRUE(running(*queue));
        for (auto status : steps)
            switchTo(status);
        EXPECT_EQ(running(*queue), runningAfter);
        EXPECT_EQ(screenShows("当前在"), message != nullptr);
        if (message) {
            EXPECT_TRUE(screenShows(message));
        }
    }
}

TEST_F(QXBPMAppDelegateNetworkTest, ChangeWithoutADownloadShowsNothing)
{
    loggedOnWithDownload(false, false);
    switchTo(NetworkStatus::NotReachable);
    switchTo(NetworkStatus::ReachableViaWiFi);
    EXPECT_FALSE(screenShows("当前在"));
}

TEST_F(QXBPMAppDelegateNetworkTest, HoldingThePhoneToTheEarRoutesSoundToTheEarpiece)
{
    launch();
    auto& sensor = ProximitySensor::shared();
    auto& session = AudioSession::sharedInstance();
    EXPECT_FALSE(sensor.isProximityMonitoringEnabled());
    // Monitoring is off after a launch, so the test switches it on before it brings the object
    // near.
    sensor.setProximityMonitoringEnabled(true);
    sensor.setObjectNear(true);
    EXPECT_EQ(session.currentOutputRoute(), AudioSession::OutputRoute::Receiver);
    EXPECT_TRUE(session.isActive());
    sensor.setObjectNear(false);
    EXPECT_EQ(session.currentOutputRoute(), AudioSession::OutputRoute::Speaker);
    EXPECT_EQ(session.category(), AudioSession::Category::Playback);
}

} // namespace
