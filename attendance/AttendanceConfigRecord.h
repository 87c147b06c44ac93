#pragma once

#include "platform/base/Value.h"
#include "platform/maps/LocationCoordinate2D.h"

#include <optional>
#include <string>
#include <vector>

// One attendance function of the client configuration "签到功能配置v2": a row keyed by caption
// texts. It reads the row as the attendance screens and the record form do; the row itself is shared
// (the screen applies it and the record form reads it), and only normalizeRange writes to it.
class AttendanceConfigRecord {
public:
    static constexpr const char* configName = "签到功能配置v2";
    static constexpr const char* menuChannel = "功能菜单";
    static constexpr const char* personalChannel = "\"我\"频道";

    enum class Category {
        // "定点": the user must stand inside the fence.
        FixedPlace,
        // "自由": anywhere.
        Free,
        // Anything else: the function cannot be used.
        Unknown,
    };

    AttendanceConfigRecord() = default;
    explicit AttendanceConfigRecord(qx::Value row)
        : m_row(std::move(row))
    {
    }

    const qx::Value& row() const { return m_row; }
    bool isValid() const { return m_row.isDictionary(); }

    std::string rowId() const { return m_row.get("Id").stringValue(); }
    std::string channel() const { return m_row.get("应用场景").stringValue(); }
    std::string name() const { return m_row.get("名称").stringValue(); }
    std::string title() const { return m_row.get("标题").stringValue(); }

    // The field id a configuration value names: the first "{...}" with the shortest content, braces
    // removed; none for a value without braces or with an empty pair.
    static std::optional<std::string> fieldIdOf(const qx::Value&);
    // Every field id the value names, in order (duplicates kept).
    static std::vector<std::string> fieldIdsOf(const qx::Value&);
    std::optional<std::string> fieldId(const char* key) const { return fieldIdOf(m_row.get(key)); }

    std::optional<std::string> recordFormId() const { return fieldId("签到信息存储配置-签到记录单据"); }
    bool needsSignOut() const { return m_row.get("需要签退").stringValue() == "是"; }
    bool signOutNeedsFence() const { return m_row.get("签退功能配置-定点签退").stringValue() == "是"; }
    Category category() const;

    // The fence centre: the "latitude,longitude" pair that ends "签到功能配置-签到中心位置". The AMap
    // screen reads each part in single precision, as its kit does.
    enum class Precision {
        Double,
        Single,
    };
    std::optional<qx::LocationCoordinate2D> centre(Precision) const;
    // The radius the fence rule compares with, in metres.
    double range() const { return m_row.get("签到功能配置-签到范围").doubleValue(); }
    // The radius the circle is drawn with: the whole-number part of the range.
    long long circleRadius() const { return m_row.get("签到功能配置-签到范围").integerValue(); }
    // A range whose whole-number part is 0 (missing, empty, not a number, or below 1) becomes the
    // number 30 in the row.
    void normalizeRange();

    // The key of the extra fields of a check-in or a check-out, and whether that value is present.
    static const char* extraFieldsKey(bool checkIn);
    bool hasExtraFields(bool checkIn) const;

    // The open-record query of the "getListFormData" look-up: submitted records whose status field
    // is "未签退" for this user. Every inserted text is a JSON string's content, escaped.
    static std::string openRecordQuery(const std::string& statusFieldId, const std::string& nameFieldId, const std::string& userName,
        const std::string& idFieldId, const std::string& userId);

private:
    qx::Value m_row;
};
