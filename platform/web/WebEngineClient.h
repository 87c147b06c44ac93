#pragma once

#include "platform/web/WebNavigationType.h"

namespace qx {

class WebError;
class WebRequest;

// What an engine reports to the web view that owns it. Every call arrives on the main thread, never
// from inside a synchronous script evaluation, so the receiver may evaluate scripts or drop the web
// view from any of them.
class WebEngineClient {
public:
    virtual ~WebEngineClient() = default;

    // Asked before every navigation of the page or one of its frames; false cancels it.
    virtual bool engineShouldStartLoad(const WebRequest&, WebNavigationType) = 0;
    virtual void engineDidStartLoad() = 0;
    virtual void engineDidFinishLoad() = 0;
    virtual void engineDidFailLoad(const WebError&) = 0;
};

} // namespace qx
