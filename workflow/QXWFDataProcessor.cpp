/*
 * Serves the instance list of one workflow template by passing loads, searches and deletions to a
 * single pager, which holds the rows, the search results and the total. This class adds the
 * conversion of raw rows into models, the template's node list and its rights. Calls go through
 * listPager(), which first hands over the current template id and fixed conditions. A first load
 * asks for the nodes and then for the first page; if the nodes fail, no rows are requested.
 */
#include "workflow/QXWFDataProcessor.h"

#include "foundation/QXCommonUtil.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXRoleActionModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Regex.h"
#include "platform/runtime/WeakCallback.h"
#include "workflow/QXWFDataInstanceModel.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/QXWFTplModel.h"
#include "workflow/QXWorkflowNotifications.h"

#include <algorithm>

using qx::Value;

QXWFDataProcessor::QXWFDataProcessor()
    // The pager lives and dies with this processor, so its blocks may use it directly.
    : m_listPager(std::make_shared<ListPager>(
        ListPager::Actions { "getListWorkflowData", "wfTplId", "deleteWFInstance", false, QXWorkflowNotifications::deleteWFInstance },
        [this](const Value& rows) { return getWFListDataWithArry(rows); }))
{
    // The template's rights come with the first page and are never rebuilt.
    m_listPager->setFirstPageBlock([this](const QXNetDataModel& envelope) {
        // roleActionModel() is null until a first page has arrived; a reload then leaves the
        // existing rights object in place.
        if (!m_roleActionModel)
            m_roleActionModel = QXBaseModel::modelWithDicData<QXRoleActionModel>(envelope.roleAction());
    });
}

QXWFDataProcessor::~QXWFDataProcessor() = default;

// Const because the pointer itself does not change, though the pager behind it does: even a plain
// count passes the settings on.
QXWFDataProcessor::ListPager& QXWFDataProcessor::listPager() const
{
    // The template and the fixed conditions are the processor's, set at any time before a request.
    m_listPager->setTemplateId(m_WFTplId);
    m_listPager->setDefaultQueryKey(m_defaultQueryKey);
    return *m_listPager;
}

void QXWFDataProcessor::loadWFInstanceListDataWithFinishedBlock(WFFinishedBlock finished)
{
    // Set when the load is asked for, not when it succeeds, so a failed first load still counts.
    m_haveLoadList = true;
    getWFNodeListWithFinishedBlock(qx::weakLambda(this, [finished](QXWFDataProcessor& self, const QXOutcome& outcome) {
        if (!outcome.success()) {
            if (finished)
                finished(outcome);
            return;
        }
        // A null query adds no conditions to the processor's default ones. The caller's block
        // travels on and is called once, by whichever step ends the load.
        self.loadWFListDataWithQuerykey(Value(), finished);
    }));
}

void QXWFDataProcessor::reloadWFInstanceListDataWithFinishedBlock(WFFinishedBlock finished)
{
    listPager().reload(std::move(finished));
}

// The same pager call as for the first page: the pager keeps track of the position, so no page
// number is passed.
void QXWFDataProcessor::appendWFInstanceListDataWithFinishedBlock(WFFinishedBlock finished)
{
    loadWFListDataWithQuerykey(Value(), std::move(finished));
}

void QXWFDataProcessor::searchWFInstanceListDataWithQueryKeys(const Value& queryKeys, WFFinishedBlock finished)
{
    listPager().search(queryKeys, std::move(finished));
}

void QXWFDataProcessor::deleteWFInstanceListDataWithIds(const Value& ids, WFFinishedBlock finished)
{
    listPager().remove(ids, std::move(finished));
}

// Adds to the name-to-id dictionary without clearing it first. Two nodes whose names are equal
// once cleaned share one entry, and the later id wins.
void QXWFDataProcessor::getWFNodeListWithFinishedBlock(WFFinishedBlock finished)
{
    Value params = Value::dictionary({ { "action", "getWFNodeList" }, { "wfTplId", m_WFTplId } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakLambda(this, [finished](QXWFDataProcessor& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // Has to come first: the envelope is read only after a successful outcome.
            if (!outcome.success()) {
                if (finished)
                    finished(outcome);
                return;
            }
            // The parts of a node name in braces are the designer's notes, not part of the name.
            static const qx::Regex braces("\\{(.*?)\\}");
            for (auto& node : answer.envelope->data().items()) {
                if (!node.isDictionary())
                    continue;
                // The match is the shortest possible, so "A{x}B{y}" becomes "AB"; a greedy one
                // would run to the last brace and lose the B.
                std::string name = braces.replaceAll(node.get("Name").stringValue(), "");
                self.m_nodeListDic.set(name, node.get("Id"));
            }
            if (finished)
                finished(QXOutcome::succeeded());
        }));
}

// Keeps the server's order but skips entries that are not dictionaries, so the result can be
// shorter than the page received.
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
    listPager().load(queryKeys, std::move(finished));
}

void QXWFDataProcessor::deleteWFListDataWithIds(const Value& ids, WFFinishedBlock finished)
{
    listPager().remove(ids, std::move(finished));
}

void QXWFDataProcessor::removeFromListSearchResultArray(const ListItems& items)
{
    listPager().removeFromSearchResults(items);
}

int64_t QXWFDataProcessor::listTotalNum() const
{
    return listPager().total();
}

int64_t QXWFDataProcessor::listDataCount() const
{
    return listPager().count();
}

// Gives a reference to the list, not a copy; a caller that needs these rows beyond a later load or
// deletion has to copy them.
const QXWFDataProcessor::ListItems& QXWFDataProcessor::listModelArray() const
{
    return listPager().rows();
}

const QXWFDataProcessor::ListItems& QXWFDataProcessor::listSearchResultArray() const
{
    return listPager().searchResults();
}
