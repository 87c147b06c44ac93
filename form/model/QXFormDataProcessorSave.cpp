#include "form/model/QXFormDataProcessor.h"

#include "form/model/QXFormDataCellModel.h"
#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormNotifications.h"
#include "form/model/QXLostSaveLookup.h"
#include "form/model/QXPassiveValueType.h"
#include "form/model/QXSubFormCellModel.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXRoleActionModel.h"
#include "net/QXServerNotices.h"
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"

#include <algorithm>

using qx::Value;

namespace {

// The created lines of an edited list field that the stored record holds already (the save that
// sent them lost its answer) go out as updates of those lines from now on.
void markStoredLines(QXFormFieldCellModel& field, const Value& storedLines)
{
    if (!storedLines.isArray())
        return;
    for (auto& line : field.subFormLines()) {
        std::string id = line->dataDic().get("Id").stringValue();
        bool stored = std::any_of(storedLines.items().begin(), storedLines.items().end(), [&id](const Value& storedLine) {
            return storedLine.isDictionary() && storedLine.get("Id").stringValue() == id;
        });
        if (stored)
            line->markCreatedLineStored();
    }
}

} // namespace

Value QXFormDataProcessor::getModifiedDataForStatus(SaveMode mode)
{
    bool isSubmit = mode == SaveMode::Submit;
    Value formData = Value::dictionary();
    for (auto& group : m_packagedFields) {
        for (auto& field : group->fieldsArray()) {
            if (isSubmit) {
                bool isTitle = field->fieldName().stringValue() == "Title";
                bool isServerMade = field->passiveValueKind() == QXPassiveValueType::ServerCode;
                if (!isTitle && QXCommonUtil::checkNotNull(field->Nullable()) && !field->Nullable().boolValue()
                    && !QXCommonUtil::checkNotNull(field->value()) && !isServerMade) {
                    QXServerNotices::alertWithTitle("温馨提示",
                        "必填项[" + field->caption().description() + "]未填写，字段名称前包含红色[*]为必填字段");
                    return Value();
                }
                if (field->errorValue()) {
                    QXServerNotices::alertWithTitle("温馨提示",
                        "字段[" + field->caption().description() + "]数据输入不合法，" + field->alertString().description());
                }
            }
            if (!field->isModify())
                continue;
            auto type = field->controlType();
            if (type == QXControlTypePictures || type == QXControlTypeAttachments) {
                formData.set(field->fieldName().stringValue(), field->formInstanceId());
            } else if (type == QXControlTypeList) {
                Value lines = Value::array();
                for (auto& line : field->subFormLines()) {
                    if (line->isModify())
                        lines.append(line->dataDic());
                }
                formData.set(field->dataSource().stringValue(), lines);
            } else {
                formData.set(field->fieldName().stringValue(), QXCommonUtil::checkNotNull(field->value()) ? field->value() : Value(""));
            }
        }
    }
    return formData;
}

void QXFormDataProcessor::saveFormDataWithStatus(SaveMode mode, bool refreshWhenSaveDone, SaveFinishedBlock finished)
{
    if (!holdsInstanceValues()) {
        // The fields do not hold what the stored record holds: their blanks would be written over it.
        if (finished)
            finished(QXOutcome::failed(), Value());
        return;
    }
    Value formData = getModifiedDataForStatus(mode);
    if (formData.isNone()) {
        // The submit check has shown its alert and nothing is sent; the caller still hears the end,
        // so that no busy notice or waiting screen is left behind.
        if (finished)
            finished(QXOutcome::stoppedByCheck(), Value());
        return;
    }
    if (QXCommonUtil::checkNotNull(m_formInstanceId) || !m_lostRecord) {
        sendSave(mode, refreshWhenSaveDone, formData, std::move(finished));
        return;
    }
    // The last save of this new record lost its answer: the server may hold the record, and a new
    // record sent now would be a second one.
    QXLostSave lost = *m_lostRecord;
    QXLostSaveLookup::find(lost, listRowsForLookup(), recordValuesForLookup(),
        qx::weakOrNull(this, [mode, refreshWhenSaveDone, formData, finished, lost](const std::shared_ptr<QXFormDataProcessor>& self, const QXLostSaveLookup::Result& result) {
            // A load or a new record meanwhile has put other values in the fields.
            if (!self || !self->m_lostRecord) {
                if (finished)
                    finished(QXOutcome::failed(), Value());
                return;
            }
            switch (result.finding) {
            case QXLostSaveLookup::Finding::CannotTell:
                if (result.toldBySender()) {
                    // A question did not get through, and the sender has said so: nothing is sent,
                    // and the next save looks again.
                    if (finished)
                        finished(result.outcome, Value());
                    return;
                }
                QXLostSaveLookup::askBeforeSendingAgain(lost.mode, mode, qx::weakOrNull(self, [mode, refreshWhenSaveDone, formData, finished](const std::shared_ptr<QXFormDataProcessor>& self, bool sendAgain) {
                    if (!self || !sendAgain) {
                        // The user looks first; the next save looks for the record again.
                        if (finished)
                            finished(QXOutcome::stoppedByCheck(), Value());
                        return;
                    }
                    self->m_lostRecord.reset();
                    self->sendSave(mode, refreshWhenSaveDone, formData, finished);
                }));
                return;
            case QXLostSaveLookup::Finding::NotStored:
                self->m_lostRecord.reset();
                self->sendSave(mode, refreshWhenSaveDone, formData, finished);
                return;
            case QXLostSaveLookup::Finding::Stored:
                break;
            }
            Value instanceId = result.recordId;
            self->m_lostRecord.reset();
            self->m_formInstanceId = instanceId;
            self->m_valuesInstanceId = instanceId;
            self->rememberStoredRecord(instanceId);
            // The record is what the lost save made it: a submitted record is not sent back to a
            // draft, neither by a second 暂存 of the same values nor by one of later changes, which go
            // out as a submission of it.
            if (formData.toJSON() == lost.sentData && (mode == lost.mode || lost.mode == SaveMode::Submit)) {
                self->endSucceededSave(lost.mode, refreshWhenSaveDone, instanceId, finished);
                return;
            }
            SaveMode updateMode = lost.mode == SaveMode::Submit ? SaveMode::Submit : mode;
            // What changed since goes out as an update of the record found, with the lines it holds
            // already sent as updates of them.
            self->refreshUneditedFieldsWithFormInstanceId(instanceId, qx::weakOrNull(self, [updateMode, refreshWhenSaveDone, finished](const std::shared_ptr<QXFormDataProcessor>& self, const QXOutcome& outcome) {
                if (!self || !outcome.success()) {
                    if (finished)
                        finished(self ? outcome : QXOutcome::failed(), Value());
                    return;
                }
                self->saveFormDataWithStatus(updateMode, refreshWhenSaveDone, finished);
            }));
        }));
}

void QXFormDataProcessor::sendSave(SaveMode mode, bool refreshWhenSaveDone, const Value& formData, SaveFinishedBlock finished)
{
    // What became of an earlier save whose answer was lost is no longer the question: this one is.
    m_unknownSave.reset();
    std::string sentData = formData.empty() ? std::string("{}") : formData.toJSON();
    bool isNewRecord = !QXCommonUtil::checkNotNull(m_formInstanceId);
    Value params = Value::dictionary({
        { "action", "saveFormData" },
        { "formTplId", formTplId() },
        { "isSubmit", isSubmitText(mode) },
        { "forceFill", "forceempty" },
        { "formInstanceId", isNewRecord ? Value("") : m_formInstanceId },
        { "JsonFormData", sentData },
    });
    // Should its answer be lost, what the next save looks for: the records the list holds and those
    // this processor stored before are not it.
    std::optional<QXLostSave> lost;
    if (isNewRecord) {
        lost = QXLostSave { mode, formData.toJSON(), lostSaveValues(formData), std::nullopt, m_storedRecordIds, qx::Clock::current().sinceBoot() };
        for (auto& row : m_instanceList.listModelArray().items()) {
            if (row.isDictionary())
                lost->knownIds.push_back(row.get("Id").stringValue());
        }
    }
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakOrNull(this, [mode, refreshWhenSaveDone, finished, lost = std::move(lost)](const std::shared_ptr<QXFormDataProcessor>& processor, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                if (processor && lost && outcome.mayHaveBeenStored())
                    processor->m_lostRecord = lost;
                endFailedSave(processor, mode, outcome, finished);
                return;
            }
            if (!processor)
                return;
            if (lost)
                processor->rememberStoredRecord(answer.envelope->data());
            processor->endSucceededSave(mode, refreshWhenSaveDone, answer.envelope->data(), finished);
        }));
}

void QXFormDataProcessor::endSucceededSave(SaveMode mode, bool refreshWhenSaveDone, const Value& instanceId, SaveFinishedBlock finished)
{
    m_unknownSave.reset();
    auto& center = qx::NotificationCenter::defaultCenter();
    center.post(QXFormNotifications::formDataSaveDone);
    if (mode == SaveMode::Submit) {
        center.post(QXFormNotifications::formDataSubmitDone);
        if (!m_objRoleActionModel)
            m_objRoleActionModel = std::make_shared<QXRoleActionModel>();
        m_objRoleActionModel->setIsValid(true);
    }
    deleteReportTempFolderItems();
    if (m_instanceList.haveLoadList())
        m_instanceList.reloadFormInstanceListDataWithFinishedBlock(nullptr);
    if (refreshWhenSaveDone) {
        // The fields hold what the server stored now, also should the reading again fail.
        m_formInstanceId = instanceId;
        m_valuesInstanceId = m_formInstanceId;
        refreshDataWithFormInstanceId(m_formInstanceId, Value(isSubmitText(mode)), [finished](const QXOutcome& outcome) {
            if (finished)
                finished(outcome, Value());
        });
        return;
    }
    if (finished)
        finished(QXOutcome::succeeded(), instanceId);
}

std::vector<QXLostSave::SentValue> QXFormDataProcessor::lostSaveValues(const Value& formData) const
{
    std::vector<QXLostSave::SentValue> values;
    if (!formData.isDictionary())
        return values;
    for (auto& group : m_packagedFields) {
        for (auto& field : group->fieldsArray()) {
            auto type = field->controlType();
            std::string key = (type == QXControlTypeList ? field->dataSource() : field->fieldName()).stringValue();
            if (key.empty() || !formData.contains(key))
                continue;
            auto kind = QXLostSave::Kind::Text;
            if (type == QXControlTypePictures || type == QXControlTypeAttachments)
                kind = QXLostSave::Kind::NotCompared;
            else if (type == QXControlTypeList)
                kind = QXLostSave::Kind::Lines;
            else if (field->isNumberField())
                kind = QXLostSave::Kind::Number;
            else if (type == QXControlTypeDate || field->dataKind() == QXFieldDataType::Date)
                kind = QXLostSave::Kind::Date;
            Value sent = formData.get(key);
            // A computed field's value comes from the user's profile, the clock, the server or other
            // fields (which are compared themselves); a default is what every new record starts with.
            auto computed = field->passiveValueKind();
            bool givenByForm = (computed && *computed != QXPassiveValueType::None)
                || (QXCommonUtil::checkNotNull(field->defaultValue()) && sent.description() == field->defaultValue().description());
            values.push_back({ field->Id().stringValue(), sent, kind, givenByForm });
        }
    }
    return values;
}

void QXFormDataProcessor::readRecordValues(const Value& instanceId, QXLostSaveLookup::ValuesDone done)
{
    Value params = Value::dictionary({ { "action", "getFormData" }, { "formTplId", formTplId() }, { "formInstanceId", instanceId } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakOrNull(this, [done](const std::shared_ptr<QXFormDataProcessor>& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!self || !outcome.success()) {
                done(self ? outcome : QXOutcome::failed(), Value());
                return;
            }
            Value values = Value::dictionary();
            for (auto& element : answer.envelope->data().items()) {
                if (!element.isDictionary())
                    continue;
                auto cell = QXBaseModel::modelWithDicData<QXFormDataCellModel>(element);
                if (auto field = fieldForCell(self->m_formDicWithFieldId, self->m_formDicWithFieldName, cell->Id().stringValue()))
                    values.set(field->Id().stringValue(), cell->value());
            }
            done(QXOutcome::succeeded(), values);
        }));
}

QXLostSaveLookup::ReadRows QXFormDataProcessor::listRowsForLookup()
{
    return qx::weakOrNull(this, [](const std::shared_ptr<QXFormDataProcessor>& self, QXLostSaveLookup::RowsDone done) {
        if (!self) {
            done(QXOutcome::failed(), {});
            return;
        }
        QXLostSaveLookup::readNewestRows(Value::dictionary({ { "action", "getListFormData" }, { "formTplId", self->formTplId() } }),
            { "Creator", "CreateTime", "Title" }, std::move(done));
    });
}

QXLostSaveLookup::ReadValues QXFormDataProcessor::recordValuesForLookup()
{
    return qx::weakOrNull(this, [](const std::shared_ptr<QXFormDataProcessor>& self, const Value& recordId, QXLostSaveLookup::ValuesDone done) {
        if (!self) {
            done(QXOutcome::failed(), Value());
            return;
        }
        self->readRecordValues(recordId, std::move(done));
    });
}

void QXFormDataProcessor::rememberStoredRecord(const Value& instanceId)
{
    if (!QXCommonUtil::checkNotNull(instanceId))
        return;
    std::string id = instanceId.stringValue();
    if (std::find(m_storedRecordIds.begin(), m_storedRecordIds.end(), id) != m_storedRecordIds.end())
        return;
    // Only records made a few seconds before a lost save can be taken for it: the newest will do.
    if (m_storedRecordIds.size() == storedRecordsKept)
        m_storedRecordIds.erase(m_storedRecordIds.begin());
    m_storedRecordIds.push_back(std::move(id));
}

std::optional<QXSaveMode> QXFormDataProcessor::unknownSaveOfShownEdits() const
{
    if (!m_unknownSave || m_unknownSave->edits != m_edits)
        return std::nullopt;
    return m_unknownSave->mode;
}

void QXFormDataProcessor::endFailedSave(const std::shared_ptr<QXFormDataProcessor>& self, SaveMode mode, const QXOutcome& outcome, const SaveFinishedBlock& finished)
{
    // The server may hold what the fields hold now, once the values it may have changed are read
    // back: counted from then, a change of a field is an edit it does not hold.
    auto noteUnknown = [mode, outcome](const std::shared_ptr<QXFormDataProcessor>& self) {
        if (self && outcome.mayHaveBeenStored())
            self->m_unknownSave = UnknownSave { mode, self->m_edits };
    };
    // A save that never reached the server is a failed save: the caller must not wait on it.
    // When its answer was lost on the way the server may have stored it: the open instance and the
    // list are read again before the caller offers the save once more, so that a stored record
    // shows instead of being made a second time.
    bool instanceShows = self && QXCommonUtil::checkNotNull(self->m_formInstanceId);
    if (self && outcome.mayHaveBeenStored() && (self->m_instanceList.haveLoadList() || instanceShows)) {
        // On the next turn: the sender cancels every running request after this block.
        qx::RunLoop::main().post(qx::weakOrNull(self, [finished, outcome, noteUnknown](const std::shared_ptr<QXFormDataProcessor>& self) {
            if (!self) {
                if (finished)
                    finished(outcome, Value());
                return;
            }
            self->refreshAfterLostSave(qx::weakOrNull(self, [finished, outcome, noteUnknown](const std::shared_ptr<QXFormDataProcessor>& self) {
                noteUnknown(self);
                if (finished)
                    finished(outcome, Value());
            }));
        }));
        return;
    }
    noteUnknown(self);
    if (finished)
        finished(outcome, Value());
}

void QXFormDataProcessor::refreshAfterLostSave(std::function<void()> done)
{
    auto readList = qx::weakOrNull(this, [done](const std::shared_ptr<QXFormDataProcessor>& self) {
        if (!self || !self->m_instanceList.haveLoadList()) {
            done();
            return;
        }
        self->m_instanceList.reloadFormInstanceListDataWithFinishedBlock([done](const QXOutcome&) { done(); });
    });
    if (!QXCommonUtil::checkNotNull(m_formInstanceId)) {
        readList();
        return;
    }
    refreshUneditedFieldsWithFormInstanceId(m_formInstanceId, [readList](const QXOutcome&) { readList(); });
}

void QXFormDataProcessor::refreshUneditedFieldsWithFormInstanceId(const Value& instanceId, FinishedBlock finished)
{
    Value params = Value::dictionary({ { "action", "getFormData" }, { "formTplId", formTplId() }, { "formInstanceId", instanceId } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakOrNull(this, [finished](const std::shared_ptr<QXFormDataProcessor>& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success() || !self) {
                if (finished)
                    finished(outcome.success() ? QXOutcome::failed() : outcome);
                return;
            }
            const auto& envelope = answer.envelope;
            // The values of the fields the user changed stay as the user left them, still marked
            // as changed, so that the next save sends them again.
            Value unedited = Value::array();
            for (auto& element : envelope->data().items()) {
                auto cell = QXBaseModel::modelWithDicData<QXFormDataCellModel>(element);
                auto field = fieldForCell(self->m_formDicWithFieldId, self->m_formDicWithFieldName, cell->Id().stringValue());
                if (field && field->isModify()) {
                    if (field->controlType() == QXControlTypeList)
                        markStoredLines(*field, cell->value());
                    continue;
                }
                unedited.append(element);
            }
            bool wasModified = self->m_isModify;
            self->fillValueToFieldsWithData(unedited, false, Value(), finished);
            self->m_isModify = wasModified;
        }));
}

void QXFormDataProcessor::fillReportLines(const Value& listFieldDataSource, const std::vector<std::pair<Value, Value>>& lines,
    const Value& reportTplId)
{
    auto found = m_listFields.find(listFieldDataSource.stringValue());
    if (found == m_listFields.end())
        return;
    auto field = found->second;
    Value values = Value::array();
    std::string ids;
    for (auto& [id, valueForCaptionDic] : lines) {
        values.append(valueForCaptionDic);
        if (!ids.empty())
            ids += ",";
        ids += id.stringValue();
    }
    field->setValue(values);
    Value pick = field->reportPickDic();
    if (!pick.isDictionary()) {
        pick = Value::dictionary({ { "reportTplId", reportTplId } });
        field->setReportPickDic(pick);
    }
    // The picked rows wait in the temporary folder of the report they came from, which the save
    // clears.
    if (QXCommonUtil::checkNotNull(reportTplId))
        pick.set("reportTplId", reportTplId);
    pick.set("dataIds", ids);
    // Picks are kept per list field, so a form that picks into two list fields clears both.
    if (std::find(m_reportDataPickerFields.begin(), m_reportDataPickerFields.end(), field) == m_reportDataPickerFields.end())
        m_reportDataPickerFields.push_back(field);
}

void QXFormDataProcessor::deleteReportTempFolderItems()
{
    for (auto& field : m_reportDataPickerFields) {
        Value pick = field->reportPickDic();
        if (!pick.isDictionary() || !QXCommonUtil::checkNotNull(pick.get("dataIds")))
            continue;
        Value ids = pick.get("dataIds");
        Value params = Value::dictionary({ { "action", "deleteReportTempFolderItems" }, { "reportTplId", pick.get("reportTplId") }, { "ids", ids } });
        QXInternetConnecter::requestWithBaseUrl(
            QXInternetConnecter::sessionDataEndpoint(), params,
            [pick, ids](const QXEnvelopeAnswer&, const QXOutcome& outcome) mutable {
                // Lines the server did not clear stay picked, so that the next save asks again.
                if (!outcome.success())
                    return;
                // The cleared lines are gone from the folder: a later save must not ask again, unless
                // a new pick has replaced them meanwhile.
                if (pick.get("dataIds") == ids)
                    pick.remove("dataIds");
                // Only the report whose folder this was changes; other reports' folders are as they were.
                qx::NotificationCenter::defaultCenter().postValue(QXFormNotifications::reportTempFolderCleared, pick.get("reportTplId"));
            });
    }
}
