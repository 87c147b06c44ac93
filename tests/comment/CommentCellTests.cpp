// The message row, the emoji panel and the share panel.

#include "comment/QXCommentImageMessageFile.h"
#include "comment/QXCommentTableViewCell.h"
#include "comment/QXCommentTableViewCellDelegate.h"
#include "comment/QXEmojiKeyboardView.h"
#include "comment/QXShareItemView.h"
#include "comment/QXShareKeyboardView.h"
#include "foundation/QXImageView.h"
#include "foundation/QXLabel.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/EmojiTable.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "tests/comment/CommentScreenTestSupport.h"
#include "tests/platform/ui/DrawnRows.h"

#include <gtest/gtest.h>

using qx::Rect;
using qx::Value;

namespace {

// A sender who is not the demonstration user: messages with these two ids are expected on the left
// of the row, those with the ids from commentdemo on the right. The user id also stands for a user
// the server does not know in the portrait test.
constexpr const char* otherUserId = "3a0f3a7e-5b7f-5a39-9d3c-0f6c2a1b4e11";
constexpr const char* otherPosition = "other-position";

// Builds a message from a dictionary of fields, through messageWithDicData. The name is the same
// whoever sends, so a row can tell its side from the ids but not from the name. The time is given
// with slashes, while the row is expected to show it with dashes. No status is set here, and the
// layout test expects such a message of one's own to count as being sent.
std::shared_ptr<QXSendingConmmentMessage> message(MessageType type, const char* userId, const char* positionId, const char* content = "", int64_t seconds = 0)
{
    return QXSendingConmmentMessage::messageWithDicData(Value::dictionary({ { "UserId", userId }, { "PositionId", positionId },
        { "UserName", "销售部-张伟" }, { "MessageType", static_cast<int64_t>(type) }, { "MessageContent", content },
        { "FileId", "f-1" }, { "RecordDuration", seconds }, { "SendingTime", "2026/12/13 09:30:00" } }));
}

// Compares the four numbers of a frame one by one, without stopping at the first that differs, so
// a failure shows each wrong coordinate. The failures are reported from inside this helper, so the
// text names the view they belong to.
void expectRect(const Rect& actual, const Rect& expected, const std::string& what)
{
    EXPECT_DOUBLE_EQ(actual.x(), expected.x()) << what;
    EXPECT_DOUBLE_EQ(actual.y(), expected.y()) << what;
    EXPECT_DOUBLE_EQ(actual.width(), expected.width()) << what;
    EXPECT_DOUBLE_EQ(actual.height(), expected.height()) << what;
}

} // namespace

// Most tests here drive a row or a panel alone. The two about pictures that come from the server
// call startThread first, and let answers arrive with settle or waitFor.
class CommentCellTest : public CommentScreenTest {
};

// Each row of the table is shown in a new cell, and its frames are checked against the size the
// message reports. The bubble is 45 wider and 36 higher than the content. A received image of 150
// lies from 88 to 238 in a bubble from 65 to 260; a sent one on a width of 320 lies from 82 to 232
// in a bubble from 60 to 255, which is the mirror image.
TEST_F(CommentCellTest, BubblesOfEveryKindSitWhereTheLayoutRulePutsThemOnBothScreenWidths)
{
    // Each row: the message, and the frames of its bubble, its content and its side marks, with
    // w and h the content size the message reports.
    struct Case {
        const char* name;
        double screenWidth;
        MessageType type;
        bool mine;
        int64_t seconds;
        // Bubble x for the sent side is W − 110 − w; written out where the layout gives a fixed number.
        double bubbleX;
        // A sent voice mark keeps its place at the right end of the bubble, W − 101, however long
        // the recording is. A sent image starts at W − 88 − w.
        double contentX;
        // For a voice message this is the width of the small mark, 12.5, and not the content width
        // that sizes the bubble.
        double contentWidth;
    };
    const Case cases[] = {
        { "received image at 320", 320, MessageType::Image, false, 0, 65, 88, 150 },
        { "sent image at 320", 320, MessageType::Image, true, 0, 320 - 110 - 150, 320 - 88 - 150, 150 },
        { "sent 60 s voice at 320 is W − 120 wide from 55", 320, MessageType::Voice, true, 60, 55, 320 - 101, 12.5 },
        { "received 10 s voice at 375", 375, MessageType::Voice, false, 10, 65, 88, 12.5 },
        { "sent 30 s voice at 375", 375, MessageType::Voice, true, 30, 375 - 110 - 140, 375 - 101, 12.5 },
        { "received image at 375", 375, MessageType::Image, false, 0, 65, 88, 150 },
        { "sent image at 375", 375, MessageType::Image, true, 0, 375 - 110 - 150, 375 - 88 - 150, 150 },
    };
    for (auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The width is set before the message and the row are made, because positions on the sent
        // side, and the size of a voice message, depend on it.
        qx::Screen::mainScreen().setSize({ row.screenWidth, 667 });
        auto shown = row.mine ? message(row.type, commentdemo::zhangweiId, commentdemo::zhangweiPosition, "", row.seconds)
                              : message(row.type, otherUserId, otherPosition, "", row.seconds);
        auto cell = std::make_shared<QXCommentTableViewCell>();
        cell->refreshWithCommentMessageModel(shown);
        // The size is taken from the message, but the table still pins it: at 375 a sent bubble of
        // 30 s must start at 375 − 110 − 140 = 125, which holds only if the reported width is 140.
        qx::Size size = shown->chatMessageSize();
        double W = row.screenWidth;
        EXPECT_EQ(cell->received(), !row.mine);
        expectRect(cell->messageBackImageView()->frame(), { row.bubbleX, 30, size.width + 45, size.height + 36 }, "bubble");
        EXPECT_DOUBLE_EQ(cell->messageBackImageView()->frame().width(), size.width + 45);
        expectRect(cell->senderPortraitImageView()->frame(), { row.mine ? W - 60 : 10, 10, 50, 50 }, "portrait");
        expectRect(cell->senderNameLabel()->frame(), { 65, 10, W - 135, 12 }, "name");
        EXPECT_EQ(cell->senderNameLabel()->textAlignment(), row.mine ? qx::TextAlignment::Right : qx::TextAlignment::Left);
        EXPECT_EQ(cell->timeLabel()->text(), "2026-12-13 09:30:00");
        // The voice mark is 17 high whatever the message reports; the reported height still sizes
        // the bubble and the touch area.
        double contentHeight = row.type == MessageType::Voice ? 17 : size.height;
        expectRect(cell->contentImageView()->frame(), { row.contentX, 48, row.contentWidth, contentHeight }, "content");
        // The message label covers the whole content size for images and voice too, since it is
        // what takes the touches. For a voice message it is therefore larger than the mark drawn
        // in it.
        expectRect(cell->messageLabel()->frame(), { row.mine ? W - 88 - size.width : 88, 48, size.width, size.height }, "touch area");
        if (row.type == MessageType::Voice) {
            EXPECT_EQ(cell->recordDurationLabel()->text(), std::to_string(row.seconds) + "\"");
            // On the received side the bubble ends at 65 + w + 45 = w + 110, so the length stands
            // 5 points to the right of it.
            expectRect(cell->recordDurationLabel()->frame(), { row.mine ? W - 125 - size.width : size.width + 115, size.height + 40, 22, 15 }, "length");
            EXPECT_TRUE(cell->recordDurationLabel()->superview());
        }
        // For 60 s at 320 the bubble starts at 55, so the spinner starts at 15 and ends at 45, 10
        // points before the bubble.
        if (row.mine) {
            // A message being sent: the spinner left of the bubble, centred on it.
            Rect bubble = cell->messageBackImageView()->frame();
            expectRect(cell->activityView()->frame(), { bubble.x() - 40, bubble.y() + (bubble.height() - 30) * 0.5, 30, 30 }, "spinner");
            EXPECT_TRUE(cell->activityView()->isAnimating());
        }
    }
    // The content width behind the 60 s row above: 155 + 45 = 200 = W − 120, and 320 − 110 − 155 =
    // 55 for the bubble's x.
    EXPECT_DOUBLE_EQ(CommentChatMessage::chatMessageSizeFor(MessageType::Voice, "", 60, 320).width, 155);
}

// The name, the time and the bubble each keep their own band of the row, on either side: the time's
// text lies within its line, below the name's text and above the bubble's edge, though the fonts'
// lines are taller than the 12 and 10 points the row gives the two labels.
TEST_F(CommentCellTest, TheTimeHasItsOwnLineBetweenTheNameAndTheBubble)
{
    qx::Screen::mainScreen().setSize({ 320, 568 });
    for (bool mine : { false, true }) {
        SCOPED_TRACE(mine ? "sent" : "received");
        auto shown = mine ? message(MessageType::Text, commentdemo::zhangweiId, commentdemo::zhangweiPosition, "好的，明天上午提交。")
                          : message(MessageType::Text, otherUserId, otherPosition, "好的，明天上午提交。");
        auto cell = std::make_shared<QXCommentTableViewCell>();
        cell->refreshWithCommentMessageModel(shown);
        // The bubble ends at 30 + h + 36 = h + 66, so a height of h + 75 leaves 9 points below it
        // and nothing of it is cut off when the row is drawn.
        cell->setFrame({ 0, 0, 320, shown->chatMessageSize().height + 75 });
        cell->layoutIfNeeded();
        ASSERT_EQ(cell->timeLabel()->text(), "2026-12-13 09:30:00");
        auto name = qx::rowsDrawnBy(*cell, *cell->senderNameLabel());
        auto time = qx::rowsDrawnBy(*cell, *cell->timeLabel());
        auto bubble = qx::rowsDrawnBy(*cell, *cell->messageBackImageView());
        // A view that drew nothing has to stop the test here, as the comparisons below could
        // otherwise hold without any text being on the screen.
        ASSERT_GE(name.first, 0);
        ASSERT_GE(time.first, 0);
        ASSERT_GE(bubble.first, 0);
        EXPECT_LE(name.second, time.first) << "the time is drawn over the name";
        // The name's frame runs from 10 to 22 and the time's 10 points follow, to 32. The bubble's
        // frame starts at 30, inside that line, so the checks compare the rows really drawn and
        // not the frames.
        EXPECT_GE(time.first, 22) << "the time reaches above its line";
        EXPECT_LE(time.second, 32) << "the time reaches below its line";
        EXPECT_LE(time.second, bubble.first) << "the time is drawn over the bubble's edge";
    }
}

TEST_F(CommentCellTest, AFailedMessageOffersResendAndAReusedRowDropsTheViewsOfItsLastMessage)
{
    auto failed = message(MessageType::Image, commentdemo::zhangweiId, commentdemo::zhangweiPosition);
    // The status is set before the refresh, which chooses between the spinner and the resend
    // button.
    failed->setStatus(QXSendingConmmentMessage::Status::Failed);
    auto cell = std::make_shared<QXCommentTableViewCell>();
    cell->refreshWithCommentMessageModel(failed);
    EXPECT_TRUE(cell->reSendButton()->superview());
    EXPECT_FALSE(cell->activityView()->superview());
    EXPECT_TRUE(cell->contentImageView()->superview());

    auto text = message(MessageType::Text, otherUserId, otherPosition, "你好");
    // The same cell is refreshed on purpose, as a table does when it reuses a row. The picture and
    // the resend button must leave their superview, or they would be drawn over the text.
    cell->refreshWithCommentMessageModel(text);
    EXPECT_FALSE(cell->reSendButton()->superview());
    EXPECT_FALSE(cell->contentImageView()->superview());
    EXPECT_FALSE(cell->recordDurationLabel()->superview());
    EXPECT_EQ(cell->messageLabel()->text(), "你好");
    EXPECT_TRUE(cell->received()) << "a message of another position is drawn on the left";
}

TEST_F(CommentCellTest, TheRowHoldsItsDelegateWeaklyAndTellsItOfEachTouch)
{
    // Writes down each call by a short name, so that the test can compare both the calls and their
    // order.
    struct Recorder : QXCommentTableViewCellDelegate {
        std::vector<std::string> calls;
        void chatCellLongTapSenderPortrait(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) override { calls.push_back("long portrait"); }
        void chatCellSingleTapSenderPortrait(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) override { calls.push_back("portrait"); }
        void chatCellLongTapCell(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) override { calls.push_back("long bubble"); }
        void chatCellSingleTapCell(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) override { calls.push_back("bubble"); }
        void chatCellReSend(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) override { calls.push_back("resend"); }
    };
    auto delegate = std::make_shared<Recorder>();
    auto cell = std::make_shared<QXCommentTableViewCell>();
    cell->setDelegate(delegate);
    // One's own user id with a position other than the demonstration one, so the portrait check
    // has to go by the user and not by the position.
    auto mine = message(MessageType::Text, commentdemo::zhangweiId, "another-position-of-mine", "在吗");
    cell->refreshWithCommentMessageModel(mine);
    cell->showUserMessage();
    // A long press on one's own portrait, from any of one's positions, mentions nobody.
    cell->longTapPortrait();
    cell->longTapLabel();
    cell->singleTapLabel();
    cell->reSendButtonClicked();
    // The whole list is compared, so a "long portrait" entry from the long press above would fail
    // here.
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "portrait", "long bubble", "bubble", "resend" }));
    EXPECT_TRUE(cell->reSendButton()->isEnabled());

    auto theirs = message(MessageType::Text, otherUserId, otherPosition, "hi");
    cell->refreshWithCommentMessageModel(theirs);
    cell->longTapPortrait();
    EXPECT_EQ(delegate->calls.back(), "long portrait");

    // The screen went: the row holds no reference that keeps it, and touches go nowhere.
    delegate.reset();
    EXPECT_EQ(cell->delegate(), nullptr);
    cell->singleTapLabel();
}

// A sender without a head picture, or one the server does not know (the service answers a text
// avatar and NO either way), keeps the placeholder, which is a default portrait; the picture
// bubble's placeholder stays a picture's.
TEST_F(CommentCellTest, ASenderWithoutAHeadPictureIsShownAsADefaultPortrait)
{
    startThread();
    qx::Image portrait = qx::ImageCatalog::named("icon_user_portrait_default");
    qx::Image picture = qx::ImageCatalog::named("icon_image_default");
    // If the two default pictures were the same, the checks below could not tell a portrait's
    // placeholder from a picture's.
    ASSERT_FALSE(portrait.isIdenticalTo(picture));
    struct Case {
        const char* name;
        const char* userId;
        const char* positionId;
    };
    const Case cases[] = {
        { "a user the server does not know", otherUserId, otherPosition },
        { "a user without a head picture", "e8b80df8-fd8f-53ab-8e8f-51e42b400dfb", otherPosition },
    };
    for (auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto cell = std::make_shared<QXCommentTableViewCell>();
        auto shown = message(MessageType::Image, row.userId, row.positionId);
        cell->refreshWithCommentMessageModel(shown);
        // The answer about the head picture has to arrive before the check; without the wait, the
        // placeholder would be seen simply because nothing had come yet.
        settle();
        EXPECT_TRUE(cell->senderPortraitImageView()->image().isIdenticalTo(portrait));
        EXPECT_TRUE(cell->contentImageView()->image().isIdenticalTo(picture));
    }
}

TEST_F(CommentCellTest, AFileArrivingForTheMessageARowShowedBeforeIsNotShownInIt)
{
    // A stored picture of the demonstration thread that has to be downloaded, then the row is
    // reused for another picture before the download answers.
    auto thread = startThread(devserver::DevServer::commentThreadTplId, devserver::DevServer::commentThreadInstanceId);
    // The stored messages arrive by polling, so the list is read only when polling has ended and
    // at least one picture is known; front() needs a list that is not empty.
    ASSERT_TRUE(waitFor([&] { return !thread->isPolling() && !thread->allImageMessages().empty(); }, 120));
    settle();
    auto stored = thread->allImageMessages().front();
    auto cell = std::make_shared<QXCommentTableViewCell>();
    cell->refreshWithCommentMessageModel(stored);
    auto other = message(MessageType::Image, otherUserId, otherPosition);
    // Nothing waits between the two refreshes, so the first message's download is still open when
    // the row changes to the second. A late file must be matched with the message the row shows
    // now.
    cell->refreshWithCommentMessageModel(other);
    settle();
    qx::Image placeholder = qx::ImageCatalog::named("icon_image_default");
    EXPECT_TRUE(cell->contentImageView()->image().isIdenticalTo(placeholder)) << "the first message's picture reached the reused row";

    // Shown in a row that still holds it, the picture arrives, and being shown made it read.
    auto fresh = std::make_shared<QXCommentTableViewCell>();
    fresh->refreshWithCommentMessageModel(stored);
    EXPECT_FALSE(stored->isNew());
    // This also gives the check above its meaning: the stored picture can really be fetched, so
    // the reused row did not keep its placeholder for want of a file.
    ASSERT_TRUE(waitFor([&] { return !fresh->contentImageView()->image().isIdenticalTo(placeholder); }, 120));
}

// A button is 43 wide, so the panel takes as many columns as fit and halves the rest for its
// margins: at 320, 7 × 43 = 301 leaves 19, or 9.5 on each side; at 375, 8 × 43 = 344 leaves 15.5;
// at 414, 9 × 43 = 387 leaves 13.5.
TEST_F(CommentCellTest, TheEmojiGridFillsPagesRowByRowAndFollowsThePanelWidth)
{
    struct Case {
        double width;
        long columns;
        double left;
    };
    const Case cases[] = { { 320, 7, 9.5 }, { 375, 8, 15.5 }, { 414, 9, 13.5 } };
    auto text = std::make_shared<qx::TextView>();
    size_t count = qx::EmojiTable::allEmoji().size();
    for (auto& row : cases) {
        SCOPED_TRACE(row.width);
        auto panel = QXEmojiKeyboardView::initWithFrame({ 0, 568, row.width, 216 }, text);
        EXPECT_EQ(panel->columnCount(), row.columns);
        EXPECT_EQ(panel->lineCount(), 3);
        EXPECT_DOUBLE_EQ(panel->horizontalMargins(), row.left);
        EXPECT_DOUBLE_EQ(panel->verticalMargins(), 10);
        long perPage = row.columns * 3;
        // Rounds up, so a last page that is only partly filled still counts. At 320 a page holds 7
        // × 3 = 21 emoji, and 22 would need two pages.
        EXPECT_EQ(panel->pageCount(), static_cast<long>((count + perPage - 1) / perPage));
        EXPECT_EQ(panel->pageControl()->numberOfPages(), panel->pageCount());
        // The emoji after a full page starts the next page's first row; the one after a row its next row.
        auto button = [&](int tag) { return std::dynamic_pointer_cast<qx::Button>(panel->scrollView()->viewWithTag(tag)); };
        // Tags count the emoji from 0, so at 320 tag 21 is the first on page two, at x = 320 +
        // 9.5, and tag 7 starts the second row at y = 10 + 47 = 57.
        expectRect(button(static_cast<int>(perPage))->frame(), { row.width + row.left, 10, 43, 47 }, "first of page two");
        expectRect(button(static_cast<int>(row.columns))->frame(), { row.left, 57, 43, 47 }, "first of row two");
        // The two buttons share the bottom 30 points, 186 to 216, and overlap by half a point in
        // the middle: at 320 delete ends at 160 and send starts at 159.5. Their outer edges lie
        // half a point outside the panel.
        expectRect(panel->deleteButton()->frame(), { -0.5, 186, row.width * 0.5 + 0.5, 30.5 }, "delete");
        expectRect(panel->sendButton()->frame(), { row.width * 0.5 - 0.5, 186, row.width * 0.5 + 1, 30 }, "send");
    }
}

TEST_F(CommentCellTest, DeleteTakesAWholeEmojiOrOneCharacterAndTheButtonsFollowTheText)
{
    const auto& table = qx::EmojiTable::allEmoji();
    const std::string smile = table.front();
    struct Case {
        const char* name;
        std::string text;
        std::string after;
    };
    // The text is held as UTF-8, where one character may take several bytes, so deleting must go
    // by characters. The last case is a single character of four bytes: it goes whole though the
    // table does not list it, and no part of it may stay behind.
    const Case cases[] = {
        { "an emoji of two units goes whole", "好" + smile, "好" },
        { "a letter goes alone", "ab", "a" },
        { "one letter leaves nothing", "a", "" },
        { "nothing stays nothing", "", "" },
        { "a character of two units the table lacks goes whole too", "x\xF0\x9F\x9A\x80", "x" },
    };
    for (auto& row : cases)
        EXPECT_EQ(QXEmojiKeyboardView::textByDeletingLast(row.text, table), row.after) << row.name;

    auto text = std::make_shared<qx::TextView>();
    auto panel = QXEmojiKeyboardView::initWithFrame({ 0, 568, 320, 216 }, text);
    // The panel starts just below a screen 568 high and is moved up to its bottom edge, 352 + 216
    // = 568. With the text still empty, both buttons must be off.
    panel->setFrame({ 0, 352, 320, 216 });
    EXPECT_FALSE(panel->deleteButton()->isEnabled());
    EXPECT_FALSE(panel->sendButton()->isEnabled());
    // The first emoji's button (tag 0, as every view's tag is 0 until set: the first button found).
    std::shared_ptr<qx::Button> first;
    for (auto& view : panel->scrollView()->subviews()) {
        if (auto button = std::dynamic_pointer_cast<qx::Button>(view); button && !first)
            first = button;
    }
    ASSERT_TRUE(first);
    // The panel writes into the text view it was given, so the emoji is read back from there, and
    // both buttons must come on with the first character.
    panel->inputEmoji(*first);
    EXPECT_EQ(text->text(), smile);
    EXPECT_TRUE(panel->deleteButton()->isEnabled());
    EXPECT_TRUE(panel->sendButton()->isEnabled());
    panel->deleteEmoji();
    EXPECT_EQ(text->text(), "");
    EXPECT_FALSE(panel->deleteButton()->isEnabled());
    EXPECT_FALSE(panel->sendButton()->isEnabled());
}

TEST_F(CommentCellTest, TheShareItemsStandFourToARowAndReportTheirOwnNumbers)
{
    auto panel = QXShareKeyboardView::initWithFrame({ 0, 568, 320, 216 });
    std::vector<int> reported;
    panel->setSelectDoneBlock([&](int tag) { reported.push_back(tag); });
    // Items are 60 wide with gaps of 16, so x grows by 76: 16, 92, 168, 244. The fourth ends at
    // 304, which leaves 16 at the right of 320, and the fifth starts a new row at y = 15 + 85 + 15
    // = 115.
    const double xs[] = { 16, 92, 168, 244, 16 };
    const double ys[] = { 15, 15, 15, 15, 115 };
    const char* titles[] = { "照片", "拍摄", "打电话", "发短信", "发邮件" };
    // Stops the test if the count is wrong, because the loop below indexes the items and the three
    // arrays up to 4.
    ASSERT_EQ(panel->items().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        expectRect(panel->items()[i]->frame(), { xs[i], ys[i], 60, 85 }, titles[i]);
        EXPECT_EQ(panel->items()[i]->titleLabel()->text(), titles[i]);
        // The press goes through the item's own button, so the test covers the whole way from the
        // touch to the block.
        panel->items()[i]->button()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    }
    // Each press must report once, with the item's index as its number, since the block has
    // nothing else to tell the items apart.
    EXPECT_EQ(reported, (std::vector<int> { 0, 1, 2, 3, 4 }));
}
