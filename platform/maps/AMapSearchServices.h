#pragma once

#include <string>

// The AMap search kit's shared settings: the application key, recorded as given.
class AMapSearchServices {
public:
    static AMapSearchServices& sharedServices();

    const std::string& apiKey() const { return m_apiKey; }
    // setApiKey:
    void setApiKey(const std::string&);
    void reset() { m_apiKey.clear(); }

private:
    AMapSearchServices() = default;
    std::string m_apiKey;
};
