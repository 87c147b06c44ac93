#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The local files of comment messages, all in the "Attachments" folder of the position folder:
//
// - a message being sent keeps its picture as "<fileId>.JPG", the picture's thumbnail as
//   "@300w<fileId>.JPG" and its voice as "<fileId>.wav", directly in the folder;
// - a stored message's files lie in "<formTplId>/<formInstanceId>/" below it: "<fileId>.JPG",
//   "@<2 × width>w<fileId>.JPG" for a picture at a width, and "<fileId>.wav"; the download cache
//   puts them there too, so a sent file moved there after its save is never downloaded again.
//
// Every id taken from the server stays one path component, so no record can name a file outside
// the folder. Each path is none while the session has no position folder.
class CommentMessageFiles {
public:
    CommentMessageFiles() = delete;

    static std::optional<std::string> attachmentsFolder();

    static std::optional<std::string> sendingImagePath(const std::string& fileId, int64_t width = 0);
    static std::optional<std::string> sendingThumbnailPath(const std::string& fileId) { return sendingImagePath(fileId, 150); }
    static std::optional<std::string> sendingVoicePath(const std::string& fileId);

    // The folders are created on demand.
    static std::optional<std::string> storedImagePath(const std::string& formTplId, const std::string& formInstanceId,
        const std::string& fileId, int64_t width = 0);
    static std::optional<std::string> storedVoicePath(const std::string& formTplId, const std::string& formInstanceId,
        const std::string& fileId);

    // "@<2 × width>w" before a picture's name at a width; nothing for the whole picture.
    static std::string widthPrefix(int64_t width);
};
