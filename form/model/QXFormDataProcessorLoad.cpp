#include "form/model/QXFormDataProcessor.h"

#include "form/model/QXFormBuild.h"
#include "form/model/QXFormDataCellModel.h"
#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXRoleActionModel.h"
#include "platform/base/Log.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/HookRegistry.h"
#include "platform/runtime/WeakCallback.h"

#include <unordered_set>

using qx::Value;

void QXFormDataProcessor::loadFormDataWithFinishedBlock(FinishedBlock finished)
{
    // The form loaded now is another record than the one a lost save may have stored (the list
    // screen's processor serves every form it opens).
    m_lostRecord.reset();
    m_unknownSave.reset();
    if (!QXCommonUtil::checkNotNull(formTplId())) {
        if (finished)
            finished(QXOutcome::failed());
        return;
    }
    if (m_packagedFields.empty()) {
        downloadFormTemplateWithFinishedBlock(std::move(finished));
        return;
    }
    continueAfterPackaging(finished);
}

void QXFormDataProcessor::refreshDataWithFormInstanceId(const Value& instanceId, FinishedBlock finished)
{
    refreshDataWithFormInstanceId(instanceId, Value(), std::move(finished));
}

void QXFormDataProcessor::refreshDataWithFormInstanceId(const Value& instanceId, const Value& status, FinishedBlock finished)
{
    Value params = Value::dictionary({ { "action", "getFormData" }, { "formTplId", formTplId() }, { "formInstanceId", instanceId } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakOrNull(this, [instanceId, status, finished](const std::shared_ptr<QXFormDataProcessor>& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                if (self) {
                    // Packaged models that waited for these values are shown without them.
                    if (self->m_pendingBuild)
                        self->publishBuild(*std::exchange(self->m_pendingBuild, nullptr));
                    // Fields without the open instance's values take no edits: a save of them would
                    // write blanks and defaults over what the record holds.
                    if (!self->holdsInstanceValues() && !self->m_fieldsHeldReadOnly) {
                        self->m_fieldsHeldReadOnly = true;
                        setFieldsEditable(self->m_packagedFields, false);
                    }
                }
                if (finished)
                    finished(outcome);
                return;
            }
            if (!self)
                return;
            bool own = QXCommonUtil::checkNotNull(self->m_formInstanceId) && self->m_formInstanceId == instanceId;
            self->fillValueToFieldsWithData(answer.envelope->data(), !own, status, finished);
        }));
}

// What the fill reads of the processor, taken on the main queue.
struct QXFormDataProcessor::FillContext {
    Value formInstanceId;
    bool formU { false };
    bool isValid { false };
    bool mySU { false };
    bool myC { false };
    bool myD { false };
    bool myU { false };
    bool myR { false };
    // The fields hold this instance's values already (a reload, or the read-back after a save): their
    // file lists stay shown until the server's lists replace them.
    bool keepsFileLists { false };
};

void QXFormDataProcessor::fillValueToFieldsWithData(const Value& data, bool isMarkModify, const Value&, FinishedBlock finished)
{
    m_isModify = isMarkModify;
    if (isMarkModify)
        ++m_edits;
    FillContext context;
    context.formInstanceId = m_formInstanceId;
    context.formU = formU();
    context.keepsFileLists = !isMarkModify && QXCommonUtil::checkNotNull(m_formInstanceId) && m_valuesInstanceId == m_formInstanceId;
    if (auto& rights = m_objRoleActionModel) {
        context.isValid = rights->isValid();
        context.mySU = rights->mySU();
        context.myC = rights->myC();
        context.myD = rights->myD();
        context.myU = rights->myU();
        context.myR = rights->myR();
    }
    if (auto build = std::exchange(m_pendingBuild, nullptr)) {
        // The first load's models are still the build's: they are filled on the global queue and
        // handed over with their values.
        const QXFormDataProcessor* identity = this;
        QXFormBuild::run(
            build,
            [data, isMarkModify, context, identity](QXFormBuild& build) {
                qx::HookRegistry::shared().invoke({ "QXFormDataProcessor" }, "fillValueToFieldsWithData", const_cast<QXFormDataProcessor*>(identity), [&] {
                    fillFields(build.formDicWithFieldId, build.formDicWithFieldName, build.groups, data, isMarkModify, context, build.attachmentFields);
                });
            },
            qx::weakLambda(this, [finished, isMarkModify, context](QXFormDataProcessor& self, const std::shared_ptr<QXFormBuild>& build) {
                if (build->failed) {
                    if (finished)
                        finished(QXOutcome::failed());
                    return;
                }
                self.publishBuild(*build);
                if (!isMarkModify)
                    self.m_valuesInstanceId = context.formInstanceId;
                if (finished)
                    finished(QXOutcome::succeeded());
            }));
        return;
    }
    fillShownForm(data, isMarkModify, context, std::move(finished));
}

// The completions of a fill of the shown form and of the fills it overtook.
struct QXFormDataProcessor::LaterFill {
    std::vector<FinishedBlock> finished;
};

void QXFormDataProcessor::fillShownForm(const Value& data, bool isMarkModify, const FillContext& context, FinishedBlock finished)
{
    auto fill = std::make_shared<LaterFill>();
    if (m_laterFill)
        fill->finished = std::exchange(m_laterFill->finished, {});
    fill->finished.push_back(std::move(finished));
    m_laterFill = fill;

    // What the lines read of their list field is copied now into a stand-in, brought to the state
    // the fill gives the field; the lines are built under it, apart from the shown form.
    auto build = std::make_shared<QXFormBuild>();
    size_t index = 0;
    for (auto& element : data.items()) {
        size_t position = index++;
        auto cell = QXBaseModel::modelWithDicData<QXFormDataCellModel>(element);
        auto field = fieldForCell(m_formDicWithFieldId, m_formDicWithFieldName, cell->Id().stringValue());
        if (!field || field->controlType() != QXControlTypeList)
            continue;
        auto lines = std::make_shared<QXFormFieldCellModel::LinesBuiltApart>();
        lines->standIn = field->makeLinesStandIn();
        applyCellState(*lines->standIn, *cell, isMarkModify, context);
        lines->lines = element.get("value");
        lines->roleAction = element.get("roleAction");
        build->listCells[position] = { field, lines };
    }
    const QXFormDataProcessor* identity = this;
    QXFormBuild::run(
        build,
        [identity](QXFormBuild& build) {
            qx::HookRegistry::shared().invoke({ "QXFormDataProcessor" }, "fillValueToFieldsWithData", const_cast<QXFormDataProcessor*>(identity), [&] {
                for (auto& [position, cell] : build.listCells)
                    cell.lines->buildApart();
            });
        },
        qx::weakLambda(this, [fill, data, isMarkModify, context](QXFormDataProcessor& self, const std::shared_ptr<QXFormBuild>& build) {
            // A fill that a later one overtook is dropped: its completion waits for the later one.
            if (self.m_laterFill != fill)
                return;
            self.m_laterFill = nullptr;
            auto answer = [&fill](const QXOutcome& outcome) {
                for (auto& finished : fill->finished) {
                    if (finished)
                        finished(outcome);
                }
            };
            if (build->failed) {
                answer(QXOutcome::failed());
                return;
            }
            std::vector<std::shared_ptr<QXFormFieldCellModel>> attachmentFields;
            bool filled = true;
            // The instance's own values make its read-only fields what the form's rights make them,
            // as its first load would have.
            bool releaseFields = !isMarkModify && self.m_fieldsHeldReadOnly;
            try {
                // What the filling starts (redraws, rule work, observers) is held with what the
                // building started, so nothing hears of the form before it is filled whole.
                qx::BackgroundBuild::Scope scope(build->background);
                if (releaseFields)
                    setFieldsEditable(self.m_packagedFields, context.formU);
                fillFields(self.m_formDicWithFieldId, self.m_formDicWithFieldName, self.m_packagedFields, data, isMarkModify, context,
                    attachmentFields, build.get());
            } catch (...) {
                qx::Log::caughtException("filling a form's values");
                filled = false;
            }
            // The values and the adopted lines are the form's now: their observers may hear, and what
            // was started for them may run.
            build->background->publish();
            if (!filled) {
                if (releaseFields)
                    setFieldsEditable(self.m_packagedFields, false);
                answer(QXOutcome::failed());
                return;
            }
            if (!isMarkModify) {
                self.m_fieldsHeldReadOnly = false;
                self.m_valuesInstanceId = context.formInstanceId;
            }
            askForAttachmentLists(attachmentFields);
            answer(QXOutcome::succeeded());
            // The lines and fields the fill replaced go on the global queue: nothing on the main queue
            // reaches them any more but through a reference of its own, which keeps them alive there.
            std::vector<std::shared_ptr<void>> replaced;
            for (auto& [position, cell] : build->listCells)
                replaced.insert(replaced.end(), std::make_move_iterator(cell.lines->replaced.begin()), std::make_move_iterator(cell.lines->replaced.end()));
            if (!replaced.empty())
                qx::DispatchQueue::global()->async([replaced = std::move(replaced)]() mutable { replaced.clear(); });
        }));
}

std::shared_ptr<QXFormFieldCellModel> QXFormDataProcessor::fieldForCell(const QXFormFieldMapPointer& byId, const QXFormFieldMapPointer& byName,
    const std::string& key)
{
    if (auto found = byId->find(key); found != byId->end())
        return found->second;
    if (auto named = byName->find(key); named != byName->end())
        return named->second;
    return nullptr;
}

void QXFormDataProcessor::applyCellState(QXFormFieldCellModel& field, const QXFormDataCellModel& cell, bool isMarkModify, const FillContext& context)
{
    field.setFormInstanceId(context.formInstanceId);
    if (!isMarkModify) {
        if (context.formU)
            field.initBools();
        else
            field.setIsHaveSetValue(false);
    }
    if (context.isValid) {
        field.setMySU(context.mySU);
        field.setMyC(cell.C().boolValue() && context.myC && context.formU);
        field.setMyD(cell.D().boolValue() && context.myD && context.formU);
        field.setMyU(cell.U().boolValue() && context.myU && context.formU);
        field.setMyR(cell.R().boolValue() || context.myR);
    }
}

void QXFormDataProcessor::fillFields(const QXFormFieldMapPointer& byId, const QXFormFieldMapPointer& byName, const Groups& groups, const Value& data,
    bool isMarkModify, const FillContext& context, std::vector<std::shared_ptr<QXFormFieldCellModel>>& attachmentFields, QXFormBuild* linesBuiltApart)
{
    size_t position = 0;
    std::unordered_set<const QXFormFieldCellModel*> filled;
    for (auto& element : data.items()) {
        size_t index = position++;
        auto cell = QXBaseModel::modelWithDicData<QXFormDataCellModel>(element);
        auto field = fieldForCell(byId, byName, cell->Id().stringValue());
        if (!field)
            continue;
        filled.insert(field.get());
        applyCellState(*field, *cell, isMarkModify, context);
        auto type = field->controlType();
        if (type == QXControlTypePictures || type == QXControlTypeAttachments) {
            // Files belong to their instance: a copied form starts without them. An instance's own
            // files are asked for once the values are on the main queue. The list is asked for apart
            // and may come after the form says it is saved: until then a field that shows this
            // instance's files keeps them, rather than showing an instance that holds files as one
            // without any.
            if (isMarkModify)
                field->setIsHaveSetValue(false);
            if (!context.keepsFileLists)
                field->setValue(Value());
            if (isMarkModify)
                field->setIsModify(false);
            else
                attachmentFields.push_back(field);
            continue;
        }
        if (type == QXControlTypeList) {
            QXFormFieldCellModel::LinesBuiltApart* lines = nullptr;
            if (linesBuiltApart) {
                auto found = linesBuiltApart->listCells.find(index);
                if (found != linesBuiltApart->listCells.end() && found->second.field == field)
                    lines = found->second.lines.get();
            }
            if (lines)
                field->setListFieldCellValue(element.get("value"), element.get("roleAction"), lines);
            else
                field->setListFieldCellValue(element.get("value"), element.get("roleAction"));
            continue;
        }
        field->setIsHaveSetValue(false);
        field->setIsModify(isMarkModify);
        field->setValue(element.get("value"));
    }
    // A field the instance has no cell for holds its value (none) from now on, as a filled one does:
    // otherwise the first value a rule or look-up writes into it would be taken for the loaded value,
    // shown but never marked as a change, and the save would leave it out.
    for (auto& group : groups) {
        for (auto& field : group->fieldsArray()) {
            auto type = field->controlType();
            if (filled.contains(field.get()) || type == QXControlTypeList || type == QXControlTypePictures || type == QXControlTypeAttachments)
                continue;
            field->setIsHaveSetValue(true);
        }
    }
    checkApperance(groups);
}

void QXFormDataProcessor::askForAttachmentLists(const std::vector<std::shared_ptr<QXFormFieldCellModel>>& fields)
{
    for (auto& field : fields) {
        std::weak_ptr<QXFormFieldCellModel> weakField = field;
        QXDataService::getFormAttachmentsWithFormTplId(field->entityFormId(), field->formInstanceId(), field->fieldName(),
            qx::weakLambda(weakField, [](QXFormFieldCellModel& field, const Value& list, const QXOutcome& outcome) {
                // Without the server's list the field shows no files rather than the ones it kept
                // while the list was on its way, which the server may no longer hold.
                field.setValue(outcome.success() ? list : Value());
            }));
    }
}

void QXFormDataProcessor::checkDefautAutoFill()
{
    applyDefaultAutoFill();
    m_defaultAutoFillDone.emit();
}

void QXFormDataProcessor::applyDefaultAutoFill()
{
    // The fields are a new form's from now on, every one editable again.
    m_valuesInstanceId = Value();
    m_fieldsHeldReadOnly = false;
    for (auto& group : m_packagedFields) {
        for (auto& field : group->fieldsArray()) {
            field->initBools();
            field->setValue(Value());
            field->setFormInstanceId(Value());
        }
    }
    for (auto& group : m_packagedFields) {
        for (auto& field : group->fieldsArray())
            field->autoFillDefaultValue();
    }
}

void QXFormDataProcessor::setFieldsEditable(const Groups& groups, bool editable)
{
    for (auto& group : groups) {
        for (auto& field : group->fieldsArray())
            field->setEditable(editable);
    }
}

void QXFormDataProcessor::checkApperance()
{
    checkApperance(m_packagedFields);
}

void QXFormDataProcessor::checkApperance(const Groups& groups)
{
    for (auto& group : groups) {
        for (auto& field : group->fieldsArray())
            field->checkAppearance();
    }
}

Value QXFormDataProcessor::formTitle() const
{
    auto found = m_formDicWithFieldName->find("Title");
    if (found != m_formDicWithFieldName->end() && QXCommonUtil::checkNotNull(found->second->value()))
        return found->second->value();
    return Value("新建" + (m_templateStore.templateModel() ? m_templateStore.templateModel()->name().description() : std::string("(null)")));
}
