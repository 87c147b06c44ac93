/*
 * Exercises the shared Analytics object in its two separate roles: a recorder of calls and a
 * reader of online parameters. Calls are recorded in order once start has been given a key, and
 * those made earlier are lost. Online parameters need a path first and then fetchOnlineParameters,
 * which loads the JSON file that onlineParameter looks keys up in. A fetch that fails reports why
 * and leaves the earlier parameters in place.
 */
#include "ServicesTestSupport.h"

using namespace qx;

using Kind = Analytics::Record::Kind;

TEST_F(ServicesTest, AnalyticsRecordsCallsOnlyOnceStarted)
{
    auto& analytics = Analytics::shared();
    analytics.pageBegin("QXLogonViewController");
    analytics.start("");
    EXPECT_FALSE(analytics.isStarted()) << "an empty key starts nothing";

    analytics.start("0123456789abcdef01234567");
    analytics.setAppVersion("2.3.1");
    analytics.setEncryptionEnabled(true);
    analytics.setSendsInBackground(true);
    // A second start changes nothing: the first key stays, and the records below hold a single
    // Start.
    analytics.start("another key");
    EXPECT_EQ(analytics.appKey(), "0123456789abcdef01234567");
    EXPECT_EQ(analytics.appVersion(), "2.3.1");
    EXPECT_TRUE(analytics.isEncryptionEnabled());
    EXPECT_TRUE(analytics.sendsInBackground());

    Value attributes = Value::dictionary({ { "TenantName", "演示租户" }, { "Position", "演示租户 - 经理" } });
    analytics.pageBegin("QXMyJobsViewController");
    analytics.event("FreeDemoTriedTimes", attributes);
    analytics.pageEnd("工作");
    // The caller's dictionary changes later; the recorded event keeps what was sent.
    attributes.set("Position", "changed");

    auto records = analytics.records();
    // The four are the start, the page begin, the event and the page end; the setters add no
    // record. ASSERT ends the test on another count, since the indexes below could then run past
    // the end.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].kind, Kind::Start);
    EXPECT_EQ(records[1].kind, Kind::PageBegin);
    EXPECT_EQ(records[1].name, "QXMyJobsViewController");
    EXPECT_EQ(records[2].kind, Kind::Event);
    EXPECT_EQ(records[2].name, "FreeDemoTriedTimes");
    EXPECT_EQ(records[2].attributes["Position"].asString(), "演示租户 - 经理");
    EXPECT_EQ(records[3].kind, Kind::PageEnd);
    EXPECT_EQ(analytics.names(Kind::PageEnd), std::vector<std::string> { "工作" });
    EXPECT_TRUE(analytics.names(Kind::PageBegin) == std::vector<std::string> { "QXMyJobsViewController" })
        << "the page begun before the start is lost";
}

TEST_F(ServicesTest, AnalyticsOnlineParametersComeFromTheFileAsTexts)
{
    ScratchFolder folder;
    auto& analytics = Analytics::shared();
    analytics.setOnlineParametersPath(folder.write("online.json", R"({
        "AppSubmited": true, "AppVersion": "2.4.0", "NewVersionMessage": "修复\n问题",
        "FirstPageHeadImageCount": 4, "Ratio": 0.5, "Nothing": null, "List": [1, "a"]
    })"));
    EXPECT_TRUE(analytics.onlineParameter("AppVersion").isNone()) << "nothing is known before the fetch";
    ASSERT_TRUE(analytics.fetchOnlineParameters());

    struct Case {
        const char* key;
        const char* text; // null: no parameter
    };
    // Each value comes back as text: strings as they are, numbers and booleans as JSON writes
    // them, and the list as compact JSON without the space the file has after its comma. A JSON
    // null counts as no parameter, just like a key that the file lacks.
    const Case cases[] = {
        { "AppSubmited", "true" },
        { "AppVersion", "2.4.0" },
        { "NewVersionMessage", "修复\n问题" },
        { "FirstPageHeadImageCount", "4" },
        { "Ratio", "0.5" },
        { "List", "[1,\"a\"]" },
        { "Nothing", nullptr },
        { "AppDownloadUrl", nullptr },
    };
    for (auto& c : cases) {
        Value value = analytics.onlineParameter(c.key);
        if (!c.text) {
            EXPECT_TRUE(value.isNone()) << c.key;
            continue;
        }
        EXPECT_TRUE(value.isString()) << c.key;
        EXPECT_EQ(value.asString(), c.text) << c.key;
    }
    // Being texts does not stop typed reads: "4" still converts to 4 and "true" to true.
    EXPECT_EQ(analytics.onlineParameter("FirstPageHeadImageCount").intValue(), 4);
    EXPECT_TRUE(analytics.onlineParameter("AppSubmited").boolValue());
}

TEST_F(ServicesTest, AnalyticsKeepsItsOnlineParametersWhenTheFileCannotBeRead)
{
    ScratchFolder folder;
    auto& analytics = Analytics::shared();
    // Gives the failing fetches below something to lose, without needing a file.
    analytics.setOnlineParameters(Value::dictionary({ { "AppVersion", "1.0" } }));

    struct Case {
        const char* name;
        const char* content; // null: no file
    };
    // list.json is valid JSON, but a list has no keys to look up, so it is refused like a file
    // that cannot be parsed.
    const Case cases[] = {
        { "missing.json", nullptr },
        { "broken.json", "{\"AppVersion\": " },
        { "list.json", "[\"AppVersion\"]" },
        { "empty.json", "" },
    };
    for (auto& c : cases) {
        std::string path = c.content ? folder.write(c.name, c.content) : folder.path() + "/" + c.name;
        analytics.setOnlineParametersPath(path);
        std::string error;
        EXPECT_FALSE(analytics.fetchOnlineParameters(&error)) << c.name;
        EXPECT_NE(error.find(c.name), std::string::npos) << "the reason names the file: " << error;
        // The same object goes through all the cases, so a fetch that cleared the parameters would
        // show here at once.
        EXPECT_EQ(analytics.onlineParameter("AppVersion").asString(), "1.0") << c.name;
    }
    analytics.setOnlineParametersPath("");
    EXPECT_FALSE(analytics.fetchOnlineParameters());
}
