#include "attachments/QXAttachmentsModel.h"

#include "net/QXDataService.h"
#include "platform/base/FileSystem.h"

using qx::Value;

void QXAttachmentsModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    if (!(m_Id.isString() && m_Id.asString() == noFileId))
        m_remoteFileName = m_Id;
    std::string name = m_fileName.isString() ? m_fileName.asString() : std::string();
    m_imageName = QXDataService::getImageNameWithFilePostfix(qx::FileSystem::pathExtension(name));
    m_isSelected = false;
}

const QXModelFieldTable& QXAttachmentsModel::fieldTable() const
{
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXAttachmentsModel");
        t.flag("isSelected", &QXAttachmentsModel::m_isSelected)
            .object("formId", &QXAttachmentsModel::m_formId)
            .object("instanceId", &QXAttachmentsModel::m_instanceId)
            .object("caption", &QXAttachmentsModel::m_caption)
            .object("Id", &QXAttachmentsModel::m_Id)
            .object("fileName", &QXAttachmentsModel::m_fileName)
            .object("fileLength", &QXAttachmentsModel::m_fileLength)
            .object("remoteFileName", &QXAttachmentsModel::m_remoteFileName);
        return t;
    }();
    return table;
}
