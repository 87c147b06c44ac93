/*
 * Checks how the download queue builds its lists from the files in a user's position folder, and
 * how its downloads stop and resume. The fixture installs a session user and a private Documents
 * folder first, because the queue finds its folder through both. Tests then write property lists
 * there, or add records directly, and compare the names in the running and waiting lists, where
 * order matters.
 */
#include "attachments/QXFilesDownloadManage.h"

#include "foundation/QXSessionFolders.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using qx::Value;

namespace {

// A session user with a unit and a position, so that the queue has a position folder to read, in
// a Documents folder of the test's own.
class QXFilesDownloadManageTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's folders.
        // What an earlier run left under the same name is removed before the folder is made.
        m_sandbox = std::filesystem::temp_directory_path() / ("qx-downloads-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_sandbox);
        std::filesystem::create_directories(m_sandbox);
        qx::FileSystem::setDocumentsDirectory(m_sandbox.string());
        m_session = std::make_shared<QXSessionState>();
        QXSessionState::install(m_session);
        auto user = std::make_shared<QXUserModel>();
        user->setTenantLoginName(Value("acme"));
        user->setUserLoginName(Value("li"));
        user->setOuName(Value("销售部"));
        user->setCurrentPositionName(Value("经理"));
        m_session->setCurrentUser(user);
    }
    void TearDown() override
    {
        // The session and the folders are reached through static calls, so they are reset here to
        // keep this test's user from reaching the next one.
        QXSessionState::install(nullptr);
        QXSessionFolders::clear();
        std::filesystem::remove_all(m_sandbox);
    }

    // Must follow the values given to the user in SetUp: tenant, login name, then unit and
    // position joined by a hyphen. If either side changes alone, the queue reads a different
    // folder from the one the tests write.
    std::filesystem::path positionFolder() const { return m_sandbox / "acme" / "li" / "销售部-经理"; }

    // Writes the sidecar of an unfinished download, the name plus ".download", in Temp. The stored
    // state is 1, so a test can see the queue change it to 0 when it starts the file. The error
    // key is left out unless asked for. A failed write marks the test as failed but returns from
    // this helper alone.
    void writePartialDownload(const std::string& name, double time, bool error = false)
    {
        std::filesystem::create_directories(positionFolder() / "Temp");
        Value record = Value::dictionary({ { "fileName", Value(name) }, { "time", Value(time) }, { "downloadState", Value(1) } });
        if (error)
            record.set("error", Value(true));
        ASSERT_TRUE(qx::PropertyList::writeFile((positionFolder() / "Temp" / (name + ".download")).string(), record));
    }

    static std::vector<std::string> namesOf(const std::vector<Value>& records)
    {
        std::vector<std::string> names;
        for (auto& record : records)
            names.push_back(record.get("fileName").stringValue());
        return names;
    }

    // Names what the running list holds, whatever the executing flag says: a stopped download is
    // still listed.
    static std::vector<std::string> runningNames(const QXFilesDownloadManage& queue)
    {
        std::vector<Value> records;
        for (auto& download : queue.downloadingList())
            records.push_back(download.fileRecord);
        return namesOf(records);
    }

    std::filesystem::path m_sandbox;
    std::shared_ptr<QXSessionState> m_session;
};

TEST_F(QXFilesDownloadManageTest, FinishedFilesAreGroupedByConsecutiveInstances)
{
    QXFilesDownloadManage queue;
    // No finished list has been written yet, and loading must give an empty list.
    queue.loadFinishedFiles();
    EXPECT_TRUE(queue.finishedList().empty());

    auto record = [](const char* name, const char* instance) {
        return Value::dictionary({ { "fileName", Value(name) }, { "instanceId", Value(instance) } });
    };
    // The instances run I1, I1, I2, I1, so the groups are [a, b], [c] and [d]. Grouping by
    // instance alone would give two groups.
    Value finished = Value::array({ record("a", "I1"), record("b", "I1"), record("c", "I2"), record("d", "I1") });
    ASSERT_TRUE(qx::PropertyList::writeFile((positionFolder() / "FinishPlist").string(), finished));
    queue.loadFinishedFiles();
    const Value& groups = queue.finishedList();
    ASSERT_EQ(groups.count(), 3u);
    EXPECT_EQ(groups.at(0).count(), 2u);
    EXPECT_EQ(groups.at(0).at(1).get("fileName"), Value("b"));
    EXPECT_EQ(groups.at(1).at(0).get("fileName"), Value("c"));
    // A later record of the first instance that does not follow it starts a group of its own.
    EXPECT_EQ(groups.at(2).at(0).get("fileName"), Value("d"));
}

TEST_F(QXFilesDownloadManageTest, PartialDownloadsLoadByTimeAndRunUpToTheConfiguredCount)
{
    m_session->setUserConfigurationDic(Value::dictionary({ { "maxDownloadingCount", Value(2) } }));
    // The files are written out of time order, so the expected order can't come from the order of
    // writing. By time they are failed (5), first (10), second (20), third (30). The two places go
    // to first and second: failed is passed over although it is the oldest, and waits ahead of
    // third.
    writePartialDownload("third", 30);
    writePartialDownload("first", 10);
    writePartialDownload("failed", 5, true);
    writePartialDownload("second", 20);
    std::filesystem::create_directories(positionFolder() / "Temp");
    // A file without the ".download" ending must not show up in either list.
    qx::FileSystem::writeAtomically((positionFolder() / "Temp" / "notes.txt").string(), "not a download");

    QXFilesDownloadManage queue;
    queue.loadTempFiles();
    EXPECT_EQ(runningNames(queue), (std::vector<std::string> { "first", "second" }));
    EXPECT_EQ(namesOf(queue.waitingList()), (std::vector<std::string> { "failed", "third" }));
    for (auto& download : queue.downloadingList()) {
        EXPECT_TRUE(download.executing);
        EXPECT_EQ(download.fileRecord.get("downloadState"), Value(0));
    }
    EXPECT_TRUE(queue.isExitDownloadingTask());
}

TEST_F(QXFilesDownloadManageTest, StoppedDownloadsKeepTheirStatesAndResumeWhenRescheduled)
{
    QXFilesDownloadManage queue;
    EXPECT_FALSE(queue.isExitDownloadingTask());
    queue.addDownload(Value::dictionary({ { "fileName", Value("failed") }, { "error", Value(true) } }));
    EXPECT_FALSE(queue.isExitDownloadingTask()) << "a failed file is no download under way";

    queue.addDownload(Value::dictionary({ { "fileName", Value("a.pdf") } }));
    // Also guards the calls to front() below, which need a list that is not empty.
    ASSERT_EQ(runningNames(queue), std::vector<std::string> { "a.pdf" });
    queue.stopAllDownloadingRequest();
    // Stopping clears the executing flag but keeps the entry in the running list, which is what
    // lets the resume below find it.
    EXPECT_FALSE(queue.downloadingList().front().executing);
    // The record is still in its running state, so the queue still counts it as under way.
    EXPECT_TRUE(queue.isExitDownloadingTask());
    queue.resumeAllDownloadingRquests();
    EXPECT_TRUE(queue.downloadingList().front().executing);
    // Resuming does not pick up the failed file; it stays in the waiting list.
    EXPECT_EQ(namesOf(queue.waitingList()), std::vector<std::string> { "failed" });
}

} // namespace
