/*
 * Fills a stored comment message from a report row and fetches its portrait, picture or voice.
 * initWithData() stores the attributes, among them the form ids that the file paths and downloads
 * need later. getFileForWidth() looks for a local copy first; otherwise
 * downloadFileWithFieldName() asks for the record's attachment list and loads the first entry. The
 * results of pictures and voices end in finishFileRequest(). Portrait and file each have one
 * running flag and one waiting block, so at most one request of either sort runs per message and
 * the latest caller gets the answer.
 */
#include "comment/QXCommentMessage.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXDataServiceAttachments.h"
#include "comment/CommentMessageFiles.h"
#include "comment/CommentPictures.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCoreDataStack.h"
#include "net/QXDataService.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/store/ManagedObjectContext.h"
#include "report/model/QXReportColumnCellModel.h"

#include <cctype>

using qx::Value;

namespace {

} // namespace

QXCommentMessage::QXCommentMessage(std::shared_ptr<const qx::EntityDescription> entity)
    : qx::ManagedObject(std::move(entity))
{
}

// The factory must be known before the context makes an object of this entity, since
// initWithData() casts the new object to this class. The flag makes repeated calls harmless.
void QXCommentMessage::registerEntityClass()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qx::ManagedObject::registerFactory(QXCoreDataStack::commentMessageEntityName,
        [](std::shared_ptr<const qx::EntityDescription> entity) { return std::make_shared<QXCommentMessage>(std::move(entity)); });
}

// Only the first letter changes: "MessageContent" becomes "messageContent". The cast to unsigned
// char is needed because std::tolower is undefined for negative values, which a plain char can
// have.
std::string QXCommentMessage::attributeNameForHeader(const std::string& header)
{
    std::string name = header;
    if (!name.empty())
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}

std::shared_ptr<QXCommentMessage> QXCommentMessage::initWithData(const Value& row, const std::vector<std::shared_ptr<QXReportColumnCellModel>>& columns,
    qx::ManagedObjectContext& context, const std::string& currentUserId, const std::string& currentPositionId)
{
    registerEntityClass();
    auto message = std::dynamic_pointer_cast<QXCommentMessage>(context.insertNewObject(QXCoreDataStack::commentMessageEntityName));
    if (!message)
        return nullptr;
    for (auto& column : columns) {
        std::string header = column->header().stringValue();
        std::string attribute = attributeNameForHeader(header);
        // Report columns without an attribute of that name are passed over, so the report may have
        // more columns than the entity.
        if (attribute.empty() || !message->hasAttribute(attribute))
            continue;
        // The column's mapped field comes first and its header second. Only a missing value leads
        // to the header; a null that is present is kept.
        Value value = row.get(column->fieldMap().stringValue());
        if (value.isNone())
            value = row.get(header);
        // A text is bounded where it enters, so that no stored or shown text is of any length.
        if (attribute == "messageContent" && value.isString())
            value = Value(boundedText(value.asString()));
        message->setValue(attribute, value.isNone() ? Value::null() : value);
    }

    // The storage-form record the row stands for; without it the message has no files.
    Value objects = row.get("dataObjs");
    if (QXCommonUtil::checkNotNull(objects)) {
        // The field may arrive as JSON text or already parsed; both lead to the same lookup, and
        // only the first record in "formInstances" is used.
        Value parsed = objects.isString() ? Value::fromJSON(objects.asString()) : objects;
        Value first = parsed.get("formInstances").at(0);
        if (first.isDictionary()) {
            message->setValue("formTplId", first.get("tplId"));
            message->setValue("formInstanceId", first.get("instanceId"));
        } else
            qx::Log::warning("QXCommentMessage: a report row's dataObjs names no record; its file cannot be fetched");
    }

    // Both ids have to match. A message the same user wrote from another position therefore still
    // starts as new.
    bool fromThisPosition = message->userId() == currentUserId && message->positionId() == currentPositionId;
    message->setValue("isNew", !fromThisPosition);
    return message;
}

// A missing and a null attribute both read as the empty text, so callers need to test for
// emptiness only.
std::string QXCommentMessage::text(std::string_view key) const
{
    Value stored = value(key);
    return stored.isNoneOrNull() ? std::string() : stored.stringValue();
}

std::string QXCommentMessage::attachmentFieldName() const
{
    std::string name = text("messageAttachment");
    // The search starts from the front again after each removal, so a marker formed by the joined
    // remains goes too. Each round shortens the name, which ends the loop.
    for (size_t at; (at = name.find(fileNameMarker)) != std::string::npos;)
        name.erase(at, std::string_view(fileNameMarker).size());
    return name;
}

void QXCommentMessage::getSenderPortraitImageWithImageWidth(double width, PortraitBlock block)
{
    // A newer caller's block replaces the waiting one even while a fetch runs; the running fetch
    // then answers that block.
    m_portraitBlock = std::move(block);
    if (m_portraitRequestRunning)
        return;
    m_portraitRequestRunning = true;
    CommentPictures::senderPortrait(Value(userName()), Value(userId()), width,
        qx::weakLambda(this, [](QXCommentMessage& self, const std::string& jpeg, const QXOutcome& outcome) {
            std::string data;
            if (outcome.success()) {
                data = jpeg;
                self.setValue("userPortraitImage", Value(data));
            }
            // The flag falls and the block leaves its member before it is called, so the block may
            // itself ask for the portrait again.
            self.m_portraitRequestRunning = false;
            if (auto latest = std::move(self.m_portraitBlock))
                latest(data, outcome);
        }));
}

// Ends a picture or voice request. The order matters: with the flag down and the block taken out
// first, the block may call getFileForWidth() again and start a new request, whose own block is
// not overwritten here.
void QXCommentMessage::finishFileRequest(const File& file, const QXOutcome& outcome)
{
    m_fileRequestRunning = false;
    if (auto latest = std::move(m_fileBlock))
        latest(file, outcome);
}

void QXCommentMessage::getFileForWidth(int64_t width, ProgressBlock progress, FileBlock block)
{
    MessageType type = messageType();
    if (type != MessageType::Image && type != MessageType::Voice) {
        // A text, a video this client does not fetch, or a type it does not know has no file: the
        // caller hears so at once rather than waiting for an answer that never comes.
        if (block)
            block(type == MessageType::Video ? CommentPictures::placeholder() : File {}, QXOutcome::failed());
        return;
    }
    // Set before the check of the flag, so that a call during a running request still gets its
    // answer. Such a call starts nothing of its own, and its width and progress block are not
    // used.
    m_fileBlock = std::move(block);
    if (m_fileRequestRunning)
        return;
    m_fileRequestRunning = true;
    if (type == MessageType::Image) {
        File placeholder = CommentPictures::placeholder();
        // Width is part of the file name, so each width has its own local copy. Without a path the
        // check below fails and the picture is downloaded.
        auto path = CommentMessageFiles::storedImagePath(formTplId(), formInstanceId(), fileId(), width);
        if (path && qx::FileSystem::exists(*path)) {
            // A file that cannot be read gives empty bytes, which are no picture, and so is
            // treated like a damaged copy.
            if (auto shown = CommentPictures::shown(qx::FileSystem::read(*path).value_or(""))) {
                finishFileRequest(*shown, QXOutcome::succeeded());
                return;
            }
            // A damaged copy goes, so the next request downloads the picture again.
            qx::FileSystem::remove(*path);
            finishFileRequest(placeholder, QXOutcome::failed());
            return;
        }
        downloadFileWithFieldName(attachmentFieldName(), width, std::move(progress),
            qx::weakLambda(this, [placeholder](QXCommentMessage& self, const std::optional<std::string>& data, const QXOutcome& outcome, std::function<void(bool)> cleanup) {
                // The picture is taken from the downloaded bytes, not from the local path, so it
                // can be shown even when there is no path.
                auto shown = outcome.success() && data ? CommentPictures::shown(*data) : std::nullopt;
                if (shown) {
                    self.finishFileRequest(*shown, QXOutcome::succeeded());
                    return;
                }
                // The cleanup is null when the attachment list could not be had, as no file was
                // downloaded then.
                if (cleanup)
                    cleanup(false);
                // Bytes that arrived but are no picture end as a plain failure.
                self.finishFileRequest(placeholder, outcome.success() ? QXOutcome::failed() : outcome);
            }));
        return;
    }

    // Voices have no width, and a file already at the path is handed over without being opened.
    auto path = CommentMessageFiles::storedVoicePath(formTplId(), formInstanceId(), fileId());
    if (path && qx::FileSystem::exists(*path)) {
        finishFileRequest({ {}, *path }, QXOutcome::succeeded());
        return;
    }
    // A new attempt clears the earlier failure, so the message does not count as failed while the
    // download runs.
    m_voiceFailed = false;
    downloadFileWithFieldName(attachmentFieldName(), 0, std::move(progress),
        qx::weakLambda(this, [path](QXCommentMessage& self, const std::optional<std::string>& data, const QXOutcome& outcome, std::function<void(bool)>) {
            // The voice is there only when the download brought it as a voice; a failed download,
            // a file that is no AMR or a voice past the recorder's length hands the player nothing
            // rather than a path that holds no voice, and the message shows as a failed voice.
            if (outcome.success() && data && path && !qx::FileSystem::exists(*path))
                qx::FileSystem::writeAtomically(*path, *data);
            // The file on disk decides, not the bytes: with no path, or after a write that left no
            // file, even a successful download ends as a failed voice.
            if (outcome.success() && path && qx::FileSystem::exists(*path))
                self.finishFileRequest({ {}, *path }, QXOutcome::succeeded());
            else {
                self.m_voiceFailed = true;
                self.finishFileRequest({}, outcome.success() ? QXOutcome::failed() : outcome);
            }
        }),
        true);
}

// Works in two steps, first the attachment list of the form field, then the file of its first
// entry. m_loading is true from here until the list fails or the file download answers, and it
// falls before the block runs, so the block sees a message that has stopped loading.
void QXCommentMessage::downloadFileWithFieldName(const std::string& fieldName, int64_t width, ProgressBlock progress, DownloadBlock block, bool voice)
{
    m_loading = true;
    QXDataService::getFormAttachmentsWithFormTplId(Value(formTplId()), Value(formInstanceId()), Value(fieldName),
        qx::weakLambda(this, [width, progress, block, voice](QXCommentMessage& self, const Value& list, const QXOutcome& outcome) {
            Value first = list.at(0);
            // A list that came but holds no record is a failure too, and is turned into one below
            // because its outcome says success.
            if (!outcome.success() || !first.isDictionary()) {
                // Without the list nothing can be downloaded: the message stops loading and the
                // caller hears of the failure, so that a later tap asks again.
                self.m_loading = false;
                if (block)
                    block(std::nullopt, outcome.success() ? QXOutcome::failed() : outcome, nullptr);
                return;
            }
            auto attachment = QXBaseModel::modelWithDicData<QXAttachmentsModel>(first);
            // A voice takes its own download with the length bound of 75 seconds; width and
            // progress play no part in it.
            if (voice) {
                QXDataServiceAttachments::downloadVoiceWithAttachmentModel(attachment, maximumVoiceSeconds,
                    qx::weakLambda(&self, [block](QXCommentMessage& message, const std::optional<std::string>& data, const QXOutcome& outcome, QXDataServiceAttachments::CleanupBlock cleanup) {
                        message.m_loading = false;
                        if (block)
                            block(data, outcome, cleanup);
                    }));
                return;
            }
            QXDataServiceAttachments::DownloadProgressBlock onProgress;
            // The wrapper turns the string into a string_view, which holds only during the call; a
            // progress block that wants the bytes later must copy them.
            if (progress)
                onProgress = [progress](uint64_t received, uint64_t expected, const std::string& data) { progress(received, expected, data); };
            QXDataServiceAttachments::downloadFileWithAttachmentModel(attachment, width, onProgress,
                qx::weakLambda(&self, [block](QXCommentMessage& message, const std::optional<std::string>& data, const QXOutcome& outcome, QXDataServiceAttachments::CleanupBlock cleanup) {
                    // Lowered on success and failure alike, as the outcome is left for the block
                    // to judge.
                    message.m_loading = false;
                    if (block)
                        block(data, outcome, cleanup);
                }));
        }));
}
