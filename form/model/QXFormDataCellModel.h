#pragma once

#include "foundation/QXBaseModel.h"

// One value cell of a stored form instance: the field it belongs to, its value and the user's rights
// on that field of that instance. A list field's cell carries the lines and the per-column rights.
class QXFormDataCellModel : public QXBaseModel {
public:
    const qx::Value& roleAction() const { return m_roleAction; }
    void setRoleAction(qx::Value value) { m_roleAction = std::move(value); }
    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& value() const { return m_value; }
    void setValue(qx::Value value) { m_value = std::move(value); }
    const qx::Value& fieldName() const { return m_fieldName; }
    void setFieldName(qx::Value value) { m_fieldName = std::move(value); }
    const qx::Value& C() const { return m_C; }
    void setC(qx::Value value) { m_C = std::move(value); }
    const qx::Value& R() const { return m_R; }
    void setR(qx::Value value) { m_R = std::move(value); }
    const qx::Value& U() const { return m_U; }
    void setU(qx::Value value) { m_U = std::move(value); }
    const qx::Value& D() const { return m_D; }
    void setD(qx::Value value) { m_D = std::move(value); }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_roleAction;
    qx::Value m_Id;
    qx::Value m_value;
    qx::Value m_fieldName;
    qx::Value m_C;
    qx::Value m_R;
    qx::Value m_U;
    qx::Value m_D;
};
