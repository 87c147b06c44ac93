#pragma once

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qx {

// Small settings kept between runs: a dictionary persisted as a property list.
//
// The standard defaults live in Library/Preferences/<bundle identifier>.plist. Every change is
// written out at once (atomically), so nothing set is lost if the app is killed; synchronize()
// retries a write that failed and reports whether the file now holds every change.
class UserDefaults {
public:
    static UserDefaults& standardUserDefaults();
    // Drops the standard defaults held in memory, so the next use reads them again from the
    // current Library folder (tests that change the folder).
    static void resetStandardUserDefaults();

    explicit UserDefaults(std::string path);

    const std::string& path() const { return m_path; }

    // The stored value, or none.
    Value object(std::string_view key) const;
    // A text, or a number in its printed form; the empty text otherwise.
    std::string string(std::string_view key) const;
    // Numbers and texts read as the value readers make them; false, 0 or 0.0 when absent.
    bool boolValue(std::string_view key) const;
    int64_t integer(std::string_view key) const;
    double doubleValue(std::string_view key) const;

    // Setting none or null removes the key. A value that a property list cannot carry (a null
    // inside an array, a text with control characters) is refused with false and stores nothing.
    bool set(std::string_view key, Value);
    void remove(std::string_view key);
    bool synchronize(std::string* error = nullptr);

    // Everything stored, as a copy.
    Value dictionaryRepresentation() const;
    // Whether a file was there but could not be read. The defaults then start empty, and the next
    // change replaces the file; a caller must not take the empty defaults for a first start.
    bool wasUnreadable() const;

private:
    void loadIfNeeded() const;
    bool save(std::string* error);

    std::string m_path;
    mutable std::recursive_mutex m_mutex;
    mutable bool m_loaded { false };
    mutable bool m_unreadable { false };
    mutable Value m_values;
    bool m_dirty { false };
};

} // namespace qx
