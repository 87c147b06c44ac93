/*
 * Finds the application's own web pages on disk and gives their paths and file addresses. The
 * folder set by the program wins, then the environment variable, then the folder built in. It is
 * looked up again for each page, so a change applies from the next call. pageURL encodes what
 * pagePath returns, so a refused name gives the empty text from both.
 */
#include "platform/web/WebPageBundle.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#ifndef QX_WEB_BUNDLE_DIR
#define QX_WEB_BUNDLE_DIR "resources/QXHtmlFunctions.bundle"
#endif

namespace qx {

static std::mutex s_mutex;

static std::string& chosenDirectory()
{
    // Never freed, so the string stays usable while other static objects are being destroyed.
    static auto* directory = new std::string;
    return *directory;
}

std::string WebPageBundle::directory()
{
    {
        std::lock_guard lock(s_mutex);
        if (!chosenDirectory().empty())
            return chosenDirectory();
    }
    // A variable that is set but empty counts as unset.
    const char* fromEnvironment = std::getenv("QX_WEB_BUNDLE");
    return fromEnvironment && *fromEnvironment ? fromEnvironment : QX_WEB_BUNDLE_DIR;
}

void WebPageBundle::setDirectory(std::string directory)
{
    std::lock_guard lock(s_mutex);
    chosenDirectory() = std::move(directory);
}

std::string WebPageBundle::pagePath(std::string_view name)
{
    // A page name is one plain file name: never a path, never a hidden or climbing name.
    if (name.empty() || name.front() == '.' || name.find_first_of("/\\") != std::string_view::npos
        || name.find('\0') != std::string_view::npos)
        return {};
    // A relative folder is resolved against the working directory, because fileURL needs a path
    // that begins with "/".
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(directory()) / (std::string(name) + ".html"));
    // With an error code, a path that cannot be examined answers false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    return path.lexically_normal().string();
}

std::string WebPageBundle::pageURL(std::string_view name)
{
    std::string path = pagePath(name);
    return path.empty() ? std::string() : fileURL(path);
}

std::string WebPageBundle::fileURL(std::string_view absolutePath)
{
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // Bytes are taken unsigned so that those above 127 index the digits correctly: 0xC3 gives 12
    // and 3, written "%C3".
    for (unsigned char c : absolutePath) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~' || c == '/';
        if (plain)
            url += static_cast<char>(c);
        else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

} // namespace qx
