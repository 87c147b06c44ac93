#include "devserver/FormStore.h"

#include "devserver/Envelope.h"
#include "devserver/RuleLookups.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace devserver {

namespace {

using namespace envelope;

// The number of demonstration visit records, enough for three pages of the instance list.
constexpr int generatedVisitCount = 40;

std::vector<std::string> split(const std::string& value, char separator)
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
    std::unique_ptr<RuleLookups> lookups;
    int nextId { 1 };

    Json* findTemplate(const std::string& id)
    {
        for (auto& tpl : templates) {
            if (text(tpl["Id"]) == id)
                return &tpl;
        }
        return nullptr;
    }

    Json* findInstance(const std::string& tplId, const std::string& id)
    {
        for (auto& instance : instances) {
            if (text(instance["formTplId"]) == tplId && text(instance["Id"]) == id)
                return &instance;
        }
        return nullptr;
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

    // Applies the line records of one list field: created lines are added, updated ones replace their
    // values and deleted ones go.
    void applyLines(Json& lines, const Json& records)
    {
        for (auto& record : records) {
            std::string action = text(record.value("Action", Json()));
            std::string id = text(record.value("Id", Json()));
            auto found = std::find_if(lines.begin(), lines.end(), [&](const Json& line) { return text(line["Id"]) == id; });
            if (action == "delete") {
                if (found != lines.end())
                    lines.erase(found);
                continue;
            }
            Json stored = record;
            stored.erase("Action");
            if (found != lines.end()) {
                for (auto& [key, value] : stored.items())
                    (*found)[key] = value;
            } else if (action == "create" || action == "update") {
                lines.push_back(stored);
            }
        }
        std::stable_sort(lines.begin(), lines.end(), [](const Json& a, const Json& b) {
            return a.value("OrderIndex", 0) < b.value("OrderIndex", 0);
        });
    }

    Answer saveFormData(const Fields& fields)
    {
        std::string tplId = field(fields, "formTplId").value_or("");
        Json* tpl = findTemplate(tplId);
        if (!tpl)
            return failure("表单模板不存在");
        Json data = Json::parse(field(fields, "JsonFormData").value_or("{}"), nullptr, false);
        if (!data.is_object())
            return failure("表单数据格式不正确");
        std::string instanceId = field(fields, "formInstanceId").value_or("");
        Json* instance = nullptr;
        if (instanceId.empty()) {
            instanceId = "inst-new-" + std::to_string(nextId++);
            Json cells = Json::array();
            for (auto& definition : (*tpl)["fields"]) {
                Json newCell = { { "Id", definition["Id"] }, { "fieldName", definition["FieldName"] }, { "value", "" }, { "C", true }, { "R", true },
                    { "U", true }, { "D", true } };
                if (definition.value("ControlTypes", 0) == 10)
                    newCell["value"] = Json::array();
                cells.push_back(newCell);
            }
            instances.push_back({ { "formTplId", tplId }, { "Id", instanceId }, { "CreateTime", "2026-12-12 09:00:00" }, { "cells", cells } });
            instance = &instances.back();
        } else {
            instance = findInstance(tplId, instanceId);
            if (!instance)
                return failure("表单实例不存在");
        }
        for (auto& [key, value] : data.items()) {
            Json* target = cell(*instance, key);
            if (target) {
                (*target)["value"] = value;
                continue;
            }
            // A list field's lines arrive under the sub-form's id.
            for (auto& definition : (*tpl)["fields"]) {
                if (definition.value("ControlTypes", 0) == 10 && text(definition["DataSource"]) == key && value.is_array()) {
                    Json* lines = cell(*instance, text(definition["FieldName"]));
                    if (lines) {
                        if (!(*lines)["value"].is_array())
                            (*lines)["value"] = Json::array();
                        applyLines((*lines)["value"], value);
                    }
                }
            }
        }
        (*instance)["Status"] = field(fields, "isSubmit").value_or("false") == "true" ? "submitted" : "draft";
        return success(instanceId);
    }

    Json row(const Json& instance)
    {
        Json result = { { "Id", instance["Id"] }, { "CreateTime", instance.value("CreateTime", "") }, { "Status", instance.value("Status", "draft") } };
        for (auto& cell : instance["cells"]) {
            if (!cell["value"].is_array())
                result[text(cell["fieldName"])] = cell["value"];
        }
        return result;
    }

    // A condition {"id", "value1", "value2"} holds when the row's value contains value1, or, with a
    // value2, lies between the two as text.
    static bool matches(const Json& row, const Json& condition)
    {
        std::string value = text(row.value(text(condition.value("id", Json())), Json()));
        std::string from = text(condition.value("value1", Json()));
        std::string to = text(condition.value("value2", Json()));
        if (!to.empty())
            return value >= from && value <= to;
        return value.find(from) != std::string::npos;
    }

    Answer listFormData(const Fields& fields)
    {
        std::string tplId = field(fields, "formTplId").value_or("");
        if (!findTemplate(tplId))
            return failure("表单模板不存在");
        Json conditions = Json::array();
        std::string queryKey = field(fields, "queryKey").value_or("");
        if (!queryKey.empty()) {
            conditions = Json::parse(queryKey, nullptr, false);
            if (!conditions.is_array())
                return failure("查询条件格式不正确");
        }
        Json rows = Json::array();
        for (auto& instance : instances) {
            if (text(instance["formTplId"]) != tplId)
                continue;
            Json candidate = row(instance);
            if (std::all_of(conditions.begin(), conditions.end(), [&](const Json& condition) { return matches(candidate, condition); }))
                rows.push_back(candidate);
        }
        bool descending = field(fields, "dir").value_or("DESC") == "DESC";
        std::string sortKey = field(fields, "sort").value_or("CreateTime");
        std::stable_sort(rows.begin(), rows.end(), [&](const Json& a, const Json& b) {
            return descending ? text(a.value(sortKey, Json())) > text(b.value(sortKey, Json())) : text(a.value(sortKey, Json())) < text(b.value(sortKey, Json()));
        });
        size_t total = rows.size();
        auto start = field(fields, "start");
        auto limit = field(fields, "limit");
        if (start && limit) {
            size_t from = std::min(rows.size(), size_t(std::max(0, std::atoi(start->c_str()))));
            size_t to = std::min(rows.size(), from + size_t(std::max(0, std::atoi(limit->c_str()))));
            rows = Json(std::vector<Json>(rows.begin() + long(from), rows.begin() + long(to)));
        }
        return jsonAnswer({ { "dto", { { "success", true }, { "message", "" }, { "data", rows }, { "total", total },
            { "roleAction", { { "C", true }, { "R", true }, { "U", true }, { "D", true }, { "SU", false } } } } } });
    }

    Answer optionList(const std::string& kind, const std::string& key)
    {
        const Json& lists = options[kind];
        if (lists.is_array())
            return success(lists);
        if (lists.is_object() && lists.contains(key))
            return success(lists[key]);
        return success(Json::array());
    }
};

FormStore::FormStore()
    : m_state(std::make_unique<State>())
{
}

FormStore::~FormStore() = default;

std::unique_ptr<FormStore> FormStore::load(const std::string& directory, std::string* error)
{
    std::unique_ptr<FormStore> store(new FormStore);
    auto path = std::filesystem::path(directory) / "forms" / "forms.json";
    std::ifstream stream(path);
    std::stringstream buffer;
    buffer << stream.rdbuf();
    Json data = Json::parse(buffer.str(), nullptr, false);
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
    Json rules = Json::parse(rulesBuffer.str(), nullptr, false);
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
        state.lookups = std::make_unique<RuleLookups>(rules.value("lookups", Json::object()).dump());
    }
    // The main forms of the demonstration workflows live beside the workflows' data; their records are
    // made by the workflow engine.
    std::ifstream workflowStream(std::filesystem::path(directory) / "workflow" / "forms.json");
    std::stringstream workflowBuffer;
    workflowBuffer << workflowStream.rdbuf();
    Json workflowForms = Json::parse(workflowBuffer.str(), nullptr, false);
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
    return store;
}

std::optional<Answer> FormStore::perform(const std::string& action, const Fields& fields)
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
    if (action == "getFormData") {
        Json* instance = state.findInstance(field(fields, "formTplId").value_or(""), field(fields, "formInstanceId").value_or(""));
        if (!instance)
            return failure("表单实例不存在");
        return success((*instance)["cells"]);
    }
    if (action == "saveFormData")
        return state.saveFormData(fields);
    if (action == "getListFormData")
        return state.listFormData(fields);
    if (action == "deleteFormDatas") {
        std::string tplId = field(fields, "formTplId").value_or("");
        for (auto& id : split(field(fields, "ids").value_or(""), '|')) {
            auto& list = state.instances;
            list.erase(std::remove_if(list.begin(), list.end(), [&](const Json& instance) {
                return text(instance["formTplId"]) == tplId && text(instance["Id"]) == id;
            }),
                list.end());
        }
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
        return state.optionList(kind, field(fields, "roleId").value_or(""));
    }
    if (action == "getWareHouses")
        return state.optionList("wareHouses", "");
    if (action == "getActiveFormTpls")
        return state.optionList("activeFormTpls", "");
    if (action == "getReportActiveTemplates")
        return state.optionList("reportTemplates", "");
    if (action == "getGraphConfigurationsByReportTemplateId")
        return state.optionList("graphConfigurations", field(fields, "reportTplId").value_or(""));
    if (action == "getRoles")
        return state.optionList("roles", "");
    if (action == "getListEntityField")
        return state.optionList("entityFields", field(fields, "entityId").value_or(""));
    if (action == "getListSubEntityForm")
        return state.optionList("subEntityForms", field(fields, "entityId").value_or(""));
    if (action == "getListReportData")
        return state.optionList("reportData", field(fields, "reportTplId").value_or(""));
    if (state.lookups)
        return state.lookups->perform(action, fields);
    return std::nullopt;
}

} // namespace devserver
