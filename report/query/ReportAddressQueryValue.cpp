/*
 * Joins region titles with a separator between neighbours, then appends any detail; no titles and
 * the detail "x" give "|x".
 */
#include "report/query/ReportAddressQueryValue.h"

std::string ReportAddressQueryValue::join(const std::vector<std::string>& levelTitles, const std::optional<std::string>& detail)
{
    std::string value;
    for (size_t index = 0; index < levelTitles.size(); ++index) {
        value += levelTitles[index];
        if (index + 1 < levelTitles.size())
            value += "|";
    }
    if (detail)
        value += detail->empty() ? "|" : "|" + *detail;
    return value;
}
