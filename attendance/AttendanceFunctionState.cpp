/*
 * Decides, for one attendance function at a time, what the next press of the register button
 * records and whether it is allowed. A row passes through choose and apply, then lookupAnswered if
 * apply asked for a look-up, then checkFunctionEnable, and last checkRegisterPlace with a measured
 * distance. The steps share the member flags, so the order matters: checkFunctionEnable run before
 * the row is decided would word its messages by an m_signOutStatus that may belong to the previous
 * row.
 */
#include "attendance/AttendanceFunctionState.h"

#include "attendance/AttendanceFieldMap.h"

AttendanceFunctionState::Choice AttendanceFunctionState::choose(const std::vector<AttendanceConfigRecord>& rows, const std::string& rememberedName)
{
    // An empty list leaves the choice blank, with neither a row nor a list to show, while a
    // remembered name that matches nothing opens the list. When two rows share the name, the first
    // one wins.
    Choice choice;
    if (rows.size() == 1) {
        choice.row = 0;
        choice.remember = true;
        return choice;
    }
    if (!rememberedName.empty()) {
        for (size_t index = 0; index < rows.size(); ++index) {
            if (rows[index].name() == rememberedName) {
                choice.row = index;
                return choice;
            }
        }
    }
    choice.showList = !rows.empty();
    return choice;
}

AttendanceFunctionState::Application AttendanceFunctionState::apply(AttendanceConfigRecord row, const std::string& userName, const std::string& userId)
{
    m_alert.clear();
    m_lookupQuery.clear();
    // Both values are read while row is still whole, because the paths below move it into m_row.
    auto recordForm = row.recordFormId();
    auto statusField = row.fieldId(AttendanceFieldMap::signOutStatus);
    // A rejected row leaves the previous row's fence on the map, but nothing is decided for it: a
    // press would hand the record form a row without a record form or status field.
    if (!recordForm || (row.needsSignOut() && !statusField)) {
        m_alert = recordForm ? noStatusFieldMessage : noRecordFormMessage;
        m_configEnabled = false;
        m_decided = false;
        m_row = std::move(row);
        return Application::Rejected;
    }
    m_row = std::move(row);
    m_registerFormInstanceId.clear();
    m_isNeedSignOut = false;
    m_registerFormTplId = *recordForm;
    if (!m_row.needsSignOut()) {
        m_signOutStatus = true;
        m_decided = true;
        return Application::Decided;
    }
    // Until the look-up answers, no next action is known and the button stays off.
    m_decided = false;
    m_isNeedSignOut = true;
    m_lookupQuery = AttendanceConfigRecord::openRecordQuery(*statusField, m_row.fieldId(AttendanceFieldMap::checkInUserName).value_or(""), userName,
        m_row.fieldId(AttendanceFieldMap::checkInUserId).value_or(""), userId);
    return Application::NeedsLookup;
}

bool AttendanceFunctionState::lookupAnswered(const qx::Value& rows)
{
    if (!rows.isArray())
        return false;
    std::string openRecord;
    if (!rows.empty()) {
        const qx::Value& first = rows.at(0);
        openRecord = first.isDictionary() ? first.get("Id").stringValue() : std::string();
        if (openRecord.empty())
            return false;
    }
    // A first row with the Id "r7" gives the instance id "r7" and m_signOutStatus false, a
    // check-out; an empty list gives an empty id and true, a check-in.
    m_registerFormInstanceId = openRecord;
    m_signOutStatus = openRecord.empty();
    m_decided = true;
    return true;
}

std::optional<bool> AttendanceFunctionState::showsStored(bool checkIn, const std::string& closedRecordId) const
{
    if (!m_isNeedSignOut || !m_decided)
        return std::nullopt;
    return checkIn ? !m_signOutStatus : m_registerFormInstanceId != closedRecordId;
}

AttendanceFunctionState::Enabling AttendanceFunctionState::checkFunctionEnable(AttendanceConfigRecord::Precision precision)
{
    Enabling enabling;
    m_alert.clear();
    m_needFunctionCheck = true;
    m_configEnabled = true;
    m_fencePlaced = false;
    setFunctionEnable(false);
    switch (m_row.category()) {
    case AttendanceConfigRecord::Category::FixedPlace: {
        // A check-out that is free of the fence is enabled here, yet the centre is still read
        // below so that a fence can be handed back. If that centre cannot be read, the alert is
        // set but no error text, since the button stays on.
        if (m_isNeedSignOut && !m_signOutStatus && !m_row.signOutNeedsFence()) {
            m_needFunctionCheck = false;
            setFunctionEnable(true);
            enabling.centreOnUser = true;
        }
        auto centre = m_row.centre(precision);
        if (!centre) {
            m_configEnabled = false;
            m_alert = noCentreMessage;
            if (m_needFunctionCheck)
                m_errorText = std::string("*签到中心位置的经纬度无法识别，不能") + (m_signOutStatus ? "签到" : "签退");
            return enabling;
        }
        m_row.normalizeRange();
        m_registerCoordinate = *centre;
        m_fencePlaced = true;
        enabling.fenceCentre = *centre;
        enabling.fenceRadius = m_row.circleRadius();
        return enabling;
    }
    case AttendanceConfigRecord::Category::Free:
        m_needFunctionCheck = false;
        setFunctionEnable(true);
        enabling.centreOnUser = true;
        return enabling;
    case AttendanceConfigRecord::Category::Unknown:
        return enabling;
    }
    return enabling;
}

void AttendanceFunctionState::checkRegisterPlace(double distanceMeters)
{
    if (!fenceApplies())
        return;
    // The edge counts as inside: with a range of 200, a distance of 200 enables the function and
    // 200.5 does not.
    if (distanceMeters > m_row.range()) {
        setFunctionEnable(false);
        m_errorText = std::string("*您当前所在位置不在限定的") + (m_signOutStatus ? "签到" : "签退") + "范围内";
        return;
    }
    setFunctionEnable(true);
}

void AttendanceFunctionState::setFunctionEnable(bool enable)
{
    m_functionEnable = enable;
    // Disabling under the fence rule keeps the old text, so a caller sets its reason after this
    // call.
    if (enable || !m_needFunctionCheck)
        m_errorText.clear();
}

bool AttendanceFunctionState::buttonsEnabled() const
{
    return m_decided && (m_functionEnable || !m_needFunctionCheck) && m_hasPosition && m_hasPlaceText;
}
