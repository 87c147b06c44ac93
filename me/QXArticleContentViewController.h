#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebViewDelegate.h"

#include <memory>
#include <string>
#include <vector>

namespace qx {
class Label;
class View;
class WebView;
}
class QXAttachmentsListViewController;
class QXAttachmentsModel;
class QXOutcome;

// One news or announcement article. The opener sets the title and the article's id; the screen asks
// the server for the article once its view has loaded, then loads the bundle's page "loadArticle"
// and hands it the title, kind and content. An article with attachments gets a bar at the bottom
// with their count and a button that opens them in the attachment list.
class QXArticleContentViewController : public qx::ViewController, public qx::WebViewDelegate {
public:
    static constexpr const char* pageName = "loadArticle";
    static constexpr const char* parseFailedText = "数据解析失败！";
    static constexpr const char* pageFailedText = "页面加载失败！";
    // An article the server refuses or no longer has: the page stops loading and says so.
    static constexpr const char* loadFailedTitle = "文章加载失败";
    static constexpr const char* goneText = "该文章不存在或已被删除";

    QXArticleContentViewController();
    ~QXArticleContentViewController() override;

    std::string className() const override { return "QXArticleContentViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    const qx::Value& articleId() const { return m_articleId; }
    void setArticleId(qx::Value articleId) { m_articleId = std::move(articleId); }

    // The article as the page receives it: JSON text of "Title", "Type" and the decoded "Content",
    // made to fit a single-quoted script string (backslashes doubled, double quotes escaped, single
    // quotes written "@#@", which the page turns back).
    const std::string& articleJson() const { return m_articleJson; }
    static std::string articleJsonWithArticle(const qx::Value& article);
    // The attachments of an "Attachments" text: ids joined by "," then "|" then the names joined by
    // ",", in the same order. A text without "|" has none.
    static std::vector<std::shared_ptr<QXAttachmentsModel>> attachmentsWithText(const qx::Value& text, const qx::Value& articleId);

    const std::vector<std::shared_ptr<QXAttachmentsModel>>& attachments() const { return m_attachments; }
    std::shared_ptr<qx::WebView> webView() const { return m_webView; }
    std::shared_ptr<qx::View> attachmentsBar() const { return m_showAttachmentsView; }
    std::shared_ptr<qx::Label> attachmentsCountLabel() const { return m_attachmentsNumLable; }
    // The page's answer to the last loadArticle call.
    const std::string& lastAnswer() const { return m_lastAnswer; }

    void showAttachments();
    // Opens a web address of the article in the web page screen, over this one.
    void openLink(const std::string& address);

    // The article view shows its own page only: a link of the article leaves it for the web page
    // screen, and every other navigation away from the page is not followed.
    bool webView(qx::WebView&, const qx::WebRequest& shouldStartLoadWithRequest, qx::WebNavigationType) override;
    // The article is handed to the page only when the page on show is the app's own.
    void webViewDidFinishLoad(qx::WebView&) override;
    void webView(qx::WebView&, const qx::WebError&) override;

private:
    void getArticle();
    void articleArrived(const qx::Value& article);
    void articleFailed(const QXOutcome&);
    void createUI();
    void loadWebView();
    void makeWebView();
    void makeAttachmentsBar();
    void updateAttachmentsBar();

    qx::Value m_articleId;
    std::string m_articleJson;
    std::vector<std::shared_ptr<QXAttachmentsModel>> m_attachments;
    std::shared_ptr<QXAttachmentsListViewController> m_attachmentsList;
    std::shared_ptr<qx::WebView> m_webView;
    std::shared_ptr<qx::View> m_showAttachmentsView;
    std::shared_ptr<qx::Label> m_attachmentsNumLable;
    std::string m_lastAnswer;
};
