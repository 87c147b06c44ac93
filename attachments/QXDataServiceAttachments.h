#pragma once

#include "net/QXDataService.h"
#include "net/QXOutcome.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QXAttachmentsModel;

// The data service's operations on attachment files: a file through its cache in the position
// folder (voice files converted to WAV), and users' portraits, which are attachments too. They sit
// with the attachment record and the voice converter they need, a layer above the data service,
// and are called as QXDataServiceAttachments:: where the data service's other operations are
// QXDataService::.
//
// Class operations only, called on the main thread; every completion block runs on the main thread.
class QXDataServiceAttachments {
public:
    // Called with NO, deletes the cached file of the call that handed it out; with YES it does nothing.
    using CleanupBlock = std::function<void(bool keep)>;
    using DownloadProgressBlock = std::function<void(uint64_t received, uint64_t expected, const std::string& data)>;
    // The file's bytes with a succeeded outcome; none with the failure's outcome: a transport failure,
    // an answer that is no file (an error page), or failed when there was nothing to fetch, the
    // server gave no file address or the file was refused (a voice too long or not a voice).
    using DownloadDoneBlock = std::function<void(const std::optional<std::string>& data, const QXOutcome&, CleanupBlock cleanup)>;
    // A picture always comes. The outcome succeeded when it is the user's own portrait; otherwise it
    // says why not: the request's failure when the server could not be asked, else failed.
    using ImageDoneBlock = std::function<void(const qx::Image& image, const QXOutcome&)>;

    QXDataServiceAttachments() = delete;

    // The file of an attachment at a width (0 for the whole file): from the cache, or asked for and
    // downloaded, then stored. A failure calls finished(none, the failure, no clean-up).
    static void downloadFileWithAttachmentModel(const std::shared_ptr<QXAttachmentsModel>& attachment, int64_t imageWidth,
        DownloadProgressBlock downLoadProgressBlock, DownloadDoneBlock finishedBlock);
    // A voice message's file as WAV bytes, decided by what it holds rather than by its name: only an
    // AMR file ("#!AMR\n") of at most `maximumSeconds` converts; anything else, and a longer voice,
    // fails. The download is given up as soon as its declared length or its bytes pass what that
    // many seconds of AMR can take. Nothing is kept in the cache: the caller keeps the voice.
    static void downloadVoiceWithAttachmentModel(const std::shared_ptr<QXAttachmentsModel>& attachment, double maximumSeconds,
        DownloadDoneBlock finishedBlock);
    // The cache path of an attachment at a width, or none when there is no position folder.
    static std::optional<std::string> attachmentCachePath(const QXAttachmentsModel& attachment, int64_t imageWidth);
    // Always answers with a picture: the portrait (succeeded); "icon_image_failed" for a missing id
    // or a portrait that is no picture, or a text avatar of the name when the user has no portrait
    // or the server could not be asked (each with its failure).
    static void getUserPortraitImageWithUserName(const qx::Value& userName, const qx::Value& userId, double imageWidth,
        ImageDoneBlock finishedBlock);

private:
    // How a download is taken as a voice: converted from AMR to WAV, decided by its content or by its
    // name, and bounded in seconds (0: unbounded).
    struct VoiceRule {
        bool converts { false };
        bool byContent { false };
        double maximumSeconds { 0 };
    };
    static void fetch(const std::shared_ptr<QXAttachmentsModel>& attachment, int64_t imageWidth, const std::optional<std::string>& cachePath,
        VoiceRule, DownloadProgressBlock, DownloadDoneBlock);
};
