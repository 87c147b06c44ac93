#pragma once

// Internal to platform/net: libcurl, reached through the module that links it (CurlModule.h).

#include "platform/net/CurlModule.h"

#include <string>

namespace qx {

class CurlLibrary {
public:
    // libcurl's functions, the module loaded and libcurl set up on the first call; null when the
    // module cannot be loaded, with the reason in loadError(). Safe to call from any thread.
    static const QXCurlFunctions* functions();
    static std::string loadError();

    // Tests: looks for the module under another name from now on, forgetting what was loaded, so
    // that a test can see what the client does when the module is missing. An empty name restores
    // the module's own name.
    static void setModuleNameForTesting(std::string);
};

} // namespace qx
