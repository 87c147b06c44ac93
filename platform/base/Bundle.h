#pragma once

#include "platform/base/Value.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace qx {

// The app's bundle: its resources folder, the facts of its Info.plist and its localized strings.
//
// The resources folder is the QX_RESOURCES variable when set, else the repository's resources/
// folder; the app or a test may set another. Resources that the build makes (the region tree) are
// looked up last, in the build's resources folder (QX_GENERATED_RESOURCES names another). Localized
// strings come from
// <resources>/zh-Hans.lproj/<table>.plist, a dictionary of key to text.
class Bundle {
public:
    static Bundle& mainBundle();

    std::string resourcePath() const;
    // Also forgets the Info.plist and the strings read from the old folder.
    void setResourcePath(std::string);
    std::string generatedResourcePath() const;
    void setGeneratedResourcePath(std::string);

    Value infoDictionary() const;
    Value objectForInfoDictionaryKey(std::string_view key) const { return infoDictionary().get(key); }
    // "CFBundleShortVersionString", "CFBundleVersion" and "CFBundleIdentifier".
    std::string version() const;
    std::string buildVersion() const;
    std::string bundleIdentifier() const;

    // The path of the resource "<name>.<type>" (type may be empty, or already part of the name)
    // in the subfolder, looked up in the resources folder, the localization's folder and the
    // generated resources folder, in this order; the empty text when there is none.
    std::string pathForResource(std::string_view name, std::string_view type, std::string_view subfolder = {}) const;

    // The localized text of the key in the table. A missing key gives the fallback when one is
    // given and the key itself otherwise, so a missing text shows up without breaking the screen.
    std::string localizedString(std::string_view key, std::string_view fallback = {}, std::string_view table = "Localizable") const;

    // The localization folder's language, "zh-Hans".
    std::string localization() const;

private:
    Bundle();
    Value tableNamed(std::string_view table) const;

    mutable std::mutex m_mutex;
    std::string m_resourcePath;
    std::string m_generatedResourcePath;
    mutable Value m_info;
    mutable std::map<std::string, Value, std::less<>> m_tables;
};

// The text of the key in the main bundle's Localizable table.
inline std::string localizedString(std::string_view key)
{
    return Bundle::mainBundle().localizedString(key);
}

} // namespace qx
