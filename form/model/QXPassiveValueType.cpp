#include "form/model/QXPassiveValueType.h"

#include "foundation/QXCommonUtil.h"

std::optional<QXPassiveValueType> passiveValueTypeFromValue(const qx::Value& value)
{
    if (!QXCommonUtil::checkNotNull(value))
        return std::nullopt;
    int number = value.intValue();
    if (number < static_cast<int>(QXPassiveValueType::None) || number > static_cast<int>(QXPassiveValueType::PreviousHour))
        return std::nullopt;
    return static_cast<QXPassiveValueType>(number);
}

bool isUserItem(QXPassiveValueType type)
{
    switch (type) {
    case QXPassiveValueType::UserName:
    case QXPassiveValueType::UserUnit:
    case QXPassiveValueType::UserPosition:
    case QXPassiveValueType::UserUnitAndPosition:
    case QXPassiveValueType::UserRank:
        return true;
    default:
        return false;
    }
}

bool isServerClockItem(QXPassiveValueType type)
{
    switch (type) {
    case QXPassiveValueType::Today:
    case QXPassiveValueType::ThisYear:
    case QXPassiveValueType::ThisMonthNumber:
    case QXPassiveValueType::ThisMonth:
    case QXPassiveValueType::Yesterday:
    case QXPassiveValueType::LastYear:
    case QXPassiveValueType::LastMonthNumber:
    case QXPassiveValueType::ThisHour:
    case QXPassiveValueType::PreviousHour:
        return true;
    default:
        return false;
    }
}
