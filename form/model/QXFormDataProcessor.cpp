/*
 * Turns a form template into field models and takes them over for the form. A download leads to
 * packaging, which fills a separate build on the global queue; back on the main queue that build
 * is published at once, or kept pending while values are fetched when an instance id is set. The
 * field maps are shared objects, so publishing a later build adds to them instead of replacing
 * them. The finish block travels along the whole chain and gets the outcome at its end.
 */
#include "form/model/QXFormDataProcessor.h"

#include "form/model/QXFormBuild.h"
#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXRoleActionModel.h"
#include "platform/runtime/HookRegistry.h"
#include "platform/runtime/WeakCallback.h"

#include <utility>

using qx::Value;

QXFormDataProcessor::QXFormDataProcessor() = default;

QXFormDataProcessor::~QXFormDataProcessor()
{
    // Groups take their fields out of the shared maps as they go; what is left is released here.
    m_packagedFields.clear();
    m_listFields.clear();
    m_reportDataPickerFields.clear();
    m_subForms.clear();
    // The maps are emptied, not just let go: another holder of the shared pointer would otherwise
    // keep every field in them alive.
    m_formDicWithFieldId->clear();
    m_formDicWithFieldName->clear();
    m_formDicWithFieldCaption->clear();
}

void QXFormDataProcessor::setFormTplId(Value value)
{
    // The list must get its copy first, since the next line moves the value away.
    m_instanceList.setFormTplId(value);
    m_templateStore.setFormTplId(std::move(value));
}

bool QXFormDataProcessor::formU() const
{
    return m_objRoleActionModel && m_objRoleActionModel->formU();
}

bool QXFormDataProcessor::holdsInstanceValues() const
{
    // Without an instance id there are no stored values to wait for, so the answer is true; with
    // one, the ids must match.
    return !QXCommonUtil::checkNotNull(m_formInstanceId) || m_formInstanceId == m_valuesInstanceId;
}

std::shared_ptr<QXFormFieldCellModel> QXFormDataProcessor::fieldWithId(const std::string& id) const
{
    auto found = m_formDicWithFieldId->find(id);
    return found == m_formDicWithFieldId->end() ? nullptr : found->second;
}

void QXFormDataProcessor::downloadFormTemplateWithFinishedBlock(FinishedBlock finished)
{
    // A template already held is packaged again without a new request.
    if (m_templateStore.templateModel()) {
        packageFormTemplateWithFinishedBlock(std::move(finished));
        return;
    }
    m_templateStore.getFormTemplateWithDoneBlock(qx::weakLambda(this, [finished](QXFormDataProcessor& self, const std::shared_ptr<QXFormTemplateModel>& model, const QXOutcome& outcome) {
        if (!model) {
            // Without a template there is nothing to package or show: the load has failed, as the
            // request did or, when the server had no template to give, plainly.
            if (finished)
                finished(outcome.success() ? QXOutcome::failed() : outcome);
            return;
        }
        self.m_templateStore.setTemplateModel(model);
        self.packageFormTemplateWithFinishedBlock(finished);
    }));
}

void QXFormDataProcessor::packageFormTemplateWithFinishedBlock(FinishedBlock finished)
{
    if (!m_templateStore.templateModel()) {
        if (finished)
            finished(QXOutcome::failed());
        return;
    }
    auto build = std::make_shared<QXFormBuild>();
    build->templateModel = m_templateStore.templateModel();
    build->formU = formU();
    std::function<void()> markModified = qx::weakCallback(this, &QXFormDataProcessor::markModified);
    // The work uses this address only as the target it names to the hook registry; packaging
    // itself writes to the build.
    const QXFormDataProcessor* identity = this;
    // The field models are built on the global queue, where nothing on the main queue can reach them;
    // the processor takes them over on the main queue.
    QXFormBuild::run(
        build,
        [markModified, identity](QXFormBuild& build) {
            // The rule tables are parsed before packaging starts, and here so that the main queue
            // does not wait for it.
            if (build.templateModel->rulesNeedParsing())
                build.templateModel->parseRuleTables();
            qx::HookRegistry::shared().invoke({ "QXFormDataProcessor" }, "packageFields", const_cast<QXFormDataProcessor*>(identity),
                [&] { QXFormTemplateStore::packageInto(build, markModified); });
        },
        qx::weakLambda(this, [finished](QXFormDataProcessor& self, const std::shared_ptr<QXFormBuild>& build) {
            // Work that threw may have left the build half filled, so it is dropped and the fields
            // already published stay as they were.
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
        // The finish block is handed on with the refresh and not called here, as the form is not
        // ready until the values are in.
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
    // Reached only without an instance id. Both checks work on the form's published fields, so a
    // build must be published before this.
    checkDefautAutoFill();
    checkApperance();
    if (finished)
        finished(QXOutcome::succeeded());
}

void QXFormDataProcessor::publishBuild(QXFormBuild& build)
{
    // Both are tested because packageFields() fills the maps while leaving the group list empty.
    if (m_packagedFields.empty() && m_formDicWithFieldId->empty()) {
        // The build gets new empty maps in exchange because its destructor clears the maps it
        // holds; sharing them would empty the processor's too.
        m_formDicWithFieldId = std::exchange(build.formDicWithFieldId, std::make_shared<QXFormFieldMap>());
        m_formDicWithFieldName = std::exchange(build.formDicWithFieldName, std::make_shared<QXFormFieldMap>());
        m_formDicWithFieldCaption = std::exchange(build.formDicWithFieldCaption, std::make_shared<QXFormFieldMap>());
    } else {
        // Packaged again: the new fields join the maps the earlier fields share.
        for (auto& [key, field] : *build.formDicWithFieldId) {
            // The field is pointed at the shared map, since the build's own map is emptied below.
            // A field whose id is already present takes over that entry.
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
    // Groups are appended, so with 3 held and 2 built the form has 5, the earlier ones first.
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
        markModified();
    // Now the models are the processor's: their observers may hear, and what they started may run.
    build.background->publish();
    askForAttachmentLists(build.attachmentFields);
    build.attachmentFields.clear();
}

// Packages on the calling thread and hands the groups to the caller; without a template the result
// is empty.
QXFormDataProcessor::Groups QXFormDataProcessor::packageFields()
{
    QXFormBuild build;
    build.templateModel = m_templateStore.templateModel();
    build.formU = formU();
    if (!build.templateModel)
        return {};
    std::function<void()> markModified = qx::weakCallback(this, &QXFormDataProcessor::markModified);
    qx::HookRegistry::shared().invoke({ "QXFormDataProcessor" }, "packageFields", this, [&] { QXFormTemplateStore::packageInto(build, markModified); });
    Groups groups = build.groups;
    // Emptied before publishing so that the groups are not added to the processor's own list,
    // though their fields still join the shared maps. The caller must keep the returned groups,
    // because a group unlinks its fields from the form when it is destroyed.
    build.groups.clear();
    publishBuild(build);
    return groups;
}
