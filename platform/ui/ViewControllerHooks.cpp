/*
 * Keeps the hooks of one screen in a flat list and runs those that match an operation and a
 * position, in the order they were added. Adding hands out an id, and that id is what removal
 * takes.
 */
#include "platform/ui/ViewControllerHooks.h"

#include <algorithm>

namespace qx {

const char* operationName(ViewControllerOperation operation)
{
    switch (operation) {
    case ViewControllerOperation::ViewDidLoad:
        return "viewDidLoad";
    case ViewControllerOperation::ViewWillAppear:
        return "viewWillAppear";
    case ViewControllerOperation::ViewDidAppear:
        return "viewDidAppear";
    case ViewControllerOperation::ViewWillDisappear:
        return "viewWillDisappear";
    case ViewControllerOperation::ViewDidDisappear:
        return "viewDidDisappear";
    case ViewControllerOperation::DismissViewController:
        return "dismissViewControllerAnimated";
    case ViewControllerOperation::PresentViewController:
        return "presentViewController";
    case ViewControllerOperation::SetTitle:
        return "setTitle";
    case ViewControllerOperation::PushViewController:
        return "pushViewController";
    case ViewControllerOperation::PopViewController:
        return "popViewControllerAnimated";
    }
    // Reached only by a value outside the enumerators; a new operation needs its own case above.
    return "";
}

uint64_t ViewControllerHooks::add(ViewControllerOperation operation, HookPosition position, ViewControllerHook hook)
{
    // Ids count up from 1 and are not reused, even after removeAll, so removing with an old id
    // cannot drop a later hook.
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
    // A hook removed during this pass still runs in it, and one added waits for the next run.
    for (auto& entry : hooks) {
        if (entry.operation == operation && entry.position == position)
            entry.hook(controller);
    }
}

} // namespace qx
