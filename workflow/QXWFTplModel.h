#pragma once

#include "foundation/QXBaseModel.h"

// A workflow template as "getWFTemplate" describes it. Only its data object templates are read:
// each a map with "Id" (the data objects made from it carry it as their WFDataTplId), "ObjName" and
// "NodeList", the rights of every node.
class QXWFTplModel : public QXBaseModel {
public:
    const qx::Value& WFDataObjects() const { return m_WFDataObjects; }
    const qx::Value& Id() const { return m_Id; }
    const qx::Value& name() const { return m_name; }
    const qx::Value& WFNodes() const { return m_WFNodes; }
    const qx::Value& WorkflowType() const { return m_WorkflowType; }
    const qx::Value& Creator() const { return m_Creator; }
    const qx::Value& CreateTime() const { return m_CreateTime; }
    const qx::Value& CreatorName() const { return m_CreatorName; }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_WFDataObjects;
    qx::Value m_Id;
    qx::Value m_name;
    qx::Value m_WFNodes;
    qx::Value m_WorkflowType;
    qx::Value m_Creator;
    qx::Value m_CreateTime;
    qx::Value m_CreatorName;
};
