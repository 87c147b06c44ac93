#include "devserver/FormStore.h"

#include "devserver/Envelope.h"
#include "devserver/RuleLookups.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace devserver {

namespace {

using namespace envelope;

// The number of demonstration visit records, enough for three pages of the instance list.
constexpr int generatedVisitCount = 40;
// The customer register that the main menu opens, enough for three pages of the list.
constexpr int generatedCustomerCount = 36;
constexpr const char* customerFormId = "89f0df2d-6801-5366-ab14-6163cfdb9a17";
// The first customer's record, which the sales report's rows, the followed items and the
// demonstration attachments name.
constexpr const char* firstCustomerId = "9b6ae238-5b67-5b6b-bdab-7e7bdfbd2607";

std::vector<std::string> splitValue(const std::string& value, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(value);
    std::string part;
    while (std::getline(stream, part, separator)) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

} // namespace

struct FormStore::State {
    Json templates;
    Json instances;
    Json options;
    // Read only once loaded, so copies of the store share it.
    std::shared_ptr<const RuleLookups> lookups;
    int nextId { 1 };

    Json* findTemplate(const std::string& id)
    {
        for (auto& tpl : templates) {
            if (text(tpl["Id"]) == id)
                return &tpl;
        }
        return nullptr;
    }

    // Where each instance stands in `instances`, by template id and instance id: the instances up to
    // `indexed` are in it, the first of an id where two share it. Instances are only ever added at
    // the end, which the next look-up takes in, or taken away by a delete, which empties it.
    std::unordered_map<std::string, std::unordered_map<std::string, size_t>> positions;
    size_t indexed { 0 };

    static bool isDraft(const Json& instance) { return instance.value("Status", Json("draft")) != "submitted"; }

    std::optional<std::string> lockedTitle(Json& instance)
    {
        if (!instance.value("IsBlock", Json(0)).is_number() || instance.value("IsBlock", 0) == 0)
            return std::nullopt;
        Json* title = cell(instance, "Title");
        return title ? text((*title)["value"]) : text(instance["Id"]);
    }

    void forgetPositions()
    {
        positions.clear();
        indexed = 0;
    }

    Json* findInstance(const std::string& tplId, const std::string& id)
    {
        if (indexed > instances.size())
            forgetPositions();
        for (; indexed < instances.size(); ++indexed) {
            Json& instance = instances[indexed];
            positions[text(instance["formTplId"])].emplace(text(instance["Id"]), indexed);
        }
        auto forms = positions.find(tplId);
        if (forms == positions.end())
            return nullptr;
        auto found = forms->second.find(id);
        return found == forms->second.end() ? nullptr : &instances[found->second];
    }

    // The template as the server sends it: the rule tables travel as JSON text.
    Json templateAnswer(const Json& tpl) const
    {
        Json copy = tpl;
        for (const char* table : { "appearanceHash", "autoFillHash", "dataSourceHash", "controlNameHash" }) {
            if (copy.contains(table) && !copy[table].is_string() && !copy[table].is_null())
                copy[table] = copy[table].dump();
        }
        return copy;
    }

    Json* cell(Json& instance, const std::string& fieldName)
    {
        for (auto& cell : instance["cells"]) {
            if (text(cell["fieldName"]) == fieldName)
                return &cell;
        }
        return nullptr;
    }

    // A cell of a new instance, or of a stored one that lacks the field: read and write rights, and
    // for a list field rights on every column of its lines, as a stored instance names them.
    static Json newCell(const Json& tpl, const Json& definition)
    {
        Json cell = { { "Id", definition["Id"] }, { "fieldName", definition["FieldName"] }, { "value", "" }, { "C", true }, { "R", true },
            { "U", true }, { "D", true } };
        if (definition.value("ControlTypes", 0) == 10) {
            cell["value"] = Json::array();
            Json columnRights = Json::array();
            for (auto& subForm : tpl.value("subEntityForm", Json::array())) {
                if (text(subForm["Id"]) != text(definition["DataSource"]))
                    continue;
                for (auto& column : subForm.value("fields", Json::array()))
                    columnRights.push_back({ { "Id", column["Id"] }, { "R", true }, { "U", true } });
            }
            cell["roleAction"] = columnRights;
        }
        return cell;
    }

    static bool isListOf(const Json& definition, const std::string& subFormId)
    {
        return definition.value("ControlTypes", 0) == 10 && text(definition.value("DataSource", Json())) == subFormId;
    }

    // The field other than a list field that a saved key names by its field name, or null.
    static Json* plainField(Json& tpl, const std::string& key)
    {
        for (auto& definition : tpl["fields"]) {
            if (definition.value("ControlTypes", 0) != 10 && text(definition.value("FieldName", Json())) == key)
                return &definition;
        }
        return nullptr;
    }

    // The list fields whose lines a saved key carries: those that show the sub-form of that id (a
    // sub-form that two list fields show gives its lines to both), or the list field of that name.
    static std::vector<Json*> listFields(Json& tpl, const std::string& key)
    {
        std::vector<Json*> found;
        for (auto& definition : tpl["fields"]) {
            if (isListOf(definition, key) || (definition.value("ControlTypes", 0) == 10 && text(definition.value("FieldName", Json())) == key))
                found.push_back(&definition);
        }
        return found;
    }

    // The keys a line of a list field's sub-form may carry: its columns by their field names, or, as
    // a line made from a picked report row does, by their captions or by their group names and
    // captions ("GROUP-CAPTION"), and the line's own ("Id", "OrderIndex", "Action"). None when the
    // key names no list field (by its sub-form's id or by its own name).
    static std::optional<std::unordered_set<std::string>> lineKeys(Json& tpl, const std::string& key)
    {
        std::vector<Json*> lists = listFields(tpl, key);
        if (lists.empty())
            return std::nullopt;
        std::set<std::string> subForms;
        for (Json* definition : lists)
            subForms.insert(text(definition->value("DataSource", Json())));
        std::unordered_set<std::string> columns { "Id", "OrderIndex", "Action" };
        for (auto& subForm : tpl.value("subEntityForm", Json::array())) {
            if (!subForms.count(text(subForm["Id"])))
                continue;
            for (auto& column : subForm.value("fields", Json::array())) {
                std::string caption = text(column.value("Caption", Json()));
                std::string group = text(column.value("GroupName", Json()));
                columns.insert(text(column.value("FieldName", Json())));
                columns.insert(caption);
                if (!group.empty())
                    columns.insert(group + "-" + caption);
            }
        }
        columns.erase("");
        return columns;
    }

    // The instance's cell of a field, made when the instance has none yet.
    Json& cellFor(const Json& tpl, Json& instance, const Json& definition)
    {
        if (Json* found = cell(instance, text(definition["FieldName"])))
            return *found;
        if (!instance["cells"].is_array())
            instance["cells"] = Json::array();
        instance["cells"].push_back(newCell(tpl, definition));
        return instance["cells"].back();
    }

    // A value that a field or a line's column holds: a text, a number, a truth value, or none. A
    // list or an object is no field's value (the lists and the form read every value as text), and
    // a save that carries one is refused rather than stored for the readers to trip over.
    static bool isFieldValue(const Json& value)
    {
        return value.is_string() || value.is_number() || value.is_boolean() || value.is_null();
    }

    // What a line record of a save does with its line.
    enum class LineAction {
        Create,
        Update,
        Delete,
        Ignore,
    };

    static std::optional<LineAction> lineAction(const std::string& name)
    {
        if (name == "create")
            return LineAction::Create;
        if (name == "update")
            return LineAction::Update;
        if (name == "delete")
            return LineAction::Delete;
        if (name == "ignore")
            return LineAction::Ignore;
        return std::nullopt;
    }

    // The line's place in the order of its list: its "OrderIndex", 0 for a line without one.
    static int64_t orderIndexOf(const Json& line)
    {
        if (!line.is_object())
            return 0;
        auto found = line.find("OrderIndex");
        return found != line.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
    }

    // Whether a created line record carries exactly the values of the stored line of its id: the
    // same line sent again by a save retried after its answer was lost.
    static bool repeatsLine(const Json& record, const Json& stored)
    {
        size_t compared = 0;
        for (auto& [key, value] : record.items()) {
            if (key == "Action")
                continue;
            auto found = stored.find(key);
            if (found == stored.end() || *found != value)
                return false;
            ++compared;
        }
        return compared == stored.size();
    }

    // A save read and checked against the template and the stored record before anything changes:
    // the list fields it changes, each with the records that reach it, and the keys that carry lines.
    struct SavePlan {
        struct LineRecord {
            // The key of the save and the record's place in its list.
            size_t key;
            size_t position;
            LineAction action;
            std::string id;
            // A created line that repeats its stored line changes nothing.
            bool repeatsStoredLine { false };
        };
        struct ListChange {
            const Json* definition;
            std::string fieldName;
            // The stored lines' places by their ids.
            std::unordered_map<std::string, size_t> storedAt;
            size_t storedCount { 0 };
            // The ids that the save's records for this field name, each once.
            std::unordered_set<std::string> named;
            std::vector<LineRecord> records;
            size_t deleted { 0 };
            size_t created { 0 };
        };
        struct LineKey {
            Json* lines;
            // The keys its lines may carry (lineKeys).
            std::unordered_set<std::string> columns;
            std::vector<size_t> changes;
            // The ids the store makes for created lines that carry none, by the record's place.
            std::vector<std::string> madeIds;
        };
        std::vector<ListChange> changes;
        std::vector<LineKey> keys;
    };

    // Reads and checks every key, value and line record of a save against the template and the
    // stored record (null for a new one). A line record says what it does ("Action"), names its
    // line by a text "Id" (a created one may leave that to the store), is placed by a whole
    // "OrderIndex", and holds field values in its columns. A save names each line once: a line
    // named twice (two creates, a delete and an update, one under the sub-form's id and one under
    // the field's name) is refused naming the line, as is an update of a line the record does not
    // hold and a create of a line it holds with other values. No list field holds more than
    // maximumListLines lines.
    std::optional<std::string> planSave(Json& tpl, Json* stored, Json& data, SavePlan& plan)
    {
        for (auto& [key, value] : data.items()) {
            if (plainField(tpl, key)) {
                if (!isFieldValue(value))
                    return "字段值格式不正确：" + key;
                continue;
            }
            // Any other key names a list field, and carries a list of line records (objects).
            auto columns = lineKeys(tpl, key);
            if (!columns)
                return "表单字段不存在：" + key;
            if (!value.is_array())
                return "字段值格式不正确：" + key;
            auto notALine = std::find_if(value.begin(), value.end(), [](const Json& line) { return !line.is_object(); });
            if (notALine != value.end())
                return "明细行格式不正确：第" + std::to_string(notALine - value.begin() + 1) + "行";
            if (value.size() > FormStore::maximumListLines)
                return "明细行过多：" + key + " 最多 " + std::to_string(FormStore::maximumListLines) + " 行";
            SavePlan::LineKey lineKey { &value, std::move(*columns), {}, {} };
            for (Json* definition : listFields(tpl, key)) {
                std::string fieldName = text((*definition)["FieldName"]);
                auto known = std::find_if(plan.changes.begin(), plan.changes.end(), [&](auto& change) { return change.fieldName == fieldName; });
                if (known == plan.changes.end()) {
                    SavePlan::ListChange change { definition, fieldName, {}, 0, {}, {}, 0, 0 };
                    Json* lines = stored ? cell(*stored, fieldName) : nullptr;
                    if (lines && (*lines)["value"].is_array()) {
                        const Json& storedLines = (*lines)["value"];
                        change.storedCount = storedLines.size();
                        change.storedAt.reserve(storedLines.size());
                        for (size_t at = 0; at < storedLines.size(); ++at) {
                            if (storedLines[at].is_object() && storedLines[at].contains("Id"))
                                change.storedAt.emplace(text(storedLines[at]["Id"]), at);
                        }
                    }
                    plan.changes.push_back(std::move(change));
                    known = plan.changes.end() - 1;
                }
                lineKey.changes.push_back(static_cast<size_t>(known - plan.changes.begin()));
            }
            plan.keys.push_back(std::move(lineKey));
        }

        for (auto& change : plan.changes)
            change.named.reserve(change.storedCount);
        for (size_t keyAt = 0; keyAt < plan.keys.size(); ++keyAt) {
            auto& lineKey = plan.keys[keyAt];
            for (auto changeAt : lineKey.changes)
                plan.changes[changeAt].records.reserve(plan.changes[changeAt].records.size() + lineKey.lines->size());
            for (size_t position = 0; position < lineKey.lines->size(); ++position) {
                const Json& record = (*lineKey.lines)[position];
                auto idValue = record.find("Id");
                if (idValue != record.end() && !idValue->is_string() && !idValue->is_null())
                    return "明细行标识无效：" + idValue->dump();
                std::string id = idValue == record.end() ? std::string() : text(*idValue);
                auto label = [&] { return id.empty() ? "第" + std::to_string(position + 1) + "行" : id; };
                // A key of a line that names no column of its sub-form is refused first, whatever
                // else the line holds.
                for (auto& [column, value] : record.items()) {
                    if (!lineKey.columns.count(column))
                        return "表单字段不存在：" + column;
                }
                for (auto& [column, value] : record.items()) {
                    // A place past the signed 64-bit range (18446744073709551615) is no place in
                    // the list: read as a signed number it would stand first.
                    if (column == "OrderIndex" && (!value.is_number_integer() || (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))))
                        return "明细行序号无效：" + label();
                    if (!isFieldValue(value) && column != "Id" && column != "OrderIndex" && column != "Action")
                        return "明细行字段值格式不正确：" + label() + " " + column;
                }
                auto actionValue = record.find("Action");
                std::string actionName = actionValue == record.end() ? std::string() : text(*actionValue);
                auto action = lineAction(actionName);
                if (!action)
                    return actionName.empty() ? "明细行缺少操作：" + label() : "明细行操作无效：" + actionName;
                if (id.empty() && (*action == LineAction::Update || *action == LineAction::Delete))
                    return "明细行缺少标识：" + label();
                for (size_t changeAt : lineKey.changes) {
                    auto& change = plan.changes[changeAt];
                    if (!id.empty() && !change.named.insert(id).second)
                        return "明细行重复：" + id;
                    auto storedAt = id.empty() ? change.storedAt.end() : change.storedAt.find(id);
                    bool isStored = storedAt != change.storedAt.end();
                    SavePlan::LineRecord line { keyAt, position, *action, id, false };
                    switch (*action) {
                    case LineAction::Create:
                        if (isStored) {
                            Json* lines = cell(*stored, change.fieldName);
                            if (!repeatsLine(record, (*lines)["value"][storedAt->second]))
                                return "明细行已存在：" + id;
                            line.repeatsStoredLine = true;
                        } else {
                            ++change.created;
                        }
                        break;
                    case LineAction::Update:
                        if (!isStored)
                            return "明细行不存在：" + id;
                        break;
                    case LineAction::Delete:
                        // A line deleted already (by another user, or by this save's first sending)
                        // is gone as asked.
                        if (isStored)
                            ++change.deleted;
                        break;
                    case LineAction::Ignore:
                        break;
                    }
                    change.records.push_back(std::move(line));
                }
            }
        }
        for (auto& change : plan.changes) {
            if (change.storedCount - change.deleted + change.created > FormStore::maximumListLines)
                return "明细行过多：" + change.fieldName + " 最多 " + std::to_string(FormStore::maximumListLines) + " 行";
        }
        return std::nullopt;
    }

    // An id for a created line that carries none: never one that a line of the fields it goes to
    // holds, nor one that the save names for them.
    std::string madeLineId(SavePlan& plan, const SavePlan::LineKey& lineKey)
    {
        for (;;) {
            std::string id = "line-new-" + std::to_string(nextId++);
            bool taken = std::any_of(lineKey.changes.begin(), lineKey.changes.end(), [&](size_t changeAt) {
                return plan.changes[changeAt].storedAt.count(id) || plan.changes[changeAt].named.count(id);
            });
            if (taken)
                continue;
            for (size_t changeAt : lineKey.changes)
                plan.changes[changeAt].named.insert(id);
            return id;
        }
    }

    // Applies the checked line records of one list field: created lines are added, updated ones
    // take the values they carry and deleted ones go; then the lines are put in their order. A
    // loaded line that did not change ("ignore") changes nothing, whatever values it carries: the
    // stored line may have changed since it was loaded. Each record is looked up once, so a save is
    // linear in its lines, and is taken rather than copied by the last list field it goes to.
    static void applyLines(Json& lines, SavePlan& plan, size_t changeAt)
    {
        const SavePlan::ListChange& change = plan.changes[changeAt];
        std::vector<bool> deleted(lines.size(), false);
        std::vector<Json> created;
        created.reserve(change.created);
        for (auto& line : change.records) {
            auto& lineKey = plan.keys[line.key];
            Json& record = (*lineKey.lines)[line.position];
            bool takes = lineKey.changes.back() == changeAt;
            auto storedAt = line.id.empty() ? change.storedAt.end() : change.storedAt.find(line.id);
            switch (line.action) {
            case LineAction::Create: {
                if (line.repeatsStoredLine)
                    break;
                Json made = takes ? std::move(record) : record;
                made.erase("Action");
                if (line.id.empty())
                    made["Id"] = lineKey.madeIds[line.position];
                created.push_back(std::move(made));
                break;
            }
            case LineAction::Update:
                for (auto& [column, value] : record.items()) {
                    if (column != "Action")
                        lines[storedAt->second][column] = takes ? std::move(value) : value;
                }
                break;
            case LineAction::Delete:
                if (storedAt != change.storedAt.end())
                    deleted[storedAt->second] = true;
                break;
            case LineAction::Ignore:
                break;
            }
        }
        std::vector<Json> kept;
        kept.reserve(lines.size() + created.size());
        for (size_t at = 0; at < lines.size(); ++at) {
            if (!deleted[at])
                kept.push_back(std::move(lines[at]));
        }
        for (auto& line : created)
            kept.push_back(std::move(line));
        std::vector<std::pair<int64_t, size_t>> order;
        order.reserve(kept.size());
        for (size_t at = 0; at < kept.size(); ++at)
            order.emplace_back(orderIndexOf(kept[at]), at);
        std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
        Json ordered = Json::array();
        ordered.get_ref<Json::array_t&>().reserve(kept.size());
        for (auto& [_, at] : order)
            ordered.push_back(std::move(kept[at]));
        lines = std::move(ordered);
    }

    Answer saveFormData(const Fields& fields, Json& data, const Saver& saver)
    {
        std::string tplId = field(fields, "formTplId").value_or("");
        if (!findTemplate(tplId))
            return failure("表单模板不存在");
        std::string error;
        auto saved = save(tplId, field(fields, "formInstanceId").value_or(""), data, field(fields, "isSubmit").value_or("false") == "true", saver, error);
        return saved ? success(*saved) : failure(error);
    }

    // A new instance is made when the id is empty (the store names it) or when asNew asks for one
    // with the given id. The whole save is read and checked first (planSave), so a refused save
    // changes nothing, and a stored one changes exactly what it says. A stored save takes its line
    // records out of the data; the plain fields stay.
    std::optional<std::string> save(const std::string& tplId, std::string instanceId, Json& data, bool isSubmit, const Saver& saver, std::string& error,
        bool asNew = false, bool checkOnly = false)
    {
        Json* tpl = findTemplate(tplId);
        if (!tpl) {
            error = "表单模板不存在";
            return std::nullopt;
        }
        if (!data.is_object()) {
            error = "表单数据格式不正确";
            return std::nullopt;
        }
        if (asNew && findInstance(tplId, instanceId)) {
            error = "表单实例已存在";
            return std::nullopt;
        }
        bool isNew = instanceId.empty() || asNew;
        Json* stored = isNew ? nullptr : findInstance(tplId, instanceId);
        if (!isNew && !stored) {
            error = "表单实例不存在";
            return std::nullopt;
        }
        SavePlan plan;
        if (auto refusal = planSave(*tpl, stored, data, plan)) {
            error = *refusal;
            return std::nullopt;
        }
        if (checkOnly)
            return instanceId;

        for (auto& change : plan.changes) {
            for (auto& line : change.records) {
                if (line.action != LineAction::Create || !line.id.empty())
                    continue;
                auto& lineKey = plan.keys[line.key];
                if (lineKey.madeIds.empty())
                    lineKey.madeIds.resize(lineKey.lines->size());
                if (lineKey.madeIds[line.position].empty())
                    lineKey.madeIds[line.position] = madeLineId(plan, lineKey);
            }
        }
        Json* instance = nullptr;
        if (isNew) {
            while (instanceId.empty() || (!asNew && findInstance(tplId, instanceId)))
                instanceId = "inst-new-" + std::to_string(nextId++);
            Json cells = Json::array();
            for (auto& definition : (*tpl)["fields"])
                cells.push_back(newCell(*tpl, definition));
            instances.push_back({ { "formTplId", tplId }, { "Id", instanceId }, { "CreateTime", saver.time }, { "Creator", saver.userId },
                { "CreatorName", saver.name }, { "cells", cells } });
            instance = &instances.back();
        } else {
            instance = stored;
            (*instance)["ModifyByName"] = saver.name;
            (*instance)["ModifyTime"] = saver.time;
        }
        for (auto& [key, value] : data.items()) {
            if (Json* definition = plainField(*tpl, key))
                cellFor(*tpl, *instance, *definition)["value"] = value;
        }
        // A list field's lines arrive under the sub-form's id or the field's own name, each with its
        // action: they change the stored lines, never replace them all.
        for (size_t changeAt = 0; changeAt < plan.changes.size(); ++changeAt) {
            Json& lines = cellFor(*tpl, *instance, *plan.changes[changeAt].definition)["value"];
            if (!lines.is_array())
                lines = Json::array();
            applyLines(lines, plan, changeAt);
        }
        // A save as a draft keeps a submitted record submitted: the template's rights on submitted
        // records (U, D) would otherwise be left behind by a save that anyone who may change it sends.
        if (isSubmit || isNew || isDraft(*instance))
            (*instance)["Status"] = isSubmit ? "submitted" : "draft";
        return instanceId;
    }

    // A list row: the instance's id, times, status and people, and its plain values by field name.
    // The instance's own columns come last, so that a field of the same name (a "Creator" text
    // field) never stands in for them: the client reads "Creator" as the creator's user id.
    Json row(const Json& instance)
    {
        Json result = Json::object();
        for (auto& cell : instance["cells"]) {
            if (!cell["value"].is_array())
                result[text(cell["fieldName"])] = cell["value"];
        }
        result["Id"] = instance["Id"];
        result["CreateTime"] = instance.value("CreateTime", "");
        result["Status"] = instance.value("Status", "draft");
        result["IsValid"] = instance.value("Status", "draft") == "submitted" ? 1 : 0;
        result["IsBlock"] = instance.value("IsBlock", 0);
        for (const char* key : { "Creator", "CreatorName", "ModifyByName", "ModifyTime" }) {
            if (instance.contains(key))
                result[key] = instance[key];
        }
        return result;
    }

    // A condition {"id", "value1", "value2"} holds when the tested value contains value1, or, with a
    // value2, lies between the two as text (a bound shorter than the value compares with the value's
    // start, so the day "2026-11-05" takes in every time of that day). The fixed subjects: "title",
    // "creator" (the creator's name), "createTime" and "status" ("0" temporary, "1" submitted);
    // any other id names a field by its id or its name.
    static bool matches(const Json& instance, const Json& row, const Json& condition)
    {
        std::string id = text(condition.value("id", Json()));
        std::string from = text(condition.value("value1", Json()));
        std::string to = text(condition.value("value2", Json()));
        if (id == "status")
            return (from == "1") == (row.value("IsValid", 0) == 1);
        std::string value;
        if (id == "title")
            value = text(row.value("Title", Json()));
        else if (id == "creator")
            value = text(row.value("CreatorName", Json()));
        else if (id == "createTime") {
            value = text(row.value("CreateTime", Json()));
            std::replace(value.begin(), value.end(), '/', '-');
        }
        else if (row.contains(id))
            value = text(row[id]);
        else {
            for (auto& cell : instance["cells"]) {
                if (text(cell["Id"]) == id)
                    value = text(cell["value"]);
            }
        }
        if (!to.empty())
            return value >= from && value.substr(0, to.size()) <= to;
        return value.find(from) != std::string::npos;
    }

    Answer listFormData(const Fields& fields, const Json& rights)
    {
        std::string tplId = field(fields, "formTplId").value_or("");
        if (!findTemplate(tplId))
            return failure("表单模板不存在");
        Json conditions = Json::array();
        std::string queryKey = field(fields, "queryKey").value_or("");
        if (!queryKey.empty()) {
            conditions = envelope::parseJson(queryKey);
            // Each condition is an object of texts, as the client builds them.
            bool readable = conditions.is_array() && std::all_of(conditions.begin(), conditions.end(), [](const Json& condition) {
                return condition.is_object() && std::all_of(condition.begin(), condition.end(), [](const Json& part) { return part.is_string() || part.is_number(); });
            });
            if (!readable)
                return failure("查询条件格式不正确");
        }
        Json rows = Json::array();
        for (auto& instance : instances) {
            if (text(instance["formTplId"]) != tplId)
                continue;
            Json candidate = row(instance);
            if (std::all_of(conditions.begin(), conditions.end(), [&](const Json& condition) { return matches(instance, candidate, condition); }))
                rows.push_back(candidate);
        }
        bool descending = field(fields, "dir").value_or("DESC") == "DESC";
        std::string sortKey = field(fields, "sort").value_or("CreateTime");
        // Times are written "2026/10/18 10:30:00" or "2026-10-18 10:30:00"; they sort as the same
        // time whichever way they are written.
        bool isTime = sortKey.ends_with("Time");
        auto sortText = [&](const Json& row) {
            std::string value = text(row.value(sortKey, Json()));
            if (isTime)
                std::replace(value.begin(), value.end(), '/', '-');
            return value;
        };
        // Rows of one sort value stand in the order they were made, newest first in a newest-first
        // list: two records saved in the same second are listed as they came. The rows come in the
        // order of the stored instances, where a new one is added last.
        std::vector<std::pair<std::string, size_t>> order;
        order.reserve(rows.size());
        for (size_t at = 0; at < rows.size(); ++at)
            order.emplace_back(sortText(rows[at]), at);
        std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first)
                return descending ? a.first > b.first : a.first < b.first;
            return descending ? a.second > b.second : a.second < b.second;
        });
        Json sorted = Json::array();
        for (auto& [_, at] : order)
            sorted.push_back(std::move(rows[at]));
        rows = std::move(sorted);
        size_t total = rows.size();
        auto start = field(fields, "start");
        auto limit = field(fields, "limit");
        if (start && limit) {
            size_t from = std::min(rows.size(), size_t(std::max(0, std::atoi(start->c_str()))));
            size_t to = std::min(rows.size(), from + size_t(std::max(0, std::atoi(limit->c_str()))));
            rows = Json(std::vector<Json>(rows.begin() + long(from), rows.begin() + long(to)));
        }
        return jsonAnswer({ { "dto", { { "success", true }, { "message", "" }, { "data", rows }, { "total", total }, { "roleAction", rights } } } });
    }

    Json optionRows(const std::string& kind, const std::string& key)
    {
        const Json& lists = options[kind];
        if (lists.is_array())
            return lists;
        if (lists.is_object() && lists.contains(key))
            return lists[key];
        return Json::array();
    }

    Answer optionList(const std::string& kind, const std::string& key) { return success(optionRows(kind, key)); }

    // The lists asked for with "withId" "true" name each row with its record id appended in braces,
    // which the client takes back out of a chosen name to ask for the lists that depend on it.
    Answer optionList(const std::string& kind, const std::string& key, const Fields& fields)
    {
        Json rows = optionRows(kind, key);
        if (field(fields, "withId").value_or("") == "true") {
            for (auto& row : rows) {
                if (row.contains("Id") && !text(row.value("Name", Json())).empty())
                    row["Name"] = text(row["Name"]) + "{" + text(row["Id"]) + "}";
            }
        }
        return success(rows);
    }
};

FormStore::FormStore()
    : m_state(std::make_unique<State>())
{
}

FormStore::~FormStore() = default;

std::unique_ptr<FormStore> FormStore::copy() const
{
    std::unique_ptr<FormStore> store(new FormStore);
    *store->m_state = *m_state;
    return store;
}

bool FormStore::addTemplate(const Json& tpl)
{
    if (!tpl.is_object() || m_state->findTemplate(text(tpl.value("Id", Json()))))
        return false;
    m_state->templates.push_back(tpl);
    return true;
}

std::unique_ptr<FormStore> FormStore::load(const std::string& directory, std::string* error)
{
    std::unique_ptr<FormStore> store(new FormStore);
    auto path = std::filesystem::path(directory) / "forms" / "forms.json";
    std::ifstream stream(path);
    std::stringstream buffer;
    buffer << stream.rdbuf();
    Json data = envelope::parseJson(buffer.str());
    if (!stream || data.is_discarded() || !data["templates"].is_array() || !data["instances"].is_array()) {
        if (error)
            *error = path.string() + " is missing or not a forms data set";
        return nullptr;
    }
    State& state = *store->m_state;
    state.templates = data["templates"];
    state.instances = data["instances"];
    state.options = data["options"];
    // The rules demonstration lives in a file of its own: its templates, instances and option lists
    // join the others, and its look-up answers serve the rules' server actions.
    std::ifstream rulesStream(std::filesystem::path(directory) / "forms" / "rules.json");
    std::stringstream rulesBuffer;
    rulesBuffer << rulesStream.rdbuf();
    Json rules = envelope::parseJson(rulesBuffer.str());
    if (rulesStream && rules.is_object()) {
        Json templates = rules.value("templates", Json::array());
        Json instances = rules.value("instances", Json::array());
        Json options = rules.value("options", Json::object());
        for (auto& tpl : templates)
            state.templates.push_back(tpl);
        for (auto& instance : instances)
            state.instances.push_back(instance);
        for (auto& [kind, lists] : options.items()) {
            if (state.options[kind].is_object() && lists.is_object())
                state.options[kind].update(lists);
            else
                state.options[kind] = lists;
        }
        state.lookups = std::make_shared<const RuleLookups>(rules.value("lookups", Json::object()).dump());
    }
    // The main forms of the demonstration workflows live beside the workflows' data; their records are
    // made by the workflow engine.
    std::ifstream workflowStream(std::filesystem::path(directory) / "workflow" / "forms.json");
    std::stringstream workflowBuffer;
    workflowBuffer << workflowStream.rdbuf();
    Json workflowForms = envelope::parseJson(workflowBuffer.str());
    if (workflowStream && workflowForms.is_object()) {
        for (auto& tpl : workflowForms.value("templates", Json::array()))
            state.templates.push_back(tpl);
    }
    // Enough visit records for three pages of the list, made here rather than written out by hand.
    for (int i = 1; i <= generatedVisitCount; ++i) {
        char time[32];
        std::snprintf(time, sizeof(time), "2026-11-%02d %02d:00:00", 1 + (i - 1) / 2, 8 + (i % 2));
        std::string number = std::to_string(i);
        state.instances.push_back({ { "formTplId", "tpl-visits" }, { "Id", "visit-" + number }, { "CreateTime", time },
            { "cells", Json::array({
                           { { "Id", "v-title" }, { "fieldName", "Title" }, { "value", "拜访记录" + number }, { "C", true }, { "R", true }, { "U", true }, { "D", true } },
                           { { "Id", "v-customer" }, { "fieldName", "Customer" }, { "value", i % 3 == 0 ? "华南贸易" : "东方科技" }, { "C", true }, { "R", true }, { "U", true }, { "D", true } },
                       }) } });
    }
    addCustomerForm(state);
    return store;
}

void FormStore::addCustomerForm(State& state)
{
    // The customer register of the main menu: a template with a field of each kind the advanced
    // query offers or leaves out, and 36 instances (three pages) by several creators, most of them
    // submitted and one locked.
    auto column = [](const char* id, const char* caption, const char* name, int type) {
        return Json { { "Id", id }, { "EntityFormId", customerFormId }, { "Caption", caption }, { "FieldName", name }, { "ControlTypes", type } };
    };
    Json fields = Json::array();
    fields.push_back(column("cust-title", "客户名称", "Title", 0));
    fields.back()["GroupName"] = "基本信息";
    fields.back()["Nullable"] = false;
    fields.push_back(column("cust-contact", "联系人", "Contact", 0));
    fields.back()["GroupName"] = "基本信息";
    fields.push_back(column("cust-city", "所在城市", "City", 2));
    fields.back()["GroupName"] = "基本信息";
    fields.back()["DataSourceType"] = 1;
    fields.back()["DataSource"] = "上海|北京|广州|深圳";
    fields.push_back(column("cust-date", "登记日期", "RegisterDate", 3));
    fields.back()["GroupName"] = "基本信息";
    fields.back()["DataType"] = 2;
    fields.push_back(column("cust-revenue", "年营业额", "Revenue", 0));
    fields.back()["GroupName"] = "经营情况";
    fields.back()["DataType"] = 1;
    fields.back()["TailDigits"] = 2;
    fields.back()["Unit"] = "万元";
    fields.push_back(column("cust-note", "备注", "Note", 1));
    fields.push_back(column("cust-photo", "门头照片", "Photo", 7));
    fields.push_back(column("cust-spare", "未使用字段", "Spare", 0));
    fields.push_back(column("cust-people", "联系人明细", "People", 10));
    fields.back()["DataSource"] = "cust-people-form";
    Json people = { { "Id", "cust-people-form" }, { "name", "联系人明细" },
        { "fields", Json::array({ { { "Id", "cust-p-name" }, { "EntityFormId", "cust-people-form" }, { "Caption", "姓名" }, { "FieldName", "PersonName" }, { "ControlTypes", 0 } },
                        { { "Id", "cust-p-phone" }, { "EntityFormId", "cust-people-form" }, { "Caption", "电话" }, { "FieldName", "PersonPhone" }, { "ControlTypes", 0 } } }) } };
    state.templates.push_back({ { "Id", customerFormId }, { "name", "客户信息登记" }, { "version", 1 }, { "fields", fields }, { "subEntityForm", Json::array({ people }) } });

    const char* companies[] = { "华东建工集团", "东方科技", "华南贸易", "北方重工", "西部物流", "江南纺织", "海滨水产", "星河电子", "青山林业", "长城建材", "金桥商贸", "蓝天航空" };
    const char* cities[] = { "上海", "北京", "广州", "深圳" };
    const std::pair<const char*, const char*> peopleList[] = { { "626e5d46-04ea-5c63-a530-2b98e96739fd", "销售部-张伟" },
        { "ef3fba8a-3340-5b46-9e98-8f7e39bc571b", "销售部-刘洋" }, { "e8b80df8-fd8f-53ab-8e8f-51e42b400dfb", "财务部-李娜" } };
    for (int i = 1; i <= generatedCustomerCount; ++i) {
        char created[32];
        char modified[32];
        std::snprintf(created, sizeof(created), "2026/10/%02d %02d:30:00", 1 + (i - 1) / 2, 9 + (i % 2));
        std::snprintf(modified, sizeof(modified), "2026/10/%02d 17:00:00", 2 + (i - 1) / 2);
        std::string number = std::to_string(i);
        auto& creator = peopleList[i % 3];
        auto& modifier = peopleList[(i + 1) % 3];
        std::string name = std::string(companies[(i - 1) % 12]) + (i > 12 ? "（" + std::to_string((i - 1) / 12 + 1) + "）" : "");
        Json instance = { { "formTplId", customerFormId }, { "Id", i == 1 ? std::string(firstCustomerId) : "customer-" + number },
            // Written with slashes, as some servers write times; the list shows them with dashes.
            { "CreateTime", std::string(created) }, { "Status", i % 4 == 0 ? "draft" : "submitted" }, { "Creator", creator.first },
            { "CreatorName", creator.second }, { "ModifyByName", modifier.second }, { "ModifyTime", std::string(modified) },
            { "cells", Json::array({
                           { { "Id", "cust-title" }, { "fieldName", "Title" }, { "value", name }, { "C", true }, { "R", true }, { "U", true }, { "D", true } },
                           { { "Id", "cust-contact" }, { "fieldName", "Contact" }, { "value", std::string("联系人") + number }, { "C", true }, { "R", true }, { "U", true }, { "D", true } },
                           { { "Id", "cust-city" }, { "fieldName", "City" }, { "value", cities[i % 4] }, { "C", true }, { "R", true }, { "U", true }, { "D", true } },
                       }) } };
        if (i == generatedCustomerCount - 2)
            instance["IsBlock"] = 1;
        state.instances.push_back(instance);
    }
}

nlohmann::ordered_json FormStore::templateData(const std::string& formTplId) const
{
    Json* tpl = m_state->findTemplate(formTplId);
    return tpl ? m_state->templateAnswer(*tpl) : Json(nullptr);
}

std::optional<Answer> FormStore::perform(const std::string& action, const Fields& fields)
{
    return perform(action, fields, Saver());
}

std::optional<Answer> FormStore::perform(const std::string& action, const Fields& fields, const Saver& saver)
{
    State& state = *m_state;
    if (action == "getFormTemplate") {
        Json* tpl = state.findTemplate(field(fields, "formTplId").value_or(""));
        if (!tpl)
            return failure("表单模板不存在");
        // The cached version is current: the client keeps its copy.
        if (field(fields, "version").value_or("-1") == text((*tpl)["version"]))
            return success(nullptr);
        return success(state.templateAnswer(*tpl));
    }
    if (action == "saveFormData")
    {
        Json data = envelope::parseJson(field(fields, "JsonFormData").value_or("{}"));
        return state.saveFormData(fields, data, saver);
    }
    if (action == "deleteFormDatas") {
        std::string tplId = field(fields, "formTplId").value_or("");
        // A locked instance is never deleted, and then neither is any other of the same request.
        {
            auto ids = splitValue(field(fields, "ids").value_or(""), '|');
            std::unordered_set<std::string> named(ids.begin(), ids.end());
            for (auto& instance : state.instances) {
                if (text(instance["formTplId"]) != tplId || !named.count(text(instance["Id"])) || !instance.value("IsBlock", Json(0)).is_number()
                    || instance.value("IsBlock", 0) == 0)
                    continue;
                Json* title = state.cell(instance, "Title");
                return failure("单据[" + (title ? text((*title)["value"]) : text(instance["Id"])) + "]已锁定，不能删除");
            }
        }
        // One pass over the instances, whatever the number of ids.
        auto ids = splitValue(field(fields, "ids").value_or(""), '|');
        std::unordered_set<std::string> deleted(ids.begin(), ids.end());
        auto& list = state.instances;
        Json kept = Json::array();
        for (auto& instance : list) {
            if (text(instance["formTplId"]) != tplId || !deleted.count(text(instance["Id"])))
                kept.push_back(std::move(instance));
        }
        list = std::move(kept);
        state.forgetPositions();
        return success();
    }
    if (action == "getDictionaryDatas")
        return state.optionList("dictionaries", field(fields, "typeId").value_or(""));
    if (action == "getListDataSource") {
        // Rows of a list source whose "Condition" is contained in the condition value and whose name
        // contains the search text.
        Json rows = Json::array();
        std::string condition = field(fields, "conditionValue").value_or("");
        std::string query = field(fields, "query").value_or("");
        const Json& source = state.options["listDataSources"][field(fields, "data").value_or("")];
        for (auto& row : source) {
            std::string rowCondition = text(row.value("Condition", Json()));
            if ((rowCondition.empty() || condition.find(rowCondition) != std::string::npos) && text(row.value("Name", Json())).find(query) != std::string::npos)
                rows.push_back(row);
        }
        return success(rows);
    }
    if (action == "getPositionsByRoleId") {
        std::string kind = field(fields, "type").value_or("") == "user" ? "usersByRole" : "positionsByRole";
        return state.optionList(kind, field(fields, "roleId").value_or(""), fields);
    }
    if (action == "getWareHouses")
        return state.optionList("wareHouses", "");
    if (action == "getActiveFormTpls")
        return state.optionList("activeFormTpls", "", fields);
    if (action == "getReportActiveTemplates")
        return state.optionList("reportTemplates", "", fields);
    if (action == "getGraphConfigurationsByReportTemplateId")
        return state.optionList("graphConfigurations", field(fields, "reportTplId").value_or(""), fields);
    if (action == "getRoles")
        return state.optionList("roles", "", fields);
    if (action == "getListEntityField")
        return state.optionList("entityFields", field(fields, "entityId").value_or(""), fields);
    if (action == "getListSubEntityForm")
        return state.optionList("subEntityForms", field(fields, "entityId").value_or(""), fields);
    if (action == "getListReportData")
        return state.optionList("reportData", field(fields, "reportTplId").value_or(""), fields);
    if (state.lookups)
        return state.lookups->perform(action, fields);
    return std::nullopt;
}

std::vector<FormStore::CreatedBy> FormStore::creators() const
{
    std::vector<CreatedBy> result;
    for (auto& instance : m_state->instances) {
        if (instance.contains("Creator"))
            result.push_back({ text(instance["formTplId"]), text(instance["Id"]), text(instance["Creator"]) });
    }
    return result;
}

std::optional<std::string> FormStore::lockedTitle(const std::string& formTplId, const std::string& instanceId) const
{
    Json* instance = m_state->findInstance(formTplId, instanceId);
    return instance ? m_state->lockedTitle(*instance) : std::nullopt;
}

std::optional<FormStore::RecordState> FormStore::recordState(const std::string& formTplId, const std::string& instanceId) const
{
    Json* instance = m_state->findInstance(formTplId, instanceId);
    if (!instance)
        return std::nullopt;
    return RecordState { State::isDraft(*instance), m_state->lockedTitle(*instance) };
}

std::vector<std::pair<std::string, std::string>> FormStore::recordsHoldingLine(const std::string& subFormId, const std::string& lineId) const
{
    std::vector<std::pair<std::string, std::string>> found;
    if (lineId.empty())
        return found;
    for (auto& instance : m_state->instances) {
        Json* tpl = m_state->findTemplate(text(instance["formTplId"]));
        if (!tpl)
            continue;
        bool holds = false;
        for (auto& definition : (*tpl)["fields"]) {
            if (holds || !State::isListOf(definition, subFormId))
                continue;
            Json* lines = m_state->cell(instance, text(definition["FieldName"]));
            if (!lines || !(*lines)["value"].is_array())
                continue;
            holds = std::any_of((*lines)["value"].begin(), (*lines)["value"].end(),
                [&](const Json& line) { return line.is_object() && text(line.value("Id", Json())) == lineId; });
        }
        if (holds)
            found.emplace_back(text(instance["formTplId"]), text(instance["Id"]));
    }
    return found;
}

bool FormStore::isDraft(const std::string& formTplId, const std::string& instanceId) const
{
    Json* instance = m_state->findInstance(formTplId, instanceId);
    return instance && State::isDraft(*instance);
}

const Json* FormStore::formTemplate(const std::string& formTplId) const
{
    return m_state->findTemplate(formTplId);
}

FormStore::Json FormStore::listRow(const std::string& formTplId, const std::string& instanceId) const
{
    Json* instance = m_state->findInstance(formTplId, instanceId);
    return instance ? m_state->row(*instance) : Json(nullptr);
}

const Json* FormStore::instanceCells(const std::string& formTplId, const std::string& instanceId) const
{
    Json* instance = m_state->findInstance(formTplId, instanceId);
    return instance ? &(*instance)["cells"] : nullptr;
}

Answer FormStore::saveFormData(const Fields& fields, Json& data, const Saver& saver)
{
    return m_state->saveFormData(fields, data, saver);
}

Answer FormStore::listFormData(const Fields& fields, const Json& rights)
{
    return m_state->listFormData(fields, rights);
}

std::optional<std::string> FormStore::save(const std::string& formTplId, const std::string& instanceId, const Json& values, bool isSubmit,
    const Saver& saver, std::string* error)
{
    std::string reason;
    Json data = values;
    auto saved = m_state->save(formTplId, instanceId, data, isSubmit, saver, reason);
    if (!saved && error)
        *error = reason;
    return saved;
}

std::optional<std::string> FormStore::check(const std::string& formTplId, const std::string& instanceId, const Json& values)
{
    std::string reason;
    Json data = values;
    if (m_state->save(formTplId, instanceId, data, false, Saver(), reason, false, true))
        return std::nullopt;
    return reason;
}

std::optional<std::string> FormStore::saveNew(const std::string& formTplId, const std::string& instanceId, const Json& values, bool isSubmit,
    const Saver& saver)
{
    std::string reason;
    Json data = values;
    return m_state->save(formTplId, instanceId, data, isSubmit, saver, reason, true);
}

} // namespace devserver
