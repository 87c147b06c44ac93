/*
 * Asks for a device token, keeps it in the user defaults and answers incoming remote notifications
 * according to the application's state. checkPushTypeWithMessage turns the alert's leading word
 * into a message type, and gotoPushObjPage reads that type later, so the check has to come first.
 * In active use the page waits for a tap on the banner, while an inactive application goes there
 * at once.
 */
#include "app/QXBPMAppDelegate.h"

#include "app/QXPushBannerView.h"
#include "home/QXHomeNotifications.h"
#include "logon/QXLogonViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/media/Vibration.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/ApplicationState.h"
#include "platform/services/PushRegistration.h"
#include "platform/services/RemoteNotificationTypes.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"

#include <array>
#include <cctype>

using namespace qx;

namespace {

// The byte offset where the code point with the index starts, or the text's size when it has fewer.
size_t offsetOfCharacter(std::string_view text, size_t index)
{
    size_t offset = 0;
    for (size_t count = 0; count < index && offset < text.size(); ++count) {
        ++offset;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are passed over together
        // with its lead byte. In "消息:a" index 2 gives offset 6 and index 3 gives 7; with the
        // full-width colon index 3 gives 9.
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
            ++offset;
    }
    return offset;
}

} // namespace

void QXBPMAppDelegate::startPushForApp(const Value& launchOptions)
{
    auto& push = PushRegistration::shared();
    // A stored token means an earlier registration succeeded, so nothing is registered again.
    if (UserDefaults::standardUserDefaults().string("deviceToken").empty()) {
        unsigned types = RemoteNotificationTypeBadge | RemoteNotificationTypeSound | RemoteNotificationTypeAlert;
        // With notification settings the registration takes two steps: the remote part follows in
        // didRegisterUserNotificationSettings.
        if (push.supportsUserNotificationSettings())
            push.registerUserNotificationSettings(types);
        else
            push.registerForRemoteNotificationTypes(types);
    }
    // A start from a notification only records the message type; no page is opened here.
    Value payload = launchOptions.get(launchOptionsRemoteNotificationKey);
    if (payload.isDictionary())
        checkPushTypeWithMessage(payload.get("aps").get("alert"));
}

void QXBPMAppDelegate::didRegisterUserNotificationSettings(unsigned)
{
    PushRegistration::shared().registerForRemoteNotifications();
}

void QXBPMAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& deviceToken)
{
    // A description such as "<0a1b 2c3d>" is stored as "0a1b2c3d".
    std::string token;
    for (char c : PushRegistration::tokenDescription(deviceToken)) {
        if (c != '<' && c != '>' && !std::isspace(static_cast<unsigned char>(c)))
            token.push_back(c);
    }
    // An empty result must not overwrite a token stored earlier.
    if (token.empty())
        return;
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.set("deviceToken", Value(token));
    defaults.synchronize();
}

void QXBPMAppDelegate::didFailToRegisterForRemoteNotificationsWithError(const std::string&)
{
    // Nothing is stored, so the next start asks again.
}

void QXBPMAppDelegate::checkPushTypeWithMessage(const Value& alertText)
{
    // Resetting first keeps the previous message's type from surviving an alert that is empty, not
    // a string or of no known kind.
    setPushMessageType(0);
    if (!alertText.isString() || alertText.asString().empty())
        return;
    const std::string& text = alertText.asString();
    static constexpr std::array<std::pair<const char*, int64_t>, 3> kinds { {
        { "消息", 1 },
        { "任务", 2 },
        { "公告", 3 },
    } };
    for (auto& [word, type] : kinds) {
        std::string_view rest(text);
        if (!rest.starts_with(word))
            continue;
        rest.remove_prefix(std::char_traits<char>::length(word));
        // The word counts only with a colon right behind it, ASCII or full-width: "任务:a" gives 2,
        // while "任务a" stays 0.
        if (rest.starts_with(":") || rest.starts_with("：")) {
            setPushMessageType(type);
            return;
        }
    }
}

std::pair<std::string, std::string> QXBPMAppDelegate::bannerTextsForAlert(std::string_view alertText)
{
    // The kind word is two characters and its colon the third; a shorter text keeps what it has.
    size_t titleEnd = offsetOfCharacter(alertText, 2);
    // The third character is left out of both parts: "公告:放假" gives "公告" and "放假". For a
    // two-character text the offset equals the size, which substr accepts, and the detail is
    // empty.
    size_t detailStart = offsetOfCharacter(alertText, 3);
    return { std::string(alertText.substr(0, titleEnd)), std::string(alertText.substr(detailStart)) };
}

void QXBPMAppDelegate::showPushBanner(const std::string& alertText)
{
    // The old banner goes, with its timer, before the member is replaced; otherwise it would stay
    // on screen beside the new one.
    if (m_pushBanner)
        m_pushBanner->dismiss();
    auto [title, detail] = bannerTextsForAlert(alertText);
    // The delegate holds the banner and the banner holds this action, so a strong reference back
    // would keep both alive.
    m_pushBanner = QXPushBannerView::create(title, detail, qx::weakLambda(this, [](QXBPMAppDelegate& self) {
        self.gotoPushObjPage();
    }));
    m_pushBanner->showInKeyWindow(pushBannerDuration);
}

void QXBPMAppDelegate::didReceiveRemoteNotification(const Value& userInfo)
{
    Value alert = userInfo.get("aps").get("alert");
    // Both ways to gotoPushObjPage, at once below or by a later tap, rely on the type set here.
    checkPushTypeWithMessage(alert);
    switch (ApplicationState::shared().state()) {
    case ApplicationState::State::Active: {
        showPushBanner(alert.isString() ? alert.asString() : std::string());
        Vibration::shared().playSystemVibration();
        DispatchQueue::main()->asyncAfter(secondVibrationDelay, [] { Vibration::shared().playSystemVibration(); });
        break;
    }
    case ApplicationState::State::Inactive:
        gotoPushObjPage();
        break;
    case ApplicationState::State::Background:
        break;
    }
    // Posted whatever the state, and after the check, so the type is already this message's when
    // observers run.
    NotificationCenter::defaultCenter().post(QXHomeNotifications::getPushMessage);
}

void QXBPMAppDelegate::gotoPushObjPage()
{
    auto root = rootViewController();
    auto tabs = root ? root->tabBarController() : nullptr;
    if (!tabs || tabs->viewControllers().empty())
        return;
    auto navigation = std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers().front());
    if (navigation) {
        // Without animation the first page is back on top before the opener below is given it.
        navigation->popToRootViewControllerAnimated(false);
        auto firstPage = navigation->viewControllers().empty() ? nullptr : navigation->viewControllers().front();
        // Types 1 and 3 open a page; 0 and 2 end with just the first tab selected at its root.
        int64_t type = pushMessageType();
        if (firstPage && m_pushPageOpener && (type == 1 || type == 3))
            m_pushPageOpener(*firstPage, type);
    }
    // The root cannot be null here, since the tabs checked above were taken from it.
    root->customTabBarSelectedAtIndex(0);
}
