/*
 * Holds the fields of one workflow data object and answers whether it was changed, is the main
 * form and has a record. The field table ties each key to its member. While a form processor is
 * linked and alive, it decides the changed state in place of the object's own flag.
 */
#include "workflow/QXWFDataInstanceModel.h"

#include "form/model/QXFormDataProcessor.h"
#include "foundation/QXCommonUtil.h"
#include "workflow/QXWFReportQueryState.h"
#include "workflow/WFDataObjectType.h"

using qx::Value;

namespace {

constexpr const char* emptyRecordId = "00000000-0000-0000-0000-000000000000";

}

void QXWFDataInstanceModel::initWithDicData(const Value& dic)
{
    // Fills first, because the rights below depend on the SU just read: a row with SU true and U
    // false ends with U true, while one without SU keeps its own R and U.
    QXBaseModel::initWithDicData(dic);
    if (m_SU.boolValue()) {
        m_R = Value(true);
        m_U = Value(true);
    }
    // Cleared after the fill, so the object starts unchanged whatever the row held.
    m_isModify = false;
}

bool QXWFDataInstanceModel::isModify() const
{
    // The link is weak: once the form processor is gone, the answer falls back to the flag. A
    // linked report leaves the flag in charge.
    if (auto form = m_objFormData.lock())
        return form->isModify();
    return m_isModify;
}

void QXWFDataInstanceModel::setObjData(const std::shared_ptr<QXFormDataProcessor>& form)
{
    // An empty pointer leaves neither kind linked, as the other link is dropped in any case.
    m_objFormData = form;
    m_objReportData.reset();
}

void QXWFDataInstanceModel::setObjData(const std::shared_ptr<QXWFReportQueryState>& report)
{
    m_objReportData = report;
    m_objFormData.reset();
}

bool QXWFDataInstanceModel::isMainForm() const
{
    // An unknown object type yields no kind, which never equals Form.
    return dataObjectType() == WFDataObjectType::Form && m_mustBeNew.boolValue();
}

bool QXWFDataInstanceModel::hasRecord() const
{
    return QXCommonUtil::checkNotNull(m_objDataInstanceId) && m_objDataInstanceId.stringValue() != emptyRecordId;
}

const QXModelFieldTable& QXWFDataInstanceModel::fieldTable() const
{
    using T = QXWFDataInstanceModel;
    // Built once on first use and shared by all instances, as it holds member pointers and no
    // values.
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXWFDataInstanceModel");
        t.object<T>("action", &T::m_action)
            .object<T>("Id", &T::m_Id)
            .object<T>("WFInstanceId", &T::m_WFInstanceId)
            .object<T>("WFDataTplId", &T::m_WFDataTplId)
            .object<T>("dataInstanceId", &T::m_dataInstanceId)
            .object<T>("objType", &T::m_objType)
            .object<T>("mustBeNew", &T::m_mustBeNew)
            .object<T>("objTplId", &T::m_objTplId)
            .object<T>("objTplName", &T::m_objTplName)
            .object<T>("objDataInstanceId", &T::m_objDataInstanceId)
            .object<T>("objName", &T::m_objName)
            .object<T>("reportData", &T::m_reportData)
            .object<T>("formU", &T::m_formU)
            .object<T>("R", &T::m_R)
            .object<T>("U", &T::m_U)
            .object<T>("SU", &T::m_SU)
            .flag<T>("isModify", &T::m_isModify);
        return t;
    }();
    return table;
}
