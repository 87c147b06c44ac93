/*
 * Keeps the tenant, user, unit and position names of the session and derives folder paths from
 * them. The names are shared and guarded by a mutex; until they are set, and after a clear, they
 * are empty and no position folder is given.
 */
#include "foundation/QXSessionFolders.h"

#include "foundation/QXFilesManager.h"
#include "platform/base/FileSystem.h"

#include <mutex>

using qx::Value;

namespace {

struct Names {
    Value tenant;
    Value user;
    Value unit;
    Value position;
};

std::mutex s_mutex;
Names s_names;

Names currentNames()
{
    // Returns a copy so that the lock is released before any folder work. The mutex is not
    // recursive, and positionFolder comes here again through userFolder.
    std::lock_guard lock(s_mutex);
    return s_names;
}

// A present name as one escaped folder name; a missing one as "(null)", which the rules refuse.
std::string component(const Value& name)
{
    if (name.isNoneOrNull())
        return name.description();
    return QXFilesManager::safePathComponent(name.stringValue());
}

} // namespace

void QXSessionFolders::setNames(Value tenantLoginName, Value userLoginName, Value ouName, Value currentPositionName)
{
    std::lock_guard lock(s_mutex);
    // All four names change under one lock, so a reader's copy never mixes two sessions.
    s_names = { std::move(tenantLoginName), std::move(userLoginName), std::move(ouName), std::move(currentPositionName) };
}

void QXSessionFolders::clear()
{
    std::lock_guard lock(s_mutex);
    s_names = {};
}

std::string QXSessionFolders::userFolder()
{
    Names names = currentNames();
    // Each name is escaped separately, which leaves the slash between them as the only separator
    // added here.
    return QXFilesManager::getDirectoryForDocuments(component(names.tenant) + "/" + component(names.user));
}

std::optional<std::string> QXSessionFolders::positionFolder()
{
    Names names = currentNames();
    std::string folderName = component(names.unit) + "-" + component(names.position);
    // A missing unit or position must refuse the folder even though "-" joins the two names.
    if (names.unit.isNoneOrNull() || names.position.isNoneOrNull())
        return std::nullopt;
    // Unit "Sales" and position "Clerk" give the folder "Sales-Clerk" inside the user's folder.
    return QXFilesManager::createDirectory(qx::FileSystem::join(userFolder(), folderName));
}

std::optional<std::string> QXSessionFolders::positionSubfolder(std::string_view name)
{
    auto folder = positionFolder();
    if (!folder)
        return std::nullopt;
    return QXFilesManager::createDirectory(qx::FileSystem::join(*folder, name));
}
