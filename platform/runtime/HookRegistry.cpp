/*
 * Stores hooks in one list in registration order and runs an operation through those whose
 * operation name is equal and whose class is in the caller's chain. Each invoke() copies the
 * matching entries under the mutex, then calls them unlocked with one shared Invocation, through
 * which hooks and operation pass arguments and result.
 */
#include "platform/runtime/HookRegistry.h"

#include <algorithm>

namespace qx {

HookRegistry& HookRegistry::shared()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static HookRegistry* registry = new HookRegistry;
    return *registry;
}

HookRegistry::Token HookRegistry::add(Entry entry)
{
    std::lock_guard lock(m_mutex);
    // Numbering and appending under one lock keep the list in token order, which the hook order
    // relies on.
    entry.token = m_nextToken++;
    Token token = entry.token;
    m_entries.push_back(std::make_shared<const Entry>(std::move(entry)));
    return token;
}

HookRegistry::Token HookRegistry::addBefore(std::string className, std::string operation, Hook hook)
{
    return add(Entry { 0, Kind::Before, std::move(className), std::move(operation), std::move(hook), {} });
}

HookRegistry::Token HookRegistry::addAfter(std::string className, std::string operation, Hook hook)
{
    return add(Entry { 0, Kind::After, std::move(className), std::move(operation), std::move(hook), {} });
}

HookRegistry::Token HookRegistry::addInstead(std::string className, std::string operation, InsteadHook hook)
{
    return add(Entry { 0, Kind::Instead, std::move(className), std::move(operation), {}, std::move(hook) });
}

void HookRegistry::remove(Token token)
{
    std::lock_guard lock(m_mutex);
    // An unknown token, 0 included, removes nothing. A running call's copy still owns its entry.
    std::erase_if(m_entries, [&](const auto& entry) { return entry->token == token; });
}

void HookRegistry::removeAll()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

std::vector<std::shared_ptr<const HookRegistry::Entry>> HookRegistry::matching(const std::vector<std::string>& classChain, std::string_view operation) const
{
    std::vector<std::shared_ptr<const Entry>> result;
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_entries) {
        if (entry->operation != operation)
            continue;
        if (std::find(classChain.begin(), classChain.end(), entry->className) != classChain.end())
            result.push_back(entry);
    }
    return result;
}

bool HookRegistry::hasHooks(const std::vector<std::string>& classChain, std::string_view operation) const
{
    return !matching(classChain, operation).empty();
}

void HookRegistry::invoke(const std::vector<std::string>& classChain, Invocation& invocation, const std::function<void()>& original) const
{
    if (invocation.className.empty() && !classChain.empty())
        invocation.className = classChain.front();
    // The lock is released on return from here, so a hook may add or remove hooks, or invoke
    // again, without deadlock on the non-recursive mutex.
    auto entries = matching(classChain, invocation.operation);
    if (entries.empty()) {
        original();
        return;
    }

    // These plain pointers stay valid because entries owns the hooks until the call ends.
    std::vector<const Entry*> instead;
    for (const auto& entry : entries) {
        if (entry->kind == Kind::Before)
            entry->hook(invocation);
        else if (entry->kind == Kind::Instead)
            instead.push_back(entry.get());
    }

    // Runs the instead hook at the index, whose original is the hook registered before it; below
    // the first one lies the operation itself.
    std::function<void(size_t)> runLevel = [&](size_t level) {
        if (level == 0) {
            original();
            return;
        }
        // With A registered before B, level 2 runs B, whose original runs A at level 1, whose
        // original reaches the operation at level 0. The original refers to locals of this call,
        // so a hook must not keep it for later.
        instead[level - 1]->instead(invocation, [&runLevel, level] { runLevel(level - 1); });
    };
    runLevel(instead.size());

    // After hooks run even when an instead hook skipped the operation, so they can find the result
    // unset.
    for (const auto& entry : entries) {
        if (entry->kind == Kind::After)
            entry->hook(invocation);
    }
}

// The invocation is local: hooks start with empty arguments, and a result they set is dropped on
// return.
void HookRegistry::invoke(const std::vector<std::string>& classChain, std::string_view operation, void* object,
    const std::function<void()>& original) const
{
    Invocation invocation;
    invocation.object = object;
    invocation.operation = operation;
    invoke(classChain, invocation, original);
}

} // namespace qx
