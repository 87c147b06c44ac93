// The attachment operations of the data service: attachment files through their cache in the
// position folder. Users' portraits, which are decoded, are in QXDataServiceAttachmentsPortraits.cpp.

#include "attachments/QXDataServiceAttachments.h"

#include "attachments/AmrWavConverter.h"
#include "attachments/QXAttachmentFileNames.h"
#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXDownloadQueueStore.h"
#include "foundation/QXBaseModel.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXDataService.h"
#include "foundation/QXFilesManager.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/net/HTTPRequest.h"
#include "platform/gfx/Geometry.h"

#include <span>

using qx::Value;

namespace {

bool endsWithAmr(std::string_view name)
{
    return name.size() >= 4 && name.substr(name.size() - 4) == ".amr";
}

std::string textOf(const Value& value)
{
    return value.isNoneOrNull() ? value.description() : value.stringValue();
}

// The size mark of a scaled picture, "@<pixels>w": the server's parameter and the cached file's
// prefix. Appended piece by piece: g++ 12 at -O3 warns falsely about the overlap of a concatenation.
std::string widthPrefix(int64_t imageWidth)
{
    std::string prefix = "@";
    prefix += std::to_string(2 * imageWidth);
    prefix += 'w';
    return prefix;
}

// One download: the body as it arrives, the expected total, and whether the caller has heard.
struct PendingDownload {
    std::string buffer;
    uint64_t total { 0 };
    bool finished { false };
    bool tooLarge { false };
    std::weak_ptr<qx::HTTPRequest> request;
};

std::span<const uint8_t> bytesOf(const std::string& data)
{
    return { reinterpret_cast<const uint8_t*>(data.data()), data.size() };
}

} // namespace

std::optional<std::string> QXDataServiceAttachments::attachmentCachePath(const QXAttachmentsModel& attachment, int64_t imageWidth)
{
    std::string positionFolder = QXSessionState::shared().positionFolder();
    if (positionFolder.empty())
        return std::nullopt;
    auto attachmentsFolder = QXFilesManager::createDirectory(qx::FileSystem::join(positionFolder, "Attachments"));
    if (!attachmentsFolder)
        return std::nullopt;

    // The file lies where the download queue puts the attachment's, under the attachment's own name
    // (two pictures of one name are two files); a scaled copy's name starts with its width.
    std::string fileName = QXAttachmentFileNames::name(attachment);
    if (imageWidth)
        fileName.insert(0, widthPrefix(imageWidth));
    // Voice files are kept as the WAV audio they are converted to.
    if (endsWithAmr(fileName))
        fileName.replace(fileName.size() - 4, 4, ".wav");
    // Each server text stays one folder or file name, so no id or name can lead out of the cache.
    std::string name = QXDownloadQueueStore::attachmentSubpath(attachment.formId(), attachment.instanceId(), Value(fileName));
    return QXFilesManager::getPathForDocuments(name, attachmentsFolder);
}

void QXDataServiceAttachments::downloadFileWithAttachmentModel(const std::shared_ptr<QXAttachmentsModel>& attachment,
    int64_t imageWidth, DownloadProgressBlock downLoadProgressBlock, DownloadDoneBlock finishedBlock)
{
    auto path = attachment ? attachmentCachePath(*attachment, imageWidth) : std::nullopt;
    bool convertsVoice = attachment && endsWithAmr(textOf(attachment->fileName()));
    fetch(attachment, imageWidth, path, convertsVoice ? VoiceRule { true, false, 0 } : VoiceRule {}, std::move(downLoadProgressBlock),
        std::move(finishedBlock));
}

void QXDataServiceAttachments::downloadVoiceWithAttachmentModel(const std::shared_ptr<QXAttachmentsModel>& attachment, double maximumSeconds,
    DownloadDoneBlock finishedBlock)
{
    fetch(attachment, 0, std::nullopt, VoiceRule { true, true, maximumSeconds }, nullptr, std::move(finishedBlock));
}

void QXDataServiceAttachments::fetch(const std::shared_ptr<QXAttachmentsModel>& attachment, int64_t imageWidth,
    const std::optional<std::string>& path, VoiceRule voice, DownloadProgressBlock downLoadProgressBlock, DownloadDoneBlock finishedBlock)
{
    if (!attachment) {
        if (finishedBlock)
            finishedBlock(std::nullopt, QXOutcome::failed(), nullptr);
        return;
    }
    CleanupBlock cleanup = [path](bool keep) {
        if (!keep && path)
            QXFilesManager::deleteFile(*path);
    };

    if (path && qx::FileSystem::exists(*path)) {
        if (auto contents = qx::FileSystem::read(*path)) {
            if (finishedBlock)
                finishedBlock(contents, QXOutcome::succeeded(), cleanup);
            return;
        }
    }

    Value params = Value::dictionary({ { "action", "downloadFileAttachments" }, { "formTplId", attachment->formId() },
        { "fileId", attachment->remoteFileName() } });
    if (imageWidth)
        params.set("p", widthPrefix(imageWidth));

    auto state = std::make_shared<PendingDownload>();
    // A voice of a bounded length cannot be longer than this many bytes of AMR: a larger answer is
    // given up as soon as it says so or passes it.
    uint64_t largestVoice = voice.maximumSeconds > 0 ? AmrWavConverter::largestAmrBytes(voice.maximumSeconds) : 0;
    auto fail = [state, finishedBlock](const QXOutcome& outcome) {
        if (state->finished)
            return;
        state->finished = true;
        state->buffer.clear();
        if (finishedBlock)
            finishedBlock(std::nullopt, outcome, nullptr);
    };

    QXInternetConnecter::redirectRequestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        [=](const qx::HTTPHeaders& headers, const QXOutcome& redirectOutcome) {
            if (!redirectOutcome.success()) {
                fail(redirectOutcome);
                return;
            }
            std::string location = headers.get("Location");
            if (location.empty()) {
                fail(QXOutcome::failed());
                return;
            }
            state->request = QXInternetConnecter::downloadFileWithUrl(
                location,
                [state, largestVoice, fail](const qx::HTTPHeaders& fileHeaders) {
                    std::string length = fileHeaders.get("Content-Length");
                    state->total = length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
                    if (largestVoice && state->total > largestVoice) {
                        state->tooLarge = true;
                        if (auto request = state->request.lock())
                            request->cancel();
                        fail(QXOutcome::failed());
                    }
                },
                [state, downLoadProgressBlock, largestVoice, fail](std::string_view chunk) {
                    if (state->tooLarge || (largestVoice && state->buffer.size() + chunk.size() > largestVoice)) {
                        state->tooLarge = true;
                        if (auto request = state->request.lock())
                            request->cancel();
                        fail(QXOutcome::failed());
                        return;
                    }
                    state->buffer.append(chunk);
                    if (downLoadProgressBlock)
                        downLoadProgressBlock(state->buffer.size(), state->total, state->buffer);
                },
                [=](const QXInternetConnecter::Request& request, const QXOutcome& outcome) {
                    if (!outcome.success()) {
                        fail(outcome);
                        return;
                    }
                    // An error page is no file: it is neither stored nor handed out as one.
                    int status = request->responseStatusCode();
                    if (status < 200 || status >= 300) {
                        fail(QXOutcome::unreadableAnswer(status));
                        return;
                    }
                    if (state->finished)
                        return;
                    std::string data = std::move(state->buffer);
                    if (voice.converts) {
                        // A voice file that does not convert is no message to play: it goes the way
                        // of any other failed download instead of being kept as an empty recording.
                        // A voice message is decided by what it holds, never by its name.
                        std::string error;
                        auto wav = voice.byContent && !AmrWavConverter::isAmr(bytesOf(data))
                            ? std::nullopt
                            : AmrWavConverter::amrToWav(bytesOf(data), &error, voice.maximumSeconds);
                        if (!wav) {
                            qx::Log::warning("QXDataServiceAttachments: a voice file was refused: " + (error.empty() ? std::string("it is not AMR") : error));
                            fail(QXOutcome::failed());
                            return;
                        }
                        data.assign(wav->begin(), wav->end());
                    }
                    state->finished = true;
                    if (path)
                        qx::FileSystem::writeAtomically(*path, data);
                    if (finishedBlock)
                        finishedBlock(data, QXOutcome::succeeded(), cleanup);
                });
        });
}
