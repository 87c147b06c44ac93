/*
 * Checks how a comment thread's messages are read from report rows, how large their bubbles are,
 * and how their pictures and voices are fetched. The first tests call static functions or build
 * messages straight from JSON rows. The file tests start the demonstration thread, take its first
 * message of a kind and ask it for its file, while faults set on the development server decide how
 * the answer ends. What they verify is the outcome handed to the caller, the file left in the
 * cache and the number of requests sent.
 */
#include "tests/comment/CommentTestSupport.h"

#include "comment/CommentMessageFiles.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/Font.h"
#include "platform/store/ManagedObjectContext.h"
#include "report/model/QXReportColumnCellModel.h"

using qx::Value;

TEST(CommentConfiguration, TheReportIdIsTheFirstBracedGroupWithoutItsBraces)
{
    struct Case {
        const char* text;
        std::optional<std::string> id;
    };
    // An empty pair of braces gives an empty id, which is not the same as no id at all: only a
    // text without a group gives nullopt. For doubled braces the id is the inner text, free of
    // both pairs.
    const Case cases[] = {
        { "{361ad4fa}", "361ad4fa" },
        { "评论报表{first}（说明）{second}", "first" },
        { "no braces at all", std::nullopt },
        { "{}", "" },
        { "{{nested}}", "nested" },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(test.id, QXCommentThread::reportIdFromText(test.text));
    }
}

TEST(CommentBubble, TheBubbleSizeFollowsTheTypeTheTextAndTheVoiceLength)
{
    double width = 320;
    // At a width of 320 the widest bubble is 155.
    double widest = width - 165;
    double line = qx::Font::systemFontOfSize(14).lineHeight();
    auto size = [&](MessageType type, const std::string& text, int64_t seconds) { return CommentChatMessage::chatMessageSizeFor(type, text, seconds, width); };
    // A voice of no length still gets a bubble two line heights wide.
    EXPECT_DOUBLE_EQ(2 * line, size(MessageType::Voice, "", 0).width);
    // The width does not grow evenly with the seconds: 10 seconds give a third of 155 (about
    // 51.7), 30 seconds two thirds (about 103.3) and 60 seconds all of it. The first third takes
    // 10 seconds, the last one 30.
    EXPECT_NEAR(widest / 3, size(MessageType::Voice, "", 10).width, 1e-9);
    EXPECT_NEAR(widest * 2 / 3, size(MessageType::Voice, "", 30).width, 1e-9);
    EXPECT_NEAR(widest, size(MessageType::Voice, "", 60).width, 1e-9);
    EXPECT_DOUBLE_EQ(line, size(MessageType::Voice, "", 60).height);
    EXPECT_GE(size(MessageType::Text, "好", 0).width, line);
    // The 300 letters have no space among them, so the text must wrap inside a word to stay within
    // the widest bubble, and grows in height instead.
    auto longText = size(MessageType::Text, std::string(300, 'a') + " 很长的一段话", 0);
    EXPECT_LE(longText.width, widest);
    EXPECT_GT(longText.height, line);
    EXPECT_EQ(150, size(MessageType::Image, "", 0).width);
    EXPECT_EQ(150, size(MessageType::Video, "", 0).height);
    // An unknown type takes no height even when it has a text.
    EXPECT_EQ(0, size(MessageType::Unknown, "x", 0).height);
}

TEST_F(CommentThreadTest, AMessageFromARowTakesEachColumnFromItsFieldMapElseItsHeader)
{
    std::vector<std::shared_ptr<QXReportColumnCellModel>> columns;
    // The first element is spelled std::pair because the list's type is deduced from it; bare
    // braces alone give the compiler nothing to deduce from. The last column's header names no
    // attribute of a message, and building the message must survive that.
    for (auto [header, fieldMap] : { std::pair { "OrderIndex", "F_Order" }, { "UserId", "F_User" }, { "PositionId", "F_Position" },
             { "MessageType", "F_Type" }, { "MessageContent", "F_Content" }, { "NotAnAttribute", "F_Other" } })
        columns.push_back(QXBaseModel::modelWithDicData<QXReportColumnCellModel>(Value::dictionary({ { "Header", header }, { "FieldMap", fieldMap } })));
    auto& store = *context();

    // The row holds both F_Order and OrderIndex, so 12 rather than 99 shows that the field map
    // wins. The type comes as the string "2" and must still be read as a number.
    auto byFieldMap = QXCommentMessage::initWithData(Value::fromJSON(R"({"F_Order": 12, "OrderIndex": 99, "F_User": "u", "F_Position": "p",
        "F_Type": "2", "F_Content": "x"})"),
        columns, store, "u", "other-position");
    ASSERT_TRUE(byFieldMap);
    EXPECT_EQ(12, byFieldMap->orderIndex());
    EXPECT_EQ(MessageType::Image, byFieldMap->messageType());
    // Sent by this user from another position: new for this user.
    EXPECT_TRUE(byFieldMap->isNew());

    // Without F_Order the column falls back to its header, which gives 13. User and position both
    // match the reader's here, so the message is not new, and the absent F_Content leaves a null
    // instead of an empty string.
    auto byHeader = QXCommentMessage::initWithData(Value::fromJSON(R"({"OrderIndex": 13, "F_User": "u", "F_Position": "p", "F_Type": 1})"), columns, store, "u", "p");
    EXPECT_EQ(13, byHeader->orderIndex());
    EXPECT_FALSE(byHeader->isNew());
    EXPECT_TRUE(byHeader->value("messageContent").isNull());
}

TEST_F(CommentThreadTest, AThreadWithoutAStorageFormStartsNothing)
{
    QXDataService::resetClientConfigCache();
    auto thread = startThread(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId,
        QXCommentThread::StartOutcome::NotConfigured);
    EXPECT_FALSE(thread->isRunning());
    // Six seconds are more than the five between two polls, so a thread that was running after all
    // would have sent a query by now.
    step(6);
    EXPECT_EQ(0u, server.requests().size());
}

// Starts the demonstration thread for each test and forgets the requests this took, so that the
// counts in a test cover only what the test itself caused.
class CommentFileTest : public CommentThreadTest {
protected:
    void SetUp() override
    {
        CommentThreadTest::SetUp();
        m_thread = startThread(devserver::DevServer::commentThreadTplId, devserver::DevServer::commentThreadInstanceId);
        server.clearRequests();
    }

    // The first message of the type in list order, or null if there is none, which callers assert
    // on. The cast is unchecked: it holds while the list has only stored messages, so a test that
    // sends one must not rely on it.
    std::shared_ptr<QXCommentMessage> first(MessageType type) const
    {
        for (auto& message : m_thread->dataSourceArray()) {
            if (message->messageType() == type)
                return std::static_pointer_cast<QXCommentMessage>(message);
        }
        return nullptr;
    }

    // Records how one fetch ended. The block keeps a pointer to this object, so a Fetch must stay
    // in place until its block can no longer be called.
    struct Fetch {
        bool called { false };
        bool success { false };
        std::optional<QXOutcome> outcome;
        CommentChatMessage::File file;
        CommentChatMessage::FileBlock block()
        {
            return [this](const CommentChatMessage::File& got, const QXOutcome& ended) {
                called = true;
                success = ended.success();
                outcome = ended;
                file = got;
            };
        }
    };

    // Waits for the block, then lets the remaining work finish before the caller counts requests
    // or looks at files. The result is taken before settling, so it tells only whether the answer
    // came within the wait.
    bool run(Fetch& fetch)
    {
        bool arrived = waitFor([&] { return fetch.called; });
        settle();
        return arrived;
    }

    std::shared_ptr<QXCommentThread> m_thread;
};

TEST_F(CommentFileTest, TwoCellsAskingForOnePictureCauseOneDownloadAndTheLatestHearsOfIt)
{
    auto image = first(MessageType::Image);
    ASSERT_TRUE(image);
    Fetch earlier;
    Fetch later;
    // Both calls are made before the run loop turns, so the second finds the first still under
    // way. It takes over the block and starts no download of its own.
    image->getFileForWidth(150, nullptr, earlier.block());
    image->getFileForWidth(150, nullptr, later.block());
    ASSERT_TRUE(run(later));
    EXPECT_TRUE(later.success);
    EXPECT_FALSE(later.file.image.isNull());
    EXPECT_FALSE(earlier.called);
    EXPECT_EQ(1u, sent("downloadFileAttachments"));
    EXPECT_FALSE(image->loading());

    // From now on the picture comes from the cache; a damaged cached copy is dropped and fetched again.
    auto path = CommentMessageFiles::storedImagePath(image->formTplId(), image->formInstanceId(), image->fileId(), 150);
    ASSERT_TRUE(path && qx::FileSystem::exists(*path));
    qx::FileSystem::writeAtomically(*path, "not a picture");
    Fetch damaged;
    image->getFileForWidth(150, nullptr, damaged.block());
    ASSERT_TRUE(run(damaged));
    // The fetch that meets the damaged copy fails and removes it; it does not download in the same
    // go. The next one finds no copy and asks the server, hence two downloads in all.
    EXPECT_FALSE(damaged.success);
    EXPECT_FALSE(qx::FileSystem::exists(*path));
    Fetch again;
    image->getFileForWidth(150, nullptr, again.block());
    ASSERT_TRUE(run(again));
    EXPECT_TRUE(again.success);
    EXPECT_EQ(2u, sent("downloadFileAttachments"));
}

TEST_F(CommentFileTest, AnAttachmentListThatCannotBeHadEndsTheFetchAsAFailureAndALaterTapAsksAgain)
{
    for (auto type : { MessageType::Image, MessageType::Voice }) {
        SCOPED_TRACE(static_cast<int>(type));
        auto message = first(type);
        ASSERT_TRUE(message);
        server.clearRequests();
        // The fault covers one request, so the first fetch fails and the retry gets its list. With
        // the requests cleared for each type, the two counted below are exactly these.
        server.setFault(devserver::FaultKind::ServerError, { "getFileAttachments", 1 });
        Fetch failed;
        message->getFileForWidth(0, nullptr, failed.block());
        ASSERT_TRUE(run(failed));
        EXPECT_FALSE(failed.success);
        // The list's own failure reaches the caller: an error page, which the sender has shown.
        ASSERT_TRUE(failed.outcome.has_value());
        EXPECT_TRUE(failed.outcome->answerUnreadable());
        EXPECT_TRUE(failed.file.path.empty());
        EXPECT_FALSE(message->loading());

        Fetch retried;
        message->getFileForWidth(0, nullptr, retried.block());
        ASSERT_TRUE(run(retried));
        EXPECT_TRUE(retried.success);
        EXPECT_EQ(2u, sent("getFileAttachments"));
    }
}

TEST_F(CommentFileTest, AVoiceWhoseDownloadFailsHandsThePlayerNothing)
{
    auto voice = first(MessageType::Voice);
    ASSERT_TRUE(voice);
    server.setFault(devserver::FaultKind::ServerError, { "downloadFileAttachments", 1 });
    Fetch failed;
    voice->getFileForWidth(0, nullptr, failed.block());
    ASSERT_TRUE(run(failed));
    EXPECT_FALSE(failed.success);
    EXPECT_TRUE(failed.file.path.empty());
    // A failed download must leave nothing at the cache path, where a later fetch would look for
    // the voice.
    EXPECT_FALSE(qx::FileSystem::exists(*CommentMessageFiles::storedVoicePath(voice->formTplId(), voice->formInstanceId(), voice->fileId())));

    Fetch played;
    voice->getFileForWidth(0, nullptr, played.block());
    ASSERT_TRUE(run(played));
    ASSERT_TRUE(played.success);
    auto wav = qx::FileSystem::read(played.file.path);
    ASSERT_TRUE(wav);
    // A WAV file begins with the characters RIFF, so this tells a playable file from a stored
    // error page.
    EXPECT_EQ("RIFF", wav->substr(0, 4));
}
