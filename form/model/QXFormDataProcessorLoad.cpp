#include "form/model/QXFormDataProcessor.h"

#include "net/QXDataService.h"
#include "form/model/QXFormDataCellModel.h"
#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "platform/runtime/HookRegistry.h"
#include "net/QXRoleActionModel.h"
#include "platform/runtime/DispatchQueue.h"

using qx::Value;

void QXFormDataProcessor::loadFormDataWithFinishedBlock(FinishedBlock finished)
{
    if (!QXCommonUtil::checkNotNull(m_formTplId)) {
        if (finished)
            finished(false, Value());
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
    Value params = Value::dictionary({ { "action", "getFormData" }, { "formTplId", m_formTplId }, { "formInstanceId", instanceId } });
    std::weak_ptr<QXFormDataProcessor> weakSelf = weak_from_this();
    auto fail = [finished](const Value& message) {
        if (finished)
            finished(false, message);
    };
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        [weakSelf, instanceId, status, finished](const std::shared_ptr<QXNetDataModel>& envelope, const std::string&) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            bool own = QXCommonUtil::checkNotNull(self->m_formInstanceId) && self->m_formInstanceId == instanceId;
            self->fillValueToFieldsWithData(envelope->data(), !own, status, finished);
        },
        [fail](const Value& message, const Value&) { fail(message); },
        [fail] { fail(Value()); });
}

void QXFormDataProcessor::fillValueToFieldsWithData(const Value& data, bool isMarkModify, const Value&, FinishedBlock finished)
{
    m_isModify = isMarkModify;
    std::weak_ptr<QXFormDataProcessor> weakSelf = weak_from_this();
    qx::DispatchQueue::main()->async([weakSelf, data, isMarkModify, finished] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        for (auto& element : data.items()) {
            auto cell = QXBaseModel::modelWithDicData<QXFormDataCellModel>(element);
            auto field = self->fieldWithId(cell->Id().stringValue());
            if (!field) {
                auto byName = self->m_formDicWithFieldName->find(cell->Id().stringValue());
                if (byName != self->m_formDicWithFieldName->end())
                    field = byName->second;
            }
            if (!field)
                continue;
            field->setFormInstanceId(self->m_formInstanceId);
            if (!isMarkModify) {
                if (self->formU())
                    field->initBools();
                else
                    field->setIsHaveSetValue(false);
            }
            auto& rights = self->m_objRoleActionModel;
            if (rights && rights->isValid()) {
                field->setMySU(rights->mySU());
                field->setMyC(cell->C().boolValue() && rights->myC() && rights->formU());
                field->setMyD(cell->D().boolValue() && rights->myD() && rights->formU());
                field->setMyU(cell->U().boolValue() && rights->myU() && rights->formU());
                field->setMyR(cell->R().boolValue() || rights->myR());
            }
            self->storeFieldValue(field, element, isMarkModify);
        }
        self->checkApperance();
        if (finished)
            finished(true, Value());
    });
}

void QXFormDataProcessor::storeFieldValue(const std::shared_ptr<QXFormFieldCellModel>& field, const Value& element, bool isMarkModify)
{
    QXControlType type = field->controlType();
    if (type == QXControlTypePictures || type == QXControlTypeAttachments) {
        if (isMarkModify) {
            // Files belong to their instance: a copied form starts without them.
            field->setIsHaveSetValue(false);
            field->setValue(Value());
            field->setIsModify(false);
            return;
        }
        field->setValue(Value());
        std::weak_ptr<QXFormFieldCellModel> weakField = field;
        QXDataService::getFormAttachmentsWithFormTplId(field->entityFormId(), field->formInstanceId(), field->fieldName(),
            [weakField](const Value& list, bool success) {
                auto field = weakField.lock();
                if (field && success)
                    field->setValue(list);
            });
        return;
    }
    if (type == QXControlTypeList) {
        field->setListFieldCellValue(element.get("value"), element.get("roleAction"));
        return;
    }
    field->setIsHaveSetValue(false);
    field->setIsModify(isMarkModify);
    field->setValue(element.get("value"));
}

void QXFormDataProcessor::checkDefautAutoFill()
{
    // A hook point: a report that creates a form from picked rows fills the new form's list field
    // after its defaults are in place.
    qx::HookRegistry::shared().invoke({ "QXFormDataProcessor" }, "checkDefautAutoFill", this, [this] { applyDefaultAutoFill(); });
}

void QXFormDataProcessor::applyDefaultAutoFill()
{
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

void QXFormDataProcessor::checkApperance()
{
    for (auto& group : m_packagedFields) {
        for (auto& field : group->fieldsArray())
            field->checkAppearance();
    }
}

Value QXFormDataProcessor::formTitle() const
{
    auto found = m_formDicWithFieldName->find("Title");
    if (found != m_formDicWithFieldName->end() && QXCommonUtil::checkNotNull(found->second->value()))
        return found->second->value();
    return Value("新建" + (m_templateModel ? m_templateModel->name().description() : std::string("(null)")));
}
