/*
 * Drives the queued, finished and action rows of the downloads by hand: a test gives a row a
 * request or a record, taps its buttons and reads labels, images, frames and transforms back. The
 * queued rows run against a queue that lets one file download at a time, so a tap on one file's
 * row also shows in the state of the other file. A row reads its record when it is refreshed, so
 * tests call refreshWithModel again after changing a record or its request. The arrow's turn is
 * followed by advancing the main run loop, not by waiting.
 */
#include "QueuedFilesTestSupport.h"

#include "attachments/QXFileDownloadingTableViewCell.h"
#include "attachments/QXFileDownloadingTableViewCellDelegate.h"
#include "attachments/QXFileFinishedDownTableViewCell.h"
#include "attachments/QXFileFinishedDownTableViewCellDelegate.h"
#include "attachments/QXFinishedActionTableViewCell.h"
#include "attachments/QXFinishedActionTableViewCellDelegate.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "foundation/QXLabel.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <numbers>

using qx::Value;

namespace {

// Compares the encoded PNG bytes, since a button hands back an image and not the name it was
// loaded by.
bool sameImage(const qx::Image& image, const char* name)
{
    return image.pngData() == qx::ImageCatalog::named(name).pngData();
}

// Sends the control event straight to the button, with no window and no hit test, so a row can be
// tapped without standing on a screen.
void tap(qx::Button& button)
{
    button.sendActionsForControlEvents(qx::ControlEventTouchUpInside);
}

// One recorder plays the screen for all three kinds of row; each test checks the member that its
// row fills.
struct RowDelegate : QXFileDownloadingTableViewCellDelegate, QXFileFinishedDownTableViewCellDelegate, QXFinishedActionTableViewCellDelegate {
    void downloadingCellCancelRequest(QXFileDownloadingTableViewCell&) override { ++cancelled; }
    void finishedCellShowActionButtonWithFileModel(QXFileFinishedDownTableViewCell&, const std::shared_ptr<QXFileModel>& record) override
    {
        // The flag is copied at the time of the call, so a later change to the record leaves the
        // history alone: two taps on one record read true, false.
        arrows.push_back(record->isSelected());
    }
    void actionCellClickedButtonWithFileModel(QXFinishedActionTableViewCell&, qx::Button& button, const std::shared_ptr<QXFileModel>& record) override
    {
        // The tag tells the buttons apart. Keeping the shared pointer lets a test check that the
        // very same record came through.
        actions.push_back({ button.tag(), record });
    }
    int cancelled { 0 };
    std::vector<bool> arrows;
    std::vector<std::pair<int, std::shared_ptr<QXFileModel>>> actions;
};

} // namespace

class DownloadRowsTest : public QueuedFilesTest { };

// What a queued row shows for each state of its record and request.
TEST_F(DownloadRowsTest, QueuedRowShowsTheStateOfItsRecordAndRequest)
{
    auto queue = queueOf({ "a.pdf" }, 1);
    queue->downloadAllTempFiles();
    auto request = requestFor(*queue, "a.pdf");
    ASSERT_TRUE(request);
    auto record = QXFilesDownloadManage::recordOf(request);

    // One combination of inputs with the text and icon it must give. The state and the error are
    // set on the record, the cancellation on the request.
    struct Case {
        DownloadState state;
        bool error;
        bool cancelled;
        const char* status;
        const char* image;
    };
    // The table fixes an order of precedence. An error gives "错误" over both Waiting and Paused,
    // cancelled or not. Without an error, a cancelled request or a Paused record gives "暂停". What
    // is left reads "正在下载" for Running and "等待" for Waiting, and those two alone carry the
    // downloading icon.
    const Case cases[] = {
        { DownloadState::Running, false, false, "正在下载", "icon_download_downloading" },
        { DownloadState::Running, false, true, "暂停", "icon_download_stop" },
        { DownloadState::Waiting, false, false, "等待", "icon_download_downloading" },
        { DownloadState::Waiting, false, true, "暂停", "icon_download_stop" },
        { DownloadState::Paused, false, false, "暂停", "icon_download_stop" },
        { DownloadState::Paused, false, true, "暂停", "icon_download_stop" },
        { DownloadState::Waiting, true, false, "错误", "icon_download_stop" },
        { DownloadState::Paused, true, true, "错误", "icon_download_stop" },
    };
    QXFileDownloadingTableViewCell row(qx::TableViewCellStyle::Subtitle, QXFileDownloadingTableViewCell::reuseIdentifier);
    for (auto& c : cases) {
        // A request that stays unstarted is cancelled only by a flag, so each case gets its own.
        auto shown = qx::HTTPRequest::create(m_silent.baseUrl() + "/x");
        // The user info carries the link to the record, so this new request leads the row to the
        // same record whose state and error are set below.
        shown->setUserInfo(request->userInfo());
        if (c.cancelled)
            shown->cancel();
        record->setDownloadState(c.state);
        record->setError(c.error);
        row.refreshWithModel(shown);
        SCOPED_TRACE(std::string(c.status) + " state " + std::to_string(static_cast<int>(c.state)));
        EXPECT_EQ(row.statusLabel()->text(), c.status);
        EXPECT_TRUE(sameImage(row.operateButton()->currentImage(), c.image));
    }
    EXPECT_EQ(row.titleLabel()->text(), "a.pdf");
    EXPECT_FALSE(row.operateButton()->currentBackgroundImage().isNull());

    // Sizes are byte counts held as strings and shown in steps of 1024 with two decimals: 1536 /
    // 1024 = 1.5 gives "1.50KB", and 1048576 = 1024 * 1024 gives "1.00MB".
    record->setFileReceivedSize(Value("1536"));
    record->setFileLength(Value("1048576"));
    row.refreshWithModel(request);
    EXPECT_EQ(row.progressLabel()->text(), "1.50KB/1.00MB");

    // A request without a record keeps the record shown before.
    row.refreshWithModel(qx::HTTPRequest::create(m_silent.baseUrl() + "/y"));
    EXPECT_EQ(row.fileModel(), record);
    EXPECT_EQ(row.titleLabel()->text(), "a.pdf");
}

// The operate button acts on what the row shows: "正在下载" pauses, anything else resumes, even a
// running record whose request was cancelled under it.
TEST_F(DownloadRowsTest, OperateButtonPausesWhatRunsAndResumesWhatShowsPaused)
{
    // With two files and room for one, A starts and B waits. The checks on B below depend on this
    // limit, because each pause or resume of A frees or takes the single place.
    auto queue = queueOf({ "a.pdf", "b.pdf" }, 1);
    queue->downloadAllTempFiles();
    auto requestA = requestFor(*queue, "a.pdf");
    auto recordA = QXFilesDownloadManage::recordOf(requestA);
    auto recordB = QXFilesDownloadManage::recordOf(requestFor(*queue, "b.pdf"));
    ASSERT_EQ(recordA->downloadState(), DownloadState::Running);
    ASSERT_EQ(recordB->downloadState(), DownloadState::Waiting);

    QXFileDownloadingTableViewCell row(qx::TableViewCellStyle::Subtitle, QXFileDownloadingTableViewCell::reuseIdentifier);
    row.refreshWithModel(requestA);
    ASSERT_EQ(row.statusLabel()->text(), "正在下载");
    // Pausing A frees the place, and the queue gives it to B without a tap on B.
    tap(*row.operateButton());
    EXPECT_EQ(recordA->downloadState(), DownloadState::Paused);
    EXPECT_EQ(recordB->downloadState(), DownloadState::Running);
    // The same row is tapped again below, so a tap must leave its button enabled.
    EXPECT_TRUE(row.operateButton()->isEnabled());

    // The waiting or paused record resumes at once, ahead of the queue order.
    row.refreshWithModel(requestFor(*queue, "a.pdf"));
    ASSERT_EQ(row.statusLabel()->text(), "暂停");
    tap(*row.operateButton());
    EXPECT_EQ(recordA->downloadState(), DownloadState::Running);
    // Resuming A takes the place back from B. B goes to Waiting and not to Paused, which is what
    // lets it start again without the user.
    EXPECT_EQ(recordB->downloadState(), DownloadState::Waiting);
    // B, made to wait while its file was coming, reads "等待": it starts again by itself once A is
    // done, and the user is not told it was paused.
    QXFileDownloadingTableViewCell rowB(qx::TableViewCellStyle::Subtitle, QXFileDownloadingTableViewCell::reuseIdentifier);
    rowB.refreshWithModel(requestFor(*queue, "b.pdf"));
    EXPECT_EQ(rowB.statusLabel()->text(), "等待");

    // The network went away: the record still says running but its request was cancelled. The
    // row shows "暂停", and the tap resumes it instead of pausing it.
    auto running = requestFor(*queue, "a.pdf");
    // Cancelling the request directly goes round the queue, so the record stays Running. This is
    // the second case of the table in the test above.
    running->cancel();
    row.refreshWithModel(running);
    ASSERT_EQ(row.statusLabel()->text(), "暂停");
    tap(*row.operateButton());
    EXPECT_EQ(recordA->downloadState(), DownloadState::Running);
    // The request is looked up again because the one in hand was cancelled; the queue must now
    // hold one that executes.
    auto restarted = requestFor(*queue, "a.pdf");
    ASSERT_TRUE(restarted);
    EXPECT_TRUE(restarted->isExecuting());

    // A failed record shows "错误"; a tap resumes it and clears the error.
    recordB->setDownloadState(DownloadState::Paused);
    recordB->setError(true);
    row.refreshWithModel(requestFor(*queue, "b.pdf"));
    ASSERT_EQ(row.statusLabel()->text(), "错误");
    tap(*row.operateButton());
    EXPECT_FALSE(recordB->error());
    EXPECT_EQ(recordB->downloadState(), DownloadState::Running);
}

// A tap on delete must do three things: tell the delegate once, take the request out of the queue
// and remove the sidecar file on disk. The other queued file stays.
TEST_F(DownloadRowsTest, DeleteButtonTakesTheDownloadOutAndTellsTheScreen)
{
    auto queue = queueOf({ "a.pdf", "b.pdf" }, 1);
    auto delegate = std::make_shared<RowDelegate>();
    QXFileDownloadingTableViewCell row(qx::TableViewCellStyle::Subtitle, QXFileDownloadingTableViewCell::reuseIdentifier);
    row.setDelegate(delegate);
    row.refreshWithModel(requestFor(*queue, "a.pdf"));
    std::string sidecar = positionPath("Temp/F/I/a.pdf.download");
    // Checked before the tap, so that the file's absence afterwards proves the deletion.
    ASSERT_TRUE(qx::FileSystem::exists(sidecar));
    tap(*row.deleteButton());
    EXPECT_EQ(delegate->cancelled, 1);
    EXPECT_FALSE(requestFor(*queue, "a.pdf"));
    EXPECT_TRUE(requestFor(*queue, "b.pdf"));
    EXPECT_FALSE(qx::FileSystem::exists(sidecar));
}

TEST_F(DownloadRowsTest, FinishedRowTurnsItsArrowInTwoStepsAndMovesAsideWhileDeleting)
{
    logOn();
    auto record = std::make_shared<QXFileModel>();
    record->setFileName(Value("report.docx"));
    record->setTime(Value("2026-12-01 10:00:00"));
    record->setFileLength(Value("2048"));
    auto delegate = std::make_shared<RowDelegate>();
    auto shared = std::make_shared<QXFileFinishedDownTableViewCell>(qx::TableViewCellStyle::Subtitle, QXFileFinishedDownTableViewCell::reuseIdentifier);
    auto& row = *shared;
    row.setDelegate(delegate);
    row.refreshWithModel(record);
    EXPECT_EQ(row.titleLabel()->text(), "report.docx");
    EXPECT_EQ(row.dateLabel()->text(), "2026-12-01 10:00:00");
    EXPECT_EQ(row.fileSizeLabel()->text(), "2.00KB");
    EXPECT_FALSE(row.fileImageView()->image().isNull());
    double width = qx::Screen::mainScreen().bounds().width();
    EXPECT_EQ(row.fileImageView()->frame().x(), 10);
    // The arrow button is 50 wide and ends at the right edge of the screen.
    EXPECT_EQ(row.showActionButton()->frame().x(), width - 50);

    // Recovers the rotation from the transform's cosine and sine. The result lies between -pi and
    // pi, so a half turn may come out with either sign; the check for it takes the absolute value.
    auto angle = [&] {
        auto t = row.showActionButton()->transform();
        return std::atan2(t.b, t.a);
    };
    tap(*row.showActionButton());
    // The delegate hears of the tap before any time has passed on the run loop, with the record
    // already selected.
    EXPECT_EQ(delegate->arrows, std::vector<bool> { true });
    // One step brings the arrow to a quarter turn, the second to a half turn. The extra 0.05
    // seconds carries the clock past the end of the last step.
    qx::RunLoop::main().advance(QXFileFinishedDownTableViewCell::arrowStepSeconds);
    EXPECT_NEAR(angle(), std::numbers::pi / 2, 1e-6);
    qx::RunLoop::main().advance(QXFileFinishedDownTableViewCell::arrowStepSeconds + 0.05);
    EXPECT_NEAR(std::abs(angle()), std::numbers::pi, 1e-6);

    // The second tap turns it back and clears the selection.
    tap(*row.showActionButton());
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(delegate->arrows, (std::vector<bool> { true, false }));
    qx::RunLoop::main().advance(2 * QXFileFinishedDownTableViewCell::arrowStepSeconds + 0.05);
    EXPECT_NEAR(angle(), 0, 1e-6);
    EXPECT_FALSE(record->isSelected());

    // Reused for another record while the arrow turns, the row ends the turn for the record it shows.
    tap(*row.showActionButton());
    auto other = std::make_shared<QXFileModel>();
    other->setFileName(Value("other.pdf"));
    // The new record is not selected, so the arrow must come to rest at 0 although the tap began a
    // turn towards pi.
    row.refreshWithModel(other);
    qx::RunLoop::main().advance(2 * QXFileFinishedDownTableViewCell::arrowStepSeconds + 0.05);
    EXPECT_NEAR(angle(), 0, 1e-6);
    // The interrupted tap left this record selected; it is reset before being shown again.
    record->setIsSelected(false);
    row.refreshWithModel(record);

    // In batch-delete mode the content moves right, the arrow goes off the edge and ignores taps.
    row.setIsDeleting(true);
    record->setIsSelected(true);
    row.refreshWithModel(record);
    EXPECT_EQ(row.fileImageView()->frame().x(), 50);
    EXPECT_EQ(row.titleLabel()->frame().x(), 100);
    // Everything moves right by 40: the image from 10 to 50, the button's left edge from width -
    // 50 to width - 10. Half the button's width, 25, is added for its centre, so a screen 320 wide
    // gives 335.
    EXPECT_NEAR(row.showActionButton()->center().x, width - 10 + 25, 1e-6);
    tap(*row.showActionButton());
    // The three calls are the taps made before batch-delete mode: true, false, true.
    EXPECT_EQ(delegate->arrows.size(), 3u) << "no call in batch-delete mode";
    EXPECT_TRUE(record->isSelected());
}

TEST_F(DownloadRowsTest, ActionRowHandsEachButtonWithItsTagToTheScreen)
{
    auto record = std::make_shared<QXFileModel>();
    auto delegate = std::make_shared<RowDelegate>();
    QXFinishedActionTableViewCell row(qx::TableViewCellStyle::Default, QXFinishedActionTableViewCell::reuseIdentifier);
    row.setDelegate(delegate);
    row.setFileModel(record);
    const char* titles[] = { "打开方式", "查看来源", "删除" };
    // A button's tag equals its position, so the third one, "删除", must arrive as 2 together with
    // the record.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(row.buttons()[i]->currentTitle(), titles[i]);
        tap(*row.buttons()[i]);
        // Stops the test here if no call came, since back() on an empty vector is undefined.
        ASSERT_EQ(delegate->actions.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(delegate->actions.back().first, i);
        EXPECT_EQ(delegate->actions.back().second, record);
        EXPECT_TRUE(row.buttons()[i]->isEnabled());
    }
}
