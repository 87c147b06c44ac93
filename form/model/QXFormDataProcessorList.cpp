/*
 * Serves a form template's instance list by handing each load, reload, search, delete and read to
 * one ListPager. makeListPager builds that pager with two blocks that call back into the
 * processor: one filters the rows, the other takes the role rights from a first page's envelope.
 * The other list methods reach it through listPager(), which dereferences m_listPager unchecked,
 * so the pager must be in place before they run.
 */
#include "form/model/QXFormDataProcessor.h"

#include "form/model/QXFormNotifications.h"
#include "form/model/QXListPager.h"
#include "net/QXRoleActionModel.h"

using qx::Value;

std::shared_ptr<QXFormDataProcessor::ListPager> QXFormDataProcessor::makeListPager()
{
    // The pager lives and dies with this processor, so its blocks may use it directly.
    auto pager = std::make_shared<ListPager>(
        ListPager::Actions { "getListFormData", "formTplId", "deleteFormDatas", true, QXFormNotifications::deleteFormInstance },
        [this](const Value& data) { return getFormListDataWithArry(data); });
    // Every first page brings the template's rights afresh.
    pager->setFirstPageBlock([this](const QXNetDataModel& envelope) {
        m_tplRoleActionModel = QXBaseModel::modelWithDicData<QXRoleActionModel>(envelope.roleAction());
    });
    return pager;
}

// Const so that the getters below can use it too: it updates the pager behind the pointer, not the
// processor's own members.
QXFormDataProcessor::ListPager& QXFormDataProcessor::listPager() const
{
    // The template and the fixed conditions are the processor's, set at any time before a request.
    m_listPager->setTemplateId(m_formTplId);
    m_listPager->setDefaultQueryKey(m_defaultQueryKey);
    return *m_listPager;
}

void QXFormDataProcessor::loadFormInstanceListDataWithFinishedBlock(FinishedBlock finished)
{
    // Set before the request goes out, so it does not wait for the load's outcome.
    m_haveLoadList = true;
    loadFormListDataWithQuerykey(Value(), std::move(finished));
}

void QXFormDataProcessor::reloadFormInstanceListDataWithFinishedBlock(FinishedBlock finished)
{
    listPager().reload(std::move(finished));
}

void QXFormDataProcessor::appendFormInstanceListDataWithFinishedBlock(FinishedBlock finished)
{
    // Passes the same null query as the first load and no page number, and leaves m_haveLoadList
    // as it was.
    loadFormListDataWithQuerykey(Value(), std::move(finished));
}

void QXFormDataProcessor::searchFormInstanceListDataWithQueryKeys(const Value& queryKeys, FinishedBlock finished)
{
    listPager().search(queryKeys, std::move(finished));
}

void QXFormDataProcessor::deleteFormInstanceListDataWithIds(const Value& ids, FinishedBlock finished)
{
    listPager().remove(ids, std::move(finished));
}

Value QXFormDataProcessor::getFormListDataWithArry(const Value& rows) const
{
    Value list = Value::array();
    for (auto& row : rows.items()) {
        // Anything but a dictionary is dropped and the order kept: two dictionaries with a null
        // between them give two rows, so the result can be shorter than the input.
        if (row.isDictionary())
            list.append(row);
    }
    return list;
}

void QXFormDataProcessor::loadFormListDataWithQuerykey(const Value& queryKeys, FinishedBlock finished)
{
    listPager().load(queryKeys, std::move(finished));
}

void QXFormDataProcessor::deleteListFormDataWithIds(const Value& ids, FinishedBlock finished)
{
    listPager().remove(ids, std::move(finished));
}

int64_t QXFormDataProcessor::listTotalNum() const
{
    return listPager().total();
}

int64_t QXFormDataProcessor::listDataCount() const
{
    return listPager().count();
}

const Value& QXFormDataProcessor::listModelArray() const
{
    return listPager().rows();
}

const Value& QXFormDataProcessor::listSearchResultArray() const
{
    return listPager().searchResults();
}
