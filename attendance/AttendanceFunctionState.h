#pragma once

#include "attendance/AttendanceConfigRecord.h"
#include "platform/maps/LocationCoordinate2D.h"

#include <optional>
#include <string>
#include <vector>

// The configuration side of the attendance screen, without its views or map kit: which function
// row applies, whether the next action is a check-in or a check-out, whether the fence applies, and
// whether the register button may be pressed. Both screen variants drive it and show what it
// decides; the map kit measures the distances it is given.
//
// The register button and the place bar take touches only when a function is decided (its row
// applied and, where it needs a check-out, the open-record look-up answered), the enabling rules
// allow it, and the screen has a position and a place text to record. Without these a press would
// hand the record form an incomplete configuration or store a record at 0, 0 with no place.
class AttendanceFunctionState {
public:
    // The text of the fence message: "签到" or "签退" in place of the placeholder.
    static constexpr const char* outsideFenceFormat = "*您当前所在位置不在限定的%@范围内";
    static constexpr const char* noFunctionMessage = "系统未配置签到功能，请联系“我的实施顾问”添加相关配置";
    static constexpr const char* noRecordFormMessage = "未指定签到信息存储单，请联系“我的实施顾问”完善该签到功能的配置";
    static constexpr const char* noStatusFieldMessage = "该签到功能被设置为需要签到，但未指定签退状态字段，请联系“我的实施顾问”完善该签到功能的配置";
    static constexpr const char* noCentreMessage = "该签到功能被设置为定点签到，但未正确设置 [签到中心位置] 的经纬度，请联系“我的实施顾问”完善该签到功能的配置";
    // The error label's reason while a fixed place without a readable centre keeps the buttons
    // off: the alert goes with a tap, the reason stays on the map.
    static constexpr const char* noCentreErrorText = "*签到中心位置的经纬度无法识别，不能%@";

    // Which row a list of rows starts with: the only one, or the one whose "名称" was chosen last;
    // otherwise the function list opens. Only a single row is remembered at once.
    struct Choice {
        std::optional<size_t> row;
        bool remember { false };
        bool showList { false };
    };
    static Choice choose(const std::vector<AttendanceConfigRecord>& rows, const std::string& rememberedName);

    enum class Application {
        // An alert says what the row lacks; the row stays undecided, the previous fence on the map.
        Rejected,
        // The next action is known: a check-in.
        Decided,
        // The open-record look-up decides; its query is lookupQuery().
        NeedsLookup,
    };
    // Applies a row (steps of setFunctionConfigData): the record form, the check-out need and the
    // look-up of the user's open record.
    Application apply(AttendanceConfigRecord, const std::string& userName, const std::string& userId);
    const std::string& alert() const { return m_alert; }
    const std::string& lookupQuery() const { return m_lookupQuery; }
    // The look-up's rows: the first row's "Id" is the open record, and the next action its check-out;
    // no rows, a check-in. Rows that are not a list, or a first row without an "Id", tell neither:
    // the answer is refused (false) and the row stays undecided.
    bool lookupAnswered(const qx::Value& rows);

    // After the look-up answered again following an action whose outcome was not known: whether the
    // state shows it stored. A check-in is stored when an open record is there now; a check-out when
    // the record it closed is no longer the open one. A row that keeps no open record, or one not
    // decided, tells neither.
    std::optional<bool> showsStored(bool checkIn, const std::string& closedRecordId) const;

    // The enabling rules (checkFunctionEnable), after the row is decided. A fence to place is
    // handed back; an alert() may be set.
    struct Enabling {
        std::optional<qx::LocationCoordinate2D> fenceCentre;
        long long fenceRadius { 0 };
        // The Baidu screen centres its map on the user for a free row and a check-out without fence.
        bool centreOnUser { false };
    };
    Enabling checkFunctionEnable(AttendanceConfigRecord::Precision);
    // The fence rule (checkRegisterPlace), with the kit's distance from the centre to the user.
    void checkRegisterPlace(double distanceMeters);
    // Only a placed fence is measured: a row of another category has none, and measuring it
    // against the last fence (or none) would show a fence message for a row without a fence.
    bool fenceApplies() const { return m_needFunctionCheck && m_configEnabled && m_fencePlaced; }

    // What the screen records with and shows.
    void setHasPosition(bool has) { m_hasPosition = has; }
    void setHasPlaceText(bool has) { m_hasPlaceText = has; }
    bool isDecided() const { return m_decided; }
    bool buttonsEnabled() const;
    // Why the buttons are off, on the map: outside the fence, or a fence centre that cannot be
    // read; empty otherwise.
    const std::string& errorText() const { return m_errorText; }

    const AttendanceConfigRecord& functionConfigData() const { return m_row; }
    const std::string& registerFormTplId() const { return m_registerFormTplId; }
    const std::string& registerFormInstanceId() const { return m_registerFormInstanceId; }
    bool isNeedSignOut() const { return m_isNeedSignOut; }
    // YES: the next action is a check-in; NO: a check-out.
    bool signOutStatus() const { return m_signOutStatus; }
    const qx::LocationCoordinate2D& registerCooddinate() const { return m_registerCoordinate; }
    bool needFunctionCheck() const { return m_needFunctionCheck; }
    bool configEnabel() const { return m_configEnabled; }
    bool functionEnable() const { return m_functionEnable; }

private:
    void setFunctionEnable(bool);

    AttendanceConfigRecord m_row;
    std::string m_registerFormTplId;
    std::string m_registerFormInstanceId;
    std::string m_alert;
    std::string m_lookupQuery;
    std::string m_errorText;
    qx::LocationCoordinate2D m_registerCoordinate { 0, 0 };
    bool m_decided { false };
    bool m_isNeedSignOut { false };
    bool m_signOutStatus { true };
    bool m_needFunctionCheck { false };
    bool m_configEnabled { false };
    bool m_fencePlaced { false };
    bool m_functionEnable { false };
    bool m_hasPosition { false };
    bool m_hasPlaceText { false };
};
