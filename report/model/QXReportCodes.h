#pragma once

#include "platform/base/CodeTable.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>

// Codes of a report's settings that the server sends as numbers, read into their names. A number
// the tables do not know, or no number, reads as none.

// How a report opens ("ReportType" of its integrated-report entry): a landscape report is presented
// on its own wide screen; any other report is pushed as the portrait report screen.
enum class QXReportType : int64_t {
    Landscape = 3,
};

inline constexpr qx::CodeTable reportTypeCodes { QXReportType::Landscape };

inline std::optional<QXReportType> reportTypeFromValue(const qx::Value& value)
{
    return reportTypeCodes.fromValue(value);
}

// What a report's batch settings do with its rows ("batchMode"): picked rows go to the temporary
// folder and fill a form's list field.
enum class QXReportBatchMode : int64_t {
    PickIntoListField = 1,
};

inline constexpr qx::CodeTable reportBatchModeCodes { QXReportBatchMode::PickIntoListField };

inline std::optional<QXReportBatchMode> reportBatchModeFromValue(const qx::Value& value)
{
    return reportBatchModeCodes.fromValue(value);
}
