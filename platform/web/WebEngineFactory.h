#pragma once

#include <functional>
#include <memory>

namespace qx {

class WebEngine;

// Makes the engine of every new web view. The app installs the WebKitGTK engine when it has a
// display; without one, and in unit tests, web views get a recording engine.
class WebEngineFactory {
public:
    using Maker = std::function<std::unique_ptr<WebEngine>()>;

    static std::unique_ptr<WebEngine> create();
    // An empty maker puts the default (the recording engine) back.
    static void setMaker(Maker);
    static void reset() { setMaker(nullptr); }
};

} // namespace qx
