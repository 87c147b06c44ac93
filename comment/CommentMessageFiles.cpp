/*
 * Works out where the pictures and voices of comment messages lie on the device.
 * attachmentsFolder() derives the root from the session's position folder at each call, so the
 * paths follow a change of position. Files of a message being sent go directly into that root,
 * while storedPath() puts those of a stored message two folders deeper. Both picture paths build
 * their file name with widthPrefix(), so one id and width give the same name in either place. An
 * empty id or a lacking folder gives no path, and a path that is given does not mean that its file
 * exists.
 */
#include "comment/CommentMessageFiles.h"

#include "foundation/QXFilesManager.h"
#include "net/QXSessionState.h"
#include "platform/base/FileSystem.h"

namespace {

// Each part is cleaned by itself before the joining, so the two slashes added here are the
// separators between folders and file.
std::optional<std::string> storedPath(const std::string& formTplId, const std::string& formInstanceId, const std::string& fileName)
{
    auto folder = CommentMessageFiles::attachmentsFolder();
    if (!folder || formTplId.empty() || formInstanceId.empty())
        return std::nullopt;
    std::string name = QXFilesManager::safePathComponent(formTplId) + "/" + QXFilesManager::safePathComponent(formInstanceId) + "/"
        + QXFilesManager::safePathComponent(fileName);
    return QXFilesManager::getPathForDocuments(name, folder);
}

} // namespace

std::optional<std::string> CommentMessageFiles::attachmentsFolder()
{
    std::string positionFolder = QXSessionState::shared().positionFolder();
    if (positionFolder.empty())
        return std::nullopt;
    return QXFilesManager::createDirectory(qx::FileSystem::join(positionFolder, "Attachments"));
}

std::string CommentMessageFiles::widthPrefix(int64_t width)
{
    if (!width)
        return {};
    // Appended piece by piece: "@" + a temporary inserts at its front, where g++ 12 at -O3 reports
    // an overlapping copy that its inlining makes up (-Wrestrict).
    std::string prefix = "@";
    // Width 150 gives "@300w", so the id "a1" ends up as "@300wa1.JPG".
    prefix.append(std::to_string(width * 2)).append("w");
    return prefix;
}

std::optional<std::string> CommentMessageFiles::sendingImagePath(const std::string& fileId, int64_t width)
{
    auto folder = attachmentsFolder();
    if (!folder || fileId.empty())
        return std::nullopt;
    // Prefix and extension are joined to the id first, so the complete file name is cleaned as one
    // component.
    return qx::FileSystem::join(*folder, QXFilesManager::safePathComponent(widthPrefix(width) + fileId + ".JPG"));
}

std::optional<std::string> CommentMessageFiles::sendingVoicePath(const std::string& fileId)
{
    auto folder = attachmentsFolder();
    if (!folder || fileId.empty())
        return std::nullopt;
    return qx::FileSystem::join(*folder, QXFilesManager::safePathComponent(fileId + ".wav"));
}

std::optional<std::string> CommentMessageFiles::storedImagePath(const std::string& formTplId, const std::string& formInstanceId,
    const std::string& fileId, int64_t width)
{
    if (fileId.empty())
        return std::nullopt;
    return storedPath(formTplId, formInstanceId, widthPrefix(width) + fileId + ".JPG");
}

std::optional<std::string> CommentMessageFiles::storedVoicePath(const std::string& formTplId, const std::string& formInstanceId,
    const std::string& fileId)
{
    if (fileId.empty())
        return std::nullopt;
    return storedPath(formTplId, formInstanceId, fileId + ".wav");
}
