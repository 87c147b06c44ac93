#include "report/QXReportChartViewController.h"

#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXFailureAlert.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"
#include "report/ReportLeftOutConditionsAlert.h"
#include "report/ReportPageCommand.h"
#include "report/ReportPageText.h"
#include "report/model/QXReportDataProcessor.h"

#include <fstream>
#include <iterator>

using namespace qx;

// Hands the web view's reports to the screen while it lives; the web view holds its delegate weakly
// and the screen holds this.
class QXReportChartViewController::PageDelegate : public WebViewDelegate {
public:
    explicit PageDelegate(std::weak_ptr<QXReportChartViewController> screen)
        : m_screen(std::move(screen))
    {
    }
    bool webView(WebView&, const WebRequest& request, WebNavigationType) override
    {
        auto screen = this->screen();
        return screen ? screen->shouldStartLoad(request.url()) : !WebView::isCommandRequest(request);
    }
    void webViewDidFinishLoad(WebView&) override
    {
        if (auto screen = this->screen())
            screen->webViewDidFinishLoad();
    }
    void webView(WebView&, const WebError&) override
    {
        if (auto screen = this->screen())
            screen->webViewDidFailLoad();
    }

private:
    std::shared_ptr<QXReportChartViewController> screen() const { return m_screen.lock(); }
    std::weak_ptr<QXReportChartViewController> m_screen;
};

QXReportChartViewController::QXReportChartViewController() = default;
QXReportChartViewController::~QXReportChartViewController() = default;

std::shared_ptr<QXReportDataProcessor> QXReportChartViewController::dataProcessor()
{
    if (!m_dataProcessor) {
        m_dataProcessor = QXReportDataProcessor::create();
        m_dataProcessor->setReportTplId(m_reportTplId);
        m_dataProcessor->setReportInstanceId(m_reportInstanceId);
        m_dataProcessor->setQueryString(m_queryString);
    }
    return m_dataProcessor;
}

std::shared_ptr<WebView> QXReportChartViewController::webView()
{
    if (!m_webView) {
        Size screen = Screen::mainScreen().size();
        m_webView = std::make_shared<WebView>(Rect(0, 0, screen.width, screen.height));
        m_webView->setBackgroundColor(Color::clearColor());
        m_webView->setScalesPageToFit(true);
        m_pageDelegate = std::make_shared<PageDelegate>(qx::weakFrom(this));
        m_webView->setDelegate(m_pageDelegate);
        auto inset = m_webView->scrollView()->contentInset();
        inset.top = 64;
        m_webView->scrollView()->setContentInset(inset);
    }
    return m_webView;
}

std::shared_ptr<Button> QXReportChartViewController::focusButton()
{
    if (!m_focusButton) {
        double width = Screen::mainScreen().size().width;
        m_focusButton = QXUIFactory::buttonWithFrame(Rect(width - 64, 0, 64, 44), { .image = "icon_focus1", .disabledImage = "icon_focus0", .contentEdgeInsets = EdgeInsets { 7, 34, 7, 0 } }, this, qx::weakLambda(this, [](QXReportChartViewController& self, Control& sender) { self.onFocusChange(static_cast<Button&>(sender)); }));
        m_focusButton->setTag(0);
        m_focusButton->setEnabled(false);
    }
    return m_focusButton;
}

void QXReportChartViewController::viewDidLoad()
{
    setIsNeedTableView(*this, false);
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    auto bar = ownBar(*this);
    bar->showProgress();
    if (auto back = bar->leftButton())
        back->setImage(ImageCatalog::named("icon_close_filter"));
    // The processor may be the report screen's, which a query changes while the charts are shown.
    m_graphDataObserver = dataProcessor()->observeGraphData(qx::weakLambda(this, [](QXReportChartViewController& self) {
        if (self.m_pageShown && !self.m_closedAfterShown && self.m_page == PageState::Loaded)
            self.drawGraphs();
    }));

    m_drawsOneGraph = QXCommonUtil::checkNotNull(m_graphId);
    if (!m_drawsOneGraph) {
        loadWebView();
        return;
    }
    // The page loads while the report does, so that it has its fonts and the chart code ready when
    // the data comes; it is shown and drawn once the report has loaded.
    loadPage();
    auto processor = dataProcessor();
    processor->loadDataWithFinishedBlock(qx::weakLambda(this, [](QXReportChartViewController& self, const QXOutcome& outcome) {
        auto processor = self.dataProcessor();
        if (outcome.success()) {
            self.loadWebView();
            // The graph stands under the saved query: say what of it the report could not take.
            showLeftOutConditionsAlert(*processor);
            return;
        }
        if (auto bar = customNavigationBar(self))
            bar->hideProgress();
        QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
    }));
}

void QXReportChartViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Shown again after it was closed: the report may have been queried meanwhile. A page that
    // failed meanwhile (its process ended, say) is loaded again and draws when it has loaded.
    // A page still loading draws when it has loaded.
    if (!m_closedAfterShown)
        return;
    m_closedAfterShown = false;
    if (m_page == PageState::Loaded) {
        drawGraphs();
    } else if (m_page == PageState::Failed) {
        if (auto bar = customNavigationBar(*this))
            bar->showProgress();
        loadPage();
    }
}

void QXReportChartViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    if (m_pageShown)
        m_closedAfterShown = true;
}

void QXReportChartViewController::preparePage()
{
    if (m_page == PageState::None && !m_pageShown)
        loadPage();
}

void QXReportChartViewController::loadWebView()
{
    if (auto bar = customNavigationBar(*this))
        bar->setRightButton(focusButton());
    view()->addSubview(webView());
    if (auto bar = customNavigationBar(*this))
        view()->bringSubviewToFront(bar.get());
    m_pageShown = true;
    switch (m_page) {
    case PageState::None:
        loadPage();
        break;
    case PageState::Loading:
        break;
    case PageState::Loaded:
        webViewDidFinishLoad();
        break;
    case PageState::Failed:
        // The page prepared unseen failed: it is loaded again now that it is asked for.
        loadPage();
        break;
    }
}

void QXReportChartViewController::loadPage()
{
    m_page = PageState::Loading;
    std::string path = WebPageBundle::pagePath("mobileReportChart");
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        // Without its page the screen has nothing to show; the bar stops waiting.
        webViewDidFailLoad();
        return;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    webView()->loadData(bytes, "text/html", "UTF-8", WebPageBundle::pageURL("mobileReportChart"));
}

void QXReportChartViewController::webViewDidFinishLoad()
{
    m_page = PageState::Loaded;
    // A page that loaded before the report is drawn when the report comes.
    if (!m_pageShown)
        return;
    drawGraphs();
}

void QXReportChartViewController::drawGraphs()
{
    auto processor = dataProcessor();
    // The page names the graph it shows once it has drawn these data; until then, and for data
    // without charts, there is no graph to follow. A screen opened for one followed graph follows
    // that graph whatever its query's data hold: under a query without rows the page shows its
    // empty state and names nothing, and the graph must still be unfollowed there.
    bool followedGraphUnnamed = m_drawsOneGraph && !processor->holdsGraph(m_graphId);
    m_shownGraphId = followedGraphUnnamed ? m_graphId : Value();
    std::string script = m_drawsOneGraph
        ? ReportPageText::drawReportChart(processor->graphData(), processor->reportTplData(), m_graphId)
        : ReportPageText::drawReportChart(processor->graphData(), processor->reportTplData());
    std::string answer = m_webView->stringByEvaluatingJavaScriptFromString(script);
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
    m_graphLoadSuccess = answer == ReportPageText::success;
    updateFollowEnabled();
    // The page names a graph its data hold, and the follow state is looked up then; the followed
    // graph of data without it is named by no page, so its state is looked up here.
    if (followedGraphUnnamed)
        showFollowState();
    if (!m_graphLoadSuccess)
        QXProgressHUD::alertWithTitle(Value("图表数据已被破坏！"), Value());
}

bool QXReportChartViewController::chartShowsGraph() const
{
    if (!m_dataProcessor)
        return false;
    if (m_drawsOneGraph && QXCommonUtil::checkNotNull(m_shownGraphId))
        return true;
    return m_dataProcessor->holdsGraph(m_shownGraphId);
}

void QXReportChartViewController::updateFollowEnabled()
{
    focusButton()->setEnabled(!m_followPending && chartShowsGraph());
}

void QXReportChartViewController::webViewDidFailLoad()
{
    m_page = PageState::Failed;
    if (!m_pageShown)
        return;
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
}

bool QXReportChartViewController::shouldStartLoad(const std::string& url)
{
    auto command = ReportPageCommand::fromURL(url);
    if (!command)
        return true;
    handleCommand(*command);
    return false;
}

void QXReportChartViewController::handleCommand(const ReportPageCommand& command)
{
    if (command.kind() != ReportPageCommand::Kind::Focus)
        return;
    auto processor = dataProcessor();
    // A name sent for data drawn before the present ones names no graph the page shows now.
    if (!processor->holdsGraph(Value(command.graphId())))
        return;
    m_graphId = Value(command.graphId());
    m_shownGraphId = m_graphId;
    updateFollowEnabled();
    showFollowState();
}

void QXReportChartViewController::showFollowState()
{
    auto processor = dataProcessor();
    Value cached = processor->focusedDic().get(processor->focusKeyForGraphId(m_shownGraphId));
    if (QXCommonUtil::checkNotNull(cached)) {
        setFollowed(cached.boolValue());
        return;
    }
    processor->checkIsFocusWithGraphId(m_shownGraphId, qx::weakLambda(this, [](QXReportChartViewController& self, const QXOutcome& outcome) {
        if (!outcome.success())
            return;
        self.setFollowed(self.m_dataProcessor->isFocused());
    }));
}

void QXReportChartViewController::setFollowed(bool followed)
{
    auto button = focusButton();
    button->setImage(ImageCatalog::named(followed ? "icon_focus2" : "icon_focus1"));
    button->setTag(followed ? 1 : 0);
}

void QXReportChartViewController::onFocusChange(Button&)
{
    // A follow acts only on the graph shown; the button stays off until the answer, so a quick
    // second tap cannot send a second request.
    if (m_followPending || !chartShowsGraph())
        return;
    m_followPending = true;
    updateFollowEnabled();
    bool follow = focusButton()->tag() == 0;
    auto block = qx::weakLambda(this, [follow](QXReportChartViewController& self, const QXOutcome& outcome) {
        self.m_followPending = false;
        self.updateFollowEnabled();
        if (outcome.success())
            self.setFollowed(follow);
    });
    if (follow)
        dataProcessor()->addPositionFocusWithGraphId(m_shownGraphId, block);
    else
        dataProcessor()->removePositionFocusWithGraphId(m_shownGraphId, block);
}
