/*
 * Builds the texts of the JavaScript calls that the grid and chart pages run. The overloads of
 * loadGrid, loadData and drawReportChart differ in the arguments they append. They put texts that
 * were escaped earlier in through pageText() and escape the others here, through argument() or
 * jsonList(). gridCells() turns report rows into the list that the longer loadGrid and loadData
 * take as their cells. No state is kept, so the calls need no order.
 */
#include "report/ReportPageText.h"

#include "foundation/QXJavaScriptString.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/ReportText.h"

using qx::Value;

namespace {

// An empty string is not missing: it goes into the call as '', while none or null becomes the text
// (null).
bool isMissing(const Value& value)
{
    return value.isNone() || value.isNull();
}

// A list the app made for the page, as a script argument; anything else goes as an empty list.
std::string jsonList(const Value& list)
{
    // Escaping comes after toJSON(), because the finished JSON is what stands between the single
    // quotes of the call.
    return QXJavaScriptString::escape(list.isArray() ? list.toJSON() : std::string("[]"));
}

} // namespace

std::string ReportPageText::pageText(const Value& text)
{
    if (isMissing(text))
        return "(null)";
    // No escaping here: the text was escaped when it was stored, and a second pass would change
    // what the page reads.
    return text.stringValue();
}

std::string ReportPageText::argument(const Value& text)
{
    if (isMissing(text))
        return "(null)";
    return QXJavaScriptString::escape(text.stringValue());
}

std::string ReportPageText::loadGrid(const Value& templateText, const Value& dataText)
{
    // Tested before pageText(), which would put the quoted text '(null)' where the page is to get
    // a bare null.
    if (isMissing(dataText))
        return "loadGrid('" + pageText(templateText) + "', null)";
    return "loadGrid('" + pageText(templateText) + "', '" + pageText(dataText) + "')";
}

std::string ReportPageText::loadData(const Value& dataText, const Value& groupField)
{
    return "loadData('" + pageText(dataText) + "', '" + argument(groupField) + "')";
}

std::string ReportPageText::lock(const Value& field)
{
    return "lock('" + argument(field) + "')";
}

std::string ReportPageText::drawReportChart(const Value& graphText, const Value& templateText)
{
    return "drawReportChart('" + pageText(graphText) + "','" + pageText(templateText) + "')";
}

std::string ReportPageText::drawReportChart(const Value& graphText, const Value& templateText, const Value& graphId)
{
    return "drawReportChart('" + pageText(graphText) + "','" + pageText(templateText) + "','" + argument(graphId) + "')";
}

std::string ReportPageText::loadGrid(const Value& templateText, const Value& dataText, const Value& cells, const Value& groups)
{
    // This tail carries the closing parenthesis of both calls below; with neither cells nor groups
    // it reads '[]', '[]').
    std::string lists = "'" + jsonList(cells) + "', '" + jsonList(groups) + "')";
    if (isMissing(dataText))
        return "loadGrid('" + pageText(templateText) + "', null, " + lists;
    return "loadGrid('" + pageText(templateText) + "', '" + pageText(dataText) + "', " + lists;
}

std::string ReportPageText::loadData(const Value& dataText, const Value& groupField, const Value& cells, const Value& groups)
{
    return "loadData('" + pageText(dataText) + "', '" + argument(groupField) + "', '" + jsonList(cells) + "', '" + jsonList(groups) + "')";
}

Value ReportPageText::gridCells(const std::vector<std::shared_ptr<QXReportLineModel>>& rows)
{
    Value list = Value::array();
    for (auto& row : rows) {
        Value cells = Value::dictionary();
        for (auto& field : row->reportFields()) {
            // Cells are keyed by field map, so a field without one has no name to go under.
            if (!ReportText::isPresent(field->fieldMap()))
                continue;
            Value cell = Value::dictionary();
            if (field->isFileColumn()) {
                // A file cell shows its files' names, without the markers that say which kind they are.
                std::string text = ReportText::cleanedText(field->rawValue());
                for (const char* marker : { QXReportFieldModel::pictureMarker, QXReportFieldModel::attachmentMarker })
                    text = ReportText::replacingAll(text, marker, "");
                cell.set("t", text);
            } else {
                cell.set("t", field->displayText());
            }
            if (ReportText::isPresent(field->fontColor()))
                cell.set("c", field->fontColor());
            if (field->italic())
                cell.set("i", true);
            if (field->fontUnderline())
                cell.set("u", true);
            if (field->enableDataLink() && field->linkTargetObj().isDictionary())
                cell.set("k", field->linkTargetObj());
            cells.set(field->fieldMap().stringValue(), cell);
        }
        // A row without a keyed field still adds an empty object, which keeps the list's positions
        // equal to the rows'.
        list.append(cells);
    }
    return list;
}
