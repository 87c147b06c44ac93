#pragma once

#include "foundation/QXBaseModel.h"

// The answer envelope of every data request, read from the answer's "dto" object.
class QXNetDataModel : public QXBaseModel {
public:
    // Takes the whole parsed answer and fills the record from its "dto" map; without one (absent,
    // null or not a map) the record stays empty.
    void initWithDicData(const qx::Value& answer) override;

    const qx::Value& success() const { return m_success; }
    void setSuccess(qx::Value value) { m_success = std::move(value); }
    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& message() const { return m_message; }
    void setMessage(qx::Value value) { m_message = std::move(value); }
    const qx::Value& data() const { return m_data; }
    void setData(qx::Value value) { m_data = std::move(value); }
    const qx::Value& extendData() const { return m_extendData; }
    void setExtendData(qx::Value value) { m_extendData = std::move(value); }
    const qx::Value& total() const { return m_total; }
    void setTotal(qx::Value value) { m_total = std::move(value); }
    const qx::Value& roleAction() const { return m_roleAction; }
    void setRoleAction(qx::Value value) { m_roleAction = std::move(value); }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_success;
    qx::Value m_Id;
    qx::Value m_message;
    qx::Value m_data;
    qx::Value m_extendData;
    qx::Value m_total;
    qx::Value m_roleAction;
};
