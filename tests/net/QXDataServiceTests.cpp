/*
 * Exercises the data service against a development server: menus and their cache, client
 * configuration look-ups, typed requests, server time, version checks, terminal registration, and
 * following or unfollowing a form. Each test starts an asynchronous call, waits for its block, and
 * then compares the outcome with the server's request log, the alerts recorded in "shown" and the
 * cache on disk. The service keeps process-wide state such as factories, the configuration cache
 * and user defaults, so the fixtures reset it around every test. The follow tests build on this
 * with a run() helper that performs one operation and records its answer. Request counts add up
 * until the log is cleared, so adding a call in the middle of a test shifts the numbers after it.
 */
#include "ServerTestFixture.h"

#include "foundation/QXCommonUtil.h"
#include "net/QXClientConfigDataModel.h"
#include "net/QXDataService.h"
#include "net/QXMenuCellModel.h"
#include "net/QXRoleActionModel.h"
#include "platform/base/Date.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/services/Analytics.h"

#include <thread>

using qx::Value;

namespace {

// The ids must exist in the server's data set. The sales report must also already be followed
// there for the monthly graph, as one test only checks that and never adds it.
constexpr const char* serviceCustomerFormId = "89f0df2d-6801-5366-ab14-6163cfdb9a17";
constexpr const char* serviceCustomerInstanceId = "9b6ae238-5b67-5b6b-bdab-7e7bdfbd2607";
constexpr const char* expenseFormId = "0766c766-54a1-55dc-96a2-31e624a6ac6f";
constexpr const char* salesReportId = "fd9f16f2-f097-5a67-8414-237fb2a90896";
constexpr const char* monthlyGraphId = "7dd8559a-b427-5502-8f09-b5f8514d018e";

// A record built by the stand-in template factory.
class BuiltTemplate : public QXBaseModel {
public:
    const QXModelFieldTable& fieldTable() const override
    {
        // One empty table shared by all instances: the record declares no fields of its own and
        // only has to exist as an object.
        static const QXModelFieldTable table("BuiltTemplate");
        return table;
    }
};

// A missing list and an empty one both give no texts, so a test that cares about the difference
// checks has_value() itself.
std::vector<std::string> textsOf(const std::optional<QXDataService::MenuList>& menus)
{
    std::vector<std::string> texts;
    for (auto& menu : menus.value_or(QXDataService::MenuList {}))
        texts.push_back(menu->text().stringValue());
    return texts;
}

} // namespace

// Guards the state that would otherwise leak from one test to the next. Values that tests store
// are removed both before and after, so that an aborted test does not disturb its successor.
class DataServiceTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // The configuration cache survives a logon. The attendance test expects the null object
        // for a configuration that has not been loaded, which holds only if the cache starts
        // empty.
        QXDataService::resetClientConfigCache();
        qx::UserDefaults::standardUserDefaults().remove("AppUploadMessageShowing");
        qx::UserDefaults::standardUserDefaults().remove("deviceToken");
    }
    void TearDown() override
    {
        // The factories must not outlive the test: one of them captures a local counter by
        // reference.
        QXDataService::setFormTemplateFactory({});
        QXDataService::setProductDetailFactory({});
        qx::Analytics::shared().setOnlineParameters(Value::dictionary());
        qx::UserDefaults::standardUserDefaults().remove("AppUploadMessageShowing");
        qx::UserDefaults::standardUserDefaults().remove("deviceToken");
        ServerTest::TearDown();
    }

    // Loads the menu and waits for the answer. A true refresh flag goes past the cache; the two
    // optional pointers report success and whether the block ran before the call returned.
    std::optional<QXDataService::MenuList> loadMenu(bool refresh, bool* success = nullptr, bool* calledAtOnce = nullptr)
    {
        bool done = false;
        std::optional<QXDataService::MenuList> result;
        QXDataService::getSystemMenuForRefresh(refresh, [&](const std::optional<QXDataService::MenuList>& menus, const QXOutcome& outcome) {
            result = menus;
            if (success)
                *success = outcome.success();
            done = true;
        });
        // Read before the wait, since afterwards the flag would be true for a network answer too.
        if (calledAtOnce)
            *calledAtOnce = done;
        EXPECT_TRUE(waitFor([&] { return done; }));
        return result;
    }

    std::string menuCachePath() { return qx::FileSystem::join(session->positionFolder(), "SystemMenuData"); }
};

TEST_F(DataServiceTest, MenuLevelDropsTheSystemFolderAndTypesThePhoneDoesNotOffer)
{
    // Item 1 goes because of its text although its type is allowed, and item 3 because of type 5.
    // A missing or null type is no reason to drop an item, and "99" is accepted as text. Five of
    // the seven remain.
    Value items = Value::fromJSON(R"([
        {"Id":"1","text":"系统","objType":1},
        {"Id":"2","text":"客户","objType":1,"leaf":true,"url":"F"},
        {"Id":"3","text":"五型","objType":5},
        {"Id":"4","text":"无类型"},
        {"Id":"5","text":"空类型","objType":null},
        {"Id":"6","text":"配置","objType":"99"},
        {"Id":"7","text":"文件夹","leaf":false,"children":[{"text":"系统"}]}
    ])");
    auto menus = QXDataService::getMenuListDataWithArray(items);
    EXPECT_EQ(textsOf(menus), (std::vector<std::string> { "客户", "无类型", "空类型", "配置", "文件夹" }));
    // A folder's children stay maps until their level is opened.
    EXPECT_TRUE(menus->back()->children().isArray());
    EXPECT_EQ(menus->front()->cellHeight().height, 60);

    // An empty array gives an empty list, while a missing or null value gives no list at all, so a
    // caller can tell an empty level from an answer that had none.
    EXPECT_TRUE(QXDataService::getMenuListDataWithArray(Value::array())->empty());
    EXPECT_FALSE(QXDataService::getMenuListDataWithArray(Value()).has_value());
    EXPECT_FALSE(QXDataService::getMenuListDataWithArray(Value::null()).has_value());
}

TEST_F(DataServiceTest, MenuIsCachedOnlyForARememberedUserAndServedFromTheCacheAtOnce)
{
    logOn();
    // Not remembered: the answer is not written.
    auto menus = loadMenu(false);
    ASSERT_TRUE(menus.has_value());
    EXPECT_FALSE(menus->empty());
    auto texts = textsOf(menus);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "系统"), texts.end());
    EXPECT_FALSE(qx::FileSystem::exists(menuCachePath()));

    // Remembering the user is what allows the menu to be written. The refresh below is still
    // needed, because the earlier answer was not kept.
    session->currentUser()->setIsRememberMe(true);
    loadMenu(true);
    ASSERT_TRUE(qx::FileSystem::exists(menuCachePath()));
    // The log is not cleared in this test, so the counts run on: 2 here, still 2 after the cached
    // load, 3 with the failed refresh, 4 after the empty cache, 5 with the huge answer and 6 at
    // the end.
    EXPECT_EQ(server.requestsForAction("getSystemMenus").size(), 2u);

    // A plain load answers from the file before it returns, without a request.
    bool atOnce = false;
    auto cached = loadMenu(false, nullptr, &atOnce);
    EXPECT_TRUE(atOnce);
    EXPECT_EQ(textsOf(cached), textsOf(menus));
    EXPECT_EQ(server.requestsForAction("getSystemMenus").size(), 2u);

    // A failed refresh leaves the file alone and reports failure after the server's alert.
    auto before = qx::FileSystem::read(menuCachePath());
    // The fault hits one request, and the running count shows that the failed refresh was sent
    // just once.
    server.setFault(devserver::FaultKind::ServerError, { "getSystemMenus", 1 });
    bool success = true;
    EXPECT_FALSE(loadMenu(true, &success).has_value());
    EXPECT_FALSE(success);
    EXPECT_EQ(qx::FileSystem::read(menuCachePath()), before);
    EXPECT_EQ(shown.alerts, std::vector<std::string> { "服务器错误，HTTP状态码：500" });

    // A cache that yields no item sends the load to the server.
    qx::FileSystem::writeAtomically(menuCachePath(), "{\"dto\":{\"success\":true,\"data\":[]}}");
    loadMenu(false);
    EXPECT_EQ(server.requestsForAction("getSystemMenus").size(), 4u);

    // An answer past the cache's bound is used but not kept; a file past it is not read.
    qx::FileSystem::remove(menuCachePath());
    devserver::CannedAnswer huge;
    huge.target = "getSystemMenus";
    huge.count = 1;
    // The url alone is as long as the bound, so the JSON around it takes the body past the limit.
    // The item itself is an ordinary leaf that the menu filter keeps, which is how the test sees
    // that the answer was used.
    huge.body = R"({"dto":{"success":true,"data":[{"Id":"2","text":"客户","objType":1,"leaf":true,"url":")"
        + std::string(QXDataService::maximumMenuCacheBytes, 'F') + R"("}]}})";
    server.setCannedAnswer(huge);
    EXPECT_EQ(textsOf(loadMenu(true)), std::vector<std::string> { "客户" });
    EXPECT_FALSE(qx::FileSystem::exists(menuCachePath()));
    // Writes the oversized body directly, since the service has just refused to store it.
    qx::FileSystem::writeAtomically(menuCachePath(), huge.body);
    loadMenu(false);
    EXPECT_EQ(server.requestsForAction("getSystemMenus").size(), 6u);
}

TEST_F(DataServiceTest, GlobalDataFillsTheSessionAndTheConfigurationCache)
{
    logOn();
    // Counts the factory's calls, to be compared with the number of products kept in the session.
    int productsBuilt = 0;
    QXDataService::setProductDetailFactory([&](const Value&) {
        ++productsBuilt;
        return std::make_shared<BuiltTemplate>();
    });
    // Both factories must be in place before the refresh, because records are built while the
    // answers come in. This one declines input that is not a dictionary.
    QXDataService::setFormTemplateFactory([](const Value& dic) { return dic.isDictionary() ? std::make_shared<BuiltTemplate>() : nullptr; });
    QXDataService::freshGlobalBaseMessages();
    // Four of the six requests are configurations, as asserted below; the products and the report
    // data fill the session fields checked first.
    ASSERT_TRUE(waitForServer(6));
    settle();

    // Every record the factory built is kept, and the next line makes sure the comparison is not
    // merely 0 with 0.
    EXPECT_EQ(QXSessionState::shared().productsArray().size(), static_cast<size_t>(productsBuilt));
    EXPECT_GT(productsBuilt, 0);
    EXPECT_TRUE(QXSessionState::shared().integrateReportDic().isDictionary());
    auto configs = server.requestsForAction("getFullClientConfigByNameInCaptionValue");
    ASSERT_EQ(configs.size(), 4u);

    // The floor plan is empty on the server: every question about it gets the null object.
    EXPECT_TRUE(QXDataService::getClientConfigInstancesWithFunctionName("平面图展示功能配置", "x", {}, {}, {}).isNullObject());

    // An item is found by its name, or else by its template id.
    auto byName = QXDataService::getClientConfigInstancesWithFunctionName("评论功能配置", "评论功能配置", {}, {}, {});
    ASSERT_TRUE(byName.item);
    // The name is deliberately wrong, so the item can only be found through its template id, and
    // it must be the same object as before.
    auto byTemplate = QXDataService::getClientConfigInstancesWithFunctionName("评论功能配置", "missing", byName.item->formTplId(), {}, {});
    EXPECT_EQ(byTemplate.item, byName.item);
    EXPECT_TRUE(byName.item->formTplData().isDictionary());
    // The configuration is loaded but neither name nor template id fits an item. That is
    // "nothing", a different answer from the null object given for an empty configuration.
    EXPECT_TRUE(QXDataService::getClientConfigInstancesWithFunctionName("评论功能配置", "nothing", "nothing", {}, {}).isNothing());

    // An item whose name holds "#" carries a template record.
    auto store = QXDataService::getClientConfigInstancesWithFunctionName("评论功能配置", "#评论信息存储单模板", {}, {}, {});
    ASSERT_TRUE(store.item);
    EXPECT_TRUE(store.item->formTplRecord());

    // A record by its id; a missing record is the null object.
    auto track = QXDataService::getClientConfigInstancesWithFunctionName("地图轨迹功能配置", "轨迹回放配置", {}, {}, {});
    ASSERT_TRUE(track.item);
    // The id is read from the loaded rows, so the test does not depend on a fixed record of the
    // data set.
    Value trackRecordId = track.item->formDatas().at(0).get("Id");
    auto record = QXDataService::getClientConfigInstancesWithFunctionName("地图轨迹功能配置", "轨迹回放配置", {}, trackRecordId, {});
    EXPECT_EQ(record.value.get("Id"), trackRecordId);
    EXPECT_TRUE(QXDataService::getClientConfigInstancesWithFunctionName("地图轨迹功能配置", "轨迹回放配置", {}, "none", {}).isNullObject());
}

TEST_F(DataServiceTest, AttendanceRecordsComeForTheSceneByOrderNumber)
{
    // The item is built by hand, so this test needs neither a logon nor a request.
    auto item = QXBaseModel::modelWithDicData<QXClientConfigDataModel>(Value::fromJSON(R"({
        "ConfigItemName":"签到功能配置v2","FormTplId":"T","FormDatas":[
            {"Id":"a","应用场景":"首页","序号":"2"},
            {"Id":"b","应用场景":"功能菜单","序号":"3"},
            {"Id":"c","应用场景":"首页","序号":"1"}]})"));
    // The same rows can be reached by their "Id" as well as by position.
    EXPECT_EQ(item->formDatasWithInstanceId().get("b").get("序号"), Value("3"));

    // The filter keeps rows a and c, whose order numbers are "2" and "1", so the result is c and
    // then a, the reverse of their order in the data.
    Value sorted = QXDataService::getRegisterConfigDatasWithClientConfigModel(item, Value::dictionary({ { "应用场景", "首页" } }));
    ASSERT_EQ(sorted.count(), 2u);
    EXPECT_EQ(sorted.at(0).get("Id"), Value("c"));
    EXPECT_EQ(sorted.at(1).get("Id"), Value("a"));
    // Rows for other scenes only are not the same as no rows: the caller may wait for its own.
    EXPECT_TRUE(QXDataService::getRegisterConfigDatasWithClientConfigModel(item, Value::dictionary({ { "应用场景", "别处" } })).isNone());
    // Without an item the answer is null, while an item with rows for other scenes only gives
    // none. Callers must keep the two apart.
    EXPECT_TRUE(QXDataService::getRegisterConfigDatasWithClientConfigModel(nullptr, {}).isNull());
    // Before the configuration is loaded, the attendance look-up is the null object.
    EXPECT_TRUE(QXDataService::getClientConfigInstancesWithFunctionName("签到功能配置v2", "签到功能配置v2", {}, {}, {}).isNullObject());
}

TEST_F(DataServiceTest, ConfigurationItemsWithoutNameOrTemplateAreSkippedAndReadersRaceNoWriter)
{
    logOn();
    devserver::CannedAnswer answer;
    answer.target = "getFullClientConfigByNameInCaptionValue";
    // The first item has an empty name and the second no template id, so both must be skipped.
    // Only the third can be looked up.
    answer.body = R"({"dto":{"success":true,"data":{"ConfigData":[
        {"ConfigItemName":"","FormTplId":"T1"},
        {"ConfigItemName":"无模板"},
        {"ConfigItemName":"正常","FormTplId":"T3","FormDatas":[{"Id":"r"}]}]}}})";
    server.setCannedAnswer(answer);

    // Background readers ask again and again, as the attendance screens do, while answers replace
    // the entry on the main queue; an unguarded cache frees entries under the readers' feet.
    std::atomic<bool> stop { false };
    std::atomic<int> found { 0 };
    // Runs on two threads at once and counts a look-up only when the item came back complete, with
    // its one row.
    auto read = [&] {
        while (!stop) {
            auto lookup = QXDataService::getClientConfigInstancesWithFunctionName("测试配置", "正常", {}, {}, {});
            if (lookup.item && lookup.item->formDatas().count() == 1)
                ++found;
        }
    };
    std::thread readers[] = { std::thread(read), std::thread(read) };
    // 40 rounds of 10 calls ask for the configuration 400 times, and each round lets answers in
    // while the readers are running.
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 10; ++i)
            QXDataService::getClientConfigWithFunctionName("测试配置");
        settle();
    }
    // The flag ends the loops, and the joins must follow before the array goes out of scope:
    // destroying a std::thread that is still joinable ends the process.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    // Without at least one hit the readers would have met nothing but an empty cache and the race
    // would not have been tried.
    EXPECT_GT(found.load(), 0);

    // The look-up by template id with an empty name does work, as "T3" shows below, so finding
    // nothing for "T1" means the item was left out when the answer was read.
    EXPECT_TRUE(QXDataService::getClientConfigInstancesWithFunctionName("测试配置", "", "T1", {}, {}).isNothing());
    EXPECT_TRUE(QXDataService::getClientConfigInstancesWithFunctionName("测试配置", "无模板", {}, {}, {}).isNothing());
    EXPECT_TRUE(QXDataService::getClientConfigInstancesWithFunctionName("测试配置", "", "T3", {}, {}).item);
}

TEST_F(DataServiceTest, TypedLookupsSendTheirParametersAndReportFailuresWithTheirTitles)
{
    logOn();
    std::shared_ptr<QXRoleActionModel> rights;
    QXDataService::getInstanceRoleActionWithTplId(expenseFormId, 1, [&](const std::shared_ptr<QXRoleActionModel>& r, const QXOutcome& outcome) {
        EXPECT_TRUE(outcome.success());
        rights = r;
    });
    Value attachments;
    QXDataService::getFormAttachmentsWithFormTplId(serviceCustomerFormId, serviceCustomerInstanceId, "附件", [&](const Value& list, const QXOutcome&) { attachments = list; });
    // The two requests run side by side, so the wait ends only when both answers are in.
    ASSERT_TRUE(waitFor([&] { return rights && attachments.isArray(); }));
    EXPECT_TRUE(rights->myC());
    EXPECT_FALSE(rights->myD());
    auto sent = server.requestsForAction("getRoleAction");
    EXPECT_EQ(sent[0].field("tplType"), "1");
    EXPECT_EQ(sent[0].field("tplId"), expenseFormId);
    EXPECT_EQ(server.requestsForAction("getFileAttachments")[0].field("conditionField"), "附件");

    // A refusal shows the operation's own title with the server's message, then reports failure.
    devserver::CannedAnswer refusal;
    refusal.target = "deleteFileAttatchments";
    refusal.count = 1;
    refusal.body = R"({"dto":{"success":false,"message":"无权删除"}})";
    server.setCannedAnswer(refusal);
    bool ended = false;
    // On a refusal the block still runs, but with a null envelope, so callers must look at the
    // outcome first.
    QXDataService::deleteFormAttachmentsWithFormTplId(serviceCustomerFormId, "a|b", [&](const std::shared_ptr<QXNetDataModel>& envelope, const QXOutcome& outcome) {
        EXPECT_FALSE(outcome.success());
        EXPECT_FALSE(envelope);
        ended = true;
    });
    ASSERT_TRUE(waitFor([&] { return ended; }));
    // Recorded alerts have the form "title|message": the operation's title, then the server's
    // text.
    EXPECT_EQ(shown.alerts, std::vector<std::string> { "删除附件失败|无权删除" });
    // Several ids travel as one text joined by "|", passed on unchanged.
    EXPECT_EQ(server.requestsForAction("deleteFileAttatchments")[0].field("ids"), "a|b");
}

TEST_F(DataServiceTest, ServerTimeIsReadInTheDeviceZoneAndAnUnreadableOneIsAFailure)
{
    logOn();
    // A pinned time is what the server will answer. The second text cannot be read as a time, and
    // in the third case the connection is dropped, so no answer arrives.
    struct Case {
        std::optional<std::string> pinned;
        bool fault;
        bool success;
    } cases[] = {
        { "2026/12/05 08:30:15", false, true },
        { "5 December", false, false },
        { std::nullopt, true, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.pinned.value_or("network failure"));
        shown = {};
        server.setServerTime(c.pinned);
        if (c.fault)
            server.setFault(devserver::FaultKind::DropConnection, { "getServerTime", -1 });
        std::optional<qx::Date> time;
        // Starts as the opposite of what is expected, so the check passes only if the block has
        // really set it.
        bool success = !c.success;
        QXDataService::getServerTimeWithFinishedBlock([&](const qx::Date& t, const QXOutcome& outcome) {
            time = t;
            success = outcome.success();
        });
        ASSERT_TRUE(waitFor([&] { return time.has_value(); }));
        // On success the time must format back to the text the server sent. On failure the block
        // still gets a usable value, the device's current time, which is allowed to differ by 5
        // seconds.
        EXPECT_EQ(success, c.success);
        if (c.success)
            EXPECT_EQ(time->format("yyyy/MM/dd HH:mm:ss"), *c.pinned);
        else
            EXPECT_NEAR(time->timeIntervalSince1970(), qx::Date::now().timeIntervalSince1970(), 5);
        // Only the sender's own network alert shows, never one of this operation.
        EXPECT_EQ(shown.alerts.size(), c.fault ? 1u : 0u);
        server.clearFaults();
    }
}

TEST_F(DataServiceTest, VersionsCompareByTheirDottedParts)
{
    struct Case {
        const char* online;
        const char* local;
        bool newer;
    } cases[] = {
        { "1.2.1", "1.2.0", true },
        { "1.9", "1.10", false },
        { "1.10", "2.0", false },
        { "2.0", "1.10", true },
        { "1.2", "1.2.0", false },
        { "1.2.0.1", "1.2", true },
        { "", "1.0", false },
    };
    for (auto& c : cases)
        EXPECT_EQ(QXDataService::isNewerVersion(c.online, c.local), c.newer) << c.online << " vs " << c.local;
}

TEST_F(DataServiceTest, UpdateQuestionShowsOnceForANewerSubmittedVersion)
{
    auto& analytics = qx::Analytics::shared();
    // The version is far ahead, so only the "false" submission flag can hold the question back.
    analytics.setOnlineParameters(Value::dictionary({ { "AppSubmited", "false" }, { "AppVersion", "999.0" } }));
    QXDataService::checkAppVersion();
    EXPECT_TRUE(shown.questions.empty());

    analytics.setOnlineParameters(Value::dictionary({ { "AppSubmited", "true" }, { "AppVersion", "999.0" },
        { "NewVersionMessage", "修复问题" }, { "AppDownloadUrl", "http://127.0.0.1/app" } }));
    // Called twice on purpose: the first call stores the "AppUploadMessageShowing" flag, and the
    // second must see it and ask nothing.
    QXDataService::checkAppVersion();
    QXDataService::checkAppVersion();
    EXPECT_EQ(shown.questions, std::vector<std::string> { "更新提示" });
    EXPECT_TRUE(qx::UserDefaults::standardUserDefaults().boolValue("AppUploadMessageShowing"));

    // Answering clears the flag, so a later check may ask again, and button 1 opens the download
    // address in a page.
    answerQuestion(1);
    EXPECT_FALSE(qx::UserDefaults::standardUserDefaults().boolValue("AppUploadMessageShowing"));
    EXPECT_EQ(session->presentedPages, std::vector<std::string> { "版本更新 http://127.0.0.1/app" });
}

TEST_F(DataServiceTest, TerminalRegistrationNeedsAStoredToken)
{
    logOn();
    QXDataService::terminalRegister();
    QXDataService::terminalUnRegister();
    settle();
    // This also shows that logOn() leaves nothing in the request log, so the counts passed to
    // waitForServer() below start from zero.
    EXPECT_TRUE(server.requests().empty());

    qx::UserDefaults::standardUserDefaults().set("deviceToken", Value("token-1"));
    // The registration is waited for before the withdrawal is sent; waitForServer() takes the
    // total number of requests so far, not the number of new ones.
    QXDataService::terminalRegister();
    ASSERT_TRUE(waitForServer(1));
    QXDataService::terminalUnRegister();
    ASSERT_TRUE(waitForServer(2));
    settle();
    auto registered = server.requestsForAction("terminalRegister")[0];
    EXPECT_EQ(registered.field("terminalType"), "1");
    EXPECT_EQ(registered.field("terminalToken"), "token-1");
    EXPECT_EQ(registered.field("tenantName"), devserver::DevServer::demoTenant);
    EXPECT_EQ(registered.field("userName"), devserver::DevServer::demoUser);
    EXPECT_EQ(registered.field("userId"), session->currentUser()->userId().stringValue());
    EXPECT_FALSE(registered.field("tenantId").empty());
    auto withdrawn = server.requestsForAction("terminalUnRegister")[0];
    // The withdrawal names the terminal by its token and leaves the user name out.
    EXPECT_FALSE(withdrawn.hasField("userName"));
    EXPECT_EQ(withdrawn.field("terminalToken"), "token-1");
}

// Adds an observer for the focus change notification and a helper that runs one follow operation
// to its end. Tests compare the notification count, the last outcome and the order of actions.
class FollowTest : public DataServiceTest {
protected:
    void SetUp() override
    {
        DataServiceTest::SetUp();
        // The block captures the fixture, so the observer has to be removed in TearDown() before
        // the fixture is destroyed.
        m_observer = qx::NotificationCenter::defaultCenter().addObserver("positionFocusChange",
            [this](const qx::Notification&) { ++notifications; });
    }
    void TearDown() override
    {
        qx::NotificationCenter::defaultCenter().removeObserver(m_observer);
        DataServiceTest::TearDown();
    }

    enum class Op { Check, Add, Remove };
    // Runs one operation and gives what its block said (the check: followed; a change: succeeded),
    // or none when it was not called; `heard` keeps the outcome the block was handed.
    std::optional<bool> run(Op op, Value tplType, Value tplId, Value instanceId = {}, Value graphId = {})
    {
        std::optional<bool> result;
        // Cleared for each run, so an outcome left from an earlier operation cannot pass for the
        // answer to this one.
        heard.reset();
        // Used by add and remove, where the result is success. The check has its own block because
        // its result is the followed state: false there may be a successful answer meaning "not
        // followed", and only "heard" tells the two apart.
        auto done = [&](const QXOutcome& outcome) {
            heard = outcome;
            result = outcome.success();
        };
        if (op == Op::Check)
            QXInternetConnecter::checkIsFocusWithTplType(tplType, tplId, instanceId, graphId, [&](bool followed, const QXOutcome& outcome) {
                heard = outcome;
                result = followed;
            });
        else if (op == Op::Add)
            QXInternetConnecter::addPositionFocusWithTplType(tplType, tplId, instanceId, graphId, done);
        else
            QXInternetConnecter::removePositionFocusWithTplType(tplType, tplId, instanceId, graphId, done);
        // A call that sends nothing answers nothing: once no request is in flight and the main loop
        // has nothing left to run, no answer can come.
        EXPECT_TRUE(waitFor([&] { return result.has_value() || qx::HTTPClient::shared().operationCount() == 0; })) << "answers still in flight:" << requestsInFlight();
        settle();
        return result;
    }

    // The check comes before the change it decides, so the log's order is the order sent.
    std::vector<std::string> actionsInOrder() const
    {
        std::vector<std::string> actions;
        for (auto& request : server.requests())
            actions.push_back(request.action);
        return actions;
    }

    int notifications { 0 };
    std::optional<QXOutcome> heard;

private:
    qx::NotificationCenter::ObserverToken m_observer {};
};

TEST_F(FollowTest, AddAndRemoveCheckFirstAndChangeOnlyWhenNeeded)
{
    logOn();
    // A form template that is not followed yet: check, then add.
    EXPECT_EQ(run(Op::Add, 1, serviceCustomerFormId), true);
    EXPECT_EQ(actionsInOrder(), (std::vector<std::string> { "checkIsFocus", "addPositionFocus" }));
    EXPECT_EQ(shown.checkmarks, std::vector<std::string> { "已关注！" });
    // Changes that succeed are counted even when nothing had to be sent, while a plain check is
    // not. The count goes 1 and 2 for the two adds, then 3 and 4 for the two removals.
    EXPECT_EQ(notifications, 1);

    // Already followed: only the check, no notice.
    server.clearRequests();
    shown = {};
    // Adding what is already followed counts as success, so the caller need not know the state
    // beforehand.
    EXPECT_EQ(run(Op::Add, 1, serviceCustomerFormId), true);
    EXPECT_EQ(actionsInOrder(), std::vector<std::string> { "checkIsFocus" });
    EXPECT_TRUE(shown.checkmarks.empty());
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(run(Op::Check, 1, serviceCustomerFormId), true);

    server.clearRequests();
    EXPECT_EQ(run(Op::Remove, 1, serviceCustomerFormId), true);
    EXPECT_EQ(actionsInOrder(), (std::vector<std::string> { "checkIsFocus", "cancelPositionFocus" }));
    EXPECT_EQ(shown.checkmarks, std::vector<std::string> { "已取消关注！" });
    server.clearRequests();
    EXPECT_EQ(run(Op::Remove, 1, serviceCustomerFormId), true);
    EXPECT_EQ(actionsInOrder(), std::vector<std::string> { "checkIsFocus" });
    // Asks the server itself, to confirm that the removal took effect and was not just reported.
    EXPECT_EQ(run(Op::Check, 1, serviceCustomerFormId), false);
    EXPECT_EQ(notifications, 4);
}

TEST_F(FollowTest, OptionalIdsAreSentAsEachActionWantsThem)
{
    logOn();
    // An empty instance id goes with the add but not with the check or the removal.
    EXPECT_EQ(run(Op::Add, 2, "0af182eb-5fc9-5753-b019-5d6cb3107e33", ""), true);
    EXPECT_EQ(run(Op::Remove, 2, "0af182eb-5fc9-5753-b019-5d6cb3107e33", ""), true);
    for (auto& request : server.requests()) {
        SCOPED_TRACE(request.action);
        // The log holds check, add, check and removal. The empty instance id was passed to both
        // operations, yet only the add may carry the field, and it must carry it even when empty.
        EXPECT_EQ(request.hasField("instanceId"), request.action == "addPositionFocus");
    }

    // A report graph travels with its graph id.
    server.clearRequests();
    EXPECT_EQ(run(Op::Check, 4, salesReportId, {}, monthlyGraphId), true);
    EXPECT_EQ(server.requests()[0].field("graphId"), monthlyGraphId);

    // Without a template id nothing is sent and nobody is told.
    server.clearRequests();
    int before = notifications;
    // An empty and a null template id are both tried with all three operations. An empty result
    // from run() means that the block was not called.
    for (Op op : { Op::Check, Op::Add, Op::Remove }) {
        EXPECT_FALSE(run(op, 1, "").has_value());
        EXPECT_FALSE(run(op, 1, Value::null()).has_value());
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(notifications, before);
}

TEST_F(FollowTest, RefusedCheckStopsTheChangeWithItsOwnAlertAndTellsTheCaller)
{
    logOn();
    devserver::CannedAnswer refusal;
    refusal.target = "checkIsFocus";
    refusal.count = 1;
    refusal.body = R"({"dto":{"success":false,"message":"暂不可用"}})";
    for (Op op : { Op::Check, Op::Add, Op::Remove }) {
        SCOPED_TRACE(static_cast<int>(op));
        shown = {};
        // The canned refusal serves one answer, so it is set again for every operation.
        server.setCannedAnswer(refusal);
        EXPECT_EQ(run(op, 1, expenseFormId), false);
        // The false above would also fit a template that is simply not followed. The outcome is
        // what tells the caller that the check itself failed.
        ASSERT_TRUE(heard.has_value()) << "the caller must hear that the check failed";
        EXPECT_TRUE(heard->wasRefused());
        EXPECT_EQ(heard->message(), Value("暂不可用"));
        EXPECT_EQ(shown.alerts, std::vector<std::string> { "检查关注状态失败|暂不可用" });
    }
    // Checked over all three passes: a refused check must keep both the add and the removal from
    // being sent.
    EXPECT_TRUE(server.requestsForAction("addPositionFocus").empty());
    EXPECT_TRUE(server.requestsForAction("cancelPositionFocus").empty());
    EXPECT_EQ(notifications, 0);

    // The check reads "false" and 0 as not followed.
    for (const char* body : { R"({"dto":{"success":true,"data":"false"}})", R"({"dto":{"success":true,"data":0}})" }) {
        refusal.body = body;
        server.setCannedAnswer(refusal);
        EXPECT_EQ(run(Op::Check, 1, expenseFormId), false) << body;
    }
}

TEST_F(FollowTest, RefusedChangesShowTheirOwnTitleAndTellOnlyTheCaller)
{
    logOn();
    struct Case {
        Op op;
        const char* refusedAction;
        // A removal is sent only if the check finds the template followed, so that case must
        // follow it first or the prepared refusal would never be used.
        bool followedBefore;
        const char* alert;
    } cases[] = {
        { Op::Add, "addPositionFocus", false, "关注失败！" },
        { Op::Remove, "cancelPositionFocus", true, "取消关注失败！" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.refusedAction);
        if (c.followedBefore) {
            ASSERT_EQ(run(Op::Add, 1, serviceCustomerFormId), true);
        }
        // Reset after the preparing add, which shows a checkmark and posts a notification of its
        // own.
        shown = {};
        notifications = 0;
        devserver::CannedAnswer refusal;
        refusal.target = c.refusedAction;
        refusal.count = 1;
        refusal.body = R"({"dto":{"success":false,"message":"暂不可用"}})";
        server.setCannedAnswer(refusal);
        EXPECT_EQ(run(c.op, 1, serviceCustomerFormId), false);
        ASSERT_TRUE(heard.has_value()) << "the caller must hear that the change was refused";
        EXPECT_TRUE(heard->wasRefused());
        // A refused change shows its title alone. The server's message is not in the alert and
        // reaches the caller through the outcome.
        EXPECT_EQ(shown.alerts, std::vector<std::string> { c.alert });
        EXPECT_TRUE(shown.checkmarks.empty());
        EXPECT_EQ(notifications, 0);
    }
}

TEST_F(FollowTest, RequestsThatLoseTheirConnectionReachTheCallerAsNotDone)
{
    logOn();
    struct Case {
        Op op;
        const char* action;
        // The removal needs a follow to undo. In the last case the check is what fails, so the add
        // ends there, although the case before it left the template followed.
        bool followedBefore;
    } cases[] = {
        { Op::Add, "addPositionFocus", false },
        { Op::Remove, "cancelPositionFocus", true },
        { Op::Add, "checkIsFocus", false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.action);
        if (c.followedBefore) {
            ASSERT_EQ(run(Op::Add, 1, serviceCustomerFormId), true);
        }
        notifications = 0;
        // Every try fails: a check is a read, which the sender tries again.
        server.setFault(devserver::FaultKind::DropConnection, { c.action, -1 });
        EXPECT_EQ(run(c.op, 1, serviceCustomerFormId), false);
        ASSERT_TRUE(heard.has_value()) << "a failed request must reach its caller";
        // Unlike a refusal, this is reported as a transport failure and marked as already shown by
        // the sender, so the caller need not alert a second time.
        EXPECT_TRUE(heard->transportFailure());
        EXPECT_TRUE(heard->shownBySender());
        EXPECT_EQ(notifications, 0);
        server.clearFaults();
    }
}

// A follow change whose answer was lost may have been made: the state is read again, and the change
// ends as made, with its notice, where the server holds it so, and as lost where it does not. (The
// screens went on offering 关注 while the server held the follow.)
TEST_F(FollowTest, AChangeWhoseAnswerWasLostEndsAsTheServerHoldsIt)
{
    logOn();
    // "followedBefore" is the state to start from, "made" whether the server carried the change
    // out although its answer was lost, and "notice" the checkmark expected, or null for none.
    struct Case {
        const char* name;
        Op op;
        const char* action;
        devserver::FaultKind fault;
        bool followedBefore;
        bool made;
        const char* notice;
    } cases[] = {
        { "关注 stored, its answer lost", Op::Add, "addPositionFocus", devserver::FaultKind::DropAfterStoring, false, true, "已关注！" },
        { "取消关注 stored, its answer lost", Op::Remove, "cancelPositionFocus", devserver::FaultKind::DropAfterStoring, true, true, "已取消关注！" },
        { "关注 dropped before the server saw it", Op::Add, "addPositionFocus", devserver::FaultKind::DropConnection, false, false, nullptr },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the server to the state the case needs and does nothing if it is there already.
        // This lets the cases be reordered without depending on what the previous one left behind.
        if (c.followedBefore != run(Op::Check, 1, serviceCustomerFormId)) {
            ASSERT_EQ(run(c.followedBefore ? Op::Add : Op::Remove, 1, serviceCustomerFormId), true);
        }
        shown = {};
        notifications = 0;
        server.clearRequests();
        // Set after the preparation and for one request, so it hits the change under test and
        // leaves both checks around it alone.
        server.setFault(c.fault, { c.action, 1 });
        EXPECT_EQ(run(c.op, 1, serviceCustomerFormId), c.made);
        ASSERT_TRUE(heard.has_value());
        // A change found to be made is reported as a plain success, so the lost answer is visible
        // in the outcome only when the change was not made.
        EXPECT_EQ(heard->answerWasLost(), !c.made);
        // The change appears once: after a lost answer the state is read again and the change
        // itself is not repeated.
        EXPECT_EQ(actionsInOrder(), (std::vector<std::string> { "checkIsFocus", c.action, "checkIsFocus" }));
        // A change found made is told as made, and only so; one not found leaves the sender's "unknown".
        EXPECT_EQ(shown.alerts, c.made ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
        EXPECT_EQ(shown.checkmarks, c.notice ? std::vector<std::string> { c.notice } : std::vector<std::string> {});
        EXPECT_EQ(notifications, c.made ? 1 : 0);
        // A change that was made leaves an add followed and a removal not followed; otherwise the
        // earlier state stands. For the three cases this gives true, false and false.
        bool followedNow = c.made ? c.op == Op::Add : c.followedBefore;
        EXPECT_EQ(run(Op::Check, 1, serviceCustomerFormId), followedNow) << "what the server holds";
        server.clearFaults();
    }
}

TEST_F(DataServiceTest, RefusedLookupsShowTheirTitleWithTheServersMessageAndReportFailure)
{
    logOn();
    struct Case {
        const char* action;
        // The operations hand their blocks different data, so each entry reduces its own to the
        // outcome alone. The entries copy "done" into the inner block, since that block runs after
        // the entry has returned.
        std::function<void(std::function<void(const QXOutcome&)> done)> call;
        const char* title;
    } cases[] = {
        { "getRoleAction", [](auto done) { QXDataService::getInstanceRoleActionWithTplId(serviceCustomerFormId, 1, [done](auto&, const QXOutcome& outcome) { done(outcome); }); },
            "获取权限信息失败" },
        { "getFileAttachments", [](auto done) {
             QXDataService::getFormAttachmentsWithFormTplId(serviceCustomerFormId, serviceCustomerInstanceId, "附件", [done](auto&, const QXOutcome& outcome) { done(outcome); });
         }, "获取附件列表失败" },
        { "getSystemMenus", [](auto done) {
             // A delivered list is passed on as a success, so the checks below also fail if a
             // refused menu request still hands over a list.
             QXDataService::getSystemMenuForRefresh(true, [done](auto& menus, const QXOutcome& outcome) { done(menus ? QXOutcome::succeeded() : outcome); });
         }, "获取系统菜单失败" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.action);
        shown = {};
        devserver::CannedAnswer refusal;
        refusal.target = c.action;
        refusal.count = 1;
        refusal.body = R"({"dto":{"success":false,"message":"没有权限"}})";
        server.setCannedAnswer(refusal);
        std::optional<QXOutcome> result;
        c.call([&](const QXOutcome& outcome) { result = outcome; });
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_FALSE(result->success());
        EXPECT_EQ(result->message(), Value("没有权限"));
        EXPECT_FALSE(result->transportFailure());
        EXPECT_EQ(shown.alerts, std::vector<std::string> { std::string(c.title) + "|没有权限" });

        // A lost connection is a transport failure: no message, and not the operation's title.
        shown = {};
        server.setFault(devserver::FaultKind::DropConnection, { c.action, -1 });
        result.reset();
        c.call([&](const QXOutcome& outcome) { result = outcome; });
        // The wait gets a larger limit than the refusal needed, because the sender repeats a read
        // whose connection broke before it gives up.
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }, 120));
        EXPECT_FALSE(result->success());
        EXPECT_TRUE(result->transportFailure());
        EXPECT_TRUE(result->message().isNone());
        // What the sender shows for a lost connection is left open here; the check is just that no
        // alert carries the operation's title.
        for (auto& alert : shown.alerts)
            EXPECT_EQ(alert.find(c.title), std::string::npos) << alert;
        server.clearFaults();
    }

    // The user's base data has no alert of its own: a refusal reaches the caller, with the server's
    // message and no data, and what to show of it is the caller's.
    shown = {};
    int calls = 0;
    std::optional<QXOutcome> heard;
    // Starts with a value the server does not send, so finding none afterwards proves that the
    // block passed on an empty result.
    Value data = Value("unchanged");
    // The status is 200, so the refusal can be recognised only from the success flag in the body.
    server.setCannedAnswer({ "getUserBaseInfo", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"用户不存在"}})", {} });
    QXDataService::getUserBaseInfoWithUserId("nobody", [&](const Value& info, const QXOutcome& outcome) {
        ++calls;
        data = info;
        heard = outcome;
    });
    ASSERT_TRUE(waitFor([&] { return heard.has_value(); }));
    // Gives a second call of the block time to show itself before the count is checked.
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(heard->wasRefused());
    EXPECT_EQ(heard->message(), Value("用户不存在"));
    EXPECT_TRUE(data.isNone());
    EXPECT_TRUE(shown.alerts.empty());
}
