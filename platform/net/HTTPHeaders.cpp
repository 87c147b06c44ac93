#include "platform/net/HTTPHeaders.h"

#include <algorithm>

namespace qx {

bool HTTPHeaders::namesEqual(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::vector<HTTPHeaders::Entry>::iterator HTTPHeaders::find(std::string_view name)
{
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return namesEqual(entry.first, name); });
}

std::vector<HTTPHeaders::Entry>::const_iterator HTTPHeaders::find(std::string_view name) const
{
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return namesEqual(entry.first, name); });
}

std::string HTTPHeaders::get(std::string_view name) const
{
    auto it = find(name);
    return it == m_entries.end() ? std::string() : it->second;
}

bool HTTPHeaders::contains(std::string_view name) const
{
    return find(name) != m_entries.end();
}

void HTTPHeaders::set(std::string_view name, std::string_view value)
{
    auto it = find(name);
    if (it == m_entries.end())
        m_entries.emplace_back(std::string(name), std::string(value));
    else
        it->second = std::string(value);
}

void HTTPHeaders::add(std::string_view name, std::string_view value)
{
    auto it = find(name);
    if (it == m_entries.end()) {
        m_entries.emplace_back(std::string(name), std::string(value));
        return;
    }
    it->second += ", ";
    it->second += value;
}

void HTTPHeaders::remove(std::string_view name)
{
    auto it = find(name);
    if (it != m_entries.end())
        m_entries.erase(it);
}

} // namespace qx
