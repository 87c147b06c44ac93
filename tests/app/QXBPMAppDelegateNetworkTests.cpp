#include "tests/app/AppTestSupport.h"

#include "platform/base/PropertyList.h"

using namespace qx;

namespace {

constexpr const char* noNetwork = "当前在没有网络，已为您暂停全部正在下载的任务！";
constexpr const char* mobileData = "当前在 3G 网络下，已为您暂停全部正在下载的任务！";
constexpr const char* wifiAgain = "当前在 WIFI 网络下，已为您恢复全部正在下载的任务！";

class QXBPMAppDelegateNetworkTest : public AppTest {
protected:
    // A logged-on session with one download running, on the given network.
    std::shared_ptr<QXFilesDownloadManage> loggedOnWithDownload(bool stillDownloadIn3G, bool withDownload = true)
    {
        Reachability::setDeviceStatus(NetworkStatus::ReachableViaWiFi);
        runUntilIdle();
        launch();
        m_delegate->setUserActive(true);
        Value configuration = m_delegate->userConfigurationDic();
        configuration.set("stillDownloadIn3G", Value(stillDownloadIn3G));
        auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
        queue->loadTempFiles();
        if (withDownload)
            queue->addDownload(Value::dictionary({ { "fileName", Value("a.pdf") } }));
        return queue;
    }

    // The change is announced on the run loop; the alert then fades in.
    void switchTo(NetworkStatus status)
    {
        Reachability::setDeviceStatus(status);
        advance(1);
    }

    static bool running(const QXFilesDownloadManage& queue)
    {
        return !queue.downloadingList().empty() && queue.downloadingList().front().executing;
    }
};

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
    sensor.setProximityMonitoringEnabled(true);
    sensor.setObjectNear(true);
    EXPECT_EQ(session.currentOutputRoute(), AudioSession::OutputRoute::Receiver);
    EXPECT_TRUE(session.isActive());
    sensor.setObjectNear(false);
    EXPECT_EQ(session.currentOutputRoute(), AudioSession::OutputRoute::Speaker);
    EXPECT_EQ(session.category(), AudioSession::Category::Playback);
}

} // namespace
