#include "platform/services/URLOpener.h"

#include "platform/base/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace qx {

URLOpener& URLOpener::shared()
{
    static URLOpener* opener = new URLOpener;
    return *opener;
}

static std::string lowercaseScheme(std::string_view url)
{
    size_t colon = url.find(':');
    if (colon == std::string_view::npos)
        return {};
    std::string scheme(url.substr(0, colon));
    for (auto& c : scheme) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return scheme;
}

static bool isWebScheme(const std::string& scheme)
{
    return scheme == "http" || scheme == "https";
}

bool URLOpener::canOpenURL(std::string_view url) const
{
    std::string scheme = lowercaseScheme(url);
    if (scheme != "tel" && scheme != "sms" && scheme != "mailto" && !isWebScheme(scheme))
        return false;
    if (url.size() == scheme.size() + 1)
        return false;
    for (unsigned char c : url) {
        if (c <= ' ' || c == 0x7f)
            return false;
    }
    return true;
}

// The address with its control characters shown as escapes, so a refused address cannot forge
// lines of the log.
static std::string printable(std::string_view url)
{
    std::string text;
    for (unsigned char c : url) {
        if (c < ' ' || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            text += escape;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

bool URLOpener::openURL(const std::string& url)
{
    if (!canOpenURL(url)) {
        Log::warning("open URL: cannot open \"" + printable(url) + "\"");
        return false;
    }
    bool toDesktop;
    {
        std::lock_guard lock(m_mutex);
        m_openedURLs.push_back(url);
        toDesktop = m_opensWebAddressesOnDesktop;
    }
    if (toDesktop && isWebScheme(lowercaseScheme(url)))
        openOnDesktop(url);
    return true;
}

bool URLOpener::openOnDesktop(const std::string& url)
{
    // The address goes to xdg-open as one argument, never through a shell; it starts with its
    // scheme, so it cannot pass for an option either.
    std::string program = "xdg-open";
    std::vector<char*> arguments { program.data(), const_cast<char*>(url.c_str()), nullptr };
    pid_t child;
    int result = posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ);
    if (result) {
        Log::warning(std::string("open URL: cannot start xdg-open: ") + std::strerror(result));
        return false;
    }
    // The browser may take its time; a watcher collects the finished process so none is left behind.
    std::thread([child] {
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
    return true;
}

std::vector<std::string> URLOpener::openedURLs() const
{
    std::lock_guard lock(m_mutex);
    return m_openedURLs;
}

void URLOpener::setOpensWebAddressesOnDesktop(bool opens)
{
    std::lock_guard lock(m_mutex);
    m_opensWebAddressesOnDesktop = opens;
}

bool URLOpener::opensWebAddressesOnDesktop() const
{
    std::lock_guard lock(m_mutex);
    return m_opensWebAddressesOnDesktop;
}

void URLOpener::reset()
{
    std::lock_guard lock(m_mutex);
    m_openedURLs.clear();
    m_opensWebAddressesOnDesktop = false;
}

} // namespace qx
