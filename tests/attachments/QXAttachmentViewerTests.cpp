/*
 * Opens the attachment viewer on attachments and download records, and checks what it loads, which
 * menu items and buttons it offers and which alerts it raises. A recording web engine stands in
 * for a browser, so the tests compare the addresses, bytes and encodings handed to the page rather
 * than anything drawn. A test logs on, prepares a local copy or a server answer, and only then
 * opens the viewer, because opening it already starts the load. Results that depend on the server
 * are awaited with waitFor, while button taps are sent straight to the controls.
 */
#include "DownloadScreenTestSupport.h"

#include "attachments/QXAttachmentsContentViewController.h"
#include "attachments/QXDownloadManagerViewController.h"
#include "attachments/QXFirstDownloadHint.h"
#include "foundation/QXSessionFolders.h"
#include "net/QXInternetConnecter.h"
#include "platform/services/FilePreviewController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/RecordingWebEngine.h"
#include "platform/web/WebError.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebView.h"

#include <algorithm>

using qx::Value;
using namespace downloads;

namespace {

// The redirect and download tests set no canned answer for this id, so the test server itself must
// be able to answer for it.
constexpr const char* pdfId = "82cbc2e2-e28b-564b-a050-8ac4a6523b30";
constexpr const char* pdfFormId = "wf-form-expense";
constexpr const char* pdfInstanceId = "e8198948-702b-55f6-9429-161547ef9629";

} // namespace

// The static helpers read state shared by the whole process: the engine created last and the
// alerts now visible. A test that opens several viewers in turn therefore has to dismiss each one
// and answer its alerts, or the next round would see what the last one left.
class AttachmentViewerTest : public DownloadScreenTest {
protected:
    // The title and the model are set before the viewer is presented, so it already knows its
    // attachment when it appears.
    std::shared_ptr<QXAttachmentsContentViewController> openViewer(const std::shared_ptr<QXAttachmentsModel>& attachment)
    {
        auto viewer = std::make_shared<QXAttachmentsContentViewController>();
        viewer->setTitle(attachment->fileName().stringValue());
        viewer->setAttachmentsModel(attachment);
        return present(viewer);
    }
    // Keeps the menu's order, so comparing with a full list also catches a misplaced or extra
    // item.
    static std::vector<std::string> menuTitles(const QXAttachmentsContentViewController& viewer)
    {
        std::vector<std::string> titles;
        for (auto& item : viewer.menuItems())
            titles.push_back(item.title);
        return titles;
    }
    // An empty string means either that no engine exists or that the newest one has loaded
    // nothing. Opening another viewer can change which engine is asked, so a result needed later
    // has to be saved.
    static std::string lastLoad()
    {
        auto* engine = qx::RecordingWebEngine::lastCreated();
        return engine && !engine->loads().empty() ? engine->loads().back().url : std::string();
    }
    // The title has to match exactly, and the alert is left on screen for the caller to answer.
    static bool alertTitled(const std::string& title)
    {
        for (auto& alert : qx::AlertView::visibleAlerts()) {
            if (alert->title() == title)
                return true;
        }
        return false;
    }
};

TEST_F(AttachmentViewerTest, LocalCopyIsShownFromTheFileAndDeletingItKeepsThePage)
{
    logOn();
    auto pdf = attachment(pdfId, "差旅行程单.pdf", pdfFormId, pdfInstanceId);
    std::string local = attachmentsPath(*pdf);
    qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(local));
    ASSERT_TRUE(qx::FileSystem::writeAtomically(local, "%PDF-1.4"));
    // Counted after the logon, so that only requests caused by opening the viewer can change the
    // number.
    size_t requests = server.requests().size();
    auto viewer = openViewer(pdf);
    EXPECT_TRUE(viewer->fileHaveDownload());
    // rfind with position 0 can match only at the very start, so it returns 0 for the prefix and
    // npos otherwise. The tests use it throughout as "starts with".
    EXPECT_EQ(lastLoad().rfind("file://", 0), 0u);
    // The document begins below the navigation bar laid over the web view, not under it.
    auto page = viewer->webView();
    EXPECT_EQ(page->pageRect().y(), 74);
    EXPECT_EQ(page->pageRect().maxY(), qx::Screen::mainScreen().bounds().height() - 49);
    EXPECT_EQ(page->scrollView()->scrollIndicatorInsets().top, 74);
    EXPECT_EQ(page->scrollView()->scrollIndicatorInsets().right, -3);
    EXPECT_EQ(menuTitles(*viewer), (std::vector<std::string> { "下载管理", "打开方式", "删除" }));
    EXPECT_TRUE(viewer->openFileButton()->isEnabled());
    EXPECT_FALSE(viewer->downloadFileButton()->isEnabled());
    EXPECT_TRUE(viewer->deleteFileButton()->isEnabled());
    // Pending work runs first, so a request that was merely queued would still show up in the
    // count.
    qx::RunLoop::main().runUntilIdle();
    EXPECT_EQ(server.requests().size(), requests) << "no redirect is asked for";

    // "打开方式" opens the preview of the local copy.
    viewer->openFileButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    qx::RunLoop::main().runUntilIdle();
    auto preview = std::dynamic_pointer_cast<qx::FilePreviewController>(viewer->presentedViewController());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->path(), local);
    viewer->dismissViewControllerAnimated(false);
    settle();

    // The copy is not in the finished list (the attachment cache keeps its files at the same
    // place); it is deleted all the same.
    std::string shown = lastLoad();
    viewer->deleteFileButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    ASSERT_TRUE(answerAlert("您确定将\"差旅行程单.pdf\"从本地磁盘中删除么？", 1));
    EXPECT_FALSE(qx::FileSystem::exists(local));
    EXPECT_FALSE(viewer->fileHaveDownload());
    EXPECT_EQ(menuTitles(*viewer), (std::vector<std::string> { "下载管理", "下载" }));
    EXPECT_TRUE(viewer->downloadFileButton()->isEnabled());
    EXPECT_FALSE(viewer->openFileButton()->isEnabled());
    EXPECT_EQ(lastLoad(), shown);
}

// A plain text file says nothing of its encoding: the page is handed the copy's bytes with the
// encoding they are in, so the engine never guesses one.
TEST_F(AttachmentViewerTest, ALocalTextCopyIsHandedToThePageWithItsEncoding)
{
    logOn();
    struct Case {
        const char* what;
        std::string bytes;
        const char* encoding;
    } cases[] = {
        { "UTF-8", "第四条 退房时间为中午12:00", "UTF-8" },
        { "UTF-8 with a byte order mark", "\xEF\xBB\xBF第四条", "UTF-8" },
        { "UTF-16 with a byte order mark", std::string("\xFF\xFE\x2C\x7B\xDB\x56", 6), "UTF-16LE" },
        { "GB18030", "\xB5\xDA\xCB\xC4\xCC\xF5", "GB18030" },
    };
    for (const Case& test : cases) {
        auto text = attachment("14a1bfbc-1a26-543f-a732-00de8ac2b3ea", "住宿须知.txt", pdfFormId, pdfInstanceId);
        std::string local = attachmentsPath(*text);
        qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(local));
        // Each case has the same id and file name, so its bytes replace those of the case before
        // at the same path.
        ASSERT_TRUE(qx::FileSystem::writeAtomically(local, test.bytes));
        auto viewer = openViewer(text);
        auto* engine = qx::RecordingWebEngine::lastCreated();
        ASSERT_TRUE(engine && !engine->loads().empty()) << test.what;
        auto& load = engine->loads().back();
        // The bytes arrive unconverted, with any byte order mark still in front; only the encoding
        // name differs between the cases.
        EXPECT_EQ(load.text(), test.bytes) << test.what;
        EXPECT_EQ(load.mimeType, "text/plain") << test.what;
        EXPECT_EQ(load.textEncodingName, test.encoding) << test.what;
        EXPECT_EQ(load.url, qx::WebPageBundle::fileURL(local)) << test.what;
        viewer->dismissViewControllerAnimated(false);
        settle();
    }
}

// A text file without a local copy is fetched from the server's address and handed to the page with
// the encoding it is in: the charset the answer names where the bytes are valid in it, else the one
// the bytes show, as for a local copy. An answer that is no file says the file could not be opened.
TEST_F(AttachmentViewerTest, AServerTextIsHandedToThePageInTheEncodingItsBytesAreIn)
{
    logOn();
    const char* textId = "14a1bfbc-1a26-543f-a732-00de8ac2b3ea";
    const std::string filePath = std::string("/BPMService/Files/") + textId + "/住宿须知.txt";
    const std::string national = "\xB5\xDA\xCB\xC4\xCC\xF5"; // 第四条 in GB18030
    struct Case {
        const char* what;
        int status;
        const char* contentType;
        std::string bytes;
        // The encoding the page is handed; none where the viewer says the file could not be opened.
        const char* encoding;
    } cases[] = {
        { "GB18030 labelled UTF-8", 200, "text/plain; charset=utf-8", national, "GB18030" },
        { "GB18030 labelled GBK", 200, "text/plain; charset=GBK", national, "GB18030" },
        { "GB18030 without a label", 200, "text/plain", national, "GB18030" },
        { "UTF-8 labelled UTF-8", 200, "text/plain; charset=utf-8", "第四条", "UTF-8" },
        { "UTF-16 with a byte order mark labelled UTF-8", 200, "text/plain; charset=utf-8", std::string("\xFF\xFE\x2C\x7B\xDB\x56", 6), "UTF-16LE" },
        { "a missing file", 404, "text/plain; charset=utf-8", "文件不存在", nullptr },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Set before the viewer opens, since opening it sends the request this answers.
        server.setCannedAnswer({ filePath, -1, test.status, test.contentType, test.bytes, {} });
        auto text = attachment(textId, "住宿须知.txt", pdfFormId, pdfInstanceId);
        auto viewer = openViewer(text);
        EXPECT_FALSE(viewer->fileHaveDownload());
        auto* engine = qx::RecordingWebEngine::lastCreated();
        ASSERT_TRUE(engine);
        // Waits for either outcome, so a wrong one fails at the expectations below instead of
        // running out the time limit.
        ASSERT_TRUE(waitFor([&] { return !engine->loads().empty() || alertTitled(QXAttachmentsContentViewController::failedText); }, 120));
        // Gives a second fetch or load the chance to happen before they are counted.
        settle();
        // This is a copy, so begin and end belong to one unchanging list.
        auto requests = server.requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [&](auto& request) { return request.path == filePath; }), 1) << "the file is fetched once";
        if (!test.encoding) {
            EXPECT_TRUE(alertTitled(QXAttachmentsContentViewController::failedText));
            EXPECT_TRUE(engine->loads().empty());
            // An alert left open would satisfy the wait of any case added after this one.
            for (auto& alert : qx::AlertView::visibleAlerts())
                alert->buttonAtIndex(0)->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
        } else {
            ASSERT_EQ(engine->loads().size(), 1u);
            auto& load = engine->loads().back();
            EXPECT_EQ(load.text(), test.bytes);
            EXPECT_EQ(load.mimeType, "text/plain");
            EXPECT_EQ(load.textEncodingName, test.encoding);
            // Compared only up to the slash after the id, which leaves open how the Chinese file
            // name is written in the address.
            EXPECT_EQ(load.url.rfind(server.baseUrl() + "/BPMService/Files/" + textId + "/", 0), 0u) << load.url;
        }
        viewer->dismissViewControllerAnimated(false);
        settle();
        // The count of one fetch holds per case only if the record starts empty each time.
        server.clearRequests();
        server.clearCannedAnswers();
    }
}

TEST_F(AttachmentViewerTest, WithoutALocalCopyThePageComesThroughTheRedirect)
{
    logOn();
    auto pdf = attachment(pdfId, "差旅行程单.pdf", pdfFormId, pdfInstanceId);
    auto viewer = openViewer(pdf);
    EXPECT_FALSE(viewer->fileHaveDownload());
    // The address is known only once the server has answered, so the load does not come with the
    // opening of the viewer.
    ASSERT_TRUE(waitFor([&] { return !lastLoad().empty(); }));
    EXPECT_EQ(lastLoad().rfind(server.baseUrl() + "/BPMService/Files/" + pdfId + "/", 0), 0u) << lastLoad();
    EXPECT_EQ(menuTitles(*viewer), (std::vector<std::string> { "下载管理", "下载" }));
    EXPECT_FALSE(viewer->deleteFileButton()->isEnabled());
    EXPECT_TRUE(viewer->managerButton()->isEnabled());

    // A page that fails says so.
    auto* engine = qx::RecordingWebEngine::lastCreated();
    ASSERT_TRUE(engine);
    // The failure is passed directly to the viewer's own web view callback, with a default error,
    // so no page has to fail for real.
    viewer->webView(*viewer->webView(), qx::WebError {});
    qx::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(alertTitled(QXAttachmentsContentViewController::failedText));

    // "下载管理" presents the manager.
    viewer->managerButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    qx::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QXDownloadManagerViewController>(viewer->presentedViewController()));
}

TEST_F(AttachmentViewerTest, AFailedRedirectSaysTheFileCouldNotBeOpened)
{
    logOn();
    auto pdf = attachment(pdfId, "差旅行程单.pdf", pdfFormId, pdfInstanceId);
    // Nobody listens there any more: the request fails at once.
    session->setBaseUrl(m_silent.baseUrl().substr(0, m_silent.baseUrl().rfind(':')) + ":1");
    // The address was cut at its last colon, the one before the port, so "host:8080" becomes
    // "host:1". That has to happen before this line, because opening the viewer sends the request.
    auto viewer = openViewer(pdf);
    ASSERT_TRUE(waitFor([&] { return alertTitled(QXAttachmentsContentViewController::failedText); }, 120));
    EXPECT_TRUE(lastLoad().empty());
}

// An answer to the redirect that names no file leaves nothing to show: the viewer says the file
// could not be opened and loads no page, whether the answer redirects without "Location" or does not
// redirect at all.
TEST_F(AttachmentViewerTest, ARedirectThatNamesNoFileSaysTheFileCouldNotBeOpened)
{
    logOn();
    struct Case {
        const char* name;
        int status;
        const char* body;
    } cases[] = {
        { "a redirect without Location", 302, "" },
        { "an envelope in place of a redirect", 200, R"({"dto":{"success":true,"data":""}})" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setCannedAnswer({ "downloadFileAttachments", 1, c.status, "application/json; charset=utf-8", c.body, {} });
        auto viewer = openViewer(attachment(pdfId, "差旅行程单.pdf", pdfFormId, pdfInstanceId));
        // Taken once the viewer is open, so that an engine created on opening is the one compared
        // after the alert.
        size_t loadsBefore = qx::RecordingWebEngine::lastCreated() ? qx::RecordingWebEngine::lastCreated()->loads().size() : 0;
        ASSERT_TRUE(waitFor([&] { return alertTitled(QXAttachmentsContentViewController::failedText); }, 120));
        ASSERT_TRUE(qx::RecordingWebEngine::lastCreated());
        EXPECT_EQ(qx::RecordingWebEngine::lastCreated()->loads().size(), loadsBefore);
        // The viewer asks once and does not repeat the request after a useless answer.
        EXPECT_EQ(server.requestsForAction("downloadFileAttachments").size(), 1u);
        server.clearRequests();
        server.clearCannedAnswers();
        for (auto& alert : qx::AlertView::visibleAlerts()) {
            if (alert->title() == QXAttachmentsContentViewController::failedText)
                alert->buttonAtIndex(0)->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
        }
        viewer->dismissViewControllerAnimated(false);
        settle();
        // If the alert were still up, the next case's wait would end at once without its own
        // answer having been handled.
        ASSERT_FALSE(alertTitled(QXAttachmentsContentViewController::failedText));
    }
}

TEST_F(AttachmentViewerTest, ObjectStorageAddressesHaveTheirSpacesAndPlusSignsEscaped)
{
    logOn();
    std::string domain = QXInternetConnecter::objectStorageDomain();
    struct Case {
        std::string location;
        std::string loaded;
    };
    // Only a host under the object storage domain has its address rewritten: a space becomes %20
    // and a plus %2b, while the Chinese characters stay as they are. The same name on another host
    // is left untouched, and a path starting with a slash gets the server's base address in front.
    const Case cases[] = {
        { "https://bucket." + domain + "/f/销售 计划+草稿.xlsx", "https://bucket." + domain + "/f/销售%20计划%2b草稿.xlsx" },
        { "https://files.example.cn/f/销售 计划+草稿.xlsx", "https://files.example.cn/f/销售 计划+草稿.xlsx" },
        { "/BPMService/Files/1/a.pdf", server.baseUrl() + "/BPMService/Files/1/a.pdf" },
    };
    for (auto& c : cases)
        EXPECT_EQ(QXAttachmentsContentViewController::pageAddress(c.location), c.loaded) << c.location;
}

TEST_F(AttachmentViewerTest, TheFirstDownloadShowsTheHintOncePerUser)
{
    logOn();
    auto pdf = attachment(pdfId, "差旅行程单.pdf", pdfFormId, pdfInstanceId);
    auto viewer = openViewer(pdf);
    // A hint already recorded for this user would make the rest of the test meaningless, so it
    // stops here.
    ASSERT_FALSE(QXFirstDownloadHint::hasShown());
    viewer->downloadFileButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    ASSERT_TRUE(alertShown(QXFirstDownloadHint::message));
    EXPECT_TRUE(qx::PopupMenu::visibleMenu()) << "the menu shows where the downloads are";
    // Written at once, before the answer.
    Value stored = qx::PropertyList::readFile(qx::FileSystem::join(QXSessionFolders::userFolder(), "Configuration"));
    EXPECT_TRUE(stored.contains(QXFirstDownloadHint::configurationKey));
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    EXPECT_TRUE(queue->fileList().empty()) << "the download waits for the answer";
    ASSERT_TRUE(answerAlert(QXFirstDownloadHint::message, 0));
    ASSERT_TRUE(waitFor([&] { return viewer->fileHaveDownload(); }, 120));
    EXPECT_TRUE(qx::FileSystem::exists(attachmentsPath(*pdf)));
    EXPECT_EQ(menuTitles(*viewer), (std::vector<std::string> { "下载管理", "打开方式", "删除" }));

    // The next download starts at once.
    qx::PopupMenu::dismissMenu();
    // The download button is disabled while a local copy exists, so the copy has to go before a
    // second download can be tried.
    viewer->deleteFileButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    ASSERT_TRUE(answerAlert("您确定将\"差旅行程单.pdf\"从本地磁盘中删除么？", 1));
    viewer->downloadFileButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    EXPECT_FALSE(alertShown(QXFirstDownloadHint::message));
    ASSERT_TRUE(waitFor([&] { return viewer->fileHaveDownload(); }, 120));
}

TEST_F(AttachmentViewerTest, ADownloadRecordWhoseFileIsGoneShowsNothingAndOffersTheDownload)
{
    logOn();
    auto record = std::make_shared<QXFileModel>();
    record->initWithDicData(Value::dictionary({ { "fileName", "gone.pdf" }, { "formId", "F" }, { "instanceId", "I" } }));
    auto viewer = std::make_shared<QXAttachmentsContentViewController>();
    // The viewer gets a download record and no attachment, and no file was written for it, so it
    // has neither a copy to show nor anything to fetch.
    viewer->setFileModel(record);
    present(viewer);
    EXPECT_FALSE(viewer->fileHaveDownload());
    // A load of something else is accepted; what must not happen is a load of the missing file.
    EXPECT_TRUE(lastLoad().empty() || lastLoad().find("gone.pdf") == std::string::npos);
    EXPECT_EQ(menuTitles(*viewer), (std::vector<std::string> { "下载管理", "下载" }));
    // There is no attachment to queue again: the viewer says where to find it and stays.
    viewer->downloadFileButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    qx::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(alertTitled("温馨提示"));
}
