#include "workflow/QXWFDataProcessor.h"

#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXLostSaveLookup.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UUID.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "workflow/QXWFDataInstanceModel.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/QXWFReportQueryState.h"
#include "workflow/QXWFRunHistoryEntry.h"
#include "workflow/QXWorkflowNotifications.h"
#include "workflow/WFDataObjectType.h"
#include "workflow/WorkflowStatus.h"

#include <algorithm>
#include <optional>

using qx::Value;

namespace {

Value presentOrEmptyForSave(const Value& value)
{
    return QXCommonUtil::checkNotNull(value) ? value : Value("");
}

std::string formTitleOf(const QXWFDataInstanceModel& model)
{
    auto form = model.objFormData();
    return form ? form->formTitle().stringValue() : std::string();
}

std::string textOrDefault(const Value& text, const char* fallback)
{
    return QXCommonUtil::checkNotNull(text) ? text.stringValue() : std::string(fallback);
}

}

std::string QXWFDataProcessor::getModifiedJsonFormsWithStatus(SaveMode mode)
{
    auto form = m_mainFormDataInstance ? m_mainFormDataInstance->objFormData() : nullptr;
    // A submission uses the changes that the check before it kept; saves and actions collect afresh.
    if (form && (m_modifiedFormData.isNoneOrNull() || mode == SaveMode::Save))
        m_modifiedFormData = form->getModifiedDataForStatus(mode);
    if (!m_mainFormDataInstance || !m_modifiedFormData.isDictionary() || m_modifiedFormData.empty())
        return "[]";
    Value entry = Value::dictionary({
        { "formTplId", m_mainFormDataInstance->objTplId() },
        { "isSubmit", isSubmitText(mode) },
        { "formInstanceId", presentOrEmptyForSave(m_mainFormDataInstance->objDataInstanceId()) },
        { "wfInstanceId", presentOrEmptyForSave(m_mainFormDataInstance->WFInstanceId()) },
        { "JsonFormData", m_modifiedFormData.toJSON() },
        { "panelId", "" },
    });
    return Value::array({ entry }).toJSON();
}

std::string QXWFDataProcessor::getModifiedWFDataObjectInstance() const
{
    Value entries = Value::array();
    for (auto& model : m_dataInstanceObjs) {
        Value entry = Value::dictionary({ { "Id", model->Id() }, { "ObjTplId", model->objTplId() }, { "WFDataTplId", model->WFDataTplId() } });
        bool hasRecord = model->hasRecord();
        if (auto type = model->dataObjectType()) {
            switch (*type) {
            case WFDataObjectType::Form:
                if (model->mustBeNew().boolValue()) {
                    entry.set("Action", hasRecord ? model->action() : Value("create"));
                    entry.set("ObjName", formTitleOf(*model));
                    entry.set("ObjDataInstanceId", hasRecord ? model->objDataInstanceId() : Value(""));
                } else if (model->isModify()) {
                    auto form = model->objFormData();
                    entry.set("Action", hasRecord ? "update" : "create");
                    entry.set("ObjName", formTitleOf(*model));
                    entry.set("ObjDataInstanceId", form ? presentOrEmptyForSave(form->formInstanceId()) : Value(""));
                }
                break;
            case WFDataObjectType::Report: {
                auto report = model->objReportData();
                if (!report || !report->isModify())
                    break;
                if (hasRecord) {
                    entry.set("Action", "update");
                    entry.set("ObjDataInstanceId", model->objDataInstanceId());
                } else {
                    entry.set("Action", "create");
                    entry.set("ObjDataInstanceId", qx::UUID::createString());
                }
                entry.set("ObjName", model->objTplName());
                std::string query = report->queryString();
                if (!query.empty())
                    entry.set("ReportData", query);
                else
                    entry.set("reportData", "");
                break;
            }
            default:
                break;
            }
        }
        entries.append(entry);
    }
    return entries.toJSON();
}

std::string QXWFDataProcessor::requestTitle() const
{
    if (m_mainFormDataInstance && m_mainFormDataInstance->objFormData())
        return formTitleOf(*m_mainFormDataInstance);
    // Every request carries a title; without a main form the list item's title stands in.
    return QXCommonUtil::checkNotNull(m_wfTitle) ? m_wfTitle.stringValue() : std::string();
}

void QXWFDataProcessor::saveWFWithStatus(SaveMode mode, bool isImportant, bool isUrgent, WFFinishedBlock finished)
{
    bool isNewInstance = !QXCommonUtil::checkNotNull(m_wfInstanceId);
    if (isNewInstance && m_lostInstance) {
        // The last write of this new instance lost its answer: the server may hold the instance, and
        // one started now would be a second.
        QXLostSave lost = *m_lostInstance;
        QXLostSaveLookup::find(lost, listRowsForLookup(), mainFormValuesForLookup(),
            qx::weakOrNull(this, [mode, isImportant, isUrgent, finished, lost](const std::shared_ptr<QXWFDataProcessor>& self, const QXLostSaveLookup::Result& result) {
                // A load of another instance meanwhile has put other forms on screen.
                if (!self || !self->m_lostInstance) {
                    if (finished)
                        finished(QXOutcome::failed());
                    return;
                }
                switch (result.finding) {
                case QXLostSaveLookup::Finding::CannotTell:
                    if (result.toldBySender()) {
                        // A question did not get through, and the sender has said so: nothing is
                        // sent, and the next write looks again.
                        if (finished)
                            finished(result.outcome);
                        return;
                    }
                    QXLostSaveLookup::askBeforeSendingAgain(lost.mode, mode, qx::weakOrNull(self, [mode, isImportant, isUrgent, finished](const std::shared_ptr<QXWFDataProcessor>& self, bool sendAgain) {
                        if (!self || !sendAgain) {
                            // The user looks first; the next write looks for the instance again.
                            if (finished)
                                finished(QXOutcome::stoppedByCheck());
                            return;
                        }
                        self->m_lostInstance.reset();
                        self->saveWFWithStatus(mode, isImportant, isUrgent, finished);
                    }));
                    return;
                case QXLostSaveLookup::Finding::NotStored:
                    self->m_lostInstance.reset();
                    self->saveWFWithStatus(mode, isImportant, isUrgent, finished);
                    return;
                case QXLostSaveLookup::Finding::Stored:
                    break;
                }
                Value instanceId = result.recordId;
                self->m_lostInstance.reset();
                self->rememberStartedInstance(instanceId);
                self->getModifiedJsonFormsWithStatus(mode);
                bool sameSave = mode == SaveMode::Save && lost.mode == SaveMode::Save && self->m_modifiedFormData.toJSON() == lost.sentData;
                self->m_wfInstanceId = instanceId;
                // A submitted instance has moved on: sent again, it would move on a second time, and
                // its initiator can no longer save it.
                if (lost.mode == SaveMode::Submit || sameSave) {
                    self->endSavedWF(lost.mode == SaveMode::Submit, instanceId, finished);
                    return;
                }
                // The records take the ids the server gave them first, so that the write updates the
                // instance's form instead of making another.
                self->getWFDataInstancesForFresh(true, qx::weakOrNull(self, [mode, isImportant, isUrgent, finished](const std::shared_ptr<QXWFDataProcessor>& self, const QXOutcome& outcome) {
                    if (!self || !outcome.success()) {
                        if (finished)
                            finished(self ? outcome : QXOutcome::failed());
                        return;
                    }
                    self->saveWFWithStatus(mode, isImportant, isUrgent, finished);
                }));
            }));
        return;
    }
    std::string jsonForms = getModifiedJsonFormsWithStatus(mode);
    std::string title = requestTitle();
    Value params = Value::dictionary({
        { "action", "saveWorkflowInstance" },
        { "wfTplId", m_WFTplId },
        { "wfInstanceId", presentOrEmptyForSave(m_wfInstanceId) },
        { "title", title },
        { "isImportant", isImportant ? "true" : "false" },
        { "isUrgent", isUrgent ? "true" : "false" },
        { "wfDataObjectInstance", getModifiedWFDataObjectInstance() },
        { "jsonForms", jsonForms },
        { "isSubmit", isSubmitText(mode) },
    });
    bool isSubmit = mode == SaveMode::Submit;
    // Should its answer be lost, what the next write looks for: the instances the list holds and those
    // this processor started before are not it.
    std::optional<QXLostSave> lost;
    if (isNewInstance) {
        auto form = m_mainFormDataInstance ? m_mainFormDataInstance->objFormData() : nullptr;
        lost = QXLostSave { mode, m_modifiedFormData.toJSON(), form ? form->lostSaveValues(m_modifiedFormData) : std::vector<QXLostSave::SentValue> {}, title,
            m_startedInstanceIds, qx::Clock::current().sinceBoot() };
        if (m_haveLoadList) {
            for (auto& item : listModelArray())
                lost->knownIds.push_back(item->Id().stringValue());
        }
    }
    // What became of an earlier write whose answer was lost is no longer the question: this one is.
    m_unknownWrite.reset();
    sendWriting(params, qx::weakLambda(this, [isSubmit, isNewInstance, finished](QXWFDataProcessor& self, const Value& data) {
        Value savedId = data.isDictionary() ? data.get("wFInstanceId") : Value();
        if (isNewInstance)
            self.rememberStartedInstance(savedId);
        self.endSavedWF(isSubmit, savedId, finished);
    }),
        qx::weakOrNull(this, [mode, lost, finished](const std::shared_ptr<QXWFDataProcessor>& self, const QXOutcome& outcome) {
            if (self && lost && outcome.mayHaveBeenStored() && !QXCommonUtil::checkNotNull(self->m_wfInstanceId))
                self->m_lostInstance = lost;
            // The instance has been read again by now: from here on a change of a form is an edit
            // the server does not hold.
            if (self && outcome.mayHaveBeenStored())
                self->m_unknownWrite = UnknownWrite { mode, self->formEdits() };
            if (finished)
                finished(outcome);
        }));
}

std::optional<QXWFDataProcessor::SaveMode> QXWFDataProcessor::unknownWriteOfShownEdits() const
{
    if (!m_unknownWrite || m_unknownWrite->edits != formEdits())
        return std::nullopt;
    return m_unknownWrite->mode;
}

uint64_t QXWFDataProcessor::formEdits() const
{
    uint64_t edits = 0;
    for (auto& model : m_dataInstanceObjs) {
        if (auto form = model ? model->objFormData() : nullptr)
            edits += form->edits();
    }
    return edits;
}

void QXWFDataProcessor::endSavedWF(bool isSubmit, const Value& savedId, WFFinishedBlock finished)
{
    m_unknownWrite.reset();
    auto& center = qx::NotificationCenter::defaultCenter();
    center.post(QXWorkflowNotifications::wfDataSavedDone);
    if (isSubmit) {
        m_instanceSubmitted = true;
        // A new instance submitted at once is known by the server's id from now on.
        if (!QXCommonUtil::checkNotNull(m_wfInstanceId) && QXCommonUtil::checkNotNull(savedId))
            m_wfInstanceId = savedId;
        center.postValue(QXWorkflowNotifications::wfDataSubmitDone, m_wfInstanceId);
        finishWrite(finished);
        return;
    }
    m_wfInstanceId = savedId;
    getWFDataInstancesForFresh(true, qx::weakLambda(this, [finished](QXWFDataProcessor& self, const QXOutcome& outcome) {
        if (!outcome.success()) {
            if (finished)
                finished(outcome);
            return;
        }
        auto main = self.m_mainFormDataInstance;
        auto form = main ? main->objFormData() : nullptr;
        if (!form) {
            self.finishWrite(finished);
            return;
        }
        form->setFormInstanceId(main->objDataInstanceId());
        form->loadFormDataWithFinishedBlock(qx::weakLambda(&self, [finished](QXWFDataProcessor& self, const QXOutcome&) {
            self.finishWrite(finished);
        }));
    }));
}

QXLostSaveLookup::ReadRows QXWFDataProcessor::listRowsForLookup()
{
    return qx::weakOrNull(this, [](const std::shared_ptr<QXWFDataProcessor>& self, QXLostSaveLookup::RowsDone done) {
        if (!self) {
            done(QXOutcome::failed(), {});
            return;
        }
        QXLostSaveLookup::readNewestRows(Value::dictionary({ { "action", "getListWorkflowData" }, { "wfTplId", self->m_WFTplId } }),
            { "creator", "createTime", "title" }, std::move(done));
    });
}

QXLostSaveLookup::ReadValues QXWFDataProcessor::mainFormValuesForLookup()
{
    return qx::weakOrNull(this, [](const std::shared_ptr<QXWFDataProcessor>& self, const Value& instanceId, QXLostSaveLookup::ValuesDone done) {
        auto main = self ? self->m_mainFormDataInstance : nullptr;
        auto form = main ? main->objFormData() : nullptr;
        if (!form) {
            // Without a main form nothing but the title was sent, which the row shows.
            done(self ? QXOutcome::succeeded() : QXOutcome::failed(), Value::dictionary());
            return;
        }
        // The instance's main form record, read as the form reads its own records.
        Value params = Value::dictionary({ { "action", "getWFDataInstances" }, { "wfTplId", self->m_WFTplId }, { "wfInstanceId", instanceId }, { "currentNodeId", "" } });
        QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), params,
            [form, mainTplId = main->WFDataTplId().stringValue(), done](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
                if (!outcome.success()) {
                    done(outcome, Value());
                    return;
                }
                Value recordId;
                for (auto& row : answer.envelope->data().items()) {
                    if (row.isDictionary() && row.get("WFDataTplId").stringValue() == mainTplId)
                        recordId = row.get("ObjDataInstanceId");
                }
                if (!QXCommonUtil::checkNotNull(recordId)) {
                    // An instance without a main form record holds none of the values sent.
                    done(QXOutcome::succeeded(), Value::null());
                    return;
                }
                form->readRecordValues(recordId, done);
            });
    });
}

void QXWFDataProcessor::rememberStartedInstance(const Value& instanceId)
{
    if (!QXCommonUtil::checkNotNull(instanceId))
        return;
    std::string id = instanceId.stringValue();
    if (std::find(m_startedInstanceIds.begin(), m_startedInstanceIds.end(), id) != m_startedInstanceIds.end())
        return;
    // Only instances started a few seconds before a lost write can be taken for it: the newest will do.
    if (m_startedInstanceIds.size() == startedInstancesKept)
        m_startedInstanceIds.erase(m_startedInstanceIds.begin());
    m_startedInstanceIds.push_back(std::move(id));
}

void QXWFDataProcessor::updateWFStatusWithActionResult(const std::string& actionResult, const std::string& memoString,
    const Value& nextActors, WFActionFinishedBlock finished)
{
    std::string jsonForms = getModifiedJsonFormsWithStatus(SaveMode::Save);
    std::string title = requestTitle();
    Value params = Value::dictionary({
        { "action", "saveAndUpdateWFStatus" },
        { "wfTplId", m_WFTplId },
        { "wfInstanceId", presentOrEmptyForSave(m_wfInstanceId) },
        { "title", title },
        { "wfDataObjectInstance", getModifiedWFDataObjectInstance() },
        { "jsonForms", jsonForms },
        { "nodeId", presentOrEmptyForSave(m_currentNodeId) },
        { "actionResult", actionResult },
        { "actionMemo", memoString },
        { "actorList", textOrDefault(nextActors, "[]") },
    });
    auto code = workflowActionCodeFromText(actionResult);
    sendAction(params, SentAction { m_wfInstanceId, code.value_or(WorkflowActionCode::Approve), m_currentNodeId, memoString, title }, code.has_value(), std::move(finished));
}

void QXWFDataProcessor::updateWFStatusWithActionResult(const std::string& actionResult, const std::string& memoString,
    const Value& nextActors, WFFinishedBlock finished)
{
    updateWFStatusWithActionResult(actionResult, memoString, nextActors, WFActionFinishedBlock([finished](const QXOutcome& outcome, const InstanceReading&) {
        if (finished)
            finished(outcome);
    }));
}

void QXWFDataProcessor::splitAndUpdateWFStatusWithActionResult(const std::string& actionResult, const std::string& memoString,
    const Value& splitDatas, const Value& nextActors, WFActionFinishedBlock finished)
{
    std::string jsonForms = getModifiedJsonFormsWithStatus(SaveMode::Save);
    std::string title = requestTitle();
    Value params = Value::dictionary({
        { "action", "splitAndUpdateWFStatus" },
        { "wfTplId", m_WFTplId },
        { "wfInstanceId", presentOrEmptyForSave(m_wfInstanceId) },
        { "title", title },
        { "wfDataObjectInstance", getModifiedWFDataObjectInstance() },
        { "jsonForms", jsonForms },
        { "nodeId", presentOrEmptyForSave(m_currentNodeId) },
        { "actionResult", actionResult },
        { "actionMemo", memoString },
        { "splitFormData", textOrDefault(splitDatas, "{}") },
        { "actorList", textOrDefault(nextActors, "[]") },
    });
    // The lines split off go on in an instance of their own, and the history of this one keeps no
    // step of it: the reading shows where this instance stands, but cannot find the step.
    sendAction(params, SentAction { m_wfInstanceId, WorkflowActionCode::SplitApproval, m_currentNodeId, memoString, title }, true, std::move(finished));
}

void QXWFDataProcessor::splitAndUpdateWFStatusWithActionResult(const std::string& actionResult, const std::string& memoString,
    const Value& splitDatas, const Value& nextActors, WFFinishedBlock finished)
{
    splitAndUpdateWFStatusWithActionResult(actionResult, memoString, splitDatas, nextActors, WFActionFinishedBlock([finished](const QXOutcome& outcome, const InstanceReading&) {
        if (finished)
            finished(outcome);
    }));
}

void QXWFDataProcessor::sendAction(const Value& params, SentAction sent, bool knownCode, WFActionFinishedBlock finished)
{
    auto end = [finished](const QXOutcome& outcome, const InstanceReading& reading) {
        if (finished)
            finished(outcome, reading);
    };
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakOrNull(this, [sent, knownCode, end](const std::shared_ptr<QXWFDataProcessor>& self, const QXEnvelopeAnswer&, const QXOutcome& outcome) {
            if (!self) {
                end(outcome, {});
                return;
            }
            if (outcome.success()) {
                self->m_lostAction.reset();
                qx::NotificationCenter::defaultCenter().postValue(QXWorkflowNotifications::updateWorkFlow, self->m_wfInstanceId);
                self->finishWrite([end](const QXOutcome& listed) { end(listed, {}); });
                return;
            }
            // A lost or unreadable answer: the action may have been carried out. A refusal while an
            // earlier action on this instance has an unknown outcome: that action, carried out
            // meanwhile, may be why this one was refused. Either way the instance is read again
            // before the caller may offer an action once more.
            std::optional<SentAction> unknown;
            if (outcome.mayHaveBeenStored() && knownCode) {
                self->m_lostAction = sent;
                unknown = sent;
            } else if (outcome.wasRefused() && self->m_lostAction && self->m_lostAction->instanceId == self->m_wfInstanceId)
                unknown = self->m_lostAction;
            bool instanceShows = QXCommonUtil::checkNotNull(self->m_wfInstanceId);
            if (!instanceShows || (!unknown && !outcome.mayHaveBeenStored())) {
                end(outcome, {});
                return;
            }
            // On the next turn: the sender cancels every running request after this block.
            qx::RunLoop::main().post(qx::weakOrNull(self, [unknown, outcome, end](const std::shared_ptr<QXWFDataProcessor>& self) {
                if (!self) {
                    end(outcome, {});
                    return;
                }
                if (!unknown) {
                    self->refreshAfterLostWrite([outcome, end] { end(outcome, {}); });
                    return;
                }
                self->readAfterLostAction(*unknown, [outcome, end](const InstanceReading& reading) { end(outcome, reading); });
            }));
        }));
}

void QXWFDataProcessor::readAfterLostAction(const SentAction& sent, std::function<void(const InstanceReading&)> done)
{
    std::weak_ptr<QXWFDataProcessor> weakSelf = weak_from_this();
    // The records take the ids the server gave them and the values of the open forms, the user's
    // edits among them, are left as they are; the history and the row tell what became of the action.
    getWFDataInstancesForFresh(true, qx::weakOrNull(weakSelf, [sent, done](const std::shared_ptr<QXWFDataProcessor>& self, const QXOutcome&) {
        if (!self) {
            done({});
            return;
        }
        self->getWFRunResultWithFinishedBlock(qx::weakOrNull(self, [sent, done](const std::shared_ptr<QXWFDataProcessor>& self, const QXOutcome& history) {
            if (!self) {
                done({});
                return;
            }
            self->readInstanceStanding(sent.title, qx::weakOrNull(self, [sent, done, historyRead = history.success()](const std::shared_ptr<QXWFDataProcessor>& self, const QXOutcome&, std::shared_ptr<QXWFListCellModel> standing) {
                InstanceReading reading;
                if (!self) {
                    done(reading);
                    return;
                }
                reading.standing = standing;
                if (historyRead && standing && ownStepTaken(sent, self->m_wfRunHistory, *standing)) {
                    reading.ownStepTaken = sent.code;
                    self->m_lostAction.reset();
                    qx::NotificationCenter::defaultCenter().postValue(QXWorkflowNotifications::updateWorkFlow, self->m_wfInstanceId);
                }
                if (!self->m_haveLoadList) {
                    done(reading);
                    return;
                }
                self->reloadWFInstanceListDataWithFinishedBlock([done, reading](const QXOutcome&) { done(reading); });
            }));
        }));
    }));
}

void QXWFDataProcessor::readInstanceStanding(const std::string& title, std::function<void(const QXOutcome&, std::shared_ptr<QXWFListCellModel>)> done)
{
    // No request reads one instance as the lists show it: the rows bearing its title are read, all at
    // once, without the list's own conditions, and the one with its id is taken.
    Value conditions = Value::array({ Value::dictionary({ { "id", "title" }, { "value1", title }, { "value2", "" } }) });
    Value params = Value::dictionary({ { "action", "getListWorkflowData" }, { "wfTplId", m_WFTplId }, { "queryKey", conditions.toJSON() },
        { "sort", "CreateTime" }, { "dir", "DESC" } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakOrNull(this, [title, done](const std::shared_ptr<QXWFDataProcessor>& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!self || !outcome.success()) {
                done(self ? outcome : QXOutcome::failed(), nullptr);
                return;
            }
            for (auto& item : self->getWFListDataWithArry(answer.envelope->data())) {
                if (item->Id() == self->m_wfInstanceId) {
                    done(outcome, item);
                    return;
                }
            }
            std::string opened = QXCommonUtil::checkNotNull(self->m_wfTitle) ? self->m_wfTitle.stringValue() : std::string();
            if (!opened.empty() && opened != title) {
                self->readInstanceStanding(opened, done);
                return;
            }
            done(outcome, nullptr);
        }));
}

bool QXWFDataProcessor::ownStepTaken(const SentAction& sent, const Value& history, const QXWFListCellModel& standing)
{
    std::string nodeId = QXCommonUtil::checkNotNull(sent.nodeId) ? sent.nodeId.stringValue() : std::string();
    if (nodeId.empty())
        return false;
    std::optional<QXWFRunHistoryEntry> last;
    for (auto& step : history.items()) {
        QXWFRunHistoryEntry entry(step);
        if (entry.nodeId() == nodeId)
            last = entry;
    }
    auto user = QXSessionState::shared().currentUser();
    std::string userName = user && QXCommonUtil::checkNotNull(user->userRealName()) ? user->userRealName().stringValue() : std::string();
    if (!last || userName.empty() || last->actorName() != userName || last->actionCode() != sent.code || last->actionMemo() != sent.memo)
        return false;
    // An earlier round of the instance through this node may have left the same step there: it is
    // this action's only where the instance has left the place the action was taken from.
    auto status = standing.workflowStatus();
    bool takenFrom = false;
    switch (sent.code) {
    case WorkflowActionCode::Resume:
        takenFrom = status == WorkflowStatus::Suspended;
        break;
    case WorkflowActionCode::Terminate:
        takenFrom = status == WorkflowStatus::Running || status == WorkflowStatus::Suspended;
        break;
    default:
        takenFrom = status == WorkflowStatus::Running;
        break;
    }
    std::string standingNode = QXCommonUtil::checkNotNull(standing.currentNodeId()) ? standing.currentNodeId().stringValue() : std::string();
    return !(standingNode == nodeId && takenFrom);
}

void QXWFDataProcessor::sendWriting(const Value& params, std::function<void(const Value& data)> succeeded, WFFinishedBlock finished)
{
    std::weak_ptr<QXWFDataProcessor> weakSelf = weak_from_this();
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        // A transport failure ends as a failure as well, so that the sheet waiting for the answer can
        // close its busy state; the sender has already shown its alert. The answer may have been
        // lost after the server acted: the open instance and the list are read again before the
        // sheet offers the action once more, so that they show where the instance now stands.
        qx::weakOrNull(weakSelf, [succeeded, finished](const std::shared_ptr<QXWFDataProcessor>& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (outcome.success()) {
                succeeded(answer.envelope->data());
                return;
            }
            bool instanceShows = self && QXCommonUtil::checkNotNull(self->m_wfInstanceId);
            if (self && outcome.mayHaveBeenStored() && (self->m_haveLoadList || instanceShows)) {
                // On the next turn: the sender cancels every running request after this block.
                qx::RunLoop::main().post(qx::weakOrNull(self, [finished, outcome](const std::shared_ptr<QXWFDataProcessor>& self) {
                    if (!self) {
                        if (finished)
                            finished(outcome);
                        return;
                    }
                    self->refreshAfterLostWrite([finished, outcome] {
                        if (finished)
                            finished(outcome);
                    });
                }));
                return;
            }
            if (finished)
                finished(outcome);
        }));
}

void QXWFDataProcessor::refreshAfterLostWrite(std::function<void()> done)
{
    std::weak_ptr<QXWFDataProcessor> weakSelf = weak_from_this();
    auto readList = qx::weakOrNull(weakSelf, [done](const std::shared_ptr<QXWFDataProcessor>& self) {
        if (!self || !self->m_haveLoadList) {
            done();
            return;
        }
        self->reloadWFInstanceListDataWithFinishedBlock([done](const QXOutcome&) { done(); });
    });
    if (!QXCommonUtil::checkNotNull(m_wfInstanceId)) {
        readList();
        return;
    }
    // The records take the ids the server gave them (a second save then updates the form it made
    // instead of making another) and the history shows whether the action went through; the values
    // of the open forms, the user's edits among them, are left as they are.
    getWFDataInstancesForFresh(true, qx::weakOrNull(weakSelf, [readList](const std::shared_ptr<QXWFDataProcessor>& self, const QXOutcome&) {
        if (!self) {
            readList();
            return;
        }
        self->getWFRunResultWithFinishedBlock([readList](const QXOutcome&) { readList(); });
    }));
}

void QXWFDataProcessor::finishWrite(const WFFinishedBlock& finished)
{
    if (m_haveLoadList) {
        reloadWFInstanceListDataWithFinishedBlock(finished);
        return;
    }
    if (finished)
        finished(QXOutcome::succeeded());
}
