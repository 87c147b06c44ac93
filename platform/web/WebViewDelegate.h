#pragma once

#include "platform/web/WebNavigationType.h"

namespace qx {

class WebError;
class WebRequest;
class WebView;

// What a screen hears from a web view it shows. Every operation has a default, so a delegate
// overrides only those it acts on. The two webView() overloads are asked before a navigation starts
// (shouldStartLoadWithRequest, navigationType) and told that a load failed (didFailLoadWithError).
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;

    // Answers whether the navigation may go ahead. A "command://" navigation is asked about like any
    // other and then cancelled whatever the answer, since it is a message from the page, not a page.
    virtual bool webView(WebView&, const WebRequest& shouldStartLoadWithRequest, WebNavigationType navigationType) { return true; }
    virtual void webViewDidStartLoad(WebView&) { }
    virtual void webViewDidFinishLoad(WebView&) { }
    virtual void webView(WebView&, const WebError& didFailLoadWithError) { }
};

} // namespace qx
