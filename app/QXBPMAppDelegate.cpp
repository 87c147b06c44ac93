/*
 * Starts the application and carries it through its lifecycle. launch() publishes the delegate,
 * then runs the two launch callbacks, which start the network watch, restore the session from
 * disk, install the shared screen hooks and finally show the log-on screen. The order matters: the
 * session user and base URL must exist before the log-on screen is made, and the hooks before its
 * view loads. Session data is held in memory and written back when the application resigns or
 * ends, and during an upgrade reset, which clears Documents.
 */
#include "app/QXBPMAppDelegate.h"

#include "app/QXLogonServices.h"
#include "app/QXPushBannerView.h"
#include "app/QXScreenOpeners.h"
#include "attachments/QXAttachmentImageLoader.h"
#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXFilesDownloadManage.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCoreDataStack.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXRememberedUsersFile.h"
#include "form/model/QXFormModelRecordFactories.h"
#include "foundation/ViewControllerNewProperties.h"
#include "home/QXMyJobsViewController.h"
#include "logon/QXLogonViewController.h"
#include "me/QXWebViewController.h"
#include "net/QXUserModel.h"
#include "platform/base/Bundle.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/base/PropertyList.h"
#include "platform/base/UserDefaults.h"
#include "platform/maps/BMKMapView.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/Analytics.h"
#include "platform/services/ApplicationState.h"
#include "platform/services/PushRegistration.h"
#include "platform/services/StatusBar.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <charconv>

using namespace qx;

namespace {

std::weak_ptr<QXBPMAppDelegate>& sharedDelegateSlot()
{
    // Held weakly, so the slot does not keep the delegate alive: sharedDelegate() answers null
    // before a launch and again once the last owner has let go.
    static std::weak_ptr<QXBPMAppDelegate> delegate;
    return delegate;
}

// A folder name part as "%@" prints it, so that a missing name yields the text that the folder
// rules refuse.
std::string printedName(const Value& name)
{
    return name.description();
}

Value readDictionary(const std::string& path)
{
    // Content of another kind is replaced by an empty dictionary, so callers can read and set keys
    // without checking the type first.
    Value dictionary = PropertyList::readFile(path);
    return dictionary.isDictionary() ? dictionary : Value::dictionary();
}

class ApplicationTouchResponder final : public Responder {
public:
    explicit ApplicationTouchResponder(std::weak_ptr<QXBPMAppDelegate> delegate)
        : m_delegate(std::move(delegate))
    {
    }
    void touchesEnded(const TouchList& touches) override
    {
        // The base class handles the touch first. The delegate is then locked for the call, and a
        // touch that arrives after it has gone does nothing more.
        Responder::touchesEnded(touches);
        if (auto delegate = m_delegate.lock())
            delegate->touchesEnded();
    }

private:
    std::weak_ptr<QXBPMAppDelegate> m_delegate;
};

// Splits at the dots and reads each part as a number: "1.10" gives {1, 10} and "1.2b" gives {1,
// 2}. A part without leading digits, or one too large for 64 bits, counts as 0 because from_chars
// then leaves the number untouched.
std::vector<uint64_t> versionParts(std::string_view version)
{
    std::vector<uint64_t> parts;
    size_t start = 0;
    // The comparison includes the end position, so an empty text still yields one part, {0}, and
    // "1." yields {1, 0}. After the last part, start becomes size + 1 and the loop stops.
    while (start <= version.size()) {
        size_t end = version.find('.', start);
        if (end == std::string_view::npos)
            end = version.size();
        std::string_view part = version.substr(start, end - start);
        uint64_t number = 0;
        // A part reads its leading digits; anything else ("1.2b") counts as what the digits say.
        std::from_chars(part.data(), part.data() + part.size(), number);
        parts.push_back(number);
        start = end + 1;
    }
    return parts;
}

} // namespace

QXBPMAppDelegate::QXBPMAppDelegate()
    : m_coreDataStack(std::make_unique<QXCoreDataStack>())
{
}

QXBPMAppDelegate::~QXBPMAppDelegate()
{
    // The window layer was given a plain pointer to the responder, so it is withdrawn here, before
    // the members are destroyed. The hooks sit in the shared registry and would go on running for
    // later screens if their tokens were not removed.
    if (m_touchResponder)
        Window::setApplicationResponder(nullptr);
    for (auto token : m_hooks)
        HookRegistry::shared().remove(token);
}

std::shared_ptr<QXRootTabBarOwner> QXBPMAppDelegate::rootTabBarOwner() const
{
    return m_rootViewController;
}

std::shared_ptr<QXBPMAppDelegate> QXBPMAppDelegate::sharedDelegate()
{
    return sharedDelegateSlot().lock();
}

std::shared_ptr<QXBPMAppDelegate> QXBPMAppDelegate::launch(std::shared_ptr<QXBPMAppDelegate> delegate, const Value& launchOptions)
{
    // A caller may pass its own delegate, for instance a subclass with another
    // applicationVersion(); null gets a plain one. It has to be owned by a shared_ptr, since the
    // start-up steps call weak_from_this().
    if (!delegate)
        delegate = std::make_shared<QXBPMAppDelegate>();
    // Published before the callbacks run, so that code called during the launch already finds the
    // delegate and the session state.
    sharedDelegateSlot() = delegate;
    QXSessionState::install(delegate);
    PushRegistration::shared().setDelegate(delegate);
    std::weak_ptr<QXBPMAppDelegate> weakDelegate = delegate;
    delegate->m_lifecycleObserver = ApplicationState::shared().subscribe(qx::weakLambda(weakDelegate, [](QXBPMAppDelegate& self, ApplicationState::Event event) {
        switch (event) {
        case ApplicationState::Event::WillResignActive:
            self.applicationWillResignActive();
            break;
        case ApplicationState::Event::DidBecomeActive:
            self.applicationDidBecomeActive();
            break;
        case ApplicationState::Event::WillTerminate:
            self.applicationWillTerminate();
            break;
        default:
            break;
        }
    }));
    // Both callbacks run synchronously and their answers are not used, so when launch() returns
    // the log-on screen is already the window's root.
    delegate->applicationWillFinishLaunchingWithOptions(launchOptions);
    delegate->applicationDidFinishLaunchingWithOptions(launchOptions);
    return delegate;
}

std::string QXBPMAppDelegate::applicationVersion() const
{
    return Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleShortVersionString").description();
}

bool QXBPMAppDelegate::applicationWillFinishLaunchingWithOptions(const Value&)
{
    startNetWorkCheck();
    return true;
}

bool QXBPMAppDelegate::applicationDidFinishLaunchingWithOptions(const Value& launchOptions)
{
    // weak_from_this() is empty inside a constructor, which is why the responder is made here. The
    // member owns it; the window layer only gets the pointer.
    m_touchResponder = std::make_unique<ApplicationTouchResponder>(weak_from_this());
    Window::setApplicationResponder(m_touchResponder.get());
    m_window = std::make_shared<Window>(Screen::mainScreen().bounds());
    m_window->setBackgroundColor(Color::whiteColor());
    m_window->makeKeyAndVisible();
    // Every screen's top is a dark or green bar: the clock is white over it. Screens whose top turns
    // light (a search strip, an article list) turn the clock dark for that time.
    StatusBar::shared().setStyle(StatusBarStyle::LightContent);

    startPushForApp(launchOptions);
    initUMSDK();
    initUserData();
    initAspectsMethods();
    initAVFoundation();

    // Image views load pictures (the captcha among them) through the attachments layer.
    QXAttachmentImageLoader::install();
    QXAttachmentsModel::installAsFieldRecords();
    // Client configurations carry real form templates (the comment thread's storage form, the
    // attendance form) and the product definitions mark product fields.
    installFormModelRecordFactories();
    installLogonServices();
    installScreenOpeners();
    // Only types 1 and 3 open something. Other types, and a first page of another class, are
    // ignored.
    setPushPageOpener([](ViewController& firstPage, int64_t type) {
        auto* page = dynamic_cast<QXMyJobsViewController*>(&firstPage);
        if (!page)
            return;
        if (type == 1)
            page->showReminder();
        else if (type == 3)
            page->showArticle();
    });
    auto logon = std::make_shared<QXLogonViewController>();
    // Has to be set before the screen's view loads: the viewDidLoad hook reads this flag and would
    // otherwise add the custom navigation bar.
    setIsHiddeNavigationBar(*logon, true);
    // Stored before the window shows the screen, because the viewDidAppear hook looks up the root
    // here to show or hide the tab bar.
    m_rootViewController = logon;
    m_window->setRootViewController(logon);
    return true;
}

void QXBPMAppDelegate::initUMSDK()
{
    auto& analytics = Analytics::shared();
    analytics.start(analyticsAppKey);
    analytics.fetchOnlineParameters();
    analytics.setAppVersion(applicationVersion());
    analytics.setEncryptionEnabled(true);
    analytics.setSendsInBackground(true);
}

std::string QXBPMAppDelegate::configurationFilePath() const
{
    // A user model must be set before this is called. The path follows that user's names, so it
    // changes when they do: tenant "acme" and user "li" give the folder "acme/li".
    auto& user = *currentUser();
    std::string folder = printedName(user.tenantLoginName()) + "/" + printedName(user.userLoginName());
    return FileSystem::join(QXFilesManager::getDirectoryForDocuments(folder), "Configuration");
}

bool QXBPMAppDelegate::writeUserConfiguration()
{
    // Without a dictionary in the session an empty one is written, so the file always holds the
    // kind that readDictionary() expects.
    Value configuration = userConfigurationDic();
    if (!configuration.isDictionary())
        configuration = Value::dictionary();
    return PropertyList::writeFile(configurationFilePath(), configuration);
}

bool QXBPMAppDelegate::writePageFirstShow()
{
    Value flags = pageFirstShowDic();
    if (!flags.isDictionary())
        flags = Value::dictionary();
    return PropertyList::writeFile(QXFilesManager::getPathForDocuments("PageFirstShow"), flags);
}

bool QXBPMAppDelegate::isVersionNewer(std::string_view version, std::string_view than)
{
    auto a = versionParts(version);
    auto b = versionParts(than);
    size_t count = std::max(a.size(), b.size());
    // The shorter list is filled with zeros, so 1.2 and 1.2.0 compare as equal. The vectors then
    // compare part by part: {1, 10} is above {1, 9}. Equal versions answer false.
    a.resize(count, 0);
    b.resize(count, 0);
    return a > b;
}

void QXBPMAppDelegate::initUserData()
{
    // Until a log-on succeeds nobody is active, and reachabilityChanged() leaves the download
    // queue alone.
    setUserActive(false);

    Value record = QXRememberedUsersFile::read();
    if (!record.isDictionary())
        record = Value::dictionary();

    // Set even when no account is restored, because configurationFilePath() below dereferences the
    // current user.
    setCurrentUser(std::make_shared<QXUserModel>());
    auto& defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolValue("AutoLogon")) {
        Value users = record.get("usersList");
        // The last entry of the list is the account used for automatic log-on; a missing or empty
        // list gives an empty value, which the check below turns away.
        Value last = users.isArray() && !users.empty() ? users.at(users.count() - 1) : Value();
        // Only an entry that names its tenant and user can be logged on with; without one the
        // log-on screen turns automatic log-on off at the end of the launch.
        if (last.isDictionary() && QXCommonUtil::checkNotNull(last.get("tenantName")) && QXCommonUtil::checkNotNull(last.get("userName"))) {
            auto& user = *currentUser();
            user.setTenantLoginName(last.get("tenantName"));
            user.setUserLoginName(last.get("userName"));
            user.setPassword(last.get("passWord"));
            user.setIsRememberMe(last.get("isRememberMe").boolValue());
            user.setIsAutoLogon(last.get("isAutoLogon").boolValue());
            currentUserNamesChanged();
        }
    }

    // Comes before the upgrade check, because runUpgradeReset() sets the base URL again when the
    // remembered address is the former default.
    setBaseUrl(record.get("urlMap").get("currentUrlDic").get("url"));
    // Must be read before a possible reset: the reset deletes the files under Documents and then
    // writes this in-memory copy back.
    setUserConfigurationDic(readDictionary(configurationFilePath()));

    std::string version = applicationVersion();
    Value stored = defaults.object("appVersion");
    if (!stored.isString() && defaults.wasUnreadable()) {
        // Damaged preferences say nothing about an upgrade: the user's files stay, and the
        // preferences start again from the current version.
        Log::warning("The preferences could not be read; they are replaced and nothing else is reset.");
        defaults.set("appVersion", Value(version));
        defaults.synchronize();
    } else if (!stored.isString() || isVersionNewer(version, stored.asString()))
        runUpgradeReset(version, record);

    // Taken after the reset, which edits the record's addresses in place.
    setRememberedUserDic(record);
    // Read last, so that after a reset the flags reflect what is left on disk rather than what was
    // there before it.
    setPageFirstShowDic(readDictionary(QXFilesManager::getPathForDocuments("PageFirstShow")));
}

// Runs on a first start or when the running version is higher than the stored one, for example
// 1.10 over 1.9. An equal or lower version does not come here, and the stored text then stays as
// it is.
void QXBPMAppDelegate::runUpgradeReset(const std::string& version, Value& record)
{
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.set("AutoLogon", Value(false));
    defaults.synchronize();
    defaults.set("appVersion", Value(version));
    defaults.synchronize();

    Value builtInDefaultServerAddress(QXLogonViewController::builtInDefaultServerAddress());
    Value urlMap = record.get("urlMap");
    Value current = urlMap.get("currentUrlDic");
    // Only the former default is replaced; an address the user chose stays. The base URL is set
    // again because initUserData() has already taken the old one.
    if (current.get("url") == Value(formerDefaultServerAddress)) {
        current.set("url", builtInDefaultServerAddress);
        setBaseUrl(builtInDefaultServerAddress);
    }
    Value servers = urlMap.get("urlDicList");
    if (servers.isArray()) {
        // The entries are shared containers: changing a copy of the element changes the list's.
        for (size_t i = 0; i < servers.count(); ++i) {
            Value server = servers.at(i);
            if (server.get("url") == Value(formerDefaultServerAddress))
                server.set("url", builtInDefaultServerAddress);
        }
    }

    // Deletion comes first and the two writes follow, since both write from memory: the
    // configuration under the current user's names and the record with its replaced addresses.
    QXFilesManager::deleteAllForDocumentsDir(QXFilesManager::getDocumentPath());
    writeUserConfiguration();
    QXRememberedUsersFile::write(record);
}

// Saves here as well as at termination, because a suspended application can be ended without any
// further event.
void QXBPMAppDelegate::applicationWillResignActive()
{
    BMKMapView::willBackGround();
    writePageFirstShow();
    saveContext();
}

void QXBPMAppDelegate::applicationDidBecomeActive()
{
    BMKMapView::didForeGround();
}

void QXBPMAppDelegate::applicationWillTerminate()
{
    writePageFirstShow();
    saveContext();
    // The downloads stop and their lists are written now, while the session's folders are still
    // there: nothing of the queue is left for the end of the process.
    QXFilesDownloadManage::resetShared();
}

void QXBPMAppDelegate::presentWebPage(const std::string& title, const Value& url)
{
    // The current screen is held weakly and may be gone; the window's root then stands in. With
    // neither, the call does nothing.
    std::shared_ptr<ViewController> from = currentViewController();
    if (!from && m_window)
        from = m_window->rootViewController();
    if (!from)
        return;
    // A screen that already presents one (the tab bar over the log-on screen) cannot present a
    // second: the page goes over the frontmost.
    while (auto presented = from->presentedViewController())
        from = presented;
    auto page = std::make_shared<QXWebViewController>();
    page->setTitle(title);
    page->setUrl(url);
    from->presentViewController(page, true);
}

void QXBPMAppDelegate::touchesEnded()
{
    if (auto current = currentViewController()) {
        // Asks only for a view that is already loaded, so a stray touch does not make a screen
        // build its view.
        if (auto view = current->viewIfLoaded())
            view->endEditing(true);
    }
}

std::shared_ptr<ManagedObjectContext> QXBPMAppDelegate::managedObjectContext()
{
    // The constructor makes the stack, so this pointer is set for the delegate's whole life; the
    // accessors below rely on the same.
    return m_coreDataStack->managedObjectContext();
}

std::shared_ptr<const ManagedObjectModel> QXBPMAppDelegate::managedObjectModel()
{
    return m_coreDataStack->managedObjectModel();
}

std::shared_ptr<PersistentStoreCoordinator> QXBPMAppDelegate::persistentStoreCoordinator()
{
    return m_coreDataStack->persistentStoreCoordinator();
}

bool QXBPMAppDelegate::saveContext()
{
    return m_coreDataStack->saveContext();
}

