#pragma once

#include <string>

// What a workflow save needs of the report view that shows a report data object: whether its query
// was changed, and the query. The data object tab hands the instance's data object one of these for
// its report view; the view answers from its report processor.
class QXWFReportQueryState {
public:
    virtual ~QXWFReportQueryState() = default;

    virtual bool isModify() const = 0;
    // The query as JSON text of an array of conditions, empty when no condition is set.
    virtual std::string queryString() const = 0;
};
