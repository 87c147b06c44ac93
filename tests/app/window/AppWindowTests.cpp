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
// files in UTF-8, UTF-8 with a byte order mark and GB18030.

#include "tests/app/window/AppWindowTestSupport.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXFilesDownloadManage.h"
#include "attachments/QXFirstDownloadHint.h"
#include "foundation/QXBaseModel.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXFirstUseGuide.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXProgressHUDView.h"
#include "form/ui/panel/QXTalkerView.h"
#include "platform/base/TextEncoding.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebKitWebEngine.h"
#include "platform/web/WebView.h"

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
    } cases[] = {
        { "UTF-8", "utf-8.png", *text },
        { "UTF-8 with a byte order mark", "utf-8-with-mark.png", "\xEF\xBB\xBF" + *text },
        { "GB18030", "gb18030.png", *national },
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
