// The views that screens lay in front of their pages, in the desktop window: an alert, the
// first-download hint, the HUD, the more menu, an action sheet, the input panel's wheel and a
// first-use guide, each shown over each kind of page (a PDF and a text file in the attachment
// viewer, the landscape report's grid, the report's charts, an article and the flow chart), every
// page reached through the menus as a user reaches it. The window's picture shows the view in front
// where the view tree draws it, a click at its button acts, and once it has gone the page stands
// over the drawing again, live. Each kind of page is a CTest entry of its own, which shows every
// front view over it in turn: the full cross product costs one log-on per page.
//
// The text preview is also compared with the same text drawn headless by the same engine, for
// files in UTF-8, UTF-8 with a byte order mark and GB18030, for a GB18030 file that the server
// sends labelled UTF-8, and for UTF-8 files, with and without a mark, that it sends labelled Latin-1.
//
// A drag on each kind of page with nothing in front (a PDF and a text file in the attachment viewer,
// the grid, an article) scrolls it as a finger would, and a short press and release still taps it.
// A double or triple press on such a page (a PDF, a text file, an article) selects nothing, and a
// double press on a link or a cell of the grid acts once.

#include "tests/app/window/AppWindowTestSupport.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXFilesDownloadManage.h"
#include "attachments/QXFirstDownloadHint.h"
#include "devserver/DemoFiles.h"
#include "foundation/QXBaseModel.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXFirstUseGuide.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXProgressHUDView.h"
#include "me/QXWebViewController.h"
#include "form/ui/panel/QXTalkerView.h"
#include "platform/base/TextEncoding.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextView.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebKitWebEngine.h"
#include "platform/web/WebView.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace qx;

namespace {

// The web view whose page the screen in front shows: the last one drawn that is in sight.
std::shared_ptr<WebView> pageInFront()
{
    return std::static_pointer_cast<WebView>(lastViewShown([](View& view) { return dynamic_cast<WebView*>(&view) && !HeadlessHost::visibleRect(view).isNull(); }));
}

// A kind of page and the walk that reaches it after the log-on.
struct PageKind {
    const char* name;
    std::vector<std::string> steps;
    std::map<std::string, std::string> placeholders;
    // The page's own screen lays a view over it (the flow chart's comment button), so the page is
    // drawn from pictures even with nothing else in front.
    bool coveredOnItsScreen { false };
};

class FrontViewsOverPagesTest : public AppWindowTest, public ::testing::WithParamInterface<PageKind> { };

class SheetChoice : public ActionSheetDelegate {
public:
    explicit SheetChoice(std::shared_ptr<bool> acted)
        : m_acted(std::move(acted))
    {
    }
    void actionSheetClickedButtonAtIndex(ActionSheet&, long index) override { *m_acted = index == 0; }

private:
    std::shared_ptr<bool> m_acted;
};

// A view in front of the page, as a screen shows it.
struct FrontView {
    const char* what;
    // The window's picture with the view in front, left in the walk's folder to be looked at.
    const char* picture;
    // Shows the view; the flag turns true when its button (or the view, for one without a button)
    // acts on a click.
    std::function<void(const std::shared_ptr<bool>& acted)> show;
    // The text of the button clicked; empty where the view has none and the click goes to the
    // middle of the part compared.
    std::string button;
    // The part of the screen compared with the views' drawing where there is no button: the
    // view's own part that does not move.
    std::function<Rect()> part;
    // Takes the view away where its click leaves it up.
    std::function<void()> takeAway;
};

} // namespace

TEST_P(FrontViewsOverPagesTest, EachFrontViewShowsOverThePageAndTakesItsClick)
{
    const PageKind& kind = GetParam();
    ASSERT_TRUE(walk(std::string("front-views-") + kind.name, kind.steps, kind.placeholders));
    std::shared_ptr<WebView> page;
    ASSERT_TRUE(m_host->runUntil([&] { return (page = pageInFront()) && !page->isLoading(); }, 120)) << "no page came";
    settle();
    // With nothing in front, the page stands over the drawing: it scrolls and takes clicks itself.
    EXPECT_EQ(page->engine().takesTouches(), kind.coveredOnItsScreen) << "the page does not stand as its own screen lays it";

    std::shared_ptr<SheetChoice> sheetChoice;
    std::shared_ptr<ActionSheet> sheet;
    std::shared_ptr<ImageView> guide;
    const FrontView frontViews[] = {
        { "an alert", "alert.png",
            [](const std::shared_ptr<bool>& acted) {
                auto alert = QXAlertView::initWithTitle("温馨提示", Value("确定要继续吗？"), "取消", Value::array({ "继续" }));
                alert->setClickedButtonAtIndexBlock([acted](int64_t index) { *acted = index == 1; });
                alert->show();
            },
            "继续", nullptr, nullptr },
        { "the first-download hint", "first-download-hint.png", [](const std::shared_ptr<bool>& acted) { QXFirstDownloadHint::runDownload([acted] { *acted = true; }); }, QXFirstDownloadHint::button,
            nullptr, nullptr },
        { "the HUD", "hud.png",
            [&](const std::shared_ptr<bool>& acted) {
                QXProgressHUD::hudExecutingWithTitle("正在加载", true);
                std::optional<HeadlessHost::Target> label;
                m_host->runUntil([&] { return (label = HeadlessHost::findText("正在加载")).has_value(); }, 30);
                ASSERT_TRUE(label) << "the HUD did not show";
                for (auto view = label->view; view; view = view->superview()) {
                    if (dynamic_cast<QXProgressHUDView*>(view.get())) {
                        view->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([acted](GestureRecognizer&) { *acted = true; }));
                        return;
                    }
                }
                FAIL() << "the HUD's label is not in a HUD";
            },
            "", [] { return HeadlessHost::visibleRect(*HeadlessHost::findText("正在加载")->view); }, [] { QXProgressHUD::hudDismiss(); } },
        { "the more menu", "more-menu.png",
            [](const std::shared_ptr<bool>& acted) {
                PopupMenu::showMenuInView(*Window::keyWindow(), Rect(290, 54, 0, 10), { { "刷新", "icon_menu_download_manager", [acted] { *acted = true; } } });
            },
            "刷新", nullptr, nullptr },
        { "an action sheet", "action-sheet.png",
            [&](const std::shared_ptr<bool>& acted) {
                sheetChoice = std::make_shared<SheetChoice>(acted);
                sheet = std::make_shared<ActionSheet>("请选择", sheetChoice, "取消", std::nullopt, std::vector<std::string> { "拍照", "从相册选择" });
                sheet->showInView(Window::keyWindow());
            },
            "拍照", nullptr, nullptr },
        { "the input panel's wheel", "wheel.png",
            [](const std::shared_ptr<bool>& acted) {
                auto panel = QXTalkerView::sharedTalkerView();
                panel->setTalkerType(talkerTypePicker);
                panel->setDataSource(Value::array({ Value("北京"), Value("上海"), Value("广州") }));
                panel->setPickerViewSelectedBlock([acted](const Value& value) { *acted = value == Value("北京"); });
                panel->showTalkerView();
            },
            "确定", nullptr, nullptr },
        { "a first-use guide", "first-use-guide.png",
            [&](const std::shared_ptr<bool>& acted) {
                guide = QXFirstUseGuide::makePage(Window::keyWindow()->bounds(), 1, 1, [acted] { *acted = true; });
                Window::keyWindow()->addSubview(guide);
            },
            "", [] { return Rect(60, 200, 200, 160); }, nullptr },
    };
    for (const FrontView& front : frontViews) {
        SCOPED_TRACE(std::string(front.what) + " over " + kind.name);
        auto acted = std::make_shared<bool>(false);
        front.show(acted);
        settle();
        std::optional<Point> at;
        Rect part;
        if (!front.button.empty()) {
            auto target = HeadlessHost::findText(front.button);
            ASSERT_TRUE(target) << "the button " << front.button << " is not in sight";
            at = target->point;
            part = HeadlessHost::visibleRect(*target->view);
        } else {
            part = front.part();
            at = part.center();
        }
        EXPECT_TRUE(page->engine().takesTouches()) << "the page stands over the view in front";
        EXPECT_TRUE(showsTheTreesDrawing(part)) << "the window does not show the view in front";
        windowPicture().writePNG(std::filesystem::current_path() / "walks" / (std::string("front-views-") + kind.name) / front.picture);
        ASSERT_TRUE(m_host->simulateClick(*at));
        EXPECT_TRUE(m_host->runUntil([&] { return *acted; }, 30)) << "the click did not act";
        if (front.takeAway)
            front.takeAway();
        // Gone, the view leaves the page standing as its screen lays it, over the drawing where
        // nothing else is in front.
        EXPECT_TRUE(m_host->runUntil([&] {
            m_script->wait(0.1);
            return page->engine().takesTouches() == kind.coveredOnItsScreen;
        }, 60)) << "the page stays behind the drawing";
        settle();
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, FrontViewsOverPagesTest,
    ::testing::Values(
        PageKind { "PdfPreview", { walktest::logOnSteps, "app/window/walks/expense-instance.txt", "app/window/walks/expense-attachment.txt" }, { { "{file}", "差旅行程单.pdf" } } },
        PageKind { "TextPreview", { walktest::logOnSteps, "app/window/walks/expense-instance.txt", "app/window/walks/expense-attachment.txt" }, { { "{file}", "住宿须知.txt" } } },
        PageKind { "ReportGrid", { walktest::logOnSteps, "report/walks/open-landscape.txt" }, {} },
        PageKind { "Chart", { walktest::logOnSteps, "report/walks/sales-report.txt", "report/walks/portrait-charts.txt" }, {} },
        PageKind { "Article", { walktest::logOnSteps, "app/window/walks/article.txt" }, {} },
        PageKind { "FlowChart", { walktest::logOnSteps, "app/window/walks/expense-instance.txt", "app/window/walks/flow-chart.txt" }, {}, true }),
    [](const ::testing::TestParamInfo<PageKind>& info) { return std::string(info.param.name); });

namespace {

// The attachment viewer at one pixel a point, as the headless drawing below is, so the two pictures
// can be laid over each other.
class TextPreviewWindowTest : public AppWindowTest {
protected:
    TextPreviewWindowTest()
    {
        hostOptions.screenScale = 1;
        hostOptions.zoom = 1;
    }
};

} // namespace

// A text file in the attachment viewer shows its own characters, whatever the encoding its bytes
// are in: the window's picture of the page is the picture of the same text that an off-screen page
// draws headless, handed to it as UTF-8. Read in another encoding (the engine's guess for a file
// that names none), the characters differ from the first line on.
TEST_F(TextPreviewWindowTest, TheTextPreviewShowsTheFilesOwnCharacters)
{
    auto text = FileSystem::read(walktest::testsFolder().parent_path() / "devserver" / "data" / "files" / "meeting-notes.txt");
    ASSERT_TRUE(text);
    auto national = TextEncoding::encode(*text, TextEncoding::Encoding::GB18030);
    ASSERT_TRUE(national);
    struct Case {
        const char* what;
        const char* picture;
        std::string bytes;
        // Shown from the server, whose answer names this Content-Type, instead of from a local copy.
        const char* servedAs { nullptr };
    } cases[] = {
        { "UTF-8", "utf-8.png", *text },
        { "UTF-8 with a byte order mark", "utf-8-with-mark.png", "\xEF\xBB\xBF" + *text },
        { "GB18030", "gb18030.png", *national },
        // Servers name UTF-8 for any text; the bytes tell.
        { "GB18030 from the server, labelled UTF-8", "gb18030-from-server.png", *national, "text/plain; charset=utf-8" },
        // Servers name Latin-1 by default, which any bytes read in; a byte order mark outranks any name.
        { "UTF-8 from the server, labelled Latin-1", "utf-8-from-server-as-latin-1.png", *text, "text/plain; charset=ISO-8859-1" },
        { "UTF-8 with a byte order mark from the server, labelled Latin-1", "utf-8-with-mark-from-server-as-latin-1.png", "\xEF\xBB\xBF" + *text,
            "text/plain; charset=iso-8859-1" },
    };
    ASSERT_TRUE(walk("text-preview", { walktest::logOnSteps, "app/window/walks/expense-instance.txt" }));
    auto attachment = QXBaseModel::modelWithDicData<QXAttachmentsModel>(Value::dictionary({ { "Id", Value("14a1bfbc-1a26-543f-a732-00de8ac2b3ea") },
        { "FileName", Value("住宿须知.txt") }, { "FormId", Value("wf-form-expense") }, { "InstanceId", Value("e8198948-702b-55f6-9429-161547ef9629") } }));
    auto local = QXFilesDownloadManage::attachmentTargetPath(*attachment);
    ASSERT_TRUE(local);

    // The same text drawn headless: an off-screen page of the page's size, handed the text as UTF-8.
    WebKitWebEngine::setDrawsOffscreen(true);
    auto engine = WebKitWebEngine::create();
    WebKitWebEngine::setDrawsOffscreen(false);
    ASSERT_NE(engine, nullptr);
    Image expected;
    bool opened = false;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ASSERT_TRUE(FileSystem::createDirectories(FileSystem::deletingLastPathComponent(*local)));
        if (test.servedAs) {
            // Shown from the server, which keeps no local copy.
            ASSERT_TRUE(!FileSystem::exists(*local) || FileSystem::remove(*local));
            server.clearCannedAnswers();
            server.setCannedAnswer({ "/BPMService/Files/14a1bfbc-1a26-543f-a732-00de8ac2b3ea/住宿须知.txt", -1, 200, test.servedAs, test.bytes, {} });
        } else
            ASSERT_TRUE(FileSystem::writeAtomically(*local, test.bytes));
        ASSERT_TRUE(steps(std::string(opened ? "" : "tap \"共 11 个文件\"\nwaitfor \"住宿须知.txt\" 60\nwaitstill 20\n")
            + "tap \"住宿须知.txt\"\nwaitfor \"下载管理\" 60\nwaitstill 20\n"));
        opened = true;
        std::shared_ptr<WebView> page;
        ASSERT_TRUE(m_host->runUntil([&] { return (page = pageInFront()) && !page->isLoading(); }, 120));
        Rect shown = page->convertRectTo(page->pageRect(), nullptr);
        if (expected.isNull()) {
            auto reference = View::make<WebView>(Rect(Point(), shown.size), std::move(engine));
            reference->loadData(std::vector<uint8_t>(text->begin(), text->end()), "text/plain", "UTF-8", "");
            ASSERT_TRUE(m_host->runUntil([&] { return !reference->isLoading(); }, 120));
            ASSERT_TRUE(m_host->runUntil([&] {
                reference->capturePicture();
                return !reference->picture().isNull();
            }, 120));
            expected = reference->picture();
        }
        // The share of the text's ink in the headless picture that the window's picture does not have.
        double missed = 1;
        EXPECT_TRUE(m_host->runUntil([&] {
            Image window = windowPicture();
            int ink = 0;
            int differing = 0;
            for (int y = 0; y < expected.pixelHeight(); ++y) {
                for (int x = 0; x < expected.pixelWidth(); ++x) {
                    Color wanted = expected.pixelColor(x, y);
                    if (wanted.red > 0.6)
                        continue;
                    ++ink;
                    Color seen = window.pixelColor(static_cast<int>(shown.x()) + x, static_cast<int>(shown.y()) + y);
                    differing += std::abs(seen.red - wanted.red) > 0.3;
                }
            }
            missed = ink ? static_cast<double>(differing) / ink : 1;
            return ink > 200 && missed < 0.05;
        }, 30)) << missed << " of the text's ink is not in the window's picture";
        // What the window showed stays in the walk's folder to be looked at.
        windowPicture().writePNG(std::filesystem::current_path() / "walks" / "text-preview" / test.picture);
        ASSERT_TRUE(steps("tap 32 42\nwaitgone \"下载管理\" 60\nwaitstill 20\n"));
    }
}

namespace {

// A page of the app long enough to scroll, reached as a user reaches it, and what a tap on it does.
struct DragPage {
    const char* name;
    // The walk to the screen, then what makes the page long (a file put in place of the attachment's
    // download, an article given long content), then the walk that opens the page, if any.
    std::vector<std::string> steps;
    std::function<void()> prepare;
    std::vector<std::string> opening;
    std::map<std::string, std::string> placeholders;
    std::function<void(const std::string& serverAddress, WebView&)> lengthen;
    // How much of the page's top stands still while the rest scrolls (the grid's head row).
    double standingTop { 0 };
    // Where a tap goes on the page at its top, and whether it acted; none where the page has
    // nothing to tap.
    std::function<std::optional<Point>(WebView&)> tapPoint;
    std::function<bool(WebView&)> tapped;
};

class PageDragTest : public AppWindowTest, public ::testing::WithParamInterface<DragPage> {
protected:
    // The share of the pixels of a part of the screen (in points) where AFTER differs from BEFORE
    // SHIFT points further down: none where what BEFORE showed has moved up by SHIFT. The page
    // scrolls by whole points of its own, which are not whole pixels of the window: the best of
    // the shifts a pixel or two either way counts.
    double movedShare(const Image& before, const Image& after, const Rect& part, double shift)
    {
        double pixels = m_host->pixelsPerPoint();
        double best = 1;
        for (int slack = -2; slack <= 2; ++slack) {
            int offset = static_cast<int>(std::lround(shift * pixels)) + slack;
            int counted = 0;
            int differing = 0;
            for (int y = static_cast<int>(part.y() * pixels); y < static_cast<int>(part.maxY() * pixels); ++y) {
                for (int x = static_cast<int>(part.x() * pixels); x < static_cast<int>(part.maxX() * pixels); ++x) {
                    if (y + offset < 0 || y + offset >= before.pixelHeight() || y >= after.pixelHeight() || x >= before.pixelWidth())
                        continue;
                    auto a = before.pixelColor(x, y + offset);
                    auto b = after.pixelColor(x, y);
                    ++counted;
                    differing += std::abs(a.red - b.red) > 0.25 || std::abs(a.green - b.green) > 0.25 || std::abs(a.blue - b.blue) > 0.25;
                }
            }
            if (counted)
                best = std::min(best, static_cast<double>(differing) / counted);
        }
        return best;
    }

    // The share of the pixels of a part of the picture that are ink, not the page's light ground.
    double inkShare(const Image& picture, const Rect& part)
    {
        double pixels = m_host->pixelsPerPoint();
        int counted = 0;
        int ink = 0;
        for (int y = static_cast<int>(part.y() * pixels); y < static_cast<int>(part.maxY() * pixels); ++y) {
            for (int x = static_cast<int>(part.x() * pixels); x < static_cast<int>(part.maxX() * pixels); ++x) {
                ++counted;
                ink += picture.pixelColor(x, y).red < 0.6;
            }
        }
        return counted ? static_cast<double>(ink) / counted : 0;
    }

    // Whether the window comes to show, in a part of the screen, what the picture showed there.
    ::testing::AssertionResult showsTheSame(const Image& picture, const Rect& part)
    {
        double share = 1;
        if (m_host->runUntil([&] { return (share = differingShare(picture, windowPicture(), part)) <= 0.02; }, 30))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << share << " of the part differs";
    }
};

// A document of three pages, each with lines of text down its length.
std::string longPdf()
{
    std::vector<std::string> pages;
    for (int page = 0; page < 3; ++page) {
        std::string text;
        for (int line = 0; line < 30; ++line)
            text += "BT /F1 18 Tf " + std::to_string(72 + (line % 5) * 40) + " " + std::to_string(750 - line * 24) + " Td (Page " + std::to_string(page + 1) + ", line " + std::to_string(line + 1) + ") Tj ET\n";
        pages.push_back(text);
    }
    return devserver::DemoFiles::pdf(pages);
}

// Puts the bytes where the expense instance's attachment of that id and name is kept once downloaded,
// so that the viewer opens them.
void placeAttachment(const char* id, const char* name, const std::string& bytes)
{
    auto attachment = QXBaseModel::modelWithDicData<QXAttachmentsModel>(Value::dictionary({ { "Id", Value(id) }, { "FileName", Value(name) },
        { "FormId", Value("wf-form-expense") }, { "InstanceId", Value("e8198948-702b-55f6-9429-161547ef9629") } }));
    auto local = QXFilesDownloadManage::attachmentTargetPath(*attachment);
    ASSERT_TRUE(local);
    ASSERT_TRUE(FileSystem::createDirectories(FileSystem::deletingLastPathComponent(*local)));
    ASSERT_TRUE(FileSystem::writeAtomically(*local, bytes));
}

std::string longText()
{
    std::string text;
    for (int line = 1; line <= 120; ++line)
        text += "第 " + std::to_string(line) + " 行：住宿标准按城市分级，超出部分自理。\n";
    return text;
}

} // namespace

// A drag on a page with nothing in front scrolls it as a finger does on the phone: what was under
// the pointer moves with it, up and back down, and the page stops at its top; nothing is selected.
// A short press and release on the page's top still taps what is there.
TEST_P(PageDragTest, ADragScrollsThePageAndATapStillTaps)
{
    const DragPage& kind = GetParam();
    std::string name = std::string("page-drag-") + kind.name;
    ASSERT_TRUE(walk(name, kind.steps, kind.placeholders));
    if (kind.prepare)
        kind.prepare();
    if (!kind.opening.empty()) {
        ASSERT_TRUE(walk(name + "-opening", kind.opening, kind.placeholders));
    }
    std::shared_ptr<WebView> page;
    ASSERT_TRUE(m_host->runUntil([&] { return (page = pageInFront()) && !page->isLoading(); }, 120)) << "no page came";
    if (kind.lengthen)
        kind.lengthen(server.baseUrl(), *page);
    settle();
    ASSERT_FALSE(page->engine().takesTouches()) << "the page does not stand over the drawing";
    auto folder = std::filesystem::current_path() / "walks" / name;

    Rect shown = page->convertRectTo(page->pageRect(), nullptr);
    double length = std::floor(std::min(120.0, (shown.height() - 40) / 2.5));
    double x = shown.midX();
    // The part compared leaves out the page's right edge, where its scroll bar shows while it moves.
    Rect whole(shown.x() + 2, shown.y() + kind.standingTop + 2, shown.width() - 20, shown.height() - kind.standingTop - 4);
    // The page has drawn its text and is still (a document's pages come after the viewer's ground
    // and its spinner, and the viewer then goes to its first page).
    auto drawnAndStill = [&] {
        Image picture;
        Image previous;
        auto settled = [&] {
            m_script->wait(0.3);
            previous = std::move(picture);
            picture = windowPicture();
            return inkShare(picture, whole) > 0.01 && !previous.isNull() && differingShare(previous, picture, whole) == 0;
        };
        EXPECT_TRUE(m_host->runUntil(settled, 60)) << "the page shows too little to tell whether it moved, or keeps moving";
        return picture;
    };
    drawnAndStill();
    // At the page's top (the document viewer opens at its first page's edge, a little below it).
    ASSERT_TRUE(m_script->drag({ x, shown.y() + kind.standingTop + 20 }, { x, shown.y() + kind.standingTop + 20 + length }, 0.4, 10));
    settle();
    Image top = drawnAndStill();
    top.writePNG(folder / "top.png");

    // Up: what was under the pointer goes up with it.
    ASSERT_TRUE(m_script->drag({ x, shown.maxY() - 30 }, { x, shown.maxY() - 30 - length }, 0.4, 10));
    settle();
    Rect stayedInSight(whole.x(), whole.y(), whole.width(), whole.height() - length);
    double moved = 1;
    EXPECT_TRUE(m_host->runUntil([&] { return (moved = movedShare(top, windowPicture(), stayedInSight, length)) < 0.03; }, 30))
        << moved << " of the page does not show what was " << length << " points further down";
    EXPECT_EQ(page->stringByEvaluatingJavaScriptFromString("String(getSelection())"), "") << "the drag selected text";
    Image scrolled = windowPicture();
    scrolled.writePNG(folder / "dragged-up.png");

    // Down twice as far: the page goes back to its top and no further.
    ASSERT_TRUE(m_script->drag({ x, shown.y() + kind.standingTop + 20 }, { x, shown.y() + kind.standingTop + 20 + 2 * length }, 0.4, 10));
    settle();
    EXPECT_TRUE(showsTheSame(top, whole)) << "the page is not back at its top";
    windowPicture().writePNG(folder / "dragged-down.png");

    if (!kind.tapPoint)
        return;
    auto at = kind.tapPoint(*page);
    ASSERT_TRUE(at) << "nothing to tap on the page";
    ASSERT_TRUE(m_script->tap(*at));
    EXPECT_TRUE(m_host->runUntil([&] { return kind.tapped(*page); }, 30)) << "the tap did not act";
    settle();
    windowPicture().writePNG(folder / "tapped.png");
}

namespace {

// Gives the article page a link at its top and paragraphs under it, as the screen gives it an
// article; the link opens its page in a screen of its own.
void loadArticleWithLink(const std::string& serverAddress, WebView& page, int paragraphs)
{
    std::string content = "<p><a id=article-link href=" + serverAddress + "/>相关链接</a></p>";
    for (int paragraph = 1; paragraph <= paragraphs; ++paragraph)
        content += "<p>第 " + std::to_string(paragraph) + " 段：差旅标准按职级与城市分级执行，超出部分由个人承担。</p>";
    std::string article = Value::dictionary({ { "Title", Value("差旅标准") }, { "Content", Value(content) } }).toJSON();
    ASSERT_EQ(page.stringByEvaluatingJavaScriptFromString("loadArticle('" + article + "')"), "success");
}

// Where the article's link stands in the window.
std::optional<Point> articleLinkPoint(WebView& page)
{
    auto at = page.stringByEvaluatingJavaScriptFromString(
        "(function () { var box = document.getElementById('article-link').getBoundingClientRect(); return (box.left + box.width / 2) + ' ' + (box.top + box.height / 2); })()");
    double x = 0;
    double y = 0;
    if (std::sscanf(at.c_str(), "%lf %lf", &x, &y) != 2)
        return std::nullopt;
    Rect shown = page.convertRectTo(page.pageRect(), nullptr);
    return Point(shown.x() + x, shown.y() + y);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Pages, PageDragTest,
    ::testing::Values(
        DragPage { "PdfPreview", { walktest::logOnSteps, "app/window/walks/expense-instance.txt" },
            [] { placeAttachment("82cbc2e2-e28b-564b-a050-8ac4a6523b30", "差旅行程单.pdf", longPdf()); },
            { "app/window/walks/expense-attachment.txt" }, { { "{file}", "差旅行程单.pdf" } } },
        DragPage { "TextPreview", { walktest::logOnSteps, "app/window/walks/expense-instance.txt" },
            [] { placeAttachment("14a1bfbc-1a26-543f-a732-00de8ac2b3ea", "住宿须知.txt", longText()); },
            { "app/window/walks/expense-attachment.txt" }, { { "{file}", "住宿须知.txt" } } },
        // A tap on an amount opens the cell's detail over the grid.
        DragPage { "ReportGrid", { walktest::logOnSteps, "report/walks/open-landscape.txt" }, nullptr, {}, {}, nullptr, 30,
            [](WebView&) { return std::optional<Point>(Point(410, 100)); },
            [](WebView&) {
                auto detail = std::static_pointer_cast<TextView>(lastViewShown([](View& view) { return dynamic_cast<TextView*>(&view) != nullptr; }));
                return detail && !detail->text().empty();
            } },
        // The article is given long content, a link at its top, as the screen gives it an article;
        // the link opens its page in a screen of its own.
        DragPage { "Article", { walktest::logOnSteps, "app/window/walks/article.txt" }, nullptr, {}, {},
            [](const std::string& serverAddress, WebView& page) { loadArticleWithLink(serverAddress, page, 60); },
            0,
            [](WebView& page) { return articleLinkPoint(page); },
            [](WebView& page) { return pageInFront().get() != &page; } }),
    [](const ::testing::TestParamInfo<DragPage>& info) { return std::string(info.param.name); });

namespace {

// A page of the app, reached as a user reaches it, with text to press on, or something to tap.
struct PressPage {
    const char* name;
    std::vector<std::string> steps;
    std::map<std::string, std::string> placeholders;
    // Gives the page what the test taps, where it has none of its own.
    std::function<void(const std::string& serverAddress, WebView&)> prepare;
    // Whether the page shows text at its top that a double or triple press would select, and
    // whether its own document takes the clicks (the PDF viewer runs in a frame of its own).
    bool showsText;
    bool clicksCounted;
    // Where a tap acts on the page, and how many times it has acted so far.
    std::function<std::optional<Point>(WebView&)> tapPoint;
    std::function<int()> acts;
};

class PagePressTest : public AppWindowTest, public ::testing::WithParamInterface<PressPage> {
protected:
    // What the window shows once it is still: two pictures a moment apart are the same in the part.
    Image stillPicture(const Rect& part)
    {
        Image picture;
        Image previous;
        EXPECT_TRUE(m_host->runUntil([&] {
            m_script->wait(0.3);
            previous = std::move(picture);
            picture = windowPicture();
            return !previous.isNull() && differingShare(previous, picture, part) == 0;
        }, 60)) << "the window keeps changing";
        return picture;
    }

    // The topmost ink of the part of the picture, a little below its top edge: a character of the
    // first line of text there.
    std::optional<Point> pointOfInk(const Image& picture, const Rect& part)
    {
        double pixels = m_host->pixelsPerPoint();
        for (int y = static_cast<int>(part.y() * pixels); y < static_cast<int>(part.maxY() * pixels); ++y) {
            for (int x = static_cast<int>(part.x() * pixels); x < static_cast<int>(part.maxX() * pixels); ++x) {
                Color color = picture.pixelColor(x, y);
                if (color.red < 0.5 && color.green < 0.5 && color.blue < 0.5)
                    return Point(x / pixels + 1, y / pixels + 3);
            }
        }
        return std::nullopt;
    }
};

// The view controllers of a kind in the shown windows' trees, pushed and presented ones included.
template<typename Kind>
int controllersShown()
{
    int count = 0;
    std::function<void(const std::shared_ptr<ViewController>&)> look = [&](const std::shared_ptr<ViewController>& controller) {
        if (!controller)
            return;
        count += dynamic_cast<Kind*>(controller.get()) != nullptr;
        for (auto& child : controller->childViewControllers())
            look(child);
        look(controller->presentedViewController());
    };
    for (auto* window : WindowStack::visibleWindows())
        look(window->rootViewController());
    return count;
}

} // namespace

// A page in the window is a phone's page: a double or a triple press on its text is two or three
// taps, each a click of its own, and selects no word and no line; the page shows what it showed.
// A double press on what a tap acts on (a link, a cell of the grid) acts, and acts once.
TEST_P(PagePressTest, ADoubleOrTriplePressSelectsNothingAndEachTapTaps)
{
    const PressPage& kind = GetParam();
    std::string name = std::string("page-press-") + kind.name;
    ASSERT_TRUE(walk(name, kind.steps, kind.placeholders));
    std::shared_ptr<WebView> page;
    ASSERT_TRUE(m_host->runUntil([&] { return (page = pageInFront()) && !page->isLoading(); }, 120)) << "no page came";
    if (kind.prepare)
        kind.prepare(server.baseUrl(), *page);
    settle();
    ASSERT_FALSE(page->engine().takesTouches()) << "the page does not stand over the drawing";
    auto folder = std::filesystem::current_path() / "walks" / name;
    Rect shown = page->convertRectTo(page->pageRect(), nullptr);
    Rect whole(shown.x() + 2, shown.y() + 2, shown.width() - 20, shown.height() - 4);

    if (kind.showsText) {
        // The page has drawn its text (a document's pages come after the viewer's ground) and is still.
        Image before;
        std::optional<Point> at;
        EXPECT_TRUE(m_host->runUntil([&] {
            before = stillPicture(whole);
            return (at = pointOfInk(before, whole)).has_value();
        }, 60));
        before.writePNG(folder / "before.png");
        ASSERT_TRUE(at) << "the page shows no text to press on";
        // Each click the page's own document takes tells how many clicks WebKit counted it as.
        if (kind.clicksCounted)
            page->stringByEvaluatingJavaScriptFromString("addEventListener('click', function (event) { clicksCounted.push(event.detail); }, true)");
        for (int presses : { 2, 3 }) {
            SCOPED_TRACE(std::to_string(presses) + " presses");
            page->stringByEvaluatingJavaScriptFromString("window.clicksCounted = []; getSelection().removeAllRanges()");
            for (int press = 0; press < presses; ++press)
                ASSERT_TRUE(m_host->simulateClick(*at));
            if (kind.clicksCounted) {
                std::string counted;
                EXPECT_TRUE(m_host->runUntil([&] {
                    counted = page->stringByEvaluatingJavaScriptFromString("clicksCounted.join(' ')");
                    return counted == (presses == 2 ? "1 1" : "1 1 1");
                }, 30)) << "the clicks were counted " << counted;
                EXPECT_EQ(page->stringByEvaluatingJavaScriptFromString("String(getSelection())"), "") << "the presses selected text";
            }
            // Nothing is marked: the page shows what it showed.
            Image after = stillPicture(whole);
            after.writePNG(folder / (std::to_string(presses) + "-presses.png"));
            EXPECT_LE(differingShare(before, after, whole), 0.002) << "the page shows something else after the presses";
        }
    }

    if (!kind.tapPoint)
        return;
    auto at = kind.tapPoint(*page);
    ASSERT_TRUE(at) << "nothing to tap on the page";
    // A person's second press comes once the first tap has acted (a link's screen has begun to
    // slide in, a cell's detail to show).
    int acts = kind.acts();
    ASSERT_TRUE(m_host->simulateClick(*at));
    EXPECT_TRUE(m_host->runUntil([&] { return kind.acts() > acts; }, 30)) << "the first tap did not act";
    ASSERT_TRUE(m_host->simulateClick(*at));
    settle();
    EXPECT_EQ(kind.acts(), acts + 1) << "the double press acted more than once";
    windowPicture().writePNG(folder / "double-tapped.png");
}

INSTANTIATE_TEST_SUITE_P(Pages, PagePressTest,
    ::testing::Values(
        PressPage { "PdfPreview", { walktest::logOnSteps, "app/window/walks/expense-instance.txt", "app/window/walks/expense-attachment.txt" }, { { "{file}", "差旅行程单.pdf" } },
            nullptr, true, false, nullptr, nullptr },
        PressPage { "TextPreview", { walktest::logOnSteps, "app/window/walks/expense-instance.txt", "app/window/walks/expense-attachment.txt" }, { { "{file}", "住宿须知.txt" } },
            nullptr, true, true, nullptr, nullptr },
        // The article is given a link at its top, as the screen gives it an article; the link opens
        // its page in a screen of its own.
        PressPage { "Article", { walktest::logOnSteps, "app/window/walks/article.txt" }, {},
            [](const std::string& serverAddress, WebView& page) { loadArticleWithLink(serverAddress, page, 5); },
            true, true,
            [](WebView& page) { return articleLinkPoint(page); },
            [] { return controllersShown<QXWebViewController>(); } },
        // A tap on an amount opens the cell's detail over the grid.
        PressPage { "ReportGrid", { walktest::logOnSteps, "report/walks/open-landscape.txt" }, {}, nullptr, false, false,
            [](WebView&) { return std::optional<Point>(Point(410, 100)); },
            [] {
                int details = 0;
                std::function<void(View&)> look = [&](View& view) {
                    if (view.isHidden() || view.alpha() <= 0)
                        return;
                    auto* text = dynamic_cast<TextView*>(&view);
                    details += text && !text->text().empty();
                    for (auto& subview : view.subviews())
                        look(*subview);
                };
                for (auto* window : WindowStack::visibleWindows())
                    look(*window);
                return details;
            } }),
    [](const ::testing::TestParamInfo<PressPage>& info) { return std::string(info.param.name); });
