#include "me/QXUserCache.h"

#include "attachments/QXFilesDownloadManage.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCoreDataStack.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXSessionFolders.h"
#include "net/QXSessionState.h"
#include "platform/base/FileSystem.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"

using namespace qx;

namespace {

QXUserCache::ContextSource& contextSource()
{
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
    uint64_t settings = FileSystem::fileSize(FileSystem::join(userFolder, configurationFileName)).value_or(0);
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

void QXUserCache::clean()
{
    if (QXFilesDownloadManage::isExitDownloadManager()) {
        auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
        queue->clearAllRquests();
        queue->clearAllFinished();
    }
    cleanDataBase();
    QXFilesManager::deleteAllForDocumentsDir(QXSessionFolders::userFolder());
    QXFilesManager::deleteAllForDocumentsDir(QXFilesManager::getDirectoryForDocuments(publicTempFolder));
    QXSessionState::shared().writeUserConfiguration();
}
