#pragma once

#include "platform/base/Value.h"

#include <optional>
#include <string>

class QXReportDataProcessor;

// One row of the client configuration "地图轨迹功能配置", which drives track playback: a dictionary
// from caption to text. It names the reports (their ids between braces), the columns that hold the
// position, the sort, group and index columns, and the columns a track point's callout shows.
class TrackConfigRecord {
public:
    static constexpr const char* functionName = "地图轨迹功能配置";
    // The configuration item that each map service's screen reads its row from.
    static constexpr const char* baiduItemName = "地图轨迹配置";
    static constexpr const char* amapItemName = "地图轨迹功能配置";

    static constexpr const char* summaryReportKey = "轨迹汇总报表";
    static constexpr const char* trackReportKey = "轨迹数据来源";
    static constexpr const char* sortDirectionKey = "排序类型";
    static constexpr const char* baiduGroupKey = "分组依据";
    static constexpr const char* amapGroupKey = "轨迹分组依据报表列";
    static constexpr const char* baiduSortKey = "轨迹点排序依据";
    static constexpr const char* amapSortKey = "轨迹点排序依据报表列";
    static constexpr const char* shownColumnsKey = "轨迹点附加信息";
    static constexpr const char* indexColumnKey = "索引信息列";
    static constexpr const char* latitudeColumnKey = "轨迹纬度报表列";
    static constexpr const char* longitudeColumnKey = "轨迹经度报表列";
    static constexpr const char* rawGPSKey = "是否原始GPS坐标";

    TrackConfigRecord() = default;
    explicit TrackConfigRecord(qx::Value row)
        : m_row(std::move(row))
    {
    }

    bool isValid() const { return m_row.isDictionary(); }
    const qx::Value& row() const { return m_row; }
    // A key's text; empty when the key is missing or not a text.
    std::string text(const char* key) const;

    // The report id a reference names: the first "{...}", braces removed ("报表{8a3e}{77}" gives 8a3e).
    static std::optional<std::string> reportIdOf(const qx::Value& reference);
    std::optional<std::string> reportId(const char* key) const { return reportIdOf(m_row.get(key)); }

    std::string latitudeHeader() const { return text(latitudeColumnKey); }
    std::string longitudeHeader() const { return text(longitudeColumnKey); }
    std::string indexHeader() const { return text(indexColumnKey); }
    bool coordinatesAreRawGPS() const { return text(rawGPSKey) == "是"; }

    // The column rules of a track screen's processor, run once its template's defaults are taken:
    // every column whose header does not occur in "轨迹点附加信息" is hidden (all of them when the
    // key is missing), the column headed sortHeader becomes the sort field, the one headed
    // groupHeader the group field, and a configured direction the direction. A rule that finds no
    // column leaves the template's default.
    void applyColumnRules(QXReportDataProcessor&, const std::string& sortHeader, const std::string& groupHeader) const;
    // Sets the value of every query condition headed like the index column to indexValue.
    void applyIndexCondition(QXReportDataProcessor&, const qx::Value& indexValue) const;

    // The coordinate of a row's values under the two position headers, or none when either is
    // absent.
    std::optional<std::pair<double, double>> latitudeLongitudeOf(const qx::Value& valueForHeader) const;

private:
    qx::Value m_row;
};
