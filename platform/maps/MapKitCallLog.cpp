#include "platform/maps/MapKitCallLog.h"

namespace qx {

MapKitCallLog& MapKitCallLog::shared()
{
    static MapKitCallLog log;
    return log;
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
