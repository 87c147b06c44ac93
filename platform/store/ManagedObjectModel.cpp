/*
 * Wraps each entity description in a shared const pointer when the model is built and finds one
 * later by a linear search for its exact name.
 */
#include "platform/store/ManagedObjectModel.h"

namespace qx {

ManagedObjectModel::ManagedObjectModel(std::vector<EntityDescription> entities)
{
    for (auto& entity : entities)
        m_entities.push_back(std::make_shared<const EntityDescription>(std::move(entity)));
}

std::shared_ptr<const EntityDescription> ManagedObjectModel::entityNamed(std::string_view name) const
{
    for (const auto& entity : m_entities) {
        if (entity->name() == name)
            return entity;
    }
    return nullptr;
}

} // namespace qx
