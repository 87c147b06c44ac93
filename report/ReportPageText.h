#pragma once

#include "platform/base/Value.h"

#include <memory>
#include <string>
#include <vector>

class QXReportLineModel;

// The script calls that the report screens send to the grid and chart pages. The answer texts of
// the server that go in (template, rows, graph data) are the processor's page texts, already made
// safe by QXJavaScriptString; every other argument (field ids, group field, graph id) passes the
// same escaper here, so no text of the server can close the single-quoted argument it stands in.
// A missing value goes in as "(null)", which the pages treat as nothing.
class ReportPageText {
public:
    ReportPageText() = delete;

    // A page text as the processor keeps it, or "(null)".
    static std::string pageText(const qx::Value&);
    // Any other text made safe, or "(null)" when there is none.
    static std::string argument(const qx::Value&);

    // Grid page. With no rows loaded yet the data goes as a bare null.
    static std::string loadGrid(const qx::Value& templateText, const qx::Value& dataText);
    static std::string loadData(const qx::Value& dataText, const qx::Value& groupField);
    // The same with the rows' cells as the report model made them (`gridCells`): the page shows
    // that text, look and link and works out none of its own, so the grid shows a cell as the
    // portrait rows do.
    // The cells go in as JSON through `QXJavaScriptString`, like any other text of the server.
    // So do the rows' groups (`QXReportDataProcessor::pageGroups`, none when not grouped): the page
    // draws each group's line as it is handed, over its rows, on the first page as on any other.
    static std::string loadGrid(const qx::Value& templateText, const qx::Value& dataText, const qx::Value& cells, const qx::Value& groups = {});
    static std::string loadData(const qx::Value& dataText, const qx::Value& groupField, const qx::Value& cells, const qx::Value& groups = {});
    // The rows' cells: a list with one object per row, in the rows' order, that names each cell by
    // its column's field map: "t" the text the row shows, "c" its colour, "i" and "u" italic and
    // underline when set, "k" the target of its data link when it has one.
    static qx::Value gridCells(const std::vector<std::shared_ptr<QXReportLineModel>>& rows);
    static std::string lock(const qx::Value& field);
    static std::string zoomOut() { return "zoomout()"; }
    static std::string zoomIn() { return "zoomin()"; }

    // Chart page: all graphs, or the one named graph when a graph id is given.
    static std::string drawReportChart(const qx::Value& graphText, const qx::Value& templateText);
    static std::string drawReportChart(const qx::Value& graphText, const qx::Value& templateText, const qx::Value& graphId);

    // The answer of a page that could draw.
    static constexpr const char* success = "success";
};
