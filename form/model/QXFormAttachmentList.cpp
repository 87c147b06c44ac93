/*
 * Asks for the attachments of one field of one form instance and turns the three ways the request
 * can end into one call of the block, with a list and a success flag.
 */
#include "form/model/QXFormAttachmentList.h"

#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXServerNotices.h"

using qx::Value;

void requestFormAttachmentList(const Value& formTplId, const Value& instanceId, const Value& fieldName,
    std::function<void(const Value& list, bool success)> done)
{
    Value params = Value::dictionary({ { "action", "getFileAttachments" }, { "formTplId", formTplId }, { "instanceId", instanceId },
        { "conditionField", fieldName } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        [done](const std::shared_ptr<QXNetDataModel>& envelope, const std::string&) { done(envelope->data(), true); },
        [done](const Value& message, const Value&) {
            // This ending tells the user why; the last block reports the same failure without an
            // alert.
            QXServerNotices::alertWithTitle("获取附件列表失败", message.stringValue());
            done(Value(), false);
        },
        [done] { done(Value(), false); });
}
