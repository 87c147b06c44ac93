#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qx {

// The header fields of a request or an answer, in the order they came. Names are looked up without
// regard to case, as HTTP treats them; a name that comes twice keeps one entry whose values are
// joined by ", ".
class HTTPHeaders {
public:
    using Entry = std::pair<std::string, std::string>;

    // The value of the named field, or the empty text when there is none.
    std::string get(std::string_view name) const;
    bool contains(std::string_view name) const;
    // The charset that the Content-Type field names ("text/plain; charset=utf-8" names "utf-8"),
    // without its quotes; the empty text when the field names none.
    std::string charset() const;
    // Replaces the value of the field, or appends the field when it is new.
    void set(std::string_view name, std::string_view value);
    // Joins the value to an existing field with ", ", or appends the field when it is new.
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);
    void clear() { m_entries.clear(); }

    size_t count() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const std::vector<Entry>& entries() const { return m_entries; }

    static bool namesEqual(std::string_view, std::string_view);

private:
    std::vector<Entry>::iterator find(std::string_view name);
    std::vector<Entry>::const_iterator find(std::string_view name) const;

    std::vector<Entry> m_entries;
};

} // namespace qx
