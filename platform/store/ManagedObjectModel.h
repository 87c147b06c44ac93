/*
 * Holds the list of entities, filled by the constructor, that schema creation walks in order and
 * lookups by name search, with null for an unknown name.
 */
#pragma once

#include "platform/store/EntityDescription.h"

#include <memory>
#include <string_view>
#include <vector>

namespace qx {

// The entities a store holds.
class ManagedObjectModel {
public:
    explicit ManagedObjectModel(std::vector<EntityDescription>);

    const std::vector<std::shared_ptr<const EntityDescription>>& entities() const { return m_entities; }
    std::shared_ptr<const EntityDescription> entityNamed(std::string_view name) const;

private:
    std::vector<std::shared_ptr<const EntityDescription>> m_entities;
};

} // namespace qx
