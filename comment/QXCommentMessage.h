#pragma once

#include "comment/CommentChatMessage.h"
#include "platform/store/ManagedObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QXReportColumnCellModel;
namespace qx {
class ManagedObjectContext;
}

// A message read back from the comment report and kept in the local store (the entity
// "QXCommentMessage" of foundation's QXCoreDataStack), so that a thread opens with its history at
// once. One object per stored row; the attributes are the entity's, and each object keeps in memory
// only its bubble size, whether its file is being fetched or its voice played, and the finished
// blocks of its running portrait and file requests.
//
// A portrait or file asked for by several cells at once is fetched once; the latest caller is
// answered. Every fetch ends in its block, also when the attachment list or the download fails, so
// a later tap tries again.
class QXCommentMessage : public qx::ManagedObject, public CommentChatMessage {
public:
    explicit QXCommentMessage(std::shared_ptr<const qx::EntityDescription>);

    static constexpr const char* fileNameMarker = "@@QX-FILE-NORMAL@@";

    // Makes the store build objects of this class for the entity; once, before any fetch.
    static void registerEntityClass();

    // A message from a comment-report row, inserted into the context: each column's value (under
    // the column's field map, else under its header) goes to the attribute the header names, and
    // the row's "dataObjs" (JSON text) gives the storage-form record's ids. A message is new unless
    // it was sent from the current user's current position. None when the context has no entity
    // of that name.
    static std::shared_ptr<QXCommentMessage> initWithData(const qx::Value& row, const std::vector<std::shared_ptr<QXReportColumnCellModel>>& columns,
        qx::ManagedObjectContext&, const std::string& currentUserId, const std::string& currentPositionId);
    // The attribute a column header sets: the header with its first letter in lower case, when the
    // entity has it.
    static std::string attributeNameForHeader(const std::string& header);

    bool isSending() const override { return false; }
    MessageType messageType() const override { return messageTypeFromValue(value("messageType")); }
    std::string userName() const override { return text("userName"); }
    std::string userId() const override { return text("userId"); }
    std::string positionId() const override { return text("positionId"); }
    // Bounded here too, for a text cached before the bound.
    std::string messageContent() const override { return boundedText(text("messageContent")); }
    std::string fileId() const override { return text("fileId"); }
    int64_t recordDuration() const override { return integerValue("recordDuration"); }
    std::string beAtedActors() const override { return text("beAtedActors"); }
    std::string sendingTime() const override { return text("sendingTime"); }
    bool isNew() const override { return boolValue("isNew"); }
    void setIsNew(bool value) override { setValue("isNew", value); }
    bool loading() const override { return m_loading; }
    bool playing() const override { return m_playing; }
    void setPlaying(bool value) override { m_playing = value; }
    std::string userPortraitImage() const override { return text("userPortraitImage"); }
    int64_t orderIndex() const { return integerValue("orderIndex"); }
    std::string objInstanceId() const { return text("objInstanceId"); }
    std::string formTplId() const { return text("formTplId"); }
    std::string formInstanceId() const { return text("formInstanceId"); }
    // The storage form's field that holds the file, without the report's file marker.
    std::string attachmentFieldName() const;

    void getSenderPortraitImageWithImageWidth(double width, PortraitBlock) override;
    void getFileForWidth(int64_t width, ProgressBlock, FileBlock) override;
    // Fetches the attachment list of the record's field and downloads its first file at the width:
    // the block gets the file's bytes, or none with NO when the list or the download fails.
    using DownloadBlock = std::function<void(const std::optional<std::string>& data, const QXOutcome&, std::function<void(bool keep)> cleanup)>;
    // With `voice`, the file is taken as a voice message: decided by its content and bounded by
    // maximumVoiceSeconds, the block gets it as WAV.
    void downloadFileWithFieldName(const std::string& fieldName, int64_t width, ProgressBlock, DownloadBlock, bool voice = false);
    // Whether the last fetch of this voice failed (no AMR, too long, not downloaded).
    bool voiceFailed() const override { return m_voiceFailed; }

    // The attribute as a text; a cleared one is the empty text.
    std::string text(std::string_view key) const;

private:
    void finishFileRequest(const File&, const QXOutcome&);

    bool m_loading { false };
    bool m_playing { false };
    bool m_portraitRequestRunning { false };
    PortraitBlock m_portraitBlock;
    bool m_fileRequestRunning { false };
    bool m_voiceFailed { false };
    FileBlock m_fileBlock;
};
