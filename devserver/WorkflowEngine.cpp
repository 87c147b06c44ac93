/*
 * Runs approval flows kept as JSON: a template gives nodes and transitions, and an instance walks
 * along them while its steps record who did what. load() checks the workflow file, attach() ties
 * the state to a tenant's users, to-do lists, messages and forms, and registerActions() maps the
 * client's action names onto the State methods that do the work. A save or an action first checks
 * the parts of its request, then writes the form, records the step, moves the instance and ends in
 * syncTodos(), which rebuilds the to-do rows. Actors are kept as positions and turned into log-on
 * names when needed. A pointer to an instance holds only until the instances array grows or
 * shrinks.
 */
#include "devserver/WorkflowEngine.h"

#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/FormStore.h"
#include "devserver/TenantState.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace devserver {

using Json = WorkflowEngine::Json;
using Fields = WorkflowEngine::Fields;

namespace {

using envelope::failure;
using envelope::field;
using envelope::success;
using envelope::textOf;
using envelope::text;

// The action codes the client sends as "actionResult".
enum class Code : int {
    // The one code that a split approval accepts; act() refuses the others when isSplit is set.
    Approve = 1,
    Reject = 2,
    Veto = 3,
    Recall = 4,
    Resume = 10,
    Suspend = 11,
    Terminate = 12,
    // Written into the history by save() when a draft is sent off. act() does not take it: the
    // code falls to the default branch there and is refused as unknown.
    Submit = 101,
};

// Instance states.
enum class Status : int {
    Completed = 1,
    Suspended = 2,
    // Reached by a veto as well as by Terminate; both empty the actors, so that nobody waits for
    // the instance any more.
    Terminated = 3,
    // A draft. It waits for its creator by name and not through its actors. publish() and save()
    // compare with the bare number 4.
    Created = 4,
    // An instance that was rejected back to its start node stays Running, so standing at the start
    // does not mean being a draft. save() therefore accepts both states there.
    Running = 5,
};

int statusOf(const Json& instance)
{
    // A missing status reads as 0, which is no state of the enumeration: the form then counts as
    // ended and nobody is waited for. Deleting an instance uses the same 0 on purpose to clear its
    // to-do rows.
    return instance.value("status", 0);
}

// Empty parts are dropped, so "a||b|" gives "a" and "b", and a text of separators alone gives an
// empty list.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::stringstream stream(text);
    while (std::getline(stream, part, separator)) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

std::optional<int> wholeNumber(const std::string& text)
{
    int value = 0;
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "12" gives 12 and "-3" gives -3, while "", "12x", " 5",
    // "+5" and a number too large for int give nothing. Callers that want no negative number test
    // for it themselves.
    if (code != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A JSON parameter: a text that must parse to the expected kind; an empty text is the empty value.
std::optional<Json> jsonParameter(const Fields& fields, const char* name, bool wantArray)
{
    std::string textValue = field(fields, name).value_or("");
    if (textValue.empty())
        return wantArray ? Json::array() : Json::object();
    Json parsed = envelope::parseJson(textValue);
    // The kind is checked along with the syntax, so "{}" is refused where an array is wanted.
    // Callers can loop over the result or look up its keys without testing its type again.
    if (parsed.is_discarded() || (wantArray ? !parsed.is_array() : !parsed.is_object()))
        return std::nullopt;
    return parsed;
}

bool readWorkflowFile(const std::filesystem::path& path, Json& result, std::string* error)
{
    std::ifstream stream(path, std::ios::binary);
    std::stringstream buffer;
    buffer << stream.rdbuf();
    result = envelope::parseJson(buffer.str());
    // A file that cannot be opened leaves the stream in its failed state, which is what tells a
    // missing file. The result has been overwritten by then, so a caller must not use it after
    // false.
    if (!stream || result.is_discarded()) {
        if (error)
            *error = path.string() + " is missing or not valid JSON";
        return false;
    }
    return true;
}

// "yyyy/MM/dd ..." or "yyyy-MM-dd ..." as "yyyy-MM-dd", for comparing against query dates.
std::string dayOf(const std::string& time)
{
    // "2026/12/12 09:00:00" becomes "2026-12-12". Year, month and day stand in this order with
    // leading zeros, so comparing two such texts compares the dates. A text shorter than ten
    // characters is taken whole.
    std::string day = time.substr(0, std::min<size_t>(10, time.size()));
    std::replace(day.begin(), day.end(), '/', '-');
    return day;
}

} // namespace

// All that one engine knows, with the look-ups and steps that work on it. The organisation and
// templates are read, the instances change with each action. Most look-ups answer a pointer into
// these arrays, or null when the id is unknown.
struct WorkflowEngine::State {
    Json organisation;
    Json templates;
    Json instances;
    // The users, to-do lists, messages and forms in it are reached through pointers, which
    // attach() requires to be set. The callbacks (now, saver, rights, markComments) may be empty
    // and are tested before each call.
    Tenant tenant;
    // One counter serves instances and reminders alike, so ids differ even across prefixes:
    // "wfi-new-1" may be followed by "remind-2".
    int nextId { 1 };

    // Without a clock from the tenant the time stands still at a fixed text, in the same layout
    // that dayOf() and the list's sorting expect.
    std::string now() const { return tenant.now ? tenant.now() : std::string("2026/12/12 09:00:00"); }
    std::string newId(const char* prefix) { return std::string(prefix) + "-" + std::to_string(nextId++); }

    // People.

    Json* user(const std::string& login)
    {
        for (auto& user : *tenant.users) {
            std::string name = textOf(user, "LoginName");
            // Log-on names match without regard to the case of ASCII letters. The sizes are
            // compared first because std::equal reads as many characters from the second text as
            // the first one has.
            if (name.size() == login.size() && std::equal(name.begin(), name.end(), login.begin(), [](char a, char b) {
                    // tolower() is defined for unsigned char values only; the cast keeps the bytes
                    // of a UTF-8 name, which may be negative as char, within its range.
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                }))
                return &user;
        }
        return nullptr;
    }

    // Gives the log-on name as the user's record spells it: "ADMIN" becomes "admin" if that is how
    // it is stored. The other methods compare creators and actors exactly, so a name from a
    // request goes through here first. An unknown name comes back unchanged.
    std::string loginOf(const std::string& login)
    {
        Json* found = user(login);
        return found ? textOf(*found, "LoginName") : login;
    }

    // Falls back to the log-on name, so a step or creator whose user is gone still shows
    // something.
    std::string displayName(const std::string& login)
    {
        Json* found = user(login);
        return found ? textOf(*found, "Name") : login;
    }

    // Empty for an unknown user, which participants() uses to leave such people out.
    std::string userId(const std::string& login)
    {
        Json* found = user(login);
        return found ? textOf(*found, "Id") : std::string();
    }

    std::string currentPosition(const std::string& login)
    {
        Json* found = user(login);
        return found ? textOf(*found, "CurrentPositionId") : std::string();
    }

    // The log-on names of a position's holders in the order of the tenant's users. Answers that
    // show a single person per position take the first of them.
    std::vector<std::string> holders(const std::string& positionId)
    {
        std::vector<std::string> logins;
        for (auto& user : *tenant.users) {
            // The try-out accounts share positions with real people; they never act in workflows.
            if (user.value("ForExperience", false))
                continue;
            for (auto& position : user.value("Positions", Json::array())) {
                if (textOf(position, "Id") == positionId)
                    logins.push_back(textOf(user, "LoginName"));
            }
        }
        return logins;
    }

    // Compares the stored spelling exactly, so the login must have come through loginOf(). A
    // try-out account is never found here, since holders() passes over it.
    bool holdsAny(const std::string& login, const Json& positions)
    {
        for (auto& position : positions) {
            for (auto& holder : holders(text(position))) {
                if (holder == login)
                    return true;
            }
        }
        return false;
    }

    // Someone who holds two of the positions appears once, at the place of the first. Without this
    // a user would get two to-do rows for one instance.
    std::vector<std::string> loginsOf(const Json& positions)
    {
        std::vector<std::string> logins;
        for (auto& position : positions) {
            for (auto& holder : holders(text(position))) {
                if (std::find(logins.begin(), logins.end(), holder) == logins.end())
                    logins.push_back(holder);
            }
        }
        return logins;
    }

    Json* role(const std::string& id)
    {
        // The organisation is an object (load() checks that), so a missing "roles" becomes null
        // here and the loop runs no times.
        for (auto& role : organisation["roles"]) {
            if (textOf(role, "Id") == id)
                return &role;
        }
        return nullptr;
    }

    Json* position(const std::string& id)
    {
        for (auto& position : organisation["positions"]) {
            if (textOf(position, "Id") == id)
                return &position;
        }
        return nullptr;
    }

    // Templates and nodes.

    Json* findTemplate(const std::string& id)
    {
        for (auto& tpl : templates) {
            if (textOf(tpl, "Id") == id)
                return &tpl;
        }
        return nullptr;
    }

    Json* node(Json& tpl, const std::string& id)
    {
        for (auto& node : tpl["nodes"]) {
            if (textOf(node, "Id") == id)
                return &node;
        }
        return nullptr;
    }

    // load() refuses a file in which a template lacks a start node, which is why several callers
    // dereference the answer without a test.
    Json* startNode(Json& tpl)
    {
        for (auto& node : tpl["nodes"]) {
            if (textOf(node, "nodeType") == "start")
                return &node;
        }
        return nullptr;
    }

    // The node a transition leads to from this one, or from which one leads here.
    Json* successor(Json& tpl, const std::string& nodeId)
    {
        // Transitions are pairs of [from, to] and the first match wins: with [A, B] before [A, C],
        // A leads to B. The answer is also null when the pair names a node that the template does
        // not have.
        for (auto& transition : tpl["transitions"]) {
            if (text(transition[0]) == nodeId)
                return node(tpl, text(transition[1]));
        }
        return nullptr;
    }

    // The mirror of successor(), used to send a rejected instance back. Where several transitions
    // lead here, the first one listed decides, whichever way the instance really came.
    Json* predecessor(Json& tpl, const std::string& nodeId)
    {
        for (auto& transition : tpl["transitions"]) {
            if (text(transition[1]) == nodeId)
                return node(tpl, text(transition[0]));
        }
        return nullptr;
    }

    // The positions a node's actors are by its definition.
    Json defaultActors(const Json& node)
    {
        Json positions = Json::array();
        Json actors = node.value("actors", Json::object());
        for (auto& position : actors.value("positions", Json::array()))
            positions.push_back(position);
        // A role stands for its positions at the time of the call. An unknown role adds nothing,
        // and a position reached twice stays twice in the list; loginsOf() removes the repetition
        // among the people.
        for (auto& roleId : actors.value("roles", Json::array())) {
            if (Json* found = role(text(roleId))) {
                for (auto& position : (*found)["positions"])
                    positions.push_back(position);
            }
        }
        return positions;
    }

    // Instances.

    Json* instance(const std::string& id)
    {
        for (auto& instance : instances) {
            if (textOf(instance, "Id") == id)
                return &instance;
        }
        return nullptr;
    }

    // Looks at the node alone and not at the status: true for a draft and also for an instance
    // that came back to the start by a reject or a recall.
    bool isAtStart(Json& tpl, const Json& instance)
    {
        Json* start = startNode(tpl);
        return start && textOf(*start, "Id") == textOf(instance, "currentNodeId");
    }

    bool takesPart(const Json& instance, const std::string& login)
    {
        // Three ways to take part: having started the instance, holding one of its current
        // positions, or having acted in an earlier step. The instance is const, so "actors" and
        // "steps" must exist; operator[] adds no missing key here.
        if (textOf(instance, "creator") == login || holdsAny(login, instance["actors"]))
            return true;
        for (auto& step : instance["steps"]) {
            if (textOf(step, "actor") == login)
                return true;
        }
        return false;
    }

    // Why a user may not change the main form of an instance that has not ended, none when the user
    // may: its creator changes a draft, the actors of its step a running instance where the step's
    // rights grant U, and nobody a suspended one. "getWFDataInstances" answers its "U" by it, and
    // every road that changes the form (a form save, a file put into it or taken away, the form data
    // of a workflow save or action) is refused by it.
    std::optional<std::string> refusedFormChange(Json& tpl, Json& instance, const std::string& login)
    {
        std::string title = textOf(instance, "title");
        switch (static_cast<Status>(statusOf(instance))) {
        case Status::Created:
            if (textOf(instance, "creator") != login)
                return "只能修改自己发起的流程：" + title;
            break;
        case Status::Running:
            if (!holdsAny(login, instance["actors"]))
                return "您不是当前节点的执行者：" + title;
            break;
        case Status::Suspended:
            return "流程已挂起：" + title;
        // Any number outside the enumeration, such as the 0 of a missing status, is treated like
        // an ended instance and keeps the form closed.
        case Status::Completed:
        case Status::Terminated:
        default:
            return "流程已结束：" + title;
        }
        // Drafts and running instances both arrive here, so being the creator or an actor is not
        // enough: the current node must grant U too. For a draft that node is the start.
        Json* current = node(tpl, textOf(instance, "currentNodeId"));
        if (!current || !grantsUpdate(*current))
            return "当前节点不能修改表单：" + title;
        return std::nullopt;
    }

    // Whether a node's rights on the main form grant U.
    static bool grantsUpdate(const Json& node)
    {
        auto rights = node.find("rights");
        if (rights == node.end() || !rights->is_object())
            return false;
        auto update = rights->find("U");
        // A number other than 0 or the boolean true grants the right. Thus 1 and true do, while 0,
        // false, a missing "U" and the text "1" do not.
        return update != rights->end() && ((update->is_number() && update->get<double>() != 0) || (update->is_boolean() && update->get<bool>()));
    }

    std::string actorNames(const Json& instance)
    {
        std::string names;
        for (auto& login : loginsOf(instance["actors"])) {
            if (!names.empty())
                names += "、";
            names += displayName(login);
        }
        return names;
    }

    // The instance as a list item for one user: the instance lists and the to-do rows.
    Json listItem(Json& instance, const std::string& login)
    {
        // Dereferences the template without a test. Instances from load() and adoptTodos() have
        // one; the public listItem() looks for it before it comes here.
        Json& tpl = *findTemplate(textOf(instance, "WFTplId"));
        Json* current = node(tpl, textOf(instance, "currentNodeId"));
        Json noNode = Json::object();
        // An instance whose node is not found reads from an empty object, so the fields below take
        // their defaults and need no null test of their own.
        const Json& at = current ? *current : noNode;
        // A suspended instance stays in its actors' lists but is no task for them, since the
        // status must be Running as well.
        bool isTask = holdsAny(login, instance["actors"]) && statusOf(instance) == static_cast<int>(Status::Running);
        Json previous = nullptr;
        bool previousIsStart = false;
        // The previous node is the one where the last step was taken, not the predecessor in the
        // graph. After a reject from B to A, the row therefore names B as the node before A.
        if (!instance["steps"].empty()) {
            Json* stepNode = node(tpl, textOf(instance["steps"].back(), "nodeId"));
            if (stepNode) {
                previous = (*stepNode)["name"];
                previousIsStart = textOf(*stepNode, "nodeType") == "start";
            }
        }
        std::string creator = textOf(instance, "creator");
        // "creator" means the user's id in this answer, whereas the instance itself stores the
        // log-on name. The message fields start out as nothing new; list() has markComments fill
        // them in for the user who asks. Veto needs a task, while control is also shown to the
        // creator.
        return {
            { "Id", instance["Id"] },
            { "title", instance["title"] },
            { "creatorName", displayName(creator) },
            { "creator", userId(creator) },
            { "creatorPositionId", currentPosition(creator) },
            { "createTime", instance["createTime"] },
            { "currentNodeId", instance["currentNodeId"] },
            { "currentNodeName", at.value("name", Json(nullptr)) },
            { "currentActors", actorNames(instance) },
            { "approveText", at.value("approveText", "同意") },
            { "rejectText", at.value("rejectText", "反对") },
            { "chooseBtnText", "选择执行者" },
            { "WFTplId", tpl["Id"] },
            { "WFTplName", tpl["name"] },
            { "isImportant", instance.value("isImportant", false) },
            { "isUrgent", instance.value("isUrgent", false) },
            { "isStartNode", textOf(at, "nodeType") == "start" },
            { "status", instance["status"] },
            { "isTask", isTask },
            { "actionType", isTask ? 1 : 0 },
            { "canSplitFormData", at.value("canSplitFormData", false) },
            { "splitItemListFields", at.value("splitItemListFields", Json::array()) },
            { "chooseNextNodeActors", at.value("chooseNextNodeActors", false) },
            { "forceChooseNextNodeActors", at.value("forceChooseNextNodeActors", false) },
            { "createdByMyself", creator == login },
            { "control", at.value("control", false) && (isTask || creator == login) },
            { "veto", at.value("veto", false) && isTask },
            { "preNodeName", previous },
            { "preNodeIsStartNode", previousIsStart },
            { "msgTotal", 0 },
            { "hasNewMsg", false },
        };
    }

    // To-do lists, counts and reminders.

    Json& messagesOf(const std::string& login)
    {
        // A user without messages gets an entry on first use, so callers can write to the answer
        // at once. It is a reference into the tenant's own data, not a copy.
        Json& all = *tenant.messages;
        if (!all.contains(login))
            all[login] = { { "reminders", Json::array() } };
        return all[login];
    }

    Json& todosOf(const std::string& login)
    {
        Json& all = *tenant.todos;
        if (!all.contains(login))
            all[login] = Json::array();
        return all[login];
    }

    void remind(const std::string& login, const std::string& content)
    {
        Json& reminders = messagesOf(login)["reminders"];
        // Newest first. The login is used as the key as it stands, so it must be the stored
        // spelling or the reminder lands under a second key.
        reminders.insert(reminders.begin(), Json { { "Id", newId("remind") }, { "content", content }, { "status", false }, { "CreateTime", now() } });
    }

    // Whom the instance waits for: the actors while it runs or is suspended, its creator while it is
    // a draft; nobody once it has ended.
    std::vector<std::string> waitingUsers(const Json& instance)
    {
        int status = statusOf(instance);
        if (status == static_cast<int>(Status::Created))
            return { textOf(instance, "creator") };
        // A suspended instance keeps its place in its actors' lists, so that they still find it
        // when it is resumed.
        if (status == static_cast<int>(Status::Running) || status == static_cast<int>(Status::Suspended))
            return loginsOf(instance["actors"]);
        return {};
    }

    // Takes the instance out of every to-do list and puts it at the top of the lists of the users it
    // waits for; a user who did not have it yet counts one more unread workflow.
    void syncTodos(Json& instance, bool countNew = true)
    {
        std::string id = textOf(instance, "Id");
        // Remembers whose list held the row before the sweep, because the sweep itself destroys
        // that knowledge. Below, it tells a row that merely changed from one that is new to its
        // user.
        std::set<std::string> hadIt;
        // All lists are swept, not just those of the present actors, because the instance may have
        // left people whom it no longer names.
        for (auto& [login, rows] : tenant.todos->items()) {
            auto end = std::remove_if(rows.begin(), rows.end(), [&](const Json& row) { return textOf(row, "Id") == id; });
            if (end != rows.end())
                hadIt.insert(login);
            rows.erase(end, rows.end());
        }
        // An approval that moves an instance from A to B takes the row out of A's list, puts one
        // at the top of B's and raises B's unread count, say from 0 to 1. If B had the row
        // already, it moves to the top and the count stays.
        for (auto& login : waitingUsers(instance)) {
            Json& rows = todosOf(login);
            rows.insert(rows.begin(), listItem(instance, login));
            if (countNew && !hadIt.count(login)) {
                Json& messages = messagesOf(login);
                messages["unreadWorkflow"] = messages.value("unreadWorkflow", 0) + 1;
            }
        }
    }

    // Forms.

    // The user of that log-on name as a form record names its creator or last modifier, now.
    FormStore::Saver saverOf(const std::string& login)
    {
        // Without a callback from the tenant, the engine makes up the saver from its own look-ups
        // and its own clock.
        return tenant.saver ? tenant.saver(login) : FormStore::Saver { userId(login), displayName(login), now() };
    }

    // Saves form data into a record of the form store and answers the record id. A new record is
    // the instance's: it names the instance's creator as its own, made now, which the app's look-up
    // of a save whose answer was lost compares with the server's time; a change names the user who
    // made it.
    std::optional<std::string> saveForm(const std::string& formTplId, const std::string& recordId, const Json& values, bool isSubmit,
        const Json& instance, const std::string& login)
    {
        return tenant.forms->save(formTplId, recordId, values, isSubmit, saverOf(recordId.empty() ? textOf(instance, "creator") : login));
    }

    Json mainFormOf(Json& tpl) { return tpl.value("mainForm", Json::object()); }

    // The demonstration data writes list lines under their field name; the form store takes them under
    // the sub-form id with an action each.
    Json formDataForStore(const std::string& formTplId, const Json& values)
    {
        // An example: if the template says that the field "Items" is a list with the source
        // "sub1", then {"Items": [{"a": 1}]} becomes {"sub1": [{"a": 1, "Action": "create"}]}.
        // Other values keep their key.
        Json data = Json::object();
        const Json* tpl = tenant.forms->formTemplate(formTplId);
        for (auto& [key, value] : values.items()) {
            std::string subForm;
            if (tpl) {
                for (auto& definition : tpl->value("fields", Json::array())) {
                    if (textOf(definition, "FieldName") == key && definition.value("ControlTypes", 0) == 10)
                        subForm = textOf(definition, "DataSource");
                }
            }
            // Also the way for values when the form template is unknown: subForm is then empty and
            // the data passes through unchanged.
            if (subForm.empty() || !value.is_array()) {
                data[key] = value;
                continue;
            }
            Json lines = Json::array();
            // Taken by value, so that the added "Action" stays out of the caller's data.
            for (auto line : value) {
                line["Action"] = "create";
                lines.push_back(line);
            }
            data[subForm] = lines;
        }
        return data;
    }

    // The main form's data that a request's "jsonForms" carries, read and checked.
    struct MainFormData {
        // Once present is set and the reading succeeded, this is a JSON object that the form
        // store's check has accepted.
        Json data;
        bool isSubmit { false };
        // Tells a form sent with no values from no form at all: an empty object is still saved, a
        // missing form leaves the existing record alone.
        bool present { false };
    };

    // Reads the "jsonForms" of a request: at most one entry, for the main form, whose form data the
    // form store would keep (checked, not yet saved), so that an action changes nothing when any part
    // of it is refused.
    std::optional<std::string> readJsonForms(const Json& instance, Json& tpl, const Json& jsonForms, MainFormData& form)
    {
        // Works for a new instance as well as a stored one. The record id is empty for an instance
        // without a record, and the check then judges the data as a new record.
        std::string mainTplId = textOf(mainFormOf(tpl), "ObjTplId");
        for (auto& entry : jsonForms) {
            if (!entry.is_object())
                return "参数 jsonForms 格式不正确";
            std::string formTplId = textOf(entry, "formTplId");
            if (formTplId != mainTplId)
                return "表单 " + formTplId + " 不是流程的主表单";
            if (form.present)
                return "参数 jsonForms 重复了主表单";
            // "JsonFormData" is itself a JSON text inside the JSON entry, so it is parsed a second
            // time. An entry without it counts as an empty form.
            std::string data = entry.contains("JsonFormData") ? text(entry["JsonFormData"]) : "{}";
            form.data = envelope::parseJson(data);
            if (form.data.is_discarded() || !form.data.is_object())
                return "参数 JsonFormData 格式不正确";
            form.isSubmit = textOf(entry, "isSubmit") == "true";
            form.present = true;
            if (auto refusal = tenant.forms->check(formTplId, textOf(instance, "formRecordId"), form.data))
                return "主表单保存失败：" + *refusal;
        }
        // Needed even when the request carries no form: applyMainForm() makes an empty record for
        // an instance that has none, and that takes a template.
        if (textOf(instance, "formRecordId").empty() && !tenant.forms->formTemplate(mainTplId))
            return "主表单保存失败：表单模板不存在";
        return std::nullopt;
    }

    // Saves the checked main form data into the instance's main form record, or makes the record.
    void applyMainForm(Json& instance, Json& tpl, const MainFormData& form, const std::string& login)
    {
        std::string mainTplId = textOf(mainFormOf(tpl), "ObjTplId");
        // Relies on readJsonForms() having accepted the data. What the store refuses must be found
        // there, because by now the instance is already being changed.
        if (form.present) {
            if (auto saved = saveForm(mainTplId, textOf(instance, "formRecordId"), form.data, form.isSubmit, instance, login))
                instance["formRecordId"] = *saved;
            // A non-empty text under "Title" in the form renames the instance. A "title" field of
            // the request is applied later by save() and act(), and so wins over it.
            if (form.data.contains("Title") && form.data["Title"].is_string() && !form.data["Title"].get<std::string>().empty())
                instance["title"] = form.data["Title"];
        }
        // An instance saved without form data still gets a record here, so that later steps have
        // one to show and change.
        if (textOf(instance, "formRecordId").empty()) {
            if (auto saved = saveForm(mainTplId, "", Json::object(), false, instance, login))
                instance["formRecordId"] = *saved;
        }
    }

    // Why what "wfDataObjectInstance" says cannot be kept, if it cannot.
    static std::optional<std::string> refusedDataObjects(const Json& entries)
    {
        // Runs before any change is made, so that one bad entry refuses the whole request and the
        // good ones are not kept half-way.
        for (auto& entry : entries) {
            if (!entry.is_object())
                return "参数 wfDataObjectInstance 格式不正确";
            if (textOf(entry, "WFDataTplId").empty())
                return "参数 wfDataObjectInstance 缺少 WFDataTplId";
        }
        return std::nullopt;
    }

    // Keeps what "wfDataObjectInstance" says of the other data objects: picked records and report
    // queries. The entries were checked (refusedDataObjects).
    void applyDataObjects(Json& instance, const Json& entries)
    {
        for (auto& entry : entries) {
            if (!entry.is_object())
                continue;
            std::string dataTplId = textOf(entry, "WFDataTplId");
            // Entries without "Action" leave the stored object as it is. The main form's entry is
            // passed over because its data travels in "jsonForms" and is saved by applyMainForm().
            if (dataTplId.empty() || !entry.contains("Action") || dataTplId == textOf(instance, "mainDataTplId"))
                continue;
            Json& objects = instance["objects"];
            Json& object = objects[dataTplId];
            // The look-up above has made a null under a new id; it becomes an object before fields
            // are set. An object kept from an earlier save is extended, not replaced.
            if (!object.is_object())
                object = Json::object();
            std::string record = textOf(entry, "ObjDataInstanceId");
            // An empty record id keeps the record that was picked before.
            if (!record.empty())
                object["ObjDataInstanceId"] = record;
            if (entry.contains("ObjName"))
                object["ObjName"] = entry["ObjName"];
            // The spelling matters: "ReportData" is stored as sent, while "reportData" alone sets
            // the stored query to the empty text.
            if (entry.contains("ReportData"))
                object["ReportData"] = entry["ReportData"];
            else if (entry.contains("reportData"))
                object["ReportData"] = "";
        }
    }

    // Next actors chosen on the action sheet: positions (6) and the positions of roles (7).
    std::optional<Json> chosenActors(const Json& actorList)
    {
        // An empty list is a valid answer and means that nobody was chosen, so moveOn() takes the
        // node's own actors. No answer at all means that the list is wrong.
        Json positions = Json::array();
        for (auto& actor : actorList) {
            if (!actor.is_object())
                return std::nullopt;
            std::string id = text(actor.value("CompositeId", Json()));
            // The type may come as the number 6 or as the text "6". Anything else becomes 0, which
            // matches neither kind below and so refuses the list.
            int type = actor.value("ActorType", Json(0)).is_number() ? actor.value("ActorType", 0) : wholeNumber(text(actor.value("ActorType", Json()))).value_or(0);
            if (type == 6 && position(id)) {
                positions.push_back(id);
            } else if (type == 7 && role(id)) {
                for (auto& held : (*role(id))["positions"])
                    positions.push_back(held);
            } else {
                // One unknown type, position or role refuses the whole list. Leaving the entry out
                // instead would send the instance to fewer people than the sender chose.
                return std::nullopt;
            }
        }
        return positions;
    }

    void recordStep(Json& instance, const std::string& nodeId, const std::string& login, int code, const std::string& memo)
    {
        // The order of the steps carries meaning: listItem() and a recall read the last ones, and
        // a reject looks for the latest actor of a node. The node must be the one where the action
        // took place, not the one it leads to.
        instance["steps"].push_back({ { "nodeId", nodeId }, { "actor", login }, { "result", code }, { "memo", memo }, { "time", now() } });
    }

    // Moves the instance to the node after `from` with the given actors, or completes it at the end.
    std::optional<std::string> moveOn(Json& instance, Json& tpl, const std::string& from, const Json& chosen)
    {
        Json* next = successor(tpl, from);
        // save(), act() and planSplit() ask for the successor before they change anything, and so
        // do not look at this method's answer. A new caller has to do the same or test the answer.
        if (!next)
            return "流程模板缺少后续节点";
        instance["currentNodeId"] = (*next)["Id"];
        if (textOf(*next, "nodeType") == "end") {
            // The end node has no actors to wait for. With the list empty, syncTodos() removes the
            // row from everyone's to-do list.
            instance["status"] = static_cast<int>(Status::Completed);
            instance["actors"] = Json::array();
            remind(textOf(instance, "creator"), "您发起的[" + textOf(instance, "title") + "]已审批完成。");
            return std::nullopt;
        }
        instance["status"] = static_cast<int>(Status::Running);
        // Positions picked by the sender replace the node's own actors; they are not added to
        // them. An empty choice falls back to the definition.
        instance["actors"] = chosen.empty() ? defaultActors(*next) : chosen;
        return std::nullopt;
    }

    // Load.

    // The login of the user with a display name, or the empty text.
    std::string loginNamed(const std::string& name)
    {
        for (auto& user : *tenant.users) {
            if (textOf(user, "Name") == name && !user.value("ForExperience", false))
                return textOf(user, "LoginName");
        }
        return {};
    }

    Json* nodeOfType(Json& tpl, const std::string& type)
    {
        for (auto& node : tpl["nodes"]) {
            if (textOf(node, "nodeType") == type)
                return &node;
        }
        return nullptr;
    }

    // The node a to-do row names: its name is the node's name without the braced approval label.
    Json* nodeNamed(Json& tpl, const std::string& name)
    {
        for (auto& node : tpl["nodes"]) {
            std::string own = textOf(node, "name");
            // A name such as "复核{通过}" is compared as "复核". Without a brace find() answers npos and
            // substr() takes the whole name.
            if (own.substr(0, own.find('{')) == name)
                return &node;
        }
        return nullptr;
    }

    // The to-do rows of todos.json that stand for no instance become instances of their template, so
    // that every row a user sees opens: at the node the row names (the first approval node when the
    // template has no such node, the end for a completed one, the start for a draft), waiting for the
    // row's owner while it runs or is suspended, with the creator's start as its first step. The row
    // keeps its place in the owner's list. Rows whose template the engine does not run stay as they are.
    std::vector<std::pair<std::string, std::string>> adoptTodos()
    {
        // Pairs of instance id and list owner, from which publish() tells adopted instances from
        // loaded ones and finds the row to refresh.
        std::vector<std::pair<std::string, std::string>> adopted;
        for (auto& [owner, rows] : tenant.todos->items()) {
            for (auto& row : rows) {
                std::string id = textOf(row, "Id");
                Json* tpl = findTemplate(textOf(row, "WFTplId"));
                // Rows of instances that exist already are passed over. If two lists hold the same
                // id, the first list met makes the instance and the second finds it there.
                if (id.empty() || instance(id) || !tpl)
                    continue;
                int status = row.value("status", static_cast<int>(Status::Running));
                Json* at = nullptr;
                if (status == static_cast<int>(Status::Completed))
                    at = nodeOfType(*tpl, "end");
                else if (status == static_cast<int>(Status::Created))
                    at = startNode(*tpl);
                else {
                    // Running, suspended and terminated rows arrive here. A name that belongs to a
                    // start or end node is not accepted either, since the instance must stand
                    // where someone can approve.
                    at = nodeNamed(*tpl, textOf(row, "currentNodeName"));
                    if (!at || textOf(*at, "nodeType") != "approval")
                        at = nodeOfType(*tpl, "approval");
                }
                // Asked for in every case, even for drafts: a template without an approval node
                // adopts no rows.
                Json* first = nodeOfType(*tpl, "approval");
                if (!at || !first)
                    continue;
                // A draft waits for its creator, so a draft in someone's list is theirs.
                std::string creator = status == static_cast<int>(Status::Created) ? owner : loginNamed(textOf(row, "creatorName"));
                // The row gives the creator by display name. If no user bears it, the instance
                // goes to the owner of the list, so that it has a creator who exists.
                if (creator.empty())
                    creator = owner;
                std::string created = textOf(row, "CreateTime");
                Json steps = Json::array({ Json { { "nodeId", textOf(*startNode(*tpl), "Id") }, { "actor", creator }, { "result", 101 }, { "memo", "" }, { "time", created } } });
                bool running = status == static_cast<int>(Status::Running) || status == static_cast<int>(Status::Suspended);
                // Only for ended instances that someone else started. The extra step makes the
                // owner take part in it, because takesPart() would otherwise hide the instance
                // from that user's lists.
                if (!running && status != static_cast<int>(Status::Created) && creator != owner) {
                    // An ended instance shows in the owner's list because the owner acted on it.
                    int result = status == static_cast<int>(Status::Completed) ? 1 : 12;
                    steps.push_back({ { "nodeId", textOf(*first, "Id") }, { "actor", owner }, { "result", result }, { "memo", "" }, { "time", created } });
                }
                // The instance waits for the owner's current position, not for the owner by name,
                // so others who hold the position can act on it too.
                Json actors = running ? Json::array({ currentPosition(owner) }) : Json::array();
                // "form" is a passing value: publish() turns it into a record in the form store
                // and erases it.
                instances.push_back({ { "Id", id }, { "WFTplId", (*tpl)["Id"] }, { "title", row.value("title", Json("")) }, { "creator", creator },
                    { "createTime", created }, { "status", status }, { "currentNodeId", textOf(*at, "Id") }, { "actors", actors },
                    { "isImportant", row.value("isImportant", false) }, { "isUrgent", row.value("isUrgent", false) },
                    { "form", { { "Title", row.value("title", Json("")) } } }, { "steps", steps } });
                adopted.emplace_back(id, owner);
            }
        }
        return adopted;
    }

    void publish()
    {
        // Comes first, so that the loop below makes form records for the adopted instances as well
        // as for the loaded ones.
        auto adopted = adoptTodos();
        for (auto& instance : instances) {
            Json& tpl = *findTemplate(textOf(instance, "WFTplId"));
            // Kept on the instance so that applyDataObjects() can recognise the main form's entry
            // without the template.
            instance["mainDataTplId"] = mainFormOf(tpl)["Id"];
            std::string formTplId = textOf(mainFormOf(tpl), "ObjTplId");
            // The main form's record keeps the instance's own id, under which attachments.json
            // files the instance's attachments, so its form shows them. It was made with the
            // instance, by its creator.
            FormStore::Saver saver = saverOf(textOf(instance, "creator"));
            // Backdates the record to the instance's start; without a creation time the saver's
            // own time stays.
            if (!textOf(instance, "createTime").empty())
                saver.time = textOf(instance, "createTime");
            // Status 4 is a draft, whose form is stored as not submitted; the forms of all other
            // instances count as submitted.
            if (auto saved = tenant.forms->saveNew(formTplId, textOf(instance, "Id"), formDataForStore(formTplId, instance.value("form", Json::object())),
                    statusOf(instance) != 4, saver))
                instance["formRecordId"] = *saved;
            instance.erase("form");
            // dataInstances() and applyDataObjects() look up ids in "objects", so it must be an
            // object before the first request.
            if (!instance.contains("objects"))
                instance["objects"] = Json::object();
            std::string id = textOf(instance, "Id");
            auto from = std::find_if(adopted.begin(), adopted.end(), [&](const auto& entry) { return entry.first == id; });
            // Instances from the file get fresh rows but raise no unread count, since nothing has
            // happened to them. Each goes to the top, so the later ones in the file stand above
            // the earlier.
            if (from == adopted.end()) {
                syncTodos(instance, false);
                continue;
            }
            for (auto& row : todosOf(from->second)) {
                if (textOf(row, "Id") != id)
                    continue;
                // The row's time as the list showed it stays; its comment counts are the thread's,
                // written when the list is answered.
                Json item = listItem(instance, from->second);
                // "CreateTime" of the old row and "createTime" of the list item are different
                // keys. The first is carried over by hand, as listItem() knows only the second.
                if (row.contains("CreateTime"))
                    item["CreateTime"] = row["CreateTime"];
                row = std::move(item);
            }
        }
    }

    // Answers.

    Json organisationPositions(const Json& ids)
    {
        Json list = Json::array();
        for (auto& id : ids) {
            Json* found = position(text(id));
            // An id that the organisation does not know is left out of the answer and not
            // reported.
            if (!found)
                continue;
            auto people = holders(text(id));
            list.push_back({ { "Id", (*found)["Id"] }, { "ouId", (*found)["ouId"] }, { "rankName", (*found)["rankName"] }, { "text", (*found)["text"] },
                { "userName", people.empty() ? Json(nullptr) : Json(displayName(people.front())) }, { "isOU", false } });
        }
        return list;
    }

    Json organisationUnits(const Json& units)
    {
        Json list = Json::array();
        for (auto& unit : units) {
            // Calls itself for the children, so the answer has the same depth as the tree; a unit
            // without "children" passes an empty array and ends the descent.
            list.push_back({ { "Id", unit["Id"] }, { "ouId", unit["Id"] }, { "rankName", nullptr }, { "text", unit["text"] }, { "userName", nullptr },
                { "isOU", true }, { "positions", organisationPositions(unit.value("positions", Json::array())) },
                { "children", organisationUnits(unit.value("children", Json::array())) } });
        }
        return list;
    }

    Json allRoles()
    {
        Json list = Json::array();
        for (auto& role : organisation["roles"]) {
            Json children = Json::array();
            for (auto& id : role["positions"]) {
                Json* found = position(text(id));
                if (!found)
                    continue;
                auto people = holders(text(id));
                Json* unit = nullptr;
                std::string unitName;
                // Looks through the direct children of the first top unit alone. A position of the
                // unit "Sales" with the text "Clerk" is shown as "Sales-Clerk"; a position of any
                // other unit keeps its bare text.
                for (auto& candidate : organisation["units"][0]["children"]) {
                    if (textOf(candidate, "Id") == textOf(*found, "ouId"))
                        unit = &candidate;
                }
                if (unit)
                    unitName = textOf(*unit, "text") + "-";
                children.push_back({ { "Id", (*found)["Id"] }, { "rolesId", role["Id"] }, { "OUId", (*found)["ouId"] }, { "name", unitName + textOf(*found, "text") },
                    { "rankName", (*found)["rankName"] }, { "userName", people.empty() ? Json(nullptr) : Json(displayName(people.front())) } });
            }
            list.push_back({ { "Id", role["Id"] }, { "rolesId", role["Id"] }, { "OUId", nullptr }, { "name", role["name"] }, { "rankName", nullptr },
                { "userName", nullptr }, { "children", children } });
        }
        return list;
    }

    // The template with its data objects (rights per node on the main form) and its graph for the
    // flow chart page: nodes with their state in the instance, and the transitions as edges.
    Json templateAnswer(Json& tpl, Json* instance)
    {
        Json dataObjects = Json::array();
        std::string mainId = textOf(mainFormOf(tpl), "Id");
        for (auto& object : tpl["dataObjects"]) {
            Json nodeList = Json::array();
            // Only the main form lists rights per node; the other data objects answer an empty
            // "NodeList".
            if (textOf(object, "Id") == mainId) {
                for (auto& node : tpl["nodes"]) {
                    if (textOf(node, "nodeType") == "end")
                        continue;
                    // A node that says nothing about rights can be read and nothing more: R
                    // defaults to 1, the others to 0.
                    Json rights = node.value("rights", Json::object());
                    Json entry = { { "C", rights.value("C", 0) }, { "R", rights.value("R", 1) }, { "U", rights.value("U", 0) }, { "D", rights.value("D", 0) },
                        { "SU", rights.value("SU", 0) }, { "control", rights.value("control", 0) }, { "veto", rights.value("veto", 0) }, { "action", "" },
                        { "Id2", node["Id"] }, { "nodeId", node["Id"] }, { "nodeName", node["name"] }, { "dataObjectId", object["Id"] } };
                    nodeList.push_back(entry);
                }
            }
            dataObjects.push_back({ { "Id", object["Id"] }, { "ObjName", object["ObjName"] }, { "ObjTplId", object["ObjTplId"] }, { "ObjType", object["objType"] },
                { "MustBeNew", object.value("mustBeNew", false) }, { "NodeList", nodeList } });
        }
        // The nodes where a step was taken, for the flow chart. The set stays empty when the
        // template is asked for without an instance.
        std::set<std::string> passed;
        if (instance) {
            for (auto& step : (*instance)["steps"])
                passed.insert(textOf(step, "nodeId"));
        }
        std::string currentId = instance ? textOf(*instance, "currentNodeId") : std::string();
        Json nodes = Json::array();
        Json chartNodes = Json::array();
        for (auto& node : tpl["nodes"]) {
            std::string id = textOf(node, "Id");
            std::string kind = textOf(node, "nodeType");
            // "current" is tested first: a node to which the instance was sent back has steps
            // already, but must show as the current one. Without an instance no id matches and the
            // nodes show as waiting.
            std::string state = id == currentId ? "current" : passed.count(id) ? "passed" : "waiting";
            Json actorNames = Json::array();
            // These are the people the template provides for the node, not those whom a sender may
            // have chosen for this instance.
            for (auto& login : loginsOf(defaultActors(node)))
                actorNames.push_back(displayName(login));
            nodes.push_back({ { "Id", node["Id"] }, { "Id2", node["Id"] }, { "name", node["name"] }, { "nodeType", kind }, { "isStartNode", kind == "start" },
                { "isEndNode", kind == "end" }, { "approveText", node.value("approveText", "") }, { "rejectText", node.value("rejectText", "") },
                { "canSplitFormData", node.value("canSplitFormData", false) }, { "WFNodeActors", actorNames }, { "WFTplId", tpl["Id"] } });
            chartNodes.push_back({ { "id", node["Id"] }, { "name", node["name"] }, { "type", kind }, { "state", state }, { "actors", actorNames } });
        }
        Json edges = Json::array();
        for (auto& transition : tpl["transitions"])
            edges.push_back({ { "from", transition[0] }, { "to", transition[1] } });
        return { { "Id", tpl["Id"] }, { "name", tpl["name"] }, { "WorkflowType", 1 }, { "Creator", "admin" }, { "CreateTime", "2026/10/01 08:00:00" },
            { "CreatorName", "系统管理员" }, { "WFDataObjects", dataObjects }, { "WFNodes", nodes },
            { "chart", { { "currentNodeId", currentId }, { "nodes", chartNodes }, { "edges", edges } } } };
    }

    Json dataInstances(Json& tpl, Json* instance, const std::string& login)
    {
        Json rows = Json::array();
        std::string instanceId = instance ? textOf(*instance, "Id") : std::string();
        // Without an instance the answer describes one about to be created, which will stand at
        // the start node.
        std::string currentId = instance ? textOf(*instance, "currentNodeId") : textOf(*startNode(tpl), "Id");
        Json* current = node(tpl, currentId);
        // The main form's "U" is what a change of it is refused by (a new instance's, the start's).
        bool mayUpdate = instance ? !refusedFormChange(tpl, *instance, login) : current && grantsUpdate(*current);
        std::string mainId = textOf(mainFormOf(tpl), "Id");
        for (auto& object : tpl["dataObjects"]) {
            std::string dataTplId = textOf(object, "Id");
            bool isMain = dataTplId == mainId;
            Json stored = instance && (*instance)["objects"].contains(dataTplId) ? (*instance)["objects"][dataTplId] : Json::object();
            // The main form's record is kept on the instance itself, the records of the other
            // objects under their id in "objects". An object without a record answers null and the
            // action "create".
            std::string record = isMain && instance ? textOf(*instance, "formRecordId") : textOf(stored, "ObjDataInstanceId");
            int objType = object.value("objType", 1);
            rows.push_back({ { "Id", instance ? instanceId + "-" + dataTplId : std::string() }, { "WFInstanceId", instanceId }, { "WFDataTplId", dataTplId },
                { "DataInstanceId", instance ? instanceId + "-" + dataTplId : std::string() }, { "ObjType", objType }, { "MustBeNew", isMain },
                { "ObjTplId", object["ObjTplId"] }, { "ObjTplName", object["ObjName"] },
                { "ObjDataInstanceId", record.empty() ? Json(nullptr) : Json(record) },
                { "ObjName", isMain && instance ? (*instance)["title"] : stored.value("ObjName", Json(nullptr)) },
                { "ReportData", stored.value("ReportData", "") }, { "FormU", mayUpdate }, { "R", true }, { "U", mayUpdate }, { "SU", false },
                { "Action", record.empty() ? "create" : "update" } });
        }
        return rows;
    }

    Json history(Json& tpl, const Json& instance)
    {
        Json rows = Json::array();
        for (auto& step : instance["steps"]) {
            // A step whose node the template does not have still appears, with an empty name. The
            // rows stand in the order of the steps, oldest first.
            Json* stepNode = node(tpl, textOf(step, "nodeId"));
            rows.push_back({ { "NodeId", step["nodeId"] }, { "NodeName", stepNode ? (*stepNode)["name"] : Json("") }, { "ActorName", displayName(textOf(step, "actor")) },
                { "ActionMemo", step["memo"] }, { "ActionResult", step["result"] }, { "ActionTime", step["time"] } });
        }
        return rows;
    }

    // Whether the instance matches one list condition {"id", "value1", "value2"}.
    bool matches(Json& instance, const Json& condition, const std::string& login)
    {
        std::string id = text(condition.value("id", Json()));
        std::string value1 = text(condition.value("value1", Json()));
        std::string value2 = text(condition.value("value2", Json()));
        // The value "所有" switches a condition off, whichever field it is for, so it is tested
        // before the id.
        if (value1 == "所有")
            return true;
        auto contains = [](const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; };
        // Both ends are whole days and belong to the range; an empty end is open. From
        // "2026-12-01" with no second value, "2026/12/12 09:00:00" matches, because "2026-12-12"
        // is not less than the first day.
        auto inRange = [&](const std::string& time) {
            std::string day = dayOf(time);
            return (value1.empty() || day >= dayOf(value1)) && (value2.empty() || day <= dayOf(value2));
        };
        if (id == "title")
            return contains(textOf(instance, "title"), value1);
        // Part of the display name is enough, while the log-on name must match in full.
        if (id == "creator")
            return contains(displayName(textOf(instance, "creator")), value1) || textOf(instance, "creator") == value1;
        if (id == "createTime")
            return inRange(textOf(instance, "createTime"));
        if (id == "status") {
            // A value that is not a number matches no instance at all, unlike an unknown field,
            // which matches them all.
            auto code = wholeNumber(value1);
            return code && statusOf(instance) == *code;
        }
        if (id == "nodeId")
            return textOf(instance, "currentNodeId") == value1;
        if (id == "operator" || id == "operatorTime") {
            // One fitting step is enough. An operator and an operator time are separate
            // conditions, so they may be met by two different steps.
            for (auto& step : instance["steps"]) {
                if (id == "operator" && contains(displayName(textOf(step, "actor")), value1))
                    return true;
                if (id == "operatorTime" && inRange(textOf(step, "time")))
                    return true;
            }
            return false;
        }
        // Only "1" asks for marked instances. Any other value, even an empty one, asks for those
        // that are not marked.
        if (id == "isImportant" || id == "isUrgent")
            return instance.value(id, false) == (value1 == "1");
        if (id == "iStart")
            return textOf(instance, "creator") == login;
        // The user's own instances do not count as handled, even where the user also acted on
        // them, so that "iStart" and "iHandled" never name the same instance.
        if (id == "iHandled") {
            for (auto& step : instance["steps"]) {
                if (textOf(step, "actor") == login && textOf(instance, "creator") != login)
                    return true;
            }
            return false;
        }
        // A condition the engine does not know narrows nothing, as the server ignores unknown fields.
        return true;
    }

    Answer list(const Fields& fields, const std::string& login)
    {
        std::string tplId = field(fields, "wfTplId").value_or("");
        Json* tpl = findTemplate(tplId);
        if (!tpl)
            return failure("流程模板不存在");
        Json conditions = Json::array();
        std::string queryKey = field(fields, "queryKey").value_or("");
        if (!queryKey.empty()) {
            conditions = envelope::parseJson(queryKey);
            if (conditions.is_discarded() || !conditions.is_array())
                return failure("查询条件格式不正确");
        }
        std::vector<Json*> found;
        for (auto& instance : instances) {
            // Decides who sees what: an instance in which the user takes no part stays out of the
            // rows and out of the total, whatever the conditions say.
            if (textOf(instance, "WFTplId") != tplId || !takesPart(instance, login))
                continue;
            bool ok = true;
            for (auto& condition : conditions) {
                // All conditions must hold. One that is not an object fits nothing, so it empties
                // the list.
                if (!condition.is_object() || !matches(instance, condition, login))
                    ok = false;
            }
            if (ok)
                found.push_back(&instance);
        }
        bool ascending = field(fields, "dir").value_or("DESC") == "ASC";
        // Instances made in the same second stand in the order they were made, newest first in a
        // newest-first list; a new instance is added last to the engine's instances.
        std::sort(found.begin(), found.end(), [&](Json* a, Json* b) {
            // The times are compared as texts, which gives the order in time as long as they share
            // the layout with year first and leading zeros.
            std::string left = textOf(*a, "createTime");
            std::string right = textOf(*b, "createTime");
            if (left != right)
                return ascending ? left < right : left > right;
            // Both pointers lead into the same array, so the lower address is the instance that
            // was added earlier. This holds because the array does not change while the list is
            // made.
            return ascending ? a < b : a > b;
        });
        size_t start = 0;
        size_t limit = found.size();
        if (auto text = field(fields, "start"); text && !text->empty()) {
            auto number = wholeNumber(*text);
            if (!number || *number < 0)
                return failure("参数 start 无效：" + *text);
            start = static_cast<size_t>(*number);
        }
        if (auto text = field(fields, "limit"); text && !text->empty()) {
            auto number = wholeNumber(*text);
            if (!number || *number < 0)
                return failure("参数 limit 无效：" + *text);
            limit = static_cast<size_t>(*number);
        }
        Json rows = Json::array();
        // With 25 matches, start 20 and limit 10, the rows are 20 to 24 while "total" says 25. A
        // start beyond the end gives an empty page and no error.
        for (size_t i = start; i < found.size() && i < start + limit; ++i) {
            rows.push_back(listItem(*found[i], login));
            if (tenant.markComments)
                tenant.markComments(rows.back(), login);
        }
        // The template's rights, which the list offers its create and delete by, are the ones
        // "getRoleAction" answers.
        Json dto = { { "success", true }, { "message", "" }, { "data", rows }, { "total", found.size() },
            { "roleAction", tenant.rights ? tenant.rights(tplId) : Json::object() } };
        return envelope::jsonAnswer({ { "dto", dto } });
    }

    // Makes a new draft when no instance is named, or changes one that its creator has at the
    // start node; "isSubmit" then sends it on its way in the same call.
    Answer save(const Fields& fields, const std::string& login)
    {
        Json* tpl = findTemplate(field(fields, "wfTplId").value_or(""));
        if (!tpl)
            return failure("流程模板不存在");
        auto dataObjects = jsonParameter(fields, "wfDataObjectInstance", true);
        if (!dataObjects)
            return failure("参数 wfDataObjectInstance 格式不正确");
        auto jsonForms = jsonParameter(fields, "jsonForms", true);
        if (!jsonForms)
            return failure("参数 jsonForms 格式不正确");
        std::string instanceId = field(fields, "wfInstanceId").value_or("");
        Json* instance = nullptr;
        Json fresh;
        if (instanceId.empty()) {
            // Built beside the instances and added to them once all checks have passed, so a
            // refused save leaves no half-made draft behind. The creator's position is entered as
            // actor at once.
            fresh = { { "Id", newId("wfi-new") }, { "WFTplId", (*tpl)["Id"] }, { "title", "" }, { "creator", login }, { "createTime", now() },
                { "status", static_cast<int>(Status::Created) }, { "currentNodeId", (*startNode(*tpl))["Id"] }, { "actors", Json::array({ currentPosition(login) }) },
                { "steps", Json::array() }, { "objects", Json::object() }, { "mainDataTplId", mainFormOf(*tpl)["Id"] } };
            instance = &fresh;
        } else {
            instance = this->instance(instanceId);
            // An instance of another template is answered as if it did not exist, so the nodes
            // looked up below belong to the right template.
            if (!instance || textOf(*instance, "WFTplId") != textOf(*tpl, "Id"))
                return failure("流程实例不存在");
            if (textOf(*instance, "creator") != login)
                return failure("只能保存自己发起的流程：" + textOf(*instance, "title"));
            if (!isAtStart(*tpl, *instance))
                return failure("流程已提交，不能再保存");
            // 4 is a draft, 5 a running instance that came back to the start by a reject or
            // recall. A suspended one is refused here even though it stands at the start.
            if (statusOf(*instance) != 4 && statusOf(*instance) != 5)
                return failure("流程已结束");
            // A save without form data may still change the title, the marks and the other data
            // objects, even if the node does not allow changes of the form.
            if (!jsonForms->empty()) {
                if (auto refusal = refusedFormChange(*tpl, *instance, login))
                    return failure(*refusal);
            }
        }
        // Every part of the save is read and checked before anything changes.
        MainFormData form;
        if (auto error = readJsonForms(*instance, *tpl, *jsonForms, form))
            return failure(*error);
        if (auto error = refusedDataObjects(*dataObjects))
            return failure(*error);
        bool isSubmit = field(fields, "isSubmit").value_or("false") == "true";
        // Asked now because moveOn() runs after the form has been stored, when a refusal could no
        // longer undo anything.
        if (isSubmit && !successor(*tpl, textOf(*instance, "currentNodeId")))
            return failure("流程模板缺少后续节点");

        applyMainForm(*instance, *tpl, form, login);
        applyDataObjects(*instance, *dataObjects);
        std::string title = field(fields, "title").value_or("");
        if (!title.empty())
            (*instance)["title"] = title;
        (*instance)["isImportant"] = field(fields, "isImportant").value_or("false") == "true";
        (*instance)["isUrgent"] = field(fields, "isUrgent").value_or("false") == "true";
        if (instanceId.empty()) {
            // The array holds a copy, so the pointer is turned to that copy. Changes made to the
            // local draft after this would be lost.
            instances.push_back(fresh);
            instance = &instances.back();
        }
        if (isSubmit) {
            // The node is noted before the move, since the step belongs to the node that is left.
            std::string startId = textOf(*instance, "currentNodeId");
            recordStep(*instance, startId, login, static_cast<int>(Code::Submit), "");
            // With no chosen actors the next node's own definition says who receives the instance.
            moveOn(*instance, *tpl, startId, Json::array());
        }
        syncTodos(*instance);
        return success({ { "wFInstanceId", (*instance)["Id"] } });
    }

    // Carries out one decision on an instance: it reads the request, checks state and rights for
    // the code, checks the form and the plan, and only then changes something. isSplit takes the
    // chosen lines out into an instance of their own.
    Answer act(const Fields& fields, const std::string& login, bool isSplit)
    {
        Json* tpl = findTemplate(field(fields, "wfTplId").value_or(""));
        if (!tpl)
            return failure("流程模板不存在");
        Json* instance = this->instance(field(fields, "wfInstanceId").value_or(""));
        if (!instance || textOf(*instance, "WFTplId") != textOf(*tpl, "Id"))
            return failure("流程实例不存在");
        auto code = wholeNumber(field(fields, "actionResult").value_or(""));
        if (!code)
            return failure("未知的操作类型：" + field(fields, "actionResult").value_or(""));
        if (isSplit && *code != static_cast<int>(Code::Approve))
            return failure("分拆审批只能同意");
        auto dataObjects = jsonParameter(fields, "wfDataObjectInstance", true);
        if (!dataObjects)
            return failure("参数 wfDataObjectInstance 格式不正确");
        auto jsonForms = jsonParameter(fields, "jsonForms", true);
        if (!jsonForms)
            return failure("参数 jsonForms 格式不正确");
        auto actorList = jsonParameter(fields, "actorList", true);
        // A malformed list and a list with an unknown actor both end up as no answer, and share
        // the refusal below.
        std::optional<Json> chosen = actorList ? chosenActors(*actorList) : std::nullopt;
        if (!chosen)
            return failure("参数 actorList 格式不正确");
        // An ordinary action gets an empty object in place of split data, so that the test below
        // refuses it for nothing it did not send.
        std::optional<Json> splitData = isSplit ? jsonParameter(fields, "splitFormData", false) : Json::object();
        if (!splitData)
            return failure("参数 splitFormData 格式不正确");

        std::string nodeId = field(fields, "nodeId").value_or("");
        std::string currentId = textOf(*instance, "currentNodeId");
        int status = statusOf(*instance);
        // 1 is completed and 3 terminated. Suspended instances go on, because they can still be
        // resumed or terminated.
        if (status == 1 || status == 3)
            return failure("流程已结束");
        // The client says at which node it saw the instance. If two actors open the same step and
        // the first approves, the second one's node no longer matches, and the approval is not
        // counted for the next node.
        if (nodeId != currentId)
            return failure("流程已不在该节点，请刷新后再试");
        Json* current = node(*tpl, currentId);
        bool isActor = holdsAny(login, (*instance)["actors"]);
        bool isCreator = textOf(*instance, "creator") == login;
        // The template's rights, as the list and "getRoleAction" answer them, give control and veto
        // beside the node's own: what the answers grant, the action allows.
        Json rights = tenant.rights ? tenant.rights(textOf(*tpl, "Id")) : Json::object();
        // Reads a right as grantsUpdate() does: a number other than 0 or true grants it, a missing
        // right or a text does not.
        auto granted = [&rights](const char* name) {
            auto found = rights.find(name);
            return found != rights.end() && ((found->is_number() && found->get<double>() != 0) || (found->is_boolean() && found->get<bool>()));
        };
        // Only on an instance the user sees: one the user's lists hold.
        bool sees = takesPart(*instance, login);
        bool vetoGranted = sees && granted("veto");
        bool controlGranted = sees && granted("control");
        std::string memo = field(fields, "actionMemo").value_or("");
        // Read before the form or the request can rename the instance, so the reminders of a
        // reject, veto or termination name the title the creator knows.
        std::string title = textOf(*instance, "title");

        switch (static_cast<Code>(*code)) {
        case Code::Approve:
        case Code::Reject:
        case Code::Veto: {
            if (status == static_cast<int>(Status::Created))
                return failure("流程尚未提交");
            if (status != static_cast<int>(Status::Running))
                return failure("流程已挂起");
            // The template's veto right lets a user who is not an actor stop the instance, so the
            // break passes over the actor's checks. At the start node it gives nothing, and the
            // next test refuses the veto.
            if (static_cast<Code>(*code) == Code::Veto && vetoGranted && !isAtStart(*tpl, *instance))
                break;
            // Nothing can be approved or rejected at the start node; from there an instance is
            // sent on through save() with "isSubmit".
            if (!isActor || isAtStart(*tpl, *instance))
                return failure("您不是当前节点的执行者");
            if (static_cast<Code>(*code) == Code::Veto && !current->value("veto", false))
                return failure("当前节点不能否决");
            if (static_cast<Code>(*code) == Code::Approve && current->value("forceChooseNextNodeActors", false) && chosen->empty())
                return failure("请指定下一节点执行者");
            break;
        }
        case Code::Recall: {
            if (status != static_cast<int>(Status::Running) || (*instance)["steps"].empty())
                return failure("流程不能撤回");
            const Json& last = (*instance)["steps"].back();
            // Only the one who took the last step can recall, and only if that step moved the
            // instance. After a suspend and a resume, the last step names the current node, so a
            // recall is refused.
            if (textOf(last, "actor") != login || textOf(last, "nodeId") == currentId)
                return failure("只有发送人可以撤回");
            break;
        }
        case Code::Resume:
        case Code::Suspend:
        case Code::Terminate:
            // Three kinds of user pass: one with the template's control right, the creator, and an
            // actor whose node has "control". Terminate has no test of the state below, so it also
            // works on a draft or a suspended instance.
            if (!controlGranted && (!(isActor || isCreator) || (!current->value("control", false) && !isCreator)))
                return failure("您没有控制流程的权限");
            if (static_cast<Code>(*code) == Code::Resume && status != static_cast<int>(Status::Suspended))
                return failure("流程没有挂起");
            if (static_cast<Code>(*code) == Code::Suspend && status != static_cast<int>(Status::Running))
                return failure("流程没有运行");
            break;
        default:
            return failure("未知的操作类型：" + std::to_string(*code));
        }
        // The main form changes by the one whose step it is: a sender who recalls the instance, or
        // its creator who controls it, sends no change of it.
        if (!jsonForms->empty() && !isActor)
            return failure("您不是当前节点的执行者，不能修改表单");
        if (!jsonForms->empty()) {
            // Tests the state and the node's rights in addition to the actor: someone who resumes
            // a suspended instance cannot send a form change along with it.
            if (auto refusal = refusedFormChange(*tpl, *instance, login))
                return failure(*refusal);
        }

        // Every part of the action is read and checked before anything changes.
        MainFormData form;
        if (auto error = readJsonForms(*instance, *tpl, *jsonForms, form))
            return failure(*error);
        if (auto error = refusedDataObjects(*dataObjects))
            return failure(*error);
        if (static_cast<Code>(*code) == Code::Approve && !successor(*tpl, currentId))
            return failure("流程模板缺少后续节点");
        if (static_cast<Code>(*code) == Code::Reject && !predecessor(*tpl, currentId))
            return failure("流程模板缺少前一节点");
        SplitPlan split;
        if (isSplit) {
            // Planned before the form is stored, so that a split that cannot be done leaves the
            // form unchanged too.
            if (auto error = planSplit(*instance, *tpl, *splitData, split))
                return failure(*error);
        }

        applyMainForm(*instance, *tpl, form, login);
        applyDataObjects(*instance, *dataObjects);
        std::string newTitle = field(fields, "title").value_or("");
        if (!newTitle.empty())
            (*instance)["title"] = newTitle;

        if (isSplit) {
            // The chosen lines go with the values the main form's save gave them. Should that save
            // have taken a chosen line away, they go as they stood when they were chosen, as checked.
            if (form.present) {
                SplitPlan saved;
                // planSplit() answers an error text, so no answer means that the second plan is
                // good and takes the place of the first.
                if (!planSplit(*instance, *tpl, *splitData, saved))
                    split = std::move(saved);
            }
            // The new instance joins the list, which may move the others: find this one again after.
            std::string id = textOf(*instance, "Id");
            splitOff(*instance, *tpl, split, login, memo, *chosen);
            // The instance itself did not move, but its rows are renewed because its title or form
            // may have changed with the request.
            syncTodos(*this->instance(id));
            return success();
        }

        // Must come before the switch: the recall below counts back from this very step. A split
        // does not get here, as its step belongs to the new instance.
        recordStep(*instance, currentId, login, *code, memo);
        switch (static_cast<Code>(*code)) {
        case Code::Approve:
            moveOn(*instance, *tpl, currentId, *chosen);
            break;
        case Code::Reject: {
            Json* back = predecessor(*tpl, currentId);
            (*instance)["currentNodeId"] = (*back)["Id"];
            // Back at the start the instance waits for its creator and stays running, so that the
            // creator can correct it with save() and submit it again.
            if (textOf(*back, "nodeType") == "start") {
                (*instance)["actors"] = Json::array({ currentPosition(textOf(*instance, "creator")) });
            } else {
                // Back to whoever acted at that node last.
                Json actors = defaultActors(*back);
                // Later steps overwrite earlier ones, so the latest actor of the node remains. It
                // is that person's position of today that receives the instance. If nobody acted
                // there, the node's default actors stay.
                for (auto& step : (*instance)["steps"]) {
                    if (textOf(step, "nodeId") == textOf(*back, "Id"))
                        actors = Json::array({ currentPosition(textOf(step, "actor")) });
                }
                (*instance)["actors"] = actors;
            }
            remind(textOf(*instance, "creator"), "您发起的[" + title + "]被" + displayName(login) + "退回。");
            break;
        }
        case Code::Veto:
            (*instance)["status"] = static_cast<int>(Status::Terminated);
            (*instance)["actors"] = Json::array();
            remind(textOf(*instance, "creator"), "您发起的[" + title + "]已被" + displayName(login) + "否决。");
            break;
        case Code::Recall: {
            // The last entry is the recall just recorded, so the one before it is the step that
            // sent the instance. With a submit at the start followed by the recall, the size is 2
            // and index 0 names the start node. The test for empty steps above guarantees that
            // entry.
            const Json& sent = (*instance)["steps"][(*instance)["steps"].size() - 2];
            (*instance)["currentNodeId"] = sent["nodeId"];
            (*instance)["actors"] = Json::array({ currentPosition(login) });
            (*instance)["status"] = static_cast<int>(Status::Running);
            break;
        }
        // Only the status changes. The node and the actors were kept during the suspension, so the
        // same people have their task back.
        case Code::Resume:
            (*instance)["status"] = static_cast<int>(Status::Running);
            break;
        case Code::Suspend:
            (*instance)["status"] = static_cast<int>(Status::Suspended);
            break;
        case Code::Terminate:
            (*instance)["status"] = static_cast<int>(Status::Terminated);
            (*instance)["actors"] = Json::array();
            remind(textOf(*instance, "creator"), "您发起的[" + title + "]已被" + displayName(login) + "终止。");
            break;
        default:
            break;
        }
        // One call for all the branches above: they set node, actors and status, and the to-do
        // rows follow from these.
        syncTodos(*instance);
        return success();
    }

    // Split approval: the chosen lines leave the instance's main form for a new instance, which is
    // approved on to the next node; the rest stays where it was. Planned and checked first (the two
    // saves of the main form, the next node), then carried out.
    struct SplitPlan {
        std::string formTplId;
        // The form data of the new instance's record: its title and the chosen lines, marked
        // "create", under their sub-form ids.
        Json moved = Json::object();
        // The change to the existing record: the same lines by id, marked "delete".
        Json removed = Json::object();
    };

    // Fills the plan without changing the instance or the form store, and answers why the split
    // cannot be done, if it cannot. On a refusal the plan may be half filled and must not be used.
    std::optional<std::string> planSplit(const Json& instance, Json& tpl, const Json& splitData, SplitPlan& plan)
    {
        Json* current = node(tpl, textOf(instance, "currentNodeId"));
        if (!current || !current->value("canSplitFormData", false))
            return "当前节点不能分拆审批";
        if (!successor(tpl, textOf(instance, "currentNodeId")))
            return "流程模板缺少后续节点";
        plan.formTplId = textOf(mainFormOf(tpl), "ObjTplId");
        std::string recordId = textOf(instance, "formRecordId");
        const Json* formTemplate = tenant.forms->formTemplate(plan.formTplId);
        // Reads the record as the store has it now, which is why act() can plan again after saving
        // the form and get the new values.
        const Json* cells = tenant.forms->instanceCells(plan.formTplId, recordId);
        if (!formTemplate || !cells)
            return "主表单不存在";
        Json allowed = current->value("splitItemListFields", Json::array());
        size_t count = 0;
        const Json& items = splitData.value("FormItemListDatas", Json::array());
        if (!items.is_array())
            return "参数 splitFormData 格式不正确";
        for (auto& item : items) {
            if (!item.is_object())
                return "参数 splitFormData 格式不正确";
            std::string fieldId = textOf(item, "ItemListFieldId");
            // The node names the fields whose lines may be split off. A field outside that list
            // refuses the whole split.
            if (std::find(allowed.begin(), allowed.end(), Json(fieldId)) == allowed.end())
                return "字段 " + fieldId + " 不能分拆";
            const Json& lineIds = item.value("ItemListSubFields", Json());
            // "[]" as a text is a field none of whose lines were chosen.
            if (!lineIds.is_array())
                continue;
            std::string subForm;
            // The request names the field, but the store takes the lines under the sub-form that
            // is the field's source, so the id is translated here.
            for (auto& definition : formTemplate->value("fields", Json::array())) {
                if (textOf(definition, "Id") == fieldId)
                    subForm = textOf(definition, "DataSource");
            }
            Json lines = Json::array();
            for (auto& cell : *cells) {
                if (textOf(cell, "Id") == fieldId)
                    lines = cell.value("value", Json::array());
            }
            for (auto& lineId : lineIds) {
                auto line = std::find_if(lines.begin(), lines.end(), [&](const Json& candidate) { return textOf(candidate, "Id") == text(lineId); });
                // A line that is no longer in the record refuses the split, so that no approval
                // goes out for fewer lines than were chosen.
                if (line == lines.end())
                    return "明细 " + text(lineId) + " 不存在";
                Json copy = *line;
                copy["Action"] = "create";
                // The first line under a sub-form finds null there, and push_back() turns it into
                // an array; further lines join it.
                plan.moved[subForm].push_back(copy);
                plan.removed[subForm].push_back({ { "Id", (*line)["Id"] }, { "Action", "delete" } });
                ++count;
            }
        }
        // The count runs over all fields: a field with no chosen lines is fine as long as another
        // one has some.
        if (!count)
            return "请选择要分拆的明细";
        plan.moved["Title"] = textOf(instance, "title") + "（分拆）";
        // Both saves are tested, the new record under an empty id and the change of the old one.
        // If only the first were, the second could fail after the lines had been copied, and they
        // would stand in both forms.
        if (auto refusal = tenant.forms->check(plan.formTplId, "", plan.moved))
            return "主表单保存失败：" + *refusal;
        if (auto refusal = tenant.forms->check(plan.formTplId, recordId, plan.removed))
            return "主表单保存失败：" + *refusal;
        return std::nullopt;
    }

    void splitOff(Json& instance, Json& tpl, const SplitPlan& plan, const std::string& login, const std::string& memo, const Json& chosen)
    {
        // The copy brings along the creator, the node, the actors, the data objects and the
        // history so far, so the new instance shows the same past as the one it came from.
        Json split = instance;
        split["Id"] = newId("wfi-split");
        split["title"] = plan.moved["Title"];
        split["createTime"] = now();
        if (auto newRecord = saveForm(plan.formTplId, "", plan.moved, true, split, login))
            split["formRecordId"] = *newRecord;
        saveForm(plan.formTplId, textOf(instance, "formRecordId"), plan.removed, false, instance, login);
        // The approval is recorded in the new instance alone. The old one stays at its node with
        // the remaining lines and still waits for a decision.
        recordStep(split, textOf(split, "currentNodeId"), login, static_cast<int>(Code::Approve), memo);
        moveOn(split, tpl, textOf(split, "currentNodeId"), chosen);
        // May move all instances in memory, so the reference "instance" must not be used after
        // this line; act() finds its instance again by id.
        instances.push_back(split);
        syncTodos(instances.back());
    }
};

WorkflowEngine::WorkflowEngine()
    : m_state(std::make_unique<State>())
{
}

// Defined here because State is complete only in this file, and destroying the unique_ptr to it
// needs the complete type.
WorkflowEngine::~WorkflowEngine() = default;

// Answers an engine whose data is checked but which has no tenant yet. It has to go through
// attach() or copy() before it can look up users or forms.
std::unique_ptr<WorkflowEngine> WorkflowEngine::load(const std::string& directory, std::string* error)
{
    Json data;
    if (!readWorkflowFile(std::filesystem::path(directory) / "workflow" / "workflows.json", data, error))
        return nullptr;
    // A missing key reads as null and fails these tests in the same way as a value of the wrong
    // kind.
    if (!data["organisation"].is_object() || !data["templates"].is_array() || !data["instances"].is_array()) {
        if (error)
            *error = "workflow/workflows.json does not have the expected shape";
        return nullptr;
    }
    std::unique_ptr<WorkflowEngine> engine(new WorkflowEngine);
    engine->m_state->organisation = data["organisation"];
    engine->m_state->templates = data["templates"];
    engine->m_state->instances = data["instances"];
    for (auto& tpl : engine->m_state->templates) {
        // Later code takes the start node and the main form for granted, so a template without
        // them stops the loading here and not in the middle of a request.
        if (!engine->m_state->startNode(tpl) || !tpl["mainForm"].is_object()) {
            if (error)
                *error = "workflow template " + textOf(tpl, "Id") + " has no start node or main form";
            return nullptr;
        }
    }
    for (auto& instance : engine->m_state->instances) {
        Json* tpl = engine->m_state->findTemplate(textOf(instance, "WFTplId"));
        // The same promise for instances: listItem(), publish() and act() dereference the template
        // or the node without a test.
        if (!tpl || !engine->m_state->startNode(*tpl) || !engine->m_state->node(*tpl, textOf(instance, "currentNodeId"))) {
            if (error)
                *error = "workflow instance " + textOf(instance, "Id") + " names no template or node";
            return nullptr;
        }
    }
    return engine;
}

// Makes an engine in the same state for another tenant. Unlike attach() it publishes nothing, so
// for a copy of an attached engine the new tenant's to-do lists and forms must already agree with
// the instances.
std::unique_ptr<WorkflowEngine> WorkflowEngine::copy(Tenant tenant) const
{
    std::unique_ptr<WorkflowEngine> engine(new WorkflowEngine);
    *engine->m_state = *m_state;
    // The state copied above still refers to the first tenant's data. It is replaced here,
    // otherwise actions on the copy would write into the original's lists.
    engine->m_state->tenant = std::move(tenant);
    return engine;
}

bool WorkflowEngine::attach(Tenant tenant, std::string* error)
{
    if (!tenant.users || !tenant.todos || !tenant.messages || !tenant.forms) {
        if (error)
            *error = "the workflow engine needs the tenant's users, to-do lists, messages and forms";
        return false;
    }
    m_state->tenant = std::move(tenant);
    // Meant to run once per engine: publish() erases the form data from the instances after
    // storing it, so a second run would have only empty forms to offer.
    m_state->publish();
    return true;
}

namespace {

// The template and instance a request names ("wfTplId", and "wfInstanceId" when it is not empty),
// for the actions that read one instance.
template<typename State, typename Then>
Answer withTemplate(State& state, const Fields& fields, Then then)
{
    Json* tpl = state.findTemplate(field(fields, "wfTplId").value_or(""));
    if (!tpl)
        return failure("流程模板不存在");
    std::string instanceId = field(fields, "wfInstanceId").value_or("");
    // A null instance is a valid case and means that the request named none. A handler that cannot
    // do without one has to test for it, as "getWFRunResult" does.
    Json* instance = instanceId.empty() ? nullptr : state.instance(instanceId);
    if (!instanceId.empty() && (!instance || textOf(*instance, "WFTplId") != textOf(*tpl, "Id")))
        return failure("流程实例不存在");
    return then(*tpl, instance);
}

} // namespace

void WorkflowEngine::registerActions(ActionTable& table)
{
    using Handler = Answer (*)(State&, const Fields&, const std::string& login);
    // Every action of the engine, once: the name the client sends and what answers it.
    static const std::pair<const char*, Handler> actions[] = {
        { "getAllRoles", [](State& state, const Fields&, const std::string&) { return success(state.allRoles()); } },
        { "getAllPositions", [](State& state, const Fields&, const std::string&) { return success(state.organisationUnits(state.organisation["units"])); } },
        { "getListWorkflowData", [](State& state, const Fields& fields, const std::string& login) { return state.list(fields, login); } },
        { "saveWorkflowInstance", [](State& state, const Fields& fields, const std::string& login) { return state.save(fields, login); } },
        { "saveAndUpdateWFStatus", [](State& state, const Fields& fields, const std::string& login) { return state.act(fields, login, false); } },
        { "splitAndUpdateWFStatus", [](State& state, const Fields& fields, const std::string& login) { return state.act(fields, login, true); } },
        { "getStartOrActorWFTemplate",
            [](State& state, const Fields& fields, const std::string& login) {
                bool isStart = field(fields, "isStart").value_or("") == "true";
                Json rows = Json::array();
                for (auto& tpl : state.templates) {
                    bool any = false;
                    bool hasNew = false;
                    for (auto& instance : state.instances) {
                        if (textOf(instance, "WFTplId") != textOf(tpl, "Id"))
                            continue;
                        // Uses the list's own conditions, so a template appears here exactly when
                        // its list would have something to show under "iStart" or "iHandled".
                        Json condition = { { "id", isStart ? "iStart" : "iHandled" }, { "value1", state.userId(login) } };
                        if (!state.matches(instance, condition, login))
                            continue;
                        any = true;
                        // The template is marked while one of the instances has new comments.
                        if (state.tenant.markComments) {
                            // markComments works on a row, so a row with just the id is made for
                            // it, and the mark is read back from there. One marked instance is
                            // enough for the template.
                            Json row = { { "Id", instance["Id"] } };
                            state.tenant.markComments(row, login);
                            hasNew = hasNew || row.value("hasNewMsg", false);
                        }
                    }
                    if (any)
                        rows.push_back({ { "Id", tpl["Id"] }, { "Name", tpl["name"] }, { "HasNewMsg", hasNew } });
                }
                return success(rows);
            } },
        { "deleteWFInstance",
            [](State& state, const Fields& fields, const std::string& login) {
                auto ids = split(field(fields, "ids").value_or(""), '|');
                if (ids.empty())
                    return failure("缺少参数：ids");
                // An id named twice is deleted once.
                std::set<std::string> seen;
                // insert() reports false for an id it has seen, so "a|b|a" becomes "a" and "b" in
                // their first order. Without this the second "a" would no longer be found when the
                // deletion comes to it.
                ids.erase(std::remove_if(ids.begin(), ids.end(), [&](const std::string& id) { return !seen.insert(id).second; }), ids.end());
                // All ids are checked before the first one is deleted, so one foreign or unknown
                // id leaves every instance in place.
                for (auto& id : ids) {
                    Json* instance = state.instance(id);
                    if (!instance)
                        return failure("流程实例不存在：" + id);
                    if (textOf(*instance, "creator") != login)
                        return failure("只能删除自己发起的流程：" + textOf(*instance, "title"));
                }
                for (auto& id : ids) {
                    // Looked up again for each id, since the erase of the previous one has moved
                    // the instances behind it.
                    Json* instance = state.instance(id);
                    (*instance)["status"] = 0;
                    // With status 0 the instance waits for nobody, so this call takes its rows out
                    // of all lists and adds none. It has to come before the erase, which ends the
                    // instance.
                    state.syncTodos(*instance);
                    state.instances.erase(std::remove_if(state.instances.begin(), state.instances.end(), [&](const Json& candidate) { return textOf(candidate, "Id") == id; }),
                        state.instances.end());
                }
                return success();
            } },
        { "getWFNodeList",
            [](State& state, const Fields& fields, const std::string&) {
                return withTemplate(state, fields, [](Json& tpl, Json*) {
                    Json nodes = Json::array();
                    for (auto& node : tpl["nodes"])
                        nodes.push_back({ { "Id", node["Id"] }, { "Name", node["name"] } });
                    return success(nodes);
                });
            } },
        { "getWFTemplate",
            [](State& state, const Fields& fields, const std::string&) {
                return withTemplate(state, fields, [&](Json& tpl, Json* instance) { return success(state.templateAnswer(tpl, instance)); });
            } },
        { "getWFDataInstances",
            [](State& state, const Fields& fields, const std::string& login) {
                return withTemplate(state, fields, [&](Json& tpl, Json* instance) { return success(state.dataInstances(tpl, instance, login)); });
            } },
        { "getWFRunResult",
            [](State& state, const Fields& fields, const std::string&) {
                return withTemplate(state, fields, [&](Json& tpl, Json* instance) {
                    // A history needs an instance, which withTemplate() leaves optional.
                    if (!instance)
                        return failure("流程实例不存在");
                    return success(state.history(tpl, *instance));
                });
            } },
    };
    for (auto& [name, handler] : actions) {
        table.add(name, [handler = handler](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
            // The state comes from the tenant of the request and not from the registration, so one
            // table can serve several tenants, each with its own engine.
            State& state = *tenant.workflows->m_state;
            // Brings the log-on name into its stored spelling once for all handlers, which compare
            // it exactly with creators and actors.
            return handler(state, fields, state.loginOf(textOf(user, "LoginName")));
        });
    }
}

std::optional<WorkflowEngine::Json> WorkflowEngine::participants(const std::string& instanceId) const
{
    // The unique_ptr does not pass on the const of this method, so the look-ups of State, which
    // are not const, can be used here.
    State& state = *m_state;
    Json* instance = state.instance(instanceId);
    if (!instance)
        return std::nullopt;
    // The creator comes first, then those who took steps in their order, then the present actors.
    // Someone with several parts appears once, at the first of these places.
    std::vector<std::string> logins { state.loginOf(textOf(*instance, "creator")) };
    auto add = [&](const std::string& login) {
        if (!login.empty() && std::find(logins.begin(), logins.end(), login) == logins.end())
            logins.push_back(login);
    };
    for (auto& step : (*instance)["steps"])
        add(state.loginOf(textOf(step, "actor")));
    for (auto& login : state.loginsOf((*instance)["actors"]))
        add(login);
    Json list = Json::array();
    for (auto& login : logins) {
        // A name from the history that belongs to no user any more has no id and is left out.
        if (state.userId(login).empty())
            continue;
        list.push_back({ { "UserName", state.displayName(login) }, { "UserId", state.userId(login) }, { "PositionId", state.currentPosition(login) } });
    }
    return list;
}

std::optional<WorkflowEngine::Json> WorkflowEngine::listItem(const std::string& instanceId, const std::string& login) const
{
    State& state = *m_state;
    Json* instance = state.instance(instanceId);
    // The template is tested here because the State method of the same name dereferences it.
    if (!instance || !state.findTemplate(textOf(*instance, "WFTplId")))
        return std::nullopt;
    return state.listItem(*instance, state.loginOf(login));
}

// Tells whether a direct change or deletion of a form record is held back by a workflow; no answer
// means that the engine has no objection. A record that belongs to no instance is none of its
// business.
std::optional<std::string> WorkflowEngine::mainFormRefusal(const std::string& formTplId, const std::string& recordId, const std::string& login, bool deletes) const
{
    State& state = *m_state;
    // Only the records of a main form's template are looked for among the instances.
    bool isMainForm = std::any_of(state.templates.begin(), state.templates.end(),
        [&](Json& tpl) { return textOf(state.mainFormOf(tpl), "ObjTplId") == formTplId; });
    if (!isMainForm)
        return std::nullopt;
    for (auto& instance : state.instances) {
        if (textOf(instance, "formRecordId") != recordId)
            continue;
        Json* tpl = state.findTemplate(textOf(instance, "WFTplId"));
        // Record ids are compared first, but the same id may occur under another form template, so
        // the template must match as well.
        if (!tpl || textOf(state.mainFormOf(*tpl), "ObjTplId") != formTplId)
            continue;
        // Applies in every state, ended instances included, because the instance still refers to
        // the record. It therefore stands before the test of the status.
        if (deletes)
            return "流程表单不能单独删除：" + textOf(instance, "title");
        // An ended instance's form is a record like any other's: the instance no longer moves.
        int status = statusOf(instance);
        if (status == static_cast<int>(Status::Completed) || status == static_cast<int>(Status::Terminated))
            return std::nullopt;
        return state.refusedFormChange(*tpl, instance, state.loginOf(login));
    }
    return std::nullopt;
}

// With "started" set, the instances the user began; otherwise those of other people in which the
// user takes part. The two answers share no instance, and both keep the order in which the
// instances were added.
std::vector<std::string> WorkflowEngine::instancesOf(const std::string& login, bool started) const
{
    State& state = *m_state;
    std::string known = state.loginOf(login);
    std::vector<std::string> ids;
    for (auto& instance : state.instances) {
        bool isOwn = textOf(instance, "creator") == known;
        if (started ? isOwn : !isOwn && state.takesPart(instance, known))
            ids.push_back(textOf(instance, "Id"));
    }
    return ids;
}

} // namespace devserver
