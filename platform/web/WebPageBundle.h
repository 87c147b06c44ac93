#pragma once

#include <string>
#include <string_view>

namespace qx {

// The application's own web pages (QXHtmlFunctions.bundle): the report grid and chart, the flow
// chart and the article pages with their style sheets and scripts, and in vendor/ the page
// libraries that the build copies in from npm. The build assembles the bundle in the build tree; the
// environment variable QX_WEB_BUNDLE or setDirectory names another.
class WebPageBundle {
public:
    static std::string directory();
    // An empty folder puts the default back.
    static void setDirectory(std::string);

    // The file of a page by its name without ".html" ("mobileReportChart"); empty when the bundle
    // has no such page or the name is not a plain page name (a path, a name that climbs out).
    static std::string pagePath(std::string_view name);
    // The page's file address, for loading it or as the base address of its HTML; empty as above.
    static std::string pageURL(std::string_view name);
    // The file address of an absolute path, every byte outside the unreserved ones and "/"
    // percent-encoded.
    static std::string fileURL(std::string_view absolutePath);
};

} // namespace qx
