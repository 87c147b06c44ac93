#pragma once

#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace qx {
class Button;
class WebView;
}
class QXReportDataProcessor;
class ReportPageCommand;

// The charts of a report, drawn by the chart page of the page bundle. Opened from the report menu it
// shares the report's loaded processor and draws every graph; opened for a followed graph it loads
// its own processor, the page loading meanwhile, and draws that graph once both are there. The page
// names the graph on show with "focus#", and the follow button then follows or unfollows that graph;
// while the page shows no graph of the data it was last asked to draw (before it has named one,
// after a query without charts) the button is off, so a follow never acts on a graph of an earlier
// query or on none. Opened for one followed graph, the button acts on that graph once it is drawn,
// also where its query has no rows and the page shows its empty state.
// The report screen makes its menu's chart screen ahead and has it load its page before it is shown
// (preparePage); each later showing draws the processor's graphs again in the page already loaded,
// and while it is shown, the page draws the processor's chart data again whenever they change (a
// query's answer that came after the screen was opened).
class QXReportChartViewController : public qx::ViewController {
public:
    QXReportChartViewController();
    ~QXReportChartViewController() override;

    std::string className() const override { return "QXReportChartViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const qx::Value& reportTplId() const { return m_reportTplId; }
    void setReportTplId(qx::Value value) { m_reportTplId = std::move(value); }
    const qx::Value& reportInstanceId() const { return m_reportInstanceId; }
    void setReportInstanceId(qx::Value value) { m_reportInstanceId = std::move(value); }
    const qx::Value& queryString() const { return m_queryString; }
    void setQueryString(qx::Value value) { m_queryString = std::move(value); }
    const qx::Value& graphId() const { return m_graphId; }
    void setGraphId(qx::Value value) { m_graphId = std::move(value); }
    // The opener's processor, or one made on first use from the ids and query string above.
    std::shared_ptr<QXReportDataProcessor> dataProcessor();
    void setDataProcessor(std::shared_ptr<QXReportDataProcessor> processor) { m_dataProcessor = std::move(processor); }

    std::shared_ptr<qx::WebView> webView();
    std::shared_ptr<qx::Button> focusButton();
    // Whether the page shows a graph that a follow can act on: the one it named since it was last
    // asked to draw, of the chart data it was given.
    bool chartShowsGraph() const;
    // Whether the page answered the draw with "success" (false before it was asked).
    bool graphLoadSuccess() const { return m_graphLoadSuccess; }

    // Starts loading the page while the screen is not shown, once; the screen draws on it when shown.
    void preparePage();
    // Whether the page was asked to load, shown or not.
    bool pageRequested() const { return m_page != PageState::None; }
    void loadWebView();
    void onFocusChange(qx::Button&);

    // The web view's reports.
    void webViewDidFinishLoad();
    void webViewDidFailLoad();
    // Answers whether a navigation may load: only what is not a page command.
    bool shouldStartLoad(const std::string& url);

private:
    class PageDelegate;

    // Where the page stands when it was asked for before the screen shows it.
    enum class PageState { None, Loading, Loaded, Failed };

    // Starts loading the page into the web view, shown or not.
    void loadPage();
    // Draws the processor's graphs on the loaded page and reports the page's answer.
    void drawGraphs();
    void handleCommand(const ReportPageCommand&);
    void setFollowed(bool);
    // Shows whether the graph shown is followed: from the processor's cache, else asked.
    void showFollowState();
    // The follow button takes taps while a graph is shown and no follow of it is on its way.
    void updateFollowEnabled();

    qx::Value m_reportTplId;
    qx::Value m_reportInstanceId;
    qx::Value m_queryString;
    qx::Value m_graphId;
    // Whether the screen was opened for one followed graph and draws only that one. The graph the
    // page names later moves the follow button, not what is drawn: drawn again (after a query), the
    // charts opened from the menu are all the graphs.
    bool m_drawsOneGraph { false };
    // The graph the page named since it was last asked to draw; none until it names one. For one
    // followed graph whose query has no rows, that graph from the drawing on.
    qx::Value m_shownGraphId;
    // A follow or unfollow is on its way: the button takes no second tap until its answer.
    bool m_followPending { false };
    std::shared_ptr<QXReportDataProcessor> m_dataProcessor;
    std::shared_ptr<qx::WebView> m_webView;
    std::shared_ptr<qx::Button> m_focusButton;
    std::shared_ptr<PageDelegate> m_pageDelegate;
    bool m_graphLoadSuccess { false };
    PageState m_page { PageState::None };
    // Whether loadWebView has put the page on the screen, after which its load is reported.
    bool m_pageShown { false };
    // Whether the screen went off screen after it was shown, so that showing it again draws again.
    bool m_closedAfterShown { false };
    qx::Subscription m_graphDataObserver;
};
