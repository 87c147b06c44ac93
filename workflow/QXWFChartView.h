#pragma once

#include "platform/ui/View.h"
#include "platform/web/WebViewDelegate.h"
#include "foundation/QXViewLifecycle.h"

#include <memory>
#include <string>

namespace qx {
class WebView;
}
class QXWFDataProcessor;

// The flow chart tab of the instance screen: the bundle's page "drawWFChart" in a web view, asked
// to draw the template with the current node marked. It loads the page the first time the tab is
// shown and draws after every finished load.
class QXWFChartView : public qx::View, public qx::WebViewDelegate, public QXViewLifecycle {
public:
    static constexpr const char* pageName = "drawWFChart";

    std::string className() const override { return "QXWFChartView"; }

    void viewDidAppear() override;
    // The web view, made on first use. The delegate's two webView() operations keep their names
    // beside it.
    std::shared_ptr<qx::WebView> webView();
    using qx::WebViewDelegate::webView;
    bool isFirstShow() const { return m_isFirstShow; }
    void setDataProcessor(std::weak_ptr<QXWFDataProcessor> processor) { m_dataProcessor = std::move(processor); }
    // The script that draws the chart: both texts travel as JavaScript string literals, so no
    // quote, backslash or line break in them can end the string or change the call.
    static std::string drawScript(const std::string& templateText, const std::string& nodeId);

    void webViewDidFinishLoad(qx::WebView&) override;
    void webView(qx::WebView&, const qx::WebError&) override;
    void layoutSubviews() override;

    // The answer of the last drawing ("success" when the page drew).
    const std::string& lastAnswer() const { return m_lastAnswer; }

private:
    std::shared_ptr<qx::WebView> m_webView;
    bool m_isFirstShow { true };
    std::weak_ptr<QXWFDataProcessor> m_dataProcessor;
    std::string m_lastAnswer;
};
