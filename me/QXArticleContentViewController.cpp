/*
 * Fetches one article and shows it in a bundled web page, with a bar below it when there are
 * attachments. The answer to the request becomes escaped JSON and a list of attachment records;
 * then the web view is made and the page loaded, and once that has finished the JSON is handed to
 * its loadArticle script. Failures along the way stop the progress display. The attachment records
 * are shared with the list screen opened from the bar, so deletions there are carried back and the
 * bar is refreshed. Links in the article open in a screen of their own.
 */
#include "me/QXArticleContentViewController.h"

#include "attachments/QXAttachmentsListViewController.h"
#include "attachments/QXAttachmentsModel.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "me/QXWebViewController.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXOutcome.h"
#include "net/QXSessionState.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace qx;

namespace {

constexpr double attachmentsBarHeight = 40;

// A string comes back as it is, a missing or null value as empty text, and other kinds as their
// description.
std::string articleText(const Value& value)
{
    return value.isString() ? value.stringValue() : value.isNone() || value.isNull() ? std::string() : value.description();
}

// Keeps empty parts, so positions hold: "a,,b" gives three parts. Even empty text gives one part,
// so front() and back() can be used on the result without a check.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::string replacingAll(std::string text, std::string_view from, std::string_view to)
{
    // The search goes on behind the inserted text. Otherwise doubling a backslash would find its
    // own result again and never end. The searched text must not be empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

QXArticleContentViewController::QXArticleContentViewController() = default;
QXArticleContentViewController::~QXArticleContentViewController() = default;

// Prepares the JSON for the single-quoted script string that webViewDidFinishLoad builds, so it
// carries one more level of escaping than plain JSON.
std::string QXArticleContentViewController::articleJsonWithArticle(const Value& article)
{
    std::string content = QXCommonUtil::htmlQxDecode(QXCommonUtil::htmlDecode(articleText(article.get("Content"))));
    // A key the answer lacks reaches the page as empty text, so the page always gets all three.
    Value type = article.get("Type");
    if (!type.isString() && !type.isNumber())
        type = Value("");
    Value page = Value::dictionary({ { "Title", Value(articleText(article.get("Title"))) }, { "Type", type }, { "Content", Value(content) } });
    std::string json = page.toJSON();
    // Backslashes must be doubled before the quotes are escaped, or the backslashes added for the
    // quotes would be doubled too. A JSON \" becomes \\\" here, and the script string turns it
    // back into \".
    json = replacingAll(std::move(json), "\\", "\\\\");
    json = replacingAll(std::move(json), "\"", "\\\"");
    // An apostrophe would end the script string early, so the page receives this marker in its
    // place.
    return replacingAll(std::move(json), "'", "@#@");
}

// Reads ids and names from text such as "11,12|a.pdf,b.pdf" and pairs them by position. Text
// without a bar sign gives no records. The ids decide the count: "11,12|a.pdf" still makes two
// records, the second without a name.
std::vector<std::shared_ptr<QXAttachmentsModel>> QXArticleContentViewController::attachmentsWithText(const Value& text, const Value& articleId)
{
    std::vector<std::shared_ptr<QXAttachmentsModel>> records;
    if (!QXCommonUtil::checkNotNull(text))
        return records;
    std::string whole = articleText(text);
    if (whole.find('|') == std::string::npos)
        return records;
    auto parts = split(whole, '|');
    auto ids = split(parts.front(), ',');
    auto names = split(parts.back(), ',');
    for (size_t i = 0; i < ids.size(); ++i) {
        // A name the text lacks makes the record's own stand-in name.
        Value name = i < names.size() && !names[i].empty() ? Value(names[i]) : Value();
        // An entry the model makes no record for is skipped.
        if (auto record = QXAttachmentsModel::articleAttachmentWithDicData(Value::dictionary({ { "Id", Value(ids[i]) }, { "fileName", name }, { "instanceId", articleId } })))
            records.push_back(record);
    }
    return records;
}

void QXArticleContentViewController::viewDidLoad()
{
    // Set ahead of the base class's viewDidLoad, so that the choice is already in place when that
    // runs.
    setIsNeedTableView(*this, false);
    ViewController::viewDidLoad();
    auto bar = ownBarWithTable(*this);
    view()->setBackgroundColor(Color::whiteColor());
    getArticle();
    if (bar)
        bar->showProgress();
}

void QXArticleContentViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The attachment list deletes from the article's list; coming back shows what remains.
    if (m_attachmentsList)
        m_attachments = m_attachmentsList->attachments();
    // Does nothing while the article has not arrived, since there is no web view yet.
    updateAttachmentsBar();
}

void QXArticleContentViewController::getArticle()
{
    Value params = Value::dictionary({ { "action", "getArticle" }, { "Id", m_articleId } });
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::dataEndpoint(QXSessionState::shared().baseUrlText()), params,
        qx::weakLambda(this, [](QXArticleContentViewController& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // A refusal (an article deleted or not addressed to the user) is this page's to tell; a
            // lost connection or an unreadable answer the sender's. Either way the page stops loading.
            if (!outcome.success()) {
                self.articleFailed(outcome);
                return;
            }
            Value article = answer.envelope->data().get("article");
            // An answer without the article (one deleted in the meantime) has nothing to show.
            if (!article.isDictionary()) {
                self.articleFailed(QXOutcome::refused(Value(goneText)));
                return;
            }
            self.articleArrived(article);
        }));
}

void QXArticleContentViewController::articleFailed(const QXOutcome& outcome)
{
    // Comes before the early return, so loading also stops when the sender has already told the
    // user.
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
    if (outcome.shownBySender())
        return;
    Value message = outcome.message();
    if (!message.isString() || message.stringValue().empty())
        message = Value(goneText);
    QXProgressHUD::alertWithTitle(Value(loadFailedTitle), message);
}

// The order matters: createUI reads the attachments and makes the web view that loadWebView needs,
// and the JSON must be ready before the page finishes loading.
void QXArticleContentViewController::articleArrived(const Value& article)
{
    m_articleJson = articleJsonWithArticle(article);
    m_attachments = attachmentsWithText(article.get("Attachments"), m_articleId);
    createUI();
    loadWebView();
}

void QXArticleContentViewController::makeWebView()
{
    if (m_webView)
        return;
    Size screen = Screen::mainScreen().bounds().size;
    m_webView = std::make_shared<WebView>(Rect(0, 0, screen.width, screen.height));
    m_webView->setBackgroundColor(Color::clearColor());
    m_webView->setScalesPageToFit(true);
    m_webView->setDelegate(qx::sharedFrom(this));
    if (auto scroll = m_webView->scrollView()) {
        // The web view begins at y 0 with the navigation bar in front of it, so the text starts
        // lower down.
        scroll->setContentInset(EdgeInsets { 64, 10, 0, 10 });
        scroll->setScrollIndicatorInsets(EdgeInsets { 64, 0, 0, -3 });
    }
}

// Builds the bar once, at the origin; updateAttachmentsBar sets its place and the count in its
// label. On a 320 wide screen the label runs from 50 to 210 and the button from 240 to 320.
void QXArticleContentViewController::makeAttachmentsBar()
{
    if (m_showAttachmentsView)
        return;
    double width = Screen::mainScreen().bounds().width();
    m_showAttachmentsView = std::make_shared<View>(Rect(0, 0, width, attachmentsBarHeight));
    m_showAttachmentsView->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    auto icon = std::make_shared<ImageView>(Rect(10, 5, 30, 30));
    icon->setImage(ImageCatalog::named("icon_aticle_attachments"));
    m_showAttachmentsView->addSubview(icon);
    m_attachmentsNumLable = std::make_shared<Label>(Rect(50, 5, width - 160, 30));
    m_attachmentsNumLable->setBackgroundColor(Color::clearColor());
    m_attachmentsNumLable->setFont(Font::systemFontOfSize(14));
    m_attachmentsNumLable->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_showAttachmentsView->addSubview(m_attachmentsNumLable);
    auto button = QXUIFactory::buttonWithFrame(Rect(width - 80, 0, 80, attachmentsBarHeight), { .title = "查看 >", .titleFont = Font::systemFontOfSize(14.5), .titleColor = QXColorMaker::gray171717WithAlpha(1), .disabledColor = QXColorMaker::gray171717WithAlpha(1) }, this, qx::weakLambda(this, [](QXArticleContentViewController& self, Control&) { self.showAttachments(); }));
    button->setContentHorizontalAlignment(ContentHorizontalAlignment::Right);
    m_showAttachmentsView->addSubview(button);
    auto line = std::make_shared<View>(Rect(0, 0, width, 0.5));
    line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(0.8));
    m_showAttachmentsView->addSubview(line);
}

void QXArticleContentViewController::createUI()
{
    makeWebView();
    view()->addSubview(m_webView);
    // A newly added subview lies on top, so the navigation bar has to be raised again after the
    // web view goes in.
    if (auto bar = customNavigationBar(*this))
        view()->bringSubviewToFront(bar.get());
    updateAttachmentsBar();
}

// Fits the web view and the bar to the current attachments, and may be called at any time. In
// bounds of 320 by 568 with attachments the web view is 528 high and the bar starts at 528.
// Without any, the web view fills the bounds and the bar is taken off but kept for reuse.
void QXArticleContentViewController::updateAttachmentsBar()
{
    if (!m_webView)
        return;
    Rect bounds = view()->bounds();
    if (m_attachments.empty()) {
        if (m_showAttachmentsView)
            m_showAttachmentsView->removeFromSuperview();
        m_webView->setFrame(bounds);
        return;
    }
    makeAttachmentsBar();
    m_attachmentsNumLable->setText("包含了 " + std::to_string(m_attachments.size()) + " 个附件");
    m_webView->setFrame(Rect(0, 0, bounds.width(), bounds.height() - attachmentsBarHeight));
    m_showAttachmentsView->setFrame(Rect(0, bounds.height() - attachmentsBarHeight, bounds.width(), attachmentsBarHeight));
    if (!m_showAttachmentsView->superview())
        view()->addSubview(m_showAttachmentsView);
}

void QXArticleContentViewController::loadWebView()
{
    std::string path = WebPageBundle::pagePath(pageName);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also yields no bytes, so this covers a missing page as well as
    // an empty one.
    if (path.empty() || bytes.empty()) {
        QXProgressHUD::alertWithTitle(pageFailedText, Value());
        if (auto bar = customNavigationBar(*this))
            bar->hideProgress();
        return;
    }
    // The address given here is the one isArticlePage compares with, so both must come from the
    // same pageName.
    m_webView->loadData(bytes, "text/html", "UTF-8", WebPageBundle::pageURL(pageName));
}

void QXArticleContentViewController::showAttachments()
{
    auto list = std::make_shared<QXAttachmentsListViewController>();
    list->setTitle("附件");
    list->setAttechmentsType(QXAttachmentsListViewController::AttachmentsTypeArticle);
    list->setAttachments(m_attachments);
    // Files the server deleted leave the article's own list and bar too, even when the answer (or
    // the article read again after a lost one) comes after the list has closed.
    list->setArticleAttachmentsDeletedBlock(qx::weakLambda(this, [](QXArticleContentViewController& self, const std::vector<std::shared_ptr<QXAttachmentsModel>>& deleted) {
        // Compares pointers, not ids, so it counts on the list handing back the same record
        // objects it was given.
        std::erase_if(self.m_attachments, [&](const std::shared_ptr<QXAttachmentsModel>& record) {
            return std::find(deleted.begin(), deleted.end(), record) != deleted.end();
        });
        self.updateAttachmentsBar();
    }));
    // Kept so that viewDidAppear can read the remaining records after the list closes.
    m_attachmentsList = list;
    presentViewController(list, true);
}

namespace {

// Whether the address is the article page itself (a fragment of it included).
bool isArticlePage(const std::string& address)
{
    // A page address ending in "#top" matches because the part from # on is cut off. If the bundle
    // gives no address, nothing matches, not even an empty one.
    std::string page = WebPageBundle::pageURL(QXArticleContentViewController::pageName);
    return !page.empty() && address.substr(0, address.find('#')) == page;
}

} // namespace

// Lets the web view itself load only the article page. A tapped http or https link goes to
// openLink instead, and any other navigation is refused without a message.
bool QXArticleContentViewController::webView(WebView&, const WebRequest& request, WebNavigationType type)
{
    if (isArticlePage(request.url()))
        return true;
    if (type == WebNavigationType::LinkClicked && (request.hasScheme("http") || request.hasScheme("https")))
        openLink(request.url());
    return false;
}

// Pushes the link's page when there is a navigation controller, otherwise presents it; either way
// it carries this article's title.
void QXArticleContentViewController::openLink(const std::string& address)
{
    auto page = std::make_shared<QXWebViewController>();
    page->setTitle(title());
    page->setUrl(Value(address));
    if (auto* navigation = navigationController())
        navigation->pushViewController(page, true);
    else
        presentViewController(page, true);
}

void QXArticleContentViewController::webViewDidFinishLoad(WebView& view)
{
    // Whatever else the view came to show, the app's script is never run in it.
    if (!isArticlePage(view.request().url())) {
        if (auto bar = customNavigationBar(*this))
            bar->hideProgress();
        return;
    }
    // The JSON can stand between single quotes because articleJsonWithArticle has replaced its
    // apostrophes. The script must answer "success"; anything else, an empty answer included,
    // brings up the alert below.
    m_lastAnswer = view.stringByEvaluatingJavaScriptFromString("loadArticle('" + m_articleJson + "')");
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
    if (m_lastAnswer != "success")
        QXProgressHUD::alertWithTitle(parseFailedText, Value());
}

// Ends the progress display for a load that failed, as webViewDidFinishLoad does for one that
// completed.
void QXArticleContentViewController::webView(WebView&, const WebError&)
{
    QXProgressHUD::alertWithTitle(pageFailedText, Value());
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
}
