#pragma once

#include "net/QXSessionState.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/runtime/HookRegistry.h"
#include "platform/services/PushRegistrationDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qx {
class ManagedObjectContext;
class ManagedObjectModel;
class PersistentStoreCoordinator;
class Reachability;
class Responder;
class ScrollView;
class ViewController;
class Window;
}
class QXCoreDataStack;
class QXLogonViewController;
class QXPushBannerView;

// The application delegate: it starts the application in a fixed order, holds the session state
// for the life of the process (as the installed QXSessionState), answers the lifecycle events, and
// hosts the handlers of remote notifications, network changes and the audio route. It also installs
// the behaviour that every screen shares.
//
// Everything here runs on the main thread.
class QXBPMAppDelegate : public QXSessionState, public qx::PushRegistrationDelegate, public std::enable_shared_from_this<QXBPMAppDelegate> {
public:
    // The server address that earlier versions used by default; the upgrade reset replaces it by
    // the log-on screen's built-in default server.
    static constexpr const char* formerDefaultServerAddress = "http://www.qxbpm.com";
    static constexpr const char* analyticsAppKey = "5a1c3f0b8e7d24a69c0f1e2d";
    // The public host whose reachability stands for the internet's.
    static constexpr const char* reachabilityHostName = "www.baidu.com";
    // The launch options' entry holding the notification the application was launched from.
    static constexpr const char* launchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";
    static constexpr double pushBannerDuration = 5.0;
    static constexpr double secondVibrationDelay = 0.5;

    QXBPMAppDelegate();
    ~QXBPMAppDelegate() override;

    // The running delegate, if one was launched.
    static std::shared_ptr<QXBPMAppDelegate> sharedDelegate();
    // The entry point's work: installs the delegate as the session state, the push delegate and the
    // lifecycle observer, then runs both launch callbacks. Answers the delegate.
    static std::shared_ptr<QXBPMAppDelegate> launch(std::shared_ptr<QXBPMAppDelegate>, const qx::Value& launchOptions = qx::Value());

    bool applicationWillFinishLaunchingWithOptions(const qx::Value& launchOptions);
    bool applicationDidFinishLaunchingWithOptions(const qx::Value& launchOptions);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();
    // Touches that no view took: they close the keyboard of the current screen.
    void touchesEnded();

    // Start-up steps.
    void initUMSDK();
    void initUserData();
    void initAspectsMethods();
    void initAVFoundation();
    void startPushForApp(const qx::Value& launchOptions);
    void startNetWorkCheck();

    // Remote notifications.
    void checkPushTypeWithMessage(const qx::Value& alertText);
    void gotoPushObjPage();
    void didRegisterUserNotificationSettings(unsigned types) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& deviceToken) override;
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override;
    void didReceiveRemoteNotification(const qx::Value& userInfo) override;
    // The banner's title and detail for an alert text: its first two characters (the kind word) and
    // what follows the kind word and its colon. Texts too short for either part give empty parts.
    static std::pair<std::string, std::string> bannerTextsForAlert(std::string_view alertText);
    std::shared_ptr<QXPushBannerView> pushBanner() const { return m_pushBanner; }

    // Network changes and the audio route.
    void reachabilityChanged(const qx::Notification&);
    void sensorStateChange(const qx::Notification&);
    unsigned netstatus() const { return m_netstatus; }
    std::shared_ptr<qx::Reachability> hostReach() const { return m_hostReach; }

    // Screen behaviour: the scroll operations of every screen.
    void scrollViewWillBeginDragging(qx::ViewController&, qx::ScrollView&);
    void scrollViewDidScroll(qx::ViewController&, qx::ScrollView&);
    void scrollViewDidEndDragging(qx::ViewController&, qx::ScrollView&, bool willDecelerate);
    void scrollViewDidEndDecelerating(qx::ViewController&, qx::ScrollView&);

    // Session properties beside those of QXSessionState.
    std::shared_ptr<qx::Window> window() const override { return m_window; }
    std::shared_ptr<qx::ViewController> currentViewController() const override { return m_currentViewController.lock(); }
    void setCurrentViewController(const std::shared_ptr<qx::ViewController>& controller) { m_currentViewController = controller; }
    std::shared_ptr<QXLogonViewController> rootViewController() const { return m_rootViewController; }
    std::shared_ptr<QXRootTabBarOwner> rootTabBarOwner() const override;
    void setRootViewController(std::shared_ptr<QXLogonViewController> controller) { m_rootViewController = std::move(controller); }
    // The update prompt's download page: the web page, presented over the screen in front (the
    // current screen, or whatever it has presented), whose bar's back button dismisses it.
    void presentWebPage(const std::string& title, const qx::Value& url) override;

    // The local store, built on first use.
    std::shared_ptr<qx::ManagedObjectContext> managedObjectContext();
    std::shared_ptr<const qx::ManagedObjectModel> managedObjectModel();
    std::shared_ptr<qx::PersistentStoreCoordinator> persistentStoreCoordinator();
    bool saveContext();

    // Where the per-user settings of the session user live: "Configuration" in the folder of the
    // tenant and user log-on names, or in Documents while either is missing.
    std::string configurationFilePath() const;
    bool writeUserConfiguration() override;
    bool writePageFirstShow();

    // Whether a version text is higher than another, comparing the dotted numeric parts in order
    // (1.10 is above 1.9, and 1.2.1 above 1.2).
    static bool isVersionNewer(std::string_view version, std::string_view than);

    // What the first page does for a pushed message: it opens the reminders for a message and the
    // news for a notice. The first page registers its openers here.
    using PushPageOpener = std::function<void(qx::ViewController& firstPage, int64_t pushMessageType)>;
    void setPushPageOpener(PushPageOpener opener) { m_pushPageOpener = std::move(opener); }
    // Clears the busy flag of the shared input panel whenever a screen disappears; set by whoever
    // provides the panel.
    static void setInputPanelBusyReset(std::function<void()>);

protected:
    // The application's short version text; tests play other versions.
    virtual std::string applicationVersion() const;

private:
    void runUpgradeReset(const std::string& version, qx::Value& record);
    void showPushBanner(const std::string& alertText);
    void leaveScreen(qx::ViewController&);

    std::shared_ptr<qx::Window> m_window;
    std::weak_ptr<qx::ViewController> m_currentViewController;
    std::shared_ptr<QXLogonViewController> m_rootViewController;
    std::unique_ptr<QXCoreDataStack> m_coreDataStack;
    std::shared_ptr<qx::Reachability> m_hostReach;
    unsigned m_netstatus { 0 };
    std::shared_ptr<QXPushBannerView> m_pushBanner;
    PushPageOpener m_pushPageOpener;
    // Hears the touches at the end of the responder chain, after every window.
    std::unique_ptr<qx::Responder> m_touchResponder;
    std::vector<qx::HookRegistry::Token> m_hooks;
    std::vector<qx::Subscription> m_observers;
    qx::Subscription m_lifecycleObserver;
};
