/*
 * Checks the report side of the development server by asking it questions over the client and
 * working out the right answers separately. The fixture fixes the server's clock and logs on, and
 * its row helper turns a list of conditions into the rows the server lets through. The tests build
 * on that: operators are compared with predicates run here over the unfiltered rows, ordering and
 * totals are read from one page, and links found in rows are followed to the screens they name.
 * The last test reads the data files directly and holds their stored queries against the reports
 * they belong to.
 */
#include "DevServerTestSupport.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <utility>

namespace {

constexpr const char* salesReport = "fd9f16f2-f097-5a67-8414-237fb2a90896";
constexpr const char* expenseReport = "b2e6f29c-fc98-5046-a450-51979d4821cb";

} // namespace

// Shares the fixed clock, the log-on and the row helper among the report tests. The clock has to
// be set before a query with a relative period runs, since its expected dates are written out in
// the tests.
class DevServerReportTest : public DevServerTest {
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        // With this date "ThisMonth" means 2026/11 and "LastQuarter" means July to September, the
        // quarter before the one that holds November. Changing it means changing the dates those
        // cases compare with.
        m_server.setServerTime("2026/11/10 09:00:00");
        logOn();
    }

    // Every row of the sales report that a query string lets through (in pages of 1,000).
    std::vector<Json> rows(const std::string& reportTplId, const Json& conditions, Fields extra = {})
    {
        // The limit must stay above the row count of the largest report queried: the sales report
        // has 5,000 rows, so 6,000 brings them in one answer. A smaller limit would make the size
        // and the total below disagree.
        Fields fields { { "reportTplId", reportTplId }, { "queryString", conditions.dump() }, { "start", "0" }, { "limit", "6000" } };
        fields.insert(fields.end(), extra.begin(), extra.end());
        Json answer = action("doReportQuery", fields);
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns rows.
        EXPECT_TRUE(answer["dto"]["success"].get<bool>()) << answer.dump();
        std::vector<Json> found(answer["dto"]["data"].begin(), answer["dto"]["data"].end());
        // The total counts what matched, the data what was sent, so equality shows that no
        // matching row was cut off by the limit.
        EXPECT_EQ(found.size(), answer["dto"]["total"].get<size_t>());
        return found;
    }
};

TEST_F(DevServerReportTest, QueryOperatorsFilterTheRows)
{
    // An empty condition list filters nothing; these rows are the base from which each expected
    // count is taken.
    auto all = rows(salesReport, Json::array());
    ASSERT_EQ(all.size(), 5000u);
    struct Case {
        const char* name;
        Json condition;
        std::function<bool(const Json&)> keeps;
    };
    // Amounts arrive as text and are compared as numbers, since as text "9" would sort after
    // "50000".
    auto amount = [](const Json& row) { return std::stod(row["Amount"].get<std::string>()); };
    // The first ten characters are the day, as in "2026/03/10". Year, month and day are
    // zero-padded in that order, so comparing the text compares the dates, and a row from any hour
    // of 2026/03/31 still falls within a range ending that day.
    auto day = [](const Json& row) { return row["OrderDate"].get<std::string>().substr(0, 10); };
    // Each case pairs the condition sent to the server with a predicate that says the same of a
    // row. The lambdas that use the amount and day helpers hold them by reference, so the helpers
    // must outlive this list.
    std::vector<Case> cases {
        { "like", { { "Id", "q-customer" }, { "Operator", "like" }, { "DestValue", "电" } },
            [](const Json& row) { return row["Customer"].get<std::string>().find("电") != std::string::npos; } },
        { "not like", { { "Id", "q-customer" }, { "Operator", "not like" }, { "DestValue", "电" } },
            [](const Json& row) { return row["Customer"].get<std::string>().find("电") == std::string::npos; } },
        { ">=", { { "Id", "q-amount" }, { "Operator", ">=" }, { "DestValue", "50000" } }, [&](const Json& row) { return amount(row) >= 50000; } },
        { "number range", { { "Id", "q-amount" }, { "Operator", "range" }, { "DestValue", "" }, { "StartValue", "100" }, { "EndValue", "2000" } },
            [&](const Json& row) { return amount(row) >= 100 && amount(row) <= 2000; } },
        { "date range", { { "Id", "q-date" }, { "Operator", "range" }, { "StartValue", "2026-03-01T00:00:00" }, { "EndValue", "2026-03-31T00:00:00" } },
            [&](const Json& row) { return day(row) >= "2026/03/01" && day(row) <= "2026/03/31"; } },
        // The client sends a single day in "StartValue", whatever the operator.
        { "one day as the client sends it", { { "Id", "q-date" }, { "Operator", "=" }, { "DestValue", "" }, { "StartValue", "2026-03-10T00:00:00" }, { "EndValue", "" } },
            [&](const Json& row) { return day(row) == "2026/03/10"; } },
        { "before a day as the client sends it", { { "Id", "q-date" }, { "Operator", "<" }, { "DestValue", "" }, { "StartValue", "2026-03-10T00:00:00" }, { "EndValue", "" } },
            [&](const Json& row) { return day(row) < "2026/03/10"; } },
        { "this month", { { "Id", "q-date" }, { "Operator", "ThisMonth" }, { "StartValue", "" }, { "EndValue", "" } },
            [&](const Json& row) { return day(row).substr(0, 7) == "2026/11"; } },
        { "last quarter", { { "Id", "q-date" }, { "Operator", "LastQuarter" } },
            [&](const Json& row) { return day(row) >= "2026/07/01" && day(row) < "2026/10/01"; } },
        { "address", { { "Id", "q-region" }, { "Operator", "select" }, { "DestValue", "广东省|深圳市" } },
            [](const Json& row) { return row["Region"] == "中国|广东省|深圳市"; } },
        { "choice", { { "Id", "q-grade" }, { "Operator", "select" }, { "DestValue", "优,差" } },
            [](const Json& row) { return row["Grade"] == "优" || row["Grade"] == "差"; } },
    };
    for (auto& c : cases) {
        auto found = rows(salesReport, Json::array({ c.condition }));
        // The expected number comes from the unfiltered rows and not from the filtered answer, so
        // a server that drops or adds rows is noticed.
        size_t expected = std::count_if(all.begin(), all.end(), c.keeps);
        EXPECT_EQ(found.size(), expected) << c.name;
        // A case that matches nothing would pass with a filter that refuses everything, so the
        // data must hold at least one row for each.
        EXPECT_GT(expected, 0u) << c.name;
        // Equal counts alone would accept the right number of wrong rows; here each returned row
        // must meet the condition too.
        for (auto& row : found)
            EXPECT_TRUE(c.keeps(row)) << c.name << " " << row.dump();
    }
}

TEST_F(DevServerReportTest, SortingGroupingPagingAndSummaries)
{
    // Start 5 and limit 10 ask for the sixth to the fifteenth row of the ordered result. Grouping
    // is the outer order and sorting the inner one: departments ascend, and amounts descend within
    // a department.
    Json answer = action("doReportQuery", { { "reportTplId", expenseReport }, { "queryString", "[]" }, { "start", "5" }, { "limit", "10" },
                                               { "sort", "Amount" }, { "dir", "DESC" }, { "groupBy", "Department" }, { "groupDir", "ASC" } });
    ASSERT_TRUE(answer["dto"]["success"].get<bool>()) << answer.dump();
    auto& page = answer["dto"]["data"];
    ASSERT_EQ(page.size(), 10u);
    for (size_t i = 1; i < page.size(); ++i) {
        std::string before = page[i - 1]["Department"];
        std::string after = page[i]["Department"];
        // Strings are compared byte by byte, so the departments are expected in byte order and not
        // in a language's dictionary order.
        EXPECT_LE(before, after);
        if (before == after) {
            EXPECT_GE(std::stod(page[i - 1]["Amount"].get<std::string>()), std::stod(page[i]["Amount"].get<std::string>()));
        }
    }
    // The total is that of the whole report, 40, not the 10 rows of the page.
    EXPECT_EQ(answer["dto"]["total"], 40);
    // The summary gives the amount as a JSON number, while the rows give theirs as text.
    EXPECT_TRUE(answer["dto"]["extendData"][0]["Amount"].is_number());

    // A query string that is no list is refused with the server's message.
    Json refused = action("doReportQuery", { { "reportTplId", salesReport }, { "queryString", "{" } });
    EXPECT_FALSE(refused["dto"]["success"].get<bool>());
    Json charts = action("getGraphData", { { "reportTplId", salesReport }, { "queryString", "" } });
    ASSERT_EQ(charts["dto"]["data"].size(), 2u);
    EXPECT_EQ(charts["dto"]["data"][1]["type"], "pie");
}

TEST_F(DevServerReportTest, TheInstancesASalesRowLinksToOpen)
{
    // Every form instance the first page's rows name is one the form screen can load, and comes with
    // the title the screen shows; every workflow instance is one the workflow screen can load.
    auto page = rows(salesReport, Json::array());
    // Sets, because several rows may name the same instance, which then needs to be loaded only
    // once.
    std::set<std::pair<std::string, std::string>> linked;
    std::set<std::pair<std::string, std::string>> workflows;
    for (size_t i = 0; i < 15; ++i) {
        // The linked objects are JSON kept as text inside the row, so they need a parse of their
        // own.
        Json objects = Json::parse(page[i]["dataObjs"].get<std::string>());
        for (auto& instance : objects["formInstances"]) {
            linked.insert({ instance["tplId"].get<std::string>(), instance["instanceId"].get<std::string>() });
            EXPECT_FALSE(instance.value("title", "").empty()) << instance.dump();
        }
        for (auto& instance : objects["wfInstances"])
            workflows.insert({ instance["tplId"].get<std::string>(), instance["instanceId"].get<std::string>() });
    }
    // Without a link the loop below would pass having loaded nothing; the workflow set is guarded
    // the same way.
    ASSERT_FALSE(linked.empty());
    for (auto& [tplId, instanceId] : linked) {
        Json answer = action("getFormData", { { "formTplId", tplId }, { "formInstanceId", instanceId } });
        EXPECT_TRUE(answer["dto"]["success"].get<bool>()) << instanceId << ": " << answer.dump();
    }
    ASSERT_FALSE(workflows.empty());
    for (auto& [tplId, instanceId] : workflows) {
        Json answer = action("getWFDataInstances", { { "wfTplId", tplId }, { "wfInstanceId", instanceId }, { "currentNodeId", "" } });
        EXPECT_TRUE(answer["dto"]["success"].get<bool>()) << instanceId << ": " << answer.dump();
    }
}

// Every query the data set keeps for a report (a saved query, the query of a followed item, a
// workflow's report object, a data link's conditions) names only conditions its report has: a
// condition the report lacks is left out by the app, which then shows more rows than the query's
// name says. A query with values keeps some rows of its report and leaves out others.
TEST_F(DevServerReportTest, EveryQueryOfTheDataSetNamesConditionsOfItsReport)
{
    std::filesystem::path folder = devserver::DevServer::defaultDataDirectory();
    // Parsing without exceptions turns a missing or malformed file into a discarded value, which
    // the assertion after the reads catches for all four at once.
    auto read = [&](const char* name) {
        std::ifstream file(folder / name);
        return Json::parse(file, nullptr, false);
    };
    Json reports = read("reports.json");
    Json templates = read("templates.json");
    Json focus = read("focus.json");
    Json workflows = read("workflow/workflows.json");
    ASSERT_FALSE(reports.is_discarded() || templates.is_discarded() || focus.is_discarded() || workflows.is_discarded());

    // Maps a report's id to the ids of its query columns. A report without such columns gets no
    // entry, so a query that names it stops the test at the lookup further down.
    std::map<std::string, std::set<std::string>> conditionsOf;
    for (auto& report : reports["reports"]) {
        for (auto& column : report["queryColumns"])
            conditionsOf[report["Id"]].insert(column["Id"].get<std::string>());
    }
    struct Query {
        std::string where;
        std::string reportTplId;
        Json conditions;
    };
    std::vector<Query> queries;
    // Filled from the followed items and read by the saved-query loop after them, so the two loops
    // must keep this order. It supplies the report for a saved query that does not name one
    // itself.
    std::map<std::string, std::string> reportOfSavedQuery;
    for (auto& [position, items] : focus.items()) {
        for (auto& item : items) {
            if (item.value("tplType", 0) != 3 && item.value("tplType", 0) != 4)
                continue;
            std::string text = item.contains("data") ? item["data"].value("Data", "") : "";
            // An item without query text still records its report above, but adds no query to
            // check.
            if (item.contains("instanceId"))
                reportOfSavedQuery[item["instanceId"]] = item["tplId"];
            if (!text.empty())
                queries.push_back({ "followed " + item["title"].get<std::string>(), item["tplId"], Json::parse(text) });
        }
    }
    for (auto& [id, saved] : templates["savedQueries"].items()) {
        // An id unknown to the map yields an empty string, which the next line reports together
        // with the saved query's id.
        std::string report = saved.contains("ReportTplId") ? saved["ReportTplId"].get<std::string>() : reportOfSavedQuery[id];
        EXPECT_FALSE(report.empty()) << "saved query " << id << " belongs to no report";
        queries.push_back({ "saved " + saved["Name"].get<std::string>(), report, Json::parse(saved["Data"].get<std::string>()) });
    }
    for (auto& workflow : workflows["templates"]) {
        for (auto& instance : workflows["instances"]) {
            // An instance counts only under its own template, and its objects are looked up by the
            // ids that template declares.
            if (instance["WFTplId"] != workflow["Id"] || !instance.contains("objects"))
                continue;
            for (auto& object : workflow.value("dataObjects", Json::array())) {
                std::string id = object["Id"];
                if (object.value("objType", 0) == 3 && instance["objects"].contains(id) && instance["objects"][id].contains("ReportData"))
                    queries.push_back({ "workflow object " + id, object["ObjTplId"], Json::parse(instance["objects"][id]["ReportData"].get<std::string>()) });
            }
        }
    }
    for (auto& report : reports["reports"]) {
        for (auto& column : report["columns"]) {
            // The mapping is already a JSON list, unlike the other sources, whose conditions are
            // text and are parsed first.
            const Json link = column.value("DataLink", Json::object());
            if (!link.value("LinkToReportTpl", "").empty() && !link.value("DataLinkQueryMapping", Json::array()).empty())
                queries.push_back({ "data link of " + report["name"].get<std::string>(), link["LinkToReportTpl"], link["DataLinkQueryMapping"] });
        }
    }
    ASSERT_GE(queries.size(), 4u);

    for (auto& query : queries) {
        ASSERT_TRUE(conditionsOf.count(query.reportTplId)) << query.where << ": no report " << query.reportTplId;
        // Only a filled "DestValue" marks a query as narrowing. One with just a start and end
        // value has its condition names checked, but not its row counts.
        bool narrows = false;
        for (auto& condition : query.conditions) {
            EXPECT_TRUE(conditionsOf[query.reportTplId].count(condition.value("Id", ""))) << query.where << " names " << condition.dump();
            narrows |= !condition.value("DestValue", "").empty();
        }
        if (!narrows)
            continue;
        // Both bounds are strict: a query the server ignores would keep as many rows as the empty
        // list, and one whose values fit no row would keep none.
        size_t all = rows(query.reportTplId, Json::array()).size();
        size_t kept = rows(query.reportTplId, query.conditions).size();
        EXPECT_GT(kept, 0u) << query.where;
        EXPECT_LT(kept, all) << query.where;
    }
}
