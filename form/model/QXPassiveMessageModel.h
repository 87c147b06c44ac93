#pragma once

#include "foundation/QXBaseModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QXFormFieldCellModel;

// The object of every rule notification: which field posted it, from which line, the kind of message
// that started its chain, and the chain's senders record.
//
// The senders record is one dictionary for the whole chain: a passed-on copy shares it, so every branch
// of a chain adds to the same record and a field is reached at most once through passed-on messages.
// Messages are made, posted and read on the main queue only.
class QXPassiveMessageModel : public QXBaseModel {
public:
    using AfterReceiveBlock = std::function<void(const std::shared_ptr<QXFormFieldCellModel>&)>;

    static std::shared_ptr<QXPassiveMessageModel> create();
    // A message that starts a chain: the sender is recorded as "sender0" unless `recordSender` is NO.
    static std::shared_ptr<QXPassiveMessageModel> createWithSender(const std::string& senderId, int64_t lineNumber,
        const std::string& messageName, bool recordSender = true);

    // The copy a receiving field passes on: the same senders record, kind, addition and block.
    std::shared_ptr<QXPassiveMessageModel> passedOnCopy() const;

    static std::string senderKey(const std::string& fieldId, int64_t lineNumber);
    bool hasSender(const std::string& key) const { return m_sendersDic.contains(key); }
    // Records the sender under the next "sender%ld".
    void addSender(const std::string& key);

    const qx::Value& sendersDic() const { return m_sendersDic; }
    void setSendersDic(qx::Value);
    const qx::Value& lastSenderId() const { return m_lastSenderId; }
    void setLastSenderId(qx::Value value) { m_lastSenderId = std::move(value); }
    int64_t lastSenderlineNumber() const { return m_lastSenderlineNumber; }
    void setLastSenderlineNumber(int64_t value) { m_lastSenderlineNumber = value; }
    const qx::Value& messageName() const { return m_messageName; }
    void setMessageName(qx::Value value) { m_messageName = std::move(value); }

    // The addition of a product-number field's messages: the number field and, once they are known,
    // its product's properties. Other messages carry none.
    bool hasAddition() const { return m_hasAddition; }
    std::shared_ptr<QXFormFieldCellModel> productNumberField() const { return m_productNumberField.lock(); }
    const qx::Value& productPropertiesDic() const { return m_productPropertiesDic; }
    void setAddition(const std::shared_ptr<QXFormFieldCellModel>& numberField, qx::Value properties);

    const AfterReceiveBlock& afterReceiveBlock() const { return m_afterReceiveBlock; }
    void setAfterReceiveBlock(AfterReceiveBlock block) { m_afterReceiveBlock = std::move(block); }

    // How many formula results lie between this message and the edit that started the cascade. A
    // formula result starts a new chain one step deeper; past the limit the cascade stops, so formulas
    // that read each other cannot trigger each other for ever.
    int chainDepth() const { return m_chainDepth; }
    void setChainDepth(int value) { m_chainDepth = value; }
    static constexpr int maximumChainDepth = 32;

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_sendersDic { qx::Value::dictionary() };
    qx::Value m_lastSenderId;
    int64_t m_lastSenderlineNumber { 0 };
    bool m_hasAddition { false };
    std::weak_ptr<QXFormFieldCellModel> m_productNumberField;
    qx::Value m_productPropertiesDic;
    AfterReceiveBlock m_afterReceiveBlock;
    qx::Value m_messageName;
    int m_chainDepth { 0 };
};
