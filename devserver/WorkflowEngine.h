#pragma once

// The development server's small workflow engine. Internal to the server's sources.

#include "devserver/Answer.h"
#include "devserver/FormStore.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

class ActionTable;

// Workflow templates as graphs of nodes and transitions (a start node, approval nodes whose actors
// are positions or the positions of roles, an end node), and instances that really move through
// them: saves and submissions, every action code, split approval, the approval history, the lists
// with paging, search and query conditions, and the organisation trees the next actors are chosen
// from. Read from data/workflow and changed in memory only.
//
// The engine keeps the tenant's to-do lists, message counts and reminders in step with its
// instances: whoever an instance reaches finds it in the to-do list, and its creator hears of its
// end. Main forms are records of the form store, so the form actions read what a workflow saved.
// Not thread-safe: the server calls it under its lock.
class WorkflowEngine {
public:
    using Json = nlohmann::ordered_json;
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // What the engine reads and changes of the tenant beside its own data.
    struct Tenant {
        Json* users { nullptr };
        // Per log-on name: the to-do rows, and the reminders and counts.
        Json* todos { nullptr };
        Json* messages { nullptr };
        FormStore* forms { nullptr };
        std::function<std::string()> now;
        // Writes the comment count and new-message mark of the instance's thread for the user into a
        // list row (none without comment threads).
        std::function<void(Json& row, const std::string& login)> markComments;
        // The rights on a template, as "getRoleAction" answers them, which the lists answer as
        // theirs (none: the lists grant nothing).
        std::function<Json(const std::string& tplId)> rights;
        // The user of that log-on name as a form record names its creator or last modifier, at
        // the server's time (none: the engine's own reading of the users, without a department).
        std::function<FormStore::Saver(const std::string& login)> saver;
    };

    static std::unique_ptr<WorkflowEngine> load(const std::string& directory, std::string* error);
    ~WorkflowEngine();

    // Links the engine to the tenant, stores the demonstration instances' forms and puts them into
    // the to-do lists of the users they stand with.
    bool attach(Tenant, std::string* error);
    // An engine with the same templates and instances that changes apart from this one, linked to
    // another tenant that holds a copy of the lists this engine's tenant held (as TenantState::copy
    // makes it), so nothing is stored or published again.
    std::unique_ptr<WorkflowEngine> copy(Tenant) const;

    // Registers the engine's workflow and organisation actions, each answered for the logged-on user
    // by the engine of the tenant the server hands the action.
    static void registerActions(ActionTable&);

    // The people of an instance, as the comment thread lists them: its creator, everyone who acted
    // on it and whoever it waits for, once each, as {"UserName", "UserId", "PositionId"}; none for an
    // unknown instance.
    std::optional<Json> participants(const std::string& instanceId) const;

    // The instance as the lists answer it to a user (the row of a followed instance, as it stands
    // now), without its comment marks; none for an unknown instance.
    std::optional<Json> listItem(const std::string& instanceId, const std::string& login) const;

    // Why a user may not change (or, with `deletes`, delete) through the form actions the record that
    // is the main form of a workflow instance, none when the user may or the record is no instance's
    // main form. The form of an instance that has not ended changes with the instance: by the one
    // whose step it is while it runs, by its creator while it is a draft, by nobody while it is
    // suspended; the form of an ended instance is changed as any record is. Nobody deletes the record
    // on its own while its instance stands, ended or not: the instance would be left without its
    // form.
    std::optional<std::string> mainFormRefusal(const std::string& formTplId, const std::string& recordId, const std::string& login, bool deletes) const;

    // The ids of the instances a user started (`started`), or takes part in without having started
    // them (acted on, or waits with): those whose comment threads the user's marks of new comments
    // stand for, so that every list row of the user's that shows new comments has its mark.
    std::vector<std::string> instancesOf(const std::string& login, bool started) const;

private:
    WorkflowEngine();
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace devserver
