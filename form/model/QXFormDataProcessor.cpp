#include "form/model/QXFormDataProcessor.h"

#include "form/model/QXFieldRuleSupport.h"
#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXFilesManager.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXRoleActionModel.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/DispatchQueue.h"

using qx::Value;

namespace {

// Spare fields, hidden fields and fields of the never-shown type 5 are left out of every form.
bool isPackaged(const Value& definition)
{
    if (definition.get("Caption").stringValue().find("备用字段") != std::string::npos)
        return false;
    if (definition.get("ControlTypes").intValue() == QXControlTypeNeverShown)
        return false;
    return !definition.get("Hidden").boolValue();
}

double listLineHeight()
{
    return QXCommonUtil::countSizeWithText(Value("国"), { 1000, 1000 }, qx::Font::systemFontOfSize(12)).height + 12;
}

} // namespace

QXFormDataProcessor::QXFormDataProcessor() = default;

QXFormDataProcessor::~QXFormDataProcessor()
{
    // Groups take their fields out of the shared maps as they go; what is left is released here.
    m_packagedFields.clear();
    m_listFields.clear();
    m_reportDataPickerFields.clear();
    m_subForms.clear();
    m_formDicWithFieldId->clear();
    m_formDicWithFieldName->clear();
    m_formDicWithFieldCaption->clear();
}

bool QXFormDataProcessor::formU() const
{
    return m_objRoleActionModel && m_objRoleActionModel->formU();
}

std::shared_ptr<QXFormFieldCellModel> QXFormDataProcessor::fieldWithId(const std::string& id) const
{
    auto found = m_formDicWithFieldId->find(id);
    return found == m_formDicWithFieldId->end() ? nullptr : found->second;
}

std::string QXFormDataProcessor::templateCachePath() const
{
    auto& user = QXSessionState::shared().currentUser();
    if (!user || !QXCommonUtil::checkNotNull(user->tenantLoginName()) || !QXCommonUtil::checkNotNull(m_formTplId))
        return {};
    // The tenant name and the template id come from outside: each is made one path component, so
    // neither can lead the file out of the cache folder.
    std::string folder = qx::FileSystem::join(
        qx::FileSystem::join(qx::FileSystem::documentsDirectory(), QXFilesManager::safePathComponent(user->tenantLoginName().stringValue())),
        "FormTemplate");
    return qx::FileSystem::join(folder, QXFilesManager::safePathComponent(m_formTplId.stringValue()));
}

void QXFormDataProcessor::getFormTemplateWithDoneBlock(TemplateBlock done)
{
    std::string path = templateCachePath();
    std::shared_ptr<QXFormTemplateModel> cached;
    if (!path.empty()) {
        qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(path));
        if (auto bytes = qx::FileSystem::read(path); bytes && !bytes->empty()) {
            Value answer = Value::fromJSON(*bytes);
            Value data = answer.get("dto").get("data");
            if (data.isDictionary())
                cached = QXBaseModel::modelWithDicData<QXFormTemplateModel>(data);
        }
    }
    Value version = cached && !cached->version().isNoneOrNull() ? cached->version() : Value(-1);
    if (qx::Reachability::deviceStatus() == qx::NetworkStatus::NotReachable) {
        done(cached);
        return;
    }
    Value params = Value::dictionary({ { "action", "getFormTemplate" }, { "formTplId", m_formTplId }, { "version", version } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        [done, cached, path](const std::shared_ptr<QXNetDataModel>& envelope, const std::string& answerBytes) {
            if (envelope->data().isNoneOrNull()) {
                done(cached);
                return;
            }
            auto& user = QXSessionState::shared().currentUser();
            if (user && user->isRememberMe() && !path.empty())
                qx::FileSystem::writeAtomically(path, answerBytes);
            done(QXBaseModel::modelWithDicData<QXFormTemplateModel>(envelope->data()));
        },
        [done, cached](const Value&, const Value&) { done(cached); },
        [done, cached] { done(cached); });
}

void QXFormDataProcessor::downloadFormTemplateWithFinishedBlock(FinishedBlock finished)
{
    if (m_templateModel) {
        packageFormTemplateWithFinishedBlock(std::move(finished));
        return;
    }
    std::weak_ptr<QXFormDataProcessor> weakSelf = weak_from_this();
    getFormTemplateWithDoneBlock([weakSelf, finished](const std::shared_ptr<QXFormTemplateModel>& model) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (!model) {
            // Without a template there is nothing to package or show: the load has failed.
            if (finished)
                finished(false, Value());
            return;
        }
        self->m_templateModel = model;
        self->packageFormTemplateWithFinishedBlock(finished);
    });
}

void QXFormDataProcessor::packageFormTemplateWithFinishedBlock(FinishedBlock finished)
{
    std::weak_ptr<QXFormDataProcessor> weakSelf = weak_from_this();
    // Packaging is a task of its own on the main queue, the form's one executor, so no field model is
    // ever built or filled on two threads at once.
    qx::DispatchQueue::main()->async([weakSelf, finished] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (self->m_templateModel->rulesNeedParsing())
            self->m_templateModel->parseRuleTables();
        for (auto& group : self->packageFields())
            self->m_packagedFields.push_back(group);
        self->continueAfterPackaging(finished);
    });
}

void QXFormDataProcessor::continueAfterPackaging(const FinishedBlock& finished)
{
    if (QXCommonUtil::checkNotNull(m_formInstanceId)) {
        refreshDataWithFormInstanceId(m_formInstanceId, Value(), finished);
        return;
    }
    checkDefautAutoFill();
    checkApperance();
    if (finished)
        finished(true, Value());
}

QXFormDataProcessor::Groups QXFormDataProcessor::packageFields()
{
    auto& tpl = *m_templateModel;
    for (auto& entry : tpl.subEntityForm().items()) {
        auto record = std::make_shared<QXSubFormRecord>();
        record->subFormTemplate = QXBaseModel::modelWithDicData<QXFormTemplateModel>(entry);
        Value columns = Value::array();
        for (auto& definition : record->subFormTemplate->fields().items()) {
            if (!isPackaged(definition))
                continue;
            auto type = static_cast<QXControlType>(definition.get("ControlTypes").intValue());
            if (type != QXControlTypePictures && type != QXControlTypeList && type != QXControlTypeAttachments) {
                auto column = QXFormFieldCellModel::create(definition, 0, true);
                std::string id = column->Id().stringValue();
                column->setFormDicWithFieldId(m_formDicWithFieldId);
                (*m_formDicWithFieldId)[id] = column;
                column->setControlNameHash(tpl.controlNameHash());
                column->setSameLineFieldsDic(record->sameLineFieldsDic);
                (*record->sameLineFieldsDic)[id] = column;
                (*record->subFormFieldsDic)[id] = column;
            }
            Value copy = definition.copy();
            copy.set("appearanceHash", tpl.appearanceHash());
            copy.set("autoFillHash", tpl.autoFillHash());
            copy.set("dataSourceHash", tpl.dataSourceHash());
            columns.append(copy);
        }
        record->subFormTemplate->setFields(columns);
        m_subForms[entry.get("Id").stringValue()] = record;
    }

    Groups groups;
    std::shared_ptr<QXFormDataGroupModel> current;
    std::string currentName;
    std::weak_ptr<QXFormDataProcessor> weakSelf = weak_from_this();
    auto startGroup = [&](const std::string& name) {
        current = std::make_shared<QXFormDataGroupModel>();
        current->setGroupName(Value(name));
        groups.push_back(current);
    };
    for (auto& definition : tpl.fields().items()) {
        if (!isPackaged(definition))
            continue;
        auto field = QXFormFieldCellModel::create(definition, 0, true);
        (*m_formDicWithFieldId)[field->Id().stringValue()] = field;
        (*m_formDicWithFieldName)[field->fieldName().stringValue()] = field;
        (*m_formDicWithFieldCaption)[field->caption().stringValue()] = field;
        wireMainField(field);

        bool hasId = QXCommonUtil::checkNotNull(field->Id());
        Value groupName = field->groupName();
        if (hasId) {
            if (!groupName.isNoneOrNull() && groupName.stringValue() != "") {
                if (!current || groupName.stringValue() != currentName)
                    startGroup(groupName.stringValue());
                currentName = groupName.stringValue();
            } else {
                if (field->caption().stringValue() == "创建人")
                    startGroup("");
                else if (currentName.empty()) {
                    if (!current)
                        startGroup("");
                } else
                    startGroup("");
                currentName = "";
            }
        }
        if (current)
            current->fieldsArray().push_back(field);

        field->addIsModifyObserver([weakSelf](bool modified) {
            if (!modified)
                return;
            if (auto self = weakSelf.lock())
                self->m_isModify = true;
        });
    }
    return groups;
}

void QXFormDataProcessor::wireMainField(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    auto& tpl = *m_templateModel;
    if (field->controlType() == QXControlTypeList) {
        auto found = m_subForms.find(field->dataSource().stringValue());
        if (found != m_subForms.end())
            field->setSubEntityFormDic(found->second);
        field->setSubFormLineHeight(listLineHeight());
    }
    field->setAppearanceHash(tpl.appearanceHash());
    field->setAutoFillHash(tpl.autoFillHash());
    field->setDataSourceHash(tpl.dataSourceHash());
    field->setFormDicWithFieldId(m_formDicWithFieldId);
    field->setFormTplId(field->entityFormId());
    field->setControlNameHash(tpl.controlNameHash());

    bool editable = formU();
    field->setIsEnable(editable);
    field->setMyC(editable);
    field->setMyD(editable);
    field->setMyU(editable);

    if (field->controlType() != QXControlTypeList)
        return;
    if (QXCommonUtil::checkNotNull(field->passiveValueType()) && field->passiveValueType().intValue() == 15
        && QXCommonUtil::checkNotNull(field->passiveValueRule())) {
        auto parts = QXFieldRuleSupport::split(field->passiveValueRule().stringValue(), '.');
        if (parts.size() == 3) {
            m_reportDataPickerFields.push_back(field);
            std::string mapping = QXFieldRuleSupport::replaceAll(QXFieldRuleSupport::replaceAll(parts[2], "@#@", ","), "#", ",");
            Value reportMap = Value::dictionary();
            Value pairs = Value::fromJSON(mapping);
            for (auto& pair : pairs.items()) {
                if (pair.isDictionary())
                    reportMap.set(pair.get("ReportColumn").stringValue(), pair.get("FormField"));
            }
            field->setReportPickDic(Value::dictionary({ { "reportTplId", parts[0] }, { "buttonName", parts[1] }, { "reportMap", reportMap } }));
        }
    }
    m_listFields[field->dataSource().stringValue()] = field;
}
