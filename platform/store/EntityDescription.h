#pragma once

#include "platform/store/AttributeDescription.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// A kind of stored object: its name (also the name of its table) and its attributes, in order.
class EntityDescription {
public:
    EntityDescription(std::string name, std::vector<AttributeDescription> attributes);

    const std::string& name() const { return m_name; }
    const std::vector<AttributeDescription>& attributes() const { return m_attributes; }
    // The position of the attribute, or nothing for a name the entity lacks.
    std::optional<size_t> indexOfAttribute(std::string_view name) const;
    const AttributeDescription* attributeNamed(std::string_view name) const;

private:
    std::string m_name;
    std::vector<AttributeDescription> m_attributes;
};

} // namespace qx
