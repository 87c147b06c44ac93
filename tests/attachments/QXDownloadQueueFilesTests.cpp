#include "DownloadTestSupport.h"

#include <set>
#include <sys/stat.h>

using qx::Value;
using namespace downloads;

namespace {

Value finishedRecord(const char* name, Value instanceId)
{
    Value record = Value::dictionary({ { "fileName", Value(name) }, { "formId", "F" }, { "downloadState", 2 } });
    if (!instanceId.isNone())
        record.set("instanceId", instanceId);
    return record;
}

std::vector<std::vector<std::string>> groupNames(const QXFilesDownloadManage& queue)
{
    std::vector<std::vector<std::string>> groups;
    for (auto& group : queue.finishedList()) {
        groups.emplace_back();
        for (auto& record : group)
            groups.back().push_back(record->fileName().stringValue());
    }
    return groups;
}

} // namespace

class QueueFilesTest : public DownloadTest {
protected:
    void writeFinishList(const Value& records) { ASSERT_TRUE(qx::PropertyList::writeFile(positionPath("FinishPlist"), records)); }
};

TEST_F(QueueFilesTest, FinishedListGroupsRunsOfOneInstanceAndPutsFilesUnderTheirOwnIds)
{
    logOn();
    Value outside = finishedRecord("d.pdf", Value("A"));
    outside.set("targetPath", "/etc/passwd");
    outside.set("tempPath", "..");
    writeFinishList(Value::array({ finishedRecord("a.pdf", Value("A")), finishedRecord("b.pdf", Value("A")), finishedRecord("c.pdf", Value("B")), outside }));
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    EXPECT_EQ(groupNames(*queue), (std::vector<std::vector<std::string>> { { "a.pdf", "b.pdf" }, { "c.pdf" }, { "d.pdf" } }));
    // A stored path is not trusted: deleting the record deletes the file its ids name.
    EXPECT_EQ(queue->finishedList()[2][0]->targetPath(), Value(positionPath("Attachments/F/A/d.pdf")));
    EXPECT_EQ(queue->finishedList()[2][0]->tempPath(), Value(positionPath("Temp/F/A/d.pdf")));

    // Records without an instance each stand alone.
    writeFinishList(Value::array({ finishedRecord("e.pdf", Value("")), finishedRecord("f.pdf", Value("")), finishedRecord("g.pdf", Value()) }));
    queue->loadFinishedFiles();
    EXPECT_EQ(groupNames(*queue), (std::vector<std::vector<std::string>> { { "e.pdf" }, { "f.pdf" }, { "g.pdf" } }));

    // Written and read back, the groups stay.
    writeFinishList(Value::array({ finishedRecord("a.pdf", Value("A")), finishedRecord("c.pdf", Value("B")), finishedRecord("b.pdf", Value("B")) }));
    queue->loadFinishedFiles();
    queue->saveFinishedFile();
    queue->loadFinishedFiles();
    EXPECT_EQ(groupNames(*queue), (std::vector<std::vector<std::string>> { { "a.pdf" }, { "c.pdf", "b.pdf" } }));
}

// An earlier version kept two attachments of one name at one place, which holds the one that
// finished last (the first listed): that record keeps the file, the other is left out of the list,
// and each attachment finds its own file, or none, from then on.
TEST_F(QueueFilesTest, AListAnEarlierVersionWroteKeepsEachPlaceForOneAttachment)
{
    logOn();
    Value newer = finishedRecord("同名.pdf", Value("I"));
    newer.set("remoteFileName", "id-newer");
    Value older = finishedRecord("同名.pdf", Value("I"));
    older.set("remoteFileName", "id-older");
    writeFinishList(Value::array({ newer, older, finishedRecord("其他.pdf", Value("I")) }));
    std::string place = positionPath("Attachments/F/I/同名.pdf");
    ASSERT_TRUE(qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(place)));
    ASSERT_TRUE(qx::FileSystem::writeAtomically(place, "the newer file"));

    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    EXPECT_EQ(groupNames(*queue), (std::vector<std::vector<std::string>> { { "同名.pdf", "其他.pdf" } }));
    EXPECT_EQ(queue->finishedList()[0][0]->remoteFileName(), Value("id-newer"));
    EXPECT_EQ(queue->finishedList()[0][0]->targetPath(), Value(place));
    auto stored = qx::PropertyList::readFile(positionPath("FinishPlist"));
    ASSERT_EQ(stored.count(), 2u);
    EXPECT_EQ(stored.at(0).get("localFileName"), Value("同名.pdf"));

    auto newerFile = attachment("id-newer", "同名.pdf", "F", "I");
    auto olderFile = attachment("id-older", "同名.pdf", "F", "I");
    EXPECT_TRUE(QXFilesDownloadManage::isDownloaded(*newerFile));
    EXPECT_FALSE(QXFilesDownloadManage::isDownloaded(*olderFile));
    EXPECT_NE(attachmentsPath(*olderFile), place);
    // Deleting the one left out of the list never deletes the other's file.
    queue->deleteFileWhileAttachmentDeleted(*olderFile);
    EXPECT_TRUE(qx::FileSystem::read(place) == std::string("the newer file"));
}

// The files in the folder whose names start with the name and ".damaged-", with their contents.
std::vector<std::string> setAsideCopies(const std::string& path)
{
    std::vector<std::string> contents;
    std::string folder = qx::FileSystem::deletingLastPathComponent(path);
    std::string prefix = qx::FileSystem::lastPathComponent(path) + ".damaged-";
    for (auto& name : qx::FileSystem::contentsOfDirectory(folder)) {
        if (name.rfind(prefix, 0) == 0)
            contents.push_back(qx::FileSystem::read(qx::FileSystem::join(folder, name)).value_or("(unreadable)"));
    }
    return contents;
}

TEST_F(QueueFilesTest, DamagedListsAreSetAsideAndTheFinishedListIsRebuiltFromTheFiles)
{
    logOn();
    // Two files downloaded earlier, and a picture's scaled copy that is no download.
    for (auto* name : { "Attachments/F/A/a.pdf", "Attachments/F/B/b.pdf", "Attachments/F/A/@200wa.png" }) {
        qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(positionPath(name)));
        ASSERT_TRUE(qx::FileSystem::writeAtomically(positionPath(name), "bytes"));
    }
    std::string text = *qx::PropertyList::toXML(Value::array({ finishedRecord("a.pdf", Value("A")) }));
    std::string truncated = text.substr(0, text.size() / 2);
    ASSERT_TRUE(qx::FileSystem::writeAtomically(positionPath("FinishPlist"), truncated));
    // One good sidecar; one truncated, whose file had already finished; one that is a list; one
    // that names no address; and one too large to be a sidecar.
    std::string good = positionPath("Temp/F/I/good.pdf");
    qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(good));
    ASSERT_TRUE(qx::FileSystem::writeAtomically(good, std::string(300, 'x')));
    ASSERT_TRUE(qx::PropertyList::writeFile(good + ".download", Value::dictionary({ { "fileName", "good.pdf" }, { "fileReceivedSize", "9999" },
        { "fileLength", "1000" }, { "time", "2026-12-01 10:00:00" }, { "tempPath", "/tmp/elsewhere" }, { "remoteFileName", "g" },
        { "fileURL", "http://127.0.0.1:9/files/g" } })));
    std::string broken = positionPath("Temp/F/B/b.pdf");
    qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(broken));
    ASSERT_TRUE(qx::FileSystem::writeAtomically(broken, "partial"));
    ASSERT_TRUE(qx::FileSystem::writeAtomically(broken + ".download", truncated));
    ASSERT_TRUE(qx::PropertyList::writeFile(positionPath("Temp/F/I/list.pdf.download"), Value::array({ 1, 2 })));
    qx::FileSystem::createDirectories(positionPath("Temp/(null)/article"));
    ASSERT_TRUE(qx::PropertyList::writeFile(positionPath("Temp/(null)/article/new.pdf.download"),
        Value::dictionary({ { "fileName", "new.pdf" }, { "time", "2026-12-02 10:00:00" } })));
    std::string huge = std::string("<plist><dict><key>fileURL</key><string>http://127.0.0.1:9/h</string><key>x</key><string>")
        + std::string(QXFilesDownloadManage::maximumSidecarBytes, 'x') + "</string></dict></plist>";
    ASSERT_TRUE(qx::FileSystem::writeAtomically(positionPath("Temp/F/I/huge.pdf.download"), huge));

    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();

    // The damaged list is kept aside as it was, and the list is made again from the files, the
    // file whose sidecar was damaged among them; it is written, so the next start reads it whole.
    EXPECT_EQ(setAsideCopies(positionPath("FinishPlist")), std::vector<std::string> { truncated });
    std::set<std::string> finished;
    for (auto& group : queue->finishedList()) {
        for (auto& record : group) {
            finished.insert(record->fileName().stringValue());
            EXPECT_EQ(record->targetPath(), Value(positionPath("Attachments/F/" + record->instanceId().stringValue() + "/" + record->fileName().stringValue())));
        }
    }
    EXPECT_EQ(finished, (std::set<std::string> { "a.pdf", "b.pdf" }));
    EXPECT_EQ(qx::PropertyList::readFile(positionPath("FinishPlist")).count(), 2u);

    // Only the good sidecar gives a record; the others are set aside with their partial files gone,
    // so asking for those files again starts them afresh.
    ASSERT_EQ(queue->fileList().size(), 1u);
    auto goodRecord = queue->fileList()[0];
    EXPECT_EQ(goodRecord->fileName(), Value("good.pdf"));
    EXPECT_EQ(goodRecord->fileReceivedSize(), Value("300"));
    EXPECT_EQ(goodRecord->fileLength(), Value("1000"));
    EXPECT_EQ(goodRecord->tempPath(), Value(good));
    EXPECT_EQ(goodRecord->targetPath(), Value(positionPath("Attachments/F/I/good.pdf")));
    EXPECT_EQ(setAsideCopies(broken + ".download"), std::vector<std::string> { truncated });
    EXPECT_FALSE(qx::FileSystem::exists(broken + ".download"));
    EXPECT_FALSE(qx::FileSystem::exists(broken));
    for (auto* name : { "Temp/F/I/list.pdf.download", "Temp/(null)/article/new.pdf.download", "Temp/F/I/huge.pdf.download" }) {
        EXPECT_FALSE(qx::FileSystem::exists(positionPath(name))) << name;
        EXPECT_EQ(setAsideCopies(positionPath(name)).size(), 1u) << name;
    }

    // A list with entries that are not records keeps the others and is written again without them.
    Value mixed = Value::array({ finishedRecord("a.pdf", Value("A")), Value("junk"), finishedRecord("b.pdf", Value("B")) });
    writeFinishList(mixed);
    queue->loadFinishedFiles();
    EXPECT_EQ(groupNames(*queue), (std::vector<std::vector<std::string>> { { "a.pdf" }, { "b.pdf" } }));
    EXPECT_EQ(qx::PropertyList::readFile(positionPath("FinishPlist")).count(), 2u);
}

TEST_F(QueueFilesTest, ALinkUnderThePositionFolderIsNeverFollowed)
{
    logOn();
    auto outside = qx::FileSystem::join(qx::FileSystem::deletingLastPathComponent(session->positionFolder()), "outside-" + std::to_string(::getpid()));
    qx::FileSystem::createDirectories(outside);
    ASSERT_TRUE(qx::FileSystem::writeAtomically(outside + "/FinishPlist", *qx::PropertyList::toXML(Value::array({ finishedRecord("secret.pdf", Value("S")) }))));
    ASSERT_TRUE(qx::FileSystem::writeAtomically(outside + "/secret.pdf", "secret"));
    // The finished list is a link to a list elsewhere: it is not read, but set aside and rebuilt.
    ASSERT_EQ(::symlink((outside + "/FinishPlist").c_str(), positionPath("FinishPlist").c_str()), 0);
    // A form's temporary folder is a link to a folder elsewhere holding a sidecar.
    qx::FileSystem::createDirectories(positionPath("Temp"));
    qx::FileSystem::createDirectories(outside + "/I");
    ASSERT_TRUE(qx::PropertyList::writeFile(outside + "/I/x.pdf.download", Value::dictionary({ { "fileName", "x.pdf" }, { "fileURL", "http://127.0.0.1:9/x" } })));
    ASSERT_EQ(::symlink(outside.c_str(), positionPath("Temp/F").c_str()), 0);

    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    EXPECT_TRUE(queue->finishedList().empty());
    EXPECT_TRUE(queue->fileList().empty()) << "no sidecar is read through a linked folder";
    struct stat info;
    ASSERT_EQ(::lstat(positionPath("FinishPlist").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "the rebuilt list replaced the link";
    EXPECT_EQ(qx::FileSystem::read(outside + "/secret.pdf"), "secret");

    // A file asked for under the linked folder lands in a real folder inside the position folder.
    auto path = QXFilesDownloadManage::attachmentTempPath(*QXBaseModel::modelWithDicData<QXAttachmentsModel>(
        Value::dictionary({ { "formId", "F" }, { "instanceId", "I" }, { "fileName", "y.pdf" } })));
    ASSERT_TRUE(path);
    ASSERT_EQ(::lstat(positionPath("Temp/F").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << "the link was replaced by a folder";
    EXPECT_TRUE(qx::FileSystem::exists(outside + "/I/x.pdf.download")) << "what the link pointed at is left alone";
    qx::FileSystem::remove(outside);
}

// The paths a sidecar names never decide where its file goes: read in the position folder it lies in,
// its file goes to that folder's Attachments; read while no position is known (no one logged on), it
// has no place at all, never the place the sidecar names.
TEST_F(QueueFilesTest, ASidecarsOwnPathsNeverPlaceItsFile)
{
    logOn();
    std::string temp = positionPath("Temp/F/I/a.pdf");
    std::string target = positionPath("Attachments/F/I/a.pdf");
    ASSERT_TRUE(qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(temp)));
    ASSERT_TRUE(qx::PropertyList::writeFile(temp + ".download",
        Value::dictionary({ { "fileName", "a.pdf" }, { "fileURL", server.baseUrl() + "/BPMService/Files/x/a.pdf" }, { "targetPath", "/elsewhere/a.pdf" },
            { "tempPath", "/elsewhere/a.pdf" } })));
    QXFilesDownloadManage queue;
    auto here = queue.getTempfile(temp + ".download");
    ASSERT_TRUE(here);
    EXPECT_EQ(QXFileModel::text(here->targetPath()), target);
    EXPECT_EQ(QXFileModel::text(here->tempPath()), temp);

    session->setCurrentUser(nullptr);
    auto nowhere = queue.getTempfile(temp + ".download");
    ASSERT_TRUE(nowhere);
    EXPECT_EQ(QXFileModel::text(nowhere->targetPath()), "");
}

TEST_F(QueueFilesTest, ServerIdsAndNamesStayOnePathComponentInsideThePositionFolder)
{
    logOn();
    struct Case {
        const char* formId;
        const char* instanceId;
        const char* fileName;
        const char* subpath;
    };
    std::vector<Case> cases {
        { "F", "I", "a.pdf", "F/I/a.pdf" },
        { "..", ".", "../../../x.pdf", "%2E%2E/%2E/..%2F..%2F..%2Fx.pdf" },
        { "a/b", "", "c", "a%2Fb/(null)/c" },
        { nullptr, "article", "带 空格 的.docx", "(null)/article/带 空格 的.docx" },
    };
    for (auto& [formId, instanceId, fileName, subpath] : cases) {
        SCOPED_TRACE(fileName);
        auto file = attachment("id", fileName, formId ? formId : "", instanceId);
        if (!formId)
            file->setFormId(Value());
        EXPECT_EQ(QXFilesDownloadManage::attachmentSubpath(file->formId(), file->instanceId(), file->fileName()), subpath);
        EXPECT_EQ(QXFilesDownloadManage::attachmentTargetPath(*file), positionPath(std::string("Attachments/") + subpath));
        EXPECT_EQ(QXFilesDownloadManage::attachmentTempPath(*file), positionPath(std::string("Temp/") + subpath));
    }
}
