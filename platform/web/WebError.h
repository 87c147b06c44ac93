#pragma once

#include <string>

namespace qx {

// Why a page failed to load: the engine's error domain and code, and a sentence for people.
class WebError {
public:
    // The domain of the failure reported when the process that ran the page ended.
    static constexpr const char* pageProcessEndedDomain = "PageProcessEnded";

    WebError() = default;
    WebError(std::string domain, int code, std::string description)
        : m_domain(std::move(domain))
        , m_code(code)
        , m_description(std::move(description))
    {
    }

    const std::string& domain() const { return m_domain; }
    int code() const { return m_code; }
    const std::string& localizedDescription() const { return m_description; }

private:
    std::string m_domain;
    int m_code { 0 };
    std::string m_description;
};

} // namespace qx
