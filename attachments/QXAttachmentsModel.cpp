/*
 * Turns a server dictionary into a file record and derives from it the icon name, the parameters
 * the download queue sends and a GET address for the file. Derived values are computed once from
 * the fields as they stand, so the order matters: fill from the dictionary, settle the remote file
 * id, then link the field, which copies the form and file ids into the request parameters. Later
 * setter calls do not refresh those parameters or the icon name. The GET address is instead built
 * anew from the current fields on each call.
 */
#include "attachments/QXAttachmentsModel.h"

#include "foundation/QXCommonUtil.h"
#include "form/model/QXFormFieldCellModel.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXSessionState.h"
#include "platform/base/FileSystem.h"

using qx::Value;

namespace {

// A text as one query value: every byte but the unreserved characters and "@" (which the reduced
// picture's mark "@<n>w" uses, and which a query may hold as it is) becomes %XX, so that no id or
// name can end the value or add a parameter of its own.
std::string queryValue(const Value& value)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text = value.isNoneOrNull() ? value.description() : value.stringValue();
    std::string encoded;
    encoded.reserve(text.size());
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127; a negative char would
    // index outside hex. For example "a&b" becomes "a%26b", as & is byte 0x26.
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'
            || c == '~' || c == '@';
        if (plain) {
            encoded += static_cast<char>(c);
            continue;
        }
        encoded += '%';
        encoded += hex[c >> 4];
        encoded += hex[c & 15];
    }
    return encoded;
}

} // namespace

void QXAttachmentsModel::takeImageName()
{
    // A name that is not a string counts as empty, so the icon is then looked up with no
    // extension.
    std::string name = m_fileName.isString() ? m_fileName.asString() : std::string();
    m_imageName = QXDataService::getImageNameWithFilePostfix(qx::FileSystem::pathExtension(name));
}

void QXAttachmentsModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    // For the no-file id, m_remoteFileName keeps whatever the base fill left in it.
    if (!(m_Id.isString() && m_Id.asString() == noFileId))
        m_remoteFileName = m_Id;
    takeImageName();
    // The field table lists isSelected, so the dictionary could have set it; clearing it after the
    // fill makes each new record start unselected.
    m_isSelected = false;
}

void QXAttachmentsModel::initForArticleAttachementWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    // This has to come before takeImageName, which reads the name.
    if (!QXCommonUtil::checkNotNull(m_fileName))
        m_fileName = Value(unknownFileName);
    m_remoteFileName = m_Id;
    m_requestParams = Value::dictionary({ { "action", "getAttachmentOfArticleById" }, { "fileId", m_remoteFileName } });
    takeImageName();
    m_isSelected = false;
}

std::shared_ptr<QXAttachmentsModel> QXAttachmentsModel::articleAttachmentWithDicData(const Value& dic)
{
    auto record = std::make_shared<QXAttachmentsModel>();
    record->initForArticleAttachementWithDicData(dic);
    return record;
}

void QXAttachmentsModel::installAsFieldRecords()
{
    QXFormFieldCellModel::setAttachmentRecordFactory([](const Value& file, const std::shared_ptr<QXFormFieldCellModel>& field) {
        // The record is filled before it is linked, because linking copies m_formId and
        // m_remoteFileName. The field's caption then replaces one from the file's dictionary.
        auto record = QXBaseModel::modelWithDicData<QXAttachmentsModel>(file);
        record->setAttachmentsFieldModel(field);
        record->setCaption(field->caption());
        return record;
    });
}

void QXAttachmentsModel::setAttachmentsFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    // Held weakly, since the field's value holds the record and a strong link back would form a
    // cycle. A null field clears the link but leaves earlier request parameters in place.
    m_attachmentsFieldModel = field;
    if (field && field->controlType() == QXControlTypeAttachments)
        m_requestParams = Value::dictionary({ { "action", "downloadFileAttachments" }, { "formTplId", m_formId }, { "fileId", m_remoteFileName } });
}

std::optional<std::string> QXAttachmentsModel::getImageUrlWithWidth(int64_t width) const
{
    std::string base = QXSessionState::shared().baseUrlText();
    if (base.empty())
        return std::nullopt;
    std::string url = QXInternetConnecter::dataEndpoint(base);
    url += "?action=downloadFileAttachments";
    url += "&formTplId=" + queryValue(m_formId);
    url += "&fileId=" + queryValue(m_remoteFileName);
    // A width of 100 adds "&p=@200w".
    if (width != 0) {
        url += "&p=@";
        url += std::to_string(2 * width);
        url += 'w';
    }
    return url;
}

const QXModelFieldTable& QXAttachmentsModel::fieldTable() const
{
    // Built on the first call and shared by all records, so its entries take the record as an
    // argument and capture none.
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXAttachmentsModel");
        t.flag("isSelected", &QXAttachmentsModel::m_isSelected)
            .object("formId", &QXAttachmentsModel::m_formId)
            .object("instanceId", &QXAttachmentsModel::m_instanceId)
            .object("caption", &QXAttachmentsModel::m_caption)
            .object("Id", &QXAttachmentsModel::m_Id)
            .object("fileName", &QXAttachmentsModel::m_fileName)
            .object("fileLength", &QXAttachmentsModel::m_fileLength)
            // Neither has a setter: a dictionary never fills them.
            .add({ "imageName", QXModelFieldTable::Storage::Object,
                [](const QXBaseModel& record) {
                    auto& attachment = static_cast<const QXAttachmentsModel&>(record);
                    // An empty icon name reads as no value, not as an empty string.
                    return attachment.m_imageName.empty() ? Value() : Value(attachment.m_imageName);
                },
                nullptr })
            .add({ "requestParams", QXModelFieldTable::Storage::Object,
                [](const QXBaseModel& record) { return static_cast<const QXAttachmentsModel&>(record).m_requestParams; }, nullptr })
            .object("remoteFileName", &QXAttachmentsModel::m_remoteFileName);
        return t;
    }();
    return table;
}
