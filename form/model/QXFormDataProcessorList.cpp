#include "form/model/QXFormDataProcessor.h"

#include "form/model/QXFormNotifications.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXRoleActionModel.h"
#include "platform/base/NotificationCenter.h"

using qx::Value;

void QXFormDataProcessor::loadFormInstanceListDataWithFinishedBlock(FinishedBlock finished)
{
    m_haveLoadList = true;
    loadFormListDataWithQuerykey(Value(), std::move(finished));
}

void QXFormDataProcessor::reloadFormInstanceListDataWithFinishedBlock(FinishedBlock finished)
{
    m_listDataCount = 0;
    loadFormListDataWithQuerykey(Value(), std::move(finished));
}

void QXFormDataProcessor::appendFormInstanceListDataWithFinishedBlock(FinishedBlock finished)
{
    loadFormListDataWithQuerykey(Value(), std::move(finished));
}

void QXFormDataProcessor::searchFormInstanceListDataWithQueryKeys(const Value& queryKeys, FinishedBlock finished)
{
    if (!queryKeys.isArray() || queryKeys.empty()) {
        if (finished)
            finished(true, Value());
        return;
    }
    loadFormListDataWithQuerykey(queryKeys, std::move(finished));
}

void QXFormDataProcessor::deleteFormInstanceListDataWithIds(const Value& ids, FinishedBlock finished)
{
    deleteListFormDataWithIds(ids, std::move(finished));
}

Value QXFormDataProcessor::getFormListDataWithArry(const Value& rows) const
{
    Value list = Value::array();
    for (auto& row : rows.items()) {
        if (row.isDictionary())
            list.append(row);
    }
    return list;
}

void QXFormDataProcessor::loadFormListDataWithQuerykey(const Value& queryKeys, FinishedBlock finished)
{
    bool isSearch = queryKeys.isArray() && !queryKeys.empty();
    Value conditions = Value::array();
    for (auto& condition : m_defaultQueryKey.items())
        conditions.append(condition);
    for (auto& condition : queryKeys.items())
        conditions.append(condition);
    Value params = Value::dictionary({ { "action", "getListFormData" }, { "formTplId", m_formTplId },
        { "queryKey", conditions.empty() ? std::string() : conditions.toJSON() }, { "sort", "CreateTime" }, { "dir", "DESC" } });
    if (!isSearch) {
        params.set("start", m_listDataCount);
        params.set("limit", listPageSize);
    }
    std::weak_ptr<QXFormDataProcessor> weakSelf = weak_from_this();
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        [weakSelf, isSearch, finished](const std::shared_ptr<QXNetDataModel>& envelope, const std::string&) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            Value rows = self->getFormListDataWithArry(envelope->data());
            if (isSearch) {
                self->m_listSearchResultArray = rows;
            } else {
                if (self->m_listDataCount == 0) {
                    self->m_listModelArray = rows;
                    self->m_tplRoleActionModel = QXBaseModel::modelWithDicData<QXRoleActionModel>(envelope->roleAction());
                    self->m_listTotalNum = envelope->total().integerValue();
                } else {
                    for (auto& row : rows.items())
                        self->m_listModelArray.append(row);
                }
                self->m_listDataCount = static_cast<int64_t>(self->m_listModelArray.count());
            }
            if (finished)
                finished(true, Value());
        },
        [finished](const Value& message, const Value&) {
            if (finished)
                finished(false, message);
        },
        [finished] {
            if (finished)
                finished(false, Value());
        });
}

void QXFormDataProcessor::deleteListFormDataWithIds(const Value& ids, FinishedBlock finished)
{
    if (!QXCommonUtil::checkNotNull(ids)) {
        if (finished)
            finished(true, Value());
        return;
    }
    Value params = Value::dictionary({ { "action", "deleteFormDatas" }, { "formTplId", m_formTplId }, { "ids", ids } });
    std::weak_ptr<QXFormDataProcessor> weakSelf = weak_from_this();
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        [weakSelf, finished](const std::shared_ptr<QXNetDataModel>&, const std::string&) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            qx::NotificationCenter::defaultCenter().post(QXFormNotifications::deleteFormInstance);
            self->reloadFormInstanceListDataWithFinishedBlock(finished);
        },
        [finished](const Value& message, const Value&) {
            if (finished)
                finished(false, message);
        },
        [finished] {
            if (finished)
                finished(false, Value());
        });
}
