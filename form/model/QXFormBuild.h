#pragma once

#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormFieldMap.h"
#include "form/model/QXSubFormRecord.h"
#include "platform/runtime/BackgroundBuild.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QXFormDataGroupModel;
class QXFormTemplateModel;

// The field models of one form while they are built off the main queue: the groups, the maps and the
// sub-form records that packaging makes and the instance's values fill, kept apart from the processor
// so that nothing on the main queue sees them until the processor takes them over whole
// (QXFormDataProcessor::publishBuild). The rule work, redraws and observers of the models wait in the
// background build until then.
struct QXFormBuild {
    using Groups = std::vector<std::shared_ptr<QXFormDataGroupModel>>;

    QXFormBuild() = default;
    QXFormBuild(const QXFormBuild&) = delete;
    QXFormBuild& operator=(const QXFormBuild&) = delete;
    // A build dropped unpublished takes its fields out of its maps, as the processor does.
    ~QXFormBuild();

    // Runs the work on the global queue as one task of a dispatch group, with the build's background
    // build in force, then `done` on the main queue. A work that throws is logged and leaves `failed`
    // set. The build is released on the main queue.
    static void run(std::shared_ptr<QXFormBuild>, std::function<void(QXFormBuild&)> work,
        std::function<void(const std::shared_ptr<QXFormBuild>&)> done);

    std::shared_ptr<qx::BackgroundBuild> background { qx::BackgroundBuild::create() };
    // What packaging reads (QXFormTemplateStore::packageInto), copied on the main queue.
    std::shared_ptr<QXFormTemplateModel> templateModel;
    bool formU { false };
    // An edit of a field while the build is unpublished; the processor takes it over.
    std::atomic<bool> modified { false };
    bool failed { false };

    Groups groups;
    QXFormFieldMapPointer formDicWithFieldId { std::make_shared<QXFormFieldMap>() };
    QXFormFieldMapPointer formDicWithFieldName { std::make_shared<QXFormFieldMap>() };
    QXFormFieldMapPointer formDicWithFieldCaption { std::make_shared<QXFormFieldMap>() };
    std::vector<std::shared_ptr<QXFormFieldCellModel>> reportDataPickerFields;
    QXFormFieldMap listFields;
    std::map<std::string, std::shared_ptr<QXSubFormRecord>> subForms;
    // Picture and attachment fields whose file lists are asked for once the values are published.
    std::vector<std::shared_ptr<QXFormFieldCellModel>> attachmentFields;

    // A later fill of a shown form: the lines of its list cells, by the position of the cell in the
    // values, built apart for the field named beside them. The work touches only the lines; the
    // fields are the main queue's.
    struct ListCell {
        std::shared_ptr<QXFormFieldCellModel> field;
        std::shared_ptr<QXFormFieldCellModel::LinesBuiltApart> lines;
    };
    std::map<size_t, ListCell> listCells;
};
