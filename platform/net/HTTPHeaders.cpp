/*
 * Stores header fields as a vector of name and value pairs and scans it from the front for each
 * lookup. get, contains, set, add and remove go through find, which compares names with
 * namesEqual. Since set and add append only when find comes back with nothing, a name holds one
 * entry at most and remove has just one to erase. charset builds on get and takes the Content-Type
 * value apart.
 */
#include "platform/net/HTTPHeaders.h"

#include <algorithm>

namespace qx {

// Folds A to Z only, so the result does not hang on the locale. The sizes are compared first
// because std::equal reads as many characters from b as a has.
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

std::string HTTPHeaders::charset() const
{
    // The parameters follow the media type, each after a ";", as name=value with the value perhaps
    // quoted; the name's case does not count.
    std::string value = get("Content-Type");
    std::string_view rest = value;
    auto trimmed = [](std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        return text;
    };
    // Each round drops the text up to the next ";", which the first time is the media type.
    // "text/plain; charset=utf-8" leaves " charset=utf-8", trimmed to a parameter whose "=" is at
    // 7, and "utf-8" is returned.
    while (!rest.empty()) {
        size_t separator = rest.find(';');
        if (separator == std::string_view::npos)
            return {};
        rest.remove_prefix(separator + 1);
        std::string_view parameter = trimmed(rest.substr(0, rest.find(';')));
        size_t equals = parameter.find('=');
        if (equals == std::string_view::npos || !namesEqual(trimmed(parameter.substr(0, equals)), "charset"))
            continue;
        std::string_view charset = trimmed(parameter.substr(equals + 1));
        // The size check keeps a lone quote mark from counting as both the opening and the closing
        // one.
        if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
            charset = charset.substr(1, charset.size() - 2);
        return std::string(charset);
    }
    return {};
}

// A field already there keeps its place and the spelling of its name; only the value changes.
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
