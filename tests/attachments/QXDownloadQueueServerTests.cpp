#include "DownloadTestSupport.h"

#include "attachments/QXAttachmentFileNames.h"

#include <csignal>
#include <sys/resource.h>

#include <unistd.h>

using qx::Value;
using namespace downloads;
using devserver::FaultKind;

namespace {

constexpr const char* downloadedQuestion = "该文件已下载，是否重新下载？";
constexpr const char* queuedQuestion = "该文件已经在下载列表中了，是否重新下载？";
constexpr const char* mobileDataQuestion = "您当前没有连接 WIFI 网络，继续下载将消耗大量流量，您确定要继续下载吗？";

std::string encoded(const std::string& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            result += static_cast<char>(c);
        else {
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 15];
        }
    }
    return result;
}

bool noticeShown(const std::string& text)
{
    auto& history = qx::StatusBarNotice::history();
    return std::find(history.begin(), history.end(), text) != history.end();
}

} // namespace

class QueueServerTest : public DownloadTest {
protected:
    std::shared_ptr<QXAttachmentsModel> notes() { return attachment(meetingNotesId, "会议纪要.txt"); }
    std::shared_ptr<QXAttachmentsModel> photo() { return attachment(sitePhotoId, "现场照片.png"); }
    std::shared_ptr<QXAttachmentsModel> voice() { return attachment(voiceId, "语音留言.amr"); }

    std::string fileAddress(const QXAttachmentsModel& file) const
    {
        return server.baseUrl() + "/BPMService/Files/" + encoded(file.remoteFileName().stringValue()) + "/" + encoded(file.fileName().stringValue());
    }

    // A queued download as a killed process leaves it: the sidecar and the first bytes.
    void leavePartialDownload(const QXAttachmentsModel& file, const std::string& partial)
    {
        std::string temp = tempPath(file);
        qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(temp));
        ASSERT_TRUE(qx::FileSystem::writeAtomically(temp, partial));
        Value sidecar = file.dictionary();
        sidecar.set("fileURL", Value(fileAddress(file)));
        sidecar.set("time", "2026-12-01 10:00:00");
        sidecar.set("tempPath", Value(temp));
        sidecar.set("targetPath", Value(attachmentsPath(file)));
        ASSERT_TRUE(qx::PropertyList::writeFile(temp + ".download", sidecar));
    }

    static size_t finishedCount(const QXFilesDownloadManage& queue)
    {
        size_t count = 0;
        for (auto& group : queue.finishedList())
            count += group.size();
        return count;
    }

    std::vector<devserver::LoggedRequest> fileRequests() const
    {
        std::vector<devserver::LoggedRequest> result;
        for (auto& request : server.requests()) {
            if (request.path.rfind("/BPMService/Files/", 0) == 0)
                result.push_back(request);
        }
        return result;
    }
};

TEST_F(QueueServerTest, OneFileIsFoundQueuedDownloadedAndListedAsFinished)
{
    auto queue = loggedOnQueue();
    auto file = notes();
    auto other = photo();
    int notesDone = 0;
    int photoDone = 0;
    // The block of the photo waits for the photo even when the notes finish first.
    queue->oneTaskWithModel(file, [&] { ++notesDone; });
    EXPECT_EQ(qx::StatusBarNotice::currentText(), "正在查找 - 会议纪要.txt");
    EXPECT_TRUE(qx::StatusBarNotice::showsActivityIndicator());
    ASSERT_TRUE(waitForFinished(*queue, 1));
    EXPECT_EQ(notesDone, 1);
    queue->oneTaskWithModel(other, [&] { ++photoDone; });
    ASSERT_TRUE(waitForFinished(*queue, 2));
    EXPECT_EQ(notesDone, 1);
    EXPECT_EQ(photoDone, 1);

    EXPECT_TRUE(noticeShown("已添加任务 - 会议纪要.txt"));
    EXPECT_TRUE(noticeShown("已完成下载 - 会议纪要.txt"));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file)) == dataFile("meeting-notes.txt"));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*other)) == dataFile("site-photo.png"));
    EXPECT_FALSE(qx::FileSystem::exists(tempPath(*file) + ".download"));
    EXPECT_TRUE(queue->fileList().empty());
    EXPECT_TRUE(queue->downingList().empty());
    // Both files belong to one instance: one group, the newest first, in the finished list on disk.
    ASSERT_EQ(queue->finishedList().size(), 1u);
    EXPECT_EQ(queue->finishedList()[0][0]->fileName(), Value("现场照片.png"));
    auto stored = qx::PropertyList::readFile(positionPath("FinishPlist"));
    ASSERT_EQ(stored.count(), 2u);
    EXPECT_EQ(stored.at(1).get("fileName"), Value("会议纪要.txt"));
    EXPECT_EQ(stored.at(1).get("fileLength"), Value(std::to_string(dataFile("meeting-notes.txt").size())));
    EXPECT_EQ(stored.at(1).get("fileURL"), Value(fileAddress(*file)));

    // Read back by a new queue, as after a restart.
    QXFilesDownloadManage::resetShared();
    EXPECT_EQ(finishedCount(*QXFilesDownloadManage::sharedFilesDownloadManage()), 2u);
}

// Two attachments of one name are two files, and a name longer than the file system takes is stored
// shortened: each file is its attachment's, the rows show the attachments' own names, and the
// finished list keeps each by its id, at every start and for every deletion.
TEST_F(QueueServerTest, AttachmentsNamedAlikeOrTooLongAreEachStoredAsThemselves)
{
    auto queue = loggedOnQueue(2);
    std::string longName;
    for (int index = 0; index < 90; ++index)
        longName += "长";
    longName += ".amr";
    auto notesFile = notes();
    auto photoNamedAsNotes = attachment(sitePhotoId, "会议纪要.txt");
    auto longNamed = attachment(voiceId, longName);
    queue->batchTaskWithArray({ notesFile, photoNamedAsNotes, longNamed });
    ASSERT_TRUE(waitForFinished(*queue, 3));

    // The list's first of a name keeps it; the other's name is its own, with the extension.
    EXPECT_EQ(qx::FileSystem::lastPathComponent(attachmentsPath(*notesFile)), "会议纪要.txt");
    std::string photoName = qx::FileSystem::lastPathComponent(attachmentsPath(*photoNamedAsNotes));
    EXPECT_TRUE(photoName.starts_with("会议纪要 (") && photoName.ends_with(").txt")) << photoName;
    std::string shortened = qx::FileSystem::lastPathComponent(attachmentsPath(*longNamed));
    EXPECT_LE(shortened.size(), QXAttachmentFileNames::maximumNameBytes);
    EXPECT_TRUE(shortened.ends_with(".amr")) << shortened;
    struct Expected {
        std::shared_ptr<QXAttachmentsModel> attachment;
        std::string bytes;
    };
    std::vector<Expected> expected { { notesFile, dataFile("meeting-notes.txt") }, { photoNamedAsNotes, dataFile("site-photo.png") },
        { longNamed, dataFile("voice-message.amr") } };
    auto checkFinished = [&](const QXFilesDownloadManage& finished) {
        ASSERT_EQ(finishedCount(finished), 3u);
        for (auto& file : expected) {
            SCOPED_TRACE(file.attachment->fileName().stringValue());
            EXPECT_TRUE(QXFilesDownloadManage::isDownloaded(*file.attachment));
            EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file.attachment)) == file.bytes);
            size_t records = 0;
            for (auto& record : finished.finishedList()[0]) {
                if (record->remoteFileName() != file.attachment->remoteFileName())
                    continue;
                ++records;
                EXPECT_EQ(record->fileName(), file.attachment->fileName());
                EXPECT_EQ(record->targetPath(), Value(attachmentsPath(*file.attachment)));
            }
            EXPECT_EQ(records, 1u);
        }
    };
    checkFinished(*queue);
    EXPECT_TRUE(noticeShown("已完成下载 - " + longName));

    // Read back by a new queue, as after a restart.
    QXFilesDownloadManage::resetShared();
    queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    checkFinished(*queue);

    // Deleting one of the two deletes its own file, and asking for it again fetches it again.
    queue->deleteFinishedFileWithAttachmentModel(*photoNamedAsNotes);
    EXPECT_FALSE(qx::FileSystem::exists(attachmentsPath(*photoNamedAsNotes)));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*notesFile)) == dataFile("meeting-notes.txt"));
    queue->oneTaskWithModel(photoNamedAsNotes, {});
    ASSERT_TRUE(waitForFinished(*queue, 3));
    checkFinished(*queue);
}

TEST_F(QueueServerTest, ReDownloadQuestionsDeleteTheOldFileOrDownloadOnlyOnYes)
{
    auto queue = loggedOnQueue();
    auto file = notes();
    queue->oneTaskWithModel(file, {});
    ASSERT_TRUE(waitForFinished(*queue, 1));
    server.clearRequests();

    queue->oneTaskWithModel(file, {});
    ASSERT_TRUE(answerAlert(downloadedQuestion, 0));
    settle();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(finishedCount(*queue), 1u);

    queue->oneTaskWithModel(file, {});
    ASSERT_TRUE(answerAlert(downloadedQuestion, 1));
    // The old file and its record (and the group it was alone in) are gone until the new one comes.
    EXPECT_FALSE(qx::FileSystem::exists(attachmentsPath(*file)));
    EXPECT_EQ(finishedCount(*queue), 0u);
    ASSERT_TRUE(waitForFinished(*queue, 1));
    EXPECT_EQ(server.requestsForAction("downloadFileAttachments").size(), 1u);

    // A queued file: "确定" drops its request, record and partial file and fetches it anew.
    auto other = photo();
    queue->stopAllTempFiles();
    leavePartialDownload(*other, "partial");
    queue->loadTempFiles();
    ASSERT_EQ(queue->fileList().size(), 1u);
    queue->oneTaskWithModel(other, {});
    ASSERT_TRUE(answerAlert(queuedQuestion, 1));
    EXPECT_FALSE(qx::FileSystem::exists(tempPath(*other)));
    ASSERT_TRUE(waitForFinished(*queue, 2));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*other)) == dataFile("site-photo.png"));
    EXPECT_TRUE(queue->fileList().empty());
}

TEST_F(QueueServerTest, ABatchAsksOnlyForNewFilesAndAFailedAddressCountsAsDone)
{
    auto queue = loggedOnQueue(3);
    qx::Reachability::setDeviceStatus(qx::NetworkStatus::ReachableViaWWAN);
    // The request sender's own question for mobile data is answered at once.
    auto consent = [&] {
        while (!shown.openQuestions.empty())
            answerQuestion(1);
    };
    auto downloaded = notes();
    auto queued = photo();
    auto fresh = voice();
    auto failing = attachment("no-such-file", "丢失.pdf");
    setting("stillDownloadIn3G", Value(true));
    queue->oneTaskWithModel(downloaded, {});
    waitFor([&] { consent(); return finishedCount(*queue) == 1; });
    leavePartialDownload(*queued, dataFile("site-photo.png").substr(0, 1));
    queue->loadTempFiles();
    setting("stillDownloadIn3G", Value(false));
    server.clearRequests();

    // The address of the new file cannot be had: the batch still ends with its question and pass.
    leavePartialDownload(*fresh, dataFile("voice-message.amr").substr(0, 1));
    queue->loadTempFiles();
    server.setFault(FaultKind::DropConnection, { "downloadFileAttachments", -1 });
    queue->batchTaskWithArray({ downloaded, queued, failing });
    EXPECT_EQ(queue->batchCount(), 2);
    EXPECT_EQ(queue->addedCount(), 1);
    ASSERT_TRUE(waitFor([&] { consent(); return alertShown(mobileDataQuestion); }));
    server.clearFaults();
    ASSERT_EQ(queue->fileList().size(), 2u);

    // "继续" starts the batch's own record only; the queued file outside the batch stays paused.
    ASSERT_TRUE(answerAlert(mobileDataQuestion, 1));
    ASSERT_TRUE(waitForFinished(*queue, 2));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*queued)) == dataFile("site-photo.png"));
    ASSERT_EQ(queue->fileList().size(), 1u);
    EXPECT_EQ(queue->fileList()[0]->fileName(), Value("语音留言.amr"));
    EXPECT_EQ(queue->fileList()[0]->downloadState(), DownloadState::Paused);

    // Everything downloaded or queued: nothing is asked.
    server.clearRequests();
    queue->batchTaskWithArray({ downloaded, queued });
    EXPECT_EQ(qx::StatusBarNotice::currentText(), "已经全部下载");
    settle();
    EXPECT_TRUE(server.requests().empty());
}

// Each batch counts its own answers and keeps its own records: a batch started while another waits
// for its addresses asks its question as soon as its own answers are in, and its "继续" starts only
// its own files.
TEST_F(QueueServerTest, OverlappingBatchesAskForAndStartOnlyTheirOwnFiles)
{
    auto queue = loggedOnQueue(3);
    qx::Reachability::setDeviceStatus(qx::NetworkStatus::ReachableViaWWAN);
    setting("stillDownloadIn3G", Value(false));
    // The request sender's own question for mobile data is answered at once.
    auto consent = [&] {
        while (!shown.openQuestions.empty())
            answerQuestion(1);
    };
    auto first = std::vector { notes(), photo() };
    auto second = std::vector { voice() };
    // The first batch's answers are held until the second batch is done, however slow the machine.
    server.setFault(FaultKind::Delay, { "downloadFileAttachments", 2, std::chrono::seconds(60) });
    queue->batchTaskWithArray(first);
    ASSERT_TRUE(waitFor([&] { consent(); return server.requestsForAction("downloadFileAttachments").size() == 2; }));
    queue->batchTaskWithArray(second);

    // The second batch is answered while the first still waits: its question comes for its one file.
    ASSERT_TRUE(waitFor([&] { consent(); return alertShown(mobileDataQuestion); }));
    ASSERT_EQ(queue->fileList().size(), 1u);
    EXPECT_EQ(queue->fileList()[0]->fileName(), Value("语音留言.amr"));
    ASSERT_TRUE(answerAlert(mobileDataQuestion, 1));
    ASSERT_TRUE(waitFor([&] { consent(); return finishedCount(*queue) == 1; }));
    server.releaseHeldAnswers();

    // The first batch asks once both of its addresses are in; until "继续" its files stay paused.
    ASSERT_TRUE(waitFor([&] { consent(); return queue->fileList().size() == 2; }));
    for (auto& record : queue->fileList())
        EXPECT_EQ(record->downloadState(), DownloadState::Paused) << record->fileName().stringValue();
    for (auto& request : fileRequests())
        EXPECT_NE(request.path.find(encoded(second[0]->remoteFileName().stringValue())), std::string::npos) << request.path;
    ASSERT_TRUE(answerAlert(mobileDataQuestion, 1));
    ASSERT_TRUE(waitFor([&] { consent(); return finishedCount(*queue) == 3; }, 120));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*first[0])) == dataFile("meeting-notes.txt"));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*first[1])) == dataFile("site-photo.png"));
}

TEST_F(QueueServerTest, MobileDataAsksBeforeDownloadingUnlessAllowed)
{
    auto queue = loggedOnQueue();
    qx::Reachability::setDeviceStatus(qx::NetworkStatus::ReachableViaWWAN);
    auto consent = [&] {
        while (!shown.openQuestions.empty())
            answerQuestion(1);
    };
    // With the setting absent, the first answer stores NO and the file waits paused for the answer.
    EXPECT_TRUE(session->userConfigurationDic().get("stillDownloadIn3G").isNone());
    queue->oneTaskWithModel(notes(), {});
    ASSERT_TRUE(waitFor([&] { consent(); return alertShown(mobileDataQuestion); }));
    EXPECT_EQ(session->userConfigurationDic().get("stillDownloadIn3G"), Value(false));
    EXPECT_EQ(qx::PropertyList::readFile(qx::FileSystem::join(QXSessionFolders::userFolder(), "Configuration")).get("stillDownloadIn3G"), Value(false));
    ASSERT_EQ(queue->fileList().size(), 1u);
    EXPECT_EQ(queue->fileList()[0]->downloadState(), DownloadState::Paused);
    ASSERT_TRUE(answerAlert(mobileDataQuestion, 0));
    settle();
    EXPECT_EQ(queue->fileList()[0]->downloadState(), DownloadState::Paused);
    EXPECT_TRUE(fileRequests().empty());

    // Allowed: the next file runs at once without a question.
    setting("stillDownloadIn3G", Value(true));
    queue->oneTaskWithModel(photo(), {});
    ASSERT_TRUE(waitFor([&] { consent(); return finishedCount(*queue) == 1; }));
    EXPECT_FALSE(alertShown(mobileDataQuestion));
    EXPECT_EQ(queue->fileList().size(), 1u);
}

TEST_F(QueueServerTest, AScreenExitDuringADownloadRestartsItAtOnce)
{
    logOn();
    auto file = photo();
    std::string whole = dataFile("site-photo.png");
    leavePartialDownload(*file, whole.substr(0, 100));
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    // The file's answer is held back (the address the queue asks for first is not), so the download
    // is under way when the screen goes and every request of the shared client is cancelled.
    server.setFault(FaultKind::Delay,
        { "/BPMService/Files/" + file->remoteFileName().stringValue() + "/" + file->fileName().stringValue(), 1, std::chrono::milliseconds(3000) });
    queue->downloadAllTempFiles();
    ASSERT_TRUE(waitFor([&] { return fileRequests().size() == 1; }));
    qx::HTTPClient::shared().cancelAllRequests();
    ASSERT_TRUE(waitForFinished(*queue, 1, 2.0));
    EXPECT_EQ(fileRequests().size(), 2u);
    EXPECT_EQ(fileRequests()[1].header("Range"), "bytes=100-");
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file)) == whole);
}

TEST_F(QueueServerTest, ANetworkPauseKeepsTheDownloadUntilWiFiResumesIt)
{
    auto queue = loggedOnQueue();
    auto file = photo();
    server.setFault(FaultKind::Delay, { "", -1, std::chrono::milliseconds(600) });
    queue->oneTaskWithModel(file, {});
    ASSERT_TRUE(waitFor([&] { return fileRequests().size() == 1; }));
    queue->stopAllDownloadingRequest();
    server.clearFaults();
    qx::RunLoop::main().runFor(0);
    waitFor([] { return false; }, 1.0);
    EXPECT_EQ(finishedCount(*queue), 0u);
    EXPECT_EQ(fileRequests().size(), 1u);
    ASSERT_EQ(queue->fileList().size(), 1u);
    EXPECT_EQ(queue->fileList()[0]->downloadState(), DownloadState::Running);
    EXPECT_TRUE(queue->isExitDownloadingTask());

    queue->resumeAllDownloadingRquests();
    ASSERT_TRUE(waitForFinished(*queue, 1));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file)) == dataFile("site-photo.png"));
}

TEST_F(QueueServerTest, ARestartResumesPartialFilesWithARange)
{
    logOn();
    auto file = photo();
    std::string whole = dataFile("site-photo.png");
    leavePartialDownload(*file, whole.substr(0, whole.size() / 3));
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    ASSERT_EQ(queue->fileList().size(), 1u);
    EXPECT_EQ(queue->fileList()[0]->fileReceivedSize(), Value(std::to_string(whole.size() / 3)));
    queue->downloadAllTempFiles();
    ASSERT_TRUE(waitForFinished(*queue, 1));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file)) == whole);
    ASSERT_EQ(fileRequests().size(), 1u);
    EXPECT_EQ(fileRequests()[0].header("Range"), "bytes=" + std::to_string(whole.size() / 3) + "-");
    auto finished = queue->finishedList()[0][0];
    EXPECT_EQ(finished->fileReceivedSize(), Value(std::to_string(whole.size())));
}

TEST_F(QueueServerTest, BadAnswersFailTheRecordWithANoticeAndKeepWhatCanBeResumed)
{
    auto queue = loggedOnQueue();
    auto file = notes();
    std::string whole = dataFile("meeting-notes.txt");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string notice;
        bool partialRemains;
    };
    auto redirectTo = [&](std::string location) {
        return [this, &queue, &file, location] {
            devserver::CannedAnswer answer;
            answer.target = "downloadFileAttachments";
            answer.count = 1;
            answer.status = 302;
            answer.headers = { { "Location", location } };
            server.setCannedAnswer(answer);
            queue->oneTaskWithModel(file, {});
        };
    };
    struct rlimit unlimited;
    getrlimit(RLIMIT_FSIZE, &unlimited);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    std::vector<Case> cases {
        { "a Location that is not http", redirectTo("file:///etc/passwd"), "未知原因导致文件 [会议纪要.txt] 下载失败", false },
        { "a Location on another host", redirectTo("http://example.invalid/BPMService/Files/x/y.txt"), "未知原因导致文件 [会议纪要.txt] 下载失败", false },
        { "a Location on the service endpoint", redirectTo("/BPMService/BPMAsyncServiceHandler.ashx?action=logOff"), "未知原因导致文件 [会议纪要.txt] 下载失败", false },
        // Named as the notes, which hold the name: its notice names it as the screens do, with its mark.
        { "an unknown file", [&] { queue->oneTaskWithModel(attachment("no-such-file", "会议纪要.txt"), {}); },
            "未知原因导致文件 [" + QXAttachmentFileNames::markedName("会议纪要.txt", "no-such-file") + "] 下载失败", false },
        { "a partial file longer than the file (416)", [&] {
             leavePartialDownload(*file, whole + "extra");
             queue->loadTempFiles();
             queue->downloadAllTempFiles();
         },
            "未知原因导致文件 [会议纪要.txt] 下载失败", false },
        // A file size limit stands for a full disk: the partial file is never a link the test could
        // point at /dev/full, as the queue replaces such a link with a file of its own.
        { "a full disk", [&] {
             leavePartialDownload(*file, "");
             queue->loadTempFiles();
             struct rlimit limit = unlimited;
             limit.rlim_cur = 100;
             setrlimit(RLIMIT_FSIZE, &limit);
             queue->downloadAllTempFiles();
         },
            "未知原因导致文件 [会议纪要.txt] 下载失败", true },
    };
    for (auto& [name, arrange, notice, partialRemains] : cases) {
        SCOPED_TRACE(name);
        queue->clearAllRquests();
        server.clearCannedAnswers();
        server.clearRequests();
        qx::StatusBarNotice::resetHistory();
        arrange();
        bool failed = waitFor([&] { return !queue->fileList().empty() && queue->fileList()[0]->error(); });
        setrlimit(RLIMIT_FSIZE, &unlimited);
        ASSERT_TRUE(failed);
        auto record = queue->fileList()[0];
        EXPECT_EQ(record->downloadState(), DownloadState::Paused);
        EXPECT_TRUE(noticeShown(notice));
        EXPECT_FALSE(qx::FileSystem::exists(attachmentsPath(*file)));
        EXPECT_EQ(qx::FileSystem::exists(tempPath(*file)), partialRemains);
        // Nothing was written anywhere but in the queue's folders.
        EXPECT_FALSE(qx::FileSystem::exists(positionPath("Attachments/passwd")));
    }

    signal(SIGXFSZ, oldHandler);

    // The record that failed on a full disk resumes once there is room, from the start.
    queue->clearAllRquests();
    leavePartialDownload(*file, whole.substr(0, 10));
    queue->loadTempFiles();
    queue->downloadAllTempFiles();
    ASSERT_TRUE(waitForFinished(*queue, 1));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file)) == whole);

    // A partial file that holds the whole file already is answered 416 and counts as finished.
    auto again = photo();
    std::string picture = dataFile("site-photo.png");
    leavePartialDownload(*again, picture);
    queue->loadTempFiles();
    queue->downloadAllTempFiles();
    ASSERT_TRUE(waitForFinished(*queue, 2));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*again)) == picture);
}

namespace {

constexpr const char* travelFormId = "wf-form-expense";
constexpr const char* travelInstanceId = "e8198948-702b-55f6-9429-161547ef9629";

} // namespace

class QueueTransferTest : public QueueServerTest {
protected:
    void TearDown() override
    {
        server.setDownloadRateLimit(std::nullopt);
        server.setDownloadsHeld(false);
        server.setDownloadHeld(priceListId, false);
        server.setDownloadHeld(sitePhotoId, false);
        server.setIgnoreRanges(false);
        server.setContentLengthLie(0);
        QueueServerTest::TearDown();
    }

    static constexpr const char* priceListId = "3d79a28c-2351-5823-9348-92aa30a34c0b";

    std::shared_ptr<QXAttachmentsModel> priceList()
    {
        return attachment(priceListId, "产品价格表.txt", "4c081e9f-624d-5936-bfaf-d0d0d14fe9f5", "c1c61e0e-e7c0-5698-9e5f-05d02f436988");
    }

    // The bytes of a file as the server sends it.
    std::string serverBytes(const QXAttachmentsModel& file)
    {
        std::string bytes;
        auto request = qx::HTTPRequest::create(fileAddress(file));
        bool done = false;
        request->setCompletionBlock([&](const qx::HTTPRequest::Pointer& r) {
            bytes = r->responseData();
            done = true;
        });
        request->setFailedBlock([&](const qx::HTTPRequest::Pointer&) { done = true; });
        request->startAsynchronous();
        waitFor([&] { return done; });
        return bytes;
    }

    std::vector<std::shared_ptr<QXAttachmentsModel>> travelFiles(size_t count)
    {
        std::vector<std::shared_ptr<QXAttachmentsModel>> files;
        bool done = false;
        qx::Value list;
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(),
            Value::dictionary({ { "action", "getFileAttachments" }, { "formTplId", travelFormId }, { "instanceId", travelInstanceId }, { "conditionField", "附件" } }),
            [&](const QXEnvelopeAnswer& answer, const QXOutcome&) {
                list = answer.envelope->data();
                done = true;
            });
        waitFor([&] { return done; });
        for (auto& item : list.items()) {
            if (files.size() == count)
                break;
            files.push_back(attachment(item.get("Id").stringValue(), item.get("FileName").stringValue(), travelFormId, travelInstanceId));
        }
        return files;
    }

    static size_t running(const QXFilesDownloadManage& queue)
    {
        return std::count_if(queue.downingList().begin(), queue.downingList().end(), [](const auto& request) { return request->isExecuting(); });
    }
};

TEST_F(QueueTransferTest, APauseOnTheWayKeepsThePartialFileAndAResumeAsksOnlyForTheRest)
{
    auto queue = loggedOnQueue();
    auto file = priceList();
    std::string whole = serverBytes(*file);
    ASSERT_GT(whole.size(), 500000u);
    // Slices of an eightieth of the file, held after the first until the pause: however long this
    // side takes to look, the file is still on its way when it is paused.
    server.setDownloadRateLimit(whole.size() / 4);
    server.setDownloadsHeld(true);
    queue->oneTaskWithModel(file, {});
    ASSERT_TRUE(waitFor([&] { return !queue->fileList().empty() && QXFileModel::count(queue->fileList()[0]->fileReceivedSize()) > 0; }));
    auto record = queue->fileList()[0];
    queue->stopRequest(queue->downingList()[0]);
    settle();
    EXPECT_EQ(record->downloadState(), DownloadState::Paused);
    EXPECT_FALSE(record->error());
    auto held = qx::FileSystem::fileSize(tempPath(*file)).value_or(0);
    EXPECT_GT(held, 0u);
    EXPECT_LT(held, whole.size());
    EXPECT_EQ(record->fileLength(), Value(std::to_string(whole.size())));

    server.setDownloadsHeld(false);
    server.setDownloadRateLimit(std::nullopt);
    queue->resumeRequest(queue->downingList()[0]);
    ASSERT_TRUE(waitForFinished(*queue, 1));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file)) == whole);
    auto requests = fileRequests();
    EXPECT_EQ(requests.back().header("Range"), "bytes=" + std::to_string(held) + "-");
    EXPECT_EQ(queue->finishedList()[0][0]->fileReceivedSize(), Value(std::to_string(whole.size())));
}

TEST_F(QueueTransferTest, TheLimitDecidesHowManyFilesDownloadAtOnce)
{
    for (int64_t limit : { 1, 3 }) {
        SCOPED_TRACE(limit);
        auto queue = loggedOnQueue(limit);
        auto files = travelFiles(3);
        ASSERT_EQ(files.size(), 3u);
        // Each answer stops after its first slice until let go, so the files that run stay running.
        server.setDownloadRateLimit(2000);
        server.setDownloadsHeld(true);
        queue->batchTaskWithArray(files);
        ASSERT_TRUE(waitFor([&] { return queue->fileList().size() == 3; }));
        size_t most = 0;
        waitFor([&] {
            most = std::max(most, running(*queue));
            EXPECT_LE(running(*queue), static_cast<size_t>(limit));
            return most == static_cast<size_t>(limit) && fileRequests().size() >= static_cast<size_t>(limit);
        });
        EXPECT_EQ(most, static_cast<size_t>(limit));
        size_t waiting = std::count_if(queue->fileList().begin(), queue->fileList().end(), [](const auto& record) { return record->downloadState() == DownloadState::Waiting; });
        EXPECT_EQ(waiting, 3u - static_cast<size_t>(limit));
        server.setDownloadsHeld(false);
        server.setDownloadRateLimit(std::nullopt);
        ASSERT_TRUE(waitForFinished(*queue, 3));
        for (auto& file : files)
            EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file)) == serverBytes(*file));
        queue->clearAllFinished();
        QXFilesDownloadManage::resetShared();
        server.clearRequests();
    }
}

// While another file still downloads, a finished file reaches the finished list on disk; its sidecar
// goes only after that, once the queue has nothing left to download, and the file still downloading
// keeps its own until it finishes.
TEST_F(QueueTransferTest, AFileFinishedWhileAnotherDownloadsIsListedOnDiskBeforeItsSidecarGoes)
{
    auto queue = loggedOnQueue(2);
    auto large = priceList();
    auto small = travelFiles(1);
    ASSERT_EQ(small.size(), 1u);
    std::string whole = serverBytes(*large);
    // The large file is sent slowly (the limit holds for an answer begun under it), the small one at
    // once.
    server.setDownloadRateLimit(whole.size() / 12);
    // Held after its first slice until the small file is listed, however long that takes.
    server.setDownloadHeld(priceListId, true);
    queue->batchTaskWithArray({ large });
    ASSERT_TRUE(waitFor([&] { return queue->fileList().size() == 1 && QXFileModel::count(queue->fileList()[0]->fileReceivedSize()) > 0; }));
    server.setDownloadRateLimit(std::nullopt);
    queue->batchTaskWithArray({ small[0] });
    std::string smallSidecar = tempPath(*small[0]) + ".download";
    auto listed = [&] {
        auto stored = qx::PropertyList::readFile(positionPath("FinishPlist"));
        for (size_t i = 0; i < stored.count(); ++i) {
            if (stored.at(i).get("fileName") == small[0]->fileName())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return queue->fileList().size() == 1 && qx::FileSystem::exists(attachmentsPath(*small[0])); }));
    // Finished, not yet written into the list: the sidecar stays.
    EXPECT_FALSE(listed());
    EXPECT_TRUE(qx::FileSystem::exists(smallSidecar));
    qx::RunLoop::main().advance(QXFilesDownloadManage::finishedListSaveInterval + 0.1);
    ASSERT_TRUE(waitFor(listed));
    ASSERT_EQ(queue->fileList().size(), 1u);
    EXPECT_EQ(queue->fileList()[0]->fileName(), large->fileName());
    EXPECT_TRUE(qx::FileSystem::exists(tempPath(*large) + ".download"));
    server.setDownloadHeld(priceListId, false);
    ASSERT_TRUE(waitForFinished(*queue, 2));
    EXPECT_FALSE(qx::FileSystem::exists(smallSidecar));
    EXPECT_FALSE(qx::FileSystem::exists(tempPath(*large) + ".download"));
}

TEST_F(QueueTransferTest, AWholeAnswerToARangeRestartsThePartialFileFromZero)
{
    logOn();
    auto file = priceList();
    std::string whole = serverBytes(*file);
    leavePartialDownload(*file, whole.substr(0, 1000));
    server.setIgnoreRanges(true);
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    queue->downloadAllTempFiles();
    ASSERT_TRUE(waitForFinished(*queue, 1));
    EXPECT_EQ(fileRequests().back().header("Range"), "bytes=1000-");
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file)) == whole);
    EXPECT_EQ(queue->finishedList()[0][0]->fileReceivedSize(), Value(std::to_string(whole.size())));
}

TEST_F(QueueTransferTest, ALengthThatLiesNeverCorruptsTheFile)
{
    auto queue = loggedOnQueue();
    auto file = priceList();
    std::string whole = serverBytes(*file);
    // Fewer bytes arrive than announced: the download fails, keeps what came and resumes later.
    server.setContentLengthLie(1000);
    queue->oneTaskWithModel(file, {});
    ASSERT_TRUE(waitFor([&] { return !queue->fileList().empty() && queue->fileList()[0]->error(); }));
    EXPECT_TRUE(noticeShown("未知原因导致文件 [产品价格表.txt] 下载失败"));
    auto held = qx::FileSystem::read(tempPath(*file)).value_or(std::string());
    EXPECT_FALSE(held.empty());
    EXPECT_TRUE(held == whole.substr(0, held.size()));
    server.setContentLengthLie(0);
    queue->resumeRequest(queue->downingList()[0]);
    ASSERT_TRUE(waitForFinished(*queue, 1));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file)) == whole);

    // More bytes than announced: the file holds what the answer announced and nothing after it.
    server.setContentLengthLie(-1000);
    queue->oneTaskWithModel(file, {});
    ASSERT_TRUE(answerAlert("该文件已下载，是否重新下载？", 1));
    ASSERT_TRUE(waitForFinished(*queue, 1));
    settle();
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file)) == whole.substr(0, whole.size() - 1000));
}

TEST_F(QueueTransferTest, ProgressReachesTheMainThreadAtMostTenTimesASecondAndAddsUpToTheFile)
{
    struct Counter final : QXFilesDownloadDelegate {
        void updateCellProgress(const qx::HTTPRequest::Pointer&) override { ++reports; }
        size_t reports { 0 };
    };
    auto queue = loggedOnQueue();
    auto counter = std::make_shared<Counter>();
    queue->setDownloadDelegate(counter);
    auto file = priceList();
    std::string whole = serverBytes(*file);
    auto started = std::chrono::steady_clock::now();
    queue->oneTaskWithModel(file, {});
    ASSERT_TRUE(waitForFinished(*queue, 1));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Every 16 KB chunk of the answer would be a report of its own; gathered, there are at most ten a
    // second, plus the first and the last, plus the row updates of making the request.
    EXPECT_LE(static_cast<double>(counter->reports), 4 + 10 * seconds) << seconds << " s";
    EXPECT_EQ(queue->finishedList()[0][0]->fileReceivedSize(), Value(std::to_string(whole.size())));
}

TEST_F(QueueTransferTest, AFinishedBlockWaitsForItsOwnFileWhileAnotherFinishes)
{
    auto queue = loggedOnQueue(2);
    auto photoFile = photo();
    auto notesFile = notes();
    int photoDone = 0;
    // The photo is held after its first slice until the notes have finished.
    server.setDownloadRateLimit(4000);
    server.setDownloadHeld(sitePhotoId, true);
    queue->oneTaskWithModel(photoFile, [&] { ++photoDone; });
    ASSERT_TRUE(waitFor([&] { return fileRequests().size() == 1; }));
    // Another file joins as a batch's would, and finishes first.
    server.setDownloadRateLimit(std::nullopt);
    queue->downloadFileWithAttachment(notesFile);
    ASSERT_TRUE(waitForFinished(*queue, 1));
    EXPECT_EQ(queue->finishedList()[0][0]->fileName(), Value("会议纪要.txt"));
    EXPECT_EQ(photoDone, 0);
    server.setDownloadHeld(sitePhotoId, false);
    ASSERT_TRUE(waitForFinished(*queue, 2, 120));
    EXPECT_EQ(photoDone, 1);
}

// A download killed with its process (SIGKILL at a chosen point, in the download tool) is resumed by
// the queue of the next process from the bytes on disk, and ends with the whole file.
TEST_F(QueueTransferTest, ADownloadKilledWithItsProcessIsResumedFromTheBytesOnDisk)
{
    logOn();
    auto file = priceList();
    std::string whole = serverBytes(*file);
    for (const char* point : { "before-first-byte", "middle", "after-last-byte" }) {
        SCOPED_TRACE(point);
        QXFilesDownloadManage::resetShared();
        server.clearRequests();
        std::string command = std::string("QX_DOWNLOAD_KILL_AT=") + point + " ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_DOWNLOAD_PROGRAM + "' --server "
            + server.baseUrl() + " --tenant " + devserver::DevServer::demoTenant + " --user " + devserver::DevServer::demoUser + " --password "
            + devserver::DevServer::demoPassword + " --form 4c081e9f-624d-5936-bfaf-d0d0d14fe9f5 --instance c1c61e0e-e7c0-5698-9e5f-05d02f436988"
            + " --documents '" + qx::FileSystem::documentsDirectory() + "' > /dev/null 2>&1";
        int status = std::system(command.c_str());
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run was killed";
        uint64_t onDisk = qx::FileSystem::fileSize(tempPath(*file)).value_or(0);
        ASSERT_TRUE(qx::FileSystem::exists(tempPath(*file) + ".download"));

        server.clearRequests();
        auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
        ASSERT_EQ(queue->fileList().size(), 1u);
        EXPECT_EQ(queue->fileList()[0]->fileReceivedSize(), Value(std::to_string(onDisk)));
        queue->downloadAllTempFiles();
        ASSERT_TRUE(waitForFinished(*queue, 1));
        EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file)) == whole);
        EXPECT_FALSE(qx::FileSystem::exists(tempPath(*file)));
        auto requests = fileRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].header("Range"), onDisk ? "bytes=" + std::to_string(onDisk) + "-" : std::string());
        queue->clearAllFinished();
    }
}

// With the length the attachment record gives, an answer that announces half of it and closes is a
// failure the user sees: nothing is listed as finished, and a later resume ends whole.
TEST_F(QueueTransferTest, AFileIsWholeOnlyAtTheLengthItsRecordGives)
{
    auto queue = loggedOnQueue();
    auto listed = priceList();
    std::string whole = serverBytes(*listed);
    auto file = QXBaseModel::modelWithDicData<QXAttachmentsModel>(Value::dictionary({ { "Id", listed->Id() }, { "FileName", listed->fileName() },
        { "FormId", listed->formId() }, { "InstanceId", listed->instanceId() }, { "FileLength", Value(std::to_string(whole.size())) } }));
    auto field = std::make_shared<QXFormFieldCellModel>();
    field->setControlTypes(Value(QXControlTypeAttachments));
    file->setAttachmentsFieldModel(field);

    server.setContentLengthLie(-static_cast<int64_t>(whole.size() / 2));
    queue->oneTaskWithModel(file, {});
    ASSERT_TRUE(waitFor([&] { return !queue->fileList().empty() && queue->fileList()[0]->error(); }));
    EXPECT_TRUE(noticeShown("未知原因导致文件 [产品价格表.txt] 下载失败"));
    EXPECT_TRUE(queue->finishedList().empty());
    EXPECT_FALSE(qx::FileSystem::exists(attachmentsPath(*file)));
    EXPECT_EQ(queue->fileList()[0]->fileLength(), Value(std::to_string(whole.size())));

    server.setContentLengthLie(0);
    queue->resumeRequest(queue->downingList()[0]);
    ASSERT_TRUE(waitForFinished(*queue, 1));
    EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file)) == whole);
}

// The address a sidecar holds is only a hint: a restarted download asks the current server for the
// file's address, whatever the sidecar says, and fetches only http and https.
TEST_F(QueueServerTest, ASidecarsAddressIsOnlyAHint)
{
    logOn();
    auto file = photo();
    std::string whole = dataFile("site-photo.png");
    devserver::DevServer other;
    std::string error;
    ASSERT_TRUE(other.start(0, &error)) << error;
    devserver::DevServer closed;
    ASSERT_TRUE(closed.start(0, &error)) << error;
    std::string closedAddress = closed.baseUrl();
    closed.stop();
    const std::string suffix = fileAddress(*file).substr(server.baseUrl().size());
    for (std::string stored : { closedAddress + suffix, other.baseUrl() + suffix, std::string("file:///etc/passwd") }) {
        SCOPED_TRACE(stored);
        QXFilesDownloadManage::resetShared();
        server.clearRequests();
        leavePartialDownload(*file, whole.substr(0, 100));
        Value sidecar = qx::PropertyList::readFile(tempPath(*file) + ".download");
        sidecar.set("fileURL", Value(stored));
        ASSERT_TRUE(qx::PropertyList::writeFile(tempPath(*file) + ".download", sidecar));

        auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
        queue->downloadAllTempFiles();
        ASSERT_TRUE(waitForFinished(*queue, 1));
        EXPECT_TRUE(qx::FileSystem::read(attachmentsPath(*file)) == whole);
        ASSERT_EQ(fileRequests().size(), 1u);
        EXPECT_EQ(fileRequests()[0].header("Range"), "bytes=100-");
        EXPECT_EQ(queue->finishedList()[0][0]->fileURL(), Value(fileAddress(*file)));
        queue->clearAllFinished();
    }
    EXPECT_TRUE(other.requests().empty());
    other.stop();
}
