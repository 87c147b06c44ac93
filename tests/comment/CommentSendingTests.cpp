/*
 * Sends texts, pictures and voices through a comment thread to the development server and checks
 * each on the wire, in the thread's list and on disk. The fixture starts a thread, gathers the
 * messages it reports as finished and empties the request log, so request counts begin after the
 * start. A test then sends, waits for the outcome and reads the message's status and the saved
 * form. Stepping the virtual clock by five seconds lets the thread poll, which replaces a sent
 * message by its stored copy. Faults and canned answers have to be set before the request they are
 * meant for.
 */
#include "tests/comment/CommentTestSupport.h"

#include "attachments/AmrWavConverter.h"
#include "comment/CommentMessageFiles.h"
#include "net/QXInternetConnecter.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Image.h"
#include "platform/net/HTTPClient.h"

#include <algorithm>
#include <functional>
#include <span>

using qx::Value;
using Status = QXSendingConmmentMessage::Status;

namespace {

// A flat colour compresses to a small but genuine JPEG, so it passes the picture check and goes
// out without being scaled down. The bytes are returned as a string because sendImageMessage takes
// them that way.
std::string pictureBytes(int width = 640, int height = 480)
{
    auto bytes = qx::Image::solidColor(qx::Color(0.2, 0.5, 0.8, 1), { double(width), double(height) }).jpegData(0.9);
    return std::string(bytes.begin(), bytes.end());
}

// The form is JSON text inside one field of the request, so it needs a parse of its own before its
// Cmt fields can be read.
Value savedFormData(const devserver::LoggedRequest& request)
{
    return Value::fromJSON(request.field("JsonFormData"));
}

} // namespace

class CommentSendingTest : public CommentThreadTest {
protected:
    // The finished block is set only after startThread() has settled, and the log is cleared last,
    // so that the requests of the start do not count towards what a test sends. The block captures
    // the fixture, which therefore has to outlive the thread; the fixture also keeps its own
    // reference to the thread until TearDown.
    std::shared_ptr<QXCommentThread> open()
    {
        auto thread = startThread();
        thread->setSendingFinishedBlock([this](const std::shared_ptr<QXSendingConmmentMessage>& message) { finished.push_back(message); });
        server.clearRequests();
        return thread;
    }

    // The count is the total held in `finished`, not the number of new outcomes. A test that sends
    // again must clear the list first or ask for a higher total, otherwise the wait ends at once
    // on the old outcome. The settle afterwards lets the work that follows an outcome end before
    // anything is checked.
    bool waitForOutcome(size_t count = 1)
    {
        bool arrived = waitFor([&] { return finished.size() >= count; }, 120);
        settle();
        return arrived;
    }

    // Holds messages in the order they finished, whether sent, failed or unknown. open() does not
    // empty it, so a test that opens a second thread has to.
    std::vector<std::shared_ptr<QXSendingConmmentMessage>> finished;
};

TEST_F(CommentSendingTest, ATextIsSavedAtOnceWithTheThreadFieldsAndLeavesTheListWithTheNextPoll)
{
    auto thread = open();
    // The mention list is set on the thread, not on the message: a bar, the user's id, a comma and
    // the position's id. The next send takes it, and the list is empty as soon as that call
    // returns, so a later message does not repeat the mention.
    thread->setBeAtedActors(std::string("|") + commentdemo::zhangweiId + "," + commentdemo::zhangweiPosition);
    auto message = thread->sendTextMessage("@张伟 你好 😄");
    ASSERT_TRUE(message);
    EXPECT_TRUE(thread->beAtedActors().empty());
    // A text has no file: a fetch of it ends at once as a failure rather than never.
    std::optional<QXOutcome> fetched;
    message->getFileForWidth(0, nullptr, [&](const CommentChatMessage::File&, const QXOutcome& outcome) { fetched = outcome; });
    ASSERT_TRUE(fetched.has_value()) << "the fetch of a text must end";
    EXPECT_EQ(fetched->kind(), QXOutcome::Kind::Failed);
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(Status::Sent, message->status());
    EXPECT_EQ(0u, sent("getFileUploadRequest"));

    auto saves = server.requestsForAction("saveFormData");
    ASSERT_EQ(1u, saves.size());
    EXPECT_EQ("true", saves[0].field("isSubmit"));
    EXPECT_EQ("", saves[0].field("formInstanceId"));
    Value data = savedFormData(saves[0]);
    // Types travel as strings: 1 for a text, 2 for a picture and 3 for a voice. A text still
    // carries the file id and the duration, both empty.
    EXPECT_EQ("1", data.get("CmtMessageType").stringValue());
    EXPECT_EQ("@张伟 你好 😄", data.get("CmtMessageContent").stringValue());
    EXPECT_EQ("", data.get("CmtFileId").stringValue());
    EXPECT_EQ("", data.get("CmtRecordDuration").stringValue());
    EXPECT_EQ(commentdemo::zhangweiId, data.get("CmtUserId").stringValue());
    EXPECT_EQ("销售经理-张伟", data.get("CmtUserName").stringValue());
    EXPECT_EQ("流程", data.get("CmtObjType").stringValue());
    EXPECT_EQ(devserver::DevServer::emptyThreadInstanceId, data.get("CmtObjInstanceId").stringValue());
    EXPECT_FALSE(data.get("CmtSendingTime").stringValue().empty());

    // The sent message stays until its copy comes back, then the copy takes its place, once.
    EXPECT_EQ(1u, thread->dataSourceArray().size());
    // The size is one before and after the poll, which rules out both a gap and a double row. Only
    // the cast below shows that the row is now the stored copy.
    step(5);
    ASSERT_EQ(1u, thread->dataSourceArray().size());
    auto copy = std::dynamic_pointer_cast<QXCommentMessage>(thread->dataSourceArray()[0]);
    ASSERT_TRUE(copy);
    EXPECT_EQ("@张伟 你好 😄", copy->messageContent());
    EXPECT_FALSE(copy->isNew());
    EXPECT_TRUE(thread->sendList().empty());

    // A second message carries the thread fields again.
    thread->sendTextMessage("第二条");
    // The first outcome is still in `finished`, so the second message is waited for with a total
    // of two.
    ASSERT_TRUE(waitForOutcome(2));
    EXPECT_EQ(devserver::DevServer::emptyThreadInstanceId, savedFormData(server.requestsForAction("saveFormData").back()).get("CmtObjInstanceId").stringValue());
}

TEST_F(CommentSendingTest, AnImageIsUploadedUnderItsProvisionalIdAndClaimedByItsRecordOnBothRoads)
{
    // Both ways of uploading must give the same key, record and files. Each round opens its own
    // thread, and open() clears the log, so the counts of one and the index 0 below hold in the
    // second round too.
    for (bool objectStorage : { false, true }) {
        SCOPED_TRACE(objectStorage ? "object storage" : "token");
        server.setObjectStorageUploads(objectStorage);
        auto thread = open();
        finished.clear();
        auto message = thread->sendImageMessage(pictureBytes());
        ASSERT_TRUE(message);
        // The file id exists as soon as the send returns, before the server has answered anything,
        // and the thumbnail is already on disk under it.
        std::string fileId = message->fileId();
        EXPECT_TRUE(qx::FileSystem::exists(*CommentMessageFiles::sendingThumbnailPath(fileId)));
        ASSERT_TRUE(waitForOutcome());
        ASSERT_EQ(Status::Sent, message->status());

        auto tickets = server.requestsForAction("getFileUploadRequest");
        ASSERT_EQ(1u, tickets.size());
        // The folder in the key is the file id with `temp_` before it, since the record does not
        // exist yet at the time of the upload. `${filename}` is expected literally, not replaced
        // by a name.
        EXPECT_EQ("form/" + session->currentUser()->tenantId().stringValue() + "/" + commentdemo::storageFormId + "/temp_" + fileId + "/"
                + commentdemo::attachmentField + "/${filename}",
            tickets[0].field("key"));
        Value data = savedFormData(server.requestsForAction("saveFormData")[0]);
        EXPECT_EQ("2", data.get("CmtMessageType").stringValue());
        EXPECT_EQ(fileId, data.get("CmtFileId").stringValue());
        // The attachment field repeats the provisional folder name from the upload key. This is
        // the link between the uploaded file and its record, so the two have to change together.
        EXPECT_EQ("temp_" + fileId, data.get(commentdemo::attachmentField).stringValue());

        // The thumbnail went with the upload; the picture moved into its record's folder.
        EXPECT_FALSE(qx::FileSystem::exists(*CommentMessageFiles::sendingThumbnailPath(fileId)));
        EXPECT_FALSE(qx::FileSystem::exists(*CommentMessageFiles::sendingImagePath(fileId)));
        step(5);
        auto copy = std::dynamic_pointer_cast<QXCommentMessage>(thread->dataSourceArray().back());
        ASSERT_TRUE(copy);
        EXPECT_EQ(fileId, copy->fileId());
        // The final path is built from the record's template and instance ids, which the test
        // learns only from the stored copy. That is why it is checked after the poll and not
        // together with the sending paths above.
        EXPECT_TRUE(qx::FileSystem::exists(*CommentMessageFiles::storedImagePath(copy->formTplId(), copy->formInstanceId(), fileId)));
        // Only one thread polls at a time here: another one's requests would hold this one's back.
        thread->stop();

        // The server serves the claimed file back: the scaled picture is downloaded once.
        server.clearRequests();
        bool got = false;
        // The full picture already lies in the record's folder, yet asking for a width of 150 goes
        // to the server.
        copy->getFileForWidth(150, nullptr, [&](const CommentChatMessage::File& file, const QXOutcome& outcome) {
            got = true;
            EXPECT_TRUE(outcome.success());
            EXPECT_FALSE(file.image.isNull());
        });
        ASSERT_TRUE(waitFor([&] { return got; }));
        // Settling before the counts are taken gives a second, unwanted download the time to show
        // up in the log.
        settle();
        EXPECT_EQ(1u, sent("getFileAttachments"));
        EXPECT_EQ(1u, sent("downloadFileAttachments"));
    }
}

TEST_F(CommentSendingTest, AFailedImageIsSentAgainWithoutASecondUpload)
{
    auto thread = open();
    // The fault hits one save only. The ticket and the upload succeed before it, and the resend
    // further down goes through without the fault being cleared.
    server.setFault(devserver::FaultKind::ServerError, { "saveFormData", 1 });
    auto message = thread->sendImageMessage(pictureBytes());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(Status::Failed, message->status());
    // The message remembers that its file has arrived. A resend relies on this to go straight to
    // the save.
    EXPECT_TRUE(message->attachmentUploadDone());
    EXPECT_TRUE(thread->hasUnsentMessages());

    // A poll leaves a failed message where it is.
    step(5);
    EXPECT_EQ(message, thread->dataSourceArray().back());

    // Without this the wait after the resend would be satisfied by the first, failed outcome.
    finished.clear();
    thread->resendMessage(message);
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(Status::Sent, message->status());
    // The log has not been cleared since open(), so these counts cover both attempts: one ticket
    // and one upload shared by two saves.
    EXPECT_EQ(1u, sent("UploadFormAttachment"));
    EXPECT_EQ(1u, sent("getFileUploadRequest"));
    EXPECT_EQ(2u, sent("saveFormData"));
    step(5);
    ASSERT_EQ(1u, thread->dataSourceArray().size());
    EXPECT_FALSE(thread->hasUnsentMessages());
    auto copy = std::static_pointer_cast<QXCommentMessage>(thread->dataSourceArray()[0]);
    EXPECT_EQ(message->fileId(), copy->fileId());
}

TEST_F(CommentSendingTest, AVoiceIsSentAsAmrNamedAfterItsFileAndComesBackAsAVoiceThatPlays)
{
    auto thread = open();
    auto message = thread->sendVoiceMessage(commentdemo::toneWav(3.2));
    ASSERT_TRUE(message);
    // A tone of 3.2 seconds counts as 3 whole seconds, and the saved form carries the same number
    // as the string "3".
    EXPECT_EQ(3, message->recordDuration());
    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(Status::Sent, message->status());
    auto upload = server.requestsForAction("UploadFormAttachment");
    ASSERT_EQ(1u, upload.size());
    ASSERT_EQ(1u, upload[0].files.size());
    EXPECT_EQ(message->fileId() + ".amr", upload[0].files[0].fileName);
    auto& amr = upload[0].files[0].content;
    // Decoding the uploaded bytes shows that the content really is AMR, which the file name alone
    // would not.
    EXPECT_TRUE(AmrWavConverter::amrToWav(std::span(reinterpret_cast<const uint8_t*>(amr.data()), amr.size())));
    Value data = savedFormData(server.requestsForAction("saveFormData")[0]);
    EXPECT_EQ("3", data.get("CmtMessageType").stringValue());
    EXPECT_EQ("3", data.get("CmtRecordDuration").stringValue());

    // Fetched back from the server (the moved local copy gone), the voice is a WAV that decodes.
    step(5);
    auto copy = std::dynamic_pointer_cast<QXCommentMessage>(thread->dataSourceArray().back());
    ASSERT_TRUE(copy);
    // With the local file in place the fetch could be answered from disk; removing it forces the
    // way through the server and back from AMR to WAV.
    qx::FileSystem::remove(*CommentMessageFiles::storedVoicePath(copy->formTplId(), copy->formInstanceId(), copy->fileId()));
    std::string path;
    bool got = false;
    copy->getFileForWidth(0, nullptr, [&](const CommentChatMessage::File& file, const QXOutcome& outcome) {
        // Set only on success, so a failed fetch ends in the wait's failure and not in reading an
        // empty path.
        got = outcome.success();
        path = file.path;
    });
    ASSERT_TRUE(waitFor([&] { return got; }));
    auto wav = qx::FileSystem::read(path);
    ASSERT_TRUE(wav);
    EXPECT_EQ("RIFF", wav->substr(0, 4));
    // Three seconds of 8000 samples at two bytes each are 48000 bytes; 1000 are allowed for loss
    // at the edges, so the file must be larger than 47000.
    EXPECT_GT(wav->size(), 8000u * 2 * 3 - 1000);
}

// Every way a message can fail to be sent marks it failed, so it can be sent again.
TEST_F(CommentSendingTest, EachFailureOfTicketUploadOrSaveMarksTheMessageFailed)
{
    struct Case {
        const char* name;
        std::function<void(devserver::DevServer&)> arrange;
    };
    // The cases follow the order of a send: first the ticket, then what the ticket says, then the
    // upload, then the save. Each one breaks a single step and leaves the steps before it working.
    const Case cases[] = {
        { "ticket refused", [](auto& server) { server.setCannedAnswer({ "getFileUploadRequest", 1, 200, "application/json", R"({"dto":{"success":false,"message":"凭证服务不可用"}})" }); } },
        { "ticket request lost", [](auto& server) { server.setFault(devserver::FaultKind::DropConnection, { "getFileUploadRequest", -1 }); } },
        { "upload address not http", [](auto& server) { server.setCannedAnswer({ "getFileUploadRequest", 1, 200, "application/json", R"({"dto":{"success":true,"data":{"uploadBaseUrl":"ftp://127.0.0.1/x","token":["t"]}}})" }); } },
        { "storage key climbs out", [](auto& server) {
             // This ticket reports success and has the object storage form, with `aliParams` in
             // place of a token. Its key contains parent folder steps, and the message must end as
             // failed.
             server.setCannedAnswer({ "getFileUploadRequest", 1, 200, "application/json",
                 R"({"dto":{"success":true,"data":{"uploadBaseUrl":"127.0.0.1:1/oss","aliParams":{"key":"form/../../etc/passwd","policy":"p","signature":"s"}}}})" });
         } },
        { "upload answered 500", [](auto& server) { server.setFault(devserver::FaultKind::ServerError, { "UploadFormAttachment", 1 }); } },
        { "upload refused in its envelope", [](auto& server) { server.setCannedAnswer({ "UploadFormAttachment", 1, 200, "application/json", R"({"dto":{"success":false,"message":"上传凭证无效或已过期"}})" }); } },
        { "save refused", [](auto& server) { server.setCannedAnswer({ "saveFormData", 1, 200, "application/json", R"({"dto":{"success":false,"message":"保存失败"}})" }); } },
    };
    auto thread = open();
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        finished.clear();
        test.arrange(server);
        auto message = thread->sendImageMessage(pictureBytes(64, 64));
        ASSERT_TRUE(message);
        ASSERT_TRUE(waitForOutcome());
        EXPECT_EQ(Status::Failed, message->status());
        // Cleared after each case so that an arrangement cannot reach the next message. The failed
        // messages themselves stay in the one thread, which the check after the loop relies on.
        server.clearCannedAnswers();
        server.clearFaults();
    }
    EXPECT_TRUE(thread->hasUnsentMessages());
}

TEST_F(CommentSendingTest, FilesThatCannotBeSentAreRefusedWithTheirReason)
{
    auto thread = open();
    struct Case {
        const char* name;
        // A refusal is known at once: the send returns no message and writes the reason through
        // the pointer, so there is no outcome to wait for.
        std::function<std::shared_ptr<QXSendingConmmentMessage>(std::string*)> send;
    };
    // Valid voices here are mono WAVs at 8000 samples a second. The first two voice cases change
    // one property each, the channels or the rate, and the last keeps both but lasts only half a
    // second.
    const Case cases[] = {
        { "blank text", [&](std::string* error) { return thread->sendTextMessage("  \n", error); } },
        { "not a picture", [&](std::string* error) { return thread->sendImageMessage("GIF89a but not really", error); } },
        { "stereo voice", [&](std::string* error) { return thread->sendVoiceMessage(commentdemo::toneWav(2, 8000, 2), error); } },
        { "16 kHz voice", [&](std::string* error) { return thread->sendVoiceMessage(commentdemo::toneWav(2, 16000), error); } },
        { "not a WAV", [&](std::string* error) { return thread->sendVoiceMessage("RIFF....AVI LIST", error); } },
        { "under a second", [&](std::string* error) { return thread->sendVoiceMessage(commentdemo::toneWav(0.5), error); } },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::string error;
        EXPECT_FALSE(test.send(&error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(thread->dataSourceArray().empty());
    settle();
    // The thread's own polling may put doReportQuery and updateCommentStatus into the log at this
    // time, so they are taken off. With two of the first and one of the second among three
    // requests, 3 - 2 - 1 leaves 0; a remainder would come from a refused send.
    EXPECT_EQ(0u, server.requests().size() - sent("doReportQuery") - sent("updateCommentStatus"));
}

TEST_F(CommentSendingTest, AnImageAboveOneMebibyteIsSentSmallerAndOneOfExactlyThatSizeAsItIs)
{
    // These bytes are no picture at all. Getting them back unchanged shows that the limit is
    // inclusive and that bytes within it are passed on without being decoded.
    std::string exact(QXCommentThread::largestImageSentAsIs, 'x');
    EXPECT_EQ(exact, QXCommentThread::uploadedImageBytes(exact));

    // A picture of many small coloured squares, too detailed to stay under the limit as a JPEG.
    int side = 1400;
    qx::BitmapContext canvas({ double(side), double(side) }, 1.0, true);
    // A fixed seed makes the same picture on every run. The generator relies on uint32_t wrapping
    // round, and the colours come from bits 8 to 31 because the lowest bits of such a generator
    // repeat quickly.
    uint32_t seed = 7;
    for (int y = 0; y < side; y += 4) {
        for (int x = 0; x < side; x += 4) {
            seed = seed * 1103515245 + 12345;
            canvas.context().fillRect({ double(x), double(y), 4, 4 }, qx::Color((seed >> 8 & 255) / 255.0, (seed >> 16 & 255) / 255.0, (seed >> 24) / 255.0, 1));
        }
    }
    auto bytes = canvas.makeImage().jpegData(1.0);
    std::string big(bytes.begin(), bytes.end());
    // Guards the premise: were the picture within the limit, it would be passed on as it is and
    // the test would show nothing about scaling.
    ASSERT_GT(big.size(), QXCommentThread::largestImageSentAsIs);
    auto sentBytes = QXCommentThread::uploadedImageBytes(big);
    ASSERT_TRUE(sentBytes);
    auto smaller = qx::Image::decode(std::span(reinterpret_cast<const uint8_t*>(sentBytes->data()), sentBytes->size()));
    ASSERT_FALSE(smaller.isNull());
    // 1400 * 0.8 = 1120, so the picture goes out at four fifths of its side.
    EXPECT_EQ(1120, smaller.pixelWidth());
}

TEST_F(CommentSendingTest, APollWithoutRowsStillTakesSentMessagesOutOfTheListAndSaysSo)
{
    auto thread = open();
    auto message = thread->sendTextMessage("你好");
    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(Status::Sent, message->status());
    ASSERT_EQ(1u, thread->dataSourceArray().size());

    // Only the next poll gets this empty answer; the one after it is answered by the server from
    // its records.
    server.setCannedAnswer({ "doReportQuery", 1, 200, "application/json", R"({"dto":{"success":true,"message":"","total":0,"data":[]}})" });
    // The counter has already risen while the thread started and sent, so only its growth from
    // here on means something.
    int changes = listChanges;
    step(5);
    EXPECT_TRUE(thread->dataSourceArray().empty());
    EXPECT_TRUE(thread->sendList().empty());
    EXPECT_GT(listChanges, changes);

    // The record itself arrives with the next poll.
    step(5);
    ASSERT_EQ(1u, thread->dataSourceArray().size());
    EXPECT_EQ("你好", thread->dataSourceArray()[0]->messageContent());
}

// A save that went out and whose answer never came back may have been stored: the message is
// unknown, not failed, is never sent a second time, and leaves the list when its stored copy comes.
TEST_F(CommentSendingTest, AMessageWhoseSaveAnswerWasLostIsUnknownNeverSentTwiceAndGivesWayToItsStoredCopy)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        // What happens while the save is on its way, once the server has it.
        std::function<void()> onTheWay;
    };
    const Case cases[] = {
        { "the user leaves while it is on its way",
            [this] { server.setFault(devserver::FaultKind::Delay, { "saveFormData", 1, std::chrono::minutes(5) }); },
            [this] {
                // The cancel must come after the server has the save, or nothing would have been
                // sent and the outcome would not be in doubt. A failed ASSERT_TRUE here leaves
                // only this lambda, not the test.
                ASSERT_TRUE(waitFor([&] { return sent("saveFormData") == 1; }, 120));
                qx::HTTPClient::shared().cancelAllRequests();
            } },
    };
    auto thread = open();
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        finished.clear();
        server.clearRequests();
        size_t stored = server.commentMessageCount(devserver::DevServer::emptyThreadInstanceId);
        test.arrange();
        // The case's name makes the text unique, so the rows counted at the end belong to this
        // message alone.
        std::string text = std::string("结果未知 ") + test.name;
        auto message = thread->sendTextMessage(text);
        ASSERT_TRUE(message);
        test.onTheWay();
        ASSERT_TRUE(waitForOutcome());
        EXPECT_EQ(Status::Unknown, message->status());
        EXPECT_EQ(QXInternetConnecter::unknownOutcomeTitle, message->failureReason());

        // Neither a resend nor the thread sends it again.
        thread->resendMessage(message);
        // Lets the held save go on without waiting out its delay. The wait that follows ends when
        // the server has exactly one record more than before the send.
        server.releaseHeldAnswers();
        ASSERT_TRUE(waitFor([&] { return server.commentMessageCount(devserver::DevServer::emptyThreadInstanceId) == stored + 1; }, 120));
        step(5);
        EXPECT_EQ(1u, sent("saveFormData"));
        EXPECT_TRUE(thread->sendList().empty());
        EXPECT_FALSE(thread->hasUnsentMessages());
        // Counts sending and stored rows alike, so one means that the stored copy replaced the
        // sending message and did not join it.
        size_t shown = std::count_if(thread->dataSourceArray().begin(), thread->dataSourceArray().end(), [&](const auto& row) { return row->messageContent() == text; });
        EXPECT_EQ(1u, shown);
        server.clearFaults();
    }
}

// A send whose answer was lost is read back before anything is told: a message the thread then shows
// stored is told as sent, without the sender's "提交结果未知"; one it does not show stays unknown, as
// the sender says.
TEST_F(CommentSendingTest, ALostSendIsToldAsSentWhenTheThreadReadBackShowsItAndAsUnknownWhenNot)
{
    // To the client both faults look the same: the save gets no answer. They differ in whether the
    // server kept the record, and that decides the status told, the alerts and the number of
    // stored rows. The unknown case comes last because its message stays in the send list, which
    // the first case expects to be empty.
    struct Case {
        const char* name;
        devserver::FaultKind fault;
        Status told;
        std::vector<std::string> alerts;
        size_t shownStored;
    } cases[] = {
        { "stored, then the connection dropped", devserver::FaultKind::DropAfterStoring, Status::Sent, {}, 1 },
        { "dropped before it was stored", devserver::FaultKind::DropConnection, Status::Unknown, { QXInternetConnecter::unknownOutcomeTitle }, 0 },
    };
    auto thread = open();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        finished.clear();
        shown.alerts.clear();
        server.setFault(c.fault, { "saveFormData", 1 });
        std::string text = std::string("读回：") + c.name;
        auto message = thread->sendTextMessage(text);
        ASSERT_TRUE(message);
        ASSERT_TRUE(waitForOutcome());
        EXPECT_EQ(c.told, message->status());
        EXPECT_EQ(c.alerts, shown.alerts);
        // Rows still being sent are left out, since the unknown message has the same text and
        // would otherwise count as stored.
        auto stored = std::count_if(thread->dataSourceArray().begin(), thread->dataSourceArray().end(),
            [&](const auto& row) { return !row->isSending() && row->messageContent() == text; });
        EXPECT_EQ(c.shownStored, size_t(stored));
        EXPECT_EQ(c.told == Status::Sent, thread->sendList().empty()) << "a message told as sent gives way to its stored copy";
        server.clearFaults();
    }
}

// A poll begun after the answer was lost that brings no copy shows that nothing was stored: the
// message is failed, and sent again only when asked.
TEST_F(CommentSendingTest, AnUnknownMessageThatAPollShowsWasNotStoredIsFailedAndCanBeSentAgain)
{
    auto thread = open();
    // The fault is used up by the first save, so the resend below succeeds without clearing it.
    server.setFault(devserver::FaultKind::DropConnection, { "saveFormData", 1 });
    auto message = thread->sendTextMessage("没有保存");
    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(Status::Unknown, message->status());
    step(5);
    EXPECT_EQ(Status::Failed, message->status());
    // Turning from unknown to failed sends nothing by itself; the second save appears only after
    // resendMessage().
    EXPECT_EQ(1u, sent("saveFormData"));

    finished.clear();
    thread->resendMessage(message);
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(Status::Sent, message->status());
    EXPECT_EQ(2u, sent("saveFormData"));
}
