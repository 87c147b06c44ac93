/*
 * Keeps a record class's fields in declaration order beside an index from setter name to position.
 * add fills both, fieldForKey goes through the index, and fieldNamed walks the list for the exact
 * name.
 */
#include "foundation/QXModelFieldTable.h"

namespace {

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

size_t QXModelFieldTable::SetterNameHash::operator()(std::string_view name) const
{
    if (name.empty())
        return 0;
    // Only the first letter is folded, as in SetterNameEqual: names that compare equal must hash
    // alike, as name and Name do.
    return std::hash<std::string_view>()(name.substr(1)) * 31 + static_cast<unsigned char>(upper(name.front()));
}

bool QXModelFieldTable::SetterNameEqual::operator()(std::string_view a, std::string_view b) const
{
    if (a.size() != b.size())
        return false;
    if (a.empty())
        return true;
    return upper(a.front()) == upper(b.front()) && a.substr(1) == b.substr(1);
}

const QXModelFieldTable::Field* QXModelFieldTable::fieldForKey(std::string_view key) const
{
    // The first field declared with the key's setter name answers.
    if (key.empty())
        return nullptr;
    auto found = m_positionBySetterName.find(key);
    // The pointer leads into m_fields, so a later add may leave it dangling.
    return found == m_positionBySetterName.end() ? nullptr : &m_fields[found->second];
}

const QXModelFieldTable::Field* QXModelFieldTable::fieldNamed(std::string_view name) const
{
    for (auto& field : m_fields) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

QXModelFieldTable& QXModelFieldTable::add(Field field)
{
    // The position is the size before the push, and emplace keeps the earlier entry when a name
    // repeats.
    if (!field.name.empty())
        m_positionBySetterName.emplace(field.name, m_fields.size());
    m_fields.push_back(std::move(field));
    return *this;
}
