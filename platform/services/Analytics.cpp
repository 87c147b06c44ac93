/*
 * Keeps an ordered in-memory list of usage calls and a set of online parameters, both guarded by
 * one mutex. Page and event calls go through record(), which drops them until start() has accepted
 * a key; settings and parameters can be changed before that. The mutex is not recursive, so a
 * method that holds it must not call another that locks it.
 */
#include "platform/services/Analytics.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"

namespace qx {

Analytics& Analytics::shared()
{
    // Never deleted, so calls made while other statics are being destroyed at exit still find a
    // live object.
    static Analytics* analytics = new Analytics;
    return *analytics;
}

void Analytics::start(const std::string& appKey)
{
    std::lock_guard lock(m_mutex);
    if (appKey.empty()) {
        Log::warning("analytics: not started, the application key is empty");
        return;
    }
    if (m_started)
        return;
    m_started = true;
    m_appKey = appKey;
    // Appended directly because record() would lock m_mutex a second time and deadlock.
    m_records.push_back({ Record::Kind::Start, appKey, Value() });
}

bool Analytics::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

std::string Analytics::appKey() const
{
    std::lock_guard lock(m_mutex);
    return m_appKey;
}

void Analytics::setAppVersion(const std::string& version)
{
    std::lock_guard lock(m_mutex);
    m_appVersion = version;
}

std::string Analytics::appVersion() const
{
    std::lock_guard lock(m_mutex);
    return m_appVersion;
}

void Analytics::setEncryptionEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_encryptionEnabled = enabled;
}

bool Analytics::isEncryptionEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_encryptionEnabled;
}

void Analytics::setSendsInBackground(bool sends)
{
    std::lock_guard lock(m_mutex);
    m_sendsInBackground = sends;
}

bool Analytics::sendsInBackground() const
{
    std::lock_guard lock(m_mutex);
    return m_sendsInBackground;
}

void Analytics::record(Record::Kind kind, const std::string& name, const Value& attributes)
{
    std::lock_guard lock(m_mutex);
    // Tested under the same lock as the append, so a reset() on another thread cannot fall between
    // the two.
    if (!m_started)
        return;
    // A deep copy: the caller's mutable dictionary may change after the event was taken.
    m_records.push_back({ kind, name, attributes.deepCopy() });
}

void Analytics::pageBegin(const std::string& pageName)
{
    record(Record::Kind::PageBegin, pageName, Value());
}

void Analytics::pageEnd(const std::string& pageName)
{
    record(Record::Kind::PageEnd, pageName, Value());
}

void Analytics::event(const std::string& eventName, const Value& attributes)
{
    record(Record::Kind::Event, eventName, attributes);
}

void Analytics::setOnlineParametersPath(std::string path)
{
    std::lock_guard lock(m_mutex);
    m_onlineParametersPath = std::move(path);
}

std::string Analytics::onlineParametersPath() const
{
    std::lock_guard lock(m_mutex);
    return m_onlineParametersPath;
}

bool Analytics::fetchOnlineParameters(std::string* error)
{
    // The getter locks and unlocks by itself, so this must come before the lock below; the file is
    // then read and parsed without blocking other callers.
    std::string path = onlineParametersPath();
    // Returns false so that each failing step can leave in one statement; on success *error is
    // left untouched.
    auto fail = [&](std::string reason) {
        Log::warning("analytics: online parameters kept: " + reason);
        if (error)
            *error = std::move(reason);
        return false;
    };
    if (path.empty())
        return fail("no parameters file is set");
    std::string readError;
    auto text = FileSystem::read(path, &readError);
    if (!text)
        return fail(path + ": " + readError);
    std::string parseError;
    Value parameters = Value::fromJSON(*text, &parseError);
    if (parameters.isNone())
        return fail(path + ": " + parseError);
    if (!parameters.isDictionary())
        return fail(path + ": not a JSON object");
    // The set is replaced whole, not merged: with a and b held, a file that has only a leaves b
    // missing.
    std::lock_guard lock(m_mutex);
    m_onlineParameters = parameters;
    return true;
}

void Analytics::setOnlineParameters(const Value& dictionary)
{
    std::lock_guard lock(m_mutex);
    // Falls back to an empty dictionary, so the member stays a dictionary for the lookup in
    // onlineParameter().
    m_onlineParameters = dictionary.isDictionary() ? dictionary.deepCopy() : Value::dictionary();
}

Value Analytics::onlineParameter(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    Value value = m_onlineParameters.get(key);
    if (value.isNoneOrNull())
        return Value();
    // Texts leave before toJSON(), which would put quotes around them.
    if (value.isString())
        return value;
    return Value(value.toJSON());
}

std::vector<Analytics::Record> Analytics::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

std::vector<std::string> Analytics::names(Record::Kind kind) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (auto& record : m_records) {
        if (record.kind == kind)
            names.push_back(record.name);
    }
    return names;
}

void Analytics::clearRecords()
{
    std::lock_guard lock(m_mutex);
    // m_started stays set, so recording goes on, but the list no longer holds the Start record.
    m_records.clear();
}

void Analytics::reset()
{
    std::lock_guard lock(m_mutex);
    // With this cleared, start() accepts a new key again.
    m_started = false;
    m_appKey.clear();
    m_appVersion.clear();
    m_encryptionEnabled = false;
    m_sendsInBackground = false;
    m_onlineParametersPath.clear();
    m_onlineParameters = Value::dictionary();
    m_records.clear();
}

} // namespace qx
