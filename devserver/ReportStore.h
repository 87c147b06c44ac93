#pragma once

#include "devserver/Answer.h"

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

// The demonstration reports (data/reports.json): their templates, their rows (made once a process,
// the sales report's 5,000 among them), and the queries over them with real filtering, sorting, paging,
// summaries and chart data; the saved queries and each user's temporary folder of picked rows.
class ReportStore {
public:
    using Json = nlohmann::ordered_json;
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // Reads reports.json of the data folder; null with a reason when it is missing or malformed.
    static std::unique_ptr<ReportStore> load(const std::string& directory, std::string* error);

    bool hasReport(const std::string& reportTplId) const { return m_reports.count(reportTplId) > 0; }

    // Adds a report whose rows another area keeps up to date (the comment report over the stored
    // messages). A report whose id is known already is left as it is and answers false.
    bool addReport(const Json& definition, std::vector<Json> rows);
    // Appends a row to a report added that way; false for an unknown report.
    bool appendRow(const std::string& reportTplId, Json row);

    // The template as "getReportTemplate" answers it: columns and settings with their JSON members as text.
    Answer reportTemplate(const std::string& reportTplId) const;
    // One page of rows for the conditions, sort and group sent, with the total and the summary row.
    // `now` is the server's time ("yyyy/MM/dd HH:mm:ss"), for the relative date operators. The
    // rights that a row's links ("dataObjs") carry on the records and instances they open are
    // the user's, as `linkRights` answers them for the link's entry ("formInstances" or
    // "wfInstances"); none leaves the links as the rows hold them.
    using LinkRights = std::function<Json(const Json& entry, bool isWorkflow)>;
    Answer query(const Fields& fields, const std::string& now, const LinkRights& linkRights = {}) const;
    Answer graphData(const Fields& fields, const std::string& now) const;
    // The distinct values of the report column that a choice condition names by form and field.
    Answer distinctField(const Fields& fields) const;

    // Saved queries of a user, newest first; they live in `savedQueries` (by id) so that followed
    // items find them too.
    Json savedQueries(const std::string& reportTplId, const Json& catalogueQueries, const std::string& userName) const;
    // Whether a saved query is the user's: the one its "UserName" names, by log-on name in any
    // case. Only its owner is listed it and may delete it; one that names nobody is nobody's.
    static bool isOwnQuery(const Json& saved, const std::string& userName);

    // The rows of a report that pass the conditions of a query string; a failure text when the
    // string is not readable or leaves a required condition empty.
    std::vector<const Json*> matchingRows(const std::string& reportTplId, const std::string& queryString, const std::string& now,
        std::string& failure) const;

    // The temporary folder of a user for a report.
    Json& tempFolder(const std::string& userName, const std::string& reportTplId);

private:
    struct Report {
        Json definition;
        // The generated demonstration rows ("generate" and "count" of the definition), made by the
        // first server of a process and shared by every later one: a test's server starts without
        // making the sales report's 5,000 rows again. Null for a report without them.
        std::shared_ptr<const std::vector<Json>> generated;
        // Rows listed in the definition, added with the report or appended later; they follow the
        // generated ones.
        std::vector<Json> rows;

        template <typename Visit> void forEachRow(Visit&& visit) const
        {
            if (generated) {
                for (auto& row : *generated)
                    visit(row);
            }
            for (auto& row : rows)
                visit(row);
        }
    };

    const Report* report(const std::string& id) const;

    std::map<std::string, Report> m_reports;
    std::map<std::string, Json> m_tempFolders;
};

} // namespace devserver
