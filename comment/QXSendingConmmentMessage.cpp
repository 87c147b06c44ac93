/*
 * Turns the dictionary of a composed message into an outgoing message, then hands out its sender's
 * portrait and its own file. The base class fills the members named in the field table, and the
 * upload flags are derived from the message type afterwards. A file is looked up on the device and
 * answered before getFileForWidth returns, while a portrait arrives through a callback.
 */
#include "comment/QXSendingConmmentMessage.h"

#include "comment/CommentMessageFiles.h"
#include "comment/CommentPictures.h"
#include "foundation/QXModelFieldTable.h"
#include "platform/base/FileSystem.h"
#include "platform/runtime/WeakCallback.h"

using qx::Value;

std::shared_ptr<QXSendingConmmentMessage> QXSendingConmmentMessage::messageWithDicData(const Value& dic)
{
    return QXBaseModel::modelWithDicData<QXSendingConmmentMessage>(dic);
}

void QXSendingConmmentMessage::initWithDicData(const Value& dic)
{
    // Must run first: messageType() reads m_messageType, which this call fills, and both flags
    // below depend on it.
    QXBaseModel::initWithDicData(dic);
    MessageType type = messageType();
    // Text starts with both flags true, an image or voice with only the attachment outstanding,
    // and a video with both outstanding.
    m_attachmentUploadDone = type == MessageType::Text;
    m_videoThumbnailUploadDone = type != MessageType::Video;
    m_status = Status::Sending;
    m_playing = false;
}

const QXModelFieldTable& QXSendingConmmentMessage::fieldTable() const
{
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXSendingConmmentMessage");
        t.object("userName", &QXSendingConmmentMessage::m_userName)
            .object("userId", &QXSendingConmmentMessage::m_userId)
            .object("positionId", &QXSendingConmmentMessage::m_positionId)
            .object("messageType", &QXSendingConmmentMessage::m_messageType)
            .object("messageContent", &QXSendingConmmentMessage::m_messageContent)
            .object("fileId", &QXSendingConmmentMessage::m_fileId)
            .object("recordDuration", &QXSendingConmmentMessage::m_recordDuration)
            .object("sendingTime", &QXSendingConmmentMessage::m_sendingTime)
            .object("beAtedActors", &QXSendingConmmentMessage::m_beAtedActors);
        return t;
    }();
    return table;
}

void QXSendingConmmentMessage::getSenderPortraitImageWithImageWidth(double width, PortraitBlock block)
{
    CommentPictures::senderPortrait(m_userName, m_userId, width, qx::weakLambda(this, [block](QXSendingConmmentMessage& self, const std::string& jpeg, const QXOutcome& outcome) {
        // Stored before the block runs and whatever the outcome, so userPortraitImage() already
        // returns the new picture inside the block.
        self.m_userPortraitImage = jpeg;
        if (block)
            block(self.m_userPortraitImage, outcome);
    }));
}

void QXSendingConmmentMessage::getFileForWidth(int64_t width, ProgressBlock, FileBlock block)
{
    if (!block)
        return;
    File file;
    switch (messageType()) {
    case MessageType::Image: {
        auto path = CommentMessageFiles::sendingImagePath(fileId(), width);
        // No path and a file without a usable picture end alike: an empty File with a failed
        // outcome.
        auto shown = path ? CommentPictures::shownFromFile(*path) : std::nullopt;
        block(shown.value_or(file), QXOutcome::fromFlag(shown.has_value()));
        return;
    }
    case MessageType::Voice: {
        auto path = CommentMessageFiles::sendingVoicePath(fileId());
        // A path alone does not prove the file is there; when it is not, file.path stays empty.
        bool present = path && qx::FileSystem::exists(*path);
        if (present)
            file.path = *path;
        block(file, QXOutcome::fromFlag(present));
        return;
    }
    case MessageType::Text:
    case MessageType::Video:
    case MessageType::Unknown:
        // No file to fetch: the caller hears so at once rather than waiting for an answer that
        // never comes.
        block(file, QXOutcome::failed());
        return;
    }
}
