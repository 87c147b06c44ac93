#pragma once

#include "logon/QXLogonPickerDelegate.h"
#include "net/QXRootTabBarOwner.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {
class Button;
class ImageView;
class ScrollView;
class TabBarController;
class TableView;
class TextField;
class View;
}
class QXCheckBox;
class QXLabel;
class QXLogonPicker;
class QXLogonTabBarView;

// The log-on screen: the window's root for the life of the process. It asks for the tenant, the
// user and the password, logs on (by hand, automatically at start or with a try-out account),
// remembers users and servers, and after a log-on presents and owns the root tab bar with its four
// tabs and the own tab bar laid over them.
class QXLogonViewController : public qx::ViewController, public qx::TextFieldDelegate, public QXRootTabBarOwner, public QXLogonPickerDelegate {
public:
    static constexpr double launchDuration = 3.0;
    static constexpr const char* logonHUDTitle = "正在登录";
    static constexpr const char* logonFailedText = "登录失败！";
    static constexpr const char* passwordChangedText = "登录密码已被修改";
    static constexpr const char* baiduMapKey = "Qx7Hn2Lw9Bv4Kd8Tr3Mz6Yp1";
    static constexpr const char* amapKey = "3f9a1c7e5b2d4068a1e9c3b7d5f20486";

    QXLogonViewController();
    ~QXLogonViewController() override;

    std::string className() const override { return "QXLogonViewController"; }

    // What the layers above this one provide: the four tab roots, the reload of the download
    // lists after a log-on, and the starts of the two map kits. The application registers them at
    // start-up; without them the tabs are plain titled screens and the rest does nothing.
    struct Services {
        std::function<std::shared_ptr<qx::ViewController>(long index)> makeTabRoot;
        std::function<void()> reloadDownloadLists;
        // Starts the Baidu kit with the key; answers the kit's manager object, kept for the process.
        std::function<std::shared_ptr<void>(const std::string& key)> startBaiduMapKit;
        std::function<void(const std::string& key)> setAMapKey;
    };
    static void setServices(Services);
    static const Services& services();

    // The server a new user logs on to when none is remembered; the program may point it elsewhere.
    static std::string builtInDefaultServerAddress();
    static void setBuiltInDefaultServerAddress(std::string);

    // Lifecycle.
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Log-on flow.
    void initDatas();
    static qx::Value findUserInArray(const qx::Value& array, const std::string& tenantName, const std::string& userName);
    void enterAppWithDoneBlock(std::function<void()> doneBlock);
    void logonForFreeAccount(bool freeAccount);
    void rememberMeCheckBoxChange(QXCheckBox&);
    void autoLogonCheckBoxChange(QXCheckBox&);
    void onLogOnClicked();
    void logonWithResult(bool result, const std::optional<std::string>& faildMessage);
    // Ends the session from outside (the password changed elsewhere): the tab bar is dismissed and the
    // notice runs when it is gone. While the launch image is still up no tab bar shows yet; the launch
    // then ends on this screen and the notice runs there.
    void endSession(std::function<void()> notice) override;
    bool textFieldShouldChangeCharactersInRange(qx::TextField&, qx::TextRange, const std::string& replacement) override;
    bool textFieldShouldReturn(qx::TextField&) override;
    void initBMKMapSDK();
    void initMAMapSDK();
    // Try-out accounts: opens the list of the server's try-out products.
    void showExperienceViewController();

    // Views, launch and guide pages.
    void launchAnimation();
    void endLaunchAnimation();
    void showLaunchGuidePage();
    void hideLaunchGuidePage();
    void launchPageTaped();
    void logoAnimation();
    void onKeyBoardShow(const qx::Notification&);
    void hiddenKeyboard();
    void touchesEnded(const qx::TouchList&) override;

    std::shared_ptr<qx::ImageView> launchPage();
    std::shared_ptr<qx::ScrollView> guidePage();
    std::shared_ptr<qx::ImageView> launchPageIfShown() const { return m_launchPage; }
    std::shared_ptr<qx::ScrollView> guidePageIfShown() const { return m_guidePage; }
    std::shared_ptr<qx::View> logonContentView();
    std::shared_ptr<qx::ImageView> logoImageView1();
    std::shared_ptr<qx::ImageView> logoImageView2();
    std::shared_ptr<qx::View> inputContentView();
    std::shared_ptr<qx::TextField> tenantNameTextField();
    std::shared_ptr<qx::TextField> userNameTextField();
    std::shared_ptr<qx::TextField> passwordTextField();
    std::shared_ptr<QXCheckBox> rememberMeCheckBox();
    std::shared_ptr<QXCheckBox> autoLogonCheckBox();
    std::shared_ptr<qx::Button> logOnButton();
    std::shared_ptr<qx::Button> experienceButton() const { return m_experienceButton; }
    std::shared_ptr<qx::Button> serversButton() const { return m_serversButton; }
    std::shared_ptr<QXLabel> serversLabel();
    std::shared_ptr<qx::TableView> selectTableView();
    std::shared_ptr<qx::View> coverView();
    // The names the application shell used for the fields and the log-on button.
    std::shared_ptr<qx::TextField> tenantField() { return tenantNameTextField(); }
    std::shared_ptr<qx::TextField> userField() { return userNameTextField(); }
    std::shared_ptr<qx::TextField> passwordField() { return passwordTextField(); }
    std::shared_ptr<qx::Button> logonButton() { return logOnButton(); }

    // Pickers of remembered tenants, users and servers: one list (`QXLogonPicker`) that owns its
    // rows, table and cover; the screen opens it and applies what is picked.
    std::shared_ptr<QXLogonPicker> picker();
    void showSelectTableView(qx::View& button);
    void dismissCoverView();
    const qx::Value& dataSourceArray() const;

    // Root tab bar and badge. The own tab bar (`QXLogonTabBarView`) is built on first use and kept
    // for every later log-on; a tap on one of its buttons selects the tab here.
    void setSystemViewControllers();
    void customTabBar();
    void customTabBarSelectedAtIndex(long index) override;
    void popToRootOfTab(long index) override;
    void hideCustomTabbar() override;
    void showCustomTabbar() override;
    bool isCustomTabbarShown() const;
    void changeFocusIconWithPushNum(long count) override;
    std::shared_ptr<qx::TabBarController> tabBarController() const { return m_tabBarController; }
    void setTabBarController(std::shared_ptr<qx::TabBarController> controller) { m_tabBarController = std::move(controller); }
    std::shared_ptr<QXLogonTabBarView> customTabbarView();
    std::shared_ptr<QXLabel> allMessageNumLabel();
    const std::vector<std::shared_ptr<qx::Button>>& tabBarButtons() const;

    // State.
    int64_t logonFailTimes() const { return m_logonFailTimes; }
    void setLogonFailTimes(int64_t value) { m_logonFailTimes = value; }
    const std::optional<std::string>& authCode() const { return m_authCode; }
    void setAuthCode(std::optional<std::string> value) { m_authCode = std::move(value); }
    bool baseUrlChanged() const { return m_baseUrlChanged; }
    void setBaseUrlChanged(bool value) { m_baseUrlChanged = value; }
    const std::optional<std::string>& logonFailedMessage() const { return m_logonFailedMessage; }
    bool launchAnimationDone() const { return m_launchAnimationDone; }
    void setLaunchAnimationDone(bool value) { m_launchAnimationDone = value; }
    const std::shared_ptr<void>& mapManager() const { return m_mapManager; }

private:
    // What is picked in the drop-down lists fills the fields or changes the server.
    void logonPickerPickedTenant(const std::string& tenant) override;
    void logonPickerPickedUser(const std::string& user, const std::string& password) override;
    void logonPickerPickedServer(const qx::Value& server) override;
    void logonPickerAskedToAddServer() override;
    void logonPickerForgotTenant() override;

    struct Layout;
    Layout layout() const;
    void buildLogonContent();
    void handleLogonAnswer(const qx::Value& data, bool freeAccount);
    void handleLogonError(const qx::Value& message);
    void updateRememberedUsers();
    void writeRememberedUsers();
    void launchTimeIsUp();
    void presentAuthCodeViewController();
    void updateServersLabel(const qx::Value& server);
    qx::Value rememberedMember(const char* key, bool isArray);
    std::shared_ptr<QXLogonViewController> protectedThis();

    int64_t m_logonFailTimes { 0 };
    std::optional<std::string> m_authCode;
    // The tenant and user of the last log-on asked for: the failures and the captcha text are theirs.
    std::string m_logonUser;
    bool m_baseUrlChanged { false };
    // The user whose client configurations the data service's cache holds.
    std::string m_configurationOwner;
    std::optional<std::string> m_logonFailedMessage;
    std::function<void()> m_sessionEndNotice;
    bool m_sessionEnding { false };
    bool m_launchAnimationDone { false };
    // Whether the start sent an automatic log-on; without one the launch has nothing to wait for.
    bool m_autoLogonStarted { false };
    std::shared_ptr<void> m_mapManager;
    bool m_initialized { false };
    std::shared_ptr<qx::TabBarController> m_tabBarController;

    std::shared_ptr<qx::ImageView> m_launchPage;
    std::shared_ptr<qx::ScrollView> m_guidePage;
    std::shared_ptr<qx::View> m_logonContentView;
    std::shared_ptr<qx::ImageView> m_logoImageView1;
    std::shared_ptr<qx::ImageView> m_logoImageView2;
    std::shared_ptr<qx::View> m_inputContentView;
    std::shared_ptr<qx::TextField> m_tenantNameTextField;
    std::shared_ptr<qx::TextField> m_userNameTextField;
    std::shared_ptr<qx::TextField> m_passwordTextField;
    std::shared_ptr<QXCheckBox> m_rememberMeCheckBox;
    std::shared_ptr<QXCheckBox> m_autoLogonCheckBox;
    std::shared_ptr<qx::Button> m_logOnButton;
    std::shared_ptr<qx::Button> m_experienceButton;
    std::shared_ptr<qx::Button> m_serversButton;
    std::shared_ptr<QXLabel> m_serversLabel;
    std::shared_ptr<QXLogonPicker> m_picker;

    std::shared_ptr<QXLogonTabBarView> m_customTabbarView;
    qx::Subscription m_tabAskedSubscription;

    std::vector<qx::Subscription> m_keyboardObservers;
};
