#include "report/ReportPageText.h"

#include "foundation/QXJavaScriptString.h"

using qx::Value;

namespace {

bool isMissing(const Value& value)
{
    return value.isNone() || value.isNull();
}

} // namespace

std::string ReportPageText::pageText(const Value& text)
{
    if (isMissing(text))
        return "(null)";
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
