/*
 * Keeps at most one rule per fault kind and hands out copies as matching requests arrive, counting
 * limited rules down.
 */
#include "devserver/FaultSwitches.h"

namespace devserver {

void FaultSwitches::set(FaultKind kind, FaultRule rule)
{
    // Stored, a count of 0 would apply without end, as take() counts down only positive ones.
    if (!rule.count) {
        m_rules.erase(kind);
        return;
    }
    m_rules[kind] = std::move(rule);
}

void FaultSwitches::clear(FaultKind kind)
{
    m_rules.erase(kind);
}

void FaultSwitches::clearAll()
{
    m_rules.clear();
}

std::optional<FaultRule> FaultSwitches::take(FaultKind kind, const std::string& action, const std::string& path)
{
    auto it = m_rules.find(kind);
    if (it == m_rules.end())
        return std::nullopt;
    FaultRule& rule = it->second;
    const std::string& subject = action.empty() ? path : action;
    if (!rule.target.empty() && rule.target != subject)
        return std::nullopt;
    // Copied first, because the erase below destroys the rule: a count of 1 is returned as 1.
    FaultRule taken = rule;
    if (rule.count > 0 && --rule.count == 0)
        m_rules.erase(it);
    return taken;
}

} // namespace devserver
