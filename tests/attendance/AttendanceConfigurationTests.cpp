/*
 * Covers the decisions behind attendance check-in and check-out without a map view or a network. A
 * configuration row yields field references, a centre and a range; the function state turns it
 * into the next action and decides when the buttons may be pressed. That state is driven in order:
 * apply a row, answer the look-up if one is needed, check what is enabled, then report position,
 * place text and distance. The joined text of an amended place is tested apart from this.
 */
#include "attendance/AmendedPlaceText.h"
#include "attendance/AttendanceConfigRecord.h"
#include "attendance/AttendanceFieldMap.h"
#include "attendance/AttendanceFunctionState.h"
#include "platform/maps/BMKGeometry.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/MAGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace qx;

namespace {

using Precision = AttendanceConfigRecord::Precision;

// A fixed-place row around the demonstration office that needs a check-out, in the Baidu datum.
Value officeRow()
{
    // Applied unchanged, this row needs a check-out and so leads to a look-up, and both actions
    // are bound to the 200 m fence. Field ids stand in braces inside the values, and centre and
    // range are text, as the parsing tests expect.
    return Value::dictionary({
        { "Id", "row-office" },
        { "应用场景", "\"我\"频道" },
        { "序号", 1 },
        { "名称", "总部考勤" },
        { "标题", "总部考勤（200 米内）" },
        { "签到信息存储配置-签到记录单据", "签到记录{tpl-attendance}" },
        { "需要签退", "是" },
        { AttendanceFieldMap::signOutStatus, "{f-status}" },
        { AttendanceFieldMap::checkInUserName, "{f-name}" },
        { AttendanceFieldMap::checkInUserId, "{f-id}" },
        { "签到功能配置-类别", "定点" },
        { "签到功能配置-签到中心位置", "31.192686,121.448532" },
        { "签到功能配置-签到范围", "200" },
        { "签退功能配置-定点签退", "是" },
    });
}

// Keys that are not named keep the sample's values, so a case states just what makes it different.
// The changes go into a copy and leave the given row as it was.
Value withChanges(Value row, std::initializer_list<std::pair<const char*, Value>> changes)
{
    Value copy = row.copy();
    for (auto& [key, value] : changes)
        copy.set(key, value);
    return copy;
}

} // namespace

TEST(AttendanceConfigRecordTest, FieldReferencesTakeTheFirstBracePairWithoutBraces)
{
    // The single id is the head of the full list in every case. An empty pair names no field, and
    // in "{a{b}}" the inner braces are dropped, which leaves the one id "ab".
    struct Case {
        const char* value;
        std::optional<std::string> first;
        std::vector<std::string> all;
    } cases[] = {
        { "签到记录{tpl-1}", "tpl-1", { "tpl-1" } },
        { "x{A}{B}", "A", { "A", "B" } },
        { "{}", std::nullopt, {} },
        { "无括号", std::nullopt, {} },
        { "{a{b}}", "ab", { "ab" } },
        { "外出事由{f-reason}备注{f-note}{f-gone}", "f-reason", { "f-reason", "f-note", "f-gone" } },
        { "", std::nullopt, {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(AttendanceConfigRecord::fieldIdOf(Value(c.value)), c.first);
        EXPECT_EQ(AttendanceConfigRecord::fieldIdsOf(Value(c.value)), c.all);
    }
    // Null and a number give no id instead of failing.
    EXPECT_FALSE(AttendanceConfigRecord::fieldIdOf(Value()));
    EXPECT_FALSE(AttendanceConfigRecord::fieldIdOf(Value(12)));
}

TEST(AttendanceConfigRecordTest, TheCentreIsTheNumberPairThatEndsTheValue)
{
    // A 1 with 400 zeros is far above the largest double, about 1.8e308, so the digits have the
    // right form but no usable value. The string has a name because the table keeps a bare pointer
    // to its characters, which must stay valid through the loop.
    static const std::string beyondADouble = "1" + std::string(400, '0') + ",116.4";
    // Latitude comes first. Text may stand before the pair, but nothing may follow it, not even a
    // blank, and the separator is a plain comma: a full-width one or a comma with a blank after it
    // gives no centre. Latitude 391.9 is beyond 90 degrees and longitude 1160.4 beyond 180.
    struct Case {
        const char* value;
        std::optional<LocationCoordinate2D> centre;
    } cases[] = {
        { "39.91,116.40", LocationCoordinate2D { 39.91, 116.40 } },
        { "总部 31.1927,121.4485", LocationCoordinate2D { 31.1927, 121.4485 } },
        { "-33.5,151", LocationCoordinate2D { -33.5, 151 } },
        { "39.91，116.40", std::nullopt },
        { "39.91, 116.40", std::nullopt },
        { "39.91,116.40 ", std::nullopt },
        { "39.91", std::nullopt },
        { "", std::nullopt },
        // Digits of the right form that name no place on the earth are no centre either.
        { "391.9,116.4", std::nullopt },
        { "39.9,1160.4", std::nullopt },
        { beyondADouble.c_str(), std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.value);
        AttendanceConfigRecord row(withChanges(officeRow(), { { "签到功能配置-签到中心位置", c.value } }));
        EXPECT_EQ(row.centre(Precision::Double), c.centre);
    }
    // The AMap screen reads the parts in single precision and widens them.
    AttendanceConfigRecord row(officeRow());
    // Floats near 31 lie about 0.0000019 degrees apart, so the widened latitude is off by a tenth
    // of a metre at most, yet it is not equal to the double. Reading the text as a double straight
    // away would break this expectation.
    EXPECT_EQ(row.centre(Precision::Single)->latitude, static_cast<double>(31.192686f));
    EXPECT_NE(row.centre(Precision::Single)->latitude, 31.192686);
}

TEST(AttendanceConfigRecordTest, ARangeWithoutAWholePartBecomesThirtyMetres)
{
    // Two numbers come from one setting: the circle takes the whole part and the check keeps the
    // fraction, so "12.5" gives 12 and 12.5. The default of 30 replaces both when the whole part
    // is zero, which is how "0.5" and text without digits end up there. -5 has a whole part and is
    // kept.
    struct Case {
        Value range;
        long long circle;
        double check;
    } cases[] = {
        { Value("200"), 200, 200 },
        { Value("12.5"), 12, 12.5 },
        { Value(""), 30, 30 },
        { Value("0"), 30, 30 },
        { Value("0.5"), 30, 30 },
        { Value("米"), 30, 30 },
        { Value(), 30, 30 },
        { Value(45), 45, 45 },
        { Value("-5"), -5, -5 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.range.description());
        AttendanceConfigRecord row(withChanges(officeRow(), { { "签到功能配置-签到范围", c.range } }));
        // The default enters the row in this step, so it comes before either number is read.
        row.normalizeRange();
        EXPECT_EQ(row.circleRadius(), c.circle);
        EXPECT_EQ(row.range(), c.check);
    }
}

TEST(AttendanceConfigRecordTest, TheOpenRecordQueryEscapesWhatItInserts)
{
    // The text is compared as a whole, which fixes the order of the four entries and the empty
    // value2 in each.
    EXPECT_EQ(AttendanceConfigRecord::openRecordQuery("f-status", "f-name", "张伟", "f-id", "u-1"),
        R"([{"id":"status","value1":"1","value2":""},{"id":"f-status","value1":"未签退","value2":""},{"id":"f-name","value1":"张伟","value2":""},{"id":"f-id","value1":"u-1","value2":""}])");
    // Put in raw, the quote in this name would end the JSON string early and the query would no
    // longer parse. Getting the same name back from the parsed entry shows that both the quote and
    // the backslash were escaped.
    std::string query = AttendanceConfigRecord::openRecordQuery("f-status", "f-name", "O\"Brien\\", "f-id", "u-1");
    Value parsed = Value::fromJSON(query);
    ASSERT_TRUE(parsed.isArray()) << query;
    EXPECT_EQ(parsed.at(2).get("value1").stringValue(), "O\"Brien\\");
}

TEST(AttendanceFunctionStateTest, TheRowToStartWithIsTheOnlyOrTheRememberedOne)
{
    // The rows differ in their names alone, since the choice is made by name.
    auto rows = [](std::initializer_list<const char*> names) {
        std::vector<AttendanceConfigRecord> list;
        for (auto* name : names)
            list.emplace_back(withChanges(officeRow(), { { "名称", name } }));
        return list;
    };
    // With a single row the remembered name does not count: "甲" is taken although "乙" was
    // remembered, and the flag asks for the new name to be kept. Where two rows share the
    // remembered name the first one wins, index 1 here. Without rows there is neither a choice nor
    // a list to open.
    struct Case {
        const char* name;
        std::vector<AttendanceConfigRecord> rows;
        std::string remembered;
        std::optional<size_t> row;
        bool remember;
        bool showList;
    } cases[] = {
        { "one row is applied and remembered", rows({ "甲" }), "乙", 0, true, false },
        { "the remembered row of several", rows({ "甲", "乙", "乙" }), "乙", 1, false, false },
        { "nothing remembered opens the list", rows({ "甲", "乙" }), "", std::nullopt, false, true },
        { "a remembered name no row has opens the list", rows({ "甲", "乙" }), "丙", std::nullopt, false, true },
        { "no rows", rows({}), "甲", std::nullopt, false, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto choice = AttendanceFunctionState::choose(c.rows, c.remembered);
        EXPECT_EQ(choice.row, c.row);
        EXPECT_EQ(choice.remember, c.remember);
        EXPECT_EQ(choice.showList, c.showList);
    }
}

TEST(AttendanceFunctionStateTest, ApplyingARowDecidesCheckInOrCheckOutOrRejectsIt)
{
    // "{}" has braces but no id and counts as no form. The status field is demanded only where a
    // check-out is needed: "状态" without braces rejects the sample row, while a null status passes
    // once the row says "否".
    struct Case {
        const char* name;
        Value row;
        AttendanceFunctionState::Application application;
        const char* alert;
    } cases[] = {
        { "no record form", withChanges(officeRow(), { { "签到信息存储配置-签到记录单据", "{}" } }), AttendanceFunctionState::Application::Rejected,
            AttendanceFunctionState::noRecordFormMessage },
        { "a check-out without status field", withChanges(officeRow(), { { AttendanceFieldMap::signOutStatus, "状态" } }),
            AttendanceFunctionState::Application::Rejected, AttendanceFunctionState::noStatusFieldMessage },
        { "no check-out needed", withChanges(officeRow(), { { "需要签退", "否" }, { AttendanceFieldMap::signOutStatus, Value() } }),
            AttendanceFunctionState::Application::Decided, "" },
        { "a check-out needed", officeRow(), AttendanceFunctionState::Application::NeedsLookup, "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        AttendanceFunctionState state;
        EXPECT_EQ(state.apply(AttendanceConfigRecord(c.row), "张伟", "u-1"), c.application);
        EXPECT_EQ(state.alert(), c.alert);
        EXPECT_EQ(state.isDecided(), c.application == AttendanceFunctionState::Application::Decided);
        if (c.application != AttendanceFunctionState::Application::Rejected) {
            EXPECT_EQ(state.registerFormTplId(), "tpl-attendance");
        }
    }

    // The look-up's first row is the open record: the next action is its check-out.
    AttendanceFunctionState state;
    ASSERT_EQ(state.apply(AttendanceConfigRecord(officeRow()), "张伟", "u-1"), AttendanceFunctionState::Application::NeedsLookup);
    // The state takes the field ids from the row with their braces removed and adds the name and
    // id given to apply().
    EXPECT_EQ(state.lookupQuery(), AttendanceConfigRecord::openRecordQuery("f-status", "f-name", "张伟", "f-id", "u-1"));
    state.lookupAnswered(Value::fromJSON(R"([{"Id":"rec-7"},{"Id":"rec-3"}])"));
    EXPECT_TRUE(state.isDecided());
    // The flag reads the other way round from its name: false means that a check-out comes next,
    // true that a check-in does.
    EXPECT_FALSE(state.signOutStatus());
    EXPECT_EQ(state.registerFormInstanceId(), "rec-7");

    // Another row that needs no check-out forgets the open record and checks in.
    state.apply(AttendanceConfigRecord(withChanges(officeRow(), { { "需要签退", "" } })), "张伟", "u-1");
    EXPECT_TRUE(state.signOutStatus());
    // The same state is used again so that it still holds rec-7 when the new row arrives; a
    // leftover id would tie the new check-in to the old record.
    EXPECT_TRUE(state.registerFormInstanceId().empty());
    EXPECT_FALSE(state.isNeedSignOut());

    // A rejected row after a decided one leaves nothing decided to press.
    state.apply(AttendanceConfigRecord(withChanges(officeRow(), { { "签到信息存储配置-签到记录单据", "" } })), "张伟", "u-1");
    // The row before had been decided, so apply() has to take that decision back even when it
    // rejects the new row.
    EXPECT_FALSE(state.isDecided());
    EXPECT_FALSE(state.buttonsEnabled());
}

TEST(AttendanceFunctionStateTest, TheLookUpDecidesOnlyOnRowsItCanRead)
{
    // An empty array is a real answer and means that no record is open. Null, an object, a text or
    // a first row without a usable id is no answer, and taking it for "nothing open" would offer a
    // second check-in to someone whose check-out is still due.
    struct Case {
        const char* name;
        const char* rows;
        bool decided;
        // For a decided row: the open record, empty for a check-in.
        const char* openRecord;
    } cases[] = {
        { "no rows: check in", "[]", true, "" },
        { "an open record: check out", R"([{"Id":"rec-7"}])", true, "rec-7" },
        { "no data", "null", false, "" },
        { "an object instead of rows", R"({"rows":[{"Id":"rec-7"}]})", false, "" },
        { "a text instead of rows", R"("rec-7")", false, "" },
        { "a first row without an id", R"([{"Name":"张伟"}])", false, "" },
        { "a first row with an empty id", R"([{"Id":""}])", false, "" },
        { "a first row that is no record", R"(["rec-7"])", false, "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        AttendanceFunctionState state;
        ASSERT_EQ(state.apply(AttendanceConfigRecord(officeRow()), "张伟", "u-1"), AttendanceFunctionState::Application::NeedsLookup);
        EXPECT_EQ(state.lookupAnswered(Value::fromJSON(c.rows)), c.decided);
        EXPECT_EQ(state.isDecided(), c.decided);
        // The expected id is empty for undecided cases as well, so an answer that was refused must
        // leave no part of itself behind.
        EXPECT_EQ(state.registerFormInstanceId(), c.openRecord);
        if (c.decided) {
            EXPECT_EQ(state.signOutStatus(), std::string(c.openRecord).empty());
        }
        state.checkFunctionEnable(Precision::Double);
        state.setHasPosition(true);
        state.setHasPlaceText(true);
        // Nothing is expected of the buttons for a decided row here, because this fixed-place row
        // also waits for a distance inside its fence.
        if (!c.decided) {
            EXPECT_FALSE(state.buttonsEnabled()) << "an unread answer must not offer a check-in";
        }
    }
}

TEST(AttendanceFunctionStateTest, TheEnablingRulesByCategoryAndNextAction)
{
    // fence says whether there is a circle to measure against, needFunctionCheck whether the
    // buttons wait for that measurement. With both, a distance decides; with a fence but no check,
    // as for a check-out anywhere, the buttons are free at once. A check without a fence can never
    // be passed, so a missing centre or an unknown category keeps them off.
    struct Case {
        const char* name;
        Value row;
        // The look-up's answer for a row that needs a check-out; none for a row that does not.
        std::optional<const char*> openRecord;
        bool fence;
        bool needFunctionCheck;
        bool enabledAtOnce;
        const char* alert;
        // What the error label on the map says while the buttons are off for this row.
        const char* errorText;
    } cases[] = {
        { "fixed place, check-in", officeRow(), "[]", true, true, false, "", "" },
        { "fixed place, check-out inside the fence", officeRow(), R"([{"Id":"r"}])", true, true, false, "", "" },
        { "fixed place, check-out anywhere", withChanges(officeRow(), { { "签退功能配置-定点签退", "否" } }), R"([{"Id":"r"}])", true, false, true, "", "" },
        { "fixed place without a centre", withChanges(officeRow(), { { "签到功能配置-签到中心位置", "31.19，121.44" } }), "[]", false, true, false,
            AttendanceFunctionState::noCentreMessage, "*签到中心位置的经纬度无法识别，不能签到" },
        { "fixed place with a centre off the earth, check-out", withChanges(officeRow(), { { "签到功能配置-签到中心位置", "391.9,121.44" } }),
            R"([{"Id":"r"}])", false, true, false, AttendanceFunctionState::noCentreMessage, "*签到中心位置的经纬度无法识别，不能签退" },
        { "check-out anywhere without a centre", withChanges(officeRow(), { { "签到功能配置-签到中心位置", "" }, { "签退功能配置-定点签退", "" } }),
            R"([{"Id":"r"}])", false, false, true, AttendanceFunctionState::noCentreMessage, "" },
        { "free", withChanges(officeRow(), { { "签到功能配置-类别", "自由" }, { "需要签退", "" } }), std::nullopt, false, false, true, "", "" },
        { "another category", withChanges(officeRow(), { { "签到功能配置-类别", "随意" }, { "需要签退", "" } }), std::nullopt, false, true, false, "", "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        AttendanceFunctionState state;
        state.apply(AttendanceConfigRecord(c.row), "张伟", "u-1");
        if (c.openRecord)
            state.lookupAnswered(Value::fromJSON(*c.openRecord));
        // This comes after the look-up because the result depends on the next action: with an
        // unreadable centre the text says 不能签到 for a check-in and 不能签退 for a check-out.
        auto enabling = state.checkFunctionEnable(Precision::Double);
        EXPECT_EQ(enabling.fenceCentre.has_value(), c.fence);
        EXPECT_EQ(state.needFunctionCheck(), c.needFunctionCheck);
        EXPECT_EQ(state.alert(), c.alert);
        // Nothing is pressed before a position and a place text are there to record.
        EXPECT_FALSE(state.buttonsEnabled());
        state.setHasPosition(true);
        state.setHasPlaceText(true);
        EXPECT_EQ(state.buttonsEnabled(), c.enabledAtOnce);
        // A fix inside a placed fence enables; a row without a fence is not measured at all.
        state.checkRegisterPlace(0);
        // Distance 0 is inside any circle, so rows that have a fence are enabled now. Rows without
        // one stay as they were, even at this distance.
        EXPECT_EQ(state.buttonsEnabled(), c.enabledAtOnce || c.fence);
        EXPECT_EQ(state.errorText(), c.errorText) << "the alert goes with a tap; the reason stays on the map";
        // Ten thousand kilometres is outside the 200 m fence, so the rows that had just been
        // enabled by distance are switched off again. Those that need no check stay enabled.
        state.checkRegisterPlace(1e7);
        EXPECT_EQ(state.buttonsEnabled(), c.enabledAtOnce || (c.fence && !c.needFunctionCheck));
        if (!c.fence) {
            EXPECT_EQ(state.errorText(), c.errorText) << "no fence message without a fence";
        }
        if (c.fence) {
            EXPECT_EQ(enabling.fenceRadius, 200);
        }
    }
}

TEST(AttendanceFunctionStateTest, TheFenceHoldsItsRimInsideOnBothKits)
{
    AttendanceFunctionState state;
    // The fraction matters: the circle's whole radius would be 200, and measuring against that
    // would put 200.49 and 200.5 outside.
    state.apply(AttendanceConfigRecord(withChanges(officeRow(), { { "签到功能配置-签到范围", "200.5" } })), "张伟", "u-1");
    // An empty answer makes a check-in the next action, which is why the messages in the table
    // below name the 签到范围.
    state.lookupAnswered(Value::array());
    auto enabling = state.checkFunctionEnable(Precision::Double);
    ASSERT_TRUE(enabling.fenceCentre);
    state.setHasPosition(true);
    state.setHasPlaceText(true);
    // The rim itself counts as inside, so 200.5 is accepted and 200.51 is not. All cases run on
    // one state, and each distance has to replace the result and the error text of the one before.
    struct Case {
        const char* name;
        double distance;
        bool inside;
    } cases[] = {
        { "at the centre", 0, true },
        { "well inside", 150, true },
        { "just inside", 200.49, true },
        { "on the rim", 200.5, true },
        { "just outside", 200.51, false },
        { "far away", 5000, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.checkRegisterPlace(c.distance);
        EXPECT_EQ(state.buttonsEnabled(), c.inside);
        EXPECT_EQ(state.errorText(), c.inside ? "" : "*您当前所在位置不在限定的签到范围内");
    }

    // The kits measure between map points of their own datum: a point 150 m out is inside on
    // either, one 250 m out outside, whichever way it lies.
    LocationCoordinate2D office { 31.18821, 121.437523 };
    // The office is in WGS-84 here, unlike the sample row's centre. The state is handed nothing
    // but the distance, so its own centre plays no part in this loop.
    for (double bearing : { 0.0, 90.0, 200.0 }) {
        // Both distances keep about 50 m from the rim at 200.5, which leaves room for the small
        // differences that datum shifts and map projections bring into a measured length.
        for (auto [meters, inside] : { std::pair { 150.0, true }, std::pair { 250.0, false } }) {
            SCOPED_TRACE(std::to_string(bearing) + "° " + std::to_string(meters) + " m");
            LocationCoordinate2D gps = MapGeometry::coordinateAtDistance(office, meters, bearing);
            // Both ends are converted to the kit's datum before they are measured. The datums lie
            // hundreds of metres apart in this region, so mixing them would by itself push a near
            // point out of the fence.
            double baidu = BMKMetersBetweenMapPoints(BMKMapPointForCoordinate(CoordinateTransform::wgs84ToBd09(office)),
                BMKMapPointForCoordinate(CoordinateTransform::wgs84ToBd09(gps)));
            double amap = MAMetersBetweenMapPoints(MAMapPointForCoordinate(CoordinateTransform::wgs84ToGcj02(office)),
                MAMapPointForCoordinate(CoordinateTransform::wgs84ToGcj02(gps)));
            state.checkRegisterPlace(baidu);
            EXPECT_EQ(state.buttonsEnabled(), inside);
            state.checkRegisterPlace(amap);
            EXPECT_EQ(state.buttonsEnabled(), inside);
        }
    }

    // A check-out outside names the check-out.
    AttendanceFunctionState checkOut;
    checkOut.apply(AttendanceConfigRecord(officeRow()), "张伟", "u-1");
    checkOut.lookupAnswered(Value::fromJSON(R"([{"Id":"r"}])"));
    checkOut.checkFunctionEnable(Precision::Double);
    // The message depends on distance and next action alone: this state has been told of no
    // position and no place text, and 300 m against a radius of 200 still produces it.
    checkOut.checkRegisterPlace(300);
    EXPECT_EQ(checkOut.errorText(), "*您当前所在位置不在限定的签退范围内");
}

TEST(AmendedPlaceTextTest, OpenersReadThePlaceAndTheLabel)
{
    // The place name reads as title(subtitle), except for the title "[位置]", which is dropped so
    // that the address alone remains. The label is markup with a real subTitle tag, so the
    // characters <, > and & of a name must be escaped there, while the plain place name keeps them
    // as they are.
    struct Case {
        const char* name;
        std::string title;
        std::string subtitle;
        const char* placeName;
        const char* label;
    } cases[] = {
        { "the current position", "[位置]", "上海市徐汇区漕溪北路88号", "上海市徐汇区漕溪北路88号", "[位置]\n<subTitle>上海市徐汇区漕溪北路88号</subTitle>" },
        { "a nearby place", "Cafe", "Street 1", "Cafe(Street 1)", "Cafe\n<subTitle>Street 1</subTitle>" },
        { "markup in a name stays text", "<b>店", "A&B", "<b>店(A&B)", "&lt;b&gt;店\n<subTitle>A&amp;B</subTitle>" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = AmendedPlaceText::make(c.title, c.subtitle);
        // Both readers below are given this joined text and not the two parts, so a change to the
        // separators has to be made in the writer and the readers together.
        EXPECT_EQ(text, c.title + "#@(#" + c.subtitle + "#@)#");
        EXPECT_EQ(AmendedPlaceText::placeName(text), c.placeName);
        EXPECT_EQ(AmendedPlaceText::labelMarkup(text), c.label);
    }
}
