/*
 * Starts the application over prepared user defaults and Documents folders and checks what the
 * start keeps, resets and shows. Most tests first plant a stored version, the automatic log-on
 * flag or files, then call launch(), because the start acts on what it finds there; afterwards
 * they compare the defaults, the files and the delegate's own copies. The later tests go on from a
 * finished start to leaving the foreground, the update question and records fetched from a
 * development server.
 */
#include "tests/app/AppTestSupport.h"

#include "devserver/DevServer.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXProductDetailModel.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXRememberedUsersFile.h"
#include "foundation/ViewControllerNewProperties.h"
#include "logon/QXLogonViewController.h"
#include "me/QXWebViewController.h"
#include "net/QXClientConfigDataModel.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXUserModel.h"
#include "platform/base/PropertyList.h"
#include "platform/maps/BMKMapView.h"
#include "platform/services/StatusBar.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <optional>

using namespace qx;

namespace {

using QXBPMAppDelegateStartupTest = AppTest;

TEST(QXBPMAppDelegateVersionTest, ComparesDottedNumericParts)
{
    struct Case {
        const char* version;
        const char* than;
        bool newer;
    };
    // Parts compare as numbers, so 1.10 is newer than 1.9 because 10 exceeds 9. A part that is
    // absent counts as 0: 1.2 is not newer than 1.2.0, while 1.2.1 is newer than 1.2.
    for (auto [version, than, newer] : { Case { "1.10", "1.9", true }, Case { "1.9", "1.10", false }, Case { "1.2.1", "1.2", true },
             Case { "1.2", "1.2", false }, Case { "1.2", "1.2.0", false }, Case { "2", "1.99", true }, Case { "1.0.0", "1.0.1", false },
             Case { "10.0", "9.9.9", true } }) {
        EXPECT_EQ(QXBPMAppDelegate::isVersionNewer(version, than), newer) << version << " over " << than;
    }
}

TEST_F(QXBPMAppDelegateStartupTest, FirstStartResetsAnEmptySandboxAndShowsTheLogonScreen)
{
    // The fresh defaults hold no appVersion, and the start then resets Documents as for an
    // upgrade. This file is there to be swept away.
    FileSystem::writeAtomically(documentsPath("left-over"), "x");
    auto delegate = launch("1.0.0");

    auto& defaults = UserDefaults::standardUserDefaults();
    EXPECT_FALSE(defaults.boolValue("AutoLogon"));
    EXPECT_EQ(defaults.string("appVersion"), "1.0.0");
    EXPECT_FALSE(FileSystem::exists(documentsPath("left-over")));
    EXPECT_EQ(PropertyList::readFile(documentsPath("Configuration")), Value::dictionary());
    // The remembered users are stored encoded, unlike the plain property list of the settings, so
    // the file has to be decoded before it compares as an empty dictionary.
    EXPECT_EQ(QXRememberedUsersFile::decode(*FileSystem::read(documentsPath("rememberedUsers"))), Value::dictionary());
    EXPECT_FALSE(delegate->userActive());

    auto window = delegate->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(window->frame(), Rect(0, 0, 320, 568));
    auto logon = delegate->rootViewController();
    ASSERT_TRUE(logon);
    EXPECT_EQ(window->rootViewController(), logon);
    EXPECT_TRUE(isHiddeNavigationBar(*logon));
    EXPECT_FALSE(customNavigationBar(*logon));
    // The clock is white over the screens' dark and green bars.
    EXPECT_EQ(StatusBar::shared().style(), StatusBarStyle::LightContent);
    // The launched delegate is itself the shared session state, which is why AppTest::TearDown()
    // installs null after letting it go.
    EXPECT_EQ(&QXSessionState::shared(), delegate.get());
    EXPECT_TRUE(Analytics::shared().isStarted());
    EXPECT_EQ(Analytics::shared().appVersion(), "1.0.0");
}

// The leading number read as a float once made 1.9 to 1.10 no upgrade; the dotted parts compare.
TEST_F(QXBPMAppDelegateStartupTest, UpgradeResetRunsOnlyWhenTheVersionRises)
{
    struct Case {
        const char* stored;
        const char* current;
        bool resets;
    };
    // A lower version leaves the stored one alone: starting 1.2 over 1.2.1 keeps "1.2.1", so a
    // later start of 1.2.1 is no upgrade.
    for (auto [stored, current, resets] : { Case { "1.9", "1.10", true }, Case { "1.2", "1.2.1", true }, Case { "1.2.1", "1.2", false },
             Case { "1.2", "1.2", false } }) {
        SCOPED_TRACE(std::string(stored) + " to " + current);
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.set("appVersion", Value(stored));
        defaults.set("AutoLogon", Value(true));
        FileSystem::writeAtomically(documentsPath("marker"), "x");
        launch(current);
        EXPECT_EQ(!FileSystem::exists(documentsPath("marker")), resets);
        EXPECT_EQ(defaults.string("appVersion"), resets ? current : stored);
        // The flag is read right after the launch. No usable user is remembered here, and once the
        // launch page has run its time such a start clears the flag even without a reset.
        EXPECT_EQ(defaults.boolValue("AutoLogon"), !resets);
    }
}

TEST_F(QXBPMAppDelegateStartupTest, UpgradeKeepsRememberedUsersAndMovesTheFormerDefaultServer)
{
    const char* former = QXBPMAppDelegate::formerDefaultServerAddress;
    std::string builtIn = QXLogonViewController::builtInDefaultServerAddress();
    // The former address stands in two places, the current server and the first list entry, and
    // both have to move. The entry "other" has an address of its own that must stay. Of the two
    // users, just "li" has automatic log-on set.
    Value record = Value::fromJSON(std::string(R"({"usersList":[)")
        + R"({"tenantName":"t1","userName":"u1","isRememberMe":true,"passWord":"","isAutoLogon":false},)"
        + R"({"tenantName":"acme","userName":"li","isRememberMe":true,"passWord":"secret","isAutoLogon":true}],)"
        + R"("usersMap":{"acme":{"li":"secret"}},"urlMap":{"currentUrlDic":{"name":"默认","url":")" + former + R"("},)"
        + R"("urlDicList":[{"name":"默认","url":")" + former + R"("},{"name":"other","url":"http://10.0.0.2"}]}})");
    ASSERT_TRUE(QXRememberedUsersFile::write(record));
    // A user's own files lie under Documents in a folder for the tenant and, inside it, one for
    // the user.
    std::filesystem::create_directories(m_sandbox / "Documents" / "acme" / "li");
    Value settings = Value::dictionary({ { "maxDownloadingCount", Value(2) } });
    PropertyList::writeFile(documentsPath("acme/li/Configuration"), settings);
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.set("AutoLogon", Value(true));
    defaults.set("appVersion", Value("1.0"));

    auto delegate = launch("1.1");

    // The current user is taken from the entry marked for automatic log-on, although it is the
    // second in the list.
    auto& user = *delegate->currentUser();
    EXPECT_EQ(user.tenantLoginName(), Value("acme"));
    EXPECT_EQ(user.userLoginName(), Value("li"));
    EXPECT_EQ(user.password(), Value("secret"));
    EXPECT_TRUE(user.isRememberMe());
    EXPECT_TRUE(user.isAutoLogon());
    EXPECT_FALSE(defaults.boolValue("AutoLogon"));
    EXPECT_EQ(delegate->baseUrl(), Value(builtIn));

    // The file and the delegate's dictionary must agree, or the next start would bring back the
    // former address.
    Value stored = QXRememberedUsersFile::read();
    EXPECT_EQ(stored, delegate->rememberedUserDic());
    EXPECT_EQ(stored.get("urlMap").get("currentUrlDic").get("url"), Value(builtIn));
    EXPECT_EQ(stored.get("urlMap").get("urlDicList").at(0).get("url"), Value(builtIn));
    EXPECT_EQ(stored.get("urlMap").get("urlDicList").at(1).get("url"), Value("http://10.0.0.2"));
    EXPECT_EQ(stored.get("usersList").count(), 2u);
    EXPECT_EQ(stored.get("usersMap"), record.get("usersMap"));
    EXPECT_EQ(PropertyList::readFile(documentsPath("acme/li/Configuration")), settings);
    // The settings in use are those of the remembered user's folder, not of
    // Documents/Configuration.
    EXPECT_EQ(delegate->userConfigurationDic(), settings);
}

TEST_F(QXBPMAppDelegateStartupTest, WithoutAutomaticLogonTheSettingsComeFromDocuments)
{
    auto& defaults = UserDefaults::standardUserDefaults();
    // The stored version equals the one launched, so no reset runs and the files planted below
    // survive the start.
    defaults.set("appVersion", Value("1.0.0"));
    Value shared = Value::dictionary({ { "stillDownloadIn3G", Value(true) } });
    PropertyList::writeFile(documentsPath("Configuration"), shared);
    PropertyList::writeFile(documentsPath("PageFirstShow"), Value::dictionary({ { "HaveShowFirstPageGuide", Value(1) } }));
    // A file that cannot be decoded counts as no remembered users: the list is empty and the
    // current user has no names, yet the settings beside it are still read.
    FileSystem::writeAtomically(documentsPath("rememberedUsers"), "not base64 at all");

    auto delegate = launch("1.0.0");
    EXPECT_EQ(delegate->userConfigurationDic(), shared);
    EXPECT_EQ(delegate->pageFirstShowDic().get("HaveShowFirstPageGuide"), Value(1));
    EXPECT_TRUE(delegate->rememberedUserDic().get("usersList").empty());
    EXPECT_TRUE(delegate->currentUser()->tenantLoginName().isNoneOrNull());
}

// The defaults ask for an automatic log-on, but the remembered users cannot supply one: the start
// once left "正在登录" over the log-on screen for ever.
TEST_F(QXBPMAppDelegateStartupTest, AutomaticLogonWithoutARememberedUserLeavesTheLogonScreenUsable)
{
    struct Case {
        const char* name;
        // No value means that the file does not exist, which is a different case from an empty
        // file.
        std::optional<std::string> file;
    };
    // The encoding is right in these cases, so that what the start stumbles on is the JSON inside.
    auto encoded = [](const char* json) { return QXRememberedUsersFile::encode(Value::fromJSON(json)); };
    const Case cases[] = {
        { "missing", std::nullopt },
        { "empty", "" },
        { "not base64", "not base64 at all" },
        { "no list", encoded("{}") },
        { "list of another type", encoded(R"({"usersList":"zhangwei"})") },
        { "empty list", encoded(R"({"usersList":[]})") },
        { "entry of another type", encoded(R"({"usersList":[1]})") },
        { "entry without names", encoded(R"({"usersList":[{"isAutoLogon":true}]})") },
        { "entry without automatic log-on", encoded(R"({"usersList":[{"tenantName":"qxdemo","userName":"zhangwei","passWord":"qx2026"}]})") },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the case before would otherwise still be there for "missing". Removing a
        // file that does not exist is no error.
        std::filesystem::remove(documentsPath("rememberedUsers"));
        if (c.file)
            FileSystem::writeAtomically(documentsPath("rememberedUsers"), *c.file);
        auto& defaults = UserDefaults::standardUserDefaults();
        // With the launched version already stored, no upgrade reset clears AutoLogon, and the
        // start really does try the automatic log-on.
        defaults.set("appVersion", Value("1.0.0"));
        defaults.set("AutoLogon", Value(true));
        auto delegate = launch("1.0.0");
        // The virtual clock passes the whole launch page and five seconds more, so a log-on notice
        // still on screen by then would be one that stays.
        advance(QXLogonViewController::launchDuration + 5);
        runUntilIdle();
        auto window = delegate->window();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->findViewsWithText(QXLogonViewController::logonHUDTitle).empty()) << "no log-on is on its way";
        EXPECT_FALSE(defaults.boolValue("AutoLogon"));
        EXPECT_FALSE(delegate->userActive());
        auto logon = std::dynamic_pointer_cast<QXLogonViewController>(delegate->rootViewController());
        ASSERT_TRUE(logon);
        EXPECT_FALSE(logon->launchPageIfShown());
        EXPECT_TRUE(logon->passwordTextField()->isUserInteractionEnabled());
    }
}

TEST_F(QXBPMAppDelegateStartupTest, UnreadablePreferencesAreReplacedWithoutAnUpgradeReset)
{
    // The path is asked for first. The defaults are then reset before the broken file is written,
    // so that launch() meets that file and not values already held in memory.
    auto preferences = UserDefaults::standardUserDefaults().path();
    UserDefaults::resetStandardUserDefaults();
    std::filesystem::create_directories(std::filesystem::path(preferences).parent_path());
    // The text breaks off inside a key, so it does not parse as a property list.
    ASSERT_TRUE(FileSystem::writeAtomically(preferences, "<plist><dict><key>AutoLo"));
    std::filesystem::create_directories(documentsPath("acme/li"));
    ASSERT_TRUE(FileSystem::writeAtomically(documentsPath("acme/li/cache"), "the user's cache"));
    Value record = Value::dictionary({ { "usersList", Value::array({ Value::dictionary({ { "tenantName", "acme" }, { "userName", "li" } }) }) } });
    ASSERT_TRUE(QXRememberedUsersFile::write(record));

    auto delegate = launch("2.0.0");
    // A start that finds no version normally empties Documents. Here the preferences file exists
    // but cannot be read, which must not pass for a first start and cost the user the files.
    EXPECT_TRUE(FileSystem::exists(documentsPath("acme/li/cache"))) << "Documents stays as it was";
    EXPECT_EQ(QXRememberedUsersFile::read().get("usersList").count(), 1u);
    EXPECT_EQ(UserDefaults::standardUserDefaults().string("appVersion"), "2.0.0");
    EXPECT_EQ(PropertyList::readFile(preferences).get("appVersion"), Value("2.0.0")) << "the file is replaced";
}

TEST_F(QXBPMAppDelegateStartupTest, LeavingTheForegroundAndTerminatingWriteTheFirstShowFlags)
{
    auto delegate = launch();
    // This Value shares its dictionary with the delegate's: the flags set on it are never handed
    // back, yet they turn up in the file. Setting one writes nothing by itself; the file appears
    // when the application leaves the foreground.
    Value flags = delegate->pageFirstShowDic();
    flags.set("HaveShowMoreButtonGuide", Value(1));
    EXPECT_FALSE(FileSystem::exists(documentsPath("PageFirstShow")));

    ApplicationState::shared().resignActive();
    EXPECT_EQ(PropertyList::readFile(documentsPath("PageFirstShow")).get("HaveShowMoreButtonGuide"), Value(1));
    EXPECT_TRUE(BMKMapView::isInBackground());
    ApplicationState::shared().becomeActive();
    EXPECT_FALSE(BMKMapView::isInBackground());

    // Set after the return to the foreground, this flag is not in the file yet, so finding it
    // there proves that terminating writes as well.
    flags.set("HaveShowReportGuide", Value(1));
    ApplicationState::shared().terminate();
    EXPECT_EQ(PropertyList::readFile(documentsPath("PageFirstShow")).get("HaveShowReportGuide"), Value(1));
}


// "去更新" in the update question opens the download page over whatever is in front: the log-on
// screen, or the tab bar it presents after a log-on; the page's back button takes it away again.
TEST_F(QXBPMAppDelegateStartupTest, TheUpdateQuestionsGoButtonPresentsTheDownloadPage)
{
    auto delegate = launch("1.0.0");
    auto logon = delegate->rootViewController();
    ASSERT_TRUE(logon);
    // Version 999.0 is far above the launched 1.0.0, so the check has an update to ask about.
    Analytics::shared().setOnlineParameters(Value::dictionary({ { "AppSubmited", "true" }, { "AppVersion", "999.0" },
        { "NewVersionMessage", "修复问题" }, { "AppDownloadUrl", "http://127.0.0.1/app" } }));
    // Asks the question anew and presses the given button: 0 ignores the update, 1 goes to the
    // page. The question is picked by its title because other alerts may be visible, and the
    // second on the clock lets the page finish coming up.
    auto answerUpdateQuestion = [&](long button) {
        QXDataService::checkAppVersion();
        runUntilIdle();
        std::shared_ptr<AlertView> question;
        for (auto& alert : AlertView::visibleAlerts()) {
            if (alert->title() == "更新提示")
                question = alert;
        }
        // A failed ASSERT inside the lambda leaves the lambda alone; the test itself goes on after
        // the call.
        ASSERT_TRUE(question);
        ASSERT_TRUE(question->buttonAtIndex(button));
        EXPECT_EQ(question->buttonAtIndex(1)->titleForState(ControlStateNormal), "去更新");
        question->buttonAtIndex(button)->sendActionsForControlEvents(ControlEventTouchUpInside);
        advance(1);
        runUntilIdle();
    };

    answerUpdateQuestion(0);
    EXPECT_FALSE(logon->presentedViewController()) << "\"暂时忽略\" opens nothing";

    answerUpdateQuestion(1);
    auto page = std::dynamic_pointer_cast<QXWebViewController>(logon->presentedViewController());
    ASSERT_TRUE(page) << "no web page in front of the log-on screen";
    EXPECT_EQ(page->title(), "版本更新");
    EXPECT_EQ(page->url(), Value("http://127.0.0.1/app"));
    auto bar = customNavigationBar(*page);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->leftButton());
    // The page has to be gone before the next part, which presents another screen from the same
    // log-on screen.
    bar->leftButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
    advance(1);
    runUntilIdle();
    EXPECT_FALSE(logon->presentedViewController()) << "the page's back button leaves it in place";

    // Over a screen that the log-on screen presents (the tab bar), the page goes over that screen.
    auto front = std::make_shared<ViewController>();
    logon->presentViewController(front, false);
    runUntilIdle();
    answerUpdateQuestion(1);
    // The page is looked for on the screen in front, since the log-on screen is already presenting
    // that one.
    page = std::dynamic_pointer_cast<QXWebViewController>(front->presentedViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "版本更新");
}

} // namespace

// The data service builds the form model's own records for the app: the template that a client
// configuration item marked with "#" carries (the comment thread's storage form, the attendance
// form) and the product definitions that mark product fields.
TEST_F(QXBPMAppDelegateStartupTest, TheDataServiceBuildsTheFormModelsRecords)
{
    devserver::DevServer server;
    ASSERT_TRUE(server.start());
    auto delegate = launch();
    delegate->setBaseUrl(Value(server.baseUrl()));
    bool loggedOn = false;
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::logonEndpoint(server.baseUrl()),
        Value::dictionary({ { "action", "logOn" }, { "tenantName", devserver::DevServer::demoTenant }, { "userName", devserver::DevServer::demoUser },
            { "password", devserver::DevServer::demoPassword } }),
        [&](const QXEnvelopeAnswer&, const QXOutcome& outcome) { loggedOn = outcome.success(); });
    // The requests below need the session that this log-on opens, and the answer arrives on the
    // run loop.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return loggedOn; }, 120));
    QXDataService::getClientConfigWithFunctionName("评论功能配置");
    QXDataService::getProductsInfo();
    // Neither request is waited for by itself. Once no transfer is left, the idle run delivers
    // what is still queued, and the configuration and the products can be read.
    ASSERT_TRUE(RunLoop::main().runUntil([] { return HTTPClient::shared().operationCount() == 0; }, 60));
    runUntilIdle();

    // The item's name starts with "#", so its template has to come back as a built record.
    auto store = QXDataService::getClientConfigInstancesWithFunctionName("评论功能配置", "#评论信息存储单模板", {}, {}, {});
    ASSERT_TRUE(store.item);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXFormTemplateModel>(store.item->formTplRecord()));
    // Without this check an empty list would pass the loop below with nothing compared.
    ASSERT_FALSE(delegate->productsArray().empty());
    for (auto& product : delegate->productsArray())
        EXPECT_TRUE(std::dynamic_pointer_cast<QXProductDetailModel>(product));
    server.stop();
}
