#include "form/model/QXFormDataProcessor.h"

#include "form/model/QXFieldRuleSupport.h"
#include "form/model/QXFormBuild.h"
#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXScreenMetrics.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXRoleActionModel.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/gfx/Geometry.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/HookRegistry.h"
#include "platform/runtime/WeakCallback.h"

#include <utility>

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
    return QXScreenMetrics::textSize(Value("国"), { 1000, 1000 }, 12).height + 12;
}

} // namespace

QXFormDataProcessor::QXFormDataProcessor()
    : m_listPager(makeListPager())
{
}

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
        [done, cached](const QXOutcome&) { done(cached); });
}

void QXFormDataProcessor::downloadFormTemplateWithFinishedBlock(FinishedBlock finished)
{
    if (m_templateModel) {
        packageFormTemplateWithFinishedBlock(std::move(finished));
        return;
    }
    getFormTemplateWithDoneBlock(qx::weakLambda(this, [finished](QXFormDataProcessor& self, const std::shared_ptr<QXFormTemplateModel>& model) {
        if (!model) {
            // Without a template there is nothing to package or show: the load has failed.
            if (finished)
                finished(QXOutcome::failed());
            return;
        }
        self.m_templateModel = model;
        self.packageFormTemplateWithFinishedBlock(finished);
    }));
}

QXFormBuild::~QXFormBuild()
{
    groups.clear();
    listFields.clear();
    reportDataPickerFields.clear();
    attachmentFields.clear();
    subForms.clear();
    formDicWithFieldId->clear();
    formDicWithFieldName->clear();
    formDicWithFieldCaption->clear();
}

void QXFormBuild::run(std::shared_ptr<QXFormBuild> build, std::function<void(QXFormBuild&)> work,
    std::function<void(const std::shared_ptr<QXFormBuild>&)> done)
{
    qx::DispatchGroup group;
    // The main queue's task below owns the build until the work has left the group, so the worker
    // reaches it by address and never holds the last reference.
    QXFormBuild* building = build.get();
    group.async(qx::DispatchQueue::global(), [building, work = std::move(work)] {
        qx::BackgroundBuild::Scope scope(building->background);
        try {
            work(*building);
        } catch (...) {
            qx::Log::caughtException("building a form off the main queue");
            building->failed = true;
        }
    });
    group.notify(qx::DispatchQueue::main(), [build = std::move(build), done = std::move(done)]() mutable {
        done(build);
        build.reset();
    });
}

void QXFormDataProcessor::packageFormTemplateWithFinishedBlock(FinishedBlock finished)
{
    if (!m_templateModel) {
        if (finished)
            finished(QXOutcome::failed());
        return;
    }
    auto build = std::make_shared<QXFormBuild>();
    build->templateModel = m_templateModel;
    build->formU = formU();
    std::weak_ptr<QXFormDataProcessor> weakSelf = weak_from_this();
    const QXFormDataProcessor* identity = this;
    // The field models are built on the global queue, where nothing on the main queue can reach them;
    // the processor takes them over on the main queue.
    QXFormBuild::run(
        build,
        [weakSelf, identity](QXFormBuild& build) {
            if (build.templateModel->rulesNeedParsing())
                build.templateModel->parseRuleTables();
            qx::HookRegistry::shared().invoke({ "QXFormDataProcessor" }, "packageFields", const_cast<QXFormDataProcessor*>(identity),
                [&] { packageInto(build, weakSelf); });
        },
        qx::weakLambda(this, [finished](QXFormDataProcessor& self, const std::shared_ptr<QXFormBuild>& build) {
            if (build->failed) {
                if (finished)
                    finished(QXOutcome::failed());
                return;
            }
            self.continueAfterPackaging(build, finished);
        }));
}

void QXFormDataProcessor::continueAfterPackaging(const std::shared_ptr<QXFormBuild>& build, const FinishedBlock& finished)
{
    if (QXCommonUtil::checkNotNull(m_formInstanceId)) {
        // The instance's values are filled into the models before anyone sees them.
        m_pendingBuild = build;
        refreshDataWithFormInstanceId(m_formInstanceId, Value(), finished);
        return;
    }
    publishBuild(*build);
    continueAfterPackaging(finished);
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
        finished(QXOutcome::succeeded());
}

void QXFormDataProcessor::publishBuild(QXFormBuild& build)
{
    if (m_packagedFields.empty() && m_formDicWithFieldId->empty()) {
        m_formDicWithFieldId = std::exchange(build.formDicWithFieldId, std::make_shared<QXFormFieldMap>());
        m_formDicWithFieldName = std::exchange(build.formDicWithFieldName, std::make_shared<QXFormFieldMap>());
        m_formDicWithFieldCaption = std::exchange(build.formDicWithFieldCaption, std::make_shared<QXFormFieldMap>());
    } else {
        // Packaged again: the new fields join the maps the earlier fields share.
        for (auto& [key, field] : *build.formDicWithFieldId) {
            field->setFormDicWithFieldId(m_formDicWithFieldId);
            (*m_formDicWithFieldId)[key] = field;
        }
        for (auto& [key, field] : *build.formDicWithFieldName)
            (*m_formDicWithFieldName)[key] = field;
        for (auto& [key, field] : *build.formDicWithFieldCaption)
            (*m_formDicWithFieldCaption)[key] = field;
        build.formDicWithFieldId->clear();
        build.formDicWithFieldName->clear();
        build.formDicWithFieldCaption->clear();
    }
    m_packagedFields.insert(m_packagedFields.end(), build.groups.begin(), build.groups.end());
    build.groups.clear();
    m_reportDataPickerFields.insert(m_reportDataPickerFields.end(), build.reportDataPickerFields.begin(), build.reportDataPickerFields.end());
    build.reportDataPickerFields.clear();
    for (auto& [key, field] : build.listFields)
        m_listFields[key] = field;
    build.listFields.clear();
    for (auto& [key, record] : build.subForms)
        m_subForms[key] = record;
    build.subForms.clear();
    if (build.modified)
        m_isModify = true;
    // Now the models are the processor's: their observers may hear, and what they started may run.
    build.background->publish();
    askForAttachmentLists(build.attachmentFields);
    build.attachmentFields.clear();
}

QXFormDataProcessor::Groups QXFormDataProcessor::packageFields()
{
    QXFormBuild build;
    build.templateModel = m_templateModel;
    build.formU = formU();
    if (!m_templateModel)
        return {};
    std::weak_ptr<QXFormDataProcessor> weakSelf = weak_from_this();
    qx::HookRegistry::shared().invoke({ "QXFormDataProcessor" }, "packageFields", this, [&] { packageInto(build, weakSelf); });
    Groups groups = build.groups;
    build.groups.clear();
    publishBuild(build);
    return groups;
}

void QXFormDataProcessor::packageInto(QXFormBuild& build, const std::weak_ptr<QXFormDataProcessor>& weakSelf)
{
    auto& tpl = *build.templateModel;
    auto& fieldsById = build.formDicWithFieldId;
    for (auto& entry : tpl.subEntityForm().items()) {
        auto record = std::make_shared<QXSubFormRecord>();
        record->subFormTemplate = QXBaseModel::modelWithDicData<QXFormTemplateModel>(entry);
        Value columns = Value::array();
        for (auto& definition : record->subFormTemplate->fields().items()) {
            if (!isPackaged(definition))
                continue;
            auto type = controlTypeFromValue(definition.get("ControlTypes"));
            if (type != QXControlTypePictures && type != QXControlTypeList && type != QXControlTypeAttachments) {
                auto column = QXFormFieldCellModel::create(definition, 0, true);
                std::string id = column->Id().stringValue();
                column->setFormDicWithFieldId(fieldsById);
                (*fieldsById)[id] = column;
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
        build.subForms[entry.get("Id").stringValue()] = record;
    }

    Groups& groups = build.groups;
    std::shared_ptr<QXFormDataGroupModel> current;
    std::string currentName;
    auto startGroup = [&](const std::string& name) {
        current = std::make_shared<QXFormDataGroupModel>();
        current->setGroupName(Value(name));
        groups.push_back(current);
    };
    // While the build is unpublished an edit is kept by the build; then by the processor. Neither
    // holds the other: a build or processor that is gone is told nothing.
    QXFormBuild* building = &build;
    std::weak_ptr<qx::BackgroundBuild> weakBackground = build.background;
    for (auto& definition : tpl.fields().items()) {
        if (!isPackaged(definition))
            continue;
        auto field = QXFormFieldCellModel::create(definition, 0, true);
        (*fieldsById)[field->Id().stringValue()] = field;
        (*build.formDicWithFieldName)[field->fieldName().stringValue()] = field;
        (*build.formDicWithFieldCaption)[field->caption().stringValue()] = field;
        wireMainField(build, field);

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

        field->addIsModifyObserver(qx::weakOrNull(weakBackground, weakSelf,
            [building](const std::shared_ptr<qx::BackgroundBuild>& background, const std::shared_ptr<QXFormDataProcessor>& self, bool modified) {
                if (!modified)
                    return;
                if (background && !background->isPublished()) {
                    building->modified = true;
                    return;
                }
                if (self)
                    self->m_isModify = true;
            }));
    }
}

void QXFormDataProcessor::wireMainField(QXFormBuild& build, const std::shared_ptr<QXFormFieldCellModel>& field)
{
    auto& tpl = *build.templateModel;
    if (field->controlType() == QXControlTypeList) {
        auto found = build.subForms.find(field->dataSource().stringValue());
        if (found != build.subForms.end())
            field->setSubEntityFormDic(found->second);
        field->setSubFormLineHeight(listLineHeight());
    }
    field->setAppearanceHash(tpl.appearanceHash());
    field->setAutoFillHash(tpl.autoFillHash());
    field->setDataSourceHash(tpl.dataSourceHash());
    field->setFormDicWithFieldId(build.formDicWithFieldId);
    field->setFormTplId(field->entityFormId());
    field->setControlNameHash(tpl.controlNameHash());

    bool editable = build.formU;
    field->setIsEnable(editable);
    field->setMyC(editable);
    field->setMyD(editable);
    field->setMyU(editable);

    if (field->controlType() != QXControlTypeList)
        return;
    if (field->passiveValueKind() == QXPassiveValueType::ReportLines && QXCommonUtil::checkNotNull(field->passiveValueRule())) {
        auto parts = QXFieldRuleSupport::split(field->passiveValueRule().stringValue(), '.');
        if (parts.size() == 3) {
            build.reportDataPickerFields.push_back(field);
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
    build.listFields[field->dataSource().stringValue()] = field;
}
