#include "platform/ui/ViewControllerHooks.h"

#include <algorithm>

namespace qx {

ViewControllerHooks& ViewControllerHooks::shared()
{
    static ViewControllerHooks hooks;
    return hooks;
}

uint64_t ViewControllerHooks::add(ViewControllerOperation operation, HookPosition position, ViewControllerHook hook)
{
    uint64_t id = m_nextId++;
    m_hooks.push_back({ id, operation, position, std::move(hook) });
    return id;
}

void ViewControllerHooks::remove(uint64_t id)
{
    std::erase_if(m_hooks, [&](const Entry& entry) { return entry.id == id; });
}

void ViewControllerHooks::removeAll()
{
    m_hooks.clear();
}

void ViewControllerHooks::run(ViewControllerOperation operation, HookPosition position, ViewController& controller) const
{
    // A copy, so that a hook may install or remove hooks.
    auto hooks = m_hooks;
    for (auto& entry : hooks) {
        if (entry.operation == operation && entry.position == position)
            entry.hook(controller);
    }
}

} // namespace qx
