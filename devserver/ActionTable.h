#pragma once

#include "devserver/Answer.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

struct TenantState;

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Answers one action: the request's form fields, the record of the logged-on user (an empty object
// for a public action), the address the client used (for the addresses an answer carries) and the
// tenant's data, which the handler may change. Handlers run one at a time under the server's lock.
// The JSON of the form fields that the server read before it took its lock, by field name
// (ActionTable::readAhead).
using ReadJson = std::map<std::string, nlohmann::ordered_json>;

using ActionHandler = std::function<Answer(const FormFields& fields, nlohmann::ordered_json& user, const std::string& baseUrl, TenantState& tenant)>;

// The server's actions by name. Each area of the server (ActionAreas.h) registers its handlers here
// once, when the data set is loaded; the action endpoint looks the action up and answers "unknown
// action NAME" when no area registered it.
class ActionTable {
public:
    enum class Access {
        // Answered only for a valid session; anything else is answered "请登录".
        Session,
        // Answered without a session (the log-on screen asks for these).
        Public,
    };

    struct Entry {
        ActionHandler handler;
        Access access { Access::Session };
        // The form fields that carry JSON the server reads before it takes its lock.
        std::vector<std::string> jsonFields;
    };

    // Adds an action. Two areas registering one name is a fault of the server's sources, so it
    // throws std::logic_error rather than letting one handler hide the other.
    void add(const std::string& action, ActionHandler, Access = Access::Session);

    // Names a form field of a registered action that carries JSON, which may be long (a save of tens
    // of thousands of lines): the server reads it before it takes its lock, so that reading it holds
    // no other request, and the handler finds it through TenantState::jsonField. Throws
    // std::logic_error for an action that is not registered.
    void readAhead(const std::string& action, const std::string& fieldName);
    // The JSON of the action's read-ahead fields that the request carries. Reads only what the
    // areas registered, so it may run beside the handlers.
    ReadJson readJson(const std::string& action, const FormFields&) const;

    // The entry of an action, or null when no area registered it.
    const Entry* find(const std::string& action) const;

    std::vector<std::string> actions() const;

private:
    std::map<std::string, Entry> m_entries;
};

} // namespace devserver
