#pragma once

#include "devserver/Answer.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

// The server look-ups of the field rules: a name for controlling values, a report column's summary,
// the lines a list field is filled with, a server-side formula's result, and products by number or by
// their properties. Answered from the "lookups" object of data/forms/rules.json.
class RuleLookups {
public:
    // The lookups as JSON text; anything that is not an object answers every look-up with nothing.
    explicit RuleLookups(const std::string& json);
    ~RuleLookups();

    // Answers a rule look-up, or nothing when the action is not one of them.
    std::optional<Answer> perform(const std::string& action, const std::vector<std::pair<std::string, std::string>>& fields) const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

} // namespace devserver
