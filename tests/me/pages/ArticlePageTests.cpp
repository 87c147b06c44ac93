// The article page of the bundle in WebKitGTK: the article screen's call reaches it whole, whatever
// the title and content hold, and the article's markup shows without anything in it running.

#include "tests/platform/web/WebPageTestSupport.h"

#include "me/QXArticleContentViewController.h"

using namespace qx;

namespace {

class ArticlePageTest : public WebPageTest {
protected:
    std::string load(const Value& article) { return evaluate("loadArticle('" + QXArticleContentViewController::articleJsonWithArticle(article) + "')"); }
};

} // namespace

TEST_F(ArticlePageTest, ShowsTitleKindAndMarkupAndRunsNothing)
{
    ASSERT_TRUE(loadPage(QXArticleContentViewController::pageName));
    std::string title = "它's \"quoted\" \\ back\nslash </script> @ end";
    // The content as the server sends it: escaped as HTML, closing tags and slashes in its escapes.
    std::string content = "&lt;p&gt;第一段 'single' &amp;amp; \"double\" \\n&lt;b&gt;粗体&lt;@!@b&gt;&lt;@!@p&gt;"
                          "&lt;script&gt;window.hacked = 1;&lt;@!@script&gt;"
                          "&lt;img src=&quot;x&quot; onerror=&quot;window.hacked = 2&quot;&gt;"
                          "&lt;a href=&quot;javascript:window.hacked = 3&quot;&gt;链接&lt;@!@a&gt;";
    EXPECT_EQ(load(Value::dictionary({ { "Title", title }, { "Type", "公告" }, { "Content", content } })), "success");
    EXPECT_EQ(evaluate("document.getElementById('title').textContent"), title);
    EXPECT_EQ(evaluate("document.getElementById('kind').textContent"), "公告");
    EXPECT_EQ(evaluate("document.querySelector('#content b').textContent"), "粗体");
    EXPECT_EQ(evaluate("document.querySelector('#content p').textContent"), "第一段 'single' & \"double\" \\n粗体");
    EXPECT_EQ(evaluate("document.querySelectorAll('#content script').length"), "0");
    EXPECT_EQ(evaluate("document.querySelector('#content img').hasAttribute('onerror')"), "false");
    EXPECT_EQ(evaluate("document.querySelector('#content a').hasAttribute('href')"), "false");
    waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(evaluate("typeof window.hacked"), "undefined");

    // A second article replaces the first; an unreadable call says so.
    EXPECT_EQ(load(Value::dictionary({ { "Title", "简报" }, { "Type", Value() }, { "Content", "&lt;ul&gt;&lt;li&gt;一&lt;@!@li&gt;&lt;@!@ul&gt;" } })), "success");
    EXPECT_EQ(evaluate("document.getElementById('title').textContent"), "简报");
    EXPECT_EQ(evaluate("document.querySelectorAll('#content li').length"), "1");
    EXPECT_EQ(evaluate("document.querySelectorAll('#content b').length"), "0");
    EXPECT_EQ(evaluate("loadArticle('not json')"), "unreadable article");
}
