#pragma once

#include <string>

// The AMap map kit's shared settings: the application key, recorded as given.
class MAMapServices {
public:
    static MAMapServices& sharedServices();

    const std::string& apiKey() const { return m_apiKey; }
    // setApiKey:
    void setApiKey(const std::string&);
    void reset() { m_apiKey.clear(); }

private:
    MAMapServices() = default;
    std::string m_apiKey;
};
