#include "foundation/QXBaseModel.h"
#include "net/QXNetDataModel.h"
#include "workflow/QXOrganisationTree.h"
#include "workflow/QXPositionModel.h"
#include "workflow/QXRoleModel.h"
#include "workflow/QXWFDataInstanceModel.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/QXWFNodesModel.h"
#include "workflow/QXWFRunHistoryEntry.h"
#include "workflow/QXWFTplModel.h"
#include "workflow/WorkflowStatus.h"
#include "platform/base/Value.h"

#include <cstdlib>

namespace {

// A record filled from a dictionary lists its fields; filling a second record from that list must
// give the same list back.
template<typename Record>
void roundTrip(const qx::Value& dic)
{
    auto record = QXBaseModel::modelWithDicData<Record>(dic);
    qx::Value listed = record->dictionary();
    auto again = QXBaseModel::modelWithDicData<Record>(listed);
    if (again->dictionary() != listed)
        std::abort();
}

size_t countRoles(const QXOrganisationTree::Roles& roles)
{
    size_t count = roles.size();
    for (auto& role : roles) {
        // Roles hold positions, and positions hold nothing further.
        for (auto& position : role->subItems()) {
            if (!position->isRole() || !position->subItems().empty() || position->level() != 1)
                std::abort();
        }
        count += role->subItems().size();
    }
    return count;
}

void checkPositions(const QXOrganisationTree::Positions& items, int64_t level)
{
    for (auto& item : items) {
        if (item->level() != level || level > QXOrganisationTree::maximumDepth || item->cellHeight().height <= 0)
            std::abort();
        checkPositions(item->subItems(), level + 1);
    }
}

} // namespace

// Workflow and organisation answers become records: any JSON must fill list items, templates, nodes,
// data objects, history entries and both organisation trees without failing, and the records keep
// their rules (row heights, levels, the super-user right).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qx::Value answer = qx::Value::fromJSON(std::string_view(reinterpret_cast<const char*>(data), size));
    auto envelope = QXBaseModel::modelWithDicData<QXNetDataModel>(answer);
    qx::Value rows = envelope->data();
    for (auto& row : rows.items()) {
        auto item = QXBaseModel::modelWithDicData<QXWFListCellModel>(row);
        if (item->cellHeight().height < QXWFListCellModel::minimumHeight || item->details().empty() || item->title().isNoneOrNull())
            std::abort();
        (void)workflowStatusText(item->status());
        auto object = QXBaseModel::modelWithDicData<QXWFDataInstanceModel>(row);
        if (object->SU().boolValue() && !(object->R().boolValue() && object->U().boolValue()))
            std::abort();
        (void)object->hasRecord();
        roundTrip<QXWFDataInstanceModel>(row);
        roundTrip<QXWFNodesModel>(row);
        QXWFRunHistoryEntry entry(row);
        (void)entry.timeLabelText();
        (void)entry.nodeName();
    }
    roundTrip<QXWFTplModel>(rows.isDictionary() ? rows : answer);
    auto roles = QXOrganisationTree::packageRolesData(rows, size % 2 == 0);
    (void)countRoles(roles);
    checkPositions(QXOrganisationTree::packagePositionsData(rows, 0, size % 2 == 1), 0);
    return 0;
}
