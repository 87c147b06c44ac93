/*
 * Exercises the HTTP client end to end against servers on the loopback interface, from form
 * encoding and cookies to resumed downloads and the limits on time, size and concurrency. A test
 * builds a request, hangs a Trace on its callbacks, starts it on the fixture's client and turns
 * the main run loop until the trace has ended. It then compares three views of the same exchange:
 * the order of the callbacks, what the server received, and the files left on disk. LoopbackServer
 * holds some answers back until its gate is opened, which lets a test act in the middle of a
 * transfer, while RawAnswerServer sends a prepared answer byte for byte. The blocks point into the
 * Trace, so it has to stay where it is until the request is over.
 */
#include "LoopbackServer.h"
#include "RawAnswerServer.h"

#include "platform/base/FileSystem.h"

#include "platform/net/CurlLibrary.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/HTTPFormRequest.h"
#include "platform/net/HTTPTransfer.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qx;
namespace fs = std::filesystem;

namespace {

// A missing file and an empty one both read as an empty string, so tests that must tell them apart
// ask fs::exists as well.
std::string readFile(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Everything a request told its caller, in order.
struct Trace {
    // Holds one word per callback in the order of arrival; a failure also carries its numeric
    // code, so one comparison covers both order and outcome.
    std::vector<std::string> events;
    // Keeps each report separately, because some tests look at the first one as well as at the
    // sum.
    std::vector<uint64_t> bytesReceived;
    uint64_t bytesSent { 0 };
    uint64_t bodyLength { 0 };
    std::string data;
    bool ended { false };
    bool sameRequestEveryTime { true };

    // The blocks capture the address of this Trace, so it must neither move nor go away while the
    // request can still call back. Each setter replaces the block set before it: a test that wants
    // its own headers or completion block sets it after attach.
    void attach(const HTTPRequest::Pointer& request)
    {
        // A plain pointer is enough for the comparison, and it keeps the request's own blocks from
        // holding a reference to the request.
        HTTPRequest* expected = request.get();
        auto check = [this, expected](const HTTPRequest::Pointer& handed) {
            if (handed.get() != expected)
                sameRequestEveryTime = false;
        };
        request->setStartedBlock([=, this](const HTTPRequest::Pointer& r) { check(r), events.push_back("started"); });
        request->setHeadersReceivedBlock([=, this](const HTTPRequest::Pointer& r, const HTTPHeaders&) { check(r), events.push_back("headers"); });
        request->setRedirectedBlock([=, this](const HTTPRequest::Pointer& r) { check(r), events.push_back("redirected"); });
        request->setCompletionBlock([=, this](const HTTPRequest::Pointer& r) { check(r), events.push_back("completion"), ended = true; });
        request->setFailedBlock([=, this](const HTTPRequest::Pointer& r) {
            check(r);
            // A failed request is expected to carry an error; "failed:?" makes a missing one
            // visible in the comparison instead of dereferencing null.
            events.push_back(r->error() ? "failed:" + std::to_string(static_cast<int>(r->error()->code)) : "failed:?");
            ended = true;
        });
    }
    // Uses other blocks than attach does, so the two may be called in either order, and run()
    // leaves these in place.
    void attachProgress(const HTTPRequest::Pointer& request)
    {
        request->setBytesReceivedBlock([this](const HTTPRequest::Pointer&, uint64_t count) { bytesReceived.push_back(count); });
        // The sent count is an increment and is summed, while the total is the length of the whole
        // body and is simply overwritten.
        request->setBytesSentBlock([this](const HTTPRequest::Pointer&, uint64_t sent, uint64_t total) { bytesSent += sent, bodyLength = total; });
    }
    uint64_t totalReceived() const
    {
        uint64_t total = 0;
        for (auto count : bytesReceived)
            total += count;
        return total;
    }
};

// The socket identities ("socket:[inode]") of the descriptors a process holds.
std::set<std::string> socketsHeldBy(const std::string& process)
{
    // The link text names the kernel's socket, not the descriptor number, so the same socket has
    // the same text in two processes even where the numbers differ.
    std::set<std::string> sockets;
    std::error_code error;
    // With an error code the iterator starts out at its end when the folder cannot be opened, so a
    // process that is gone gives an empty set and no exception.
    for (auto& entry : fs::directory_iterator("/proc/" + process + "/fd", error)) {
        std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.starts_with("socket:"))
            sockets.insert(target);
    }
    return sockets;
}

// Must build the same text as the failed block in Trace::attach, since the tests compare the two
// strings.
std::string failed(HTTPError::Code code)
{
    return "failed:" + std::to_string(static_cast<int>(code));
}

// An answer as a server sends it, which closes the connection after the body.
std::string rawAnswer(const std::string& statusLine, const std::vector<std::string>& headers, const std::string& body)
{
    // No Content-Length is added here: the tests pass their own, leave it out or let it disagree
    // with the body, and the closed connection then marks the end.
    std::string text = "HTTP/1.1 " + statusLine + "\r\n";
    for (auto& header : headers)
        text += header + "\r\n";
    return text + "Connection: close\r\n\r\n" + body;
}

// Each test gets its own folder, server and client. The server is declared before the client, so
// it outlives the client even if TearDown did not drop the client first.
class HTTPClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bandwidth test installs a virtual clock and TearDown does not touch the clock, so a
        // clock left behind is undone here before it could stop the next test's time.
        Clock::reset();
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        // The process id separates test runs and the test's name separates tests, so neither sees
        // another's partial files or cookies.
        m_directory = fs::temp_directory_path() / ("qx-net-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by a run that was cut short may carry the
        // same name.
        fs::remove_all(m_directory);
        fs::create_directories(m_directory);
        m_client = std::make_unique<HTTPClient>(cookieJar());
    }
    void TearDown() override
    {
        // The client goes first: it writes its cookie jar as it stops, which would otherwise
        // happen after the folder was removed.
        m_client.reset();
        RunLoop::main().reset();
        fs::remove_all(m_directory);
    }

    std::string cookieJar() const { return (m_directory / "Documents" / "Cookies").string(); }

    // The callbacks arrive through the main run loop, so waiting has to turn that loop; a plain
    // sleep would let none of them through. The result is false when the time runs out before the
    // predicate holds.
    bool waitFor(const std::function<bool()>& predicate, double seconds = 10) { return RunLoop::main().runUntil(predicate, seconds); }

    // Runs a request to its end and gives its trace.
    Trace run(const HTTPRequest::Pointer& request)
    {
        // Returning is possible because the request has ended by then and no longer writes to the
        // trace. Data and progress blocks set beforehand stay in force, but the five blocks that
        // attach sets are replaced.
        Trace trace;
        trace.attach(request);
        m_client->start(request);
        // ASSERT_TRUE returns nothing and so cannot stand in a function that gives a value; a
        // request that never ends is reported here and its unfinished trace handed on.
        EXPECT_TRUE(waitFor([&] { return trace.ended; })) << request->url();
        return trace;
    }

    // Empties the download folders, and puts the given bytes (none when empty) in the partial file
    // of f.bin.
    void startWithPartialFile(const std::string& partial)
    {
        // The destination's folder is removed and not made again, so a download that finishes
        // there has created it itself.
        fs::remove_all(destination().parent_path());
        fs::remove_all(temporary().parent_path());
        fs::create_directories(temporary().parent_path());
        if (!partial.empty())
            std::ofstream(temporary(), std::ios::binary) << partial;
    }
    // A resumable download of f.bin into done/, written meanwhile into part/.
    HTTPRequest::Pointer resumableDownload(const std::string& url)
    {
        // The three settings belong together: the destination makes it a download, the temporary
        // path says where the bytes gather, and the last lets it continue bytes already there.
        auto request = HTTPRequest::create(url);
        request->setDownloadDestinationPath(destination().string());
        request->setTemporaryFileDownloadPath(temporary().string());
        request->setAllowResumeForFileDownloads(true);
        return request;
    }
    fs::path destination() const { return m_directory / "done" / "f.bin"; }
    fs::path temporary() const { return m_directory / "part" / "f.bin"; }

    LoopbackServer m_server;
    fs::path m_directory;
    std::unique_ptr<HTTPClient> m_client;
};

} // namespace

// The action stays in the address although the request is a POST; only the added values travel in
// the body.
TEST_F(HTTPClientTest, FormPostArrivesURLEncodedWithTheActionInTheQuery)
{
    auto request = HTTPFormRequest::create(m_server.url("/BPMService/BPMAsyncServiceHandler.ashx?action=getServerTime"));
    request->addPostValue("limit", "15");
    // Holds characters outside ASCII, a space, and the two signs that separate form fields.
    // Unescaped, the value would arrive as name=张 三 followed by a second field x with the value 1.
    request->addPostValue("name", "张 三&x=1");
    auto trace = run(request);

    EXPECT_EQ(trace.events, (std::vector<std::string> { "started", "headers", "completion" }));
    EXPECT_TRUE(trace.sameRequestEveryTime);
    EXPECT_EQ(request->responseStatusCode(), 200);
    EXPECT_EQ(request->responseData(), R"({"dto":{"success":true}})");
    EXPECT_EQ(request->responseHeaders().get("content-type"), "application/json");
    EXPECT_TRUE(request->isFinished());
    // The request has already left the client's count by the time its completion block has run.
    EXPECT_EQ(m_client->operationCount(), 0u);

    auto received = m_server.received("/BPMService/BPMAsyncServiceHandler.ashx");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].action, "getServerTime");
    EXPECT_EQ(received[0].contentType, "application/x-www-form-urlencoded; charset=utf-8");
    // Each Chinese character becomes the three bytes of its UTF-8 form, the space becomes %20 and
    // not a plus sign, and the & and = inside the value become %26 and %3D.
    EXPECT_EQ(received[0].body, "limit=15&name=%E5%BC%A0%20%E4%B8%89%26x%3D1");
}

TEST_F(HTTPClientTest, CompressedAnswerArrivesDecompressed)
{
    auto request = HTTPRequest::create(m_server.url("/text"));
    run(request);
    // The header stays as the server sent it although the body is handed over inflated, so a
    // caller must not take the header as a sign that it still has to decompress.
    EXPECT_FALSE(request->responseHeaders().get("Content-Encoding").empty()) << "the server compressed it";
    EXPECT_TRUE(request->responseData() == LoopbackServer::longText());
}

TEST_F(HTTPClientTest, MultipartBodyIsReadByTheServerWithEitherContentType)
{
    // The contents try to mislead a parser: a zero byte, which ends a C string, and a line that
    // begins like the boundary without being the whole of it. The explicit length of 28 keeps the
    // inner zero byte and takes in the literal's closing one.
    std::string photo("\xFF\xD8\0\r\n--0xKhTmLbOuNdArY\r\nend", 28);
    // With an empty type the request makes up its own boundary. With a given one the body has to
    // be written with the boundary named there, or the server could not split it.
    for (std::string contentType : { std::string(), std::string("multipart/form-data; boundary=0xKhTmLbOuNdArY-OBJECT-STORE") }) {
        auto request = HTTPFormRequest::create(m_server.url("/upload"));
        request->setPostContentType(contentType);
        request->addPostValue("formTplId", "F1");
        request->setData(photo, "a.jpg");
        Trace trace;
        trace.attachProgress(request);
        trace.attach(request);
        m_client->start(request);
        ASSERT_TRUE(waitFor([&] { return trace.ended; }));
        EXPECT_EQ(trace.events.back(), "completion");

        auto received = m_server.received("/upload").back();
        if (!contentType.empty())
            EXPECT_EQ(received.contentType, contentType);
        else
            EXPECT_EQ(received.contentType.rfind("multipart/form-data; charset=utf-8; boundary=0xKhTmLbOuNdArY-", 0), 0u);
        // Has to stop the test here, since the subscripts below would quietly create an empty part
        // under a missing name.
        ASSERT_EQ(received.parts.count("file"), 1u) << contentType;
        EXPECT_EQ(received.parts["file"].fileName, "a.jpg");
        EXPECT_EQ(received.parts["file"].contentType, "application/octet-stream");
        EXPECT_EQ(received.parts["file"].content, photo);
        EXPECT_EQ(received.parts["formTplId"].content, "F1");
        EXPECT_EQ(trace.bodyLength, request->postBody().first.size());
        // The increments add up to the body exactly, so a progress bar fed by them reaches its end
        // without passing it.
        EXPECT_EQ(trace.bytesSent, request->postBody().first.size());
    }
}

// Three kinds of request are tried, plain, download and form post, since each has to carry the
// cookies that the login set.
TEST_F(HTTPClientTest, CookiesAreSentWithEveryRequestAndKeptForTheNextClient)
{
    run(HTTPRequest::create(m_server.url("/login")));
    auto plain = HTTPRequest::create(m_server.url("/whoami"));
    run(plain);
    EXPECT_NE(plain->responseData().find("session=abc123"), std::string::npos) << plain->responseData();
    EXPECT_NE(plain->responseData().find("remember=yes"), std::string::npos) << plain->responseData();

    auto download = HTTPRequest::create(m_server.url("/whoami"));
    download->setDownloadDestinationPath((m_directory / "who.txt").string());
    run(download);
    EXPECT_NE(readFile(m_directory / "who.txt").find("session=abc123"), std::string::npos);

    auto post = HTTPFormRequest::create(m_server.url("/upload"));
    run(post);
    EXPECT_NE(m_server.received("/upload").back().cookie.find("session=abc123"), std::string::npos);

    // A new client on the same jar, as after a restart of the application.
    m_client = std::make_unique<HTTPClient>(cookieJar());
    // The new client was constructed while the old one still existed, because the assignment
    // destroys the old one last. Both cookies have to reach it all the same.
    auto later = HTTPRequest::create(m_server.url("/whoami"));
    run(later);
    EXPECT_NE(later->responseData().find("session=abc123"), std::string::npos) << later->responseData();
    EXPECT_NE(later->responseData().find("remember=yes"), std::string::npos) << later->responseData();

    // Another jar holds other cookies.
    m_client->setCookieJarPath((m_directory / "other").string());
    // The path was changed on a running client, so the cookies already in use must be dropped
    // along with the old path; an empty answer shows that none was sent.
    auto stranger = HTTPRequest::create(m_server.url("/whoami"));
    run(stranger);
    EXPECT_EQ(stranger->responseData(), "");

    // A jar that never held a cookie is not written as the client stops; the first one was.
    m_client.reset();
    EXPECT_FALSE(fs::exists(m_directory / "other"));
    EXPECT_TRUE(fs::exists(cookieJar()));
}

TEST_F(HTTPClientTest, RedirectIsHandedBackNotFollowed)
{
    auto request = HTTPFormRequest::create(m_server.url("/redirect"));
    auto getRequest = HTTPRequest::create(m_server.url("/redirect"));
    // The cast gives both elements one type, which the braced list needs; the loop then covers a
    // POST and a GET.
    for (auto& redirect : { static_cast<HTTPRequest::Pointer>(request), getRequest }) {
        HTTPHeaders seen;
        Trace trace;
        trace.attach(redirect);
        // Set after attach because it takes the place of attach's own headers block; it therefore
        // has to record the "headers" event itself.
        redirect->setHeadersReceivedBlock([&](const HTTPRequest::Pointer&, const HTTPHeaders& headers) { seen = headers, trace.events.push_back("headers"); });
        m_client->start(redirect);
        ASSERT_TRUE(waitFor([&] { return trace.ended; }));
        EXPECT_EQ(trace.events, (std::vector<std::string> { "started", "headers", "redirected", "completion" }));
        EXPECT_EQ(seen.get("location"), "/target");
        EXPECT_EQ(redirect->responseStatusCode(), 302);
    }
    // The 302 ends the request as an ordinary completion, and going on to the new address is left
    // to the caller.
    EXPECT_EQ(m_server.hits("/target"), 0u);
}

TEST_F(HTTPClientTest, TimedOutAttemptsAreRetriedUpToTheRetryCount)
{
    // The attempts expected are one plus the retries if all of them are held, or one more than the
    // held ones if an answer comes sooner.
    struct Case {
        int slowAttempts;
        int retries;
        std::string outcome;
        size_t attempts;
        // Held attempts wait for a minute, so any time-out ends them; an attempt that must be
        // answered gets one long enough for a loaded machine.
        double timeOutSeconds;
    };
    for (auto testCase : { Case { 10, 2, failed(HTTPError::Code::TimedOut), 3, 0.3 }, Case { 1, 2, "completion", 2, 5 },
             Case { 10, 0, failed(HTTPError::Code::TimedOut), 1, 0.3 } }) {
        size_t before = m_server.hits("/slow");
        // The server counts its hits over the whole test, so the limit is set relative to them. In
        // the second case three hits have gone before and the limit is 3 + 1 = 4: hit 4 is held,
        // hit 5 is answered, which makes two attempts.
        m_server.setSlowAttempts(static_cast<int>(before) + testCase.slowAttempts);
        auto request = HTTPRequest::create(m_server.url("/slow"));
        request->setTimeOutSeconds(testCase.timeOutSeconds);
        request->setNumberOfTimesToRetryOnTimeout(testCase.retries);
        auto trace = run(request);
        EXPECT_EQ(trace.events.back(), testCase.outcome) << testCase.slowAttempts << "/" << testCase.retries;
        EXPECT_EQ(m_server.hits("/slow") - before, testCase.attempts) << testCase.slowAttempts << "/" << testCase.retries;
        EXPECT_EQ(std::count(trace.events.begin(), trace.events.end(), "started"), 1) << "a retry is no new start";
    }
}

TEST_F(HTTPClientTest, CancelledDownloadKeepsItsPartialFileAndTheNextOneResumesIt)
{
    auto destination = m_directory / "Attachments" / "F" / "I" / "big.bin";
    auto temporary = m_directory / "Temp" / "F" / "I" / "big.bin";
    auto makeRequest = [&] {
        auto request = HTTPRequest::create(m_server.url("/file"));
        request->setDownloadDestinationPath(destination.string());
        request->setTemporaryFileDownloadPath(temporary.string());
        request->setAllowResumeForFileDownloads(true);
        return request;
    };
    // Until its gate is opened the server stops /file at this point, so the cancel below meets a
    // transfer that is neither finished nor about to finish.
    const uint64_t half = LoopbackServer::fileSize / 2;

    auto first = makeRequest();
    Trace firstTrace;
    firstTrace.attach(first);
    firstTrace.attachProgress(first);
    m_client->start(first);
    ASSERT_TRUE(waitFor([&] { return firstTrace.totalReceived() >= half; }));
    first->cancel();
    EXPECT_TRUE(first->isCancelled());
    // cancel() marks the request at once, but its failure arrives through the run loop. The files
    // are looked at after that.
    ASSERT_TRUE(waitFor([&] { return firstTrace.ended; }));
    EXPECT_EQ(firstTrace.events.back(), failed(HTTPError::Code::Cancelled));
    // Every byte reported to the caller is in the partial file after the cancel; a shorter file
    // would make the resumed request ask from the wrong place.
    EXPECT_EQ(fs::file_size(temporary), half);
    EXPECT_FALSE(fs::exists(destination));
    // Opened after the first request has ended, so the second gets the rest of the file without a
    // stop.
    m_server.openGate();

    auto second = makeRequest();
    Trace secondTrace;
    secondTrace.attachProgress(second);
    secondTrace.attach(second);
    m_client->start(second);
    ASSERT_TRUE(waitFor([&] { return secondTrace.ended; }));
    EXPECT_EQ(secondTrace.events.back(), "completion");
    EXPECT_EQ(m_server.received("/file").back().range, "bytes=" + std::to_string(half) + "-");
    EXPECT_EQ(second->responseStatusCode(), 206);
    // In a 206 answer the length is that of the part, here the missing half, and not that of the
    // file.
    EXPECT_EQ(second->responseHeaders().get("Content-Length"), std::to_string(LoopbackServer::fileSize - half));
    ASSERT_FALSE(secondTrace.bytesReceived.empty());
    EXPECT_GT(secondTrace.bytesReceived.front(), half) << "the first report counts the partial file too";
    // The half already on disk is part of the first report, so the sum is the full size although
    // only half of it crossed the network this time.
    EXPECT_EQ(secondTrace.totalReceived(), LoopbackServer::fileSize);
    EXPECT_TRUE(readFile(destination) == LoopbackServer::fileContent());
    EXPECT_FALSE(fs::exists(temporary));
}

TEST_F(HTTPClientTest, ErrorAnswersAndBadAddresses)
{
    // An answer of any status is the answer of a plain request; its caller judges the status.
    auto page = HTTPRequest::create(m_server.url("/status/500"));
    EXPECT_EQ(run(page).events.back(), "completion");
    EXPECT_EQ(page->responseStatusCode(), 500);
    EXPECT_EQ(page->responseData(), "<html>error 500</html>");

    // A download into a file fails instead, and the error page touches neither file.
    auto destination = m_directory / "d" / "x.jpg";
    auto temporary = m_directory / "t" / "x.jpg";
    fs::create_directories(temporary.parent_path());
    // A partial file is put there to show that a 404 neither appends its page to it nor discards
    // it.
    std::ofstream(temporary) << "partial";
    auto download = HTTPRequest::create(m_server.url("/status/404"));
    download->setDownloadDestinationPath(destination.string());
    download->setTemporaryFileDownloadPath(temporary.string());
    download->setAllowResumeForFileDownloads(true);
    EXPECT_EQ(run(download).events.back(), failed(HTTPError::Code::BadStatus));
    EXPECT_EQ(download->responseStatusCode(), 404);
    EXPECT_NE(download->responseData().find("404</html>"), std::string::npos) << "the error page is kept for the caller";
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_EQ(readFile(temporary), "partial");

    struct Case {
        std::string url;
        HTTPError::Code code;
    };
    // The first three addresses are refused as requests: an empty one, a scheme other than HTTP,
    // and text that is no address. The last is well formed and gets as far as connecting, where
    // nothing is expected to listen on port 1.
    for (auto& testCase : { Case { "", HTTPError::Code::InvalidRequest }, Case { "file:///etc/passwd", HTTPError::Code::InvalidRequest },
             Case { "not an address", HTTPError::Code::InvalidRequest }, Case { "http://127.0.0.1:1/", HTTPError::Code::ConnectionFailure } }) {
        auto request = HTTPRequest::create(testCase.url);
        auto trace = run(request);
        EXPECT_EQ(trace.events.back(), failed(testCase.code)) << testCase.url;
        EXPECT_FALSE(request->error()->message.empty());
    }
}

// libcurl is a module loaded with a client's first request. Where it cannot be loaded, every
// request still ends at its caller's failure, with the reason, and sends nothing; once it can be
// loaded, the same client sends.
TEST_F(HTTPClientTest, WithoutTheNetworkLibraryEveryRequestFailsToItsCaller)
{
    // The destructor restores the name on every way out of the block below, including an ASSERT
    // that returns early, so later tests can load the library again.
    struct ModuleName {
        ModuleName() { CurlLibrary::setModuleNameForTesting("qx_no_such_network_library"); }
        ~ModuleName() { CurlLibrary::setModuleNameForTesting({}); }
    };
    auto destination = m_directory / "file.bin";
    auto post = HTTPFormRequest::create(m_server.url("/BPMService/BPMAsyncServiceHandler.ashx?action=getServerTime"));
    post->addPostValue("limit", "15");
    auto download = HTTPRequest::create(m_server.url("/file"));
    download->setDownloadDestinationPath(destination.string());
    {
        ModuleName missing;
        // Both go to the client that the rest of the test uses, so the failed load must not leave
        // it unable to send later.
        for (auto& request : { static_cast<HTTPRequest::Pointer>(post), download }) {
            auto trace = run(request);
            // The failure is the only event: without the library not even the started block is
            // called.
            EXPECT_EQ(trace.events, (std::vector<std::string> { failed(HTTPError::Code::ConnectionFailure) })) << request->url();
            ASSERT_TRUE(request->error());
            EXPECT_NE(request->error()->message.find("The network library could not be loaded: "), std::string::npos) << request->error()->message;
            EXPECT_NE(request->error()->message.find("qx_no_such_network_library"), std::string::npos) << request->error()->message;
        }
        EXPECT_EQ(m_client->operationCount(), 0u);
        EXPECT_FALSE(fs::exists(destination));
        EXPECT_TRUE(m_server.received("/BPMService/BPMAsyncServiceHandler.ashx").empty());
        EXPECT_EQ(m_server.hits("/file"), 0);
    }

    auto again = HTTPFormRequest::create(m_server.url("/BPMService/BPMAsyncServiceHandler.ashx?action=getServerTime"));
    EXPECT_EQ(run(again).events, (std::vector<std::string> { "started", "headers", "completion" }));
    // Still one after a request that succeeded, so the post that failed earlier was not kept and
    // sent once the library could be loaded.
    EXPECT_EQ(m_server.received("/BPMService/BPMAsyncServiceHandler.ashx").size(), 1u);
}

TEST_F(HTTPClientTest, CancelAllReachesEveryCallerOnce)
{
    // Sized before anything is attached, because the blocks keep the addresses of the elements and
    // a growing vector would move them.
    std::vector<Trace> traces(4);
    std::vector<HTTPRequest::Pointer> requests;
    for (size_t i = 0; i < traces.size(); ++i) {
        auto request = i == 3 ? static_cast<HTTPRequest::Pointer>(HTTPFormRequest::create(m_server.url("/hang"))) : HTTPRequest::create(m_server.url("/hang"));
        traces[i].attach(request);
        requests.push_back(request);
        m_client->start(request);
    }
    // Set after start on purpose of the check below: the setting still counts when the cancel
    // comes, not just when the request is handed in.
    requests[2]->setSilentWhenCancelled(true);
    EXPECT_EQ(m_client->operationCount(), 4u);
    // Waits until the server has seen all four, so the cancel strikes requests under way and not
    // ones about to be sent.
    ASSERT_TRUE(waitFor([&] { return m_server.hits("/hang") == 4; }));

    m_client->cancelAllRequests();
    // The count drops to zero within the call itself, before the run loop has delivered any of the
    // failures.
    EXPECT_EQ(m_client->operationCount(), 0u);
    m_server.openGate();
    // Half a second with the gate open gives late answers and second failures the chance to show
    // up in the traces.
    RunLoop::main().runFor(0.5);

    for (size_t i = 0; i < traces.size(); ++i) {
        EXPECT_TRUE(requests[i]->isCancelled());
        if (i == 2)
            EXPECT_EQ(traces[i].events, (std::vector<std::string> { "started" })) << "a silent request hears nothing";
        else
            EXPECT_EQ(traces[i].events, (std::vector<std::string> { "started", failed(HTTPError::Code::Cancelled) })) << i;
    }
}

// Cancels from inside the data block, while further chunks may already be queued for the main run
// loop. The plain cancel still delivers the failure; the other form takes the blocks away first,
// so that not even the failure is heard.
TEST_F(HTTPClientTest, NoCallbackFollowsACancel)
{
    for (bool silently : { false, true }) {
        auto request = HTTPRequest::create(m_server.url("/file"));
        Trace trace;
        trace.attach(request);
        int chunks = 0;
        request->setDataReceivedBlock([&](const HTTPRequest::Pointer& handed, std::string_view) {
            ++chunks;
            if (chunks == 1)
                silently ? handed->clearCallbacksAndCancel() : handed->cancel();
        });
        m_client->start(request);
        // Waits for a chunk and not for the trace to end, since the silent variant never sets
        // ended.
        ASSERT_TRUE(waitFor([&] { return chunks > 0; }));
        m_server.openGate();
        RunLoop::main().runFor(0.5);
        EXPECT_EQ(chunks, 1) << "chunks already on their way are dropped";
        if (silently)
            EXPECT_EQ(trace.events, (std::vector<std::string> { "started", "headers" }));
        else
            EXPECT_EQ(trace.events, (std::vector<std::string> { "started", "headers", failed(HTTPError::Code::Cancelled) }));
        EXPECT_TRUE(request->responseData().empty()) << "a streamed body is not kept";
    }
}

// Every case asks for the bytes after its partial file, and the answer decides what becomes of
// that file. With 11 stale bytes the request says bytes=11-; a 200 brings the whole file and
// replaces them, while a 206 that begins elsewhere is refused and leaves them as they were.
TEST_F(HTTPClientTest, ResumedDownloadTrustsOnlyAnAnswerThatContinuesThePartialFile)
{
    struct Case {
        std::string path;
        std::string partial;
        int status;
        std::string outcome;
        bool destinationHoldsFile;
        bool partialKept;
    };
    const std::string content = LoopbackServer::fileContent();
    // The first two both get a 416. A partial file exactly as long as the real one has nothing
    // left to fetch and becomes the finished file; one with 7 surplus bytes cannot be a beginning
    // of it, so it fails and is removed, and a later attempt starts anew.
    for (auto& testCase : {
             Case { "/refuse-range", content, 416, "completion", true, false },
             Case { "/refuse-range", content + "surplus", 416, failed(HTTPError::Code::BadStatus), false, false },
             Case { "/ignore-range", "stale bytes", 200, "completion", true, false },
             Case { "/wrong-range", "stale bytes", 206, failed(HTTPError::Code::BadStatus), false, true },
         }) {
        auto destination = m_directory / "done" / "f.bin";
        auto temporary = m_directory / "part" / "f.bin";
        fs::remove_all(m_directory / "done");
        fs::create_directories(temporary.parent_path());
        // Opening for writing truncates the file, so what the previous case left there does not
        // carry over.
        std::ofstream(temporary, std::ios::binary) << testCase.partial;

        auto request = HTTPRequest::create(m_server.url(testCase.path));
        request->setDownloadDestinationPath(destination.string());
        request->setTemporaryFileDownloadPath(temporary.string());
        request->setAllowResumeForFileDownloads(true);
        EXPECT_EQ(run(request).events.back(), testCase.outcome) << testCase.partial.size();
        EXPECT_EQ(m_server.received(testCase.path).back().range, "bytes=" + std::to_string(testCase.partial.size()) + "-");
        EXPECT_EQ(request->responseStatusCode(), testCase.status);
        // Both conditions are folded into one value, so a destination that exists with the wrong
        // bytes counts as not holding the file.
        EXPECT_EQ(fs::exists(destination) && readFile(destination) == content, testCase.destinationHoldsFile);
        EXPECT_EQ(fs::exists(temporary) && readFile(temporary) == testCase.partial, testCase.partialKept) << testCase.path;
    }
}

// The gate stays closed, so the first attempt stops at half the file until the 0.3 s run out; the
// retry then asks for the second half and gets it. No temporary path is given here, and resuming
// works without one.
TEST_F(HTTPClientTest, DownloadThatStallsIsRetriedFromItsPartialFile)
{
    auto destination = m_directory / "stalled.bin";
    auto request = HTTPRequest::create(m_server.url("/file"));
    request->setDownloadDestinationPath(destination.string());
    request->setAllowResumeForFileDownloads(true);
    request->setTimeOutSeconds(0.3);
    request->setNumberOfTimesToRetryOnTimeout(1);
    Trace progress;
    progress.attachProgress(request);
    auto events = run(request).events;

    // Each attempt has headers of its own, hence two of them, but the request starts once.
    EXPECT_EQ(events, (std::vector<std::string> { "started", "headers", "headers", "completion" }));
    // Unlike a new request, a retry must not report the partial file again: half and half make the
    // full size, where a second count of the first half would give one and a half times that.
    EXPECT_EQ(progress.totalReceived(), LoopbackServer::fileSize) << "the retry reports only the bytes it adds";
    auto received = m_server.received("/file");
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].range, "bytes=" + std::to_string(LoopbackServer::fileSize / 2) + "-");
    EXPECT_TRUE(readFile(destination) == LoopbackServer::fileContent());
}

// A burst of requests to one host runs six at a time; the rest wait in order and all complete,
// a waiting request that is cancelled never reaches the server, and another host has places of
// its own.
TEST_F(HTTPClientTest, RequestsToOneHostRunAtMostSixAtOnce)
{
    constexpr int burst = 10;
    // Given its full size at once, as the blocks hold on to the addresses of the elements.
    std::vector<Trace> traces(burst);
    std::vector<HTTPRequest::Pointer> requests;
    for (int i = 0; i < burst; ++i) {
        auto request = HTTPRequest::create(m_server.url("/held"));
        traces[i].attach(request);
        requests.push_back(request);
        m_client->start(request);
    }
    // Six of the ten are held by the server, which leaves four waiting in the client.
    ASSERT_TRUE(waitFor([&] { return m_server.heldNow() == 6; }));
    // Time for any request beyond the limit to arrive if it were let through.
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(m_server.heldNow(), 6);

    // A waiting request cancelled leaves the queue without reaching the server.
    requests.back()->cancel();

    // The same server under another name is another host.
    std::string otherHost = m_server.url("/held");
    otherHost.replace(otherHost.find("127.0.0.1"), 9, "localhost");
    Trace other = {};
    auto otherRequest = HTTPRequest::create(otherHost);
    other.attach(otherRequest);
    m_client->start(otherRequest);
    // Six from the burst and this one make seven, reached while four places in the queue had just
    // become three.
    EXPECT_TRUE(waitFor([&] { return m_server.heldNow() == 7; })) << "the other host's request is not held back";

    m_server.openGate();
    ASSERT_TRUE(waitFor([&] {
        for (auto& trace : traces) {
            // A cancelled request counts as ended too, since its failure sets the flag; otherwise
            // this would wait for the last one in vain.
            if (!trace.ended)
                return false;
        }
        return other.ended;
    }));
    for (int i = 0; i + 1 < burst; ++i) {
        EXPECT_EQ(traces[i].events, (std::vector<std::string> { "started", "headers", "completion" })) << i;
        EXPECT_FALSE(requests[i]->hasResponseJSON()) << "nothing parsed that was not asked for";
    }
    // A request that is waiting for a place has already reported its start, so "started" does not
    // mean that the server has seen it.
    EXPECT_EQ(traces.back().events, (std::vector<std::string> { "started", failed(HTTPError::Code::Cancelled) }));
    EXPECT_EQ(m_server.hits("/held"), static_cast<size_t>(burst - 1 + 1)) << "nine of the burst and the other host's";
    // Checked after the gate was opened as well: as places became free, the waiting requests moved
    // up without ever passing six for the one host and one for the other.
    EXPECT_EQ(m_server.mostHeldAtOnce(), 7);
}

// A request that asks for it gets its answer parsed on the network thread; streamed and
// downloaded bodies are left alone, and a body that is not JSON parses to none.
TEST_F(HTTPClientTest, JSONAnswerArrivesParsed)
{
    // Opened at the start because /held is used further down for its JSON body and should answer
    // at once.
    m_server.openGate();
    auto request = HTTPFormRequest::create(m_server.url("/BPMService/BPMAsyncServiceHandler.ashx?action=test"));
    request->setParsesJSONAnswer(true);
    Value seenInCompletion;
    Trace trace;
    trace.attach(request);
    request->setCompletionBlock([&](const HTTPRequest::Pointer& finished) {
        // Read inside the block to show that the parsed value is there by the time the caller
        // hears of the completion.
        seenInCompletion = finished->responseJSON();
        trace.ended = true;
    });
    m_client->start(request);
    ASSERT_TRUE(waitFor([&] { return trace.ended; }));
    EXPECT_TRUE(request->hasResponseJSON());
    EXPECT_EQ(seenInCompletion, Value::fromJSON(request->responseData()));
    EXPECT_TRUE(seenInCompletion.get("dto").get("success").asBool());

    auto text = HTTPRequest::create(m_server.url("/text"));
    text->setParsesJSONAnswer(true);
    run(text);
    // True although the text is not JSON: the flag tells that the parsing was done, and the value
    // being none tells how it ended.
    EXPECT_TRUE(text->hasResponseJSON());
    EXPECT_TRUE(text->responseJSON().isNone()) << "a body that is not JSON";
    EXPECT_FALSE(text->responseData().empty());

    auto streamed = HTTPRequest::create(m_server.url("/held"));
    streamed->setParsesJSONAnswer(true);
    std::string chunks;
    streamed->setDataReceivedBlock([&](const HTTPRequest::Pointer&, std::string_view chunk) { chunks += chunk; });
    run(streamed);
    EXPECT_FALSE(streamed->hasResponseJSON()) << "a streamed body is the caller's";
    // The chunks put together do form a JSON dictionary, so it was the streaming and not the
    // content that kept the answer from being parsed.
    EXPECT_TRUE(Value::fromJSON(chunks).isDictionary());

    auto download = HTTPRequest::create(m_server.url("/held"));
    download->setParsesJSONAnswer(true);
    download->setDownloadDestinationPath((m_directory / "held.json").string());
    run(download);
    EXPECT_FALSE(download->hasResponseJSON()) << "a downloaded body is a file";
    EXPECT_TRUE(fs::exists(m_directory / "held.json"));
}

TEST_F(HTTPClientTest, AnswersKeptInMemoryAreBoundedAfterInflating)
{
    // The limit is counted in bytes after inflating; 1 << 20 is 1048576.
    struct Case {
        const char* path;
        uint64_t limit;
        bool streamed;
        std::string outcome;
    };
    // An endless answer and a gzip answer of a few kilobytes that inflates past the limit both fail
    // without growing; the same answers streamed to the caller are the caller's to bound.
    for (auto c : { Case { "/endless", 1 << 20, false, failed(HTTPError::Code::AnswerTooLarge) },
             Case { "/bomb", 1 << 20, false, failed(HTTPError::Code::AnswerTooLarge) },
             Case { "/bomb", LoopbackServer::bombBytes, false, "completion" },
             Case { "/bomb", 1 << 20, true, "completion" } }) {
        SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.limit));
        auto request = HTTPRequest::create(m_server.url(c.path));
        request->setMaximumAnswerBytes(c.limit);
        uint64_t streamedBytes = 0;
        Trace trace;
        trace.attach(request);
        if (c.streamed)
            request->setDataReceivedBlock([&](const HTTPRequest::Pointer&, std::string_view chunk) { streamedBytes += chunk.size(); });
        m_client->start(request);
        // Allows two minutes in place of the usual ten seconds, as inflating the large answer can
        // take long on a busy machine.
        ASSERT_TRUE(waitFor([&] { return trace.ended; }, 120));
        EXPECT_EQ(trace.events.back(), c.outcome);
        // Holds for the failed requests too: what is kept up to the failure never exceeds the
        // limit.
        EXPECT_LE(request->responseData().size(), c.limit);
        if (c.streamed) {
            EXPECT_EQ(streamedBytes, LoopbackServer::bombBytes);
        }
    }
}

// The drip keeps sending a little, so the time-out of 0.5 s between bytes starts over again and
// again and would not end the request. The overall limit of one second runs from the start
// regardless of what arrives.
TEST_F(HTTPClientTest, OverallDeadlineEndsADripThatKeepsTheTimeOutAlive)
{
    auto request = HTTPRequest::create(m_server.url("/drip"));
    request->setTimeOutSeconds(0.5);
    // Two retries are allowed so that the single hit counted below proves something: a time-out of
    // the other kind would have led to further attempts.
    request->setNumberOfTimesToRetryOnTimeout(2);
    request->setOverallTimeOutSeconds(1);
    auto started = std::chrono::steady_clock::now();
    auto trace = run(request);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(trace.events.back(), failed(HTTPError::Code::TimedOut));
    EXPECT_EQ(m_server.hits("/drip"), 1u) << "the deadline leaves no attempt to retry";
    // Far more than the one second that is set, so a slow machine does not fail the test.
    EXPECT_LT(seconds, 30) << "ended by the overall deadline, not by the drip";

    // A download below its minimum speed fails the same way, however long its deadline.
    auto download = HTTPRequest::create(m_server.url("/drip"));
    download->setDownloadDestinationPath((m_directory / "dripped").string());
    // Thirty seconds is longer than run() waits, and no overall limit is set here, so the time-out
    // that is reported has to come from the minimum speed.
    download->setTimeOutSeconds(30);
    download->setMinimumSpeed(1000, 1);
    EXPECT_EQ(run(download).events.back(), failed(HTTPError::Code::TimedOut));
    EXPECT_FALSE(fs::exists(m_directory / "dripped"));
}

// A time-out does not tell whether the server acted on the request, so one that must not happen
// twice has to give up its retries, even where a retry count is set.
TEST_F(HTTPClientTest, RequestSentOnceIsNeverRetried)
{
    struct Case {
        bool sendsOnce;
        size_t attempts;
    };
    for (auto c : { Case { false, 3 }, Case { true, 1 } }) {
        size_t before = m_server.hits("/slow");
        // Ten held attempts are more than the three that can be made, so no attempt is answered in
        // either case.
        m_server.setSlowAttempts(static_cast<int>(before) + 10);
        auto request = HTTPRequest::create(m_server.url("/slow"));
        request->setTimeOutSeconds(0.3);
        request->setNumberOfTimesToRetryOnTimeout(2);
        request->setSendsOnce(c.sendsOnce);
        EXPECT_EQ(run(request).events.back(), failed(HTTPError::Code::TimedOut));
        EXPECT_EQ(m_server.hits("/slow") - before, c.attempts) << c.sendsOnce;
    }
}

// The bandwidth figure adds up what every download received within the last few seconds.
TEST_F(HTTPClientTest, BandwidthCountsTheBytesOfTheLastSecondsOfAllDownloads)
{
    // Installed after the client was created, so the client has to ask for the current clock when
    // it measures and cannot keep the one it began with.
    auto clock = std::make_shared<VirtualClock>();
    Clock::setCurrent(clock);
    // With no download yet the figure is zero.
    EXPECT_EQ(m_client->averageBandwidthUsedPerSecond(), 0u);
    m_server.openGate();
    uint64_t total = 0;
    for (const char* name : { "a.bin", "b.bin" }) {
        auto request = HTTPRequest::create(m_server.url("/file"));
        request->setDownloadDestinationPath((m_directory / name).string());
        Trace trace;
        trace.attachProgress(request);
        trace.attach(request);
        m_client->start(request);
        ASSERT_TRUE(waitFor([&] { return trace.ended; }));
        total += trace.totalReceived();
    }
    ASSERT_EQ(total, 2 * LoopbackServer::fileSize);
    // The clock stood still: everything arrived within the shortest span, a second.
    EXPECT_EQ(m_client->averageBandwidthUsedPerSecond(), total);
    clock->setNow(clock->now() + 4);
    // The same bytes are now spread over four seconds. With a total of 2 * fileSize that comes to
    // half a file per second.
    EXPECT_EQ(m_client->averageBandwidthUsedPerSecond(), total / 4);
    clock->setNow(clock->now() + HTTPClient::bandwidthWindowSeconds);
    // A full window later the samples lie outside it and the figure returns to zero, not to an
    // ever smaller average.
    EXPECT_EQ(m_client->averageBandwidthUsedPerSecond(), 0u);
}

// A download is finished only when the file on disk is as long as the server declared and is the
// part that was asked for; anything else is a failure that lists nothing as done and keeps what
// came for a resume where the server takes ranges.
TEST_F(HTTPClientTest, DownloadFinishesOnlyWhenWhole)
{
    // Short enough to send as one prepared answer. The ranges below follow from it: its last byte
    // is number 602, so the rest after 100 bytes is 100-602 and has 503 bytes.
    const std::string content = LoopbackServer::fileContent().substr(0, 603);
    // partialAfter is compared for the failing cases and finished for the completed ones; the
    // field that does not apply is left empty.
    struct Case {
        const char* name;
        std::string partial;
        std::string answer;
        std::string outcome;
        std::string partialAfter;
        // The finished file's bytes.
        std::string finished;
    };
    const std::string failedIncomplete = failed(HTTPError::Code::Incomplete);
    const std::string failedBadStatus = failed(HTTPError::Code::BadStatus);
    const std::string failedConnection = failed(HTTPError::Code::ConnectionFailure);
    // Two kinds of failure are told apart. A body that ends early is Incomplete and its bytes are
    // kept: 301 of 603 stay on disk, and in the last case 100 + 503 = 603 of a declared 900. A
    // part with the wrong bounds is BadStatus and adds nothing: bytes 100-199 of 603 would leave
    // the file short, and bytes 0-602 do not continue a file of 100.
    const Case cases[] = {
        { "whole", "", rawAnswer("200 OK", { "Content-Length: 603" }, content), "completion", "", content },
        { "an empty file", "", rawAnswer("200 OK", { "Content-Length: 0" }, ""), "completion", "", "" },
        { "short body", "", rawAnswer("200 OK", { "Content-Length: 603" }, content.substr(0, 301)), failedIncomplete, content.substr(0, 301) },
        { "a part when none was asked for", "", rawAnswer("206 Partial Content", { "Content-Range: bytes 0-99/603", "Content-Length: 100" }, content.substr(0, 100)),
            failedBadStatus, "" },
        { "a part that stops short of the end", content.substr(0, 100),
            rawAnswer("206 Partial Content", { "Content-Range: bytes 100-199/603", "Content-Length: 100" }, content.substr(100, 100)), failedBadStatus,
            content.substr(0, 100) },
        { "a part from elsewhere", content.substr(0, 100), rawAnswer("206 Partial Content", { "Content-Range: bytes 0-602/603", "Content-Length: 603" }, content),
            failedBadStatus, content.substr(0, 100) },
        { "the rest", content.substr(0, 100), rawAnswer("206 Partial Content", { "Content-Range: bytes 100-602/603", "Content-Length: 503" }, content.substr(100)),
            "completion", "", content },
        { "the rest of a file declared longer than what comes", content.substr(0, 100),
            rawAnswer("206 Partial Content", { "Content-Range: bytes 100-899/900" }, content.substr(100)), failedIncomplete, content },
    };
    // A download left at its temporary path for its caller to move ends the same way, the whole file
    // staying where it was written.
    for (bool leftAtTemporaryPath : { false, true }) {
        for (auto& testCase : cases) {
            SCOPED_TRACE(std::string(testCase.name) + (leftAtTemporaryPath ? ", left at the temporary path" : ""));
            RawAnswerServer server(testCase.answer);
            startWithPartialFile(testCase.partial);
            // The locals carry the names of the fixture's methods and hide them, hence the
            // explicit this.
            const auto destination = this->destination();
            const auto temporary = this->temporary();
            auto request = resumableDownload(server.url("/f.bin"));
            request->setLeavesFileAtTemporaryPath(leftAtTemporaryPath);
            EXPECT_EQ(run(request).events.back(), testCase.outcome);
            bool whole = testCase.outcome == "completion";
            EXPECT_EQ(fs::exists(destination), whole && !leftAtTemporaryPath);
            // The finished bytes are the same in both modes; what differs is the path where they
            // end up, and the destination must not exist in the second.
            auto finishedAt = leftAtTemporaryPath ? temporary : destination;
            if (whole) {
                ASSERT_TRUE(fs::exists(finishedAt));
                EXPECT_TRUE(readFile(finishedAt) == testCase.finished);
            } else
                EXPECT_EQ(fs::exists(temporary) ? readFile(temporary) : std::string(), testCase.partialAfter);
            if (whole && !leftAtTemporaryPath) {
                EXPECT_FALSE(fs::exists(temporary));
            }
        }
    }
}

// Where the caller knows the file's length, an answer that cannot be the file (another length
// announced, a part of unknown or other total, a page in place of a file, more bytes than the file
// has) fails before it touches the partial file, and nothing is finished.
TEST_F(HTTPClientTest, DownloadIsWholeOnlyAtTheFilesOwnLength)
{
    // The same 603 bytes as in the test before, but now the request is told the length and can
    // refuse answers that are consistent in themselves.
    const std::string content = LoopbackServer::fileContent().substr(0, 603);
    // In its case the page is padded with spaces to 603 bytes, so its length gives nothing away
    // and the content type has to.
    const std::string page = "<html><body>Session expired</body></html>";
    const std::string notTheFile = failed(HTTPError::Code::NotTheFile);
    const std::string head = content.substr(0, 100);
    struct Case {
        const char* name;
        std::string partial;
        std::string answer;
        std::string outcome;
        std::string partialAfter;
    };
    // The first answer announces 301 bytes and sends 301, which is complete by its own account and
    // wrong only against the expected 603. The one without a length cannot be judged by its
    // headers: it sends 603 + 7 = 610 bytes and is caught by counting, after which nothing of it
    // remains. The last two show that a correct answer still passes, with or without an announced
    // length.
    for (auto& testCase : {
             Case { "half the length announced, then closed", "", rawAnswer("200 OK", { "Content-Length: 301" }, content.substr(0, 301)), notTheFile, "" },
             Case { "half the length announced over a partial file", head, rawAnswer("200 OK", { "Content-Length: 301" }, content.substr(0, 301)),
                 notTheFile, head },
             Case { "a page of the file's length", head,
                 rawAnswer("200 OK", { "Content-Type: text/html; charset=utf-8", "Content-Length: 603" }, page + std::string(603 - page.size(), ' ')),
                 notTheFile, head },
             Case { "a part of unknown total", head,
                 rawAnswer("206 Partial Content", { "Content-Range: bytes 100-199/*", "Content-Length: 100" }, content.substr(100, 100)), notTheFile, head },
             Case { "a part of another file's total", head,
                 rawAnswer("206 Partial Content", { "Content-Range: bytes 100-199/200", "Content-Length: 100" }, content.substr(100, 100)), notTheFile, head },
             Case { "more bytes than the file has, no length announced", "", rawAnswer("200 OK", {}, content + "surplus"), notTheFile, "" },
             Case { "the whole file, no length announced", "", rawAnswer("200 OK", {}, content), "completion", "" },
             Case { "the rest", head, rawAnswer("206 Partial Content", { "Content-Range: bytes 100-602/603", "Content-Length: 503" }, content.substr(100)),
                 "completion", "" },
         }) {
        SCOPED_TRACE(testCase.name);
        RawAnswerServer server(testCase.answer);
        startWithPartialFile(testCase.partial);
        const auto destination = this->destination();
        const auto temporary = this->temporary();
        auto request = resumableDownload(server.url("/f.bin"));
        // The length and the refusal of pages are separate settings, and the cases need both of
        // them.
        request->setExpectedFileSize(603);
        request->setRefusesPageAnswers(true);
        EXPECT_EQ(run(request).events.back(), testCase.outcome);
        bool whole = testCase.outcome == "completion";
        EXPECT_EQ(fs::exists(destination), whole);
        if (whole) {
            EXPECT_TRUE(readFile(destination) == content);
        }
        EXPECT_EQ(fs::exists(temporary) ? readFile(temporary) : std::string(), testCase.partialAfter);
    }
}

// Two downloads of one partial file never write it together: while one holds it, another fails as
// busy and leaves it alone; the first ends with the whole file.
TEST_F(HTTPClientTest, OnePartialFileIsWrittenByOneDownloadAtATime)
{
    // The known beginning of the file makes any foreign write visible, and its 1000 bytes show up
    // again in the range that the third download asks for.
    startWithPartialFile(LoopbackServer::fileContent().substr(0, 1000));
    auto download = [&](const std::string& path) { return resumableDownload(m_server.url(path)); };
    auto first = download("/hang");
    Trace firstTrace;
    firstTrace.attach(first);
    m_client->start(first);
    // Once the server has seen the request, the first download has taken hold of the partial file.
    // Starting the second any earlier would leave open which of them got it.
    ASSERT_TRUE(waitFor([&] { return m_server.hits("/hang") == 1; }));
    auto second = download("/file");
    EXPECT_EQ(run(second).events.back(), failed(HTTPError::Code::FileBusy));
    EXPECT_EQ(m_server.hits("/file"), 0u) << "nothing asked while the file is busy";
    EXPECT_EQ(readFile(temporary()), LoopbackServer::fileContent().substr(0, 1000));
    first->cancel();
    // The third download relies on this wait: when the failure is delivered, the partial file has
    // been let go.
    ASSERT_TRUE(waitFor([&] { return firstTrace.ended; }));
    auto third = download("/file");
    EXPECT_EQ(run(third).events.back(), "completion");
    // The range starts at the 1000 bytes laid down at the beginning, so neither the cancelled
    // download nor the busy one added or removed any.
    EXPECT_EQ(m_server.received("/file").back().range, "bytes=1000-");
    EXPECT_TRUE(readFile(destination()) == LoopbackServer::fileContent());
}

// A partial file that is a link to a file elsewhere is neither resumed nor appended to: the link is
// replaced by the download's own file.
TEST_F(HTTPClientTest, PartialFileThatIsALinkIsReplacedNotAppendedTo)
{
    // Places the documents folder inside the test's own, so the link lies within it and its target
    // outside.
    FileSystem::setDocumentsDirectory((m_directory / "Documents").string());
    auto outside = m_directory / "outside.txt";
    std::ofstream(outside, std::ios::binary) << "someone else's file";
    auto temporary = m_directory / "Documents" / "Temp" / "f.bin";
    auto destination = m_directory / "Documents" / "Attachments" / "f.bin";
    fs::create_directories(temporary.parent_path());
    // The linked file has 19 bytes. Going by the size seen through the link, the request would ask
    // for bytes=19- and append the rest of the download to that file.
    fs::create_symlink(outside, temporary);

    auto request = HTTPRequest::create(m_server.url("/file"));
    request->setDownloadDestinationPath(destination.string());
    request->setTemporaryFileDownloadPath(temporary.string());
    request->setAllowResumeForFileDownloads(true);
    m_server.openGate();
    EXPECT_EQ(run(request).events.back(), "completion");
    // The setting is global to the process, so it is put back as soon as the download is over,
    // ahead of the checks.
    FileSystem::setDocumentsDirectory({});
    EXPECT_EQ(m_server.received("/file").back().range, "") << "no range from the size of the linked file";
    EXPECT_EQ(readFile(outside), "someone else's file");
    EXPECT_TRUE(readFile(destination) == LoopbackServer::fileContent());
}

// A program that the process starts while the client's connections are open holds none of them (the
// web pages' processes are started so): a connection the client closes ends, and no other program
// writes on the client's session.
TEST_F(HTTPClientTest, ProgramsStartedWhileConnectionsAreOpenHoldNoneOfThem)
{
    run(HTTPRequest::create(m_server.url("/text")));
    std::string address = m_server.url("");
    // The address ends in the port, so the text after its last colon is the number.
    int serverPort = std::stoi(address.substr(address.rfind(':') + 1));
    // The client's kept-alive connection: the socket of this process whose other end is the server.
    std::set<std::string> clientSockets;
    for (auto& entry : fs::directory_iterator("/proc/self/fd")) {
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        int fd = std::stoi(entry.path().filename().string());
        // For a descriptor that is no connected socket getpeername fails and the entry is passed
        // over. The server's end of the connection has the client's port as its peer, so it is not
        // taken for the client's.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET && ntohs(peer.sin_port) == serverPort)
            clientSockets.insert(fs::read_symlink(entry.path()).string());
    }
    // Without an open connection the comparison at the end would have nothing to compare and would
    // pass without proof.
    ASSERT_FALSE(clientSockets.empty()) << "the client kept no connection open";

    // A program that waits on its input until the test closes it.
    int input[2];
    // Both ends close on exec, so the child does not inherit the writing end. If it did, its input
    // would never end and waitpid would block for good.
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard input does not carry the close-on-exec flag, so this one end
    // survives into the started program.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    // The argument list takes pointers to writable characters, which a string literal does not
    // give.
    char program[] = "cat";
    char* arguments[] = { program, nullptr };
    pid_t child = -1;
    int spawned = ::posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ASSERT_EQ(spawned, 0);
    // Has to be read while the child still waits on its input; once that is closed it ends and its
    // descriptor folder is gone.
    std::set<std::string> childSockets = socketsHeldBy(std::to_string(child));
    ::close(input[1]);
    ::waitpid(child, nullptr, 0);
    for (auto& socket : clientSockets)
        EXPECT_EQ(childSockets.count(socket), 0u) << "the started program holds the client's connection " << socket;
}

// A download cancelled before the network thread set it up makes no folders, so a caller that
// cancels and then deletes them (clearing the download queue) finds them gone; one that runs makes them.
TEST_F(HTTPClientTest, CancelledDownloadMakesNoFoldersWhenItIsSetUpLate)
{
    // The transfer is driven directly here, without a client, because the moment between queueing
    // and setting up cannot be hit reliably from outside.
    const QXCurlFunctions* curl = CurlLibrary::functions();
    ASSERT_TRUE(curl) << CurlLibrary::loadError();
    for (int state : { HTTPTransferSpec::Cancelled, HTTPTransferSpec::Running }) {
        SCOPED_TRACE(state);
        // Each pass starts without the folder, so its existence afterwards is the work of this
        // begin() alone.
        fs::remove_all(m_directory / "Temp");
        HTTPTransferSpec spec;
        spec.id = 1;
        spec.url = m_server.url("/file");
        spec.temporaryPath = (m_directory / "Temp" / "F" / "I" / "f.bin.partial").string();
        spec.destinationPath = (m_directory / "Temp" / "F" / "I" / "f.bin").string();
        // Shared and atomic, because the side that cancels and the side that sets up the transfer
        // look at the same value from different threads.
        spec.runState = std::make_shared<std::atomic<int>>(state);
        HTTPTransfer transfer(*curl, spec, nullptr, [](HTTPTransferEvent&&) {});
        HTTPError error;
        bool began = transfer.begin(error);
        EXPECT_EQ(began, state == HTTPTransferSpec::Running);
        // Compares the folder with begin()'s own answer: refused means that nothing was made,
        // begun means that the folders are there.
        EXPECT_EQ(fs::exists(m_directory / "Temp"), began);
        if (!began) {
            EXPECT_EQ(error.code, HTTPError::Code::Cancelled);
        }
        // The spec still shares the value that the transfer was given, so a state changed for the
        // time of making the folders and not restored would show here.
        EXPECT_EQ(spec.runState->load(), state) << "the state is handed back after the folders are made";
    }
}
