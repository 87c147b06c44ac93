#pragma once

#include "comment/CommentChatMessage.h"
#include "foundation/QXBaseModel.h"
#include "net/QXOutcome.h"

#include <cstdint>
#include <memory>
#include <optional>

// A message this user is sending from the open thread. It lives in memory only, in the thread's
// send list and at the end of the display list, until its copy comes back with a poll.
//
// Built from the message being composed (the thread's commentBaseMessage, keys as the storage
// form's captions): a text needs no upload; an image or voice uploads its file first, under the
// provisional instance id "temp_<fileId>", and the saved record claims it. The upload flags say
// which uploads are done, so a resend after a failed save goes straight to the save.
class QXSendingConmmentMessage : public QXBaseModel, public CommentChatMessage, public std::enable_shared_from_this<QXSendingConmmentMessage> {
public:
    enum class Status : int64_t {
        Sending = 0,
        Sent = 1,
        Failed = 2,
        // Its save went out and the answer was lost on the way: the server may have stored it. It is never sent
        // again as it is; a poll that brings its copy takes it out of the list, and a poll begun
        // after the loss that brings no copy makes it failed, to be sent again.
        Unknown = 3,
    };

    // Fills the properties by the base model's key rule, then the flags by the type.
    void initWithDicData(const qx::Value& dic) override;
    static std::shared_ptr<QXSendingConmmentMessage> messageWithDicData(const qx::Value& dic);

    bool isSending() const override { return true; }
    MessageType messageType() const override { return messageTypeFromValue(m_messageType); }
    std::string userName() const override { return text(m_userName); }
    std::string userId() const override { return text(m_userId); }
    std::string positionId() const override { return text(m_positionId); }
    std::string messageContent() const override { return text(m_messageContent); }
    std::string fileId() const override { return text(m_fileId); }
    int64_t recordDuration() const override { return m_recordDuration.integerValue(); }
    std::string beAtedActors() const override { return text(m_beAtedActors); }
    std::string sendingTime() const override { return text(m_sendingTime); }
    bool isNew() const override { return false; }
    bool loading() const override { return false; }
    bool playing() const override { return m_playing; }
    void setPlaying(bool value) override { m_playing = value; }
    void setIsNew(bool) override { }

    std::string userPortraitImage() const override { return m_userPortraitImage; }

    Status status() const { return m_status; }
    void setStatus(Status value) { m_status = value; }
    // Why the last attempt failed (the server's message when it gave one); empty otherwise.
    const std::string& failureReason() const { return m_failureReason; }
    void setFailureReason(std::string value) { m_failureReason = std::move(value); }
    // How the request that ended the last attempt ended, where one did (a transport failure, an
    // answer that could not be read, a refusal), so that its cause can be told; none otherwise.
    const std::optional<QXOutcome>& failureOutcome() const { return m_failureOutcome; }
    void setFailureOutcome(std::optional<QXOutcome> value) { m_failureOutcome = std::move(value); }
    // The thread's count of polls begun when the outcome became unknown.
    uint64_t unknownSincePoll() const { return m_unknownSincePoll; }
    void setUnknownSincePoll(uint64_t value) { m_unknownSincePoll = value; }
    bool attachmentUploadDone() const { return m_attachmentUploadDone; }
    void setAttachmentUploadDone(bool value) { m_attachmentUploadDone = value; }
    bool videoThumbnailUploadDone() const { return m_videoThumbnailUploadDone; }
    void setVideoThumbnailUploadDone(bool value) { m_videoThumbnailUploadDone = value; }
    // The provisional instance id its files are uploaded under: "temp_<fileId>".
    std::string provisionalInstanceId() const { return "temp_" + fileId(); }

    // Asks for the portrait at every call; a failure keeps the failure picture it is handed.
    void getSenderPortraitImageWithImageWidth(double width, PortraitBlock) override;
    // The message's own files in the Attachments folder, at once: the picture (at a width, from
    // its "@<2w>w" name) or the voice path. A file that is missing or holds no picture answers NO.
    void getFileForWidth(int64_t width, ProgressBlock, FileBlock) override;

    const QXModelFieldTable& fieldTable() const override;

private:
    static std::string text(const qx::Value& value) { return value.isNoneOrNull() ? std::string() : value.stringValue(); }

    qx::Value m_userName;
    qx::Value m_userId;
    std::string m_userPortraitImage;
    qx::Value m_positionId;
    qx::Value m_messageType;
    qx::Value m_messageContent;
    qx::Value m_fileId;
    qx::Value m_recordDuration;
    qx::Value m_sendingTime;
    qx::Value m_beAtedActors;
    bool m_playing { false };
    Status m_status { Status::Sending };
    std::string m_failureReason;
    std::optional<QXOutcome> m_failureOutcome;
    uint64_t m_unknownSincePoll { 0 };
    bool m_attachmentUploadDone { false };
    bool m_videoThumbnailUploadDone { true };
};
