// The download tool as a user meets it: a run killed at some point of a download, then the same
// command again, which resumes from what the killed run left on disk; and two runs at once.

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"
#include "platform/base/PropertyList.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* priceFormId = "4c081e9f-624d-5936-bfaf-d0d0d14fe9f5";
constexpr const char* priceInstanceId = "c1c61e0e-e7c0-5698-9e5f-05d02f436988";
constexpr const char* priceFileName = "产品价格表.txt";
constexpr const char* position = "qxdemo/zhangwei/销售部-销售经理";
constexpr const char* expenseFormId = "wf-form-expense";
constexpr const char* expenseInstanceId = "e8198948-702b-55f6-9429-161547ef9629";

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A shell command run to its end under a file-size limit set in its process before it starts, as
// `ulimit -f` sets it, with what it wrote to standard output and standard error. A run ended by a
// signal has the status -1 and says which; one that could not be started has the status -1 and says
// why.
RunResult runWithFileSizeLimit(const std::string& command, rlim_t bytes)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return { -1, std::string("no pipe: ") + std::strerror(errno) };
    pid_t child = ::fork();
    if (child < 0) {
        int error = errno;
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return { -1, std::string("no process: ") + std::strerror(error) };
    }
    if (child == 0) {
        struct rlimit limit { bytes, bytes };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    RunResult result;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(count));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.output += "\n(ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    return result;
}

class DownloadToolTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(server.start(0, &error)) << error;
        root = fs::temp_directory_path() / ("qx-download-tool-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override
    {
        server.stop();
        fs::remove_all(root);
    }

    std::string command(const fs::path& documents, const std::string& form = priceFormId, const std::string& instance = priceInstanceId,
        const std::string& serverAddress = {}) const
    {
        return std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_DOWNLOAD_PROGRAM + "' --server "
            + (serverAddress.empty() ? server.baseUrl() : serverAddress) + " --tenant "
            + devserver::DevServer::demoTenant + " --user " + devserver::DevServer::demoUser + " --password " + devserver::DevServer::demoPassword
            + " --form " + form + " --instance " + instance + " --max 1 --documents '" + documents.string() + "'";
    }
    static fs::path filePath(const fs::path& documents, const char* folder, const std::string& form = priceFormId,
        const std::string& instance = priceInstanceId, const std::string& name = priceFileName)
    {
        return documents / position / folder / form / instance / name;
    }
    std::vector<std::string> fileRanges() const
    {
        std::vector<std::string> ranges;
        for (auto& request : server.requests()) {
            if (request.path.rfind("/BPMService/Files/", 0) == 0)
                ranges.push_back(request.header("Range"));
        }
        return ranges;
    }

    // A copy of the development server's data whose attachments the edit changed.
    fs::path editedData(const std::function<void(nlohmann::json& attachments)>& edit) const
    {
        auto folder = root / "data";
        fs::remove_all(folder);
        fs::copy(devserver::DevServer::defaultDataDirectory(), folder, fs::copy_options::recursive);
        auto attachments = nlohmann::json::parse(readAll(folder / "attachments.json"));
        edit(attachments);
        std::ofstream(folder / "attachments.json") << attachments.dump(2);
        return folder;
    }
    static nlohmann::json& attachmentNamed(nlohmann::json& attachments, const std::string& name)
    {
        for (auto& attachment : attachments) {
            if (attachment["FileName"] == name)
                return attachment;
        }
        throw std::runtime_error("no attachment " + name);
    }
    // The files of an instance's folder by name, with their bytes.
    static std::map<std::string, std::string> filesIn(const fs::path& folder)
    {
        std::map<std::string, std::string> files;
        for (auto& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = readAll(entry.path());
        return files;
    }

    devserver::DevServer server;
    fs::path root;
};

// A name of that many Chinese characters, past the file system's 255 bytes from 85 on.
std::string chineseName(size_t characters, const std::string& extension)
{
    std::string name;
    for (size_t index = 0; index < characters; ++index)
        name += index % 2 ? "单" : "报";
    return name + extension;
}

// The run is killed (SIGKILL, from inside, at a named point of the download); the same command run
// again resumes from the bytes on disk and ends with the whole file, byte for byte.
TEST_F(DownloadToolTest, ARunKilledAnywhereIsFinishedByTheNextFromTheBytesOnDisk)
{
    auto clean = root / "clean";
    auto reference = runCommand(command(clean));
    ASSERT_EQ(reference.status, 0) << reference.output;
    std::string whole = readAll(filePath(clean, "Attachments"));
    ASSERT_GT(whole.size(), 500000u);

    struct Case {
        const char* point;
        // What the killed run leaves in Temp, and the range the next run asks for.
        size_t leastOnDisk;
        size_t mostOnDisk;
    } cases[] = {
        { "before-first-byte", 0, 0 },
        { "middle", 1, whole.size() - 1 },
        { "after-last-byte", whole.size(), whole.size() },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.point);
        auto documents = root / c.point;
        auto killed = runCommand(std::string("QX_DOWNLOAD_KILL_AT=") + c.point + " " + command(documents));
        EXPECT_NE(killed.status, 0) << killed.output;
        EXPECT_EQ(killed.output.find("all 1 files"), std::string::npos) << killed.output;
        auto partial = filePath(documents, "Temp");
        ASSERT_TRUE(fs::exists(partial.string() + ".download")) << "the sidecar stays";
        size_t onDisk = fs::exists(partial) ? fs::file_size(partial) : 0;
        EXPECT_GE(onDisk, c.leastOnDisk);
        EXPECT_LE(onDisk, c.mostOnDisk);
        EXPECT_FALSE(fs::exists(filePath(documents, "Attachments")));

        server.clearRequests();
        auto resumed = runCommand(command(documents));
        EXPECT_EQ(resumed.status, 0) << resumed.output;
        EXPECT_NE(resumed.output.find(std::string(priceFileName) + " finished " + std::to_string(whole.size()) + "/" + std::to_string(whole.size())),
            std::string::npos) << resumed.output;
        EXPECT_TRUE(readAll(filePath(documents, "Attachments")) == whole);
        EXPECT_FALSE(fs::exists(partial));
        EXPECT_FALSE(fs::exists(partial.string() + ".download"));
        auto ranges = fileRanges();
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges[0], onDisk ? "bytes=" + std::to_string(onDisk) + "-" : std::string());
    }
}

// One folder has one writer: a second run into the Documents folder that a run is downloading into
// is refused at once, saying so, before it logs on or touches a file; the first run is never failed
// by it and ends with every file whole.
TEST_F(DownloadToolTest, ASecondRunIntoTheFolderIsRefusedAtOnceAndTheFirstFinishes)
{
    auto clean = root / "clean";
    ASSERT_EQ(runCommand(command(clean)).status, 0);
    std::string whole = readAll(filePath(clean, "Attachments"));

    auto documents = root / "both";
    // The first run's file stops after its first slice until the second run has ended, however slow
    // the machine.
    constexpr const char* priceAttachmentId = "3d79a28c-2351-5823-9348-92aa30a34c0b";
    server.setDownloadHeld(priceAttachmentId, true);
    FILE* first = ::popen((command(documents) + " 2>&1").c_str(), "r");
    ASSERT_TRUE(first);
    auto partial = filePath(documents, "Temp");
    auto started = std::chrono::steady_clock::now();
    while (!(fs::exists(partial) && fs::file_size(partial) > 0) && std::chrono::steady_clock::now() - started < std::chrono::seconds(120))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(partial));
    size_t logOns = server.requestsForAction("logOn").size();

    auto second = runCommand(command(documents));
    size_t logOnsAfterSecond = server.requestsForAction("logOn").size();
    server.setDownloadHeld(priceAttachmentId, false);
    std::string firstOutput;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, first)) > 0)
        firstOutput.append(buffer, count);
    int firstStatus = ::pclose(first);

    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_EQ(second.output, "another qxbpm-download run is downloading into " + documents.string() + "; run again once it has ended\n");
    EXPECT_EQ(logOnsAfterSecond, logOns) << "the second run never logs on";
    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstOutput;
    EXPECT_EQ(firstOutput.find("failed:"), std::string::npos) << firstOutput;
    EXPECT_TRUE(readAll(filePath(documents, "Attachments")) == whole);

    // The claim ends with its run: the next run into the folder finds the file there.
    auto third = runCommand(command(documents));
    EXPECT_EQ(third.status, 0) << third.output;
}

// Each file of the every-kind instance is listed with its size and ends with that many bytes.
TEST_F(DownloadToolTest, EveryFileOfAnInstanceShowsItsSizeAndEndsWithIt)
{
    auto documents = root / "kinds";
    const std::string form = "wf-form-expense";
    const std::string instance = "e8198948-702b-55f6-9429-161547ef9629";
    auto run = runCommand(command(documents, form, instance));
    ASSERT_EQ(run.status, 0) << run.output;
    size_t files = 0;
    for (auto& entry : fs::directory_iterator(documents / position / "Attachments" / form / instance)) {
        ++files;
        std::string name = entry.path().filename().string();
        std::string size = std::to_string(fs::file_size(entry.path()));
        EXPECT_NE(run.output.find(name + " finished " + size + "/" + size + "\n"), std::string::npos) << name << "\n" << run.output;
        // Known before the first byte, from the attachment record.
        bool listedWithSize = run.output.find(name + " waiting 0/" + size + "\n") != std::string::npos
            || run.output.find(name + " running 0/" + size + "\n") != std::string::npos;
        EXPECT_TRUE(listedWithSize) << name << "\n" << run.output;
    }
    EXPECT_EQ(files, 11u);
}

// Two attachments of one name are two files, a name past the file system's limit is stored under a
// shortened one, and a name full of terminal controls is printed escaped: every attachment is stored
// as itself at the first run and found so at the next, which fetches nothing.
TEST_F(DownloadToolTest, AttachmentsNamedAlikeTooLongOrHostileAreEachStoredAsThemselves)
{
    auto clean = root / "clean";
    auto reference = runCommand(command(clean, expenseFormId, expenseInstanceId));
    ASSERT_EQ(reference.status, 0) << reference.output;
    auto original = filesIn(clean / position / "Attachments" / expenseFormId / expenseInstanceId);
    ASSERT_EQ(original.size(), 11u);

    std::string longName = chineseName(90, ".xlsx");
    std::string hostile = "汇报\x1b]0;owned\x07\x1b[2K\xc2\x9b" "2J.pptx";
    auto data = editedData([&](nlohmann::json& attachments) {
        attachmentNamed(attachments, "报销说明.docx")["FileName"] = "差旅行程单.pdf";
        attachmentNamed(attachments, "费用明细.xlsx")["FileName"] = longName;
        attachmentNamed(attachments, "出差汇报.pptx")["FileName"] = hostile;
    });
    devserver::DevServer edited(data.string());
    std::string error;
    ASSERT_TRUE(edited.start(0, &error)) << error;
    auto documents = root / "edited";
    auto first = runCommand(command(documents, expenseFormId, expenseInstanceId, edited.baseUrl()));
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("all 11 files are in "), std::string::npos) << first.output;

    auto stored = filesIn(documents / position / "Attachments" / expenseFormId / expenseInstanceId);
    ASSERT_EQ(stored.size(), 11u);
    EXPECT_TRUE(stored["差旅行程单.pdf"] == original["差旅行程单.pdf"]);
    std::string docxName;
    std::string longStored;
    for (auto& [name, bytes] : stored) {
        if (name.starts_with("差旅行程单 (") && name.ends_with(").pdf"))
            docxName = name;
        if (name.ends_with(".xlsx") && name.starts_with("报单"))
            longStored = name;
    }
    ASSERT_FALSE(docxName.empty());
    EXPECT_TRUE(stored[docxName] == original["报销说明.docx"]);
    ASSERT_FALSE(longStored.empty());
    EXPECT_LE(longStored.size(), 255u);
    EXPECT_TRUE(stored[longStored] == original["费用明细.xlsx"]);
    // On disk its controls are written "%XX", so that a terminal listing the folder shows them too.
    EXPECT_TRUE(stored["汇报%1B]0;owned%07%1B[2K\xc2\x9b" "2J.pptx"] == original["出差汇报.pptx"]);
    EXPECT_NE(first.output.find("差旅行程单.pdf is kept as " + docxName + "\n"), std::string::npos) << first.output;
    // The second of the name's lines read as that name, as the screens show it.
    EXPECT_NE(first.output.find("\n" + docxName + " finished "), std::string::npos) << first.output;
    EXPECT_NE(first.output.find(longName + " is kept as " + longStored + "\n"), std::string::npos) << first.output;
    // The finished list holds each attachment once, by its id.
    auto list = qx::PropertyList::readFile((documents / position / "FinishPlist").string());
    std::set<std::string> ids;
    for (auto& record : list.items())
        ids.insert(record.get("remoteFileName").stringValue());
    EXPECT_EQ(ids.size(), 11u);
    EXPECT_EQ(list.count(), 11u);
    // The hostile name comes out escaped; none of its controls reaches the terminal.
    EXPECT_NE(first.output.find("汇报\\x1b]0;owned\\x07\\x1b[2K\\xc2\\x9b2J.pptx finished "), std::string::npos) << first.output;
    for (std::string control : { "\x1b", "\x07", "\xc2\x9b" })
        EXPECT_EQ(first.output.find(control), std::string::npos) << first.output;

    edited.clearRequests();
    auto second = runCommand(command(documents, expenseFormId, expenseInstanceId, edited.baseUrl()));
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("all 11 files are in "), std::string::npos) << second.output;
    for (auto& request : edited.requests())
        EXPECT_NE(request.path.rfind("/BPMService/Files/", 0), 0u) << "nothing is fetched again: " << request.path;
    EXPECT_TRUE(filesIn(documents / position / "Attachments" / expenseFormId / expenseInstanceId) == stored);
    edited.stop();
}

// The server's records name the form and instance folder the files go to, and the run names that
// folder, not the one the command line's ids would make (which does not exist). Control characters in
// those ids are escaped in the folder's name as in a file's ("%1B"), never written as raw bytes.
TEST_F(DownloadToolTest, TheRunNamesTheFolderTheFilesAreInWithItsControlCharactersEscaped)
{
    const std::string hostileInstance = "e8198948\x1b[2J\r\nother";
    nlohmann::json record = { { "Id", "3d79a28c-2351-5823-9348-92aa30a34c0b" }, { "FileName", priceFileName }, { "FormId", priceFormId },
        { "InstanceId", hostileInstance }, { "FieldName", "附件" }, { "Caption", "价格表" } };
    devserver::CannedAnswer list;
    list.target = "getFileAttachments";
    list.body = nlohmann::json { { "dto", { { "success", true }, { "data", nlohmann::json::array({ record }) } } } }.dump();
    server.setCannedAnswer(list);
    auto documents = root / "other-instance";
    auto run = runCommand(command(documents));
    ASSERT_EQ(run.status, 0) << run.output;
    auto folder = documents / position / "Attachments" / priceFormId / "e8198948%1B[2J%0D%0Aother";
    EXPECT_TRUE(fs::is_regular_file(folder / priceFileName)) << run.output;
    EXPECT_NE(run.output.find("all 1 files are in " + folder.string() + "\n"), std::string::npos) << run.output;
    for (auto& entry : fs::recursive_directory_iterator(documents)) {
        std::string name = entry.path().filename().string();
        EXPECT_EQ(std::count_if(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }), 0) << entry.path();
    }
}

// One file fails on a disk error (a folder stands where its partial file goes) while the others
// download: the run ends once they have, says which failed and why, and ends cleanly with the
// finished files listed (the tests run under AddressSanitizer: work left to the program's end
// read freed memory here).
TEST_F(DownloadToolTest, AFileThatFailsBesideFinishedOnesEndsTheRunCleanlyWithTheOthersListed)
{
    auto documents = root / "failing";
    ASSERT_TRUE(fs::create_directories(filePath(documents, "Temp", expenseFormId, expenseInstanceId, "差旅行程单.pdf")));
    auto run = runCommand(command(documents, expenseFormId, expenseInstanceId));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("failed: 差旅行程单.pdf: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("all 11"), std::string::npos) << run.output;
    auto list = qx::PropertyList::readFile((documents / position / "FinishPlist").string());
    EXPECT_EQ(list.count(), 10u) << run.output;
    for (auto& record : list.items())
        EXPECT_TRUE(fs::exists(filePath(documents, "Attachments", expenseFormId, expenseInstanceId, record.get("fileName").stringValue())));
}

// A file that fails says why, whatever step failed: the server's answer for its address (the
// session ended while the run went on: the server's "请登录", not the transfer's lack of an address),
// the request for its address that failed (its status, the connection dropped, an answer that is no
// JSON: not a server that named no address), also when a partial file asks for it again, or the
// move into its final place (not a bare "the download failed").
TEST_F(DownloadToolTest, AFailedFileSaysWhatMadeItFail)
{
    struct Case {
        const char* name;
        // Readies the folder and the server before the run.
        std::function<void(const fs::path& documents)> prepare;
        std::string says;
    } cases[] = {
        { "the session ended before the address was asked",
            [this](const fs::path&) { server.setFault(devserver::FaultKind::SessionRefused, { "downloadFileAttachments" }); },
            "the server named no address for the file: 请登录" },
        { "the request for the address failed",
            [this](const fs::path&) { server.setFault(devserver::FaultKind::ServerError, { "downloadFileAttachments" }); },
            "the request for the file's address failed: the server's answer could not be read (HTTP status 500)" },
        { "the request for the address was dropped",
            [this](const fs::path&) { server.setFault(devserver::FaultKind::DropConnection, { "downloadFileAttachments" }); },
            "the request for the file's address failed: the server closed the connection without answering" },
        { "the answer for the address is no JSON",
            [this](const fs::path&) {
                devserver::CannedAnswer page;
                page.target = "downloadFileAttachments";
                page.contentType = "text/html";
                page.body = "<html><body>Gateway</body></html>";
                server.setCannedAnswer(page);
            },
            "the request for the file's address failed: the server's answer could not be read\n" },
        // A partial file that a killed run fetched from another server asks this one for its address
        // again: that request's cause is told too, where "the server could not be asked" said none.
        { "the address of a partial file asked again was dropped",
            [this](const fs::path& documents) {
                devserver::DevServer other;
                std::string error;
                ASSERT_TRUE(other.start(0, &error)) << error;
                auto killed = runCommand(std::string("QX_DOWNLOAD_KILL_AT=middle ") + command(documents, priceFormId, priceInstanceId, other.baseUrl()));
                other.stop();
                ASSERT_TRUE(fs::exists(filePath(documents, "Temp").string() + ".download")) << killed.output;
                server.setFault(devserver::FaultKind::DropConnection, { "downloadFileAttachments" });
            },
            "the request for the file's address failed: the server closed the connection without answering\n" },
        { "a folder stands at the final place of the file",
            [](const fs::path& documents) { ASSERT_TRUE(fs::create_directories(filePath(documents, "Attachments") / "inside")); },
            "the finished file could not be kept: it could not be moved to " },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearFaults();
        server.clearCannedAnswers();
        auto documents = root / c.name;
        c.prepare(documents);
        auto run = runCommand(command(documents));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(std::string("failed: ") + priceFileName + ": " + c.says), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("the download failed"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("all 1 files"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(std::string(priceFileName) + ": the server named no address for the file\n"), std::string::npos) << run.output;
    }
}

// A run under a file-size limit (ulimit -f) is not ended by the signal: a file past the limit fails
// with a "failed:" line that names the cause, the files under it are kept, and the finished list is
// whole, written or left as it was; the next run without the limit finishes the rest.
TEST_F(DownloadToolTest, AFileSizeLimitFailsTheFilesPastItAndKeepsTheListWhole)
{
    auto clean = root / "clean";
    ASSERT_EQ(runCommand(command(clean, expenseFormId, expenseInstanceId)).status, 0);
    auto whole = filesIn(clean / position / "Attachments" / expenseFormId / expenseInstanceId);
    ASSERT_EQ(whole.size(), 11u);

    for (rlim_t limit : { rlim_t(10 * 1024), rlim_t(12 * 1024) }) {
        SCOPED_TRACE(limit);
        auto documents = root / ("limit-" + std::to_string(limit));
        auto limited = runWithFileSizeLimit(command(documents, expenseFormId, expenseInstanceId), limit);
        EXPECT_EQ(limited.status, 1) << limited.output;
        EXPECT_NE(limited.output.find("failed: "), std::string::npos) << limited.output;
        EXPECT_NE(limited.output.find("File too large"), std::string::npos) << limited.output;
        EXPECT_EQ(limited.output.find("AddressSanitizer"), std::string::npos) << limited.output;
        // Every file the run kept is whole, and every file the list names is there.
        auto kept = filesIn(documents / position / "Attachments" / expenseFormId / expenseInstanceId);
        for (auto& [name, bytes] : kept)
            EXPECT_TRUE(bytes == whole[name]) << name;
        auto listPath = documents / position / "FinishPlist";
        if (fs::exists(listPath)) {
            std::string list = readAll(listPath);
            EXPECT_TRUE(list.ends_with("</plist>\n")) << list;
            for (auto& record : qx::PropertyList::readFile(listPath.string()).items())
                EXPECT_TRUE(kept.contains(record.get("fileName").stringValue())) << record.get("fileName").stringValue();
        }

        auto again = runCommand(command(documents, expenseFormId, expenseInstanceId));
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_TRUE(filesIn(documents / position / "Attachments" / expenseFormId / expenseInstanceId) == whole);
    }
}

// A finished list that cannot be written (the disk is full: here the process may write no file past
// 4 KB, which the attachments are not and the list of twelve is) fails the run, saying so; the files
// keep their sidecars, so that the next run, with room, lists them.
TEST_F(DownloadToolTest, AFinishedListThatCannotBeWrittenFailsTheRun)
{
    constexpr const char* instance = "full-disk-instance";
    auto data = editedData([&](nlohmann::json& attachments) {
        for (int index = 0; index < 12; ++index) {
            attachments.push_back({ { "Id", "full-disk-" + std::to_string(index) }, { "FileName", "纪要" + std::to_string(index) + ".txt" },
                { "FormId", expenseFormId }, { "InstanceId", instance }, { "FieldName", "附件" }, { "Caption", "纪要" },
                { "CreateTime", "2026/12/02 09:00:00" }, { "CreatorName", "赵敏" }, { "File", "meeting-notes.txt" } });
        }
    });
    devserver::DevServer edited(data.string());
    std::string error;
    ASSERT_TRUE(edited.start(0, &error)) << error;
    auto documents = root / "full";
    auto full = runCommand("trap '' XFSZ; exec prlimit --fsize=4096 -- env " + command(documents, expenseFormId, instance, edited.baseUrl()));
    EXPECT_EQ(full.status, 1) << full.output;
    EXPECT_NE(full.output.find("failed: the list of finished files could not be written: "), std::string::npos) << full.output;
    EXPECT_EQ(full.output.find("all 12"), std::string::npos) << full.output;
    EXPECT_EQ(full.output.find("AddressSanitizer"), std::string::npos) << full.output;

    auto again = runCommand(command(documents, expenseFormId, instance, edited.baseUrl()));
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("all 12 files are in "), std::string::npos) << again.output;
    EXPECT_EQ(qx::PropertyList::readFile((documents / position / "FinishPlist").string()).count(), 12u);
    edited.stop();
}

// A FIFO where the run expects one of its files never holds it: the finished list, the cookies and
// a sidecar are set aside or replaced and the run succeeds; a FIFO in the partial file's place fails
// that file, saying why.
TEST_F(DownloadToolTest, AFifoInPlaceOfAnyOfItsFilesNeverHoldsTheRun)
{
    struct Case {
        const char* what;
        fs::path (*place)(const fs::path& documents);
        int status;
        const char* says;
    } cases[] = {
        { "the finished list", [](const fs::path& documents) { return documents / position / "FinishPlist"; }, 0, "all 1 files are in " },
        { "the cookies", [](const fs::path& documents) { return documents / "Cookies"; }, 0, "all 1 files are in " },
        { "a sidecar", [](const fs::path& documents) { return fs::path(filePath(documents, "Temp").string() + ".download"); }, 0,
            "all 1 files are in " },
        { "the partial file", [](const fs::path& documents) { return filePath(documents, "Temp"); }, 1, "it is not a regular file" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto documents = root / c.what;
        auto fifo = c.place(documents);
        fs::create_directories(fifo.parent_path());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // A run held by the FIFO is ended after two minutes, failing the case.
        auto run = runCommand("timeout 120 env " + command(documents));
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

// A Temp folder that is a link to elsewhere, holding a sidecar of the file, is not the queue's: what
// lies behind it is neither read as queued nor touched, the link gives way to a real folder, and the
// file is downloaded; the run never claims that everything was there before.
TEST_F(DownloadToolTest, ALinkedTempFolderIsNeitherReadNorTakenForTheFilesBeingQueued)
{
    auto documents = root / "linked";
    auto elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    auto sidecar = elsewhere / (std::string(priceFileName) + ".download");
    ASSERT_TRUE(qx::PropertyList::writeFile(sidecar.string(),
        qx::Value::dictionary({ { "fileName", priceFileName }, { "remoteFileName", "price" }, { "fileURL", server.baseUrl() + "/x" } })));
    auto instanceFolder = filePath(documents, "Temp").parent_path();
    fs::create_directories(instanceFolder.parent_path());
    fs::create_directory_symlink(elsewhere, instanceFolder);
    auto run = runCommand(command(documents));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("已经全部"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("all 1 files are in "), std::string::npos) << run.output;
    EXPECT_FALSE(fs::is_symlink(instanceFolder));
    EXPECT_TRUE(fs::exists(sidecar)) << "what the link points at is left alone";
}

} // namespace
