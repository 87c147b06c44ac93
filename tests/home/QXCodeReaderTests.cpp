// The code readers: zbar over drawn QR and Interleaved 2 of 5 codes, the camera reader fed from
// picture files, the scan line, and the re-read of Shift_JIS texts.

#include "CodePictures.h"
#include "HomeTestSupport.h"

#include "home/QXViewControllerPresenter.h"
#include "platform/base/TextEncoding.h"
#include "platform/gfx/Image.h"
#include "platform/media/CameraDevice.h"
#include "platform/media/ZBarImageScanner.h"
#include "platform/media/ZBarReaderDelegate.h"
#include "platform/media/ZBarReaderResult.h"
#include "platform/media/ZBarReaderViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <functional>
#include <string>
#include <vector>

using namespace qx;

namespace {

// Interleaved 2 of 5: digit pairs, the first digit in the bars, the second in the spaces.
Image interleaved2of5(const std::string& digits)
{
    // Indexed by the digit. Each entry gives five elements, narrow or wide, of which two are wide.
    static const char* patterns[] = { "nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw", "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn" };
    std::vector<bool> line;
    // Appends one bar (true) or space (false), three modules long when wide and one when narrow.
    auto put = [&](bool bar, char width) { line.insert(line.end(), width == 'w' ? 3 : 1, bar); };
    // The start mark is four narrow elements: bar, space, bar, space.
    put(true, 'n');
    put(false, 'n');
    put(true, 'n');
    put(false, 'n');
    // Takes two digits per round, so an unpaired last digit would be left out. The characters must
    // be '0' to '9', because they index the table directly. For "12" the bars are wnnnw and the
    // spaces nwnnw, which alternate to the widths 3 1 1 3 1 1 1 1 3 3.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        const char* bars = patterns[digits[i] - '0'];
        const char* spaces = patterns[digits[i + 1] - '0'];
        for (int k = 0; k < 5; ++k) {
            put(true, bars[k]);
            put(false, spaces[k]);
        }
    }
    // The stop mark is a wide bar, a narrow space and a narrow bar. It differs from the start
    // mark, which lets a reader tell the direction.
    put(true, 'w');
    put(false, 'n');
    put(true, 'n');
    return drawModules(std::vector<std::vector<bool>>(40, line), 3, 10);
}

// Keeps a copy of each result and counts the cancels, so a test can check both after the reader
// has stopped.
class RecordingReaderDelegate : public ZBarReaderDelegate {
public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(ViewController&, const ZBarReaderInfo& info) override { results.push_back(info); }
    void imagePickerControllerDidCancel(ViewController&) override { ++cancels; }

    std::vector<ZBarReaderInfo> results;
    int cancels { 0 };
};

// Adds a folder for camera frames and a root screen to present the reader from. The scan line and
// the camera source are reached through static calls and outlive a test, so TearDown has to put
// them back.
class CodeReaderTest : public HomeScreenTest {
protected:
    void SetUp() override
    {
        // The base must run first: it creates the Documents folder that `documents()` points to
        // and the window that shows the screen.
        HomeScreenTest::SetUp();
        frames = documents() / "camera";
        std::filesystem::create_directories(frames);
        screen = std::make_shared<ViewController>();
        showInNavigation(screen);
    }

    void TearDown() override
    {
        // The animation and the camera source are stopped before the base resets the run loop and
        // deletes the folder holding the frames.
        QXViewControllerPresenter::stopScanAnimation();
        CameraDevice::shared().setSource("");
        HomeScreenTest::TearDown();
    }

    std::filesystem::path frames;
    std::shared_ptr<ViewController> screen;
};

TEST(ZBarImageScannerTest, ReadsQRCodesAndSkipsInterleaved2Of5WhenSwitchedOff)
{
    ZBarImageScanner scanner;
    auto symbols = scanner.scanImage(qrCode("http://127.0.0.1/pages/about.html?扫码=1"));
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0].type, ZBarImageScanner::symbologyQRCode);
    // The raw data is compared only after the re-read, because the non-ASCII part of the text may
    // come out of the scanner read as Shift_JIS.
    EXPECT_EQ(ZBarReaderResult::rereadShiftJISAsUTF8(symbols[0].data), "http://127.0.0.1/pages/about.html?扫码=1");

    Image bars = interleaved2of5("12345670");
    auto found = scanner.scanImage(bars);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].type, ZBarImageScanner::symbologyI25);
    EXPECT_EQ(found[0].data, "12345670");
    // The setting stays on the scanner. The same picture that gave one symbol above now gives
    // none, so the switch alone makes the difference.
    scanner.setSymbology(ZBarImageScanner::symbologyI25, ZBarImageScanner::configEnable, 0);
    EXPECT_TRUE(scanner.scanImage(bars).empty());
    // A null image gives an empty result, not an error.
    EXPECT_TRUE(scanner.scanImage(Image()).empty());
}

// The re-read turns the text back into Shift_JIS bytes and takes them as UTF-8. If either step is
// impossible, the text comes back unchanged. ASCII has the same bytes both ways and passes
// through.
TEST(ZBarReaderResultTest, ShiftJISReReadRecoversUTF8AndKeepsWhatItCannotRead)
{
    std::string original = "仓库盘点 A-7";
    // Makes a real misreading by decoding the UTF-8 bytes as Shift_JIS. The check that it differs
    // from the original keeps the second case below from passing without any repair.
    auto misread = TextEncoding::decode(original, TextEncoding::Encoding::ShiftJIS);
    ASSERT_TRUE(misread);
    ASSERT_NE(*misread, original);
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        { "ABC-123 http://x", "ABC-123 http://x" },
        { *misread, original },
        // Real Shift_JIS text: its bytes are not UTF-8, so the text stays as read.
        { "日本語", "日本語" },
        // No Shift_JIS form at all.
        { "仓库😀", "仓库😀" },
        { "", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ(ZBarReaderResult::rereadShiftJISAsUTF8(c.text), c.expected) << c.text;
}

TEST_F(CodeReaderTest, CameraReaderReadsTheFramesUntilOneHoldsACodeAndHandsItOver)
{
    ASSERT_TRUE(Image::solidColor(Color::whiteColor(), Size(200, 200)).writePNG(frames / "1-blank.png"));
    ASSERT_TRUE(qrCode("QX-扫码-0042").writePNG(frames / "2-code.png"));
    ASSERT_TRUE(CameraDevice::shared().setSource(frames.string()));
    // A source that cannot be opened is refused and leaves the earlier one in place, as the next
    // check shows.
    EXPECT_FALSE(CameraDevice::shared().setSource((frames / "missing").string()));
    EXPECT_TRUE(CameraDevice::shared().hasSource());

    auto delegate = std::make_shared<RecordingReaderDelegate>();
    QXViewControllerPresenter::openScanWithAnimated(false, *screen, delegate);
    ASSERT_TRUE(QXViewControllerPresenter::scanLine());
    EXPECT_EQ(QXViewControllerPresenter::scanLine()->frame(), Rect(20, 12, 220, 2));
    // Time here is virtual. A settle of 0.05 s is long enough to present the reader but leaves it
    // still reading; the 0.5 s further down lets it reach the code.
    settle(0.05);
    auto reader = std::dynamic_pointer_cast<ZBarReaderViewController>(navigation->presentedViewController());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->supportedOrientationsMask(), 30u);
    EXPECT_FALSE(reader->showsHelpOnFail());
    EXPECT_EQ(reader->scanner().configFor(ZBarImageScanner::symbologyI25, ZBarImageScanner::configEnable), 0);
    EXPECT_TRUE(QXViewControllerPresenter::isScanRunning());
    EXPECT_EQ(reader->appearance(), ViewController::Appearance::Appeared);
    EXPECT_TRUE(reader->isReading());

    settle(0.5);
    // Exactly one result, although time ran on after the find: the reader stops itself at the
    // first code. It does not stop the scan line, which is still running until the explicit stop.
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_EQ(ZBarReaderResult::textOfFirstSymbol(delegate->results[0]), "QX-扫码-0042");
    EXPECT_FALSE(reader->isReading());

    // The line has been sweeping meanwhile, 2 points every 20 ms; a stop resets it.
    EXPECT_GT(QXViewControllerPresenter::scanStep(), 1);
    // Fetched before the stop, so that the view can still be asked whether it has left its
    // superview.
    auto line = QXViewControllerPresenter::scanLine();
    QXViewControllerPresenter::stopScanAnimation();
    EXPECT_FALSE(line->superview());
    EXPECT_FALSE(QXViewControllerPresenter::isScanRunning());
    int stoppedAt = QXViewControllerPresenter::scanStep();
    settle(0.5);
    // Another half second passes without a step, so the timer itself has ended and not just the
    // view gone.
    EXPECT_EQ(QXViewControllerPresenter::scanStep(), stoppedAt);

    reader->cancel();
    // Cancelling still reaches the delegate after a code has been handed over.
    EXPECT_EQ(delegate->cancels, 1);
}

// The line sweeps down and back over a camera that sees a blank page. A camera that cannot be used
// opens no reader and starts no line; the alert says why: a device without a camera says so,
// naming the camera (the reader opened on a black screen that could read nothing), and a refused
// camera says how to allow it.
TEST_F(CodeReaderTest, ScanLineSweepsDownAndBackAndACameraThatCannotBeUsedShowsWhy)
{
    ASSERT_TRUE(Image::solidColor(Color::whiteColor(), Size(200, 200)).writePNG(frames / "blank.png"));
    ASSERT_TRUE(CameraDevice::shared().setSource(frames.string()));
    // The delegate is empty, and the blank frames hold no code, so nothing ends the scan during
    // the sweep.
    QXViewControllerPresenter::openScanWithAnimated(false, *screen, std::weak_ptr<ZBarReaderDelegate>());
    // Steps 1 to 120 go down to 250, then the line comes back up.
    settle(120 * 0.02 - 0.01);
    // The wait is 2.39 s, half a tick short of 120 × 20 ms, so the check does not sit on a tick's
    // edge. Only 119 ticks fit in it; the step reads 120 because the count is already at 1 when
    // the line appears.
    EXPECT_EQ(QXViewControllerPresenter::scanStep(), 120);
    EXPECT_TRUE(QXViewControllerPresenter::isScanMovingUp());
    settle(0.02);
    EXPECT_EQ(QXViewControllerPresenter::scanLine()->frame().y(), 248);
    QXViewControllerPresenter::stopScanAnimation();
    // The reader has to be gone before the cases below, which expect that nothing is presented.
    navigation->dismissViewControllerAnimated(false);
    settle();

    struct Case {
        const char* name;
        std::function<void()> takeTheCamera;
        std::string title;
        std::string message;
    } cases[] = {
        { "no camera", [] { CameraDevice::shared().setSource(""); }, QXViewControllerPresenter::noCameraTitle, QXViewControllerPresenter::noCameraMessage },
        { "refused",
            [&] {
                // The first case took the source away, so it is set again here and the refused
                // permission is the only obstacle left. A failed ASSERT inside this lambda leaves
                // only the lambda, not the test.
                ASSERT_TRUE(CameraDevice::shared().setSource(frames.string()));
                QXDevicePermissions::shared().cameraStatus = [] { return QXDevicePermissions::AuthorizationStatus::Denied; };
            },
            "没有使用摄像头权限", "请在“设置->隐私->相机”选中，允许应用访问你的摄像头" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.takeTheCamera();
        QXViewControllerPresenter::openScanWithAnimated(false, *screen, std::weak_ptr<ZBarReaderDelegate>());
        settle();
        EXPECT_FALSE(navigation->presentedViewController());
        EXPECT_FALSE(QXViewControllerPresenter::isScanRunning());
        auto alerts = AlertView::visibleAlerts();
        // Must hold before `alerts[0]` is read. It also shows that one failed attempt raises one
        // alert and not several.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), c.title);
        EXPECT_EQ(alerts[0]->message(), c.message);
        // Closes the alert so that the next case counts only its own.
        alerts[0]->dismissWithClickedButtonIndex(0, false);
        settle();
    }
}

} // namespace
