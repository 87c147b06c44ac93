#pragma once

#include <memory>
#include <vector>

class QXBaseModel;

// What the tree page, the tree row and the next-actor choice read of a record of either tree
// (`QXRoleModel` or `QXPositionModel`), so that they handle both the same way.
namespace QXTreeRecords {

std::vector<std::shared_ptr<QXBaseModel>> subItems(const QXBaseModel&);
bool isExpand(const QXBaseModel&);
void setIsExpand(QXBaseModel&, bool);
double rowHeight(const QXBaseModel&);
bool selected(const QXBaseModel&);
void setSelected(QXBaseModel&, bool);
// Collapses the record and, depth first, every record below it.
void collapse(QXBaseModel&);
// The rows a tree shows: the top records and, below each expanded record, its sub-items.
std::vector<std::shared_ptr<QXBaseModel>> visibleRecords(const std::vector<std::shared_ptr<QXBaseModel>>& roots);
// A tap on a row: a record with sub-items expands, or collapses with everything below it.
// Answers whether anything changed.
bool toggle(QXBaseModel&);

} // namespace QXTreeRecords
