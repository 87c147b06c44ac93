// The reports area: the integrated report entries, and the demonstration reports of ReportStore
// (data/reports.json) with their queries, charts, saved queries and temporary folders. The follow
// actions of reports and their graphs are the home area's, over the same saved queries
// (templates.json "savedQueries") and graphs.

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/RecordRights.h"
#include "devserver/ReportStore.h"
#include "devserver/TenantState.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>

namespace devserver {

using namespace envelope;

namespace {

std::string userNameOf(const Json& user)
{
    return textOf(user, "LoginName");
}

// Ids are sent joined by "|" (saved queries, temporary folder) or "," (a form clearing its picks).
std::vector<std::string> idsOf(const std::string& text)
{
    std::vector<std::string> ids;
    std::string id;
    for (char c : text + "|") {
        if (c == '|' || c == ',') {
            if (!id.empty())
                ids.push_back(id);
            id.clear();
        } else
            id += c;
    }
    return ids;
}

} // namespace

void registerReportActions(ActionTable& table)
{
    // An entry that links a form or workflow template ("ObjTplId", which the report creates and
    // deletes records of) carries the rights on it that "getRoleAction" answers.
    table.add("getIntegrateReportTplList", [](const Fields&, Json&, const std::string&, TenantState& tenant) {
        Json entries = tenant.globals["integrateReports"];
        if (entries.is_object()) {
            for (auto& [id, entry] : entries.items()) {
                if (entry.is_object() && !textOf(entry, "ObjTplId").empty())
                    entry["RoleAction"] = tenant.roleActions(textOf(entry, "ObjTplId"));
            }
        }
        return success(std::move(entries));
    });

    table.add("getReportTemplate", [](const Fields& fields, Json&, const std::string&, TenantState& tenant) {
        std::string missing;
        std::string id = requiredField(fields, "reportTplId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        return tenant.reports->reportTemplate(id);
    });

    // A row's link to a record carries what the user may do with the record, as the form actions
    // decide it; a link to a workflow instance the rights on its template. Rows link few records
    // many times over, so each is worked out once a query.
    table.add("doReportQuery", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        std::map<std::pair<std::string, std::string>, Json> known;
        return tenant.reports->query(fields, tenant.now(), [&](const Json& entry, bool isWorkflow) {
            std::string tplId = textOf(entry, "tplId");
            if (isWorkflow)
                return tenant.roleActions(tplId);
            std::pair key { tplId, textOf(entry, "instanceId") };
            auto found = known.find(key);
            if (found == known.end())
                found = known.emplace(key, recordRights(tenant, user, key.first, key.second)).first;
            return found->second;
        });
    });

    table.add("getGraphData", [](const Fields& fields, Json&, const std::string&, TenantState& tenant) {
        return tenant.reports->graphData(fields, tenant.now());
    });

    table.add("getDistinctField", [](const Fields& fields, Json&, const std::string&, TenantState& tenant) {
        return tenant.reports->distinctField(fields);
    });

    table.add("saveReportInstance", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        std::string missing;
        std::string reportTplId = requiredField(fields, "reportTplId", missing);
        std::string name = requiredField(fields, "name", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        if (!tenant.reports->hasReport(reportTplId))
            return failure("报表模板不存在！");
        std::string data = field(fields, "data").value_or("[]");
        Json parsed = envelope::parseJson(data);
        if (parsed.is_discarded() || !parsed.is_array())
            return failure("查询条件无法识别：" + data);
        std::string id = tenant.newId("report-instance");
        tenant.catalogue["savedQueries"][id] = { { "Id", id }, { "Name", name }, { "Data", data }, { "CreateName", textOf(user, "Name") },
            { "CreateTime", tenant.now() }, { "ReportTplId", reportTplId }, { "UserName", userNameOf(user) }, { "Sequence", tenant.nextId } };
        return success(id);
    });

    // Only the owner deletes a saved query: a request that names another user's deletes nothing,
    // and says which it was. An id that names no query is one deleted already.
    table.add("deleteReportInstance", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        Json& saved = tenant.catalogue["savedQueries"];
        if (!saved.is_object())
            return success();
        auto ids = idsOf(field(fields, "ids").value_or(""));
        std::unordered_set<std::string> deleted(ids.begin(), ids.end());
        for (auto& [id, query] : saved.items()) {
            if (deleted.count(id) && !ReportStore::isOwnQuery(query, userNameOf(user)))
                return failure("只能删除自己保存的查询：" + textOf(query, "Name"));
        }
        Json kept = Json::object();
        for (auto& [id, query] : saved.items()) {
            if (!deleted.count(id))
                kept[id] = std::move(query);
        }
        saved = std::move(kept);
        return success();
    });

    table.add("getListReportData", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        std::string reportTplId = field(fields, "reportTplId").value_or("");
        // A report row list of a form's option field, for templates that are no demonstration report.
        if (!tenant.reports->hasReport(reportTplId)) {
            auto answer = tenant.forms->perform("getListReportData", fields);
            return answer ? *answer : success(Json::array());
        }
        Json rows = tenant.reports->savedQueries(reportTplId, tenant.catalogue["savedQueries"], userNameOf(user));
        std::string key = field(fields, "queryKey").value_or("");
        if (!key.empty()) {
            Json found = Json::array();
            for (auto& row : rows) {
                if (textOf(row, "Name").find(key) != std::string::npos)
                    found.push_back(row);
            }
            rows = std::move(found);
        }
        return success(rows, rows.size());
    });

    table.add("getReportTempFolderItemsCount", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        return success(tenant.reports->tempFolder(userNameOf(user), field(fields, "reportTplId").value_or("")).size());
    });

    table.add("getReportTempFolderItems", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        Json& folder = tenant.reports->tempFolder(userNameOf(user), field(fields, "reportTplId").value_or(""));
        return success(folder, folder.size());
    });

    table.add("addReportTempFolderItem", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        std::string missing;
        std::string reportTplId = requiredField(fields, "reportTplId", missing);
        std::string data = requiredField(fields, "data", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        Json parsed = envelope::parseJson(data);
        if (parsed.is_discarded() || !parsed.is_object())
            return failure("加入的数据无法识别");
        Json& folder = tenant.reports->tempFolder(userNameOf(user), reportTplId);
        std::string id = tenant.newId("temp-item");
        folder.push_back({ { "Id", id }, { "Data", data } });
        return success(id, folder.size());
    });

    table.add("deleteReportTempFolderItems", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        Json& folder = tenant.reports->tempFolder(userNameOf(user), field(fields, "reportTplId").value_or(""));
        auto ids = idsOf(field(fields, "ids").value_or(""));
        std::unordered_set<std::string> deleted(ids.begin(), ids.end());
        Json kept = Json::array();
        for (auto& item : folder) {
            if (!deleted.count(textOf(item, "Id")))
                kept.push_back(std::move(item));
        }
        folder = std::move(kept);
        return success(nullptr, folder.size());
    });

    table.add("clearReportTempFolderItems", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        tenant.reports->tempFolder(userNameOf(user), field(fields, "reportTplId").value_or("")) = Json::array();
        return success(nullptr, 0);
    });
}

} // namespace devserver
