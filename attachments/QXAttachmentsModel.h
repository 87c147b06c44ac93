#pragma once

#include "foundation/QXBaseModel.h"

// One file that the server keeps for the client: a picture or attachment of a form field, a
// portrait, a report cell's file or a comment message's image or voice. It names the file's server
// id, its name and the form template and instance it belongs to, and the icon of its kind.
class QXAttachmentsModel : public QXBaseModel {
public:
    // The id of an attachment that has no file on the server.
    static constexpr const char* noFileId = "00000000-0000-0000-0000-000000000001";

    // Fills the fields by the key rule; the server's id becomes the file id unless it is the id of
    // an attachment without a file; the icon name follows the file's extension.
    void initWithDicData(const qx::Value& dic) override;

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
    const std::string& imageName() const { return m_imageName; }
    const qx::Value& remoteFileName() const { return m_remoteFileName; }
    void setRemoteFileName(qx::Value value) { m_remoteFileName = std::move(value); }

    const QXModelFieldTable& fieldTable() const override;

private:
    bool m_isSelected { false };
    qx::Value m_formId;
    qx::Value m_instanceId;
    qx::Value m_caption;
    qx::Value m_Id;
    qx::Value m_fileName;
    qx::Value m_fileLength;
    std::string m_imageName;
    qx::Value m_remoteFileName;
};
