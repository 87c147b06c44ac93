/*
 * Runs the log-on: it gathers the credentials, asks the server, stores the answer in the session
 * and opens the application's tab bar controller. The form, the remembered user at launch and the
 * try-out list all end in one request method, whose answer goes through a success or an error
 * handler to a common result method. At launch the request runs alongside the launch animation, so
 * whichever ends second finishes the work; the animation flag and the stored message and notice
 * carry the state between them. Coming back to the screen ends the session and makes it ready for
 * another user.
 */
#include "logon/QXLogonViewController.h"

#include "foundation/QXCommonUtil.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXRememberedUsersFile.h"
#include "foundation/ViewControllerNewProperties.h"
#include "logon/QXAuthCodeViewController.h"
#include "foundation/QXCheckBox.h"
#include "net/QXDataService.h"
#include "logon/QXExperienceViewController.h"
#include "logon/QXLogonTabBarView.h"
#include "net/QXInternetConnecter.h"
#include "net/QXMapKitType.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/Log.h"
#include "platform/base/PropertyList.h"
#include "platform/base/UserDefaults.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

using namespace qx;

namespace {

// Built on the first call, so it is ready whichever code asks first, and shared by all controllers
// of the process.
QXLogonViewController::Services& installedServices()
{
    static QXLogonViewController::Services services;
    return services;
}

std::string& defaultServerAddress()
{
    static std::string address = "http://121.40.153.172";
    return address;
}

QXUserModel& sessionUser()
{
    return *QXSessionState::shared().currentUser();
}

// The server's messages end in a full-width exclamation mark that the localized texts do not
// carry; both are compared without closing marks and spaces.
std::string withoutClosingMarks(std::string text)
{
    // Strips one mark per turn until none is left. The full-width mark takes three bytes in UTF-8,
    // so it is compared and cut as a group: "Wrong！ " loses the space, then those three bytes, and
    // ends as "Wrong".
    for (;;) {
        if (!text.empty() && (text.back() == '!' || text.back() == ' ' || text.back() == '\n'))
            text.pop_back();
        else if (text.size() >= 3 && text.compare(text.size() - 3, 3, "！") == 0)
            text.resize(text.size() - 3);
        else
            return text;
    }
}

// An empty message matches nothing, even if the localized text were empty as well.
bool isLocalizedMessage(const std::string& message, const char* key)
{
    return !message.empty() && withoutClosingMarks(message) == withoutClosingMarks(QXCommonUtil::getLocalizedStringWithKey(key));
}

// The same tenant/user path that the drop-down lists use when they forget a user, so both reach
// the same folder.
std::string userFolderName(const Value& tenant, const Value& user)
{
    return tenant.stringValue() + "/" + user.stringValue();
}

} // namespace

QXLogonViewController::QXLogonViewController() = default;
QXLogonViewController::~QXLogonViewController()
{
}

void QXLogonViewController::setServices(Services services)
{
    installedServices() = std::move(services);
}

const QXLogonViewController::Services& QXLogonViewController::services()
{
    return installedServices();
}

std::string QXLogonViewController::builtInDefaultServerAddress()
{
    return defaultServerAddress();
}

void QXLogonViewController::setBuiltInDefaultServerAddress(std::string address)
{
    defaultServerAddress() = std::move(address);
}

std::shared_ptr<QXLogonViewController> QXLogonViewController::protectedThis()
{
    return qx::sharedFrom(this);
}

void QXLogonViewController::viewDidLoad()
{
    setIsNeedTableView(*this, false);
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
}

void QXLogonViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The first appearance sets up the data and the launch page; later ones mean the application
    // was left or a screen over this one was closed.
    if (!m_initialized) {
        m_initialized = true;
        // Comes before the launch animation, so an automatic log-on is already under way while the
        // animation plays.
        initDatas();
        view()->addSubview(logonContentView());
        view()->addSubview(launchPage());
        launchAnimation();
    } else {
        // Coming back here ends the session (log-out, or the password changed elsewhere): the next
        // user must not read this user's client configurations.
        QXSessionState::shared().setUserActive(false);
        QXDataService::resetClientConfigCache();
        m_tabBarController = nullptr;
        logoAnimation();
    }

    std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
    auto& center = NotificationCenter::defaultCenter();
    // Subscribed at each appearance and dropped at each disappearance, so the handlers do not pile
    // up. They hold the controller weakly.
    m_keyboardObservers.push_back(center.subscribe(Keyboard::willShowNotification, qx::weakLambda(weakSelf, [](QXLogonViewController& self, const Notification& notification) {
        self.onKeyBoardShow(notification);
    })));
    m_keyboardObservers.push_back(center.subscribe(Keyboard::willHideNotification, qx::weakLambda(weakSelf, [](QXLogonViewController& self, const Notification&) {
        self.hiddenKeyboard();
    })));
}

void QXLogonViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    // Empties the form for the next user. updateRememberedUsers reads these fields, and it runs
    // before the application is presented over this screen.
    tenantNameTextField()->setText({});
    userNameTextField()->setText({});
    passwordTextField()->setText({});
    m_keyboardObservers.clear();
}

void QXLogonViewController::initDatas()
{
    m_baseUrlChanged = false;
    if (m_customTabbarView)
        m_customTabbarView->setShown(true);
    m_logonFailTimes = 0;

    auto& session = QXSessionState::shared();
    // Without a server address the built-in one becomes both the current server and the sole entry
    // of the server list.
    if (session.baseUrlText().empty()) {
        session.setBaseUrl(Value(builtInDefaultServerAddress()));
        Value server = Value::dictionary();
        server.set("url", Value(builtInDefaultServerAddress()));
        server.set("name", Value(QXCommonUtil::getLocalizedStringWithKey("serversQXBPM")));
        Value urlMap = Value::dictionary();
        urlMap.set("urlDicList", Value::array({ server }));
        urlMap.set("currentUrlDic", server);
        Value record = session.rememberedUserDic();
        if (!record.isDictionary()) {
            record = Value::dictionary();
            // A new record is handed to the session before the server map is added, so the later
            // change counts on the session sharing this value.
            session.setRememberedUserDic(record);
        }
        record.set("urlMap", urlMap);
    }

    if (sessionUser().isAutoLogon()) {
        // Tells launchTimeIsUp that a remembered user was found. It stands even when the log-on
        // fails at once for want of a name.
        m_autoLogonStarted = true;
        logonForFreeAccount(false);
    }
}

// Gives the first entry whose tenant and user are both strings equal to the names, or a null value
// when the array is missing or has no match.
Value QXLogonViewController::findUserInArray(const Value& array, const std::string& tenantName, const std::string& userName)
{
    if (!array.isArray())
        return Value();
    for (size_t i = 0; i < array.count(); ++i) {
        Value entry = array.at(i);
        if (entry["tenantName"].isString() && entry["tenantName"].asString() == tenantName && entry["userName"].isString()
            && entry["userName"].asString() == userName)
            return entry;
    }
    return Value();
}

// Before the launch animation is done this returns without calling the block; launchTimeIsUp then
// calls it again for a user who is already active.
void QXLogonViewController::enterAppWithDoneBlock(std::function<void()> doneBlock)
{
    // The end of the launch page enters the application when the answer came first.
    if (!m_launchAnimationDone)
        return;
    // Must come first, since the lines below use the tab bar controller and viewDidAppear clears
    // it after each session.
    setSystemViewControllers();
    m_tabBarController->setModalTransitionStyle(ModalTransitionStyle::FlipHorizontal);
    presentViewController(m_tabBarController, true, [doneBlock = std::move(doneBlock)] {
        if (doneBlock)
            doneBlock();
    });
}

// Takes one of three ways: it closes the application and gives the notice afterwards, stores the
// notice while the launch animation runs, or gives it at once. The next successful log-on clears
// the ending flag, so a later session can end too.
void QXLogonViewController::endSession(std::function<void()> notice)
{
    // Every request in flight may meet the changed password; the session ends once, with one notice.
    if (m_sessionEnding)
        return;
    m_sessionEnding = true;
    // The user is not marked inactive on this way, because viewDidAppear does that when this
    // screen comes back.
    if (m_tabBarController && m_tabBarController->presentingViewController()) {
        m_tabBarController->dismissViewControllerAnimated(true, std::move(notice));
        return;
    }
    QXSessionState::shared().setUserActive(false);
    if (!m_launchAnimationDone) {
        m_sessionEndNotice = std::move(notice);
        return;
    }
    if (notice)
        notice();
}

// Sends the session user's names to the server, with the password unless it is a try-out log-on.
// Credentials must be in the session before the call, as nothing is read from the form here.
void QXLogonViewController::logonForFreeAccount(bool freeAccount)
{
    auto& user = sessionUser();
    // A log-on needs a tenant and a user; a remembered entry or try-out position without them is
    // answered as a failed log-on without asking the server.
    if (!QXCommonUtil::checkNotNull(user.tenantLoginName()) || !QXCommonUtil::checkNotNull(user.userLoginName())) {
        logonWithResult(false, QXCommonUtil::getLocalizedStringWithKey("wholeLogonMessage"));
        return;
    }

    Value params = Value::dictionary();
    params.set("action", Value("logOn"));
    params.set("tenantName", user.tenantLoginName());
    params.set("userName", user.userLoginName());
    if (!freeAccount)
        params.set("password", user.password());
    std::string tenant = user.tenantLoginName().stringValue();
    std::string login = user.userLoginName().stringValue();
    // The failures counted and the captcha typed belong to the user they came with: another user's
    // log-on starts without them.
    std::string logonUser = tenant + "\n" + login;
    // The line break keeps the two names apart: tenant "ab" with user "c" differs from tenant "a"
    // with user "bc".
    if (!m_logonUser.empty() && m_logonUser != logonUser) {
        m_logonFailTimes = 0;
        m_authCode.reset();
    }
    m_logonUser = logonUser;
    if (m_authCode)
        params.set("checkCode", Value(*m_authCode));

    // The callback holds the controller strongly, so it is still there when the answer arrives.
    auto self = protectedThis();
    QXInternetConnecter::willLogOn(tenant, login);
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::logonEndpoint(QXSessionState::shared().baseUrlText()), params,
        [self, freeAccount, tenant, login](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // A refusal carries the server's message and may count towards the captcha. Other
            // failures, such as no answer, give the general text and leave the count alone.
            if (outcome.success()) {
                QXInternetConnecter::didLogOn(tenant, login);
                self->handleLogonAnswer(answer.envelope->data(), freeAccount);
            } else if (outcome.wasRefused())
                self->handleLogonError(outcome.message());
            else
                self->logonWithResult(false, std::nullopt);
        });
}

// Fills the session from the answer before the application opens. The order matters: the user's
// ids are needed for the cache check, the record and folders are settled before the download lists
// reload, and the result is reported last.
void QXLogonViewController::handleLogonAnswer(const Value& data, bool freeAccount)
{
    m_logonFailTimes = 0;
    m_sessionEnding = false;
    auto& session = QXSessionState::shared();
    session.setUserActive(true);

    auto& user = sessionUser();
    Value userInfo = data["user"];
    Value tenant = data["tenant"];
    Value position = data["positionInfo"];
    user.setUserRealName(userInfo["Name"]);
    user.setUserId(userInfo["Id"]);
    user.setPositionId(userInfo["CurrentPositionId"]);
    user.setGender(userInfo["Gender"]);
    user.setTenantRealName(tenant["DisplayName"]);
    user.setGISProvider(tenant["GISProvider"]);
    user.setTenantId(tenant["Id"]);
    user.setOuName(position["OUName"]);
    user.setRankName(position["RankName"]);
    user.setCurrentPositionName(position["PositionName"]);
    user.setPositionsArray(position["UserPositions"]);
    user.setPositionDuty(position["PositionDuty"]);
    // Called once the real names, ids and position are all in place, so that what depends on them
    // sees the new user.
    session.currentUserNamesChanged();
    session.setExtendInfo(data["ExtendInfo"]);
    std::string configurationOwner = user.tenantId().stringValue() + "/" + user.userId().stringValue();
    // The cached configurations belong to one tenant and user. Another log-on with the same ids,
    // such as a position switch, keeps them.
    if (configurationOwner != m_configurationOwner) {
        QXDataService::resetClientConfigCache();
        m_configurationOwner = configurationOwner;
    }

    if (mapKitForCurrentUser(user) == QXMapKitType::Baidu)
        initBMKMapSDK();
    else
        initMAMapSDK();

    std::string userFolder = QXFilesManager::getDirectoryForDocuments(userFolderName(user.tenantLoginName(), user.userLoginName()));
    Value configuration = PropertyList::readFile(userFolder + "/Configuration");
    // Anything but a dictionary in the file gives an empty configuration, so a first log-on starts
    // with defaults.
    session.setUserConfigurationDic(configuration.isDictionary() ? configuration.copy() : Value::dictionary());

    // A try-out log-on leaves the remembered users as they are.
    if (!freeAccount)
        updateRememberedUsers();
    // A picked server makes the files of the earlier server stale once; clearing the flag here keeps
    // later log-ons of the same process (re-logons, position switches) from deleting the user's
    // downloads again.
    if (m_baseUrlChanged) {
        QXFilesManager::deleteAllForDocumentsDir(userFolder);
        m_baseUrlChanged = false;
    }
    // Follows the deletion above, so the lists are read from what is left. The service may be
    // unset.
    if (services().reloadDownloadLists)
        services().reloadDownloadLists();
    logonWithResult(true, std::nullopt);
}

// Gives a member of the record that can be changed in place. A missing record, or a member of the
// wrong type, is first replaced by an empty one and put back, so callers need no checks of their
// own.
Value QXLogonViewController::rememberedMember(const char* key, bool isArray)
{
    auto& session = QXSessionState::shared();
    Value record = session.rememberedUserDic();
    if (!record.isDictionary()) {
        record = Value::dictionary();
        session.setRememberedUserDic(record);
    }
    Value member = record[key];
    if (isArray ? !member.isArray() : !member.isDictionary()) {
        member = isArray ? Value::array() : Value::dictionary();
        record.set(key, member);
    }
    return member;
}

// Keeps two views of the same users in step: a map from tenant to users and passwords, and a list
// of entries with their settings. Existing data is looked up by the field texts and new data is
// stored under the session's names; onLogOnClicked passes the texts on as those names.
void QXLogonViewController::updateRememberedUsers()
{
    auto& user = sessionUser();
    Value usersMap = rememberedMember("usersMap", false);
    Value usersList = rememberedMember("usersList", true);
    std::string tenantText = tenantNameTextField()->text();
    std::string userText = userNameTextField()->text();
    Value tenantUsers = usersMap[tenantText];
    Value entry = findUserInArray(usersList, tenantText, userText);
    std::string tenantName = user.tenantLoginName().stringValue();
    std::string userName = user.userLoginName().stringValue();

    if (user.isRememberMe()) {
        if (!tenantUsers.isDictionary()) {
            tenantUsers = Value::dictionary();
            usersMap.set(tenantName, tenantUsers);
        }
        if (entry.isDictionary()) {
            // Moves the entry to the end, so the list runs from the earliest log-on to the latest.
            usersList.removeAt(usersList.indexOf(entry));
            usersList.append(entry);
        } else {
            entry = Value::dictionary();
            entry.set("tenantName", Value(tenantName));
            entry.set("userName", Value(userName));
            entry.set("isRememberMe", Value(true));
            usersList.append(entry);
        }
        // The password is kept just for automatic log-on; otherwise an empty string replaces it in
        // both places, which also wipes one kept earlier.
        if (user.isAutoLogon()) {
            Value password(user.password().stringValue());
            tenantUsers.set(userName, password);
            entry.set("passWord", password);
            entry.set("isAutoLogon", Value(true));
            // launchTimeIsUp reads this flag at the next start to decide whether to expect a
            // log-on.
            UserDefaults::standardUserDefaults().set("AutoLogon", Value(true));
            UserDefaults::standardUserDefaults().synchronize();
        } else {
            tenantUsers.set(userName, Value(std::string()));
            entry.set("passWord", Value(std::string()));
            entry.set("isAutoLogon", Value(false));
        }
    } else {
        // An unremembered user leaves the list and the map, the tenant goes too once it has no
        // users, and the user's folder is emptied.
        if (entry.isDictionary())
            usersList.removeAt(usersList.indexOf(entry));
        if (tenantUsers.isDictionary())
            tenantUsers.remove(userText);
        if (!tenantUsers.isDictionary() || tenantUsers.empty())
            usersMap.remove(tenantText);
        QXFilesManager::deleteAllForDocumentsDir(QXFilesManager::getDirectoryForDocuments(userFolderName(user.tenantLoginName(), user.userLoginName())));
    }
    writeRememberedUsers();
}

void QXLogonViewController::writeRememberedUsers()
{
    QXRememberedUsersFile::write(QXSessionState::shared().rememberedUserDic());
}

// Shows the message, then decides on the captcha page. Wrong passwords one and two stop at the
// check below; the third makes the count 3 and brings the page.
void QXLogonViewController::handleLogonError(const Value& message)
{
    std::string text = message.isString() ? message.asString() : std::string();
    logonWithResult(false, message.isString() ? std::optional<std::string>(text) : std::nullopt);
    if (isLocalizedMessage(text, "passwordError"))
        ++m_logonFailTimes;
    bool checkCodeFailure = isLocalizedMessage(text, "checkCodeError");
    if (m_logonFailTimes <= 2 && !checkCodeFailure)
        return;
    // A wrong captcha lifts the count to at least 3, so from 0 it goes straight to 3 and the next
    // refusal for this user brings the page again.
    if (checkCodeFailure)
        m_logonFailTimes = std::max<int64_t>(m_logonFailTimes, 3);
    presentAuthCodeViewController();
}

void QXLogonViewController::presentAuthCodeViewController()
{
    auto page = std::make_shared<QXAuthCodeViewController>();
    std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
    // The typed text is just stored here; the next log-on of the same user sends it as the check
    // code.
    page->setInputDoneBlock(qx::weakLambda(weakSelf, [](QXLogonViewController& self, const std::string& text) {
        self.m_authCode = text;
    }));
    // A screen already over the log-on screen (a try-out list closing) carries the page instead.
    std::shared_ptr<ViewController> presenter = protectedThis();
    // Climbs to the topmost screen and stops below one that is closing, since a page presented on
    // that one would go away with it.
    while (presenter->presentedViewController() && !presenter->presentedViewController()->isBeingDismissed())
        presenter = presenter->presentedViewController();
    presenter->presentViewController(page, true);
}

// Common end of all log-ons, so the progress display is taken down here first. Success registers
// the terminal, refreshes the base messages and enters the application; failure shows a text, or
// keeps it while the launch animation runs.
void QXLogonViewController::logonWithResult(bool result, const std::optional<std::string>& faildMessage)
{
    QXProgressHUD::hudDismiss();
    if (result) {
        QXSessionState::shared().setUserActive(true);
        QXDataService::terminalRegister();
        QXDataService::freshGlobalBaseMessages();
        enterAppWithDoneBlock(nullptr);
        return;
    }
    // A missing or blank message falls back to the general failure text.
    std::string text = faildMessage && QXCommonUtil::checkNotNull(Value(*faildMessage)) ? *faildMessage : std::string(logonFailedText);
    if (m_launchAnimationDone) {
        QXProgressHUD::alertWithTitle(Value(text), Value(std::string()));
        return;
    }
    // Kept for launchTimeIsUp to show. During launch the password came from the record and was not
    // typed, so a password error is worded as a changed password.
    m_logonFailedMessage = isLocalizedMessage(text, "passwordError") ? std::string(passwordChangedText) : text;
}

// Works with autoLogonCheckBoxChange to keep one rule: automatic log-on implies being remembered.
// Clearing this box clears the other, but ticking it leaves the other alone.
void QXLogonViewController::rememberMeCheckBoxChange(QXCheckBox& box)
{
    auto& user = sessionUser();
    user.setIsRememberMe(box.isChecked());
    if (!box.isChecked()) {
        user.setIsAutoLogon(false);
        autoLogonCheckBox()->setChecked(false);
    }
}

// The other half of the rule: ticking this box ticks remember-me, while clearing it leaves
// remember-me as it was.
void QXLogonViewController::autoLogonCheckBoxChange(QXCheckBox& box)
{
    auto& user = sessionUser();
    user.setIsAutoLogon(box.isChecked());
    if (box.isChecked()) {
        user.setIsRememberMe(true);
        rememberMeCheckBox()->setChecked(true);
    }
}

void QXLogonViewController::onLogOnClicked()
{
    auto& user = sessionUser();
    Value tenant(tenantNameTextField()->text());
    Value name(userNameTextField()->text());
    Value password(passwordTextField()->text());
    // Stored before the check for empty fields, so the session holds what the form shows even when
    // no request is sent.
    QXSessionState::shared().setLogonCredentials(tenant, name, password);
    user.setIsAutoLogon(autoLogonCheckBox()->isChecked());
    user.setIsRememberMe(rememberMeCheckBox()->isChecked());
    if (QXCommonUtil::checkNotNull(tenant) && QXCommonUtil::checkNotNull(name) && QXCommonUtil::checkNotNull(password)) {
        // Stays up until logonWithResult takes it down, on success and failure alike.
        QXProgressHUD::hudExecutingWithTitle(Value(logonHUDTitle), true);
        view()->endEditing(true);
        logonForFreeAccount(false);
    } else
        QXProgressHUD::alertWithTitle(Value(QXCommonUtil::getLocalizedStringWithKey("wholeLogonMessage")), Value(std::string()));
}

// Called before the edit takes effect. Editing the field tagged 0 clears the user and the
// password, editing the one tagged 1 clears the password, and both tick the two boxes again, so an
// old password is not paired with a changed name.
bool QXLogonViewController::textFieldShouldChangeCharactersInRange(TextField& field, TextRange, const std::string& replacement)
{
    if (replacement == "\n")
        return false;
    auto& user = sessionUser();
    if (field.tag() == 0 || field.tag() == 1) {
        if (field.tag() == 0)
            userNameTextField()->setText({});
        passwordTextField()->setText({});
        rememberMeCheckBox()->setChecked(true);
        autoLogonCheckBox()->setChecked(true);
        user.setIsAutoLogon(true);
        user.setIsRememberMe(true);
    }
    return true;
}

// The return key moves from tenant to user to password, and from there logs on as the button does.
bool QXLogonViewController::textFieldShouldReturn(TextField& field)
{
    if (&field == m_tenantNameTextField.get())
        userNameTextField()->becomeFirstResponder();
    else if (&field == m_userNameTextField.get())
        passwordTextField()->becomeFirstResponder();
    else if (&field == m_passwordTextField.get()) {
        view()->endEditing(true);
        onLogOnClicked();
    }
    return true;
}

void QXLogonViewController::initBMKMapSDK()
{
    // Later log-ons in the same process find the manager and return, so the kit is not started
    // again.
    if (m_mapManager)
        return;
    if (services().startBaiduMapKit)
        m_mapManager = services().startBaiduMapKit(baiduMapKey);
    // The manager stands for the started kit; without a kit to start, a token keeps the rule that
    // the kit starts once.
    if (!m_mapManager)
        m_mapManager = std::make_shared<int>(0);
}

// Unlike the other kit, this one just receives its key, again at each log-on that uses it.
void QXLogonViewController::initMAMapSDK()
{
    if (services().setAMapKey)
        services().setAMapKey(amapKey);
}

void QXLogonViewController::showExperienceViewController()
{
    auto list = std::make_shared<QXExperienceViewController>();
    list->setTitle("请选择产品类型");
    std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
    // Held weakly, so the list does not keep this controller alive. The position's names become
    // the credentials, and the true argument makes the request leave the password out.
    list->setChooseDoneBlock(qx::weakLambda(weakSelf, [](QXLogonViewController& self, const Value& position) {
        // The try-out log-on sends no password, and keeps none from an earlier user.
        QXSessionState::shared().setLogonCredentials(position["TenantName"], position["LoginName"], Value());
        QXProgressHUD::hudExecutingWithTitle(Value(logonHUDTitle), true);
        self.logonForFreeAccount(true);
    }));
    presentViewController(list, true);
}

// Ends the launch in one of four ways: the log-on screen with the guide when there is no automatic
// log-on, the application when the answer has already come, a progress display while it is
// awaited, or the stored failure or notice.
void QXLogonViewController::launchTimeIsUp()
{
    auto& defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolValue("AutoLogon") && !m_autoLogonStarted) {
        // The defaults ask for an automatic log-on, but no remembered user could be read to log on
        // with (a missing or damaged record): the log-on screen is the start.
        Log::warning("Automatic log-on is on, but there is no remembered user to log on with; it is turned off.");
        defaults.set("AutoLogon", Value(false));
        defaults.synchronize();
    }
    if (!defaults.boolValue("AutoLogon")) {
        endLaunchAnimation();
        showLaunchGuidePage();
        return;
    }
    // Must be set before enterAppWithDoneBlock, which otherwise returns at once. From here on, a
    // late answer enters the application or shows its alert by itself.
    m_launchAnimationDone = true;
    if (QXSessionState::shared().userActive()) {
        std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
        // The launch page is taken away after the application is on screen, so the log-on form
        // does not show in between.
        enterAppWithDoneBlock(qx::weakLambda(weakSelf, [](QXLogonViewController& self) {
            self.endLaunchAnimation();
            self.logoAnimation();
        }));
        return;
    }
    // No failure or notice is stored, so the request is still open; logonWithResult will remove
    // the progress display.
    if (QXInternetConnecter::allowedHTTPRequest() && !m_logonFailedMessage && !m_sessionEndNotice) {
        QXProgressHUD::hudExecutingWithTitle(Value(logonHUDTitle), true);
        endLaunchAnimation();
        logoAnimation();
        return;
    }
    if (m_logonFailedMessage)
        QXProgressHUD::alertWithTitle(Value(*m_logonFailedMessage), Value(std::string()));
    else if (auto notice = std::exchange(m_sessionEndNotice, nullptr))
        notice();
    m_logonFailedMessage.reset();
    passwordTextField()->setText({});
    // After a failed automatic log-on the next start opens the log-on screen, until a log-on with
    // the automatic box ticked sets the flag again.
    defaults.set("AutoLogon", Value(false));
    defaults.synchronize();
    endLaunchAnimation();
    logoAnimation();
}
