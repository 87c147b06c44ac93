/*
 * Reads a definition's option-list number into its kind through one compile-time table.
 */
#include "form/model/QXDataSourceType.h"

#include "platform/base/CodeTable.h"

namespace {

using enum QXDataSourceType;

// An enumerator left out here reads as no kind, so extend both together.
constexpr qx::CodeTable dataSourceTypeCodes { LocalList, DictionaryItems, FilteredList, RoleUsers, Warehouses, FormTemplates,
    ReportTemplates, ReportCharts, Roles, RoleUsersWithIds, RolePositions, RolePositionsWithIds, EntityFields, SubEntityForms, ReportRows };

} // namespace

std::optional<QXDataSourceType> dataSourceTypeFromValue(const qx::Value& value)
{
    return dataSourceTypeCodes.fromValue(value);
}
