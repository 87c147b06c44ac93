/*
 * Looks attributes up by name with a linear scan; the position found is also the slot of the
 * attribute's value in a ManagedObject.
 */
#include "platform/store/EntityDescription.h"

namespace qx {

EntityDescription::EntityDescription(std::string name, std::vector<AttributeDescription> attributes)
    : m_name(std::move(name))
    , m_attributes(std::move(attributes))
{
}

std::optional<size_t> EntityDescription::indexOfAttribute(std::string_view name) const
{
    for (size_t index = 0; index < m_attributes.size(); ++index) {
        if (m_attributes[index].name == name)
            return index;
    }
    return std::nullopt;
}

const AttributeDescription* EntityDescription::attributeNamed(std::string_view name) const
{
    auto index = indexOfAttribute(name);
    // The pointer leads into m_attributes, so it must not outlive this description.
    return index ? &m_attributes[*index] : nullptr;
}

} // namespace qx
