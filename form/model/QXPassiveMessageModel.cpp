/*
 * Builds the message that a rule notification carries and keeps the record of fields its chain has
 * passed. A chain starts in createWithSender, and each receiver sends on the result of
 * passedOnCopy. Receivers look themselves up by the key that senderKey makes, so adding and asking
 * must both use it.
 */
#include "form/model/QXPassiveMessageModel.h"

using qx::Value;

std::shared_ptr<QXPassiveMessageModel> QXPassiveMessageModel::create()
{
    return std::make_shared<QXPassiveMessageModel>();
}

std::shared_ptr<QXPassiveMessageModel> QXPassiveMessageModel::createWithSender(const std::string& senderId, int64_t lineNumber,
    const std::string& messageName, bool recordSender)
{
    auto message = create();
    if (recordSender)
        message->addSender(senderKey(senderId, lineNumber));
    // Set even when recordSender is false: the message then names its sender, while hasSender
    // stays false for that field.
    message->m_lastSenderId = Value(senderId);
    message->m_lastSenderlineNumber = lineNumber;
    message->m_messageName = Value(messageName);
    return message;
}

std::shared_ptr<QXPassiveMessageModel> QXPassiveMessageModel::passedOnCopy() const
{
    return std::make_shared<QXPassiveMessageModel>(*this);
}

std::string QXPassiveMessageModel::senderKey(const std::string& fieldId, int64_t lineNumber)
{
    return fieldId + std::to_string(lineNumber);
}

void QXPassiveMessageModel::addSender(const std::string& key)
{
    // The count is taken before the insert, so an empty record gives "sender0" and the next new
    // key "sender1".
    m_sendersDic.set(key, Value("sender" + std::to_string(m_sendersDic.count())));
}

void QXPassiveMessageModel::setSendersDic(Value value)
{
    // A message filled from a dictionary without a record still gets one of its own.
    m_sendersDic = value.isDictionary() ? std::move(value) : Value::dictionary();
}

void QXPassiveMessageModel::setAddition(const std::shared_ptr<QXFormFieldCellModel>& numberField, Value properties)
{
    m_hasAddition = true;
    // Held weakly, so productNumberField() can return null while hasAddition() is still true.
    m_productNumberField = numberField;
    m_productPropertiesDic = std::move(properties);
}

const QXModelFieldTable& QXPassiveMessageModel::fieldTable() const
{
    using T = QXPassiveMessageModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXPassiveMessageModel");
        // Goes through the setter so that a value that is no dictionary becomes an empty record.
        t.custom<T>("sendersDic", [](const T& r) { return r.m_sendersDic; }, [](T& r, const Value& v) { r.setSendersDic(v); })
            .object<T>("lastSenderId", &T::m_lastSenderId)
            .number<T>("lastSenderlineNumber", &T::m_lastSenderlineNumber)
            .object<T>("messageName", &T::m_messageName);
        return t;
    }();
    return table;
}
