#pragma once

#include <memory>
#include <string>

class BMKGeneralDelegate;

// Starts the Baidu kit with the application's key. It records what it was given, and tells the
// general delegate on the run loop that the network is reachable and whether the key was well
// formed (24 letters and digits).
class BMKMapManager : public std::enable_shared_from_this<BMKMapManager> {
public:
    static constexpr int permissionKeyError = 101;

    // start:generalDelegate: — NO for an empty key.
    bool start(const std::string& key, std::weak_ptr<BMKGeneralDelegate> generalDelegate);
    bool stop();

    const std::string& key() const { return m_key; }
    bool isStarted() const { return m_started; }
    int startCount() const { return m_startCount; }
    std::shared_ptr<BMKGeneralDelegate> generalDelegate() const { return m_generalDelegate.lock(); }

    static bool isWellFormedKey(const std::string&);

private:
    std::string m_key;
    std::weak_ptr<BMKGeneralDelegate> m_generalDelegate;
    bool m_started { false };
    int m_startCount { 0 };
};
