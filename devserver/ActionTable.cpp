/*
 * Keeps the server's actions in a map by name, with their access and read-ahead fields. An action
 * must be added before readAhead can name a field of it.
 */
#include "devserver/ActionTable.h"

#include "devserver/Envelope.h"

#include <stdexcept>

namespace devserver {

void ActionTable::add(const std::string& action, ActionHandler handler, Access access)
{
    // emplace leaves an existing entry untouched and reports false, so the first handler survives
    // the throw.
    if (!m_entries.emplace(action, Entry { std::move(handler), access }).second)
        throw std::logic_error("action registered twice: " + action);
}

void ActionTable::readAhead(const std::string& action, const std::string& fieldName)
{
    auto it = m_entries.find(action);
    if (it == m_entries.end())
        throw std::logic_error("read-ahead field of an action that is not registered: " + action);
    it->second.jsonFields.push_back(fieldName);
}

ReadJson ActionTable::readJson(const std::string& action, const FormFields& fields) const
{
    ReadJson read;
    auto it = m_entries.find(action);
    if (it == m_entries.end())
        return read;
    for (auto& name : it->second.jsonFields) {
        // A field the request lacks gets no entry, so the result may hold fewer names than were
        // registered.
        if (auto value = envelope::field(fields, name))
            read.emplace(name, envelope::parseJson(*value));
    }
    return read;
}

const ActionTable::Entry* ActionTable::find(const std::string& action) const
{
    auto it = m_entries.find(action);
    // The pointer stays valid while other actions are added, as a map does not move its entries.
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
