#pragma once

#include "devserver/Answer.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

// The forms of the demonstration tenant: templates with their versions, stored instances with their
// values, sub-form lines and rights, the instance lists with paging, search and delete, and the
// option lists that select fields ask for. Read from data/forms and changed in memory only.
// Not thread-safe: the server calls it under its lock.
class FormStore {
public:
    using Json = nlohmann::ordered_json;

    static std::unique_ptr<FormStore> load(const std::string& directory, std::string* error);
    // A store with the same templates, instances and option lists that changes apart from this one.
    std::unique_ptr<FormStore> copy() const;
    ~FormStore();

    // Answers a form action, or nothing when the action is not one of the forms' ("getFormData" and
    // "getListFormData", which carry the user's rights, are answered by the form area through
    // instanceCells and listFormData). The saver is the logged-on user's id and name: a new
    // instance records them as its creator, a change as its last modifier, at the tenant's time,
    // so that the instance lists show who made and changed what, and when. The time is written as
    // the stored records write theirs, "yyyy/MM/dd hh:mm:ss", and the lists sort times written
    // with dashes among them alike. The creator is the user's id, as the lists answer it: the
    // client asks for the creator's portrait and opens the creator's page by it.
    struct Saver {
        std::string userId;
        std::string name;
        std::string time = "2026/12/12 09:00:00";
    };
    std::optional<Answer> perform(const std::string& action, const std::vector<std::pair<std::string, std::string>>& fields, const Saver& saver);
    std::optional<Answer> perform(const std::string& action, const std::vector<std::pair<std::string, std::string>>& fields);
    // "saveFormData" with its "JsonFormData" read already, so that the server can read a long one
    // before it takes its lock. A stored save takes the line records out of the data rather than
    // copying them; its plain fields stay.
    Answer saveFormData(const std::vector<std::pair<std::string, std::string>>& fields, Json& data, const Saver& saver);
    // "getListFormData": a page of the template's instances, with the template's rights ("roleAction")
    // as the caller reads them for the user, which the list offers its create and delete by.
    Answer listFormData(const std::vector<std::pair<std::string, std::string>>& fields, const Json& rights);

    // The most lines a list field of a record holds, and so the most line records a save carries
    // for one: a save past it is refused with the reason, so that no save or reading of one record
    // holds the server for long.
    static constexpr size_t maximumListLines = 50000;
    // The template as "getFormTemplate" answers it, or null when there is none with that id.
    nlohmann::ordered_json templateData(const std::string& formTplId) const;

    // What the workflow engine reads and writes of its instances' main forms, without going through
    // the actions. The template as stored, or null when there is none.
    const Json* formTemplate(const std::string& formTplId) const;
    // The stored cells of an instance, or null when there is none.
    const Json* instanceCells(const std::string& formTplId, const std::string& instanceId) const;
    // The title of a locked instance ("IsBlock" not 0), which no user changes or deletes; none for an
    // instance that is not locked, or not there.
    std::optional<std::string> lockedTitle(const std::string& formTplId, const std::string& instanceId) const;
    // The stored instances (template id, instance id) whose list fields hold a line of that id of
    // the sub-form. A line's files are filed under the sub-form's id and the line's, and putting or
    // taking them changes the instance that holds the line.
    std::vector<std::pair<std::string, std::string>> recordsHoldingLine(const std::string& subFormId, const std::string& lineId) const;
    // Whether a stored instance is a draft (saved, not submitted); false for a submitted one, or one
    // that is not there.
    bool isDraft(const std::string& formTplId, const std::string& instanceId) const;
    // What the rights read of a stored instance, found with one look-up: whether it is a draft, and
    // the title of a locked one (as lockedTitle). None when there is no such instance.
    struct RecordState {
        bool draft { false };
        std::optional<std::string> lockedTitle;
    };
    std::optional<RecordState> recordState(const std::string& formTplId, const std::string& instanceId) const;
    // The instance as "getListFormData" lists it, or null when there is none.
    Json listRow(const std::string& formTplId, const std::string& instanceId) const;
    // Saves values (by field name; a list field's lines under its sub-form id, each with its
    // "Action") into an instance, or into a new one when the id is empty, as "saveFormData" does.
    // Answers the instance's id, or nothing with the reason in the error.
    std::optional<std::string> save(const std::string& formTplId, const std::string& instanceId, const Json& values, bool isSubmit,
        const Saver&, std::string* error = nullptr);

    // Why a save of these values would be refused, or nothing when it would be kept: save() without
    // the change, so that a caller that saves more than one thing (a workflow action) checks them
    // all before it changes any.
    std::optional<std::string> check(const std::string& formTplId, const std::string& instanceId, const Json& values);

    // Saves values into a new instance with the given id, which no instance of the template may
    // have yet. The workflow engine keeps its demonstration instances' main forms under the
    // instances' own ids, so that the files the data set gives an instance show in its form.
    std::optional<std::string> saveNew(const std::string& formTplId, const std::string& instanceId, const Json& values, bool isSubmit, const Saver&);

    // Who made each stored instance that names its creator: the user id that the lists answer as
    // "Creator", which the loading checks against the users.
    struct CreatedBy {
        std::string formTplId;
        std::string instanceId;
        std::string creator;
    };
    std::vector<CreatedBy> creators() const;

    // Adds a template that another area of the server brings (the comment storage form), so that
    // its records are saved and read like any other form's. A template whose id is known already
    // replaces nothing and answers false.
    bool addTemplate(const nlohmann::ordered_json& tpl);

private:
    FormStore();
    struct State;
    static void addCustomerForm(State&);
    std::unique_ptr<State> m_state;
};

} // namespace devserver
