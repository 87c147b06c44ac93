#pragma once

// The demonstration tenant's report templates that the report tests open (devserver/data), and
// the alerts a screen shows, as "title|message", for the tests to compare.

#include "platform/ui/AlertView.h"

#include <string>
#include <vector>

namespace demoReports {

inline constexpr const char* salesReport = "fd9f16f2-f097-5a67-8414-237fb2a90896";
inline constexpr const char* visitsReport = "c4eb10b9-6fa3-5682-b908-e72ffa171f82";
inline constexpr const char* stockReport = "259022b6-2ae7-5cbf-8479-68e041a2e107";
inline constexpr const char* expenseReport = "b2e6f29c-fc98-5046-a450-51979d4821cb";
inline constexpr const char* monthlyGraph = "7dd8559a-b427-5502-8f09-b5f8514d018e";

inline std::vector<std::string> alertTexts()
{
    std::vector<std::string> texts;
    for (auto& alert : qx::AlertView::visibleAlerts())
        texts.push_back(alert->title() + "|" + alert->message());
    return texts;
}

} // namespace demoReports
