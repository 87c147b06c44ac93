/*
 * Turns a definition's number into a kind of automatic value and sorts out the kinds a new form
 * can fill from the user or the server's clock. The two groups do not overlap, and kinds such as
 * LookedUp or LocalFormula belong to neither.
 */
#include "form/model/QXPassiveValueType.h"

#include "platform/base/CodeTable.h"

namespace {

using enum QXPassiveValueType;

// A kind added to the enum must be listed here too, or its number reads as no kind.
constexpr qx::CodeTable passiveValueTypeCodes { None, LookedUp, LocalFormula, ServerCode, UserName, UserUnit, UserPosition,
    UserUnitAndPosition, UserRank, Today, ThisYear, ThisMonthNumber, ThisMonth, ServerFormula, ReportColumnSummary, ReportLines,
    Yesterday, LastYear, LastMonthNumber, ThisHour, PreviousHour };

} // namespace

std::optional<QXPassiveValueType> passiveValueTypeFromValue(const qx::Value& value)
{
    return passiveValueTypeCodes.fromValue(value);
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
    // A new clock kind needs its own case, since the default answers false without any warning.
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
