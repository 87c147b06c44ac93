#pragma once

#include <string>
#include <string_view>

namespace qx {

// A request that a web view is about to load: the page's own load, a link, a script's change of
// location, or a frame. Only the address is carried; the page decides everything else.
class WebRequest {
public:
    WebRequest() = default;
    explicit WebRequest(std::string url)
        : m_url(std::move(url))
    {
    }

    // The absolute address as the engine gives it, percent escapes left in place.
    const std::string& url() const { return m_url; }

    // Whether the address uses the given scheme ("command", "http"), ignoring case.
    bool hasScheme(std::string_view scheme) const
    {
        if (m_url.size() <= scheme.size() || m_url[scheme.size()] != ':')
            return false;
        for (size_t i = 0; i < scheme.size(); ++i) {
            char c = m_url[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != scheme[i])
                return false;
        }
        return true;
    }

private:
    std::string m_url;
};

} // namespace qx
