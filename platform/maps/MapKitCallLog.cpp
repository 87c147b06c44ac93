#include "platform/maps/MapKitCallLog.h"

namespace qx {

MapKitCallLog& MapKitCallLog::shared()
{
    // Never destroyed: a map screen that the window still holds when the program exits stops its
    // kit objects, which record the calls, after the other statics have gone.
    static MapKitCallLog* log = new MapKitCallLog;
    return *log;
}

std::vector<std::string> MapKitCallLog::entriesWithPrefix(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (auto& line : m_entries) {
        if (line.starts_with(prefix))
            lines.push_back(line);
    }
    return lines;
}

} // namespace qx
