#pragma once

// The keys of an attendance function (AttendanceConfigRecord) whose values name fields of the record
// form, each value holding a field id between braces.
struct AttendanceFieldMap {
    static constexpr const char* checkInUserId = "签到信息存储配置-员工ID字段";
    static constexpr const char* checkInUserName = "签到信息存储配置-员工姓名字段";
    static constexpr const char* checkInTime = "签到信息存储配置-签到时间字段";
    static constexpr const char* checkInPlace = "签到信息存储配置-签到地址字段";
    static constexpr const char* checkInLatitude = "签到信息存储配置-签到纬度字段";
    static constexpr const char* checkInLongitude = "签到信息存储配置-签到经度字段";
    static constexpr const char* checkInExtraFields = "签到信息存储配置-签到附加信息字段";
    static constexpr const char* signOutStatus = "签退功能配置-签退状态字段";
    static constexpr const char* checkOutTime = "签退信息存储配置-签退时间字段";
    static constexpr const char* checkOutPlace = "签退信息存储配置-签退地址字段";
    static constexpr const char* checkOutLatitude = "签退信息存储配置-签退纬度字段";
    static constexpr const char* checkOutLongitude = "签退信息存储配置-签退经度字段";
    static constexpr const char* checkOutExtraFields = "签退信息存储配置-签退附加信息字段";
};
