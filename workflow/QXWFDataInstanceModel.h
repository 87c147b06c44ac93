#pragma once

#include "foundation/QXBaseModel.h"
#include "workflow/WFDataObjectType.h"

#include <memory>
#include <optional>

class QXFormDataProcessor;
class QXWFReportQueryState;

// One data object (a form, a document or a report) of one workflow instance, filled from a row of
// "getWFDataInstances". The view that shows the object is linked weakly: a form's form processor or a
// report view's query state, so that saves read what the user changed there.
class QXWFDataInstanceModel : public QXBaseModel {
public:
    // Fills the fields; a super-user right grants read and update.
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& action() const { return m_action; }
    const qx::Value& Id() const { return m_Id; }
    const qx::Value& WFInstanceId() const { return m_WFInstanceId; }
    void setWFInstanceId(qx::Value value) { m_WFInstanceId = std::move(value); }
    const qx::Value& WFDataTplId() const { return m_WFDataTplId; }
    const qx::Value& dataInstanceId() const { return m_dataInstanceId; }
    void setDataInstanceId(qx::Value value) { m_dataInstanceId = std::move(value); }
    const qx::Value& objType() const { return m_objType; }
    // The kind the object's "objType" names; none for a number this client does not know.
    std::optional<WFDataObjectType> dataObjectType() const { return wfDataObjectTypeFromValue(m_objType); }
    const qx::Value& mustBeNew() const { return m_mustBeNew; }
    const qx::Value& objTplId() const { return m_objTplId; }
    const qx::Value& objTplName() const { return m_objTplName; }
    void setObjTplName(qx::Value value) { m_objTplName = std::move(value); }
    const qx::Value& objDataInstanceId() const { return m_objDataInstanceId; }
    void setObjDataInstanceId(qx::Value value) { m_objDataInstanceId = std::move(value); }
    const qx::Value& objName() const { return m_objName; }
    void setObjName(qx::Value value) { m_objName = std::move(value); }
    const qx::Value& reportData() const { return m_reportData; }
    const qx::Value& formU() const { return m_formU; }
    const qx::Value& R() const { return m_R; }
    const qx::Value& U() const { return m_U; }
    const qx::Value& SU() const { return m_SU; }

    // The form processor's changed state while a form view is linked, else the flag set here.
    bool isModify() const;
    void setIsModify(bool value) { m_isModify = value; }

    // The view that shows and edits the object; linking one kind unlinks the other.
    std::shared_ptr<QXFormDataProcessor> objFormData() const { return m_objFormData.lock(); }
    std::shared_ptr<QXWFReportQueryState> objReportData() const { return m_objReportData.lock(); }
    void setObjData(const std::shared_ptr<QXFormDataProcessor>&);
    void setObjData(const std::shared_ptr<QXWFReportQueryState>&);

    // The object is the instance's main form (a form that must be new).
    bool isMainForm() const;
    // The object has a record: a record id that is present and not the all-zero id.
    bool hasRecord() const;

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_action;
    qx::Value m_Id;
    qx::Value m_WFInstanceId;
    qx::Value m_WFDataTplId;
    qx::Value m_dataInstanceId;
    qx::Value m_objType;
    qx::Value m_mustBeNew;
    qx::Value m_objTplId;
    qx::Value m_objTplName;
    qx::Value m_objDataInstanceId;
    qx::Value m_objName;
    qx::Value m_reportData;
    qx::Value m_formU;
    qx::Value m_R;
    qx::Value m_U;
    qx::Value m_SU;
    bool m_isModify { false };
    std::weak_ptr<QXFormDataProcessor> m_objFormData;
    std::weak_ptr<QXWFReportQueryState> m_objReportData;
};
