#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Opens addresses in other applications: a call ("tel:"), a text message ("sms:"), a mail
// ("mailto:") or a web page ("http:", "https:"). The phone's other applications do not exist here,
// so every opened address is recorded for tests and the tools; on the desktop a web address may
// also be handed to the desktop's browser through xdg-open when the switch says so.
class URLOpener {
public:
    static URLOpener& shared();

    // Whether the address has one of the schemes above and holds nothing an address cannot hold
    // (white space, control characters).
    bool canOpenURL(std::string_view url) const;
    // Records and opens the address; false, with nothing recorded, when it cannot be opened.
    bool openURL(const std::string& url);
    std::vector<std::string> openedURLs() const;

    // Off by default, so tests and headless runs never start a browser.
    void setOpensWebAddressesOnDesktop(bool);
    bool opensWebAddressesOnDesktop() const;

    void reset();

private:
    URLOpener() = default;
    static bool openOnDesktop(const std::string& url);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_openedURLs;
    bool m_opensWebAddressesOnDesktop { false };
};

} // namespace qx
