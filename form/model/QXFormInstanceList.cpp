#include "form/model/QXFormInstanceList.h"

#include "form/model/QXFormNotifications.h"
#include "net/QXNetDataModel.h"
#include "net/QXRoleActionModel.h"

#include <utility>

using qx::Value;

namespace {

// The rows of an answer: its dictionaries, in order.
Value rowsOf(const Value& data)
{
    Value rows = Value::array();
    for (auto& row : data.items()) {
        if (row.isDictionary())
            rows.append(row);
    }
    return rows;
}

} // namespace

QXFormInstanceList::QXFormInstanceList()
    : m_pager(std::make_shared<ListPager>(
          ListPager::Actions { "getListFormData", "formTplId", "deleteFormDatas", true, QXFormNotifications::deleteFormInstance }, rowsOf))
{
    // Every first page brings the template's rights afresh. The pager lives and dies with this list,
    // so its block may use the list directly.
    m_pager->setFirstPageBlock([this](const QXNetDataModel& envelope) {
        m_tplRoleActionModel = QXBaseModel::modelWithDicData<QXRoleActionModel>(envelope.roleAction());
    });
}

void QXFormInstanceList::loadFormInstanceListDataWithFinishedBlock(FinishedBlock finished)
{
    m_haveLoadList = true;
    m_pager->loadNextPage(std::move(finished));
}

void QXFormInstanceList::reloadFormInstanceListDataWithFinishedBlock(FinishedBlock finished)
{
    m_pager->reload(std::move(finished));
}

void QXFormInstanceList::appendFormInstanceListDataWithFinishedBlock(FinishedBlock finished)
{
    m_pager->loadNextPage(std::move(finished));
}

void QXFormInstanceList::searchFormInstanceListDataWithQueryKeys(const Value& queryKeys, FinishedBlock finished)
{
    m_pager->search(queryKeys, std::move(finished));
}

void QXFormInstanceList::deleteFormInstanceListDataWithIds(const Value& ids, FinishedBlock finished)
{
    m_pager->remove(ids, std::move(finished));
}
