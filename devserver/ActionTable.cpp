#include "devserver/ActionTable.h"

#include <stdexcept>

namespace devserver {

void ActionTable::add(const std::string& action, ActionHandler handler, Access access)
{
    if (!m_entries.emplace(action, Entry { std::move(handler), access }).second)
        throw std::logic_error("action registered twice: " + action);
}

const ActionTable::Entry* ActionTable::find(const std::string& action) const
{
    auto it = m_entries.find(action);
    return it == m_entries.end() ? nullptr : &it->second;
}

std::vector<std::string> ActionTable::actions() const
{
    std::vector<std::string> names;
    names.reserve(m_entries.size());
    for (auto& [name, _] : m_entries)
        names.push_back(name);
    return names;
}

} // namespace devserver
