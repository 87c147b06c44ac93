#pragma once

#include "net/QXOutcome.h"
#include "platform/base/Value.h"

#include <functional>
#include <memory>
#include <string>

class QXFormFieldCellModel;
class QXFormTemplateModel;
struct QXFormBuild;

// The template of one form: its id, the template model once it is had, the device cache of the
// server's answer (Documents/<tenant>/FormTemplate/<template id>, written only for a remembered
// user) and the packaging of the template into field models.
//
// Main queue only, but for packageInto, which reads only the build it fills.
class QXFormTemplateStore {
public:
    // The newest template known (none when there is none) and how the server's request ended.
    using TemplateBlock = std::function<void(const std::shared_ptr<QXFormTemplateModel>&, const QXOutcome&)>;

    const qx::Value& formTplId() const { return m_formTplId; }
    void setFormTplId(qx::Value value) { m_formTplId = std::move(value); }
    const std::shared_ptr<QXFormTemplateModel>& templateModel() const { return m_templateModel; }
    void setTemplateModel(std::shared_ptr<QXFormTemplateModel> value) { m_templateModel = std::move(value); }

    // The cache file of the template: Documents/<tenant>/FormTemplate/<template id>, each outside text
    // made one safe path component. Empty while no user is logged on or there is no template id.
    std::string templateCachePath() const { return templateCachePath(m_formTplId); }
    static std::string templateCachePath(const qx::Value& formTplId);

    // The template from the server ("getFormTemplate" with the cached version, or -1), written to the
    // cache for a remembered user; the cached one when the server has nothing newer, the device is
    // offline or the request fails; none when there is neither. The outcome is the request's (a
    // plain failure when the device is offline and nothing was sent), so that a caller left without
    // a template can say why. Does not keep the template: the caller does.
    void getFormTemplateWithDoneBlock(TemplateBlock) const;

    // Packages the build's template into it: the sub-form records, the field models grouped for
    // display, the maps by id, name and caption, the list fields and the report pickers. Runs on
    // whatever queue builds the form and reads nothing but the build. A field edited once the build
    // is published calls `markModified`; before, the edit is kept by the build.
    static void packageInto(QXFormBuild&, const std::function<void()>& markModified);

private:
    static void wireMainField(QXFormBuild&, const std::shared_ptr<QXFormFieldCellModel>&);

    qx::Value m_formTplId;
    std::shared_ptr<QXFormTemplateModel> m_templateModel;
};
