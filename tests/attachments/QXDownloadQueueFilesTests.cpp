#include "DownloadTestSupport.h"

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

TEST_F(QueueFilesTest, DamagedListsLoadWhatTheyCanAndLoseNothingElse)
{
    logOn();
    // A truncated finished list gives an empty list and stays on disk as it was.
    std::string text = *qx::PropertyList::toXML(Value::array({ finishedRecord("a.pdf", Value("A")) }));
    std::string truncated = text.substr(0, text.size() / 2);
    ASSERT_TRUE(qx::FileSystem::writeAtomically(positionPath("FinishPlist"), truncated));
    // One good sidecar, one truncated, one that is a list, and one whose partial file is missing.
    std::string good = positionPath("Temp/F/I/good.pdf");
    qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(good));
    ASSERT_TRUE(qx::FileSystem::writeAtomically(good, std::string(300, 'x')));
    ASSERT_TRUE(qx::PropertyList::writeFile(good + ".download", Value::dictionary({ { "fileName", "good.pdf" }, { "fileReceivedSize", "9999" },
        { "fileLength", "1000" }, { "time", "2026-12-01 10:00:00" }, { "tempPath", "/tmp/elsewhere" }, { "remoteFileName", "g" } })));
    std::string broken = positionPath("Temp/F/I/broken.pdf");
    ASSERT_TRUE(qx::FileSystem::writeAtomically(broken + ".download", truncated));
    ASSERT_TRUE(qx::PropertyList::writeFile(positionPath("Temp/F/I/list.pdf.download"), Value::array({ 1, 2 })));
    qx::FileSystem::createDirectories(positionPath("Temp/(null)/article"));
    ASSERT_TRUE(qx::PropertyList::writeFile(positionPath("Temp/(null)/article/new.pdf.download"),
        Value::dictionary({ { "fileName", "new.pdf" }, { "time", "2026-12-02 10:00:00" } })));

    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    EXPECT_TRUE(queue->finishedList().empty());
    EXPECT_EQ(qx::FileSystem::read(positionPath("FinishPlist")), truncated);

    ASSERT_EQ(queue->fileList().size(), 4u);
    // Newest first; records whose time cannot be read keep no defined place, so only the two dated
    // ones are compared.
    std::vector<std::string> dated;
    for (auto& record : queue->fileList()) {
        EXPECT_EQ(record->downloadState(), DownloadState::Paused);
        EXPECT_FALSE(record->error());
        if (record->time().isString())
            dated.push_back(record->fileName().stringValue());
    }
    EXPECT_EQ(dated, (std::vector<std::string> { "new.pdf", "good.pdf" }));
    auto find = [&](const std::string& name) {
        for (auto& record : queue->fileList()) {
            if (record->fileName().stringValue() == name)
                return record;
        }
        return QXFilesDownloadManage::Record();
    };
    auto goodRecord = find("good.pdf");
    ASSERT_TRUE(goodRecord);
    EXPECT_EQ(goodRecord->fileReceivedSize(), Value("300"));
    EXPECT_EQ(goodRecord->fileLength(), Value("1000"));
    EXPECT_EQ(goodRecord->tempPath(), Value(good));
    EXPECT_EQ(goodRecord->targetPath(), Value(positionPath("Attachments/F/I/good.pdf")));
    auto brokenRecord = find("broken.pdf");
    ASSERT_TRUE(brokenRecord);
    EXPECT_TRUE(brokenRecord->remoteFileName().isNone());
    EXPECT_EQ(brokenRecord->fileReceivedSize(), Value("0"));
    EXPECT_EQ(find("new.pdf")->targetPath(), Value(positionPath("Attachments/(null)/article/new.pdf")));
    // Every unstarted request rewrote its sidecar; the broken one is now whole again.
    EXPECT_TRUE(qx::PropertyList::readFile(broken + ".download").isDictionary());
    EXPECT_EQ(queue->downingList().size(), 4u);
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
