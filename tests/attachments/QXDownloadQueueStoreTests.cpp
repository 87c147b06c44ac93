#include "attachments/QXDownloadQueueStore.h"
#include "foundation/QXSessionFolders.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PropertyList.h"
#include "platform/runtime/RunLoop.h"

#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <set>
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
    static QXDownloadQueueStore::Record record(const std::string& name, const std::string& address, const std::string& instance = "I")
    {
        auto record = std::make_shared<QXFileModel>();
        record->setFormId(Value("F"));
        record->setInstanceId(Value(instance));
        record->setFileName(Value(name));
        record->setRemoteFileName(Value(name));
        record->setFileURL(Value(address));
        record->setTime(Value("2026-12-01 10:00:00"));
        std::string subpath = QXDownloadQueueStore::attachmentSubpath(Value("F"), Value(instance), Value(name));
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
    // The worker holds a list it was handed until the file has been queued again.
    std::optional<std::shared_future<void>> listHeld;
    store->setDiskStepObserver([&](QXDownloadQueueStore::DiskStep step, const std::string&) {
        if (step == QXDownloadQueueStore::DiskStep::WriteList && listHeld)
            listHeld->wait();
        return true;
    });
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto finished = record("done.txt", "http://server/files/done.txt");
        auto running = record("running.txt", "http://server/files/running.txt");
        store->writeSidecar(finished);
        store->writeSidecar(running);
        store->flush();

        store->fileFinished(finished);
        EXPECT_TRUE(FileSystem::exists(sidecarOf(finished)));
        std::vector<QXDownloadQueueStore::Record> queued { running };
        auto again = record("done.txt", "http://server/files/done.txt?again");
        if (test.queuedAgain == QueuedAgain::BeforeTheListIsWritten) {
            store->writeSidecar(again);
            queued.push_back(again);
        }
        std::promise<void> queuedAgain;
        if (test.queuedAgain == QueuedAgain::AfterTheListIsHandedToTheWorker)
            listHeld = queuedAgain.get_future().share();
        if (test.flushLater)
            store->writeFinishedListFlushingLater({ { finished } }, queued);
        else
            store->writeFinishedList({ { finished } }, queued);
        if (test.queuedAgain == QueuedAgain::AfterTheListIsHandedToTheWorker) {
            store->writeSidecar(again);
            queuedAgain.set_value();
        }
        store->flush();
        listHeld.reset();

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

// A finished file is flushed and moved into place a batch at a time, and a finished list names it
// only once its move is on disk: the files' bytes are flushed before any is moved, the folders of
// the files finished since the list before are flushed next, each once however many files finished
// in it, and the sidecars go only after the list. A process that dies before any one of these steps,
// followed by a loss of power that loses the bytes not flushed and undoes every move whose folder
// was not flushed, leaves each finished file either named by the list and whole in its place, or
// with its sidecar beside its partial file or its whole finished one, by which the next start finds
// it; no file lies in its place without all its bytes.
TEST_F(DownloadQueueStoreTest, AListNamesOnlyFilesWhoseMoveIsOnDiskAndADeathAtAnyStepLosesNoFinishedFile)
{
    using Step = QXDownloadQueueStore::DiskStep;
    // Two files finished in one folder, one in another: their bytes flushed, three moves, two folder
    // flushes, a list, three removals.
    constexpr int steps = 10;
    for (bool flushLater : { false, true }) {
        for (int deathAt = 0; deathAt <= steps; ++deathAt) {
            SCOPED_TRACE(std::string(flushLater ? "flushed by the worker" : "written at once") + ", death before step " + std::to_string(deathAt));
            store = std::make_shared<QXDownloadQueueStore>();
            std::vector<std::pair<Step, std::string>> seen;
            store->setDiskStepObserver([&](Step step, const std::string& path) {
                // The last case runs to the end.
                if (deathAt < steps && static_cast<int>(seen.size()) == deathAt)
                    return false;
                seen.emplace_back(step, path);
                return true;
            });
            std::vector<QXDownloadQueueStore::Record> files { record("a1.txt", "http://server/a1", "I"), record("a2.txt", "http://server/a2", "I"),
                record("b1.txt", "http://server/b1", "J") };
            QXDownloadQueueStore::Group listed;
            // As the downloads leave whole files, unflushed, at their partial paths, finishing in one
            // task of the main thread, so that the three go together.
            for (auto& file : files) {
                store->writeSidecar(file);
                ASSERT_TRUE(FileSystem::writeAtomically(QXFileModel::text(file->tempPath()), "bytes of " + file->fileName().stringValue()));
                store->moveIntoPlace(file, [&, file](std::optional<std::string> error) {
                    EXPECT_FALSE(error) << *error;
                    store->fileFinished(file);
                    listed.insert(listed.begin(), file);
                });
            }
            store->flush();
            qx::RunLoop::main().runUntilIdle();
            if (flushLater)
                store->writeFinishedListFlushingLater({ listed }, {});
            else
                store->writeFinishedList({ listed }, {});
            store->flush();

            // What was done is in order: the bytes flushed before any move, each folder flushed once,
            // after the moves and before the list; the sidecars after it.
            auto position = [&](Step step) { return std::find_if(seen.begin(), seen.end(), [&](auto& done) { return done.first == step; }) - seen.begin(); };
            std::set<std::string> flushedFolders;
            for (auto& [step, path] : seen) {
                if (step == Step::FlushFolder) {
                    EXPECT_TRUE(flushedFolders.insert(path).second) << path;
                }
            }
            for (size_t i = 0; i < seen.size(); ++i) {
                auto at = static_cast<long>(i);
                if (seen[i].first == Step::MoveFile) {
                    EXPECT_GT(at, position(Step::FlushFiles));
                }
                if (seen[i].first == Step::FlushFolder) {
                    EXPECT_LT(at, position(Step::WriteList));
                    EXPECT_GT(at, position(Step::MoveFile));
                }
                if (seen[i].first == Step::RemoveSidecar) {
                    EXPECT_GT(at, position(Step::WriteList));
                }
            }
            if (deathAt == steps) {
                EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](auto& done) { return done.first == Step::FlushFiles; }), 1);
                EXPECT_EQ(flushedFolders.size(), 2u);
                // A list with no file finished since flushes no folder.
                store->writeFinishedList({ listed }, {});
                EXPECT_EQ(seen.size(), static_cast<size_t>(steps + 1));
                EXPECT_EQ(seen.back().first, Step::WriteList);
            }

            // The loss of power: bytes not flushed are lost, and a move whose folder was not flushed
            // is undone.
            bool bytesFlushed = position(Step::FlushFiles) < static_cast<long>(seen.size());
            for (auto& file : files) {
                std::string temp = QXFileModel::text(file->tempPath());
                std::string target = QXFileModel::text(file->targetPath());
                if (!bytesFlushed && FileSystem::exists(temp)) {
                    ASSERT_TRUE(FileSystem::writeAtomically(temp, ""));
                }
                if (FileSystem::exists(target) && !flushedFolders.contains(FileSystem::deletingLastPathComponent(target))) {
                    ASSERT_EQ(::rename(target.c_str(), temp.c_str()), 0);
                }
            }
            auto names = listedNames();
            for (auto& file : files) {
                std::string name = file->fileName().stringValue();
                SCOPED_TRACE(name);
                std::string target = QXFileModel::text(file->targetPath());
                bool inList = std::find(names.begin(), names.end(), name) != names.end();
                bool inPlace = FileSystem::exists(target);
                bool whole = FileSystem::read(target) == "bytes of " + name;
                bool byItsPartialFile = FileSystem::exists(QXFileModel::text(file->tempPath()));
                EXPECT_TRUE(!inPlace || whole);
                if (inList)
                    EXPECT_TRUE(inPlace);
                else
                    EXPECT_TRUE(FileSystem::exists(sidecarOf(file)) && (inPlace || byItsPartialFile));
            }
            bool listWritten = position(Step::WriteList) < static_cast<long>(seen.size());
            EXPECT_EQ(names.size(), listWritten ? files.size() : 0u);

            store->removeFinishedList();
            std::filesystem::remove_all(*QXSessionFolders::positionSubfolder("Temp"));
            std::filesystem::remove_all(*QXSessionFolders::positionSubfolder("Attachments"));
            // The observer's record goes with this case; so does the store that calls it.
            store = std::make_shared<QXDownloadQueueStore>();
        }
    }
}

// A file handed over is moved into place whole without waiting for another to finish; a partial
// file that another download took over since it was handed over stays where it is.
TEST_F(DownloadQueueStoreTest, AFileHandedOverIsMovedWholeUnlessAnotherDownloadTookItsPartialFile)
{
    auto file = record("alone.txt", "http://server/alone");
    ASSERT_TRUE(FileSystem::writeAtomically(QXFileModel::text(file->tempPath()), "the bytes"));
    std::optional<std::optional<std::string>> moved;
    store->moveIntoPlace(file, [&](std::optional<std::string> error) { moved = error; });
    EXPECT_TRUE(qx::RunLoop::main().runUntil([&] { return moved.has_value(); }, 30));
    ASSERT_TRUE(moved);
    EXPECT_FALSE(*moved);
    EXPECT_EQ(FileSystem::read(QXFileModel::text(file->targetPath())), "the bytes");
    EXPECT_FALSE(FileSystem::exists(QXFileModel::text(file->tempPath())));

    auto taken = record("taken.txt", "http://server/taken");
    std::string temp = QXFileModel::text(taken->tempPath());
    ASSERT_TRUE(FileSystem::writeAtomically(temp, "the first download's bytes"));
    moved.reset();
    store->moveIntoPlace(taken, [&](std::optional<std::string> error) { moved = error; });
    ASSERT_TRUE(FileSystem::writeAtomically(temp, "another download's"));
    EXPECT_TRUE(qx::RunLoop::main().runUntil([&] { return moved.has_value(); }, 30));
    ASSERT_TRUE(moved && *moved);
    EXPECT_EQ(FileSystem::read(temp), "another download's");
    EXPECT_FALSE(FileSystem::exists(QXFileModel::text(taken->targetPath())));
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
