/*
 * Gives both trees one set of operations by testing a record's concrete type at run time and
 * forwarding to it. A record of neither type counts as a closed, unselected leaf of height 0, and
 * setting its flags does nothing. Collapsing, listing and toggling are built on these accessors,
 * so they need no type tests of their own.
 */
#include "workflow/QXTreeRecords.h"

#include "workflow/QXPositionModel.h"
#include "workflow/QXRoleModel.h"

namespace QXTreeRecords {

std::vector<std::shared_ptr<QXBaseModel>> subItems(const QXBaseModel& record)
{
    // A new list of shared pointers to the base type: changing the list leaves the record's own
    // untouched, but the records in it are the same objects.
    std::vector<std::shared_ptr<QXBaseModel>> children;
    if (auto* role = dynamic_cast<const QXRoleModel*>(&record))
        children.assign(role->subItems().begin(), role->subItems().end());
    else if (auto* position = dynamic_cast<const QXPositionModel*>(&record))
        children.assign(position->subItems().begin(), position->subItems().end());
    return children;
}

bool isExpand(const QXBaseModel& record)
{
    if (auto* role = dynamic_cast<const QXRoleModel*>(&record))
        return role->isExpand();
    if (auto* position = dynamic_cast<const QXPositionModel*>(&record))
        return position->isExpand();
    return false;
}

void setIsExpand(QXBaseModel& record, bool expand)
{
    if (auto* role = dynamic_cast<QXRoleModel*>(&record))
        role->setIsExpand(expand);
    else if (auto* position = dynamic_cast<QXPositionModel*>(&record))
        position->setIsExpand(expand);
}

double rowHeight(const QXBaseModel& record)
{
    if (auto* role = dynamic_cast<const QXRoleModel*>(&record))
        return role->cellHeight().height;
    if (auto* position = dynamic_cast<const QXPositionModel*>(&record))
        return position->cellHeight().height;
    return 0;
}

bool selected(const QXBaseModel& record)
{
    if (auto* role = dynamic_cast<const QXRoleModel*>(&record))
        return role->selected();
    if (auto* position = dynamic_cast<const QXPositionModel*>(&record))
        return position->selected();
    return false;
}

void setSelected(QXBaseModel& record, bool value)
{
    if (auto* role = dynamic_cast<QXRoleModel*>(&record))
        role->setSelected(value);
    else if (auto* position = dynamic_cast<QXPositionModel*>(&record))
        position->setSelected(value);
}

void collapse(QXBaseModel& record)
{
    // The walk does not stop at records that are already closed, so reopening this one shows just
    // its direct sub-items. Going through the setter also turns the marks of rows on display.
    setIsExpand(record, false);
    for (auto& child : subItems(record))
        collapse(*child);
}

namespace {

void addVisible(const std::shared_ptr<QXBaseModel>& record, std::vector<std::shared_ptr<QXBaseModel>>& rows)
{
    // The parent goes in before its sub-items, which gives the rows from top to bottom. An
    // expanded root with two closed sub-items yields three rows, whatever lies below those two.
    rows.push_back(record);
    if (!isExpand(*record))
        return;
    for (auto& child : subItems(*record))
        addVisible(child, rows);
}

} // namespace

std::vector<std::shared_ptr<QXBaseModel>> visibleRecords(const std::vector<std::shared_ptr<QXBaseModel>>& roots)
{
    std::vector<std::shared_ptr<QXBaseModel>> rows;
    for (auto& record : roots)
        addVisible(record, rows);
    return rows;
}

bool toggle(QXBaseModel& record)
{
    // A leaf keeps its flag and answers false. After true, a list taken earlier from
    // visibleRecords is out of date and has to be built again.
    if (subItems(record).empty())
        return false;
    if (isExpand(record))
        collapse(record);
    else
        setIsExpand(record, true);
    return true;
}

} // namespace QXTreeRecords
