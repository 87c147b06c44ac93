// The download tool as a user meets it: a run killed at some point of a download, then the same
// command again, which resumes from what the killed run left on disk; and two runs at once.

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* priceFormId = "4c081e9f-624d-5936-bfaf-d0d0d14fe9f5";
constexpr const char* priceInstanceId = "c1c61e0e-e7c0-5698-9e5f-05d02f436988";
constexpr const char* priceFileName = "产品价格表.txt";
constexpr const char* position = "qxdemo/zhangwei/销售部-销售经理";

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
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

    std::string command(const fs::path& documents, const std::string& form = priceFormId, const std::string& instance = priceInstanceId) const
    {
        return std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_DOWNLOAD_PROGRAM + "' --server " + server.baseUrl() + " --tenant "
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

    devserver::DevServer server;
    fs::path root;
};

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

// A second run while the first still downloads the same file never writes into the first one's
// partial file: it fails, saying so, and the first run ends with the whole file.
TEST_F(DownloadToolTest, TwoRunsAtOnceNeverWriteOneFileTogether)
{
    auto clean = root / "clean";
    ASSERT_EQ(runCommand(command(clean)).status, 0);
    std::string whole = readAll(filePath(clean, "Attachments"));

    auto documents = root / "both";
    // The first run's download stops after its first slice until the second run has ended, however
    // slow the machine.
    server.setDownloadRateLimit(whole.size() / 3);
    server.setDownloadsHeld(true);
    FILE* first = ::popen((command(documents) + " 2>&1").c_str(), "r");
    ASSERT_TRUE(first);
    auto partial = filePath(documents, "Temp");
    auto started = std::chrono::steady_clock::now();
    while (!(fs::exists(partial) && fs::file_size(partial) > 0) && std::chrono::steady_clock::now() - started < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(partial));

    auto second = runCommand(command(documents));
    server.setDownloadsHeld(false);
    std::string firstOutput;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, first)) > 0)
        firstOutput.append(buffer, count);
    int firstStatus = ::pclose(first);

    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("Another download is writing"), std::string::npos) << second.output;
    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstOutput;
    EXPECT_TRUE(readAll(filePath(documents, "Attachments")) == whole);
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

} // namespace
