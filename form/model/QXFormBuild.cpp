#include "form/model/QXFormBuild.h"

#include "form/model/QXFormDataGroupModel.h"
#include "platform/base/Log.h"
#include "platform/runtime/DispatchQueue.h"

#include <utility>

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
