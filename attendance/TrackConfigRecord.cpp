/*
 * Applies one row of track settings to a report processor and reads positions out of report rows.
 * The row is looked up by caption, and the columns and conditions it names are found by comparing
 * header text. The column rules do nothing until the processor has its template, while the index
 * condition works on the processor's query columns and needs no template check.
 */
#include "attendance/TrackConfigRecord.h"

#include "attendance/AttendanceConfigRecord.h"
#include "foundation/QXCommonUtil.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportQueryModel.h"
#include "report/model/QXReportTplModel.h"

using namespace qx;

std::string TrackConfigRecord::text(const char* key) const
{
    Value value = m_row.get(key);
    return value.isString() ? value.stringValue() : std::string();
}

std::optional<std::string> TrackConfigRecord::reportIdOf(const Value& reference)
{
    // Report references follow the same rule as field references.
    return AttendanceConfigRecord::fieldIdOf(reference);
}

void TrackConfigRecord::applyColumnRules(QXReportDataProcessor& processor, const std::string& sortHeader, const std::string& groupHeader) const
{
    auto tpl = processor.reportTplModel();
    if (!tpl)
        return;
    Value shownValue = m_row.get(shownColumnsKey);
    bool hasShownColumns = shownValue.isString();
    std::string shown = hasShownColumns ? shownValue.stringValue() : std::string();
    // Starts from the fields already hidden, so the row can hide more columns but never brings one
    // back. Anything other than a dictionary is replaced by an empty one.
    Value hidden = processor.hiddenFields().isDictionary() ? processor.hiddenFields() : Value::dictionary();
    for (auto& column : tpl->columns().items()) {
        if (!column.isDictionary())
            continue;
        Value headerValue = column.get("Header");
        std::string header = headerValue.isString() ? headerValue.stringValue() : std::string();
        // This is a substring search: with the entry "时间,速度" a column headed "速度" stays shown and
        // one headed "地址" is hidden.
        if (!hasShownColumns || shown.find(header) == std::string::npos)
            hidden.set(header, Value(header));
        // The processor gets the column's "FieldMap" value, not its caption. If several columns
        // share the header, the last one wins.
        if (!sortHeader.empty() && header == sortHeader)
            processor.setCurrentSort(column.get("FieldMap"));
        if (!groupHeader.empty() && header == groupHeader)
            processor.setCurrentGroupField(column.get("FieldMap"));
    }
    processor.setHiddenFields(hidden);
    std::string direction = text(sortDirectionKey);
    if (!direction.empty())
        processor.setCurrentDir(Value(direction));
}

void TrackConfigRecord::applyIndexCondition(QXReportDataProcessor& processor, const Value& indexValue) const
{
    std::string header = indexHeader();
    // The loop does not stop at the first match, so conditions sharing the header all receive the
    // value.
    for (auto& condition : processor.reportQueryColumns()) {
        if (condition->header().isString() && condition->header().stringValue() == header)
            condition->setDestValue(indexValue);
    }
}

std::optional<std::pair<double, double>> TrackConfigRecord::latitudeLongitudeOf(const Value& valueForHeader) const
{
    Value latitude = valueForHeader.get(latitudeHeader());
    Value longitude = valueForHeader.get(longitudeHeader());
    // One missing coordinate rejects the pair, so a half-filled row gives no point.
    if (!QXCommonUtil::checkNotNull(latitude) || !QXCommonUtil::checkNotNull(longitude))
        return std::nullopt;
    return std::make_pair(latitude.doubleValue(), longitude.doubleValue());
}
