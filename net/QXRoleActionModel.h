#pragma once

#include "foundation/QXBaseModel.h"

// The rights the server grants the session user on a template, an instance, a report link or a
// workflow node. The server's numbers stay as they came (after the super-user rule); screens test
// the derived flags, and screens that combine several rights set those flags themselves.
class QXRoleActionModel : public QXBaseModel {
public:
    // A fresh record grants everything but the super-user right, so screens that work rights out
    // for themselves start from full rights and take away.
    QXRoleActionModel() = default;

    // Fills the server fields, applies the super-user rule and derives the flags from the numbers:
    // a record from a map denies every right the map does not grant.
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& C() const { return m_C; }
    void setC(qx::Value value) { m_C = std::move(value); }
    const qx::Value& R() const { return m_R; }
    void setR(qx::Value value) { m_R = std::move(value); }
    const qx::Value& U() const { return m_U; }
    void setU(qx::Value value) { m_U = std::move(value); }
    const qx::Value& D() const { return m_D; }
    void setD(qx::Value value) { m_D = std::move(value); }
    const qx::Value& SU() const { return m_SU; }
    void setSU(qx::Value value) { m_SU = std::move(value); }
    const qx::Value& control() const { return m_control; }
    void setControl(qx::Value value) { m_control = std::move(value); }
    const qx::Value& veto() const { return m_veto; }
    void setVeto(qx::Value value) { m_veto = std::move(value); }
    const qx::Value& action() const { return m_action; }
    void setAction(qx::Value value) { m_action = std::move(value); }
    const qx::Value& Id2() const { return m_Id2; }
    void setId2(qx::Value value) { m_Id2 = std::move(value); }
    const qx::Value& nodeId() const { return m_nodeId; }
    void setNodeId(qx::Value value) { m_nodeId = std::move(value); }
    const qx::Value& nodeName() const { return m_nodeName; }
    void setNodeName(qx::Value value) { m_nodeName = std::move(value); }
    const qx::Value& dataObjectId() const { return m_dataObjectId; }
    void setDataObjectId(qx::Value value) { m_dataObjectId = std::move(value); }

    bool formU() const { return m_formU; }
    void setFormU(bool value) { m_formU = value; }
    bool myC() const { return m_myC; }
    void setMyC(bool value) { m_myC = value; }
    bool myD() const { return m_myD; }
    void setMyD(bool value) { m_myD = value; }
    bool myU() const { return m_myU; }
    void setMyU(bool value) { m_myU = value; }
    bool myR() const { return m_myR; }
    void setMyR(bool value) { m_myR = value; }
    bool mySU() const { return m_mySU; }
    void setMySU(bool value) { m_mySU = value; }
    bool myControl() const { return m_myControl; }
    void setMyControl(bool value) { m_myControl = value; }
    bool myVeto() const { return m_myVeto; }
    void setMyVeto(bool value) { m_myVeto = value; }
    bool isValid() const { return m_isValid; }
    void setIsValid(bool value) { m_isValid = value; }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_C;
    qx::Value m_R;
    qx::Value m_U;
    qx::Value m_D;
    qx::Value m_SU;
    qx::Value m_control;
    qx::Value m_veto;
    qx::Value m_action;
    qx::Value m_Id2;
    qx::Value m_nodeId;
    qx::Value m_nodeName;
    qx::Value m_dataObjectId;
    bool m_formU { true };
    bool m_myC { true };
    bool m_myD { true };
    bool m_myU { true };
    bool m_myR { true };
    bool m_mySU { false };
    bool m_myControl { true };
    bool m_myVeto { true };
    bool m_isValid { false };
};
