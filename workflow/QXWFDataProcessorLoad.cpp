/*
 * Loads one workflow instance and arranges its data objects for display and saving. Two requests
 * run in sequence: the first fills m_dataInstanceDic with records keyed by WFDataTplId, the second
 * brings the template, and packageWFData then joins both into the ordered m_dataInstanceObjs. The
 * join needs the records in place, so the template is requested only once they have arrived.
 * Reading the run history and collecting form changes before a submission are separate steps that
 * work on the state left by the load.
 */
#include "workflow/QXWFDataProcessor.h"

#include "form/model/QXFormDataProcessor.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXRoleActionModel.h"
#include "platform/runtime/WeakCallback.h"
#include "workflow/QXWFDataInstanceModel.h"
#include "workflow/QXWFTplModel.h"
#include "workflow/WFDataObjectType.h"

using qx::Value;

namespace {

// Each search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. Doubling the backslash in a\b finds it at 1, writes two and goes on from 3. The
// pattern must not be empty: it would match at every position and the loop would not end.
std::string loadReplacingAll(std::string text, std::string_view from, std::string_view to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

Value presentOrEmpty(const Value& value)
{
    return QXCommonUtil::checkNotNull(value) ? value : Value("");
}

}

void QXWFDataProcessor::loadWFDataWithFinishedBlock(WFFinishedBlock finished)
{
    // The instance loaded now is another than the one a lost write may have started (the list
    // screen's processor serves every instance it opens).
    m_lostInstance.reset();
    // An action lost on this same instance is kept across a reload, because sendAction uses it to
    // explain a later refusal.
    if (m_lostAction && m_lostAction->instanceId != m_wfInstanceId)
        m_lostAction.reset();
    m_instanceSubmitted = false;
    m_unknownWrite.reset();
    // With the dictionary empty, the read below builds new models instead of updating those of the
    // instance shown before.
    m_dataInstanceDic.clear();
    m_nodeRoleActionDic.clear();
    m_unSetedDataObjectDic = Value::dictionary();
    // A failed read of the records ends the load here with its outcome, and the template is not
    // requested.
    getWFDataInstancesForFresh(false, qx::weakLambda(this, [finished](QXWFDataProcessor& self, const QXOutcome& outcome) {
        if (!outcome.success()) {
            if (finished)
                finished(outcome);
            return;
        }
        self.downloadWFTemplateWithFinishedBlock(finished);
    }));
}

void QXWFDataProcessor::getWFDataInstancesForFresh(bool, WFFinishedBlock finished)
{
    // A fresh load differs only in finding the records it updates: a first load emptied the
    // dictionary before it started.
    Value params = Value::dictionary({ { "action", "getWFDataInstances" }, { "wfTplId", m_WFTplId },
        { "wfInstanceId", m_wfInstanceId.isNoneOrNull() ? Value("") : m_wfInstanceId }, { "currentNodeId", presentOrEmpty(m_currentNodeId) } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakLambda(this, [finished](QXWFDataProcessor& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                if (finished)
                    finished(outcome);
                return;
            }
            for (auto& row : answer.envelope->data().items()) {
                if (!row.isDictionary())
                    continue;
                std::string key = row.get("WFDataTplId").stringValue();
                auto found = self.m_dataInstanceDic.find(key);
                // Updating in place matters because m_dataInstanceObjs and m_mainFormDataInstance
                // refer to the same models: they see the new ids at once, and the form data with
                // the user's edits stays attached. A second row with the same WFDataTplId in one
                // answer also ends up here and overwrites the ids of the first.
                if (found != self.m_dataInstanceDic.end()) {
                    // A fresh load after a save: the records stay, with the ids the save gave them.
                    found->second->setWFInstanceId(row.get("WFInstanceId"));
                    found->second->setDataInstanceId(row.get("DataInstanceId"));
                    found->second->setObjDataInstanceId(row.get("ObjDataInstanceId"));
                    found->second->setObjName(row.get("ObjName"));
                    continue;
                }
                auto model = QXBaseModel::modelWithDicData<QXWFDataInstanceModel>(row);
                if (model->isMainForm())
                    self.m_mainFormDataInstance = model;
                self.m_dataInstanceDic[model->WFDataTplId().stringValue()] = model;
            }
            if (finished)
                finished(QXOutcome::succeeded());
        }));
}

void QXWFDataProcessor::downloadWFTemplateWithFinishedBlock(WFFinishedBlock finished)
{
    Value params = Value::dictionary({ { "action", "getWFTemplate" }, { "wfTplId", m_WFTplId },
        { "wfInstanceId", m_wfInstanceId.isNoneOrNull() ? Value("") : m_wfInstanceId } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakLambda(this, [finished](QXWFDataProcessor& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                if (finished)
                    finished(outcome);
                return;
            }
            // The chart page receives the answer inside a script string.
            self.m_wfTplData = loadReplacingAll(answer.bytes, "\\", "\\\\");
            // The unescaped answer is kept beside the escaped one, since doubled backslashes would
            // change the JSON for other readers.
            self.m_wfTplText = answer.bytes;
            self.m_wfTplModel = QXBaseModel::modelWithDicData<QXWFTplModel>(answer.envelope->data());
            // Has to follow the assignment of m_wfTplModel, without which the packaging leaves an
            // empty list.
            self.packageWFData();
            if (finished)
                finished(QXOutcome::succeeded());
        }));
}

// Puts the mustBeNew form first, then the other forms, the documents and the reports, keeping the
// template's order within each group. A template listing report R, form F and mustBeNew form M
// gives M, F, R. The role actions and the messages about unset objects are only added to here;
// loadWFDataWithFinishedBlock empties them beforehand.
void QXWFDataProcessor::packageWFData()
{
    m_dataInstanceObjs.clear();
    DataInstances forms;
    DataInstances documents;
    DataInstances reports;
    if (!m_wfTplModel)
        return;
    for (auto& dataObjectTemplate : m_wfTplModel->WFDataObjects().items()) {
        if (!dataObjectTemplate.isDictionary())
            continue;
        // The template object's Id is the record's WFDataTplId. An object without a record is left
        // out of the list.
        auto found = m_dataInstanceDic.find(dataObjectTemplate.get("Id").stringValue());
        if (found == m_dataInstanceDic.end())
            continue;
        auto& model = found->second;
        model->setObjTplName(dataObjectTemplate.get("ObjName"));
        // A record whose type is missing or not handled below gets its template name but enters no
        // group.
        if (auto type = model->dataObjectType()) {
            switch (*type) {
            case WFDataObjectType::Form:
                if (model->mustBeNew().boolValue()) {
                    // Goes straight into the result while the other groups wait in local lists,
                    // which is what puts it in front.
                    m_dataInstanceObjs.push_back(model);
                    // Only the main form's template carries rights per node.
                    for (auto& rights : dataObjectTemplate.get("NodeList").items()) {
                        if (!rights.isDictionary())
                            continue;
                        auto roleAction = QXBaseModel::modelWithDicData<QXRoleActionModel>(rights);
                        m_nodeRoleActionDic[roleAction->nodeId().stringValue()] = roleAction;
                    }
                    // Without a current node, or without rights listed for it, the model becomes
                    // null, so rights of an earlier node do not linger.
                    auto current = m_nodeRoleActionDic.find(m_currentNodeId.stringValue());
                    m_currentNodeRoleActionModel = current == m_nodeRoleActionDic.end() || m_currentNodeId.isNoneOrNull() ? nullptr : current->second;
                } else {
                    forms.push_back(model);
                    // An object still lacking a record leaves a message under its ObjTplId.
                    // Reports do the same below; documents leave none.
                    if (!QXCommonUtil::checkNotNull(model->objDataInstanceId()))
                        m_unSetedDataObjectDic.set(model->objTplId().stringValue(), "您还未指定一张 [" + model->objTplName().stringValue() + "]");
                }
                break;
            case WFDataObjectType::Document:
                documents.push_back(model);
                break;
            case WFDataObjectType::Report:
                reports.push_back(model);
                if (!QXCommonUtil::checkNotNull(model->objDataInstanceId()))
                    m_unSetedDataObjectDic.set(model->objTplId().stringValue(), "您还未给 [" + model->objTplName().stringValue() + "] 设置查询条件");
                break;
            default:
                break;
            }
        }
    }
    m_dataInstanceObjs.insert(m_dataInstanceObjs.end(), forms.begin(), forms.end());
    m_dataInstanceObjs.insert(m_dataInstanceObjs.end(), documents.begin(), documents.end());
    m_dataInstanceObjs.insert(m_dataInstanceObjs.end(), reports.begin(), reports.end());
}

void QXWFDataProcessor::getWFRunResultWithFinishedBlock(WFFinishedBlock finished)
{
    // Without an instance id there is no history to ask for: the block is called with a failure
    // before this method returns, and no request goes out.
    if (m_wfInstanceId.isNoneOrNull()) {
        if (finished)
            finished(QXOutcome::failed());
        return;
    }
    Value params = Value::dictionary({ { "action", "getWFRunResult" }, { "wfTplId", m_WFTplId }, { "wfInstanceId", m_wfInstanceId } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakLambda(this, [finished](QXWFDataProcessor& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                if (finished)
                    finished(outcome);
                return;
            }
            // Replaced only on success, so after a failed read the earlier history is still here.
            // readAfterLostAction therefore checks the outcome before it relies on the history.
            self.m_wfRunHistory = answer.envelope->data();
            if (finished)
                finished(QXOutcome::succeeded());
        }));
}

// Collects the main form's changes for a submission and tells whether there are any. Without a
// main form or its data it returns false and leaves m_modifiedFormData as it was.
bool QXWFDataProcessor::checkDataPrepared()
{
    auto form = m_mainFormDataInstance ? m_mainFormDataInstance->objFormData() : nullptr;
    if (!form)
        return false;
    Value changes = form->getModifiedDataForStatus(QXSaveMode::Submit);
    // Kept because getModifiedJsonFormsWithStatus sends exactly these changes on a submission. An
    // empty result is stored too: it replaces older changes and makes that method collect afresh.
    m_modifiedFormData = changes;
    return !changes.isNoneOrNull();
}
