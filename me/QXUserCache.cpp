/*
 * Measures and empties a user's cache on disk and in the local store. Sizing and cleaning both
 * take the user folder from the session's names, but cleaning first walks down to it step by step
 * and gives up unless the path holds. The store is reached through a replaceable function, which
 * has to be set before a cleaning if comment messages are to go as well.
 */
#include "me/QXUserCache.h"

#include "attachments/QXFilesDownloadManage.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCoreDataStack.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXSessionFolders.h"
#include "net/QXSessionState.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"

#include <filesystem>

using namespace qx;

namespace {

QXUserCache::ContextSource& contextSource()
{
    // Built on first use and empty until the setter runs, so it is tested before it is called.
    static QXUserCache::ContextSource source;
    return source;
}

} // namespace

void QXUserCache::setManagedObjectContextSource(ContextSource source)
{
    contextSource() = std::move(source);
}

uint64_t QXUserCache::cacheSize()
{
    std::string userFolder = QXSessionFolders::userFolder();
    uint64_t total = FileSystem::directorySize(userFolder)
        + FileSystem::directorySize(QXFilesManager::getDirectoryForDocuments(publicTempFolder));
    // The settings lie in the UserFolder and were counted with it; a missing file takes off
    // nothing. A sum of 5000 with 200 of settings gives 4800, while 1200 leaves 1000 and so 0.
    uint64_t settings = FileSystem::fileSize(FileSystem::join(userFolder, configurationFileName)).value_or(0);
    // The numbers are unsigned: without the test, settings larger than the measured sum would wrap
    // round to a huge size.
    total = total > settings ? total - settings : 0;
    return total < 1024 ? 0 : total;
}

std::string QXUserCache::cacheSizeText()
{
    return QXCommonUtil::getFileSizeString(Value(std::to_string(cacheSize())));
}

void QXUserCache::cleanDataBase()
{
    auto context = contextSource() ? contextSource()() : nullptr;
    if (!context)
        return;
    FetchRequest request;
    request.entityName = QXCoreDataStack::commentMessageEntityName;
    for (auto& message : context->executeFetchRequest(request))
        context->deleteObject(message);
    context->save();
}

bool QXUserCache::isFolderBelowDocuments(const std::string& folder, size_t depth)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Documents itself may be reached through a link (a temporary folder); what lies below it may not.
    fs::path documents = fs::path(FileSystem::documentsDirectory()).lexically_normal();
    if (!documents.has_filename())
        documents = documents.parent_path();
    if (documents.empty() || folder.empty())
        return false;
    fs::path path(folder);
    // Every step from Documents down to the folder is a real folder, none a link to somewhere else.
    fs::path relative = path.lexically_normal().lexically_relative(documents);
    if (relative.empty() || relative.is_absolute())
        return false;
    size_t steps = 0;
    fs::path walked = documents;
    // For depth 2, A/B walks Documents/A and then Documents/A/B. Documents itself comes out as "."
    // and is refused.
    for (auto& part : relative) {
        if (part.empty())
            continue;
        std::string name = part.string();
        if (name == "." || name == ".." || name == "(null)")
            return false;
        walked /= part;
        // The status is that of a link, not of its target, and a step that does not exist is no
        // directory, so a folder not yet created is refused too.
        if (fs::is_symlink(fs::symlink_status(walked, error)) || !fs::is_directory(fs::symlink_status(walked, error)))
            return false;
        ++steps;
    }
    return steps == depth;
}

bool QXUserCache::clean()
{
    // The session's names make the UserFolder; without them the folder rules answer Documents
    // itself, which holds every user's files. Cleaning is then refused before anything stops.
    std::string userFolder = QXSessionFolders::userFolder();
    if (!isFolderBelowDocuments(userFolder, 2)) {
        Log::error("cache cleaning refused: \"" + userFolder + "\" is not a user's own folder below Documents");
        return false;
    }
    if (QXFilesDownloadManage::isExitDownloadManager()) {
        auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
        queue->clearAllRquests();
        queue->clearAllFinished();
    }
    cleanDataBase();
    QXFilesManager::deleteAllForDocumentsDir(userFolder);
    std::string publicFolder = QXFilesManager::getDirectoryForDocuments(publicTempFolder);
    // A missing or linked public folder is passed over, and the cleaning still counts as done.
    if (isFolderBelowDocuments(publicFolder, 1))
        QXFilesManager::deleteAllForDocumentsDir(publicFolder);
    QXSessionState::shared().writeUserConfiguration();
    return true;
}
