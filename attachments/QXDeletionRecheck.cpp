#include "attachments/QXDeletionRecheck.h"

#include "attachments/QXAttachmentsModel.h"
#include "form/model/QXFormFieldCellModel.h"
#include "net/QXDataService.h"
#include "net/QXOutcome.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"

void QXDeletionRecheck::readFieldListAgain(const std::shared_ptr<QXFormFieldCellModel>& field,
    std::vector<std::shared_ptr<QXAttachmentsModel>> records, Done done)
{
    if (!field)
        return;
    qx::RunLoop::main().post([field, records = std::move(records), done = std::move(done)] {
        QXDataService::getFormAttachmentsWithFormTplId(field->entityFormId(), field->formInstanceId(), field->fieldName(),
            qx::weakOrNull(field, [records, done](const std::shared_ptr<QXFormFieldCellModel>& field, const qx::Value& list, const QXOutcome& outcome) {
                if (!outcome.success())
                    return;
                std::vector<std::shared_ptr<QXAttachmentsModel>> gone;
                for (auto& record : records) {
                    bool listed = false;
                    for (size_t i = 0; i < list.count() && !listed; ++i)
                        listed = list.at(i).get("Id") == record->remoteFileName();
                    if (!listed)
                        gone.push_back(record);
                }
                if (done)
                    done(field, list, gone);
            }));
    });
}
