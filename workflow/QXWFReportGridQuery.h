#pragma once

#include "workflow/QXWFReportQueryState.h"

#include <memory>
#include <string>

class QXReportDataRender;

// What a workflow save reads of a report data object shown in the portrait report grid: the query
// the grid's report processor holds, and whether the user has run a query since the grid loaded.
// The data object tab owns it and links it to the data object.
class QXWFReportGridQuery : public QXWFReportQueryState {
public:
    explicit QXWFReportGridQuery(std::weak_ptr<QXReportDataRender> grid)
        : m_grid(std::move(grid))
    {
    }

    bool isModify() const override { return m_modified; }
    void setModified(bool value) { m_modified = value; }
    std::string queryString() const override;

private:
    std::weak_ptr<QXReportDataRender> m_grid;
    bool m_modified { false };
};
