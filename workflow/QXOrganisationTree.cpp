/*
 * Fetches role and position lists with session data requests and turns such lists into trees of
 * records. Fetching and building are separate steps: the caller takes the data handed to its block
 * and passes it to the matching package function. Both builders filter their input through one
 * helper, link child records through subItems, and drop the raw child data once it has been
 * converted. No state is kept between calls.
 */
#include "workflow/QXOrganisationTree.h"

#include "foundation/QXCommonUtil.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "workflow/QXPositionModel.h"
#include "workflow/QXRoleModel.h"

using qx::Value;

namespace {

void getAll(const char* action, QXOrganisationTree::AnswerBlock done)
{
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), Value::dictionary({ { "action", action } }),
        [done](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // The envelope is read only after success; a failure passes an empty Value with its
            // outcome. Without a block the request is still sent and its answer dropped.
            if (done)
                done(outcome.success() ? answer.envelope->data() : Value(), outcome);
        });
}

// The dictionaries of a list; a value that is no list (a server that sends one object, or a text)
// gives no children rather than a tree of nonsense.
std::vector<Value> dictionariesOf(const Value& list)
{
    std::vector<Value> result;
    if (!list.isArray())
        return result;
    for (auto& item : list.items()) {
        // Entries that are not dictionaries are skipped singly, so one bad entry does not cost its
        // siblings.
        if (item.isDictionary())
            result.push_back(item);
    }
    return result;
}

}

void QXOrganisationTree::getAllRoles(AnswerBlock done)
{
    getAll("getAllRoles", std::move(done));
}

void QXOrganisationTree::getAllPositions(AnswerBlock done)
{
    getAll("getAllPositions", std::move(done));
}

QXOrganisationTree::Roles QXOrganisationTree::packageRolesData(const Value& roles, bool isFromWorkFlow)
{
    Roles result;
    for (auto& object : dictionariesOf(roles)) {
        auto role = QXBaseModel::modelWithDicData<QXRoleModel>(object);
        role->setIsRole(false);
        role->subItems().clear();
        for (auto& child : dictionariesOf(role->children())) {
            auto position = QXBaseModel::modelWithDicData<QXRoleModel>(child);
            position->setIsRole(true);
            position->setIsFromWorkFlow(isFromWorkFlow);
            position->setLevel(1);
            role->subItems().push_back(position);
        }
        // The raw list may go only now, since the loop above builds the positions from it.
        role->setChildren(Value());
        role->setIsFromWorkFlow(isFromWorkFlow);
        role->setLevel(0);
        result.push_back(role);
    }
    return result;
}

QXOrganisationTree::Positions QXOrganisationTree::packagePositionsData(const Value& objects, int64_t level, bool isFromWorkFlow)
{
    Positions result;
    // No organisation is this deep; an answer that nests further is cut here rather than exhausting
    // the stack.
    if (level > maximumDepth)
        return result;
    for (auto& object : dictionariesOf(objects)) {
        auto item = QXBaseModel::modelWithDicData<QXPositionModel>(object);
        item->subItems().clear();
        if (QXCommonUtil::checkNotNull(item->positions()) && !item->positions().empty()) {
            // Positions and sub-units both sit one level below their unit: called with level 0, a
            // unit gets 0, its positions and sub-units 1, and theirs 2. A record at level 64 is
            // still built, but the calls for level 65 return nothing, so it ends up without
            // subItems.
            for (auto& position : packagePositionsData(item->positions(), level + 1, isFromWorkFlow))
                item->subItems().push_back(position);
            item->setPositions(Value());
        }
        if (QXCommonUtil::checkNotNull(item->children()) && !item->children().empty()) {
            for (auto& unit : packagePositionsData(item->children(), level + 1, isFromWorkFlow))
                item->subItems().push_back(unit);
            item->setChildren(Value());
        }
        item->setIsFromWorkFlow(isFromWorkFlow);
        item->setLevel(level);
        result.push_back(item);
    }
    return result;
}
