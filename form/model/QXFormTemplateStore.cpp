/*
 * Finds a form's template and turns it into field models. Fetching reads the cached answer first,
 * sends its version to the server and hands back either the new template or the cached one.
 * Packaging then runs in two passes over a QXFormBuild: sub-form records with their columns first,
 * then the main fields, which are grouped, wired to the rule tables and linked to those records.
 * The rule tables are handed on as the template holds them, so they have to be parsed before
 * packaging.
 */
#include "form/model/QXFormTemplateStore.h"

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
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/Geometry.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/WeakCallback.h"

#include <string>

using qx::Value;

namespace {

// Spare fields, hidden fields and fields of the never-shown type 5 are left out of every form.
bool isPackaged(const Value& definition)
{
    // The text may stand anywhere in the caption, so a numbered one such as "备用字段3" is left out
    // too.
    if (definition.get("Caption").stringValue().find("备用字段") != std::string::npos)
        return false;
    if (definition.get("ControlTypes").intValue() == QXControlTypeNeverShown)
        return false;
    return !definition.get("Hidden").boolValue();
}

// Measures one character instead of using a fixed height, then adds 12: a measured height of 14
// gives a line of 26. The box is far larger than the character, so it doesn't limit the result.
double listLineHeight()
{
    return QXScreenMetrics::textSize(Value("国"), { 1000, 1000 }, 12).height + 12;
}

} // namespace

std::string QXFormTemplateStore::templateCachePath(const Value& formTplId)
{
    // The empty path is the signal for no cache: getFormTemplateWithDoneBlock then neither reads
    // nor writes a file.
    auto& user = QXSessionState::shared().currentUser();
    if (!user || !QXCommonUtil::checkNotNull(user->tenantLoginName()) || !QXCommonUtil::checkNotNull(formTplId))
        return {};
    // The tenant name and the template id come from outside: each is made one path component, so
    // neither can lead the file out of the cache folder.
    std::string folder = qx::FileSystem::join(
        qx::FileSystem::join(qx::FileSystem::documentsDirectory(), QXFilesManager::safePathComponent(user->tenantLoginName().stringValue())),
        "FormTemplate");
    return qx::FileSystem::join(folder, QXFilesManager::safePathComponent(formTplId.stringValue()));
}

void QXFormTemplateStore::getFormTemplateWithDoneBlock(TemplateBlock done) const
{
    std::string path = templateCachePath();
    std::shared_ptr<QXFormTemplateModel> cached;
    if (!path.empty()) {
        // The folder is made before the request, so it is there when the answer is written.
        qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(path));
        if (auto bytes = qx::FileSystem::read(path); bytes && !bytes->empty()) {
            // The file holds the server's whole answer, not just the template, which is why the
            // template is looked up under dto and data.
            Value answer = Value::fromJSON(*bytes);
            Value data = answer.get("dto").get("data");
            if (data.isDictionary())
                cached = QXBaseModel::modelWithDicData<QXFormTemplateModel>(data);
        }
    }
    // A cached template of version 7 sends 7; no cached template, or one without a version, sends
    // -1.
    Value version = cached && !cached->version().isNoneOrNull() ? cached->version() : Value(-1);
    // Here the completion runs before this method returns, unlike after a request, so callers must
    // be ready for both.
    if (qx::Reachability::deviceStatus() == qx::NetworkStatus::NotReachable) {
        done(cached, QXOutcome::failed());
        return;
    }
    Value params = Value::dictionary({ { "action", "getFormTemplate" }, { "formTplId", m_formTplId }, { "version", version } });
    // The block captures copies and not the store, so it can still finish if the store is gone by
    // then.
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        [done, cached, path](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            const Value& data = answer.envelope->data();
            // A successful answer without data means the cached template still holds; the outcome
            // tells that case from a failure.
            if (!outcome.success() || data.isNoneOrNull()) {
                done(cached, outcome);
                return;
            }
            auto& user = QXSessionState::shared().currentUser();
            if (user && user->isRememberMe() && !path.empty())
                qx::FileSystem::writeAtomically(path, answer.bytes);
            done(QXBaseModel::modelWithDicData<QXFormTemplateModel>(data), outcome);
        });
}

void QXFormTemplateStore::packageInto(QXFormBuild& build, const std::function<void()>& markModified)
{
    auto& tpl = *build.templateModel;
    auto& fieldsById = build.formDicWithFieldId;
    // Sub-forms come first because wireMainField looks up their records when it meets a list
    // field.
    for (auto& entry : tpl.subEntityForm().items()) {
        auto record = std::make_shared<QXSubFormRecord>();
        record->subFormTemplate = QXBaseModel::modelWithDicData<QXFormTemplateModel>(entry);
        Value columns = Value::array();
        for (auto& definition : record->subFormTemplate->fields().items()) {
            if (!isPackaged(definition))
                continue;
            auto type = controlTypeFromValue(definition.get("ControlTypes"));
            // These three types get no column model, but their definitions still join the columns
            // below.
            if (type != QXControlTypePictures && type != QXControlTypeList && type != QXControlTypeAttachments) {
                auto column = QXFormFieldCellModel::create(definition, 0, true);
                std::string id = column->Id().stringValue();
                // Columns share the id map with the main fields. A main field with the same id is
                // packaged later and takes over the entry.
                column->setFormDicWithFieldId(fieldsById);
                (*fieldsById)[id] = column;
                column->setControlNameHash(tpl.controlNameHash());
                column->setSameLineFieldsDic(record->sameLineFieldsDic);
                (*record->sameLineFieldsDic)[id] = column;
                (*record->subFormFieldsDic)[id] = column;
            }
            // The rule tables go into a copy, so the definition being read is left unchanged.
            Value copy = definition.copy();
            copy.set("appearanceHash", tpl.appearanceHash());
            copy.set("autoFillHash", tpl.autoFillHash());
            copy.set("dataSourceHash", tpl.dataSourceHash());
            columns.append(copy);
        }
        // Replaced only after the loop, which is still walking the old fields.
        record->subFormTemplate->setFields(columns);
        build.subForms[entry.get("Id").stringValue()] = record;
    }

    auto& groups = build.groups;
    std::shared_ptr<QXFormDataGroupModel> current;
    std::string currentName;
    auto startGroup = [&](const std::string& name) {
        current = std::make_shared<QXFormDataGroupModel>();
        current->setGroupName(Value(name));
        groups.push_back(current);
    };
    // While the build is unpublished an edit is kept by the build; then by whoever took it over.
    // Neither holds the other: a build that is gone is told nothing.
    QXFormBuild* building = &build;
    std::weak_ptr<qx::BackgroundBuild> weakBackground = build.background;
    for (auto& definition : tpl.fields().items()) {
        if (!isPackaged(definition))
            continue;
        // In the three maps a later field with the same id, name or caption replaces the earlier
        // one.
        auto field = QXFormFieldCellModel::create(definition, 0, true);
        (*fieldsById)[field->Id().stringValue()] = field;
        (*build.formDicWithFieldName)[field->fieldName().stringValue()] = field;
        (*build.formDicWithFieldCaption)[field->caption().stringValue()] = field;
        wireMainField(build, field);

        bool hasId = QXCommonUtil::checkNotNull(field->Id());
        Value groupName = field->groupName();
        // A field without an id neither starts a group nor ends one; it joins the current group,
        // or none if no group has started.
        if (hasId) {
            if (!groupName.isNoneOrNull() && groupName.stringValue() != "") {
                // Groups are runs of neighbours, not merged by name: fields in A, A, B, A give
                // three groups, A, B and A.
                if (!current || groupName.stringValue() != currentName)
                    startGroup(groupName.stringValue());
                currentName = groupName.stringValue();
            } else {
                // This caption opens an unnamed group of its own even right after another unnamed
                // one. Other ungrouped fields share a run: A, none, none gives group A and one
                // unnamed group of two.
                if (field->caption().stringValue() == "创建人")
                    startGroup("");
                else if (currentName.empty()) {
                    // The name is also empty before the first group exists, so the pointer has to
                    // be tested as well.
                    if (!current)
                        startGroup("");
                } else
                    startGroup("");
                currentName = "";
            }
        }
        if (current)
            current->fieldsArray().push_back(field);

        field->addIsModifyObserver(qx::weakOrNull(weakBackground,
            [building, markModified](const std::shared_ptr<qx::BackgroundBuild>& background, bool modified) {
                if (!modified)
                    return;
                // The raw build pointer is followed only while the background build is alive and
                // unpublished. If it is published or gone, the edit goes to markModified.
                if (background && !background->isPublished()) {
                    building->modified = true;
                    return;
                }
                if (markModified)
                    markModified();
            }));
    }
}

void QXFormTemplateStore::wireMainField(QXFormBuild& build, const std::shared_ptr<QXFormFieldCellModel>& field)
{
    auto& tpl = *build.templateModel;
    if (field->controlType() == QXControlTypeList) {
        // A list field whose data source matches no sub-form goes without a record, but still gets
        // its line height and its place in listFields.
        auto found = build.subForms.find(field->dataSource().stringValue());
        if (found != build.subForms.end())
            field->setSubEntityFormDic(found->second);
        field->setSubFormLineHeight(listLineHeight());
    }
    field->setAppearanceHash(tpl.appearanceHash());
    field->setAutoFillHash(tpl.autoFillHash());
    field->setDataSourceHash(tpl.dataSourceHash());
    field->setFormDicWithFieldId(build.formDicWithFieldId);
    // The id comes from the field's own entityFormId, not from the template being packaged.
    field->setFormTplId(field->entityFormId());
    field->setControlNameHash(tpl.controlNameHash());

    field->setEditable(build.formU);

    if (field->controlType() != QXControlTypeList)
        return;
    if (field->passiveValueKind() == QXPassiveValueType::ReportLines && QXCommonUtil::checkNotNull(field->passiveValueRule())) {
        auto parts = QXFieldRuleSupport::split(field->passiveValueRule().stringValue(), '.');
        // The rule reads as template id, button name and mapping, split at dots. A dot inside the
        // mapping makes a fourth part, and the rule is then skipped.
        if (parts.size() == 3) {
            build.reportDataPickerFields.push_back(field);
            // "@#@" has to go first, or replacing "#" would leave stray "@" signs. For example,
            // {"ReportColumn":"a"@#@"FormField":"b"} inside a JSON array becomes valid JSON and
            // maps a to b.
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
    // Uses the same key as subForms, so a list field and its record can be matched; of two list
    // fields with one data source, the later stays.
    build.listFields[field->dataSource().stringValue()] = field;
}
