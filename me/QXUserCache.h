#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qx {
class ManagedObjectContext;
}

// What the settings call the user's cache: every file below the UserFolder (the position folders
// with their downloads, lists and cached menu) and below Documents/PublicTempFiles, the cached
// comment messages of the local store, and the download queue's lists. The settings file
// "Configuration" is not cache: it is never counted, and cleaning writes it back from memory.
//
// Class operations, on the main thread.
class QXUserCache {
public:
    static constexpr const char* publicTempFolder = "PublicTempFiles";
    static constexpr const char* configurationFileName = "Configuration";

    // The local store's context, which the application hands over at start-up; without one the
    // comment message cache is left alone.
    using ContextSource = std::function<std::shared_ptr<qx::ManagedObjectContext>()>;
    static void setManagedObjectContextSource(ContextSource);

    // The bytes of cache, 0 below 1024.
    static uint64_t cacheSize();
    // The size as the settings row shows it.
    static std::string cacheSizeText();

    // Deletes every cached comment message and saves the store.
    static void cleanDataBase();
    // Cleans everything above. The download queue stops and forgets its downloads first, so that no
    // running download writes into a folder after it was emptied; then the comment messages, the
    // UserFolder's contents and PublicTempFiles' contents go, and the settings are written back.
    // Answers false, having touched nothing, when the UserFolder is not a user's own folder two
    // levels below Documents (the session's names are missing, so the folder rules answer Documents
    // itself, or a step of it is a link): a cleaning then would delete every user's files.
    static bool clean();
    // Whether the folder lies exactly depth real folders (no links) below Documents.
    static bool isFolderBelowDocuments(const std::string& folder, size_t depth);
};
