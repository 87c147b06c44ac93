/*
 * Presents files of several kinds in a FilePreviewController and checks which view shows them. The
 * extension chooses the kind, but a file that is missing or cannot be read as that kind falls back
 * to Unsupported, with a message in place of its content. Tests that show a file write it into a
 * folder of their own, and present() then puts the preview on the root controller and runs the
 * loop until idle, so its views can be read at once. Handing a file to another application goes
 * through the shared FileOpener, which records it and calls a desktop opener when one is set.
 */
#include "tests/platform/ui/UITestSupport.h"

#include "platform/base/FileSystem.h"
#include "platform/gfx/Image.h"
#include "platform/services/FileOpener.h"
#include "platform/services/FilePreviewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/web/RecordingWebEngine.h"
#include "platform/web/WebEngineFactory.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace qx;
namespace fs = std::filesystem;

namespace {

class FilePreviewTest : public UITest {
protected:
    void SetUp() override
    {
        // The base class goes first because the window it provides is given its root controller
        // below.
        UITest::SetUp();
        // The process id and the test's name keep test programs that run at the same time out of
        // each other's files. The folder is removed before it is made, in case an earlier run that
        // ended early left one of the same name.
        m_directory = fs::temp_directory_path() / ("qx-preview-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_directory);
        fs::create_directories(m_directory);
        // One FileOpener serves the whole process, so files recorded by another test would
        // otherwise appear in the list compared here.
        FileOpener::shared().reset();
        m_root = std::make_shared<ViewController>();
        m_window->setRootViewController(m_root);
    }
    void TearDown() override
    {
        m_root.reset();
        FileOpener::shared().reset();
        fs::remove_all(m_directory);
        UITest::TearDown();
    }

    std::string write(const std::string& name, const std::string& bytes)
    {
        std::string path = (m_directory / name).string();
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before a preview opens it. Binary mode keeps PNG and GB18030 bytes exactly as
        // given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A PDF of the given number of A4 pages drawn by Cairo.
    std::string pdf(const std::string& name, int pages)
    {
        std::string path = (m_directory / name).string();
        cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
        cairo_t* cr = cairo_create(surface);
        for (int i = 0; i < pages; ++i) {
            cairo_set_source_rgb(cr, 0.1, 0.3, 0.6);
            cairo_rectangle(cr, 50, 50, 300, 100);
            cairo_fill(cr);
            cairo_show_page(cr);
        }
        cairo_destroy(cr);
        // The PDF is complete only when its surface is finished, which happens as the last
        // reference goes. The context holds one too, so both have to be destroyed before the path
        // is returned.
        cairo_surface_destroy(surface);
        return path;
    }

    std::shared_ptr<FilePreviewController> present(const std::string& path)
    {
        // A test may call this several times. The preview shown before is dismissed, and the loop
        // run until that is done, so that the root is free to present the next one.
        if (m_root->presentedViewController()) {
            m_root->dismissViewControllerAnimated(false);
            runUntilIdle();
        }
        auto preview = std::make_shared<FilePreviewController>(path);
        preview->setTitle(fs::path(path).filename().string());
        m_root->presentViewController(preview, false);
        runUntilIdle();
        return preview;
    }

    fs::path m_directory;
    std::shared_ptr<ViewController> m_root;
};

} // namespace

TEST_F(FilePreviewTest, KindFollowsTheExtension)
{
    struct Case {
        const char* name;
        FilePreviewController::Kind kind;
    };
    // These names belong to no file, so the kind is judged from the name alone. Upper and lower
    // case count the same, and a name with an unknown extension or none is Unsupported.
    const Case cases[] = {
        { "a.PNG", FilePreviewController::Kind::Image },
        { "a.jpeg", FilePreviewController::Kind::Image },
        { "说明.txt", FilePreviewController::Kind::Text },
        { "a.csv", FilePreviewController::Kind::Text },
        { "行程单.pdf", FilePreviewController::Kind::PDF },
        { "page.HTML", FilePreviewController::Kind::Web },
        { "报销说明.docx", FilePreviewController::Kind::Unsupported },
        { "voice.amr", FilePreviewController::Kind::Unsupported },
        { "noextension", FilePreviewController::Kind::Unsupported },
    };
    for (auto& c : cases)
        EXPECT_EQ(FilePreviewController::kindForPath(c.name), c.kind) << c.name;
}

TEST_F(FilePreviewTest, PdfPagesAreDrawnOneUnderTheOther)
{
    auto preview = present(pdf("行程单.pdf", 3));
    ASSERT_EQ(preview->shownKind(), FilePreviewController::Kind::PDF);
    ASSERT_EQ(preview->pageCount(), 3);
    auto& first = preview->pageViews()[0];
    auto& second = preview->pageViews()[1];
    EXPECT_GT(second->frame().y(), first->frame().y() + first->frame().height());
    // An A4 page keeps its proportions and is drawn sharply.
    EXPECT_NEAR(first->frame().height() / first->frame().width(), 842.0 / 595.0, 0.01);
    // At least one pixel for each unit of width; with fewer, a small picture would have been
    // stretched to fill the frame.
    EXPECT_GE(first->image().pixelWidth(), static_cast<int>(first->frame().width()));
}

TEST_F(FilePreviewTest, PicturesTextAndPagesShowAndAnythingElseSaysItCannot)
{
    Image picture = Image::solidColor(Color::redColor(), Size(40, 30));
    auto png = picture.pngData();
    auto image = present(write("photo.png", std::string(png.begin(), png.end())));
    EXPECT_EQ(image->shownKind(), FilePreviewController::Kind::Image);
    // The width of 40 comes from the picture encoded above, so the file was really decoded.
    EXPECT_EQ(image->imageView()->image().pixelWidth(), 40);

    auto text = present(write("说明.txt", "第一行\nsecond line\n"));
    ASSERT_EQ(text->shownKind(), FilePreviewController::Kind::Text);
    EXPECT_EQ(text->textView()->text(), "第一行\nsecond line\n");
    EXPECT_FALSE(text->textView()->isEditable());
    // A text written in GB18030 shows its own characters.
    auto national = present(write("须知.txt", "\xB5\xDA\xD2\xBB\xD0\xD0\n"));
    ASSERT_EQ(national->shownKind(), FilePreviewController::Kind::Text);
    EXPECT_EQ(national->textView()->text(), "第一行\n");

    auto page = present(write("about.html", "<html><body>hello</body></html>"));
    ASSERT_EQ(page->shownKind(), FilePreviewController::Kind::Web);
    // The recording engine keeps the addresses it is asked to load. It is fetched after present(),
    // since lastCreated answers the newest engine, which has to be this preview's.
    auto* engine = RecordingWebEngine::lastCreated();
    ASSERT_TRUE(engine);
    ASSERT_FALSE(engine->loads().empty());
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(engine->loads().back().url.rfind("file://", 0), 0u);
    EXPECT_NE(engine->loads().back().url.find("about.html"), std::string::npos);

    // The .docx has no viewer at all, while the other two have one that cannot read these bytes;
    // all three end with the same message.
    for (auto* name : { "报销说明.docx", "broken.pdf", "broken.png" }) {
        auto other = present(write(name, "not what the name says"));
        EXPECT_EQ(other->shownKind(), FilePreviewController::Kind::Unsupported) << name;
        ASSERT_TRUE(other->messageLabel()) << name;
        EXPECT_EQ(other->messageLabel()->text(), FilePreviewController::cannotPreviewText);
        EXPECT_TRUE(other->openElsewhereButton()->isEnabled()) << "another application may read it";
    }
    auto missing = present((m_directory / "gone.pdf").string());
    EXPECT_EQ(missing->shownKind(), FilePreviewController::Kind::Unsupported);
    // With no file there is nothing to hand on, so the button is disabled, unlike for the
    // unreadable files above, which do exist.
    EXPECT_FALSE(missing->openElsewhereButton()->isEnabled());
}

TEST_F(FilePreviewTest, OpenInAnotherApplicationIsRecordedAndGoesToTheDesktopWhenThereIsOne)
{
    std::string path = write("报销说明.docx", "PK");
    auto preview = present(path);
    // Lays the views out first so that the button has its frame when it is tapped.
    m_window->layoutNow();
    m_window->tapView(*preview->openElsewhereButton());
    // The file is recorded even though no desktop opener has been set yet.
    EXPECT_EQ(FileOpener::shared().openedFiles(), std::vector<std::string> { path });

    std::vector<std::string> desktop;
    FileOpener::shared().setDesktopOpener([&](const std::string& file) {
        desktop.push_back(file);
        return true;
    });
    preview->openInOtherApplication();
    EXPECT_EQ(desktop, std::vector<std::string> { path });
    EXPECT_FALSE(FileOpener::shared().openFile((m_directory / "gone.txt").string()));
    // The two are the tap and the direct call; the missing file was refused without being
    // recorded.
    EXPECT_EQ(FileOpener::shared().openedFiles().size(), 2u);
}

TEST_F(FilePreviewTest, TheTitleStaysBetweenTheBarsButtons)
{
    // The names run from short to very long, and the .amr one brings in a preview of an
    // unsupported kind, whose bar must keep the same layout.
    for (auto* name : { "a.txt", "客户留言.amr", "二〇二六年第四季度华南区域客户拜访纪要与下一季度订货计划.pdf" }) {
        auto preview = present(write(name, "x"));
        auto title = preview->titleLabel();
        ASSERT_TRUE(title) << name;
        // The label keeps the whole name however long it is; only its frame is held between the
        // two buttons.
        EXPECT_EQ(title->text(), name);
        EXPECT_GE(title->frame().x(), preview->doneButton()->frame().maxX()) << name;
        EXPECT_LE(title->frame().maxX(), preview->openElsewhereButton()->frame().x()) << name;
        // A title squeezed to no width would pass both checks above, so some room must be left for
        // it.
        EXPECT_GT(title->frame().width(), 0) << name;
    }
}
