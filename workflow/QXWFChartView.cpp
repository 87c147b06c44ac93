/*
 * Draws a workflow template as a chart by handing its text to a page in a web view. The first
 * appearance reads the page from the bundle and loads it; the finished load then fetches template
 * and current node from the processor and runs the page's script. Progress starts with the web
 * view and ends when the page is missing, fails to load or has been asked to draw.
 */
#include "workflow/QXWFChartView.h"

#include "foundation/QXCommonUtil.h"
#include "foundation/QXProgressHUD.h"
#include "platform/base/Value.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebView.h"
#include "workflow/QXWFDataProcessor.h"

#include <fstream>
#include <iterator>

using namespace qx;

std::string QXWFChartView::drawScript(const std::string& templateText, const std::string& nodeId)
{
    // Template a"b with node 7 gives drawChart("a\"b", "7"): the node id stays a string even when
    // it is all digits.
    return "drawChart(" + Value(templateText).toJSON() + ", " + Value(nodeId).toJSON() + ")";
}

std::shared_ptr<WebView> QXWFChartView::webView()
{
    if (!m_webView) {
        m_webView = std::make_shared<WebView>(bounds());
        m_webView->setScalesPageToFit(true);
        m_webView->setDelegate(qx::sharedFrom(this));
        addSubview(m_webView);
        QXProgressHUD::showProgressOnParent(*this, 1);
    }
    return m_webView;
}

void QXWFChartView::layoutSubviews()
{
    View::layoutSubviews();
    // Tests the member, since calling webView() here would create the view and start the progress
    // during layout.
    if (m_webView)
        m_webView->setFrame(bounds());
}

void QXWFChartView::viewDidAppear()
{
    if (!m_isFirstShow)
        return;
    // Cleared before the page is read, so a page that could not be read is not tried again.
    m_isFirstShow = false;
    std::string path = WebPageBundle::pagePath(pageName);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto view = webView();
    if (path.empty() || bytes.empty()) {
        // Without its page the tab stays empty; the progress ends.
        QXProgressHUD::hideProgress();
        return;
    }
    view->loadData(bytes, "text/html", "UTF-8", WebPageBundle::pageURL(pageName));
}

void QXWFChartView::webViewDidFinishLoad(WebView& view)
{
    auto processor = m_dataProcessor.lock();
    std::string nodeId;
    std::string templateText;
    if (processor) {
        const Value& current = processor->currentNodeId();
        // A node id that is not a string travels as its description; without a processor both
        // texts stay empty and the script still runs.
        if (QXCommonUtil::checkNotNull(current))
            nodeId = current.isString() ? current.stringValue() : current.description();
        templateText = processor->wfTplText();
    }
    m_lastAnswer = view.stringByEvaluatingJavaScriptFromString(drawScript(templateText, nodeId));
    // Whatever the page answers, the progress ends: a chart it could not draw stays as it is.
    QXProgressHUD::hideProgress();
}

void QXWFChartView::webView(WebView&, const WebError&)
{
    QXProgressHUD::hideProgress();
}
