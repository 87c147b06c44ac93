#include "form/model/QXDataSourceType.h"

#include "foundation/QXCommonUtil.h"

std::optional<QXDataSourceType> dataSourceTypeFromValue(const qx::Value& value)
{
    if (!QXCommonUtil::checkNotNull(value))
        return std::nullopt;
    auto type = static_cast<QXDataSourceType>(value.intValue());
    switch (type) {
    case QXDataSourceType::LocalList:
    case QXDataSourceType::DictionaryItems:
    case QXDataSourceType::FilteredList:
    case QXDataSourceType::RoleUsers:
    case QXDataSourceType::Warehouses:
    case QXDataSourceType::FormTemplates:
    case QXDataSourceType::ReportTemplates:
    case QXDataSourceType::ReportCharts:
    case QXDataSourceType::Roles:
    case QXDataSourceType::RoleUsersWithIds:
    case QXDataSourceType::RolePositions:
    case QXDataSourceType::RolePositionsWithIds:
    case QXDataSourceType::EntityFields:
    case QXDataSourceType::SubEntityForms:
    case QXDataSourceType::ReportRows:
        return type;
    }
    return std::nullopt;
}
