#include "workflow/QXWFDataProcessor.h"

#include "foundation/QXCommonUtil.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXRoleActionModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Regex.h"
#include "workflow/QXWFDataInstanceModel.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/QXWFTplModel.h"
#include "workflow/QXWorkflowNotifications.h"

#include <algorithm>

using qx::Value;

QXWFDataProcessor::QXWFDataProcessor() = default;
QXWFDataProcessor::~QXWFDataProcessor() = default;

void QXWFDataProcessor::loadWFInstanceListDataWithFinishedBlock(WFFinishedBlock finished)
{
    m_haveLoadList = true;
    std::weak_ptr<QXWFDataProcessor> weakSelf = weak_from_this();
    getWFNodeListWithFinishedBlock([weakSelf, finished](bool success, const Value& message) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (!success) {
            if (finished)
                finished(false, message);
            return;
        }
        self->loadWFListDataWithQuerykey(Value(), finished);
    });
}

void QXWFDataProcessor::reloadWFInstanceListDataWithFinishedBlock(WFFinishedBlock finished)
{
    m_listDataCount = 0;
    loadWFListDataWithQuerykey(Value(), std::move(finished));
}

void QXWFDataProcessor::appendWFInstanceListDataWithFinishedBlock(WFFinishedBlock finished)
{
    loadWFListDataWithQuerykey(Value(), std::move(finished));
}

void QXWFDataProcessor::searchWFInstanceListDataWithQueryKeys(const Value& queryKeys, WFFinishedBlock finished)
{
    if (!queryKeys.isArray() || queryKeys.empty()) {
        if (finished)
            finished(false, Value());
        return;
    }
    loadWFListDataWithQuerykey(queryKeys, std::move(finished));
}

void QXWFDataProcessor::deleteWFInstanceListDataWithIds(const Value& ids, WFFinishedBlock finished)
{
    if (!QXCommonUtil::checkNotNull(ids)) {
        if (finished)
            finished(false, Value());
        return;
    }
    deleteWFListDataWithIds(ids, std::move(finished));
}

void QXWFDataProcessor::getWFNodeListWithFinishedBlock(WFFinishedBlock finished)
{
    Value params = Value::dictionary({ { "action", "getWFNodeList" }, { "wfTplId", m_WFTplId } });
    std::weak_ptr<QXWFDataProcessor> weakSelf = weak_from_this();
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        [weakSelf, finished](const std::shared_ptr<QXNetDataModel>& envelope, const std::string&) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // The parts of a node name in braces are the designer's notes, not part of the name.
            static const qx::Regex braces("\\{(.*?)\\}");
            for (auto& node : envelope->data().items()) {
                if (!node.isDictionary())
                    continue;
                std::string name = braces.replaceAll(node.get("Name").stringValue(), "");
                self->m_nodeListDic.set(name, node.get("Id"));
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

QXWFDataProcessor::ListItems QXWFDataProcessor::getWFListDataWithArry(const Value& rows) const
{
    ListItems items;
    for (auto& row : rows.items()) {
        if (row.isDictionary())
            items.push_back(QXBaseModel::modelWithDicData<QXWFListCellModel>(row));
    }
    return items;
}

void QXWFDataProcessor::loadWFListDataWithQuerykey(const Value& queryKeys, WFFinishedBlock finished)
{
    bool isSearch = queryKeys.isArray() && !queryKeys.empty();
    Value conditions = Value::array();
    for (auto& condition : m_defaultQueryKey.items())
        conditions.append(condition);
    if (isSearch) {
        for (auto& condition : queryKeys.items())
            conditions.append(condition);
    }
    Value params = Value::dictionary({ { "action", "getListWorkflowData" }, { "wfTplId", m_WFTplId }, { "sort", "CreateTime" },
        { "dir", "DESC" }, { "queryKey", conditions.empty() ? std::string() : conditions.toJSON() } });
    // A search asks for every matching row at once.
    if (!isSearch) {
        params.set("start", m_listDataCount);
        params.set("limit", listPageSize);
    }
    std::weak_ptr<QXWFDataProcessor> weakSelf = weak_from_this();
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        [weakSelf, isSearch, finished](const std::shared_ptr<QXNetDataModel>& envelope, const std::string&) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            ListItems items = self->getWFListDataWithArry(envelope->data());
            if (isSearch) {
                self->m_listSearchResultArray = std::move(items);
            } else {
                if (self->m_listDataCount > 0) {
                    self->m_listModelArray.insert(self->m_listModelArray.end(), items.begin(), items.end());
                } else {
                    self->m_listModelArray = std::move(items);
                    if (!self->m_roleActionModel)
                        self->m_roleActionModel = QXBaseModel::modelWithDicData<QXRoleActionModel>(envelope->roleAction());
                    self->m_listTotalNum = envelope->total().integerValue();
                }
                self->m_listDataCount = static_cast<int64_t>(self->m_listModelArray.size());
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

void QXWFDataProcessor::deleteWFListDataWithIds(const Value& ids, WFFinishedBlock finished)
{
    Value params = Value::dictionary({ { "action", "deleteWFInstance" }, { "ids", ids } });
    std::weak_ptr<QXWFDataProcessor> weakSelf = weak_from_this();
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        [weakSelf, finished](const std::shared_ptr<QXNetDataModel>&, const std::string&) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            qx::NotificationCenter::defaultCenter().post(QXWorkflowNotifications::deleteWFInstance);
            self->reloadWFInstanceListDataWithFinishedBlock(finished);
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

void QXWFDataProcessor::removeFromListSearchResultArray(const ListItems& items)
{
    std::erase_if(m_listSearchResultArray, [&](const std::shared_ptr<QXWFListCellModel>& item) {
        return std::find(items.begin(), items.end(), item) != items.end();
    });
}
