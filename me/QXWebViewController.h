#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace qx {
class WebView;
}

// A web page: the opener sets the title and the page's address, and the screen loads the page
// once its view has loaded. An address that is not a text is refused with an alert.
class QXWebViewController : public qx::ViewController {
public:
    QXWebViewController();
    ~QXWebViewController() override;

    std::string className() const override { return "QXWebViewController"; }

    void viewDidLoad() override;

    const qx::Value& url() const { return m_url; }
    void setUrl(qx::Value value) { m_url = std::move(value); }
    std::shared_ptr<qx::WebView> webView() const { return m_webView; }

private:
    qx::Value m_url;
    std::shared_ptr<qx::WebView> m_webView;
};
