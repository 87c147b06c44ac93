/*
 * Holds the data rules of one download record: how it loads from a dictionary, how loosely typed
 * values are read as text or counts, and which fields can be reached by name. fieldTable pairs
 * each listed name with a getter and, for the text fields, a setter; a null setter marks a field
 * that the table can only read. m_hasCurrentAddress and m_failureReason are not listed there. text
 * and count turn missing or malformed values into an empty string or 0 instead of failing.
 */
#include "attachments/QXFileModel.h"

#include "attachments/QXAttachmentFileNames.h"

#include "net/QXDataService.h"
#include "platform/base/FileSystem.h"

#include <charconv>

using qx::Value;

void QXFileModel::initWithDicData(const Value& dic)
{
    // The state is saved and put back around the base call, so the record keeps it whatever that
    // call does. The flags below are reset as well, which matters when a record already in use is
    // loaded again.
    DownloadState state = m_downloadState;
    QXBaseModel::initWithDicData(dic);
    m_downloadState = state;
    m_isFirstReceived = true;
    m_isSelected = false;
    m_error = false;
}

void QXFileModel::setFileName(Value value)
{
    m_fileName = std::move(value);
    // value was moved from above, so the extension has to be taken from m_fileName.
    m_imageName = Value(QXDataService::getImageNameWithFilePostfix(qx::FileSystem::pathExtension(text(m_fileName))));
}

std::string QXFileModel::text(const Value& value)
{
    return value.isString() ? value.asString() : value.isNumber() ? value.stringValue() : std::string();
}

int64_t QXFileModel::count(const Value& value)
{
    if (value.isNumber())
        return value.integerValue();
    std::string digits = text(value);
    int64_t result = 0;
    // from_chars stops at the first character that does not belong to the number, so "2048" gives
    // 2048 and "12ab" gives 12. Empty text, a leading blank or a number beyond 64 bits reports an
    // error and ends as 0.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    return error == std::errc() ? result : 0;
}

std::optional<uint64_t> QXFileModel::knownLength() const
{
    int64_t length = count(m_fileLength);
    // Unreadable text also counts as 0, so 0 and below become none, and the cast to unsigned never
    // meets a negative number.
    return length > 0 ? std::optional<uint64_t>(static_cast<uint64_t>(length)) : std::nullopt;
}

const QXModelFieldTable& QXFileModel::fieldTable() const
{
    // Built once, on the first call, and shared by all records: the entries hold member pointers,
    // which name a field and not an object. Their casts require that the table is used only with
    // QXFileModel records.
    static const QXModelFieldTable table = [] {
        // Only the texts come from a dictionary; the flags and the state are listed but have no
        // setter, and a text entry that holds anything but text is ignored, so a damaged file
        // cannot put a list where a path belongs.
        auto text = [](std::string name, Value QXFileModel::*member) {
            return QXModelFieldTable::Field { std::move(name), QXModelFieldTable::Storage::Object,
                [member](const QXBaseModel& record) { return static_cast<const QXFileModel&>(record).*member; },
                [member](QXBaseModel& record, const Value& value) {
                    if (value.isString())
                        static_cast<QXFileModel&>(record).*member = value;
                    else if (value.isNumber())
                        static_cast<QXFileModel&>(record).*member = Value(value.stringValue());
                } };
        };
        auto flag = [](std::string name, bool QXFileModel::*member) {
            return QXModelFieldTable::Field { std::move(name), QXModelFieldTable::Storage::Boolean,
                [member](const QXBaseModel& record) { return Value(static_cast<const QXFileModel&>(record).*member); }, nullptr };
        };
        QXModelFieldTable t("QXFileModel");
        t.add(flag("error", &QXFileModel::m_error))
            .add(flag("isSelected", &QXFileModel::m_isSelected))
            .add(flag("isFirstReceived", &QXFileModel::m_isFirstReceived))
            .add(text("remoteFileName", &QXFileModel::m_remoteFileName))
            .add({ "fileName", QXModelFieldTable::Storage::Object,
                [](const QXBaseModel& record) { return static_cast<const QXFileModel&>(record).m_fileName; },
                [](QXBaseModel& record, const Value& value) {
                    // Goes through setFileName instead of writing the member, so the icon name
                    // follows the file name.
                    if (value.isString())
                        static_cast<QXFileModel&>(record).setFileName(value);
                } })
            .add(text("localFileName", &QXFileModel::m_localFileName))
            .add(text("fileLength", &QXFileModel::m_fileLength))
            .add(text("fileReceivedSize", &QXFileModel::m_fileReceivedSize))
            .add(text("fileURL", &QXFileModel::m_fileURL))
            .add(text("time", &QXFileModel::m_time))
            .add(text("targetPath", &QXFileModel::m_targetPath))
            .add(text("tempPath", &QXFileModel::m_tempPath))
            .add(text("imageName", &QXFileModel::m_imageName))
            .add(text("instanceId", &QXFileModel::m_instanceId))
            .add(text("formId", &QXFileModel::m_formId))
            .add({ "downloadState", QXModelFieldTable::Storage::Number,
                [](const QXBaseModel& record) { return Value(static_cast<int64_t>(static_cast<const QXFileModel&>(record).m_downloadState)); },
                nullptr });
        return t;
    }();
    return table;
}

std::string QXFileModel::shownName() const
{
    // For a record without a local name, nameOnDisk falls back to fileName, so both arguments
    // carry the same name.
    return QXAttachmentFileNames::shownName(m_fileName, text(nameOnDisk()));
}
