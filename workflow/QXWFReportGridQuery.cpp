/*
 * Answers a workflow save from a grid held weakly; a closed grid or a non-text query gives empty
 * text.
 */
#include "workflow/QXWFReportGridQuery.h"

#include "report/QXReportDataRender.h"
#include "report/model/QXReportDataProcessor.h"

std::string QXWFReportGridQuery::queryString() const
{
    auto grid = m_grid.lock();
    if (!grid)
        return {};
    const qx::Value& query = grid->dataProcessor()->queryString();
    return query.isString() ? query.stringValue() : std::string();
}
