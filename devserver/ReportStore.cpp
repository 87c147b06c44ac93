/*
 * Serves demonstration reports from reports.json: their templates, filtered and paged rows, chart
 * totals, distinct field values, a user's saved queries and temporary folders. Rows are listed in
 * a definition, generated here from fixed seeds, or added at run time through addReport and
 * appendRow. A query and a graph both get their rows from matchingRows, which pairs the request's
 * conditions with the report's query columns and tests rows with passes; query then sorts, totals
 * and pages them, while graphData sums them by month or province. Generated rows are shared by the
 * stores of a process and constant, so an answer that alters a row works on a copy.
 */
#include "devserver/ReportStore.h"

#include "devserver/Envelope.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace devserver {

using namespace envelope;
using Json = ReportStore::Json;

namespace {

// The template id that sales rows put into "dataObjs" as the "tplId" of their form link. The
// rights callback of doReportQuery gets it back from there together with the instance id.
constexpr const char* customerForm = "89f0df2d-6801-5366-ab14-6163cfdb9a17";
// The customer register's record that every sales row links to, with the title its screen shows.
constexpr const char* customerInstance = "9b6ae238-5b67-5b6b-bdab-7e7bdfbd2607";
constexpr const char* customerTitle = "华东建工集团";
// The template named by the workflow link of a sales row; for such a link the rights are asked of
// the template, not of the instance.
constexpr const char* purchaseWorkflow = "0af182eb-5fc9-5753-b019-5d6cb3107e33";

// Sales rows pick from this list by a draw bounded by its size, visit rows walk through it in
// turn, so adding or removing a name changes the generated rows of both.
const std::vector<std::string> customers { "华东建工集团", "南方电气股份", "北辰物流", "西部矿业", "东海船舶", "中原食品", "长江化工",
    "珠江电子", "天山纺织", "黄河机械", "岭南医药", "海峡贸易" };
// Three levels joined by "|". The middle one is the province that graphData groups a pie by, and
// an address condition is matched level by level, so the separator and the order of levels matter.
const std::vector<std::string> regions { "中国|广东省|深圳市", "中国|上海市|浦东新区", "中国|北京市|海淀区", "中国|浙江省|杭州市",
    "中国|四川省|成都市", "中国|湖北省|武汉市" };

// A fixed sequence of pseudo-random numbers, so every start of the server serves the same rows.
struct Sequence {
    uint64_t state;
    // Gives a number from 0 to bound - 1; a bound of 0 would divide by zero. The state wraps
    // modulo 2^64, which unsigned arithmetic defines, so the sequence is the same on each
    // platform.
    uint64_t next(uint64_t bound)
    {
        // The low bits of such a generator repeat after short periods, so the result is taken from
        // the upper 31 bits.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % bound;
    }
};

// The day `offset` days after 2026-01-01, as "2026/03/08".
std::string dayOf(int offset)
{
    using namespace std::chrono;
    // Going through sys_days lets the calendar handle month lengths: offset 31 gives 2026/02/01,
    // and 333, the largest the generators draw, gives 2026/11/30.
    year_month_day day { sys_days { year { 2026 } / January / 1 } + days { offset } };
    char text[16];
    std::snprintf(text, sizeof(text), "%04d/%02u/%02u", int(day.year()), unsigned(day.month()), unsigned(day.day()));
    return text;
}

// Amounts are kept as text with two decimals, as in "200.00". numberOf turns them back into
// numbers for conditions, sorting and totals.
std::string money(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", value);
    return text;
}

// The values depend on the order of the draws: amount, status and day first, then those inside the
// braces, which the language evaluates from left to right. A draw added or moved changes the
// values after it.
std::vector<Json> salesRows(int count)
{
    std::vector<Json> rows;
    Sequence random { 2026 };
    const char* grades[] = { "优", "良", "中", "差" };
    for (int i = 0; i < count; ++i) {
        std::string number = std::to_string(100000 + i);
        // Drawn in hundredths, from 20000 to 8019999, which gives amounts from 200.00 to 80199.99.
        double amount = static_cast<double>(random.next(8000000) + 20000) / 100.0;
        uint64_t status = random.next(3);
        std::string day = dayOf(static_cast<int>(random.next(334)));
        // The status links to one of the purchase requests the workflow engine holds, so a tap opens it.
        std::string workflowInstance = "wfi-purchase-" + std::to_string(1 + i % 3);
        // Five parts joined by "|": instance, a code, a flag, the step's name and a time. Status 0
        // gives "1", "0" and 采购审批; status 1 gives "5", "1" and 部门经理审批; status 2 gives "5", "0" and
        // the same step as status 1.
        std::string flow = workflowInstance + "|" + (status == 0 ? "1" : "5") + "|" + (status == 1 ? "1" : "0") + "|"
            + (status == 0 ? "采购审批" : "部门经理审批") + "|" + day + " 17:30:00";
        // Rows 0, 50, 100 and so on carry a photo and a file, the others empty texts.
        bool files = i % 50 == 0;
        // The "roleAction" values written here are placeholders for a query with a rights
        // callback: withLinkRights replaces them with the user's own rights before the row is
        // sent.
        Json objs = { { "formInstances", Json::array({ { { "tplId", customerForm }, { "instanceId", customerInstance }, { "title", customerTitle },
                                                    { "roleAction", { { "R", true }, { "U", false } } } } }) },
            { "wfInstances", Json::array({ { { "tplId", purchaseWorkflow }, { "instanceId", workflowInstance }, { "roleAction", { { "R", true } } } } }) } };
        // The row number starts at 100000 to keep six digits, so the first order is
        // "SO-2026100000". The links go in as JSON text, the form withLinkRights expects to parse.
        rows.push_back({ { "RowKey", number }, { "OrderNo", "SO-2026" + number }, { "Customer", customers[random.next(customers.size())] },
            { "Region", regions[random.next(regions.size())] }, { "Amount", money(amount) }, { "Quantity", random.next(200) + 1 },
            { "OrderDate", day + " 10:00:00" }, { "Flow", flow }, { "Grade", grades[random.next(4)] },
            { "Photo", files ? "@@QX-FILE-IMG@@现场照片" : "" }, { "Files", files ? "@@QX-FILE-NORMAL@@附件" : "" }, { "dataObjs", objs.dump() } });
    }
    return rows;
}

// Customers follow the row index and not a draw, so the first twelve visits cover the twelve
// customers once before they repeat. An empty "dataObjs" means a row without links.
std::vector<Json> visitRows(int count)
{
    std::vector<Json> rows;
    Sequence random { 7 };
    const char* visitors[] = { "张伟", "李娜", "王强", "赵敏" };
    const char* topics[] = { "季度回访", "新品介绍", "合同续签", "售后处理" };
    for (int i = 0; i < count; ++i) {
        rows.push_back({ { "Customer", customers[static_cast<size_t>(i) % customers.size()] },
            { "VisitDate", dayOf(static_cast<int>(random.next(334))) + " 14:30:00" }, { "Visitor", visitors[random.next(4)] },
            { "Content", topics[random.next(4)] }, { "dataObjs", "" } });
    }
    return rows;
}

// The item changes with each row and the specification after eight rows, which makes 24
// combinations before they repeat: row 9 is 电缆-Φ16. "Stock" is a JSON number while "Price", from
// 1.00 to 1000.99, is text.
std::vector<Json> stockRows(int count)
{
    std::vector<Json> rows;
    Sequence random { 11 };
    const char* items[] = { "螺纹钢", "电缆", "水泥", "钢管", "铝板", "阀门", "轴承", "油漆" };
    const char* specs[] = { "Φ12", "Φ16", "Φ20" };
    for (int i = 0; i < count; ++i) {
        rows.push_back({ { "ItemName", std::string(items[i % 8]) + "-" + specs[(i / 8) % 3] }, { "Spec", specs[(i / 8) % 3] },
            { "Stock", random.next(5000) }, { "Price", money(static_cast<double>(random.next(100000)) / 100.0 + 1) }, { "dataObjs", "" } });
    }
    return rows;
}

// Amounts run from 0.00 to 4999.99. The seed differs from those of the other generators, so the
// reports do not share one series of draws.
std::vector<Json> expenseRows(int count)
{
    std::vector<Json> rows;
    Sequence random { 13 };
    const char* people[] = { "张伟", "李娜", "王强", "赵敏", "陈晨" };
    const char* departments[] = { "销售部", "财务部", "研发部", "行政部" };
    const char* kinds[] = { "差旅费", "招待费", "办公费", "交通费" };
    for (int i = 0; i < count; ++i) {
        rows.push_back({ { "Person", people[random.next(5)] }, { "Department", departments[random.next(4)] }, { "Kind", kinds[random.next(4)] },
            { "Amount", money(static_cast<double>(random.next(500000)) / 100.0) }, { "ExpenseDate", dayOf(static_cast<int>(random.next(334))) + " 09:00:00" },
            { "dataObjs", "" } });
    }
    return rows;
}

// Cuts at each character found in separators, not at the separators as one string. Empty parts are
// kept: "a||b" cut at "|" gives "a", "" and "b", and an empty text gives one empty part, so the
// result has at least one element.
std::vector<std::string> split(const std::string& text, const std::string& separators)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            parts.push_back(part);
            part.clear();
        } else
            part += c;
    }
    parts.push_back(part);
    return parts;
}

// Reads a whole text as a number, with commas taken as thousands marks: "1,234.50" gives 1234.5.
// An empty text, one without a number, or one with something left over, such as "12kg", gives
// none.
std::optional<double> numberOf(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    if (text.empty())
        return std::nullopt;
    // std::stod throws when there is no number or it is out of range; both count as no number
    // here. It also stops quietly at the first character it cannot use, hence the check of the
    // length used.
    try {
        size_t used = 0;
        double value = std::stod(text, &used);
        return used == text.size() ? std::optional<double>(value) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

// A date text of a row or a condition as "yyyy-MM-dd HH:mm:ss" (the time part may be missing).
std::string normalizedDate(std::string text)
{
    // With one separator style and zero-padded fields, dates sort correctly as plain text, which
    // the comparisons in passes rely on.
    std::replace(text.begin(), text.end(), '/', '-');
    std::replace(text.begin(), text.end(), 'T', ' ');
    return text;
}

// The end is exclusive so that neighbouring periods meet without overlapping: January runs from
// 2026-01-01 to 2026-02-01.
struct DayRange {
    std::string from; // inclusive, "yyyy-MM-dd"
    std::string to; // exclusive
};

// Uses dashes, unlike dayOf, because the result is compared with dates that have gone through
// normalizedDate.
std::string ymd(std::chrono::sys_days day)
{
    std::chrono::year_month_day date { day };
    char text[16];
    std::snprintf(text, sizeof(text), "%04d-%02u-%02u", int(date.year()), unsigned(date.month()), unsigned(date.day()));
    return text;
}

// The days a relative date operator covers, seen from the server's time.
std::optional<DayRange> relativeRange(const std::string& code, const std::string& now)
{
    using namespace std::chrono;
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    // The time must begin with year/month/day parted by slashes; what follows is ignored. A text
    // that does not fit makes the operator count as not relative.
    if (std::sscanf(now.c_str(), "%d/%u/%u", &y, &m, &d) != 3)
        return std::nullopt;
    year_month_day today { year { y }, month { m }, day { d } };
    auto monthStart = [](year yy, int mm) {
        while (mm < 1) {
            mm += 12;
            yy -= years { 1 };
        }
        return sys_days { yy / month { static_cast<unsigned>(mm) } / 1 };
    };
    // The integer division drops the place within the quarter: for May, (5 - 1) / 3 * 3 + 1 is 4,
    // so the quarter starts in April.
    int quarterFirst = static_cast<int>((m - 1) / 3 * 3 + 1);
    sys_days todayDays { today };
    weekday weekdayToday { todayDays };
    // c_encoding counts from 0 for Sunday, so on a Sunday the week starts today and on a Saturday
    // six days back.
    sys_days weekStart = todayDays - days { weekdayToday.c_encoding() }; // weeks begin on Sunday
    if (code == "ThisYear")
        return DayRange { ymd(sys_days { year { y } / 1 / 1 }), ymd(sys_days { year { y + 1 } / 1 / 1 }) };
    if (code == "LastYear")
        return DayRange { ymd(sys_days { year { y - 1 } / 1 / 1 }), ymd(sys_days { year { y } / 1 / 1 }) };
    if (code == "ThisMonth")
        return DayRange { ymd(monthStart(year { y }, static_cast<int>(m))), ymd(monthStart(year { y }, static_cast<int>(m) + 1)) };
    if (code == "LastMonth")
        return DayRange { ymd(monthStart(year { y }, static_cast<int>(m) - 1)), ymd(monthStart(year { y }, static_cast<int>(m))) };
    if (code == "ThisQuarter")
        return DayRange { ymd(monthStart(year { y }, quarterFirst)), ymd(monthStart(year { y }, quarterFirst + 3)) };
    // From January to March quarterFirst is 1, so the start is month -2, which monthStart turns
    // into October of the year before.
    if (code == "LastQuarter")
        return DayRange { ymd(monthStart(year { y }, quarterFirst - 3)), ymd(monthStart(year { y }, quarterFirst)) };
    if (code == "ThisWeek")
        return DayRange { ymd(weekStart), ymd(weekStart + days { 7 }) };
    if (code == "LastWeek")
        return DayRange { ymd(weekStart - days { 7 }), ymd(weekStart) };
    // None tells the callers that the operator is an ordinary one, which is how passes and
    // conditionIsEmpty tell the two kinds apart.
    return std::nullopt;
}

// Takes the sign from orderOf: negative, zero or positive for a row value below, equal to or above
// the wanted one. An operator not listed here lets the row pass.
bool compare(const std::string& op, int order)
{
    if (op == "=")
        return order == 0;
    if (op == "<>")
        return order != 0;
    if (op == ">")
        return order > 0;
    if (op == "<")
        return order < 0;
    if (op == ">=")
        return order >= 0;
    if (op == "<=")
        return order <= 0;
    return true;
}

template<typename T>
int orderOf(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Whether a row's value passes one condition of a query column.
bool passes(const Json& column, const std::string& value, const Json& condition, const std::string& now)
{
    // The column decides how the texts are read, and the kinds are tried in a fixed order: date,
    // address, number, choice, then plain text. An address column is therefore handled before its
    // data type is looked at, unless that is the date type.
    std::string op = textOf(condition, "Operator");
    std::string dest = textOf(condition, "DestValue");
    std::string start = textOf(condition, "StartValue");
    std::string end = textOf(condition, "EndValue");
    int dataType = column.value("DataType", 0);
    bool isAddress = column.value("IsAddress", false);

    if (dataType == 2) {
        std::string day = normalizedDate(value);
        // Cut to the first ten characters, the day, so that the time of day plays no part. An
        // empty value sorts before the range and fails.
        if (auto range = relativeRange(op, now))
            return day.substr(0, 10) >= range->from && day.substr(0, 10) < range->to;
        // A bound left empty leaves that side open. "2026-03-08" as the end becomes "2026-03-08
        // 23:59:59", while an end at 17:30:00 is kept as it is.
        if (op == "range") {
            if (!start.empty() && day < normalizedDate(start))
                return false;
            // An end at midnight includes its whole day.
            std::string last = normalizedDate(end);
            if (!last.empty() && last.size() >= 10 && last.substr(10) <= " 00:00:00")
                last = last.substr(0, 10) + " 23:59:59";
            return last.empty() || day <= last;
        }
        // The client's date button writes a single day into "StartValue" whatever the operator, so
        // a comparison reads the day from there when "DestValue" is empty.
        std::string given = dest.empty() ? start : dest;
        if (given.empty())
            return true;
        std::string wanted = normalizedDate(given);
        // Equality goes by the day alone: rows carry a time, so "2026-03-08 10:00:00" would
        // otherwise not equal a chosen "2026-03-08".
        if (op == "=" || op == "<>")
            return compare(op, orderOf(day.substr(0, 10), wanted.substr(0, 10)));
        return compare(op, orderOf(day, wanted));
    }
    if (isAddress) {
        if (dest.empty())
            return true;
        if (op == "input")
            return value.find(dest) != std::string::npos;
        // The value must hold each level asked for, and empty levels are skipped. "中国|广东省" accepts
        // "中国|广东省|深圳市", but a mere piece of a level such as "广东" matches only under "input".
        auto parts = split(value, "|");
        for (auto& part : split(dest, "|")) {
            if (!part.empty() && std::find(parts.begin(), parts.end(), part) == parts.end())
                return false;
        }
        return true;
    }
    if (dataType == 1) {
        // A value that is no number counts as 0, here as in sorting and totals. A wanted number or
        // bound that cannot be read sets no limit.
        auto number = numberOf(value).value_or(0);
        if (op == "range") {
            auto low = numberOf(start);
            auto high = numberOf(end);
            return (!low || number >= *low) && (!high || number <= *high);
        }
        auto wanted = numberOf(dest);
        return !wanted || compare(op, orderOf(number, *wanted));
    }
    if (dest.empty())
        return true;
    // "DestValue" may list several choices parted by "," or "|"; the row passes when its value is
    // exactly one of them.
    if (dataType == 3 && op != "input") {
        for (auto& choice : split(dest, ",|"))
            if (choice == value)
                return true;
        return false;
    }
    if (op == "like" || op == "input")
        return value.find(dest) != std::string::npos;
    if (op == "not like")
        return value.find(dest) == std::string::npos;
    // Plain text without an operator must match exactly. The ordering operators compare the texts
    // as std::string does, byte by byte.
    return compare(op.empty() ? "=" : op, orderOf(value, dest));
}

// A relative operator such as "ThisMonth" carries its meaning without values, so it counts as
// filled in even when the three texts are empty. The date passed is there to be parsed; the range
// made from it is thrown away.
bool conditionIsEmpty(const Json& condition)
{
    return textOf(condition, "DestValue").empty() && textOf(condition, "StartValue").empty() && textOf(condition, "EndValue").empty()
        && !relativeRange(textOf(condition, "Operator"), "2026/01/01").has_value();
}

// The rows a report's definition asks to generate, made once for the process under a lock (servers
// run side by side in one test program); null for a kind that is not generated.
std::shared_ptr<const std::vector<Json>> generatedRows(const std::string& kind, int count)
{
    static std::mutex lock;
    static std::map<std::pair<std::string, int>, std::shared_ptr<const std::vector<Json>>> made;
    std::lock_guard guard(lock);
    // The count is part of the key, so two definitions of the same kind share rows only when they
    // ask for the same number. For an unknown kind the new entry stays null, and that null is
    // returned.
    auto& rows = made[{ kind, count }];
    if (!rows) {
        if (kind == "sales")
            rows = std::make_shared<const std::vector<Json>>(salesRows(count));
        else if (kind == "visits")
            rows = std::make_shared<const std::vector<Json>>(visitRows(count));
        else if (kind == "stock")
            rows = std::make_shared<const std::vector<Json>>(stockRows(count));
        else if (kind == "expense")
            rows = std::make_shared<const std::vector<Json>>(expenseRows(count));
    }
    return rows;
}

} // namespace

// Returns null when the file is missing or its "reports" is no array, with the reason in error
// when the caller passed one.
std::unique_ptr<ReportStore> ReportStore::load(const std::string& directory, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return std::unique_ptr<ReportStore>();
    };
    std::ifstream file(std::filesystem::path(directory) / "reports.json");
    if (!file)
        return fail("reports.json is missing in " + directory);
    // Parsing with exceptions turned off yields a discarded value for broken JSON, which the next
    // check catches along with a document that is no object.
    Json data = Json::parse(file, nullptr, false);
    if (data.is_discarded() || !data.contains("reports") || !data["reports"].is_array())
        return fail("reports.json is not a list of reports");
    auto store = std::make_unique<ReportStore>();
    for (auto& definition : data["reports"]) {
        Report report;
        report.definition = definition;
        // "generate" wins over "rows" when a definition has both, and without either the report
        // starts empty.
        std::string generate = textOf(definition, "generate");
        // The first server of a process makes the rows as it starts, before any client waits on an
        // answer; every later one takes the process's copy.
        if (!generate.empty())
            report.generated = generatedRows(generate, definition.value("count", 0));
        else if (definition.contains("rows"))
            report.rows.assign(definition["rows"].begin(), definition["rows"].end());
        // A later definition with the same "Id" replaces the earlier one, unlike addReport, which
        // refuses an id already in use.
        store->m_reports[textOf(definition, "Id")] = std::move(report);
    }
    return store;
}

// Returns false and changes nothing when the definition has no "Id" or the id is taken.
bool ReportStore::addReport(const Json& definition, std::vector<Json> rows)
{
    std::string id = textOf(definition, "Id");
    if (id.empty() || m_reports.count(id))
        return false;
    Report report;
    report.definition = definition;
    report.rows = std::move(rows);
    m_reports[id] = std::move(report);
    return true;
}

// The row joins the report's own list, so the generated rows shared with other stores stay
// untouched. False means there is no such report.
bool ReportStore::appendRow(const std::string& reportTplId, Json row)
{
    auto found = m_reports.find(reportTplId);
    if (found == m_reports.end())
        return false;
    found->second.rows.push_back(std::move(row));
    return true;
}

// The pointer refers to the stored report, not a copy; null means the id is unknown.
const ReportStore::Report* ReportStore::report(const std::string& id) const
{
    auto found = m_reports.find(id);
    return found == m_reports.end() ? nullptr : &found->second;
}

// Works on copies of the columns, so the stored definition keeps its structures and the members
// removed for the client. The definition must have "name", "columns" and "queryColumns": reading a
// missing key from a constant JSON object is undefined.
Answer ReportStore::reportTemplate(const std::string& reportTplId) const
{
    const Report* found = report(reportTplId);
    if (!found)
        return failure("报表模板不存在！");
    const Json& definition = found->definition;
    // The server sends the members that hold structures as JSON text inside the template.
    Json columns = Json::array();
    for (auto column : definition["columns"]) {
        for (const char* key : { "DataFormat", "DataLink", "ColumnStyle" }) {
            if (!column.contains(key))
                continue;
            // The inner structures become text first and then the member around them, so the
            // client has to parse twice to reach "ConditionStyle" or "DataLinkQueryMapping".
            Json member = column[key];
            if (member.contains("DataLinkQueryMapping"))
                member["DataLinkQueryMapping"] = member["DataLinkQueryMapping"].dump();
            if (member.contains("ConditionStyle"))
                member["ConditionStyle"] = member["ConditionStyle"].dump();
            column[key] = member.dump();
        }
        columns.push_back(std::move(column));
    }
    Json queryColumns = Json::array();
    for (auto column : definition["queryColumns"]) {
        // These two serve the server's own work: matchingRows reads the row's value through
        // "FieldMap" and enforces "Required" from the stored definition.
        column.erase("FieldMap");
        column.erase("Required");
        queryColumns.push_back(std::move(column));
    }
    Json tpl = { { "Id", reportTplId }, { "name", definition["name"] }, { "ReportType", definition.value("ReportType", 1) }, { "columns", columns },
        { "defaultGroupField", definition.value("defaultGroupField", "") }, { "sortDirection", definition.value("sortDirection", "") },
        { "sortField", definition.value("sortField", "") }, { "queryColumns", queryColumns },
        { "batchProcessorConfiguration", definition.contains("batchProcessorConfiguration") ? Json(definition["batchProcessorConfiguration"].dump()) : Json("") },
        { "graphConfigurations", definition.value("graphConfigurations", Json::array()) } };
    return success(std::move(tpl));
}

// An empty result may simply mean that no row matched, so callers tell a failure by failureText.
// The pointers refer to the report's rows and should be used before the reports change.
std::vector<const Json*> ReportStore::matchingRows(const std::string& reportTplId, const std::string& queryString, const std::string& now,
    std::string& failureText) const
{
    std::vector<const Json*> rows;
    const Report* found = report(reportTplId);
    if (!found) {
        failureText = "报表模板不存在！";
        return rows;
    }
    Json conditions = queryString.empty() ? Json::array() : envelope::parseJson(queryString);
    if (conditions.is_discarded() || !conditions.is_array()) {
        failureText = "查询条件无法识别：" + queryString;
        return rows;
    }
    std::vector<std::pair<const Json*, const Json*>> active;
    std::string missing;
    // Goes by the report's query columns, so a condition whose "Id" fits none of them is ignored.
    // When several conditions name the same column, the last one counts.
    for (auto& column : found->definition["queryColumns"]) {
        const Json* condition = nullptr;
        for (auto& candidate : conditions) {
            if (candidate.is_object() && textOf(candidate, "Id") == textOf(column, "Id"))
                condition = &candidate;
        }
        bool empty = !condition || conditionIsEmpty(*condition);
        // Missing required columns are gathered first, so one message names them together, as in
        // "[A][B]".
        if (empty && column.value("Required", false))
            missing += "[" + textOf(column, "Header") + "]";
        if (!empty)
            active.emplace_back(&column, condition);
    }
    if (!missing.empty()) {
        failureText = "请输入查询条件：" + missing;
        return rows;
    }
    // A row must pass the active conditions together; the first that fails leaves the visitor,
    // which skips this row and not the rest.
    found->forEachRow([&](const Json& row) {
        for (auto& [column, condition] : active) {
            if (!passes(*column, text(row.value(textOf(*column, "FieldMap"), Json())), *condition, now))
                return;
        }
        rows.push_back(&row);
    });
    return rows;
}

namespace {

// Writes the rights of each link of a row (its "dataObjs", JSON as text) as `linkRights` answers
// them for the link.
void withLinkRights(Json& row, const ReportStore::LinkRights& linkRights)
{
    // The links are text inside the row, so they are parsed, changed and written back. A row whose
    // "dataObjs" is missing, empty or not a JSON object stays as it was.
    auto objs = row.find("dataObjs");
    if (objs == row.end() || !objs->is_string() || objs->get_ref<const std::string&>().empty())
        return;
    Json links = parseJson(objs->get_ref<const std::string&>());
    if (!links.is_object())
        return;
    for (auto [key, isWorkflow] : { std::pair { "formInstances", false }, std::pair { "wfInstances", true } }) {
        auto entries = links.find(key);
        if (entries == links.end() || !entries->is_array())
            continue;
        // Replaces whatever rights the row was stored with. The flag tells the callback which kind
        // of link it is given.
        for (auto& entry : *entries) {
            if (entry.is_object())
                entry["roleAction"] = linkRights(entry, isWorkflow);
        }
    }
    *objs = links.dump();
}

} // namespace

Answer ReportStore::query(const Fields& fields, const std::string& now, const LinkRights& linkRights) const
{
    std::string missing;
    std::string reportTplId = requiredField(fields, "reportTplId", missing);
    if (!missing.empty())
        return failure("缺少参数：" + missing);
    int start = 0;
    int limit = 0;
    std::string error;
    // The default of 15 does not set a page size by itself: the end of the page is taken from the
    // limit only when the request sent one.
    if (!readCount(fields, "start", 0, start, error) || !readCount(fields, "limit", 15, limit, error))
        return failure(error);
    std::string failureText;
    auto rows = matchingRows(reportTplId, field(fields, "queryString").value_or(""), now, failureText);
    if (!failureText.empty())
        return failure(failureText);

    // The report exists here, since matchingRows reports a failure for an unknown id.
    const Json& definition = report(reportTplId)->definition;
    // Columns compared as numbers when sorting; as text, "10.00" would come before "9.50".
    std::set<std::string> numeric;
    for (auto& column : definition["columns"]) {
        if (column.value("DataType", 0) == 1)
            numeric.insert(textOf(column, "FieldMap"));
    }
    auto ordering = [&](const std::string& key, bool descending) {
        // The key and direction are captured by value because they are parameters gone once the
        // comparator is returned; the set outlives the sorting. Both directions compare strictly,
        // as std::stable_sort requires, so equal rows keep their order.
        return [&numeric, key, descending](const Json* a, const Json* b) {
            std::string left = text(a->value(key, Json()));
            std::string right = text(b->value(key, Json()));
            int order = numeric.count(key) ? orderOf(numberOf(left).value_or(0), numberOf(right).value_or(0)) : orderOf(left, right);
            return descending ? order > 0 : order < 0;
        };
    };
    std::string sort = field(fields, "sort").value_or("");
    std::string groupBy = field(fields, "groupBy").value_or("");
    bool descending = equalsIgnoringCase(field(fields, "dir").value_or("ASC"), "DESC");
    bool groupDescending = equalsIgnoringCase(field(fields, "groupDir").value_or("ASC"), "DESC");
    // Sorting by the field comes first and grouping second. The second sort is stable, so rows of
    // one group keep the order of the first: by amount within each region, for example.
    if (!sort.empty())
        std::stable_sort(rows.begin(), rows.end(), ordering(sort, descending));
    if (!groupBy.empty())
        std::stable_sort(rows.begin(), rows.end(), ordering(groupBy, groupDescending));

    // Totals cover the matching rows of the whole result and not just the page. Values that are no
    // number add 0.
    Json summary = Json::object();
    for (auto& column : definition["columns"]) {
        if (!column.contains("Summary"))
            continue;
        std::string key = textOf(column, "FieldMap");
        double total = 0;
        for (auto* row : rows)
            total += numberOf(text(row->value(key, Json()))).value_or(0);
        // Rounding to two decimals removes the tail that adding binary fractions leaves, as in 0.1
        // + 0.2.
        summary[key] = std::round(total * 100) / 100;
    }
    Json page = Json::array();
    // A query without a page size (the track screen's on the AMap map) takes the whole result.
    size_t end = field(fields, "limit") ? std::min(rows.size(), size_t(start) + size_t(limit)) : rows.size();
    // With 40 rows, start 30 and limit 15 give rows 30 to 39; a start of 100 is cut to 40 and
    // gives an empty page.
    for (size_t i = std::min(rows.size(), size_t(start)); i < end; ++i) {
        // The row is copied before its rights are written, which keeps one user's rights out of
        // the stored rows. Rights are worked out for the rows of this page alone.
        page.push_back(*rows[i]);
        if (linkRights)
            withLinkRights(page.back(), linkRights);
    }
    // "total" is the number of matching rows before paging, so the client can work out how many
    // pages there are.
    Json dto = { { "success", true }, { "message", "" }, { "data", std::move(page) }, { "total", rows.size() },
        { "extendData", Json::array({ summary }) } };
    return jsonAnswer({ { "dto", std::move(dto) } });
}

Answer ReportStore::graphData(const Fields& fields, const std::string& now) const
{
    std::string missing;
    std::string reportTplId = requiredField(fields, "reportTplId", missing);
    if (!missing.empty())
        return failure("缺少参数：" + missing);
    std::string failureText;
    auto rows = matchingRows(reportTplId, field(fields, "queryString").value_or(""), now, failureText);
    if (!failureText.empty())
        return failure(failureText);
    Json graphs = Json::array();
    // Each graph sums its "YField" over the same filtered rows, grouped by a key taken from its
    // "XField".
    for (auto& graph : report(reportTplId)->definition["graphConfigurations"]) {
        std::string x = textOf(graph, "XField");
        std::string y = textOf(graph, "YField");
        bool line = textOf(graph, "GraphType") == "line";
        // The map keeps its keys sorted, so the months of a line come out in time order without a
        // further sort.
        std::map<std::string, double> totals;
        for (auto* row : rows) {
            std::string key = text(row->value(x, Json()));
            // A line runs by month; a pie by the region's province.
            key = line ? normalizedDate(key).substr(0, 7) : (split(key, "|").size() > 1 ? split(key, "|")[1] : key);
            // "2026/03/08 10:00:00" is counted under "2026-03" for a line, and "中国|广东省|深圳市" under
            // 广东省 for other graphs; a value without "|" is its own key.
            totals[key] += numberOf(text(row->value(y, Json()))).value_or(0);
        }
        Json points = Json::array();
        for (auto& [key, total] : totals)
            points.push_back({ { "name", key }, { "value", std::round(total * 100) / 100 } });
        graphs.push_back({ { "graphId", graph["Id"] }, { "name", graph["Name"] }, { "type", graph["GraphType"] }, { "data", std::move(points) } });
    }
    // Without matching rows the answer is an empty list, not a list of graphs without points.
    if (rows.empty())
        graphs = Json::array();
    return success(std::move(graphs));
}

Answer ReportStore::distinctField(const Fields& fields) const
{
    std::string missing;
    std::string formTplId = requiredField(fields, "formTplId", missing);
    std::string fieldId = requiredField(fields, "field", missing);
    if (!missing.empty())
        return failure("缺少参数：" + missing);
    // The first report with a query column for this form and field supplies the values; further
    // reports with the same field are not consulted.
    for (auto& [id, report] : m_reports) {
        for (auto& column : report.definition["queryColumns"]) {
            if (textOf(column, "FormId") != formTplId || textOf(column, "FieldId") != fieldId)
                continue;
            std::vector<std::string> values;
            std::string key = textOf(column, "FieldMap");
            report.forEachRow([&](const Json& row) {
                std::string value = text(row.value(key, Json()));
                // Values keep the order in which they first appear in the rows.
                if (std::find(values.begin(), values.end(), value) == values.end())
                    values.push_back(value);
            });
            // Each row of the answer holds a list of values, two at most, as a multi-value field would.
            Json rows = Json::array();
            // Three values a, b and c become the rows [a, b] and [c]. Paging then applies to these
            // rows, not to single values.
            for (size_t i = 0; i < values.size(); i += 2) {
                Json list = Json::array({ values[i] });
                if (i + 1 < values.size())
                    list.push_back(values[i + 1]);
                rows.push_back({ { fieldId, std::move(list) } });
            }
            return pageOf(rows, fields);
        }
    }
    return failure("字段不存在！");
}

// A saved query without an owner belongs to nobody, not even to a user whose name is empty. Both
// the listing and the deletion of saved queries decide by this check.
bool ReportStore::isOwnQuery(const Json& saved, const std::string& userName)
{
    std::string owner = textOf(saved, "UserName");
    return !owner.empty() && equalsIgnoringCase(owner, userName);
}

Json ReportStore::savedQueries(const std::string& reportTplId, const Json& catalogueQueries, const std::string& userName) const
{
    std::vector<Json> rows;
    for (auto& [id, saved] : catalogueQueries.items()) {
        if (textOf(saved, "ReportTplId") == reportTplId && isOwnQuery(saved, userName))
            rows.push_back(saved);
    }
    // Newest first; saves within one second keep the order they were made in.
    std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
        std::string left = textOf(a, "CreateTime");
        std::string right = textOf(b, "CreateTime");
        // The times are compared as text, so the later one goes first; the "Sequence" stored with
        // the query decides between equal times.
        if (left != right)
            return left > right;
        return a.value("Sequence", 0) > b.value("Sequence", 0);
    });
    Json list = Json::array();
    for (auto& row : rows) {
        Json entry = row;
        // Ordering and ownership data stay on the server; they are taken out of a copy, so the
        // catalogue keeps them.
        entry.erase("Sequence");
        entry.erase("UserName");
        list.push_back(std::move(entry));
    }
    return list;
}

// Returns the stored folder itself, so callers add, replace or clear items through the reference.
// A first request creates an empty folder and later ones find it unchanged. The user's name is
// lowercased so that differently typed log-ons share a folder.
Json& ReportStore::tempFolder(const std::string& userName, const std::string& reportTplId)
{
    auto [it, inserted] = m_tempFolders.try_emplace(lowercased(userName) + "|" + reportTplId, Json::array());
    return it->second;
}

} // namespace devserver
