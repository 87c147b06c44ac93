#pragma once

#include "devserver/FaultKind.h"
#include "devserver/FaultRule.h"

#include <map>
#include <optional>
#include <string>

namespace devserver {

// The fault rules that are switched on, one per kind. Not thread-safe: the server guards it.
class FaultSwitches {
public:
    void set(FaultKind, FaultRule);
    void clear(FaultKind);
    void clearAll();

    // The rule of that kind that applies to a request with this action and path, if any. Taking a
    // rule uses up one of its counted requests; a rule whose count runs out is switched off.
    std::optional<FaultRule> take(FaultKind, const std::string& action, const std::string& path);

private:
    std::map<FaultKind, FaultRule> m_rules;
};

} // namespace devserver
