/*
 * Drives the development server through a real HTTP client and checks what arrives on the wire:
 * attachment redirects and ranged downloads, faults switched on by a test, the request log, canned
 * answers, parallel connections and port ownership. DevServerTransportTest logs on first and keeps
 * one attachment record; fileAddress turns such a record into the address a redirect names, and
 * cutting the base URL off that gives the path for get. Tests on plain DevServerTest skip this
 * extra setup. Faults, canned answers and the log belong to the shared m_server, so a test that
 * counts requests first clears the log or notes how many it holds.
 */
#include "DevServerTestSupport.h"

#include <atomic>
#include <fstream>
#include <latch>
#include <sstream>
#include <thread>

namespace {

using devserver::DevServer;
using devserver::FaultKind;
using devserver::FaultRule;


// Reads a stored file byte for byte, in binary mode so that no line ending is translated. A file
// that cannot be opened gives an empty string rather than an error, so callers check the size
// before they compare.
std::string fileContents(const std::string& name)
{
    std::ifstream stream(DevServer::defaultDataDirectory() + "/files/" + name, std::ios::binary);
    std::stringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

// Logs on and fetches the user's head picture record before the test body, so tests start with a
// session and an attachment known to exist.
class DevServerTransportTest : public DevServerTest {
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        Json answer = logOn();
        // A fatal failure in SetUp makes googletest skip the test body, so tests may use
        // m_portrait as an object without checking it again.
        ASSERT_TRUE(answer["dto"]["success"].get<bool>());
        m_userId = answer["dto"]["data"]["user"]["Id"];
        m_portrait = action("getUserHeadImage", { { "userId", m_userId } })["dto"]["data"];
        ASSERT_TRUE(m_portrait.is_object());
    }

    // The address the attachment redirect names.
    std::string fileAddress(const Json& attachment, Fields extra = {})
    {
        // The attachment record and the request name the same things differently: the record's
        // FormId is sent as formTplId and its Id as fileId.
        Fields fields { { "formTplId", attachment["FormId"] }, { "fileId", attachment["Id"] } };
        fields.insert(fields.end(), extra.begin(), extra.end());
        auto result = post(actionPath, "downloadFileAttachments", fields);
        // ASSERT macros return without a value and so cannot stand in a function returning a
        // string. The explicit check below keeps a failed request from being dereferenced and
        // gives an empty address.
        EXPECT_TRUE(result);
        if (!result)
            return {};
        EXPECT_EQ(result->status, 302);
        return result->get_header_value("Location");
    }

    // Id of the logged-on user, taken from the logon answer.
    std::string m_userId;
    // Attachment record of the user's head picture; its Id and FormId are what fileAddress needs.
    Json m_portrait;
};

TEST_F(DevServerTransportTest, AttachmentsRedirectToRangedDownloads)
{
    std::string location = fileAddress(m_portrait);
    // rfind with position 0 can match only at the start, so this is a prefix test. It is fatal
    // because the cut below relies on the base URL being there.
    ASSERT_EQ(location.rfind(m_server.baseUrl() + "/BPMService/Files/", 0), 0u) << location;
    // The HTTP client hands the address over decoded; on the wire the file name is escaped.
    EXPECT_EQ(location.substr(location.size() - std::string("/头像.png").size()), "/头像.png") << location;
    // The client is already bound to the host, so get takes just the path.
    std::string target = location.substr(m_server.baseUrl().size());

    std::string whole = fileContents("portrait-zhangwei.png");
    // Catches a missing file, which reads as empty, and leaves enough bytes for the three ranges
    // below to cover different parts.
    ASSERT_GT(whole.size(), 200u);
    auto full = get(target);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->status, 200);
    EXPECT_EQ(full->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(full->body, whole);

    struct Case {
        const char* range;
        size_t from;
        size_t length;
    };
    // The three forms of a range: both ends, open end, and suffix. For a 1000-byte file
    // "bytes=-50" means the last 50 bytes, so from is 950 and the expected header is "bytes
    // 950-999/1000".
    for (const Case& c : { Case { "bytes=0-99", 0, 100 }, Case { "bytes=100-", 100, whole.size() - 100 }, Case { "bytes=-50", whole.size() - 50, 50 } }) {
        SCOPED_TRACE(c.range);
        auto part = get(target, { { "Range", c.range } });
        ASSERT_TRUE(part);
        EXPECT_EQ(part->status, 206);
        // The last position in Content-Range is inclusive, hence the minus one: 100 bytes from 0
        // end at 99.
        EXPECT_EQ(part->get_header_value("Content-Range"), "bytes " + std::to_string(c.from) + "-" + std::to_string(c.from + c.length - 1) + "/" + std::to_string(whole.size()));
        EXPECT_EQ(part->body, whole.substr(c.from, c.length));
    }

    // A range starting 10 bytes past the end has nothing to send, so the answer is 416 and not an
    // empty 206.
    auto beyond = get(target, { { "Range", "bytes=" + std::to_string(whole.size() + 10) + "-" } });
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->status, 416);

    // The extra field of the post comes back as the query of the redirect address; "?p=@300w" is 8
    // characters long.
    std::string thumbnail = fileAddress(m_portrait, { { "p", "@300w" } });
    EXPECT_EQ(thumbnail.substr(thumbnail.size() - 8), "?p=@300w") << thumbnail;
}

TEST_F(DevServerTransportTest, UnknownFilesAreNotRedirected)
{
    // The file id is real and just the form id is wrong, so this shows that the two must belong
    // together.
    auto result = post(actionPath, "downloadFileAttachments", { { "formTplId", "wrong-form" }, { "fileId", m_portrait["Id"] } });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
    EXPECT_FALSE(result->has_header("Location"));
    EXPECT_FALSE(parsed(result)["dto"]["success"].get<bool>());

    auto missing = get("/BPMService/Files/no-such-file/x.png");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_F(DevServerTransportTest, VoiceAttachmentIsAPlayableAmrFile)
{
    // The voice file is reached as a client would reach it: from the first followed item to the
    // attachments of its instance, where it is the second.
    Json focus = action("getPositionFocus", { { "start", "0" }, { "limit", "10" } })["dto"]["data"][0];
    Json files = action("getFileAttachments", { { "formTplId", focus["tplId"] }, { "instanceId", focus["instanceId"] }, { "conditionField", "附件" } })["dto"]["data"];
    Json voice = files[1];
    ASSERT_EQ(voice["FileName"], "语音留言.amr");

    auto download = get(fileAddress(voice).substr(m_server.baseUrl().size()));
    ASSERT_TRUE(download);
    EXPECT_EQ(download->get_header_value("Content-Type"), "audio/amr");
    // The magic, then whole 32-byte 12.2 kbit/s frames: at least a second of sound.
    const std::string& amr = download->body;
    // Must hold before the arithmetic below: with a body shorter than 6 bytes the unsigned
    // subtraction would wrap to a huge number.
    ASSERT_EQ(amr.substr(0, 6), "#!AMR\n");
    ASSERT_EQ((amr.size() - 6) % 32, 0u);
    // An AMR frame lasts 20 ms, so 50 frames make one second.
    EXPECT_GE((amr.size() - 6) / 32, 50u);
    // Stepping by the frame size checks the first byte of each frame, so a lost or extra byte in
    // the middle shows up at the next offset.
    for (size_t offset = 6; offset < amr.size(); offset += 32)
        EXPECT_EQ(static_cast<uint8_t>(amr[offset]), 0x3C) << offset;
}

TEST_F(DevServerTransportTest, ServerErrorSwitchAnswersAnHtmlPage)
{
    // The rule names one action and a count of 1, so the next getSystemMenus request uses it up.
    m_server.setFault(FaultKind::ServerError, { "getSystemMenus", 1 });
    auto failed = post(actionPath, "getSystemMenus", {});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    EXPECT_EQ(failed->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(failed->body.find("<html>"), std::string::npos);
    // A discarded value means the body did not parse as JSON, which is what a client expecting
    // JSON meets here.
    EXPECT_TRUE(parsed(failed).is_discarded());

    // Other actions are untouched, and a counted rule ends by itself.
    EXPECT_EQ(post(actionPath, "getCommentStatus", {})->status, 200);
    EXPECT_EQ(post(actionPath, "getSystemMenus", {})->status, 200);

    // Without a rule the fault is tied to no action and no count: it hits getCommentStatus, which
    // was not named, and stays until it is cleared.
    m_server.setFault(FaultKind::ServerError);
    EXPECT_EQ(post(actionPath, "getCommentStatus", {})->status, 500);
    m_server.clearFault(FaultKind::ServerError);
    EXPECT_EQ(post(actionPath, "getCommentStatus", {})->status, 200);
}

TEST_F(DevServerTransportTest, DelaySwitchHoldsAnswersBack)
{
    // Held far longer than the client waits for it, however slowly a loaded machine runs.
    m_server.setFault(FaultKind::Delay, { "getCommentStatus", -1, std::chrono::minutes(2) });
    // 300 ms against a hold of two minutes: the client gives up first, and the error must be a
    // read error, since the connection itself was made.
    m_client->set_read_timeout(std::chrono::milliseconds(300));
    auto late = post(actionPath, "getCommentStatus", {});
    EXPECT_FALSE(late);
    EXPECT_EQ(late.error(), httplib::Error::Read);

    // Other actions are not held: answered long before the held one would be.
    m_client->set_read_timeout(std::chrono::seconds(60));
    // The 60 s timeout is half the hold, so if this action were held too, the client would give up
    // and the result would be empty.
    auto other = post(actionPath, "getMyMessageCount", {});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);

    // The rule's count of -1 does not run out by itself, so without this the last request would be
    // held as well.
    m_server.clearFaults();
    EXPECT_TRUE(post(actionPath, "getCommentStatus", {}));
}

TEST_F(DevServerTransportTest, DropSwitchClosesTheConnectionWithoutAnswer)
{
    // The count of 2 is used up by the two posts of the loop; the third gets a normal answer,
    // which makes three log entries.
    m_server.setFault(FaultKind::DropConnection, { "getSystemMenus", 2 });
    for (int i = 0; i < 2; ++i) {
        auto dropped = post(actionPath, "getSystemMenus", {});
        EXPECT_FALSE(dropped);
    }
    auto answered = post(actionPath, "getSystemMenus", {});
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);
    // Dropped requests are still in the log.
    EXPECT_EQ(m_server.requestsForAction("getSystemMenus").size(), 3u);
}

TEST_F(DevServerTransportTest, RequestLogKeepsWhatTheClientSent)
{
    // Drops the requests SetUp made, so that log[0] is the post below.
    m_server.clearRequests();
    // One body with the awkward cases of form encoding: UTF-8 bytes as escapes, a plus for a
    // space, an escaped & and =, a name without "=", and an empty value. The first field must
    // decode to "张 &=", so splitting has to come before unescaping.
    std::string body = "userId=%E5%BC%A0+%26%3D&start=15&flag&empty=";
    auto result = m_client->Post((std::string(actionPath) + "?action=getUserBaseInfo").c_str(), cookieHeaders(), body,
        "application/x-www-form-urlencoded; charset=utf-8");
    ASSERT_TRUE(result);
    ASSERT_TRUE(m_server.waitForRequests(1, std::chrono::seconds(120)));

    auto log = m_server.requests();
    ASSERT_EQ(log.size(), 1u);
    const auto& request = log[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, actionPath);
    EXPECT_EQ(request.query, "action=getUserBaseInfo");
    EXPECT_EQ(request.action, "getUserBaseInfo");
    EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded; charset=utf-8");
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // Fields are compared as a list, so their order counts too; "flag" and "empty=" both end as an
    // empty value.
    EXPECT_EQ(request.fields, (Fields { { "userId", "张 &=" }, { "start", "15" }, { "flag", "" }, { "empty", "" } }));
    EXPECT_EQ(request.field("userId"), "张 &=");
    EXPECT_TRUE(request.hasField("flag"));
    // The action comes from the query and is kept apart from the fields of the body.
    EXPECT_FALSE(request.hasField("action"));
    EXPECT_EQ(request.cookies.at(DevServer::sessionCookieName), m_cookie);
    EXPECT_EQ(request.header("content-TYPE"), request.contentType);

    // Each item is name, content, file name, content type. The file content begins with a zero
    // byte, so its length of 3 is given; a plain C string would end before the first byte.
    httplib::MultipartFormDataItems parts {
        { "instanceId", "i-1", "", "" },
        { "file", std::string("\x00\x01\x02", 3), "语音.amr", "application/octet-stream" },
    };
    ASSERT_TRUE(m_client->Post((std::string(actionPath) + "?action=uploadVoice").c_str(), cookieHeaders(), parts));
    auto upload = m_server.requestsForAction("uploadVoice");
    ASSERT_EQ(upload.size(), 1u);
    EXPECT_EQ(upload[0].contentType.rfind("multipart/form-data", 0), 0u);
    // The part without a file name is logged as a field, the one with a file name under files.
    EXPECT_EQ(upload[0].fields, (Fields { { "instanceId", "i-1" } }));
    ASSERT_EQ(upload[0].files.size(), 1u);
    EXPECT_EQ(upload[0].files[0].fieldName, "file");
    EXPECT_EQ(upload[0].files[0].fileName, "语音.amr");
    EXPECT_EQ(upload[0].files[0].content, std::string("\x00\x01\x02", 3));

    m_server.clearRequests();
    EXPECT_TRUE(m_server.requests().empty());
    // Clearing resets the count that waiting looks at, not just the list, so this wait runs out
    // after 20 ms and answers false.
    EXPECT_FALSE(m_server.waitForRequests(1, std::chrono::milliseconds(20)));
}

// A long run must not keep every request: the log holds the newest ones, and waiting still counts the
// requests the log has dropped so that a test waiting for its tenth request does not hang at the limit.
TEST_F(DevServerTransportTest, RequestLogKeepsOnlyTheNewestRequests)
{
    EXPECT_EQ(m_server.requestLogLimit(), DevServer::defaultRequestLogLimit);
    m_server.clearRequests();
    m_server.setRequestLogLimit(3);
    // The field n numbers the requests: 0, 2 and 4 go to getUserBaseInfo, 1 and 3 to
    // getServerTime. Each post is answered before the next is sent, which fixes the order in the
    // log.
    for (int i = 0; i < 5; ++i) {
        std::string action = i % 2 ? "getServerTime" : "getUserBaseInfo";
        ASSERT_TRUE(post(actionPath, action, { { "n", std::to_string(i) } }));
    }
    ASSERT_TRUE(m_server.waitForRequests(5, std::chrono::seconds(120)));
    EXPECT_EQ(m_server.requestsLogged(), 5u);

    auto log = m_server.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].field("n"), "2");
    EXPECT_EQ(log[2].field("n"), "4");
    // With a limit of 3 the log holds n = 2, 3 and 4, so of the two getServerTime requests (1 and
    // 3) only 3 is left.
    auto kept = m_server.requestsForAction("getServerTime");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].field("n"), "3");

    // Lowering the limit drops the oldest at once; zero still keeps the latest request.
    m_server.setRequestLogLimit(0);
    EXPECT_EQ(m_server.requestLogLimit(), 1u);
    ASSERT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(m_server.requests()[0].field("n"), "4");

    m_server.clearRequests();
    EXPECT_EQ(m_server.requestsLogged(), 0u);
    EXPECT_FALSE(m_server.waitForRequests(1, std::chrono::milliseconds(20)));
}

} // namespace

namespace {

// The client opens several connections to the server at once and keeps them alive; the server takes
// every request at once rather than making the later ones wait for a worker or for an earlier answer.
// The server holds each answer until it has all the requests in hand together, so a server that took
// them one at a time would never answer; no clock is read.
TEST_F(DevServerTest, SimultaneousConnectionsAreAllAnsweredPromptly)
{
    constexpr int connectionCount = 20;
    // Bounds a failing test only: generous for a sanitized build on a machine several times slower.
    constexpr auto deadline = std::chrono::seconds(120);
    // Answers are held for 240 s, twice the longest wait below, so none can leave by itself while
    // the requests are still being counted.
    m_server.setFault(FaultKind::Delay, { "getForExperienceTenants", -1, std::chrono::milliseconds(deadline) * 2 });
    // Requests logged before this point are added to the target of the wait, so they cannot stand
    // in for the new ones.
    size_t logged = m_server.requestsLogged();
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int i = 0; i < connectionCount; ++i) {
        clients.push_back(std::make_unique<httplib::Client>(m_server.baseUrl()));
        clients.back()->set_keep_alive(true);
        clients.back()->set_connection_timeout(deadline);
        clients.back()->set_read_timeout(deadline);
    }
    // Sized before the threads start and never resized; each thread writes its own element, so no
    // lock is needed.
    std::vector<int> statuses(connectionCount, 0);
    std::atomic<int> answered { 0 };
    // One more than the threads, because the test's own thread arrives as well; nobody posts until
    // all the threads exist.
    std::latch ready(connectionCount + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < connectionCount; ++i) {
        // The index is copied because the loop goes on changing it. The rest is captured by
        // reference, so the threads must be joined before these locals go away.
        threads.emplace_back([&, i] {
            ready.arrive_and_wait();
            auto result = clients[i]->Post((std::string(actionPath) + "?action=getForExperienceTenants").c_str(), "appName=QXBPM",
                "application/x-www-form-urlencoded; charset=utf-8");
            statuses[i] = result ? result->status : -1;
            ++answered;
        });
    }
    ready.arrive_and_wait();
    // Every request is in the server's hands while none has been answered.
    EXPECT_TRUE(m_server.waitForRequests(logged + connectionCount, deadline))
        << "the server took " << m_server.requestsLogged() - logged << " of " << connectionCount << " requests at once";
    // Must be read before the release below, after which answers are free to leave.
    EXPECT_EQ(answered.load(), 0) << "an answer left before it was released";
    // The fault goes off first, so that a request arriving late is not held anew; then the answers
    // already held are let go.
    m_server.clearFault(FaultKind::Delay);
    m_server.releaseHeldAnswers();
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(statuses, std::vector<int>(connectionCount, 200));
    EXPECT_EQ(m_server.requestsForAction("getForExperienceTenants").size(), size_t(connectionCount));
}

// A second server on the port of a running one is refused with a reason, so requests are never split
// between two servers; once the first has stopped, its port can be taken again at once.
TEST_F(DevServerTest, ASecondServerOnATakenPortIsRefused)
{
    uint16_t port = m_server.port();
    DevServer second;
    std::string error;
    // A failed start reports through its return value and fills in the reason; the first server
    // must go on answering, as the post below shows.
    EXPECT_FALSE(second.start(port, &error));
    EXPECT_EQ(error, "cannot listen on 127.0.0.1:" + std::to_string(port) + ": the port is taken by another program");
    EXPECT_FALSE(second.isRunning());
    EXPECT_TRUE(post(actionPath, "getForExperienceTenants", { { "appName", "QXBPM" } }));
    EXPECT_EQ(m_server.requestsForAction("getForExperienceTenants").size(), 1u);

    m_server.stop();
    // Removes the earlier reason, so that a failure of the next start prints its own.
    error.clear();
    EXPECT_TRUE(second.start(port, &error)) << error;
    second.stop();
}

TEST_F(DevServerTransportTest, CannedAnswersReplaceTheServersOwn)
{
    // The values are action, count, status, content type, body and extra headers. As with faults,
    // -1 sets no end.
    m_server.setCannedAnswer({ "getSystemMenus", 1, 302, "text/html", "", { { "Location", "/elsewhere" } } });
    m_server.setCannedAnswer({ "getCommentStatus", -1, 200, "text/plain", "not json" });
    m_server.setCannedAnswer({ "checkIsFocus", 1, 200, "application/json", R"({"dto":null})" });

    auto redirected = post(actionPath, "getSystemMenus", {});
    ASSERT_TRUE(redirected);
    EXPECT_EQ(redirected->status, 302);
    EXPECT_EQ(redirected->get_header_value("Location"), "/elsewhere");
    // Counted answers end by themselves; the server's own answer comes back.
    EXPECT_TRUE(action("getSystemMenus")["dto"]["success"].get<bool>());

    // Asked twice to show that an answer without a count is not used up.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(post(actionPath, "getCommentStatus", {})->body, "not json");
    EXPECT_TRUE(action("checkIsFocus", { { "tplType", "1" } })["dto"].is_null());

    m_server.clearCannedAnswers();
    EXPECT_TRUE(action("getCommentStatus")["dto"]["success"].get<bool>());
}

TEST_F(DevServerTransportTest, LargeDownloadResumesFromAnOffset)
{
    std::ifstream stream(DevServer::defaultDataDirectory() + "/attachments.json");
    Json stored = Json::parse(stream);
    Json entry;
    for (auto& attachment : stored) {
        if (attachment["FileName"] == "产品价格表.txt")
            entry = attachment;
    }
    // Without a matching file name, entry is still null and the test stops here.
    ASSERT_TRUE(entry.is_object());
    Json listed = action("getFileAttachments", { { "formTplId", entry["FormId"] }, { "instanceId", entry["InstanceId"] }, { "conditionField", entry["FieldName"] } })["dto"]["data"];
    ASSERT_EQ(listed.size(), 1u);
    size_t length = listed[0]["FileLength"];
    // Leaves at least 200 000 bytes after the offset of 300 000 used below.
    EXPECT_GT(length, 500000u);

    std::string target = fileAddress(listed[0]).substr(m_server.baseUrl().size());
    auto whole = get(target);
    ASSERT_TRUE(whole);
    // Fatal, because taking the substring from 300 000 would throw on a shorter body.
    ASSERT_EQ(whole->body.size(), length);
    EXPECT_EQ(whole->body.substr(0, std::string("青禾建材").size()), "青禾建材");

    // A download broken off after 300 000 bytes goes on from there.
    auto rest = get(target, { { "Range", "bytes=300000-" } });
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->status, 206);
    EXPECT_EQ(rest->get_header_value("Content-Length"), std::to_string(length - 300000));
    EXPECT_EQ(rest->body, whole->body.substr(300000));
}

} // namespace

namespace {

TEST_F(DevServerTest, HeadPicturesAreJpegsForTheirNumbers)
{
    struct Case {
        const char* name;
        int status;
    };
    // 01 and 04 are served, while 00 and 05 lie just outside; the last two have a number without
    // its leading zero and a wrong extension.
    for (const Case& c : { Case { "logion01.jpg", 200 }, Case { "logion04.jpg", 200 }, Case { "logion00.jpg", 404 },
             Case { "logion05.jpg", 404 }, Case { "logion1.jpg", 404 }, Case { "logion01.png", 404 } }) {
        SCOPED_TRACE(c.name);
        auto result = get(std::string("/images/logion/") + c.name);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(result->get_header_value("Content-Type"), "image/jpeg");
            // These three bytes open a JPEG file, so the content is checked and not just the
            // declared type.
            EXPECT_EQ(result->body.substr(0, 3), "\xFF\xD8\xFF");
        }
    }
    // Two numbers must give two pictures; one image served for both would pass the loop above.
    EXPECT_NE(get("/images/logion/logion01.jpg")->body, get("/images/logion/logion02.jpg")->body);
}

} // namespace
