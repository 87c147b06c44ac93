#pragma once

#include "platform/base/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QXBaseModel;
class QXRootTabBarOwner;
class QXUserModel;
namespace qx {
class ViewController;
class Window;
}

// The session state that the application delegate holds for the life of the process. The layers
// below the application read and change it through shared(); the application delegate derives from
// this class and installs itself at start-up, and tests install a plain instance.
//
// Everything here is read and written on the main thread.
class QXSessionState {
public:
    QXSessionState();
    virtual ~QXSessionState();

    // The installed state; a plain one is made on first use when nothing was installed.
    static QXSessionState& shared();
    static void install(std::shared_ptr<QXSessionState>);

    // The chosen server's base address, beginning with the scheme.
    const qx::Value& baseUrl() const { return m_baseUrl; }
    void setBaseUrl(qx::Value value) { m_baseUrl = std::move(value); }
    std::string baseUrlText() const { return m_baseUrl.isString() ? m_baseUrl.asString() : std::string(); }

    // The session user. Setting a user also takes its folder names for the per-user and
    // per-position folders; whoever changes the names of the user in place calls
    // currentUserNamesChanged() afterwards.
    const std::shared_ptr<QXUserModel>& currentUser() const { return m_currentUser; }
    void setCurrentUser(std::shared_ptr<QXUserModel>);
    void currentUserNamesChanged();

    // Puts the names and password of a log-on into the session user. A log-on without a password
    // (the try-out accounts) leaves none, so that a later automatic re-logon cannot send an earlier
    // user's password along with the try-out names.
    void setLogonCredentials(qx::Value tenantLoginName, qx::Value userLoginName, qx::Value password);

    // The server accepted a new password for the session user: the user, and a remembered user that
    // keeps a password, in memory and in the remembered-users file, take it, so that the next
    // log-on with the remembered user works.
    void passwordChanged(const qx::Value& password);

    const qx::Value& userConfigurationDic() const { return m_userConfigurationDic; }
    void setUserConfigurationDic(qx::Value value) { m_userConfigurationDic = std::move(value); }
    // Saves the per-user settings in the file "Configuration" of the UserFolder.
    virtual bool writeUserConfiguration();
    const qx::Value& rememberedUserDic() const { return m_rememberedUserDic; }
    void setRememberedUserDic(qx::Value value) { m_rememberedUserDic = std::move(value); }
    bool userActive() const { return m_userActive; }
    void setUserActive(bool value) { m_userActive = value; }
    int64_t pushMessageType() const { return m_pushMessageType; }
    void setPushMessageType(int64_t value) { m_pushMessageType = value; }
    // The product definitions of the form model, in answer order.
    const std::vector<std::shared_ptr<QXBaseModel>>& productsArray() const { return m_productsArray; }
    void setProductsArray(std::vector<std::shared_ptr<QXBaseModel>> value) { m_productsArray = std::move(value); }
    const qx::Value& integrateReportDic() const { return m_integrateReportDic; }
    void setIntegrateReportDic(qx::Value value) { m_integrateReportDic = std::move(value); }
    const qx::Value& extendInfo() const { return m_extendInfo; }
    void setExtendInfo(qx::Value value) { m_extendInfo = std::move(value); }
    const qx::Value& pageFirstShowDic() const { return m_pageFirstShowDic; }
    void setPageFirstShowDic(qx::Value value) { m_pageFirstShowDic = std::move(value); }

    // The absolute path of the session user's position folder, created when missing, or empty
    // while the user has no unit or position.
    std::string positionFolder();

    // The application's screens: the own screen that appeared last, the screen that owns the root
    // tab bar (the log-on screen), and the window. The application delegate answers them; the plain
    // state has none.
    virtual std::shared_ptr<qx::ViewController> currentViewController() const { return nullptr; }
    virtual std::shared_ptr<QXRootTabBarOwner> rootTabBarOwner() const { return nullptr; }
    virtual std::shared_ptr<qx::Window> window() const { return nullptr; }

    // How a session ends and returns to the log-on screen. Every end goes the same way: the requests
    // the sender holds end at their callers' failure paths first, so none goes out later into the
    // next log-on; a log-out cancels the requests on their way too and then sends its own farewell;
    // then the tab bar goes and the notice runs.
    struct SessionEnd {
        // A log-out's: the requests on their way are cancelled with the held ones. A session that
        // the server ended (a password changed here or elsewhere, a session it no longer renews)
        // leaves them to meet that end themselves.
        bool cancelRequestsOnTheirWay { false };
        // Runs once the requests have ended, before the tab bar goes.
        std::function<void()> farewell;
        // Runs once the tab bar is gone.
        std::function<void()> notice;
    };
    void endSession(SessionEnd);
    // A session that the server ended: the held requests end, the tab bar goes, the notice runs.
    void endSession(std::function<void()> notice);
    // What the screens above this layer do for the server layer (here and dismissRootTabBar below).
    // The application delegate overrides them; the plain state has no screens, so it finishes at once
    // and opens nothing.
    //
    // Presents a web page over the current screen (the update download page).
    virtual void presentWebPage(const std::string& title, const qx::Value& url);

protected:
    // The last step of endSession, its only caller: the log-on screen takes the root tab bar away
    // and calls the block once it is gone; without a log-on screen the block runs at once.
    virtual void dismissRootTabBar(std::function<void()> completion);

private:
    qx::Value m_baseUrl;
    std::shared_ptr<QXUserModel> m_currentUser;
    qx::Value m_userConfigurationDic { qx::Value::dictionary() };
    qx::Value m_rememberedUserDic { qx::Value::dictionary() };
    bool m_userActive { false };
    int64_t m_pushMessageType { 0 };
    std::vector<std::shared_ptr<QXBaseModel>> m_productsArray;
    qx::Value m_integrateReportDic;
    qx::Value m_extendInfo;
    qx::Value m_pageFirstShowDic { qx::Value::dictionary() };
};
