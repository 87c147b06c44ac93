#include "foundation/QXModelFieldTable.h"

std::string QXModelFieldTable::setterKey(std::string_view name)
{
    std::string key(name);
    if (!key.empty() && key.front() >= 'a' && key.front() <= 'z')
        key.front() = static_cast<char>(key.front() - 'a' + 'A');
    return key;
}

const QXModelFieldTable::Field* QXModelFieldTable::fieldForKey(std::string_view key) const
{
    // Equal setter names mean: the same length, the same first letter after upper-casing, and the
    // rest exactly equal; the first field declared with that setter name answers.
    if (key.empty())
        return nullptr;
    auto found = m_positionBySetterKey.find(setterKey(key));
    return found == m_positionBySetterKey.end() ? nullptr : &m_fields[found->second];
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
    if (!field.name.empty())
        m_positionBySetterKey.emplace(setterKey(field.name), m_fields.size());
    m_fields.push_back(std::move(field));
    return *this;
}
