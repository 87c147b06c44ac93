// The article page's screen: the article from the development server handed to the page as one
// script string, the attachment bar by the article's attachments, and the page's failures shown.

#include "tests/attachments/DownloadScreenTestSupport.h"

#include "attachments/QXAttachmentsListViewController.h"
#include "devserver/FaultKind.h"
#include "foundation/QXThinProgressBar.h"
#include "me/QXArticleContentViewController.h"
#include "me/QXWebViewController.h"
#include "platform/ui/Label.h"
#include "platform/web/RecordingWebEngine.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <functional>

using namespace qx;

namespace {

// Reads a single-quoted script string literal back as the page's engine would, then undoes the
// page's own "@#@".
std::string pageSide(const std::string& literal)
{
    std::string text;
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] == '\\' && i + 1 < literal.size())
            ++i;
        else
            EXPECT_NE(literal[i], '\'') << "a single quote would end the script string";
        text += literal[i];
    }
    std::string restored;
    size_t from = 0;
    for (size_t at; (at = text.find("@#@", from)) != std::string::npos; from = at + 3) {
        restored.append(text, from, at - from);
        restored += '\'';
    }
    restored.append(text, from);
    return restored;
}

class ArticleScreenTest : public DownloadScreenTest {
protected:
    std::shared_ptr<QXArticleContentViewController> open(const std::string& articleId, const std::string& answer = "success")
    {
        logOn();
        auto screen = std::make_shared<QXArticleContentViewController>();
        screen->setTitle("文章");
        screen->setArticleId(Value(articleId));
        present(screen);
        EXPECT_TRUE(waitFor([&] { return screen->webView() != nullptr; })) << "the article did not arrive";
        auto* engine = RecordingWebEngine::lastCreated();
        EXPECT_TRUE(engine);
        if (engine) {
            engine->setAnswerForPrefix("loadArticle(", answer);
            engine->startLoad();
            engine->finishLoad();
        }
        settle();
        return screen;
    }
    static bool alertTitled(const std::string& title)
    {
        for (auto& alert : AlertView::visibleAlerts()) {
            if (alert->title() == title)
                return true;
        }
        return false;
    }
};

} // namespace

TEST(ArticleJsonTest, TheArticleSurvivesTheScriptStringAndTheServersEscapes)
{
    struct Case {
        const char* content;
        const char* shown;
    } cases[] = {
        { "&lt;p&gt;它's&lt;@!@p&gt;", "<p>它's</p>" },
        { "a \\ b &quot;c&quot; \"d\"", "a \\ b \"c\" \"d\"" },
        { "_@_* note *_@_ &amp;lt; &nbsp;x", "/* note */ &lt;  x" },
        { "line\nbreak\u2028", "line\nbreak\u2028" },
    };
    for (auto& c : cases) {
        std::string json = QXArticleContentViewController::articleJsonWithArticle(
            Value::dictionary({ { "Title", "标题 'x'" }, { "Type", "公告" }, { "Content", c.content }, { "Extra", 1 } }));
        EXPECT_EQ(json.find('\''), std::string::npos) << c.content;
        Value page = Value::fromJSON(pageSide(json));
        EXPECT_EQ(page.get("Content").stringValue(), c.shown) << c.content;
        EXPECT_EQ(page.get("Title").stringValue(), "标题 'x'");
        EXPECT_EQ(page.get("Type").stringValue(), "公告");
        EXPECT_TRUE(page.get("Extra").isNone());
    }
}

TEST(ArticleJsonTest, MissingKeysReachThePageAsEmptyText)
{
    for (const Value& article : { Value::dictionary(), Value::dictionary({ { "Title", Value::null() }, { "Type", Value::null() }, { "Content", Value::null() } }), Value() }) {
        Value page = Value::fromJSON(pageSide(QXArticleContentViewController::articleJsonWithArticle(article)));
        ASSERT_TRUE(page.isDictionary()) << article.description();
        for (const char* key : { "Title", "Type", "Content" })
            EXPECT_EQ(page.get(key), Value("")) << key << " of " << article.description();
    }
    // A kind given as a number stays a number.
    Value numbered = Value::fromJSON(pageSide(QXArticleContentViewController::articleJsonWithArticle(Value::dictionary({ { "Type", 1 } }))));
    EXPECT_EQ(numbered.get("Type"), Value(1));
}

TEST(ArticleJsonTest, AttachmentsComeFromTheIdsAndNamesInTheirOrder)
{
    auto two = QXArticleContentViewController::attachmentsWithText(Value("a1,a2|通知.pdf,名单.xlsx"), Value("news-9"));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0]->fileName().stringValue(), "通知.pdf");
    EXPECT_EQ(two[1]->fileName().stringValue(), "名单.xlsx");
    EXPECT_EQ(two[1]->instanceId().stringValue(), "news-9");
    auto unnamed = QXArticleContentViewController::attachmentsWithText(Value("a1,a2|通知.pdf"), Value("news-9"));
    ASSERT_EQ(unnamed.size(), 2u);
    EXPECT_EQ(unnamed[1]->fileName().stringValue(), QXAttachmentsModel::unknownFileName);
    for (const Value& none : { Value(), Value::null(), Value(""), Value("a1,a2") })
        EXPECT_TRUE(QXArticleContentViewController::attachmentsWithText(none, Value("news-9")).empty()) << none.description();
}

TEST_F(ArticleScreenTest, AnArticleWithAnAttachmentShowsTheBarAndOpensTheList)
{
    auto screen = open("news-1");
    EXPECT_EQ(screen->lastAnswer(), "success");
    EXPECT_NE(screen->articleJson().find("关于2026年度优秀员工表彰的通知"), std::string::npos);
    ASSERT_EQ(screen->attachments().size(), 1u);
    EXPECT_EQ(screen->attachments()[0]->fileName().stringValue(), "年终表彰通知.pdf");
    ASSERT_TRUE(screen->attachmentsBar() && screen->attachmentsBar()->superview());
    EXPECT_EQ(screen->attachmentsCountLabel()->text(), "包含了 1 个附件");
    double height = screen->view()->bounds().height();
    EXPECT_EQ(screen->webView()->frame().height(), height - 40);
    EXPECT_EQ(screen->attachmentsBar()->frame().y(), height - 40);
    EXPECT_FALSE(alertTitled(QXArticleContentViewController::parseFailedText));

    screen->showAttachments();
    settle();
    auto list = std::dynamic_pointer_cast<QXAttachmentsListViewController>(screen->presentedViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "附件");
    EXPECT_EQ(list->attechmentsType(), QXAttachmentsListViewController::AttachmentsTypeArticle);
    ASSERT_EQ(list->attachments().size(), 1u);

    // Every attachment deleted in the list: coming back takes the bar away.
    list->setAttachments({});
    screen->dismissViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(screen->attachments().empty());
    EXPECT_FALSE(screen->attachmentsBar()->superview());
    EXPECT_EQ(screen->webView()->frame().height(), height);
}

TEST_F(ArticleScreenTest, AnArticleWithoutAttachmentsKeepsTheWholeHeightAndItsQuotes)
{
    auto screen = open("news-2");
    EXPECT_TRUE(screen->attachments().empty());
    EXPECT_FALSE(screen->attachmentsBar());
    EXPECT_EQ(screen->webView()->frame().height(), screen->view()->bounds().height());
    Value page = Value::fromJSON(pageSide(screen->articleJson()));
    EXPECT_NE(page.get("Content").stringValue().find("'Q4 回访'"), std::string::npos);
    EXPECT_NE(page.get("Content").stringValue().find("\"东方科技\""), std::string::npos);
    EXPECT_NE(page.get("Content").stringValue().find("客户管理/全部控件演示"), std::string::npos);
}

TEST_F(ArticleScreenTest, PageFailuresAreShown)
{
    open("news-2", "unreadable article");
    EXPECT_TRUE(alertTitled(QXArticleContentViewController::parseFailedText));
    for (auto& alert : AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);

    logOn();
    auto screen = std::make_shared<QXArticleContentViewController>();
    screen->setArticleId(Value("news-1"));
    m_root->dismissViewControllerAnimated(false);
    present(screen);
    ASSERT_TRUE(waitFor([&] { return screen->webView() != nullptr; }));
    RecordingWebEngine::lastCreated()->failLoad();
    settle();
    EXPECT_TRUE(alertTitled(QXArticleContentViewController::pageFailedText));
}

// Article attachments deleted in the list leave the list and the article page's own list and bar,
// however the deletion ends: an answer lost after the server deleted the file reads the article
// again, which tells what it still has, under the sender's unknown-result message alone; and the
// page hears of it even when the list was closed before the answer, or before the article read
// again, came. (A lost answer kept the deleted file listed, and an answer that came after the list
// had closed left the page offering it again.)
TEST_F(ArticleScreenTest, DeletedAttachmentsLeaveTheListAndThePageHoweverTheAnswerComes)
{
    auto screen = open("news-3");
    struct Case {
        const char* name;
        bool answerLost;
        // The list closes while this action's answer is held back (none: it stays open).
        const char* heldWhileTheListCloses;
    } cases[] = {
        { "answer lost, list open", true, nullptr },
        { "answer lost, list closed while the article is read again", true, "getArticle" },
        { "answered after the list closed", false, "deleteAttachmentOfArticleById" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t files = screen->attachments().size();
        ASSERT_GT(files, 0u);
        screen->showAttachments();
        settle();
        auto list = std::dynamic_pointer_cast<QXAttachmentsListViewController>(screen->presentedViewController());
        ASSERT_TRUE(list);
        auto record = list->attachments().front();
        std::string deletedId = record->remoteFileName().stringValue();
        if (c.answerLost)
            server.setFault(devserver::FaultKind::DropAfterStoring, { "deleteAttachmentOfArticleById", 1 });
        size_t articleReads = server.requestsForAction("getArticle").size();
        if (c.heldWhileTheListCloses)
            server.setFault(devserver::FaultKind::Delay, { c.heldWhileTheListCloses, 1, std::chrono::minutes(10) });
        shown = {};
        list->deleteArticleAttachments({ record });
        if (c.heldWhileTheListCloses) {
            std::string held = c.heldWhileTheListCloses;
            size_t before = held == "getArticle" ? articleReads : 0;
            ASSERT_TRUE(waitFor([&] { return server.requestsForAction(held).size() > before; })) << held << " was not sent";
            screen->dismissViewControllerAnimated(false);
            settle();
            EXPECT_EQ(screen->attachments().size(), files) << "nothing is known yet";
            server.clearFault(devserver::FaultKind::Delay);
            server.releaseHeldAnswers();
        }
        ASSERT_TRUE(waitFor([&] { return screen->attachments().size() == files - 1; })) << "the page still offers the deleted file";
        settle();
        for (auto& kept : screen->attachments())
            EXPECT_NE(kept->remoteFileName().stringValue(), deletedId);
        EXPECT_EQ(screen->attachmentsCountLabel()->text(), "包含了 " + std::to_string(files - 1) + " 个附件");
        if (!c.heldWhileTheListCloses) {
            EXPECT_EQ(list->attachments().size(), files - 1);
            EXPECT_EQ(list->table()->numberOfRowsInSection(0), static_cast<long>(files - 1));
            screen->dismissViewControllerAnimated(false);
            settle();
        }
        EXPECT_EQ(server.requestsForAction("getArticle").size(), articleReads + (c.answerLost ? 1 : 0));
        EXPECT_EQ(shown.alerts, c.answerLost ? std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle } : std::vector<std::string> {});
        EXPECT_TRUE(AlertView::visibleAlerts().empty()) << "the list added an alert of its own";
        server.clearFaults();
    }
    // The list opened again lists what the article has.
    screen->showAttachments();
    settle();
    auto list = std::dynamic_pointer_cast<QXAttachmentsListViewController>(screen->presentedViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->attachments().size(), screen->attachments().size());
}

// An article that cannot be shown (deleted, refused, an answer without it, or a failed request) ends
// the bar's progress and says why: the page's own alert for what the server said, the sender's for a
// lost connection or an error page. Nothing is loaded into the page.
TEST_F(ArticleScreenTest, AnArticleThatCannotBeShownEndsTheProgressAndSaysWhy)
{
    logOn();
    struct Case {
        const char* name;
        const char* articleId;
        std::function<void(devserver::DevServer&)> fail;
        const char* pageAlert; // none: the sender's alert below tells it
        const char* senderAlert;
    } cases[] = {
        { "deleted", "news-gone", [](devserver::DevServer&) {}, "文章不存在", nullptr },
        { "refused", "news-1",
            [](devserver::DevServer& s) {
                s.setCannedAnswer({ "getArticle", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"您无权查看该文章"}})", {} });
            },
            "您无权查看该文章", nullptr },
        { "no article in the answer", "news-1",
            [](devserver::DevServer& s) {
                s.setCannedAnswer({ "getArticle", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":true,"data":{}}})", {} });
            },
            QXArticleContentViewController::goneText, nullptr },
        { "server error", "news-1", [](devserver::DevServer& s) { s.setFault(devserver::FaultKind::ServerError, { "getArticle", 1 }); }, nullptr,
            "服务器错误，HTTP状态码：500" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.alerts.clear();
        c.fail(server);
        auto screen = std::make_shared<QXArticleContentViewController>();
        screen->setTitle("文章");
        screen->setArticleId(Value(c.articleId));
        present(screen);
        ASSERT_TRUE(waitFor([&] { return server.requestsForAction("getArticle").size() > 0 && QXThinProgressBar::shared()->superview() == nullptr; }))
            << "the progress bar still runs";
        settle();
        EXPECT_FALSE(screen->webView()) << "a page was loaded";
        std::shared_ptr<AlertView> told;
        for (auto& alert : AlertView::visibleAlerts()) {
            if (alert->title() == QXArticleContentViewController::loadFailedTitle)
                told = alert;
        }
        if (c.pageAlert) {
            ASSERT_TRUE(told);
            EXPECT_EQ(told->message(), c.pageAlert);
        } else {
            EXPECT_FALSE(told) << "the page told what the sender tells";
            EXPECT_NE(std::find(shown.alerts.begin(), shown.alerts.end(), c.senderAlert), shown.alerts.end());
        }
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-1, false);
        server.clearFaults();
        server.clearCannedAnswers();
        server.clearRequests();
        m_root->dismissViewControllerAnimated(false);
        settle();
    }
}

// An article's links lead out of the article view: a web link opens the web page screen over it,
// anything else goes nowhere, and the page in the article view stays the app's own, the only one
// the app hands its script to.
TEST_F(ArticleScreenTest, ALinkLeavesTheArticleViewAndTheAppsScriptRunsOnlyInItsOwnPage)
{
    auto screen = open("news-2");
    auto* engine = RecordingWebEngine::lastCreated();
    ASSERT_TRUE(engine);
    std::string page = engine->currentURL();
    ASSERT_EQ(page.rfind("file://", 0), 0u) << page;
    size_t scriptsBefore = engine->scripts().size();

    struct Case {
        const char* name;
        std::string url;
        WebNavigationType type;
        // The address the web page screen opens with; empty when nothing opens.
        std::string opened;
    } cases[] = {
        { "web link", "https://example.test/news?id=1", WebNavigationType::LinkClicked, "https://example.test/news?id=1" },
        { "plain web link", "http://127.0.0.1:9/a.html", WebNavigationType::LinkClicked, "http://127.0.0.1:9/a.html" },
        { "script address", "javascript:fetch('http://127.0.0.1:9/beacon')", WebNavigationType::LinkClicked, "" },
        { "page made of its address", "data:text/html,<script>alert(1)</script>", WebNavigationType::LinkClicked, "" },
        { "local file", "file:///etc/passwd", WebNavigationType::LinkClicked, "" },
        { "script's change of location", "https://example.test/elsewhere", WebNavigationType::Other, "" },
        { "form sent", "https://example.test/form", WebNavigationType::FormSubmitted, "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(engine->navigate(c.url, c.type));
        settle();
        EXPECT_EQ(engine->currentURL(), page);
        auto opened = std::dynamic_pointer_cast<QXWebViewController>(screen->presentedViewController());
        if (c.opened.empty()) {
            EXPECT_FALSE(opened);
            continue;
        }
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->url().stringValue(), c.opened);
        ASSERT_EQ(static_cast<RecordingWebEngine&>(opened->webView()->engine()).loads().size(), 1u);
        EXPECT_EQ(static_cast<RecordingWebEngine&>(opened->webView()->engine()).loads()[0].url, c.opened);
        screen->dismissViewControllerAnimated(false);
        settle();
    }
    // A jump within the article stays.
    EXPECT_TRUE(engine->navigate(page + "#part-2", WebNavigationType::LinkClicked));

    // Whatever page the view came to show otherwise, the app does not call its script there.
    screen->webView()->loadRequest(WebRequest("https://example.test/foreign"));
    engine->startLoad();
    engine->finishLoad();
    settle();
    EXPECT_EQ(engine->scripts().size(), scriptsBefore);
}
