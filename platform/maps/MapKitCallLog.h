#pragma once

#include <string>
#include <vector>

namespace qx {

// Every call the application makes into either map kit that a screen test may want to assert
// (keys set, services started and stopped, searches sent, background and foreground), one line
// each in the order made, such as "BMKMapManager start key=… delegate=yes".
class MapKitCallLog {
public:
    static MapKitCallLog& shared();

    void record(std::string line) { m_entries.push_back(std::move(line)); }
    const std::vector<std::string>& entries() const { return m_entries; }
    // The lines that start with the prefix.
    std::vector<std::string> entriesWithPrefix(const std::string&) const;
    void clear() { m_entries.clear(); }

private:
    MapKitCallLog() = default;
    std::vector<std::string> m_entries;
};

} // namespace qx
