#pragma once

#include "foundation/QXBaseModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QXFormFieldCellModel;

// One file that the server keeps for the client: a picture or attachment of a form field, an
// article's attachment, a portrait, a report cell's file or a comment message's image or voice. It
// names the file's server id, its name and the form template and instance it belongs to, the icon
// of its kind and, for files the download queue fetches, the server action that delivers the file.
class QXAttachmentsModel : public QXBaseModel {
public:
    // The id of an attachment that has no file on the server.
    static constexpr const char* noFileId = "00000000-0000-0000-0000-000000000001";
    // The name an article attachment without a name gets.
    static constexpr const char* unknownFileName = "unKownFile";

    // Fills the fields by the key rule; the server's id becomes the file id unless it is the id of
    // an attachment without a file; the icon name follows the file's extension.
    void initWithDicData(const qx::Value& dic) override;
    // An article's attachment: the file id is always the id, a missing name becomes "unKownFile",
    // and the file is delivered by "getAttachmentOfArticleById".
    void initForArticleAttachementWithDicData(const qx::Value& dic);
    static std::shared_ptr<QXAttachmentsModel> articleAttachmentWithDicData(const qx::Value& dic);
    // Makes the form model build a record for each file of a picture or attachment field, linked to
    // its field; the application does this at start-up.
    static void installAsFieldRecords();

    // The address that fetches the file with a GET from the session's server, reduced to twice
    // the width when the width is not 0. Every value in the query is percent-encoded. None when
    // there is no server address.
    std::optional<std::string> getImageUrlWithWidth(int64_t width) const;

    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool value) { m_isSelected = value; }
    const qx::Value& formId() const { return m_formId; }
    void setFormId(qx::Value value) { m_formId = std::move(value); }
    const qx::Value& instanceId() const { return m_instanceId; }
    void setInstanceId(qx::Value value) { m_instanceId = std::move(value); }
    const qx::Value& caption() const { return m_caption; }
    void setCaption(qx::Value value) { m_caption = std::move(value); }
    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& fileName() const { return m_fileName; }
    void setFileName(qx::Value value) { m_fileName = std::move(value); }
    const qx::Value& fileLength() const { return m_fileLength; }
    void setFileLength(qx::Value value) { m_fileLength = std::move(value); }
    std::shared_ptr<QXFormFieldCellModel> attachmentsFieldModel() const { return m_attachmentsFieldModel.lock(); }
    // Links the record to the field whose value holds it; an attachment field (control type 11)
    // gives it the parameters of "downloadFileAttachments".
    void setAttachmentsFieldModel(const std::shared_ptr<QXFormFieldCellModel>&);
    const std::string& imageName() const { return m_imageName; }
    // None for records that the download queue does not fetch.
    const qx::Value& requestParams() const { return m_requestParams; }
    const qx::Value& remoteFileName() const { return m_remoteFileName; }
    void setRemoteFileName(qx::Value value) { m_remoteFileName = std::move(value); }

    const QXModelFieldTable& fieldTable() const override;

private:
    void takeImageName();

    bool m_isSelected { false };
    qx::Value m_formId;
    qx::Value m_instanceId;
    qx::Value m_caption;
    qx::Value m_Id;
    qx::Value m_fileName;
    qx::Value m_fileLength;
    std::weak_ptr<QXFormFieldCellModel> m_attachmentsFieldModel;
    std::string m_imageName;
    qx::Value m_requestParams;
    qx::Value m_remoteFileName;
};
