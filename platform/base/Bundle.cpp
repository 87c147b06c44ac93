/*
 * Finds the program's resources and reads its property lists: Info.plist for the version values
 * and one table of strings for each name asked for. Both are read on first need and kept until the
 * resource path changes, with one mutex guarding the paths and the caches. Files are looked for in
 * the resource folder, then its localized folder, then the generated one. Missing data is answered
 * with empty values or the key, not with an error.
 */
#include "platform/base/Bundle.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/base/PropertyList.h"

#include <cstdlib>

#ifndef QX_DEFAULT_RESOURCES_DIR
#define QX_DEFAULT_RESOURCES_DIR "resources"
#endif
#ifndef QX_GENERATED_RESOURCES_DIR
#define QX_GENERATED_RESOURCES_DIR "resources"
#endif

namespace qx {

namespace {

const char* const s_localization = "zh-Hans";

Value readDictionary(const std::string& path)
{
    // A missing file is normal and passes silently; one that exists but cannot be used is logged.
    // Either way the caller gets a dictionary.
    if (!FileSystem::exists(path))
        return Value::dictionary();
    std::string error;
    Value value = PropertyList::readFile(path, &error);
    if (value.isDictionary())
        return value;
    Log::error("cannot read " + path + ": " + (error.empty() ? std::string("it is not a dictionary") : error));
    return Value::dictionary();
}

// Compares whole components, so "a/../b" climbs out but "a..b" does not.
bool climbsOut(std::string_view path)
{
    size_t start = 0;
    // start may equal the size, as after the slash of "img/"; the last component is then empty and
    // the loop ends.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view component = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (component == "..")
            return true;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return false;
}

} // namespace

Bundle& Bundle::mainBundle()
{
    // Never deleted, so it can still be used while other static objects are destroyed at exit.
    static Bundle* bundle = new Bundle;
    return *bundle;
}

Bundle::Bundle()
{
    const char* fromEnvironment = getenv("QX_RESOURCES");
    // A variable that is set but empty counts as not set.
    m_resourcePath = (fromEnvironment && *fromEnvironment) ? fromEnvironment : QX_DEFAULT_RESOURCES_DIR;
    const char* generated = getenv("QX_GENERATED_RESOURCES");
    m_generatedResourcePath = (generated && *generated) ? generated : QX_GENERATED_RESOURCES_DIR;
}

std::string Bundle::generatedResourcePath() const
{
    std::lock_guard lock(m_mutex);
    return m_generatedResourcePath;
}

void Bundle::setGeneratedResourcePath(std::string path)
{
    std::lock_guard lock(m_mutex);
    // The caches stay, since neither Info.plist nor the tables are read from this folder.
    m_generatedResourcePath = std::move(path);
}

std::string Bundle::resourcePath() const
{
    std::lock_guard lock(m_mutex);
    return m_resourcePath;
}

void Bundle::setResourcePath(std::string path)
{
    std::lock_guard lock(m_mutex);
    m_resourcePath = std::move(path);
    // Both caches came from the old folder; without this reset its values would go on being
    // served.
    m_info = Value();
    m_tables.clear();
}

std::string Bundle::localization() const
{
    return s_localization;
}

Value Bundle::infoDictionary() const
{
    std::lock_guard lock(m_mutex);
    // A failed read leaves an empty dictionary, not None, so it is not tried or logged again until
    // setResourcePath().
    if (m_info.isNone())
        m_info = readDictionary(FileSystem::join(m_resourcePath, "Info.plist"));
    return m_info;
}

std::string Bundle::version() const
{
    return objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
}

std::string Bundle::buildVersion() const
{
    return objectForInfoDictionaryKey("CFBundleVersion").stringValue();
}

std::string Bundle::bundleIdentifier() const
{
    return objectForInfoDictionaryKey("CFBundleIdentifier").stringValue();
}

std::string Bundle::pathForResource(std::string_view name, std::string_view type, std::string_view subfolder) const
{
    if (name.empty())
        return {};
    std::string file(name);
    if (!type.empty()) {
        std::string suffix(1, '.');
        suffix.append(type);
        // With type "png", "icon" becomes "icon.png" and "icon.png" stays as it is. The comparison
        // is case-sensitive, so "icon.PNG" becomes "icon.PNG.png".
        if (file.size() < suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            file += suffix;
    }
    // Names come from callers and data; a name that climbs out of the bundle is not a resource.
    if (climbsOut(file) || climbsOut(subfolder))
        return {};
    // The paths are copied through the locking getters, so the mutex is not held during the disk
    // lookups.
    std::string root = resourcePath();
    std::string localized = FileSystem::join(root, std::string(s_localization) + ".lproj");
    // The first match wins: a file in the root hides one of the same name in the localized or
    // generated folder.
    for (const std::string& folder : { root, localized, generatedResourcePath() }) {
        std::string path = FileSystem::join(FileSystem::join(folder, subfolder), file);
        if (FileSystem::exists(path))
            return path;
    }
    return {};
}

Value Bundle::tableNamed(std::string_view table) const
{
    // Held while the file is read too, so two threads asking for the same new table read it once.
    std::lock_guard lock(m_mutex);
    auto found = m_tables.find(table);
    if (found != m_tables.end())
        return found->second;
    std::string path = FileSystem::join(FileSystem::join(m_resourcePath, std::string(s_localization) + ".lproj"), std::string(table) + ".plist");
    Value strings = readDictionary(path);
    // A missing table is kept as an empty dictionary, so a file added later is not noticed until
    // the resource path is set again.
    m_tables.emplace(std::string(table), strings);
    return strings;
}

std::string Bundle::localizedString(std::string_view key, std::string_view fallback, std::string_view table) const
{
    Value text = tableNamed(table.empty() ? std::string_view("Localizable") : table).get(key);
    if (text.isString())
        return text.asString();
    // An entry that is absent or not a string gives the fallback, and without a fallback the key
    // itself.
    return std::string(fallback.empty() ? key : fallback);
}

} // namespace qx
