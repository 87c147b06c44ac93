/*
 * Keeps a dictionary of settings in memory and mirrors it to a property list on disk. The file is
 * read on the first access, not at construction; from then on reads are answered from memory, and
 * each accepted change rewrites the whole file. One recursive mutex per instance guards the values
 * and their flags, while a separate global mutex guards which instance is the standard one.
 */
#include "platform/base/UserDefaults.h"

#include "platform/base/Bundle.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/base/PropertyList.h"

namespace qx {

namespace {

std::mutex s_standardMutex;
std::unique_ptr<UserDefaults> s_standard;
// Instances replaced by a reset are kept alive: callers may still hold a reference to them.
std::vector<std::unique_ptr<UserDefaults>> s_retired;

} // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    std::lock_guard lock(s_standardMutex);
    if (!s_standard) {
        std::string identifier = Bundle::mainBundle().bundleIdentifier();
        if (identifier.empty())
            identifier = "com.chenglan.qxbpm";
        // The path is fixed when the instance is built, so another Library folder takes effect
        // only after a reset.
        std::string folder = FileSystem::join(FileSystem::libraryDirectory(), "Preferences");
        s_standard = std::make_unique<UserDefaults>(FileSystem::join(folder, identifier + ".plist"));
    }
    return *s_standard;
}

// A reference obtained earlier goes on working with the old instance and its old path.
void UserDefaults::resetStandardUserDefaults()
{
    std::lock_guard lock(s_standardMutex);
    if (s_standard)
        s_retired.push_back(std::move(s_standard));
}

UserDefaults::UserDefaults(std::string path)
    : m_path(std::move(path))
{
}

// Callers hold m_mutex.
void UserDefaults::loadIfNeeded() const
{
    if (m_loaded)
        return;
    // Set before the reading, so a missing or damaged file is not looked at again by this
    // instance.
    m_loaded = true;
    m_values = Value::dictionary();
    if (!FileSystem::exists(m_path))
        return;
    std::string error;
    Value stored = PropertyList::readFile(m_path, &error);
    if (stored.isDictionary())
        m_values = stored;
    else {
        // The damaged file is kept aside for a look; the next change writes a whole one.
        m_unreadable = true;
        FileSystem::setAside(m_path, "user defaults are unreadable and start empty: " + (error.empty() ? std::string("not a dictionary") : error));
    }
}

bool UserDefaults::wasUnreadable() const
{
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    return m_unreadable;
}

Value UserDefaults::object(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    return m_values.get(key);
}

std::string UserDefaults::string(std::string_view key) const
{
    Value value = object(key);
    return (value.isString() || value.isNumber()) ? value.stringValue() : std::string();
}

bool UserDefaults::boolValue(std::string_view key) const
{
    return object(key).boolValue();
}

int64_t UserDefaults::integer(std::string_view key) const
{
    return object(key).integerValue();
}

double UserDefaults::doubleValue(std::string_view key) const
{
    return object(key).doubleValue();
}

bool UserDefaults::set(std::string_view key, Value value)
{
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    std::string error;
    if (value.isNoneOrNull()) {
        m_values.remove(key);
    } else {
        // A value the file cannot hold is refused here; stored, it would make every later save fail.
        if (!PropertyList::toXML(Value::array({ value }), &error)) {
            Log::error("user defaults cannot store \"" + std::string(key) + "\": " + error);
            return false;
        }
        // Copies of a container share storage, so without the deep copy a later append by the
        // caller would change the defaults unsaved.
        m_values.set(key, value.deepCopy());
    }
    // Only a successful save clears this, so after a failed write the change waits in memory for
    // synchronize(). The result is still true: it says that the value was accepted, not that it
    // reached the disk.
    m_dirty = true;
    if (!save(&error))
        Log::error("cannot save user defaults: " + error);
    return true;
}

void UserDefaults::remove(std::string_view key)
{
    set(key, Value());
}

bool UserDefaults::synchronize(std::string* error)
{
    std::lock_guard lock(m_mutex);
    // The flag is raised only after a load, so this never writes values that were not read first.
    return !m_dirty || save(error);
}

Value UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    return m_values.deepCopy();
}

bool UserDefaults::save(std::string* error)
{
    std::string folder = FileSystem::deletingLastPathComponent(m_path);
    if (!folder.empty() && !FileSystem::createDirectories(folder, error))
        return false;
    if (!PropertyList::writeFile(m_path, m_values, error))
        return false;
    m_dirty = false;
    return true;
}

} // namespace qx
