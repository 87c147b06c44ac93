/*
 * Interprets the raw values of one attendance configuration row: field references in braces, the
 * category and the fence centre. It also fills in a usable range and builds the query for a record
 * that is still open. Nothing parsed is cached, so each getter reads the row anew and sees what
 * normalizeRange has written.
 */
#include "attendance/AttendanceConfigRecord.h"

#include "attendance/AttendanceFieldMap.h"
#include "foundation/QXCommonUtil.h"
#include "platform/base/Regex.h"

#include <cmath>
#include <cstdlib>

namespace {

const qx::Regex& fieldReference()
{
    // The lazy group stops at the nearest closing brace, so "{a}{b}" is two references and not one
    // long one.
    static const qx::Regex pattern("\\{(.*?)\\}");
    return pattern;
}

std::string withoutBraces(std::string_view text)
{
    std::string id;
    // Drops braces anywhere, not just at the ends: "{{a}" matches as a whole and gives "a".
    for (char c : text) {
        if (c != '{' && c != '}')
            id += c;
    }
    return id;
}

std::string jsonStringContent(const std::string& text)
{
    // Lets the JSON writer do the escaping and then cuts off the outer quotes, so a"b comes back
    // as a\"b, ready to stand between quotes.
    std::string json = qx::Value(text).toJSON();
    return json.size() >= 2 ? json.substr(1, json.size() - 2) : std::string();
}

} // namespace

std::optional<std::string> AttendanceConfigRecord::fieldIdOf(const qx::Value& value)
{
    if (!value.isString())
        return std::nullopt;
    auto match = fieldReference().firstMatch(value.asString());
    if (!match)
        return std::nullopt;
    std::string id = withoutBraces(match->text(0));
    // Only the first pair counts: "{}{a}" gives no id here, while fieldIdsOf skips the empty pair
    // and returns "a".
    if (id.empty())
        return std::nullopt;
    return id;
}

std::vector<std::string> AttendanceConfigRecord::fieldIdsOf(const qx::Value& value)
{
    std::vector<std::string> ids;
    if (!value.isString())
        return ids;
    for (auto& match : fieldReference().allMatches(value.asString())) {
        std::string id = withoutBraces(match.text(0));
        if (!id.empty())
            ids.push_back(std::move(id));
    }
    return ids;
}

AttendanceConfigRecord::Category AttendanceConfigRecord::category() const
{
    // Compared exactly, so a missing value or one with extra spaces ends as Unknown.
    std::string text = m_row.get("签到功能配置-类别").stringValue();
    if (text == "定点")
        return Category::FixedPlace;
    if (text == "自由")
        return Category::Free;
    return Category::Unknown;
}

std::optional<qx::LocationCoordinate2D> AttendanceConfigRecord::centre(Precision precision) const
{
    // Anchored at the end only: "Gate 39.9,116.4" yields the pair, but a space after the comma or
    // behind the last digit yields none.
    static const qx::Regex pair("[-]?\\d+[\\.]?\\d*,[-]?\\d+[\\.]?\\d*$");
    qx::Value value = m_row.get("签到功能配置-签到中心位置");
    if (!value.isString())
        return std::nullopt;
    auto match = pair.firstMatch(value.asString());
    if (!match)
        return std::nullopt;
    std::string text(match->text(0));
    auto comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos)
        return std::nullopt;
    double latitude = std::strtod(text.substr(0, comma).c_str(), nullptr);
    double longitude = std::strtod(text.substr(comma + 1).c_str(), nullptr);
    // Rounding to float moves the point slightly: near 116 degrees neighbouring floats lie about
    // 0.0000076 apart.
    if (precision == Precision::Single) {
        latitude = static_cast<float>(latitude);
        longitude = static_cast<float>(longitude);
    }
    // Digits that name no place on the earth (a latitude of 391.9, or more digits than a double
    // holds) are as unreadable as no pair at all: a fence there would put every user outside it.
    qx::LocationCoordinate2D centre { latitude, longitude };
    if (!centre.isValid())
        return std::nullopt;
    return centre;
}

void AttendanceConfigRecord::normalizeRange()
{
    // Tests the whole-number part, so 0.5 becomes 30 while 1.5 stays as it is. Call this before
    // the radius is used, or a missing range leaves a fence of radius 0.
    if (circleRadius() == 0)
        m_row.set("签到功能配置-签到范围", qx::Value(30));
}

const char* AttendanceConfigRecord::extraFieldsKey(bool checkIn)
{
    return checkIn ? AttendanceFieldMap::checkInExtraFields : AttendanceFieldMap::checkOutExtraFields;
}

bool AttendanceConfigRecord::hasExtraFields(bool checkIn) const
{
    // Tells only that a value is there; one without braces can count as present though fieldIdsOf
    // finds no id in it.
    return QXCommonUtil::checkNotNull(m_row.get(extraFieldsKey(checkIn)));
}

std::string AttendanceConfigRecord::openRecordQuery(const std::string& statusFieldId, const std::string& nameFieldId, const std::string& userName,
    const std::string& idFieldId, const std::string& userId)
{
    // The JSON is put together by hand, so each inserted id and value must go through
    // jsonStringContent; a quote in a user name would otherwise end its string early and break the
    // query.
    return "[{\"id\":\"status\",\"value1\":\"1\",\"value2\":\"\"},{\"id\":\"" + jsonStringContent(statusFieldId) + "\",\"value1\":\"未签退\",\"value2\":\"\"},{\"id\":\""
        + jsonStringContent(nameFieldId) + "\",\"value1\":\"" + jsonStringContent(userName) + "\",\"value2\":\"\"},{\"id\":\"" + jsonStringContent(idFieldId)
        + "\",\"value1\":\"" + jsonStringContent(userId) + "\",\"value2\":\"\"}]";
}
