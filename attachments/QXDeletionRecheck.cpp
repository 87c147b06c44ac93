/*
 * Works out which attachment records a deletion really removed, by reading the server's present
 * list and picking the records whose remote file name is absent from it. Both methods post their
 * request to the main loop, compare when the answer comes, and hand the result to `done`. One
 * compares with the entries of a form field's list, the other with the ids inside an article's
 * text.
 */
#include "attachments/QXDeletionRecheck.h"

#include "attachments/QXAttachmentsModel.h"
#include "form/model/QXFormFieldCellModel.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXOutcome.h"
#include "net/QXSessionState.h"
#include "platform/base/TextSplit.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"

#include <algorithm>
#include <string>

void QXDeletionRecheck::readFieldListAgain(const std::shared_ptr<QXFormFieldCellModel>& field,
    std::vector<std::shared_ptr<QXAttachmentsModel>> records, Done done)
{
    if (!field)
        return;
    // The posted task keeps the field alive until the request is made; from then on the answer
    // holds it only weakly.
    qx::RunLoop::main().post([field, records = std::move(records), done = std::move(done)] {
        QXDataService::getFormAttachmentsWithFormTplId(field->entityFormId(), field->formInstanceId(), field->fieldName(),
            qx::weakOrNull(field, [records, done](const std::shared_ptr<QXFormFieldCellModel>& field, const qx::Value& list, const QXOutcome& outcome) {
                if (!outcome.success())
                    return;
                std::vector<std::shared_ptr<QXAttachmentsModel>> gone;
                for (auto& record : records) {
                    // With no entries the inner loop never runs, so every record counts as gone.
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

void QXDeletionRecheck::readArticleListAgain(std::vector<std::shared_ptr<QXAttachmentsModel>> records, ArticleDone done)
{
    if (records.empty() || !records.front())
        return;
    // The first record names the article for the whole batch, so all the records must belong to
    // one article.
    qx::Value articleId = records.front()->instanceId();
    qx::RunLoop::main().post([articleId, records = std::move(records), done = std::move(done)] {
        qx::Value params = qx::Value::dictionary({ { "action", "getArticle" }, { "Id", articleId } });
        QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::dataEndpoint(QXSessionState::shared().baseUrlText()), params,
            [records, done](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
                if (!outcome.success())
                    return;
                qx::Value article = answer.envelope->data().get("article");
                // An answer without an article says nothing about its files, so none is reported
                // gone.
                if (!article.isDictionary())
                    return;
                // The ids stand before the "|", the names after it; an article without the text
                // has no attachment left.
                qx::Value text = article.get("Attachments");
                std::string whole = text.isString() ? text.stringValue() : std::string();
                // From "12,15|a.png,b.png" the ids 12 and 15 are read, and a record named 17 is
                // gone. Text without a bar leaves this empty.
                std::vector<std::string> listed;
                if (auto bar = whole.find('|'); bar != std::string::npos)
                    listed = qx::splitText(std::string_view(whole).substr(0, bar), ",");
                std::vector<std::shared_ptr<QXAttachmentsModel>> gone;
                for (auto& record : records) {
                    if (std::find(listed.begin(), listed.end(), record->remoteFileName().stringValue()) == listed.end())
                        gone.push_back(record);
                }
                if (done)
                    done(gone);
            });
    });
}
