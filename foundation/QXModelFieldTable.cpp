#include "foundation/QXModelFieldTable.h"

const QXModelFieldTable::Field* QXModelFieldTable::fieldForKey(std::string_view key) const
{
    // Equal setter names mean: the same length, the same first letter after upper-casing, and the
    // rest exactly equal. Comparing that way saves building a setter name per field.
    if (key.empty())
        return nullptr;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (auto& field : m_fields) {
        std::string_view name = field.name;
        if (name.size() == key.size() && upper(name.front()) == upper(key.front()) && name.substr(1) == key.substr(1))
            return &field;
    }
    return nullptr;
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
    m_fields.push_back(std::move(field));
    return *this;
}
