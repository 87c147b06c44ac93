#pragma once

#include "form/model/QXControlType.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QXBaseFormFieldTableViewCell;
class QXFormFieldCellModel;
namespace qx {
class TableView;
}

// The one mapping from a field's control type to its cell class, and the factories that make the
// cells by class name. The class name doubles as the reuse identifier.
class QXFormFieldCellRegistry {
public:
    using Factory = std::function<std::shared_ptr<QXBaseFormFieldTableViewCell>(qx::TableViewCellStyle, const std::string& reuseIdentifier)>;

    // The class of a control type. A type the mapping does not name (5, or anything below 0 or above
    // 13) gets the read-only label cell, so an unknown field is shown and never edited as something
    // it is not.
    static std::string fieldCellClassForControlType(std::optional<QXControlType>);
    // The same for a definition's number.
    static std::string fieldCellClassForControlType(int controlType);

    // Adds (or replaces) the factory of a class; the cells of this area are registered from the
    // start, later areas add theirs.
    static void registerFieldCellClass(const std::string& className, Factory);
    // A new cell of the named class; a class without a factory yet is shown by the label cell under
    // the same reuse identifier.
    static std::shared_ptr<QXBaseFormFieldTableViewCell> makeCell(const std::string& className, qx::TableViewCellStyle);
    static bool hasFactory(const std::string& className);
    // The cell that shows a field in a table: one the table has for reuse under the field's class,
    // or a new one that keeps the table; either way showing the field.
    static std::shared_ptr<QXBaseFormFieldTableViewCell> cellForField(qx::TableView&, const std::shared_ptr<QXFormFieldCellModel>& field);
};
