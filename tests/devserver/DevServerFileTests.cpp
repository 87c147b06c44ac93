#include "DevServerTestSupport.h"

#include "devserver/DemoFiles.h"

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using devserver::DemoFiles;

constexpr const char* travelFormId = "wf-form-expense";
constexpr const char* travelInstanceId = "e8198948-702b-55f6-9429-161547ef9629";
constexpr const char* salesFormId = "fd9f16f2-f097-5a67-8414-237fb2a90896";
constexpr const char* salesInstanceId = "3de953ab-ff71-584b-adf7-371b5e818df6";

// The width of a baseline or progressive JPEG, from its frame header.
int jpegWidth(const std::string& bytes)
{
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        auto marker = static_cast<unsigned char>(bytes[i + 1]);
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2))
            return (static_cast<unsigned char>(bytes[i + 7]) << 8) | static_cast<unsigned char>(bytes[i + 8]);
    }
    return 0;
}

class DevServerFileTest : public DevServerTest {
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    }

    void TearDown() override
    {
        m_server.setDownloadRateLimit(std::nullopt);
        m_server.setIgnoreRanges(false);
        m_server.setContentLengthLie(0);
        DevServerTest::TearDown();
    }

    Json attachmentsOf(const char* formId, const char* instanceId)
    {
        return action("getFileAttachments", { { "formTplId", formId }, { "instanceId", instanceId }, { "conditionField", "附件" } })["dto"]["data"];
    }

    // The path of the file's address, from the redirect.
    std::string filePath(const std::string& action, Fields fields)
    {
        auto result = post(actionPath, action, fields);
        EXPECT_TRUE(result && result->status == 302);
        if (!result)
            return {};
        std::string location = result->get_header_value("Location");
        return location.substr(m_server.baseUrl().size());
    }

    // Every byte that comes back for a GET of the path on a connection of its own until the server
    // closes it, headers included: what an HTTP client would stop reading at the announced length.
    std::string rawAnswer(const std::string& path)
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_server.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval wait { 30, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::string answer;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
            for (auto& [name, value] : cookieHeaders())
                request += name + ": " + value + "\r\n";
            request += "\r\n";
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            char buffer[4096];
            for (ssize_t count; (count = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                answer.append(buffer, static_cast<size_t>(count));
        }
        ::close(fd);
        return answer;
    }
};

TEST_F(DevServerFileTest, DemonstrationAttachmentsOfEveryKindDownloadWithTheirLengths)
{
    Json files = attachmentsOf(travelFormId, travelInstanceId);
    ASSERT_EQ(files.size(), 11u);
    struct Kind {
        const char* extension;
        std::string magic;
    };
    std::vector<Kind> kinds { { ".pdf", "%PDF-" }, { ".docx", "PK\x03\x04" }, { ".xlsx", "PK\x03\x04" }, { ".pptx", "PK\x03\x04" }, { ".txt", "" },
        { ".jpg", "\xFF\xD8\xFF" }, { ".png", "\x89PNG" }, { ".gif", "GIF89a" }, { ".mp4", std::string("\0\0\0", 3) }, { ".zip", "PK\x03\x04" } };
    std::set<std::string> seen;
    for (auto& file : files) {
        std::string name = file["FileName"];
        SCOPED_TRACE(name);
        auto body = get(filePath("downloadFileAttachments", { { "formTplId", travelFormId }, { "fileId", file["Id"] } }));
        ASSERT_TRUE(body);
        EXPECT_EQ(body->status, 200);
        EXPECT_EQ(body->body.size(), file["FileLength"].get<size_t>());
        for (auto& kind : kinds) {
            if (name.ends_with(kind.extension)) {
                seen.insert(kind.extension);
                EXPECT_EQ(body->body.substr(0, kind.magic.size()), kind.magic);
            }
        }
    }
    EXPECT_EQ(seen.size(), kinds.size());
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const Json& file) {
        std::string name = file["FileName"];
        return name.find(' ') != std::string::npos && name.find("销售") != std::string::npos;
    }));
}

// A text file's answer names the charset its bytes are in, where the server can tell, and otherwise
// none: never UTF-8 for bytes that are not. The table goes through the static pages of a copy of the
// data folder; the copy's attachment file, in GB18030, shows the attachment road reads its bytes too.
TEST_F(DevServerFileTest, ATextFileNamesTheCharsetItsBytesAreIn)
{
    const std::string national = "\xD7\xA1\xCB\xDE\xD0\xEB\xD6\xAA"; // 住宿须知 in GB18030
    struct Case {
        const char* name;
        std::string bytes;
        const char* contentType;
    } cases[] = {
        { "utf-8.txt", "住宿须知", "text/plain; charset=utf-8" },
        { "utf-8-with-mark.txt", "\xEF\xBB\xBF住宿须知", "text/plain; charset=utf-8" },
        { "ascii.txt", "Check-in 14:00", "text/plain; charset=utf-8" },
        { "utf-16-little-endian.txt", std::string("\xFF\xFE\x4F\x4F\xBF\x5B", 6), "text/plain; charset=utf-16" },
        { "utf-16-big-endian.txt", std::string("\xFE\xFF\x4F\x4F\x5B\xBF", 6), "text/plain; charset=utf-16" },
        { "gb18030.txt", national, "text/plain" },
        { "utf-8-cut.txt", std::string("住宿须知").substr(0, 10), "text/plain" },
        { "surrogate.txt", "\xED\xA0\x80", "text/plain" },
        { "overlong.txt", "\xC0\xAF", "text/plain" },
    };
    auto folder = std::filesystem::temp_directory_path() / ("qx-devserver-charsets-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::copy(devserver::DevServer::defaultDataDirectory(), folder, std::filesystem::copy_options::recursive);
    for (auto& test : cases)
        std::ofstream(folder / "pages" / test.name, std::ios::binary) << test.bytes;
    std::ofstream(folder / "files" / "meeting-notes.txt", std::ios::binary | std::ios::trunc) << national;

    // The shipped file is UTF-8.
    auto shipped = get(filePath("downloadFileAttachments", { { "formTplId", travelFormId }, { "fileId", "14a1bfbc-1a26-543f-a732-00de8ac2b3ea" } }));
    ASSERT_TRUE(shipped);
    EXPECT_EQ(shipped->get_header_value("Content-Type"), "text/plain; charset=utf-8");

    devserver::DevServer copy(folder.string());
    std::string error;
    ASSERT_TRUE(copy.start(0, &error)) << error;
    m_client = std::make_unique<httplib::Client>(copy.baseUrl());
    m_client->set_read_timeout(120);
    m_cookie.clear();
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    for (auto& test : cases) {
        auto page = get(std::string("/pages/") + test.name);
        ASSERT_TRUE(page) << test.name;
        EXPECT_EQ(page->status, 200) << test.name;
        EXPECT_EQ(page->body, test.bytes) << test.name;
        EXPECT_EQ(page->get_header_value("Content-Type"), test.contentType) << test.name;
    }
    auto redirect = post(actionPath, "downloadFileAttachments", { { "formTplId", travelFormId }, { "fileId", "14a1bfbc-1a26-543f-a732-00de8ac2b3ea" } });
    ASSERT_TRUE(redirect && redirect->status == 302);
    auto file = get(redirect->get_header_value("Location").substr(copy.baseUrl().size()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, national);
    EXPECT_EQ(file->get_header_value("Content-Type"), "text/plain");
    m_client.reset();
    copy.stop();
    std::filesystem::remove_all(folder);
}

// A file is served under any name its attachment holds, control characters among them, as the
// redirect to it writes the name (percent-encoded). (Names with a line feed or a carriage return
// were answered 404.)
TEST_F(DevServerFileTest, AFileIsServedWhateverItsNameHolds)
{
    Json files = attachmentsOf(travelFormId, travelInstanceId);
    ASSERT_FALSE(files.empty());
    std::string path = filePath("downloadFileAttachments", { { "formTplId", travelFormId }, { "fileId", files[0]["Id"] } });
    ASSERT_FALSE(path.empty());
    std::string folder = path.substr(0, path.rfind('/') + 1);
    auto whole = get(path);
    ASSERT_TRUE(whole && whole->status == 200);
    for (const char* name : { "行%0A尾.txt", "回%0D车.txt", "%0D%0A.txt", "esc%1B.txt", "bel%07.txt", "plain.txt" }) {
        SCOPED_TRACE(name);
        auto body = get(folder + name);
        ASSERT_TRUE(body);
        EXPECT_EQ(body->status, 200);
        EXPECT_EQ(body->body, whole->body);
    }
}

// The path an address leads to as clients send it: its steps of "." and ".." are taken as moves
// within the path before the request goes out.
std::string pathAsSent(const std::string& path)
{
    std::vector<std::string> steps;
    size_t at = 1;
    for (;;) {
        size_t end = path.find('/', at);
        std::string step = path.substr(at, end == std::string::npos ? std::string::npos : end - at);
        bool last = end == std::string::npos;
        if (step == "..") {
            if (!steps.empty())
                steps.pop_back();
            if (last)
                steps.emplace_back();
        } else if (step == ".") {
            if (last)
                steps.emplace_back();
        } else {
            steps.push_back(step);
        }
        if (last)
            break;
        at = end + 1;
    }
    std::string sent;
    for (auto& step : steps)
        sent += "/" + step;
    return sent;
}

// A file is served under any name it is stored with, one of dots alone among them: the address the
// server hands out keeps the name as the file's own step, which no client takes for a move within
// the path. (A portrait named ".." led to "/BPMService/Files/", the step before it lost.)
TEST_F(DevServerFileTest, AFileOfAnyStoredNameIsServedAtTheAddressHandedOut)
{
    for (const char* name : { "..", ".", "...", "a..b", "%2E%2E" }) {
        SCOPED_TRACE(name);
        std::string bytes = std::string("portrait named ") + name;
        httplib::MultipartFormDataItems parts { { "file", bytes, name, "image/png" } };
        auto uploaded = m_client->Post((std::string(actionPath) + "?action=uploadUserHeadImage").c_str(), cookieHeaders(), parts);
        ASSERT_TRUE(uploaded && uploaded->status == 200);
        ASSERT_TRUE(parsed(uploaded)["dto"]["success"].get<bool>()) << uploaded->body;
        Json portrait = action("getUserHeadImage", { { "userId", "626e5d46-04ea-5c63-a530-2b98e96739fd" } })["dto"]["data"];
        ASSERT_EQ(portrait.value("FileName", ""), name);
        // The HTTP library's client decodes the Location header it hands over; the answer's link is
        // the same address as it was sent.
        auto redirect = post(actionPath, "downloadFileAttachments", { { "formTplId", portrait["FormId"] }, { "fileId", portrait["Id"] } });
        ASSERT_TRUE(redirect && redirect->status == 302);
        std::string link = redirect->body.substr(redirect->body.find("href=\"") + 6);
        link = link.substr(0, link.find('"'));
        ASSERT_EQ(link.rfind(m_server.baseUrl(), 0), 0u) << link;
        std::string path = link.substr(m_server.baseUrl().size());
        auto file = get(pathAsSent(path));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->status, 200) << path;
        EXPECT_EQ(file->body, bytes);
    }
}

TEST_F(DevServerFileTest, TheLargeFileIsGeneratedAndServedInRanges)
{
    Json files = attachmentsOf(salesFormId, salesInstanceId);
    ASSERT_EQ(files.size(), 1u);
    uint64_t size = files[0]["FileLength"];
    EXPECT_GE(size, 256ull * 1024 * 1024);
    std::string path = filePath("downloadFileAttachments", { { "formTplId", salesFormId }, { "fileId", files[0]["Id"] } });
    uint64_t from = size - 1000;
    auto tail = get(path, { { "Range", "bytes=" + std::to_string(from) + "-" } });
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->status, 206);
    EXPECT_EQ(tail->get_header_value("Content-Range"), "bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
    std::string expected(1000, '\0');
    DemoFiles::largeFileBytes(from, expected.data(), expected.size());
    EXPECT_TRUE(tail->body == expected);
    // Any piece of the file is the same piece of the whole.
    std::string whole(64, '\0');
    DemoFiles::largeFileBytes(from - 13, whole.data(), whole.size());
    EXPECT_EQ(whole.substr(13, 20), expected.substr(0, 20));

    auto beyond = get(path, { { "Range", "bytes=" + std::to_string(size) + "-" } });
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->status, 416);
    EXPECT_EQ(beyond->get_header_value("Content-Range"), "bytes */" + std::to_string(size));
}

// Ranges are served as they lie in the answer, a file or a page: a last byte past the end stands for
// the end, several ranges come as parts of their own; ranges that overlap (200 of the whole file
// would announce it 200 times over) and one that starts past the end are refused.
TEST_F(DevServerFileTest, RangesAreServedWithinTheAnswerAndOverlapsAreRefused)
{
    Json files = attachmentsOf(travelFormId, travelInstanceId);
    auto pdf = std::find_if(files.begin(), files.end(), [](const Json& file) { return file["FileName"] == "差旅行程单.pdf"; });
    ASSERT_NE(pdf, files.end());
    std::pair<const char*, std::string> targets[] = {
        { "a file", filePath("downloadFileAttachments", { { "formTplId", travelFormId }, { "fileId", (*pdf)["Id"] } }) },
        { "a page", "/pages/about.html" },
    };
    for (auto& [what, path] : targets) {
        SCOPED_TRACE(what);
        auto whole = get(path);
        ASSERT_TRUE(whole);
        const std::string bytes = whole->body;
        const size_t size = bytes.size();
        ASSERT_GT(size, 200u);
        std::string total = "/" + std::to_string(size);
        std::string wholeFileRanges = "bytes=0-";
        for (int i = 1; i < 200; ++i)
            wholeFileRanges += ",0-";

        struct Case {
            const char* name;
            std::string range;
            int status;
            // The parts served, first and last byte each.
            std::vector<std::pair<size_t, size_t>> parts;
        } cases[] = {
            { "a last byte past the end", "bytes=0-99999999", 206, { { 0, size - 1 } } },
            { "a suffix longer than the answer", "bytes=-99999999", 206, { { 0, size - 1 } } },
            { "the last ten bytes", "bytes=-10", 206, { { size - 10, size - 1 } } },
            { "two ranges apart", "bytes=0-9,20-29", 206, { { 0, 9 }, { 20, 29 } } },
            { "two ranges side by side", "bytes=100-109,90-99", 206, { { 100, 109 }, { 90, 99 } } },
            { "200 ranges of the whole answer", wholeFileRanges, 416, {} },
            { "two ranges that overlap", "bytes=0-99,50-149", 416, {} },
            { "a range inside another", "bytes=0-,10-19", 416, {} },
            { "a range past the end beside one within", "bytes=0-9," + std::to_string(size) + "-", 416, {} },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto answer = get(path, { { "Range", c.range } });
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, c.status);
            if (c.status == 416) {
                EXPECT_EQ(answer->get_header_value("Content-Range"), "bytes */" + std::to_string(size));
                continue;
            }
            EXPECT_EQ(answer->get_header_value("Content-Length"), std::to_string(answer->body.size()));
            if (c.parts.size() == 1) {
                auto [first, last] = c.parts[0];
                EXPECT_EQ(answer->get_header_value("Content-Range"), "bytes " + std::to_string(first) + "-" + std::to_string(last) + total);
                EXPECT_TRUE(answer->body == bytes.substr(first, last - first + 1));
                continue;
            }
            // Each part, in the order asked, with its own range and bytes.
            size_t at = 0;
            for (auto [first, last] : c.parts) {
                std::string header = "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + total + "\r\n\r\n";
                at = answer->body.find(header, at);
                ASSERT_NE(at, std::string::npos) << header;
                at += header.size();
                EXPECT_TRUE(answer->body.compare(at, last - first + 1, bytes, first, last - first + 1) == 0);
            }
        }
    }

    // The large file, whose bytes are computed as they go, is answered whole for several ranges.
    Json large = attachmentsOf(salesFormId, salesInstanceId);
    ASSERT_EQ(large.size(), 1u);
    std::string largePath = filePath("downloadFileAttachments", { { "formTplId", salesFormId }, { "fileId", large[0]["Id"] } });
    httplib::Headers headers { { "Range", "bytes=0-9,20-29" } };
    for (auto& header : cookieHeaders())
        headers.insert(header);
    int status = 0;
    std::string length;
    // Only the answer's head is read.
    m_client->Get(
        largePath, headers,
        [&](const httplib::Response& answer) {
            status = answer.status;
            length = answer.get_header_value("Content-Length");
            return false;
        },
        [](const char*, size_t) { return false; });
    EXPECT_EQ(status, 200);
    EXPECT_EQ(length, std::to_string(large[0]["FileLength"].get<uint64_t>()));
}

TEST_F(DevServerFileTest, ReducedPicturesArriveAsJpegOfTheAskedWidth)
{
    Json files = attachmentsOf(travelFormId, travelInstanceId);
    for (auto& file : files) {
        std::string name = file["FileName"];
        if (!name.ends_with(".png") && !name.ends_with(".jpg"))
            continue;
        SCOPED_TRACE(name);
        auto body = get(filePath("downloadFileAttachments", { { "formTplId", travelFormId }, { "fileId", file["Id"] }, { "p", "@120w" } }));
        ASSERT_TRUE(body);
        EXPECT_EQ(body->get_header_value("Content-Type"), "image/jpeg");
        EXPECT_EQ(jpegWidth(body->body), 120);
    }
}

TEST_F(DevServerFileTest, ArticleAttachmentsRedirectAndDelete)
{
    std::ifstream stream(devserver::DevServer::defaultDataDirectory() + "/attachments.json");
    Json stored = Json::parse(stream);
    std::string id;
    for (auto& attachment : stored) {
        if (attachment.value("ArticleId", "") == "news-1")
            id = attachment["Id"];
    }
    ASSERT_FALSE(id.empty());
    auto body = get(filePath("getAttachmentOfArticleById", { { "fileId", id } }));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->body.substr(0, 5), "%PDF-");
    // A form attachment is no article attachment.
    EXPECT_FALSE(action("getAttachmentOfArticleById", { { "fileId", "10001069-5a21-5c0a-81e5-4112832de813" } })["dto"]["success"].get<bool>());

    EXPECT_EQ(action("deleteAttachmentOfArticleById", { { "ids", id + "|unknown" } })["dto"]["data"], Json::array({ id }));
    EXPECT_FALSE(action("getAttachmentOfArticleById", { { "fileId", id } })["dto"]["success"].get<bool>());
}

TEST_F(DevServerFileTest, SwitchesSlowDownloadsIgnoreRangesAndMisstateLengths)
{
    Json files = attachmentsOf(travelFormId, travelInstanceId);
    Json notes;
    for (auto& file : files) {
        if (file["FileName"] == "住宿须知.txt")
            notes = file;
    }
    ASSERT_TRUE(notes.is_object());
    std::string path = filePath("downloadFileAttachments", { { "formTplId", travelFormId }, { "fileId", notes["Id"] } });
    size_t size = notes["FileLength"];
    auto whole = get(path);
    ASSERT_TRUE(whole);

    m_server.setIgnoreRanges(true);
    auto ignored = get(path, { { "Range", "bytes=10-" } });
    ASSERT_TRUE(ignored);
    EXPECT_EQ(ignored->status, 200);
    EXPECT_FALSE(ignored->has_header("Content-Range"));
    EXPECT_EQ(ignored->body, whole->body);
    m_server.setIgnoreRanges(false);

    // A fifth of the file a second: the whole takes about five seconds; half a second brings little.
    m_server.setDownloadRateLimit(size / 5);
    auto started = std::chrono::steady_clock::now();
    auto slow = get(path, { { "Range", "bytes=0-" + std::to_string(size / 10 - 1) } });
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->body, whole->body.substr(0, size / 10));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    m_server.setDownloadRateLimit(std::nullopt);

    // Fewer bytes than announced end with a closed connection; a length that leaves the file's last
    // 100 bytes out ends the answer there, with nothing after it on the connection.
    m_server.setContentLengthLie(100);
    auto shortAnswer = get(path);
    EXPECT_TRUE(!shortAnswer || shortAnswer->body.size() < size + 100);
    m_server.setContentLengthLie(-100);
    auto longAnswer = get(path);
    ASSERT_TRUE(longAnswer);
    EXPECT_EQ(longAnswer->get_header_value("Content-Length"), std::to_string(size - 100));
    std::string raw = rawAnswer(path);
    EXPECT_NE(raw.find("\r\nContent-Length: " + std::to_string(size - 100) + "\r\n"), std::string::npos) << raw.substr(0, 300);
    ASSERT_NE(raw.find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(raw.substr(raw.find("\r\n\r\n") + 4), whole->body.substr(0, size - 100));
}

// One attachment's file can be held: its answer stops after its first slice until it is let go, while
// the other files come whole, and once let go it ends with every byte.
TEST_F(DevServerFileTest, AHeldAttachmentWaitsAfterItsFirstSliceWhileOtherFilesComeWhole)
{
    Json held;
    Json other;
    for (auto& file : attachmentsOf(travelFormId, travelInstanceId)) {
        if (file["FileName"] == "住宿须知.txt")
            held = file;
        else if (file["FileName"] == "发票照片.png")
            other = file;
    }
    ASSERT_TRUE(held.is_object() && other.is_object());
    std::string heldPath = filePath("downloadFileAttachments", { { "formTplId", travelFormId }, { "fileId", held["Id"] } });
    std::string otherPath = filePath("downloadFileAttachments", { { "formTplId", travelFormId }, { "fileId", other["Id"] } });
    auto heldWhole = get(heldPath);
    ASSERT_TRUE(heldWhole && heldWhole->status == 200);

    // Slices of half the held file: unheld it would end in a tenth of a second, long before the other
    // file, which is many times larger, came at the same rate.
    m_server.setDownloadRateLimit(held["FileLength"].get<uint64_t>() * 10);
    const std::string heldId = held["Id"].get<std::string>();
    m_server.setDownloadHeld(heldId, true);
    auto heldAnswer = std::async(std::launch::async, [this, heldPath, cookies = cookieHeaders()] {
        httplib::Client client(m_server.baseUrl());
        client.set_read_timeout(120);
        return client.Get(heldPath.c_str(), cookies);
    });
    auto otherAnswer = get(otherPath);
    EXPECT_TRUE(otherAnswer && otherAnswer->status == 200 && otherAnswer->body.size() == other["FileLength"].get<size_t>());
    // Nothing can end the held answer before it is let go.
    EXPECT_EQ(heldAnswer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    m_server.setDownloadHeld(heldId, false);
    auto answer = heldAnswer.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, heldWhole->body);
}

} // namespace
