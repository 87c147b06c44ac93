#include "attachments/QXDownloadQueueStore.h"
#include "foundation/QXSessionFolders.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PropertyList.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using qx::FileSystem;
using qx::Value;

namespace {

// A position folder of its own and a store over it.
class DownloadQueueStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qxqueuestore-XXXXXX";
        m_root = mkdtemp(pattern);
        m_previous = FileSystem::documentsDirectory();
        FileSystem::createDirectories(m_root + "/Documents");
        FileSystem::setDocumentsDirectory(m_root + "/Documents");
        QXSessionFolders::setNames(Value("tenant"), Value("user"), Value("unit"), Value("position"));
        store = std::make_shared<QXDownloadQueueStore>();
    }
    void TearDown() override
    {
        store = nullptr;
        QXSessionFolders::clear();
        FileSystem::setDocumentsDirectory(m_previous);
        std::filesystem::remove_all(m_root);
    }

    // A queued record of the file, as the queue makes one.
    static QXDownloadQueueStore::Record record(const std::string& name, const std::string& address)
    {
        auto record = std::make_shared<QXFileModel>();
        record->setFormId(Value("F"));
        record->setInstanceId(Value("I"));
        record->setFileName(Value(name));
        record->setRemoteFileName(Value(name));
        record->setFileURL(Value(address));
        record->setTime(Value("2026-12-01 10:00:00"));
        std::string subpath = QXDownloadQueueStore::attachmentSubpath(Value("F"), Value("I"), Value(name));
        record->setTempPath(Value(FileSystem::join(*QXSessionFolders::positionSubfolder("Temp"), subpath)));
        record->setTargetPath(Value(FileSystem::join(*QXSessionFolders::positionSubfolder("Attachments"), subpath)));
        FileSystem::createDirectories(FileSystem::deletingLastPathComponent(QXFileModel::text(record->tempPath())));
        return record;
    }
    static std::string sidecarOf(const QXDownloadQueueStore::Record& record)
    {
        return QXDownloadQueueStore::sidecarPath(QXFileModel::text(record->tempPath()));
    }
    // The names of the finished list on disk.
    std::vector<std::string> listedNames() const
    {
        std::vector<std::string> names;
        for (auto& group : store->readFinishedList().groups) {
            for (auto& record : group)
                names.push_back(record->fileName().stringValue());
        }
        return names;
    }

    std::shared_ptr<QXDownloadQueueStore> store;

private:
    std::string m_root;
    std::string m_previous;
};

// A finished file's sidecar stays until a finished list naming the file has been written, then goes;
// a sidecar written for the file queued again after it finished is that download's own and stays,
// whenever it was written, and so does the sidecar of a file still downloading.
TEST_F(DownloadQueueStoreTest, AFinishedFilesSidecarGoesOnlyOnceListedAndNeverOnceTheFileIsQueuedAgain)
{
    enum class QueuedAgain { No, BeforeTheListIsWritten, AfterTheListIsHandedToTheWorker };
    struct Case {
        const char* name;
        bool flushLater;
        QueuedAgain queuedAgain;
    };
    const Case cases[] = {
        { "written at once", false, QueuedAgain::No },
        { "flushed by the worker", true, QueuedAgain::No },
        { "written at once, queued again before", false, QueuedAgain::BeforeTheListIsWritten },
        { "flushed by the worker, queued again before", true, QueuedAgain::BeforeTheListIsWritten },
        { "flushed by the worker, queued again after", true, QueuedAgain::AfterTheListIsHandedToTheWorker },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto finished = record("done.txt", "http://server/files/done.txt");
        auto running = record("running.txt", "http://server/files/running.txt");
        store->writeSidecar(finished);
        store->writeSidecar(running);
        store->flush();

        store->removeSidecarWhenListed(finished);
        EXPECT_TRUE(FileSystem::exists(sidecarOf(finished)));
        std::vector<QXDownloadQueueStore::Record> queued { running };
        auto again = record("done.txt", "http://server/files/done.txt?again");
        if (test.queuedAgain == QueuedAgain::BeforeTheListIsWritten) {
            store->writeSidecar(again);
            queued.push_back(again);
        }
        if (test.queuedAgain == QueuedAgain::AfterTheListIsHandedToTheWorker) {
            // Bytes waiting for the disk keep the worker's flush busy while the file is queued again.
            ASSERT_TRUE(FileSystem::writeAtomically(QXFileModel::text(running->tempPath()), std::string(16u << 20, 'x'), nullptr, FileSystem::Flush::Later));
        }
        if (test.flushLater)
            store->writeFinishedListFlushingLater({ { finished } }, queued);
        else
            store->writeFinishedList({ { finished } }, queued);
        if (test.queuedAgain == QueuedAgain::AfterTheListIsHandedToTheWorker)
            store->writeSidecar(again);
        store->flush();

        EXPECT_EQ(listedNames(), std::vector<std::string> { "done.txt" });
        EXPECT_TRUE(FileSystem::exists(sidecarOf(running)));
        if (test.queuedAgain == QueuedAgain::No)
            EXPECT_FALSE(FileSystem::exists(sidecarOf(finished)));
        else {
            auto read = store->readSidecar(sidecarOf(finished));
            ASSERT_TRUE(read);
            EXPECT_EQ(read->fileURL(), again->fileURL());
        }
        // A later list does not take the new download's sidecar either.
        store->writeFinishedList({ { finished } }, {});
        EXPECT_EQ(FileSystem::exists(sidecarOf(finished)), test.queuedAgain != QueuedAgain::No);

        store->removeFinishedList();
        std::filesystem::remove_all(*QXSessionFolders::positionSubfolder("Temp"));
    }
}

// A sidecar is written again only when what it is read back for changed (address, length) or it is
// gone; what the store wrote and still lies there is left as it is.
TEST_F(DownloadQueueStoreTest, ASidecarIsWrittenAgainOnlyWhenItsAddressOrLengthChangedOrItIsGone)
{
    struct Case {
        const char* name;
        std::function<void(QXFileModel&, const std::string& sidecar)> change;
        bool written;
    };
    const Case cases[] = {
        { "unchanged", [](QXFileModel&, const std::string&) { }, false },
        { "new length", [](QXFileModel& record, const std::string&) { record.setFileLength(Value("2048")); }, true },
        { "new address", [](QXFileModel& record, const std::string&) { record.setFileURL(Value("http://server/files/moved.txt")); }, true },
        { "gone", [](QXFileModel&, const std::string& sidecar) { ::unlink(sidecar.c_str()); }, true },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto file = record("file.txt", "http://server/files/file.txt");
        file->setFileLength(Value("1024"));
        store->writeSidecar(file);
        std::string sidecar = sidecarOf(file);
        // Marked, so that a write shows.
        auto marked = qx::PropertyList::readFile(sidecar);
        marked.set("marker", Value("kept"));
        test.change(*file, sidecar);
        if (FileSystem::exists(sidecar)) {
            ASSERT_TRUE(qx::PropertyList::writeFile(sidecar, marked));
        }
        store->writeSidecar(file);
        store->flush();

        auto stored = qx::PropertyList::readFile(sidecar);
        EXPECT_EQ(stored.get("marker").isNoneOrNull(), test.written);
        auto read = store->readSidecar(sidecar);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->fileURL(), file->fileURL());
        EXPECT_EQ(read->fileLength(), file->fileLength());
        std::filesystem::remove_all(*QXSessionFolders::positionSubfolder("Temp"));
    }
}

} // namespace
