#pragma once

#include "platform/base/Value.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// The stand-in for the usage-analytics kit: it is started with an application key and the
// application version, hears page begins and ends and events with attributes, and serves online
// parameters. Nothing leaves the device: every call is recorded, in order, for tests and for the
// development tools, and the online parameters come from a JSON file whose path is settable.
//
// Calls made before the kit is started are dropped, as the real kit would lose them, so a test sees
// when a screen reported itself too early.
class Analytics {
public:
    struct Record {
        enum class Kind {
            Start,
            PageBegin,
            PageEnd,
            Event,
        };
        Kind kind;
        // The application key, the page name or the event name.
        std::string name;
        // The attributes of an event (a dictionary of texts), none otherwise.
        Value attributes;
    };

    static Analytics& shared();

    // An empty key starts nothing. Starting again keeps the first key.
    void start(const std::string& appKey);
    bool isStarted() const;
    std::string appKey() const;
    void setAppVersion(const std::string&);
    std::string appVersion() const;
    void setEncryptionEnabled(bool);
    bool isEncryptionEnabled() const;
    void setSendsInBackground(bool);
    bool sendsInBackground() const;

    void pageBegin(const std::string& pageName);
    void pageEnd(const std::string& pageName);
    void event(const std::string& eventName, const Value& attributes = Value());

    // Online parameters. fetchOnlineParameters() reads the JSON object in the parameters file and
    // replaces the parameters with its members; a missing or unreadable file keeps those held and
    // answers why. Works before start() too, as the app asks for them right after starting.
    void setOnlineParametersPath(std::string);
    std::string onlineParametersPath() const;
    bool fetchOnlineParameters(std::string* error = nullptr);
    // Replaces the parameters directly (tests and hosts); a non-dictionary clears them.
    void setOnlineParameters(const Value& dictionary);
    // A parameter as text: texts as they are, numbers and booleans in their JSON form ("4", "true"),
    // lists and maps as JSON; none when the parameter is missing or null.
    Value onlineParameter(std::string_view key) const;

    std::vector<Record> records() const;
    // The names of the recorded page begins, page ends or events, in order.
    std::vector<std::string> names(Record::Kind) const;
    void clearRecords();
    // Back to the state of a new process, the parameters path included.
    void reset();

private:
    Analytics() = default;
    void record(Record::Kind, const std::string& name, const Value& attributes);

    mutable std::mutex m_mutex;
    bool m_started { false };
    std::string m_appKey;
    std::string m_appVersion;
    bool m_encryptionEnabled { false };
    bool m_sendsInBackground { false };
    std::string m_onlineParametersPath;
    Value m_onlineParameters { Value::dictionary() };
    std::vector<Record> m_records;
};

} // namespace qx
