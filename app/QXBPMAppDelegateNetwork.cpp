/*
 * Reacts to two device signals: network changes pause or resume the download queue, and the
 * proximity sensor chooses the audio category. Both arrive as notifications whose subscriptions
 * are kept in m_observers. The network handler also fills in the user's mobile data setting when
 * it is missing.
 */
#include "app/QXBPMAppDelegate.h"

#include "attachments/QXFilesDownloadManage.h"
#include "foundation/QXProgressHUD.h"
#include "platform/media/AudioSession.h"
#include "platform/media/ProximitySensor.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/WeakCallback.h"

using namespace qx;

namespace {

constexpr const char* noticeTitle = "提醒";
constexpr const char* noNetworkMessage = "当前在没有网络，已为您暂停全部正在下载的任务！";
constexpr const char* mobileDataMessage = "当前在 3G 网络下，已为您暂停全部正在下载的任务！";
constexpr const char* wifiMessage = "当前在 WIFI 网络下，已为您恢复全部正在下载的任务！";

} // namespace

void QXBPMAppDelegate::startNetWorkCheck()
{
    // Subscribed before the notifier starts, so that its first report is not missed.
    m_observers.push_back(NotificationCenter::defaultCenter().subscribe(Reachability::changedNotificationName, qx::weakLambda(this, [](QXBPMAppDelegate& self, const Notification& notification) {
        self.reachabilityChanged(notification);
    })));
    m_hostReach = Reachability::reachabilityWithHostName(reachabilityHostName);
    m_hostReach->startNotifier();
}

void QXBPMAppDelegate::reachabilityChanged(const Notification& notification)
{
    auto monitor = notification.objectAs<Reachability>();
    // A notification that carries no monitor falls back to the device's own status.
    NetworkStatus status = monitor ? monitor->currentReachabilityStatus() : Reachability::deviceStatus();
    m_netstatus = static_cast<unsigned>(status);

    Value configuration = userConfigurationDic();
    if (!configuration.isDictionary()) {
        configuration = Value::dictionary();
        // Put into the session before it is filled, because writeUserConfiguration() writes the
        // session's dictionary, not this local one.
        setUserConfigurationDic(configuration);
    }
    // A missing setting is stored as false, so mobile data pauses downloads unless the user allows
    // it. This happens before the log-on check below, so it applies without an active user too.
    if (configuration.get("stillDownloadIn3G").isNoneOrNull()) {
        configuration.set("stillDownloadIn3G", Value(false));
        writeUserConfiguration();
    }
    bool stillDownloadIn3G = configuration.get("stillDownloadIn3G").boolValue();

    // Without a logged-on user there is no queue to act on; the queue is not even made.
    if (!userActive())
        return;
    // When the setting allows mobile data, a change between Wi-Fi and mobile data leaves the queue
    // as it is. Losing the network pauses it whatever the setting. The user is told only when
    // there is a downloading task to act on.
    switch (status) {
    case NetworkStatus::ReachableViaWiFi:
        if (!stillDownloadIn3G) {
            auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
            if (queue->isExitDownloadingTask()) {
                queue->resumeAllDownloadingRquests();
                QXProgressHUD::alertWithTitle(Value(noticeTitle), Value(wifiMessage));
            }
        }
        break;
    case NetworkStatus::ReachableViaWWAN:
        if (!stillDownloadIn3G) {
            auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
            if (queue->isExitDownloadingTask()) {
                queue->stopAllDownloadingRequest();
                QXProgressHUD::alertWithTitle(Value(noticeTitle), Value(mobileDataMessage));
            }
        }
        break;
    case NetworkStatus::NotReachable: {
        auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
        if (queue->isExitDownloadingTask()) {
            queue->stopAllDownloadingRequest();
            QXProgressHUD::alertWithTitle(Value(noticeTitle), Value(noNetworkMessage));
        }
        break;
    }
    }
}

void QXBPMAppDelegate::initAVFoundation()
{
    // Monitoring starts switched off; the handler matters once something turns it on, such as
    // playback held to the ear.
    ProximitySensor::shared().setProximityMonitoringEnabled(false);
    m_observers.push_back(NotificationCenter::defaultCenter().subscribe(ProximitySensor::stateDidChangeNotification, qx::weakLambda(this, [](QXBPMAppDelegate& self, const Notification& notification) {
        self.sensorStateChange(notification);
    })));
}

void QXBPMAppDelegate::sensorStateChange(const Notification&)
{
    auto& session = AudioSession::sharedInstance();
    // Near the ear, PlayAndRecord sends sound to the earpiece by default; away from it, Playback
    // uses the loudspeaker.
    if (ProximitySensor::shared().proximityState())
        session.setCategory(AudioSession::Category::PlayAndRecord);
    else
        session.setCategory(AudioSession::Category::Playback);
    // Activated after the category is chosen, so the session runs with the new one.
    session.setActive(true);
}
