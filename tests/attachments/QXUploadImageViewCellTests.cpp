/*
 * Drives the upload cell and its progress bar by hand: a virtual clock and the main run loop are
 * moved on in small steps, and a file written by the fixture serves as the photo. The cell sits in
 * a window and reports to a recorder, so a test can read the order and text of the callbacks next
 * to the cell's own state. The recorder belongs to the fixture, and its events therefore run on
 * across several cells within one test.
 */
#include "attachments/ProgressGradientView.h"
#include "attachments/QXUploadImageViewCell.h"
#include "form/model/QXFormFieldCellModel.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

class Recorder : public QXUploadImageViewCellDelegate {
public:
    // The reason is read from the cell while the callback runs, so the cell has to store it before
    // it tells its delegate.
    void uploadImageViewUploadDoneWithOutcome(QXUploadImageViewCell& cell, const QXOutcome& outcome) override
    {
        events.push_back(std::string("done ") + (outcome.success() ? "YES " : "NO ") + cell.failureReason());
        kinds.push_back(outcome.kind());
    }
    void uploadImageViewTouchedUpInside(QXUploadImageViewCell& cell) override { events.push_back("tap " + std::to_string(cell.tag())); }
    void uploadImageViewDeleted(QXUploadImageViewCell& cell) override { events.push_back("deleted " + std::to_string(cell.tag())); }
    std::vector<std::string> events;
    std::vector<QXOutcome::Kind> kinds;
};

class UploadCellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::Clock::setCurrent(std::make_shared<qx::VirtualClock>(1000));
        qx::RunLoop::main().reset();
        qx::RunLoop::main().adoptCurrentThread();
        m_window = std::make_shared<qx::Window>();
        m_window->makeKeyAndVisible();
        // The process id keeps test processes running at the same time from overwriting each
        // other's file.
        m_file = std::filesystem::temp_directory_path() / ("qx-upload-cell-" + std::to_string(getpid()) + ".jpg");
    }
    void TearDown() override
    {
        m_window.reset();
        std::filesystem::remove(m_file);
        qx::RunLoop::main().reset();
        qx::Clock::reset();
    }

    // Each call writes to the same path, so after a second call the first cell's asset names a
    // file with the new bytes. Being in the window gives the cell a superview, whose loss the
    // tests take as the sign that it has left.
    std::shared_ptr<QXUploadImageViewCell> cellWithFile(const std::string& bytes)
    {
        std::FILE* out = std::fopen(m_file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        auto model = std::make_shared<QXLocalImageModel>();
        model->setImageAsset(std::make_shared<qx::PhotoAsset>(m_file.string()));
        auto cell = QXUploadImageViewCell::create(qx::Rect(0, 0, 80, 80));
        cell->setLocalImageModel(model);
        cell->setDelegate(m_recorder);
        m_window->addSubview(cell);
        return cell;
    }

    std::shared_ptr<qx::Window> m_window;
    std::filesystem::path m_file;
    std::shared_ptr<Recorder> m_recorder { std::make_shared<Recorder>() };
};

} // namespace

TEST_F(UploadCellTest, AWaitingPhotoCanBeTappedAndDeletedButAPhotoThatCannotBePostedEndsWithNO)
{
    auto waiting = cellWithFile(std::string(200000, 'x'));
    waiting->setTag(4);
    // At 200000 bytes the file is below the 819200 where the middle size starts to shrink, so
    // large and middle both report the file's own size. It is above 102400, and the small size
    // reports that bound instead.
    EXPECT_EQ(waiting->largeSize(), 200000u);
    EXPECT_EQ(waiting->middleSize(), 200000u);
    EXPECT_EQ(waiting->smallSize(), 102400u);
    ASSERT_TRUE(waiting->deleteButton());
    waiting->touchesEnded({});
    waiting->deleteButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    EXPECT_EQ(waiting->superview(), nullptr);

    auto field = std::make_shared<QXFormFieldCellModel>();
    // The file holds plain text in all three cases, yet the first two fail on the ticket: the
    // token is checked before the picture is decoded. Only a text token gets as far as the photo
    // error.
    struct Case {
        const char* name;
        qx::Value fileToken;
        const char* reason;
    } cases[] = {
        { "a ticket with neither road", qx::Value(), "上传凭证无效" },
        { "a number as token", qx::Value(7), "上传凭证无效" },
        { "a file that is no picture", qx::Value("token"), "照片无法读取：image data is not PNG, JPEG, GIF, BMP or SVG" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = cellWithFile("plain text, not a photo");
        cell->uploadImageWithBaseUrl("http://127.0.0.1:9/none", field, c.fileToken, 0);
        // Nothing was sent; the cell told its delegate and left the screen with its bar.
        EXPECT_EQ(m_recorder->events.back(), std::string("done NO ") + c.reason);
        EXPECT_EQ(m_recorder->kinds.back(), QXOutcome::Kind::Failed);
        EXPECT_EQ(cell->superview(), nullptr);
        EXPECT_EQ(cell->deleteButton(), nullptr);
        EXPECT_EQ(cell->progressView(), nullptr);
    }
    // The waiting cell's two events stay in front and the failures are added behind them, which is
    // why the loop looks at back().
    EXPECT_EQ(m_recorder->events.front(), "tap 4");
    EXPECT_EQ(m_recorder->events[1], "deleted 4");
}

TEST_F(UploadCellTest, AnAnimatedProgressEasesOutToItsWidthInAFifthOfASecond)
{
    // The fill has two points less than the frame, so a bar 102 wide fills up to 100 and a
    // progress of 0.5 ends at 50.
    auto bar = std::make_shared<ProgressGradientView>(qx::Rect(5, 65, 102, 5));
    m_window->addSubview(bar);
    bar->setProgress(0.5f);
    EXPECT_NEAR(bar->filledWidth(), 0, 1e-6) << "the cut-out starts where it was drawn";
    // 0.1 s of 0.2 s is t = 0.5, and 1 - (1 - 0.5)² = 0.75, which puts the edge near 37.5.
    qx::RunLoop::main().advance(0.1);
    // Half the time covers three quarters of the way.
    EXPECT_NEAR(bar->filledWidth(), 0.75 * 50, 0.5);
    // Together 0.21 s have passed, just beyond the animation's end, so the final width is exact.
    qx::RunLoop::main().advance(0.11);
    EXPECT_NEAR(bar->filledWidth(), 50, 1e-6);
    bar->setProgress(1.0f, false);
    EXPECT_NEAR(bar->filledWidth(), 100, 1e-6);
}

TEST_F(UploadCellTest, TheAutomaticProgressClimbsToNinetyFivePercentInNineteenStepsAndStops)
{
    auto bar = std::make_shared<ProgressGradientView>(qx::Rect(5, 65, 70, 5));
    m_window->addSubview(bar);
    bar->setAutoProgress(true);
    // The second call must not add a second timer, or ten steps would carry the progress past 0.5.
    bar->setAutoProgress(true);
    // Ten ticks of 0.05 s add 0.05 each; the extra millisecond makes the tenth due in spite of
    // rounding.
    qx::RunLoop::main().advance(0.05 * 10 + 0.001);
    EXPECT_NEAR(bar->currentProgress(), 0.5, 1e-6);
    // Two seconds would hold forty more ticks, but nine are enough to reach 0.95, where the timer
    // ends itself.
    qx::RunLoop::main().advance(2);
    EXPECT_NEAR(bar->currentProgress(), 0.95, 1e-6);
    EXPECT_FALSE(bar->isAutoProgressRunning());
    EXPECT_NEAR(bar->filledWidth(), 0.95 * 68, 1e-4);

    // The middle stop follows x and the outer ones lie 0.2 to either side, each held within 0 and
    // 1. For 0.9 that is 0.7, 0.9 and 1.1, the last cut to 1; for 59/30, about 1.97, all three end
    // at 1.
    struct Case {
        double x;
        std::array<double, 3> stops;
    } cases[] = { { 0, { 0, 0, 0.2 } }, { 0.5, { 0.3, 0.5, 0.7 } }, { 0.9, { 0.7, 0.9, 1 } }, { 59.0 / 30, { 1, 1, 1 } } };
    for (const Case& c : cases) {
        bar->setGradientLocations(c.x);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(bar->gradientLocations()[i], c.stops[i], 1e-9) << c.x;
    }
}
