/*
 * Holds one node record as a flat set of qx::Value members that outside code can read but not
 * assign. There are no setters: the members are exposed for access by key through the table that
 * fieldTable() returns, and the accessors then hand out what is stored. Nothing here converts,
 * checks or combines values, so their interpretation is left to the caller.
 */
#pragma once

#include "foundation/QXBaseModel.h"

// One node of a workflow template as the server describes it (its actors, transitions, approval
// texts and rights). The template keeps its nodes as the server sent them; this record reads one.
class QXWFNodesModel : public QXBaseModel {
public:
    // Like the accessors after it, this returns a reference into the record, not a copy, so it
    // must not be kept longer than the record lives.
    const qx::Value& WFNodeActors() const { return m_WFNodeActors; }
    const qx::Value& WFTransactionConditions() const { return m_WFTransactionConditions; }
    const qx::Value& action() const { return m_action; }
    const qx::Value& Id() const { return m_Id; }
    const qx::Value& Id2() const { return m_Id2; }
    const qx::Value& name() const { return m_name; }
    const qx::Value& subWFTplId() const { return m_subWFTplId; }
    const qx::Value& WFTplId() const { return m_WFTplId; }
    const qx::Value& expiredTransaction() const { return m_expiredTransaction; }
    const qx::Value& expiredLimit() const { return m_expiredLimit; }
    const qx::Value& exceptionTransaction() const { return m_exceptionTransaction; }
    const qx::Value& approveText() const { return m_approveText; }
    const qx::Value& rejectText() const { return m_rejectText; }
    const qx::Value& splitFormDataConfig() const { return m_splitFormDataConfig; }
    const qx::Value& status() const { return m_status; }
    const qx::Value& nodeType() const { return m_nodeType; }
    // Flags come back as a Value, not a bool, so the caller has to do the conversion and decide
    // what an unset one means.
    const qx::Value& isEndNode() const { return m_isEndNode; }
    const qx::Value& isStartNode() const { return m_isStartNode; }
    const qx::Value& actionType() const { return m_actionType; }
    const qx::Value& inType() const { return m_inType; }
    const qx::Value& inThreshold() const { return m_inThreshold; }
    const qx::Value& outType() const { return m_outType; }
    const qx::Value& multiActorOutType() const { return m_multiActorOutType; }
    const qx::Value& multiActorOutThreshold() const { return m_multiActorOutThreshold; }
    const qx::Value& canSplitFormData() const { return m_canSplitFormData; }
    const qx::Value& C() const { return m_C; }
    const qx::Value& R() const { return m_R; }
    const qx::Value& U() const { return m_U; }
    const qx::Value& D() const { return m_D; }
    const qx::Value& SU() const { return m_SU; }
    const qx::Value& control() const { return m_control; }
    const qx::Value& veto() const { return m_veto; }
    const qx::Value& Export() const { return m_Export; }

    // A new field needs a member, an accessor and an entry in this table; without the entry the
    // code still compiles, but the field cannot be reached by its key.
    const QXModelFieldTable& fieldTable() const override;

private:
    // Each member starts as a default-constructed Value and stays so until something fills it. The
    // members, the accessors and the table entries follow the same order, which makes a forgotten
    // one easy to spot.
    qx::Value m_WFNodeActors;
    qx::Value m_WFTransactionConditions;
    qx::Value m_action;
    qx::Value m_Id;
    qx::Value m_Id2;
    qx::Value m_name;
    qx::Value m_subWFTplId;
    qx::Value m_WFTplId;
    qx::Value m_expiredTransaction;
    qx::Value m_expiredLimit;
    qx::Value m_exceptionTransaction;
    qx::Value m_approveText;
    qx::Value m_rejectText;
    qx::Value m_splitFormDataConfig;
    qx::Value m_status;
    qx::Value m_nodeType;
    qx::Value m_isEndNode;
    qx::Value m_isStartNode;
    qx::Value m_actionType;
    qx::Value m_inType;
    qx::Value m_inThreshold;
    qx::Value m_outType;
    qx::Value m_multiActorOutType;
    qx::Value m_multiActorOutThreshold;
    qx::Value m_canSplitFormData;
    qx::Value m_C;
    qx::Value m_R;
    qx::Value m_U;
    qx::Value m_D;
    qx::Value m_SU;
    qx::Value m_control;
    qx::Value m_veto;
    qx::Value m_Export;
};
