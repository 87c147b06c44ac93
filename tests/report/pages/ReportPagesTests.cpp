// The report grid and chart pages in the web engine, driven by exactly the scripts the report
// screens build, with the texts as the report processor keeps them.
#include "foundation/QXJavaScriptString.h"
#include "report/ReportPageCommand.h"
#include "report/ReportPageText.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportPageGroups.h"
#include "tests/platform/web/WebPageTestSupport.h"
#include "tests/JoinedText.h"

#include <cstdlib>

using qx::Value;
using testtext::joinedText;

namespace {

// A server answer as the processor hands it to a page.
Value pageText(const Value& data, std::optional<size_t> total = std::nullopt)
{
    Value dto = Value::dictionary({ { "success", true }, { "message", "" }, { "data", data } });
    if (total)
        dto.set("total", static_cast<int64_t>(*total));
    return Value(QXJavaScriptString::escape(Value::dictionary({ { "dto", dto } }).toJSON()));
}

// The rows' cells as the landscape screen hands them over: made by the report model from the same
// template and rows.
Value cellsFor(const Value& tpl, const Value& rows)
{
    auto model = QXBaseModel::modelWithDicData<QXReportTplModel>(tpl);
    std::vector<std::shared_ptr<QXReportLineModel>> lines;
    for (auto& row : rows.items())
        lines.push_back(QXReportLineModel::initWithColumns(model->columns(), row, Value::dictionary(), Value::dictionary()));
    return ReportPageText::gridCells(lines);
}

const char* const hostile = "O'Neil \"q\" back\\slash\nline\xE2\x80\xA8sep </script><img id=injected src=x onerror=\"window.ran=1\">";

Value salesTemplate(const std::string& firstHeader = "订单号")
{
    Value link = Value::dictionary({ { "EnableDataLink", true }, { "LinkToDefaultAction", true },
        { "LinkToReportTpl", "00000000-0000-0000-0000-000000000000" }, { "DataLinkQueryMapping", "[]" } });
    Value reportLink = Value::dictionary({ { "EnableDataLink", true }, { "LinkToDefaultAction", false }, { "LinkToReportTpl", "r-visits" },
        { "LinkToReportTplName", "客户拜访记录" },
        // The customer by its header, the amount by its field map: a number column's value goes as
        // the report shows it, without the prefix its column draws in front.
        { "DataLinkQueryMapping", Value::fromJSON(R"([{"Id":"q-visit-customer","FieldMap":"客户"},{"Id":"q-visit-amount","FieldMap":"Amount"}])").toJSON() } });
    Value columns = Value::array();
    columns.append(Value::dictionary({ { "Header", firstHeader }, { "FieldMap", "OrderNo" }, { "FormId", "form-1" }, { "DataLink", link.toJSON() } }));
    columns.append(Value::dictionary({ { "Header", "客户" }, { "FieldMap", "Customer" }, { "DataLink", reportLink.toJSON() } }));
    columns.append(Value::fromJSON(R"({"Header": "区域", "FieldMap": "Region"})"));
    columns.append(Value::fromJSON(R"({"Header": "金额", "FieldMap": "Amount", "DataType": 1, "TailDigits": 2,
        "DataFormat": "{\"ThousandSpliter\":true,\"DataPrefix\":\"¥\"}"})"));
    columns.append(Value::fromJSON(R"({"Header": "内部键", "FieldMap": "RowKey", "Hidden": true})"));
    return Value::dictionary({ { "columns", columns },
        { "graphConfigurations", Value::fromJSON(R"([{"Id": "g-line", "Name": "走势", "GraphType": "line"}])") } });
}

// Writes one member of one row of a list.
void setInRow(Value& rows, size_t index, const char* key, Value value)
{
    Value row = rows.at(index);
    row.set(key, std::move(value));
    rows.replace(index, row);
}

Value salesRows(int count)
{
    Value rows = Value::array();
    const char* regions[] = { "华东", "华北", "华南" };
    for (int i = 0; i < count; ++i) {
        Value objects = Value::dictionary({ { "formInstances",
            Value::fromJSON(R"([{"tplId":"form-1","instanceId":"inst-)" + std::to_string(i) + R"(","roleAction":{"R":true}}])") } });
        rows.append(Value::dictionary({ { "OrderNo", "SO-" + std::to_string(1000 + i) }, { "Customer", "客户" + std::to_string(i % 7) },
            { "Region", regions[i % 3] }, { "Amount", std::to_string(1234.5 * (i + 1)) }, { "RowKey", i }, { "dataObjs", objects.toJSON() } }));
    }
    return rows;
}

} // namespace

class ReportPagesTest : public qx::WebPageTest {
protected:
    Value state(const char* function) { return Value::fromJSON(evaluate(std::string(function) + "()")); }

    // The report commands the page has sent so far, read as the screens read them.
    std::vector<ReportPageCommand> reportCommands()
    {
        std::vector<ReportPageCommand> read;
        for (auto& url : commands()) {
            if (auto command = ReportPageCommand::fromURL(url))
                read.push_back(*command);
        }
        return read;
    }

    bool waitForCommand(ReportPageCommand::Kind kind, size_t count = 1)
    {
        return waitUntil(
            [&] {
                size_t found = 0;
                for (auto& command : reportCommands())
                    found += command.kind() == kind;
                return found >= count;
            },
            10);
    }

    // The chart on show beside the one the chart library draws anew on a canvas of the same size
    // from the graph's settings, as the script `adjust` changes them (it sees `graph` and
    // `settings`): how many canvas bytes differ ("differing"), the points each holds ("points" and
    // "drawn") and the labels of each one's value axis ("labels" and "libraryLabels").
    Value compareWithLibrary(const std::string& adjust)
    {
        return Value::fromJSON(evaluate(R"((function () {
            var chart = Chart.getChart(document.getElementById("chart"));
            var graph = graphs[current];
            var settings = chartSettings(graph);
            )" + adjust + R"(
            var canvas = document.createElement("canvas");
            canvas.width = chart.canvas.width;
            canvas.height = chart.canvas.height;
            var library = new Chart(canvas, { type: graph.kind, data: { labels: graph.labels.slice(), datasets: [settings.dataset] }, options: settings.options });
            var differing = 0;
            var page = chart.ctx.getImageData(0, 0, canvas.width, canvas.height).data;
            var anew = library.ctx.getImageData(0, 0, canvas.width, canvas.height).data;
            for (var i = 0; i < page.length; ++i)
                differing += page[i] !== anew[i];
            function labels(shown) { return shown.scales.y ? shown.scales.y.ticks.map(function (tick) { return tick.label; }).join(" ") : ""; }
            var compared = { differing: differing, points: chart.getDatasetMeta(0).data.length, drawn: library.getDatasetMeta(0).data.length,
                labels: labels(chart), libraryLabels: labels(library) };
            library.destroy();
            return JSON.stringify(compared);
        })())"));
    }

    // Taps the cell of a shown row and column as a finger would.
    void tap(int row, int column)
    {
        evaluate("document.querySelectorAll('#grid tbody tr[data-row]')[" + std::to_string(row) + "].cells[" + std::to_string(column)
            + "].click()");
    }
};

TEST_F(ReportPagesTest, GridAsksForItsDataDrawsPagesAndFreezesGroupsAndZooms)
{
    ASSERT_TRUE(loadPage("mobileReportGrid"));
    ASSERT_TRUE(waitForCommand(ReportPageCommand::Kind::LoadGrid));

    // Before any rows, the bare-null form draws the header alone.
    EXPECT_EQ(evaluate(ReportPageText::loadGrid(pageText(salesTemplate()), Value())), "success");
    EXPECT_EQ(state("gridState").get("rows").integerValue(), 0);
    EXPECT_EQ(state("gridState").get("columns").toJSON(), R"(["OrderNo","Customer","Region","Amount"])");

    EXPECT_EQ(evaluate(ReportPageText::loadGrid(pageText(salesTemplate()), pageText(salesRows(15), 31), cellsFor(salesTemplate(), salesRows(15)))), "success");
    EXPECT_EQ(state("gridState").get("rows").integerValue(), 15);
    EXPECT_EQ(textOf("#grid thead th:nth-child(2)"), "客户");
    EXPECT_EQ(textOf("#grid tbody tr td:nth-child(4)"), "¥1,234.50");

    // Another page (or a sorted one) replaces the rows.
    Value sorted = salesRows(3);
    setInRow(sorted, 0, "OrderNo", Value("SO-LAST"));
    evaluate(ReportPageText::loadData(pageText(sorted), Value(), cellsFor(salesTemplate(), sorted)));
    EXPECT_EQ(state("gridState").get("rows").integerValue(), 3);
    EXPECT_EQ(textOf("#grid tbody tr td"), "SO-LAST");

    // Freezing moves the column first and keeps it in place; the same call thaws it.
    evaluate(ReportPageText::lock(Value("Region")));
    Value frozen = state("gridState");
    EXPECT_EQ(frozen.get("columns").toJSON(), R"(["Region","OrderNo","Customer","Amount"])");
    EXPECT_EQ(frozen.get("frozen").toJSON(), R"(["Region"])");
    EXPECT_EQ(evaluate("getComputedStyle(document.querySelector('#grid tbody td')).position"), "sticky");
    EXPECT_EQ(evaluate("getComputedStyle(document.querySelector('#grid thead th')).position"), "sticky");
    evaluate(ReportPageText::lock(Value("Region")));
    EXPECT_EQ(state("gridState").get("frozen").toJSON(), "[]");
    evaluate(ReportPageText::lock(Value("NoSuchField")));
    EXPECT_EQ(state("gridState").get("frozen").toJSON(), "[]");

    // Grouping by a field puts each value's rows under one line, as the app groups and counts them;
    // "(null)" and an unknown field group nothing.
    auto grouped = [&](const Value& field, int64_t start, int64_t total) {
        Value rows = salesRows(9);
        return ReportPageText::loadData(pageText(rows, total), field, cellsFor(salesTemplate(), rows), ReportPageGroups::groups(rows, field, start, total));
    };
    evaluate(grouped(Value("Region"), 0, 9));
    EXPECT_EQ(state("gridState").get("groups").integerValue(), 3);
    EXPECT_EQ(state("gridState").get("rows").integerValue(), 9);
    EXPECT_EQ(textOf("#grid tbody tr.group td"), "华东 (3)");
    // Each value's rows stand under its line, in the rows' order.
    EXPECT_EQ(evaluate("Array.prototype.map.call(document.querySelectorAll('#grid tbody tr:not(.spacer)'), function (row) {"
                       " return row.classList.contains('group') ? row.cells[0].textContent : row.cells[0].textContent.slice(3); }).join(' ')"),
        "华东 (3) 1000 1003 1006 华北 (3) 1001 1004 1007 华南 (3) 1002 1005 1008");
    // On a page inside a longer result, the lines of the groups at its edges count the page's rows.
    evaluate(grouped(Value("Region"), 15, 40));
    EXPECT_EQ(textOf("#grid tbody tr.group td"), "华东 (本页 3 条)");
    EXPECT_EQ(evaluate("document.querySelectorAll('#grid tbody tr.group td')[2].textContent"), "华南 (本页 3 条)");
    // The first page drawn by loadGrid is grouped as the later ones.
    Value firstRows = salesRows(9);
    EXPECT_EQ(evaluate(ReportPageText::loadGrid(pageText(salesTemplate()), pageText(firstRows, 9), cellsFor(salesTemplate(), firstRows),
                  ReportPageGroups::groups(firstRows, Value("Region"), 0, 9))),
        "success");
    EXPECT_EQ(state("gridState").get("groups").integerValue(), 3);
    evaluate(grouped(Value(), 0, 9));
    EXPECT_EQ(state("gridState").get("groups").integerValue(), 0);
    evaluate(grouped(Value("Nothing"), 0, 9));
    EXPECT_EQ(state("gridState").get("groups").integerValue(), 0);
    EXPECT_EQ(state("gridState").get("rows").integerValue(), 9);

    EXPECT_EQ(evaluate(ReportPageText::zoomIn()), "1.1");
    EXPECT_EQ(evaluate(ReportPageText::zoomOut()), "1");
}

TEST_F(ReportPagesTest, GridTapsSendDetailDataLinksAndScrolling)
{
    ASSERT_TRUE(loadPage("mobileReportGrid"));
    ASSERT_TRUE(waitForCommand(ReportPageCommand::Kind::LoadGrid));
    Value rows = salesRows(40);
    setInRow(rows, 0, "Region", Value("华东: 10:30 区"));
    ASSERT_EQ(evaluate(ReportPageText::loadGrid(pageText(salesTemplate()), pageText(rows), cellsFor(salesTemplate(), rows))), "success");

    tap(0, 2);
    ASSERT_TRUE(waitForCommand(ReportPageCommand::Kind::Detail));
    auto detail = reportCommands().back();
    EXPECT_EQ(detail.detail(), "华东: 10:30 区");
    EXPECT_EQ(detail.dataIndex(), "Region");

    // A cell that links to the row's form instance, and one that links to another report with the
    // row's values as conditions.
    tap(1, 0);
    ASSERT_TRUE(waitForCommand(ReportPageCommand::Kind::DataLink));
    auto form = reportCommands().back().linkTarget();
    EXPECT_EQ(form.get("linkType").integerValue(), 1);
    EXPECT_EQ(form.get("instanceId"), Value("inst-1"));
    EXPECT_EQ(form.get("tplId"), Value("form-1"));
    tap(2, 1);
    ASSERT_TRUE(waitForCommand(ReportPageCommand::Kind::DataLink, 2)) << ::testing::PrintToString(commands());
    auto report = reportCommands().back().linkTarget();
    EXPECT_EQ(report.get("linkType").integerValue(), 3);
    EXPECT_EQ(report.get("tplId"), Value("r-visits"));
    EXPECT_EQ(report.get("title"), Value("客户拜访记录"));
    EXPECT_EQ(Value::fromJSON(report.get("queryString").stringValue()).toJSON(),
        R"([{"Id":"q-visit-customer","Operator":"=","DestValue":"客户2","StartValue":"","EndValue":""},)"
        R"({"Id":"q-visit-amount","Operator":"=","DestValue":"3,703.50","StartValue":"","EndValue":""}])");

    // The view is off screen, so the engine sends no scroll event of its own; the page hears one as
    // from a finger.
    evaluate("var s = document.getElementById('scroller'); s.scrollTop = 400; s.dispatchEvent(new Event('scroll'))");
    ASSERT_TRUE(waitForCommand(ReportPageCommand::Kind::Scrolling));
    // The header stays at the top of the scrolled grid.
    EXPECT_EQ(evaluate("String(document.getElementById('scroller').scrollTop > 0)"), "true");
    EXPECT_EQ(evaluate("String(Math.round(document.querySelector('#grid thead th').getBoundingClientRect().top))"), "0");
}

TEST_F(ReportPagesTest, HostileTextsShowAsTextAndRunNothing)
{
    ASSERT_TRUE(loadPage("mobileReportGrid"));
    ASSERT_TRUE(waitForCommand(ReportPageCommand::Kind::LoadGrid));
    Value rows = salesRows(2);
    setInRow(rows, 0, "Customer", Value(hostile));
    setInRow(rows, 0, "Region", Value(hostile));
    ASSERT_EQ(evaluate(ReportPageText::loadGrid(pageText(salesTemplate(hostile)), pageText(rows), cellsFor(salesTemplate(hostile), rows))), "success");
    EXPECT_EQ(textOf("#grid thead th"), hostile);
    EXPECT_EQ(textOf("#grid tbody td:nth-child(2)"), hostile);
    EXPECT_FALSE(exists("#injected"));
    // A group field and a lock field that would close their argument reach the page as text.
    evaluate(ReportPageText::loadData(pageText(rows), Value(hostile), cellsFor(salesTemplate(hostile), rows)));
    evaluate(ReportPageText::lock(Value(hostile)));
    waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(evaluate("String(window.ran)"), "undefined");
    EXPECT_EQ(state("gridState").get("rows").integerValue(), 2);

    // A detail with the hostile text travels back intact.
    tap(0, 2);
    ASSERT_TRUE(waitForCommand(ReportPageCommand::Kind::Detail));
    EXPECT_EQ(reportCommands().back().detail(), hostile);
    EXPECT_EQ(reportCommands().back().dataIndex(), "Region");

    // Broken answers draw nothing and answer so.
    EXPECT_EQ(evaluate(ReportPageText::loadGrid(Value(), Value())).rfind("failure", 0), 0u);
    EXPECT_EQ(evaluate(ReportPageText::loadGrid(Value("{not json"), Value())).rfind("failure", 0), 0u);
}

// The grid draws each cell with its column's own look and the condition styles that hold for its
// value, as the portrait rows do: the last match decides colour and underline, a matching condition
// never takes italic away, and a rule or colour the grid cannot read changes nothing.
TEST_F(ReportPagesTest, GridDrawsTheConditionStylesThatHoldForEachValue)
{
    ASSERT_TRUE(loadPage("mobileReportGrid"));
    ASSERT_TRUE(waitForCommand(ReportPageCommand::Kind::LoadGrid));
    Value amountConditions = Value::fromJSON(R"json([{"Condition": "v >= 50000", "FontStyle": "italic", "FontUnderline": false, "FontColor": "#FF3B30"},
        {"Condition": "v < 1000", "FontStyle": "", "FontUnderline": true, "FontColor": "#A3A3A3"},
        {"Condition": "v > 2000 && alert(1)", "FontColor": "#000000"}])json");
    Value gradeConditions = Value::fromJSON(R"json([{"Condition": "v == '优'", "FontStyle": "倾斜", "FontColor": "#009c63"},
        {"Condition": "v 包含 '差'", "FontUnderline": true, "FontColor": "red;background:url(x)"}])json");
    Value amount = Value::fromJSON(R"({"Header": "金额", "FieldMap": "Amount", "DataType": 1, "TailDigits": 2})");
    amount.set("ColumnStyle", Value::dictionary({ { "FontMode", "condition" }, { "ConditionStyle", amountConditions.toJSON() } }).toJSON());
    Value grade = Value::fromJSON(R"({"Header": "等级", "FieldMap": "Grade"})");
    grade.set("ColumnStyle",
        Value::dictionary({ { "FontMode", "condition" }, { "FontColor", "#1F2F3F" }, { "ConditionStyle", gradeConditions.toJSON() } }).toJSON());
    // A rule's quoted text keeps its blanks, only the value token stands for the value, and the value
    // goes in as a literal, never as part of the rule.
    Value noteConditions = Value::fromJSON(R"json([{"Condition": "v == 'x'", "FontColor": "#FF0000"},
        {"Condition": "v 包含 'v'", "FontColor": "#00FF00"}, {"Condition": "v == 'a b'", "FontColor": "#0000FF"}])json");
    Value note = Value::fromJSON(R"({"Header": "备注", "FieldMap": "Note"})");
    note.set("ColumnStyle", Value::dictionary({ { "FontMode", "condition" }, { "ConditionStyle", noteConditions.toJSON() } }).toJSON());
    Value columns = Value::array({ amount, grade, note });
    // A value that would close the rule's quotes around itself ('||1==1||' and "||1==1||" with their
    // quotes) is a literal too, and matches nothing.
    Value rows = Value::fromJSON(R"([{"Amount": "60000", "Grade": "优", "Note": "||1==1||"}, {"Amount": "500", "Grade": "差", "Note": "value"},
        {"Amount": "3000", "Grade": "良", "Note": "a b"}, {"Amount": "3000", "Grade": "良", "Note": "'||1==1||'"},
        {"Amount": "3000", "Grade": "良", "Note": "\"||1==1||\""}])");
    Value tpl = Value::dictionary({ { "columns", columns } });
    ASSERT_EQ(evaluate(ReportPageText::loadGrid(pageText(tpl), pageText(rows), cellsFor(tpl, rows))), "success");

    auto look = [&](int row, int column) {
        return evaluate("(function () { var style = getComputedStyle(document.querySelectorAll('#grid tbody tr[data-row]')[" + std::to_string(row)
            + "].cells[" + std::to_string(column) + "]); return style.color + ' ' + style.fontStyle + ' ' + style.textDecorationLine; })()");
    };
    struct Case {
        int row;
        int column;
        const char* look;
    };
    const Case cases[] = {
        { 0, 0, "rgb(255, 59, 48) italic none" },
        { 1, 0, "rgb(163, 163, 163) normal underline" },
        { 2, 0, "rgb(51, 51, 51) normal none" },
        { 0, 1, "rgb(0, 156, 99) italic none" },
        { 1, 1, "rgb(51, 51, 51) normal underline" },
        { 2, 1, "rgb(31, 47, 63) normal none" },
        { 0, 2, "rgb(51, 51, 51) normal none" },
        { 1, 2, "rgb(0, 255, 0) normal none" },
        { 2, 2, "rgb(0, 0, 255) normal none" },
        { 3, 2, "rgb(51, 51, 51) normal none" },
        { 4, 2, "rgb(51, 51, 51) normal none" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(look(c.row, c.column), c.look) << c.row << ", " << c.column;
    EXPECT_EQ(evaluate("String(window.ran)"), "undefined");
}

// A workflow status and a date show as the portrait rows show them, not as the server sent them.
TEST_F(ReportPagesTest, GridShowsStatusesAndDatesAsThePortraitRowsDo)
{
    ASSERT_TRUE(loadPage("mobileReportGrid"));
    ASSERT_TRUE(waitForCommand(ReportPageCommand::Kind::LoadGrid));
    Value tpl = Value::dictionary({ { "columns", Value::fromJSON(R"([{"Header": "审批状态", "FieldMap": "Flow", "WFTplId": "wf-sales"},
        {"Header": "日期", "FieldMap": "Day", "IsDate": true, "DataFormat": "{\"DateFormat\":\"Y-m-d\"}"}])") } });
    Value rows = Value::fromJSON(R"([{"Flow": "wf-sales-103998|5|1|部门经理审批", "Day": "2026/06/18 10:00:00"}])");
    ASSERT_EQ(evaluate(ReportPageText::loadGrid(pageText(tpl), pageText(rows), cellsFor(tpl, rows))), "success");
    auto row = QXReportLineModel::initWithColumns(QXBaseModel::modelWithDicData<QXReportTplModel>(tpl)->columns(), rows.at(0), Value::dictionary(),
        Value::dictionary());
    ASSERT_EQ(row->reportFields().size(), 2u);
    std::string status = row->reportFields()[0]->displayText();
    EXPECT_EQ(status.find("wf-sales"), std::string::npos) << status;
    EXPECT_EQ(row->reportFields()[1]->displayText(), "2026-06-18");
    EXPECT_EQ(textOf("#grid tbody tr[data-row] td:nth-child(1)"), status);
    EXPECT_EQ(textOf("#grid tbody tr[data-row] td:nth-child(2)"), "2026-06-18");
}

TEST_F(ReportPagesTest, GridDrawsTwoThousandRowsOfThirtyColumns)
{
    ASSERT_TRUE(loadPage("mobileReportGrid"));
    Value columns = Value::array();
    Value rows = Value::array();
    for (int c = 0; c < 30; ++c)
        columns.append(Value::dictionary({ { "Header", joinedText("列", c) }, { "FieldMap", joinedText("F", c) } }));
    for (int r = 0; r < 2000; ++r) {
        Value row = Value::dictionary();
        for (int c = 0; c < 30; ++c)
            row.set(joinedText("F", c), joinedText("r", r, "c", c));
        rows.append(row);
    }
    Value tpl = Value::dictionary({ { "columns", columns } });
    ASSERT_EQ(evaluate(ReportPageText::loadGrid(pageText(tpl), pageText(rows), cellsFor(tpl, rows))), "success");
    Value drawn = state("gridState");
    EXPECT_EQ(drawn.get("rows").integerValue(), 2000);
    EXPECT_LT(drawn.get("drawnRows").integerValue(), 200) << "only the lines near the visible part are drawn";
    EXPECT_EQ(textOf("#grid tbody tr[data-row] td"), "r0c0");
    // Scrolled half way, the header stays in place over the lines drawn there; at the end the last
    // lines are drawn.
    evaluate("var s = document.getElementById('scroller'); s.scrollTop = 30000; s.dispatchEvent(new Event('scroll'))");
    EXPECT_EQ(evaluate("String(Math.round(document.querySelector('#grid thead th').getBoundingClientRect().top))"), "0");
    EXPECT_TRUE(exists("#grid tbody tr[data-row='1005']"));
    EXPECT_FALSE(exists("#grid tbody tr[data-row='0']"));
    evaluate("var s = document.getElementById('scroller'); s.scrollTop = s.scrollHeight; s.dispatchEvent(new Event('scroll'))");
    EXPECT_EQ(evaluate("(function () { var r = document.querySelectorAll('#grid tbody tr[data-row]'); "
                       "return r[r.length - 1].cells[29].textContent; })()"),
        "r1999c29");
}

TEST_F(ReportPagesTest, ChartDrawsEachKindNamesItsGraphAndAnswersFailures)
{
    ASSERT_TRUE(loadPage("mobileReportChart"));
    auto graph = [](const char* id, const char* type, Value points) {
        return Value::dictionary({ { "graphId", id }, { "name", std::string("图") + id }, { "type", type }, { "data", points } });
    };
    Value points = Value::fromJSON(R"([{"name":"1月","value":3},{"name":"2月","value":"4.5"},{"name":"3月","value":1}])");
    Value graphs = Value::array({ graph("g-line", "line", points), graph("g-bar", "bar", points), graph("g-pie", "pie", points) });
    Value tpl = pageText(salesTemplate());

    EXPECT_EQ(evaluate(ReportPageText::drawReportChart(pageText(graphs), tpl)), "success");
    Value shown = state("chartState");
    EXPECT_EQ(shown.get("graphs").integerValue(), 3);
    EXPECT_EQ(shown.get("current"), Value("g-line"));
    EXPECT_EQ(shown.get("kind"), Value("line"));
    EXPECT_EQ(shown.get("points").integerValue(), 3);
    ASSERT_TRUE(waitForCommand(ReportPageCommand::Kind::Focus));
    EXPECT_EQ(reportCommands().back().graphId(), "g-line");

    for (const char* id : { "g-bar", "g-pie" }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(evaluate(ReportPageText::drawReportChart(pageText(graphs), tpl, Value(id))), "success");
        EXPECT_EQ(state("chartState").get("current"), Value(id));
        EXPECT_EQ(state("chartState").get("kind"), Value(std::string(id).substr(2)));
        EXPECT_EQ(state("chartState").get("points").integerValue(), 3);
    }
    // A tap on another graph's tab names it.
    evaluate(ReportPageText::drawReportChart(pageText(graphs), tpl));
    evaluate("document.querySelectorAll('#tabs button')[1].click()");
    ASSERT_TRUE(waitUntil([&] { return !reportCommands().empty() && reportCommands().back().graphId() == "g-bar"; }, 120));

    // What cannot be drawn is answered, never "success".
    EXPECT_EQ(evaluate(ReportPageText::drawReportChart(Value(), tpl)).rfind("failure", 0), 0u);
    EXPECT_EQ(evaluate(ReportPageText::drawReportChart(Value(QXJavaScriptString::escape("garbage'")), tpl)).rfind("failure", 0), 0u);
    EXPECT_EQ(evaluate(ReportPageText::drawReportChart(pageText(graphs), tpl, Value("g-none"))).rfind("failure", 0), 0u);
}

// A page laid out at its web view's size, off screen as in the scripted runs.
class ReportPageAtItsSizeTest : public ReportPagesTest {
protected:
    void SetUp() override
    {
        qx::WebKitWebEngine::setDrawsOffscreen(true);
        ReportPagesTest::SetUp();
        qx::WebKitWebEngine::setDrawsOffscreen(false);
    }
};

// Where the grid is narrower than its page, no text of a shown cell is cut: each column takes the
// width its texts need, at every zoom, however the engine's drawing of a text differs from its
// measuring. (The expense report's dates were cut to "2026年11月0…" with a third of the page empty
// beside them.) Where the grid is wider than its page, a column keeps to its most, 240 points.
TEST_F(ReportPageAtItsSizeTest, AGridWithRoomCutsNoTextOfItsCells)
{
    ASSERT_TRUE(loadPage("mobileReportGrid"));
    ASSERT_TRUE(waitForCommand(ReportPageCommand::Kind::LoadGrid));
    webView().setFrame(qx::Rect(0, 0, 568, 267));
    ASSERT_TRUE(waitUntil([&] { return evaluate("String(window.innerWidth)") == "568"; }, 120));
    Value tpl = Value::dictionary({ { "columns", Value::fromJSON(R"([{"Header": "报销人", "FieldMap": "Person"}, {"Header": "部门", "FieldMap": "Department"},
        {"Header": "费用类型", "FieldMap": "Kind"}, {"Header": "金额", "FieldMap": "Amount", "DataType": 1, "TailDigits": 2,
         "DataFormat": "{\"ThousandSpliter\":true,\"DataPrefix\":\"¥\"}"},
        {"Header": "日期", "FieldMap": "ExpenseDate", "IsDate": true, "DataFormat": "{\"DateFormat\":\"Y年m月d日\"}"}])") } });
    Value rows = Value::array();
    const char* people[] = { "张伟", "李娜", "王强", "赵敏", "陈晨" };
    for (int i = 0; i < 15; ++i) {
        char day[32];
        std::snprintf(day, sizeof(day), "2026/%02d/%02d 09:00:00", 1 + i % 12, 1 + (i * 7) % 28);
        rows.append(Value::dictionary({ { "Person", people[i % 5] }, { "Department", "销售部" }, { "Kind", "差旅费" },
            { "Amount", std::to_string(1000 + i * 137.25) }, { "ExpenseDate", day } }));
    }
    ASSERT_EQ(evaluate(ReportPageText::loadGrid(pageText(tpl), pageText(rows, 40), cellsFor(tpl, rows))), "success");
    // The shown cells whose text is cut, the grid's width and the page's.
    auto cut = [&] {
        return evaluate("JSON.stringify({ cut: Array.prototype.filter.call(document.querySelectorAll('#grid tbody td, #grid thead th'),"
                        " function (cell) { return cell.scrollWidth > cell.clientWidth; }).map(function (cell) { return cell.textContent; }),"
                        " grid: document.getElementById('grid').getBoundingClientRect().width, page: window.innerWidth })");
    };
    for (int step = 0; step < 12; ++step) {
        Value seen = Value::fromJSON(cut());
        SCOPED_TRACE(evaluate("String(zoom)"));
        if (seen.get("grid").doubleValue() <= seen.get("page").doubleValue()) {
            EXPECT_EQ(seen.get("cut").count(), 0u) << cut();
        }
        evaluate(step < 5 ? ReportPageText::zoomIn() : step == 5 ? "zoom = 0.5, draw(), '0.5'" : ReportPageText::zoomIn());
    }

    // A text longer than its column's most takes the room the page has beside the grid, and no
    // more: the grid then fills the page, and only that text is cut.
    evaluate("zoom = 1, draw(), '1'");
    setInRow(rows, 0, "Kind", Value(std::string(60, 'x') + "差旅费"));
    ASSERT_EQ(evaluate(ReportPageText::loadData(pageText(rows, 40), Value(), cellsFor(tpl, rows))), "success");
    Value seen = Value::fromJSON(cut());
    EXPECT_EQ(seen.get("grid").doubleValue(), seen.get("page").doubleValue()) << cut();
    ASSERT_EQ(seen.get("cut").count(), 1u) << cut();
    EXPECT_EQ(seen.get("cut").at(0).stringValue(), std::string(60, 'x') + "差旅费");
}

// The chart fills the page at the page's size, which may change after the drawing: a window lays
// out the page's widget after the page may have drawn, and a turned screen gives it another shape.
TEST_F(ReportPageAtItsSizeTest, AChartFollowsThePagesSize)
{
    ASSERT_TRUE(loadPage("mobileReportChart"));
    Value points = Value::fromJSON(R"([{"name":"1月","value":3},{"name":"2月","value":"4.5"},{"name":"3月","value":1}])");
    // The width or the height of the chart on show, in points.
    auto chartSide = [&](const char* side) { return std::stoi(evaluate(std::string("String(Chart.getChart(document.getElementById('chart')).") + side + ")")); };
    auto pageWidth = [&] { return evaluate("String(window.innerWidth)"); };
    for (const char* kind : { "line", "pie" }) {
        SCOPED_TRACE(kind);
        webView().setFrame(qx::Rect(0, 0, 320, 480));
        ASSERT_TRUE(waitUntil([&] { return pageWidth() == "320"; }, 120)) << pageWidth();
        Value graphs = Value::array({ Value::dictionary({ { "graphId", "g" }, { "name", "图" }, { "type", kind }, { "data", points } }) });
        ASSERT_EQ(evaluate(ReportPageText::drawReportChart(pageText(graphs), pageText(salesTemplate()))), "success");
        EXPECT_EQ(chartSide("width"), 304);
        int portraitHeight = chartSide("height");
        webView().setFrame(qx::Rect(0, 0, 568, 320));
        EXPECT_TRUE(waitUntil([&] { return chartSide("width") == 552; }, 120)) << chartSide("width");
        EXPECT_LT(chartSide("height"), portraitHeight);
        EXPECT_EQ(state("chartState").get("points").integerValue(), 3);
    }
}

TEST_F(ReportPagesTest, ChartDrawsWhatItCanOfEmptyHugeAndNonNumericGraphs)
{
    ASSERT_TRUE(loadPage("mobileReportChart"));
    Value tpl = pageText(Value::dictionary({ { "name", hostile } }));
    Value empty = Value::array({ Value::dictionary({ { "graphId", "e" }, { "name", hostile }, { "type", "bar" }, { "data", Value::array() } }) });
    EXPECT_EQ(evaluate(ReportPageText::drawReportChart(pageText(empty), tpl)), "success");
    EXPECT_EQ(textOf("#title"), hostile);
    EXPECT_FALSE(exists("#injected"));
    EXPECT_EQ(evaluate(ReportPageText::drawReportChart(pageText(Value::array()), tpl)), "success");

    Value many = Value::array();
    for (int i = 0; i < 10000; ++i)
        many.append(Value::dictionary({ { "name", joinedText("p", i) }, { "value", i % 97 } }));
    Value big = Value::array({ Value::dictionary({ { "graphId", "big" }, { "name", "big" }, { "type", "line" }, { "data", many } }) });
    EXPECT_EQ(evaluate(ReportPageText::drawReportChart(pageText(big), tpl)), "success");
    EXPECT_EQ(state("chartState").get("points").integerValue(), 10000);
    // A chart of the same kind drawn again in place shows only the new points, with their labels.
    Value few = Value::fromJSON(R"([{"graphId":"few","name":"few","type":"line","data":[{"name":"甲","value":1},{"name":"乙","value":2}]}])");
    EXPECT_EQ(evaluate(ReportPageText::drawReportChart(pageText(few), tpl)), "success");
    EXPECT_EQ(state("chartState").get("points").integerValue(), 2);
    EXPECT_EQ(evaluate("Chart.getChart(document.getElementById('chart')).scales.x.getLabels().join(',')"), "甲,乙");

    Value odd = Value::fromJSON(R"([{"graphId":"odd","name":"odd","type":"pie","data":[
        {"name":"a","value":"abc"},{"name":null,"value":null},{"name":"c","value":"1,200"},{"name":"d"}]}])");
    EXPECT_EQ(evaluate(ReportPageText::drawReportChart(pageText(odd), tpl)), "success");
    EXPECT_EQ(state("chartState").get("points").integerValue(), 4);
    EXPECT_EQ(evaluate("String(window.ran)"), "undefined");
}

// A query that matches no row answers an empty list of graphs. Whether the screen draws all graphs
// or the one it follows, the page then shows its empty state in place of the chart it showed, not
// that chart and not a failure.
TEST_F(ReportPagesTest, ChartOfNoGraphsShowsTheEmptyStateInPlaceOfTheChartBefore)
{
    ASSERT_TRUE(loadPage("mobileReportChart"));
    Value tpl = pageText(salesTemplate());
    Value drawn = Value::fromJSON(R"([{"graphId":"g-bar","name":"走势","type":"bar","data":[{"name":"2026-10","value":5923685.03}]}])");
    auto shown = [&](const char* id) { return evaluate(std::string("getComputedStyle(document.getElementById('") + id + "')).display") != "none"; };
    struct Case {
        const char* name;
        std::optional<Value> graphId;
    };
    for (const Case& each : { Case { "all graphs", std::nullopt }, Case { "the followed graph", Value("g-bar") } }) {
        SCOPED_TRACE(each.name);
        auto draw = [&](const Value& graphs) {
            return evaluate(each.graphId ? ReportPageText::drawReportChart(pageText(graphs), tpl, *each.graphId) : ReportPageText::drawReportChart(pageText(graphs), tpl));
        };
        ASSERT_EQ(draw(drawn), "success");
        ASSERT_TRUE(shown("frame"));
        ASSERT_FALSE(shown("empty"));
        EXPECT_EQ(draw(Value::array()), "success");
        EXPECT_FALSE(shown("frame")) << "the chart of the query before stays on show";
        EXPECT_TRUE(shown("empty"));
        EXPECT_EQ(textOf("#empty"), "暂无数据");
        EXPECT_EQ(state("chartState").get("graphs").integerValue(), 0);
    }
    // A list of graphs without the followed one is data that does not fit.
    EXPECT_EQ(evaluate(ReportPageText::drawReportChart(pageText(drawn), tpl, Value("g-other"))), "failure: no graph g-other");
}

// A line chart draws its line at any number of points, in a fresh page and drawn again in place:
// past a few hundred points the points lose their marks, as bars lose their outlines, but a line
// without its width would not be drawn at all.
TEST_F(ReportPagesTest, ChartDrawsTheLineOfFewAndOfThousandsOfPoints)
{
    ASSERT_TRUE(loadPage("mobileReportChart"));
    for (int count : { 5000, 3, 250 }) {
        SCOPED_TRACE(count);
        Value points = Value::array();
        for (int i = 0; i < count; ++i)
            points.append(Value::dictionary({ { "name", joinedText("p", i) }, { "value", (i * 37) % 1000 } }));
        Value graphs = Value::array({ Value::dictionary({ { "graphId", "l" }, { "name", "l" }, { "type", "line" }, { "data", points } }) });
        ASSERT_EQ(evaluate(ReportPageText::drawReportChart(pageText(graphs), pageText(Value::dictionary()))), "success");
        // The pixels in the line's colour, within a step of antialiasing.
        Value counted = Value::fromJSON(evaluate(R"((function () {
            var chart = Chart.getChart(document.getElementById("chart"));
            var data = chart.ctx.getImageData(0, 0, chart.canvas.width, chart.canvas.height).data;
            var coloured = 0;
            for (var i = 0; i < data.length; i += 4) {
                if (Math.abs(data[i] - 0x1e) < 40 && Math.abs(data[i + 1] - 0x9e) < 40 && Math.abs(data[i + 2] - 0x5a) < 40 && data[i + 3] > 128)
                    ++coloured;
            }
            return JSON.stringify({ coloured: coloured, pixels: data.length / 4 });
        })())"));
        EXPECT_GT(counted.get("coloured").integerValue(), counted.get("pixels").integerValue() / 100) << counted.toJSON();
    }
}

// Past a few hundred bars the page fills the bars itself instead of letting the chart library draw
// each one; the pixels must be those the library draws, for values above and below zero and for
// values that are no number.
TEST_F(ReportPagesTest, ChartFillsThousandsOfBarsOnThePixelsTheLibraryDraws)
{
    ASSERT_TRUE(loadPage("mobileReportChart"));
    Value points = Value::array();
    for (int i = 0; i < 3000; ++i) {
        Value value = i % 11 == 0 ? Value("无") : Value(static_cast<int64_t>((i * 37) % 1000 - (i % 3 == 0 ? 600 : 0)));
        points.append(Value::dictionary({ { "name", joinedText("p", i) }, { "value", value } }));
    }
    Value graphs = Value::array({ Value::dictionary({ { "graphId", "bars" }, { "name", "bars" }, { "type", "bar" }, { "data", points } }) });
    ASSERT_EQ(evaluate(ReportPageText::drawReportChart(pageText(graphs), pageText(Value::dictionary()))), "success");
    ASSERT_EQ(state("chartState").get("points").integerValue(), 3000);

    // The canvas as the page drew it, then as the library draws the same chart; pixels count as
    // different past a step of antialiasing, and as the bars' colour when they are near it.
    Value compared = Value::fromJSON(evaluate(R"((function () {
        var chart = Chart.getChart(document.getElementById("chart"));
        var context = chart.ctx;
        function pixels() { return context.getImageData(0, 0, chart.canvas.width, chart.canvas.height).data; }
        var page = pixels();
        chart.options.plugins.plainBars = false;
        chart.update("none");
        var library = pixels();
        var coloured = 0, differing = 0;
        for (var i = 0; i < page.length; i += 4) {
            if (Math.abs(page[i] - 0x1e) < 40 && Math.abs(page[i + 1] - 0x9e) < 40 && Math.abs(page[i + 2] - 0x5a) < 40)
                ++coloured;
            for (var c = 0; c < 4; ++c) {
                if (Math.abs(page[i + c] - library[i + c]) > 2) {
                    ++differing;
                    break;
                }
            }
        }
        return JSON.stringify({ coloured: coloured, differing: differing, pixels: page.length / 4 });
    })())"));
    EXPECT_GT(compared.get("coloured").integerValue(), compared.get("pixels").integerValue() / 20);
    EXPECT_EQ(compared.get("differing").integerValue(), 0) << compared.toJSON();
}

// The page hands bars and line points to the chart library in the form the library keeps them (a
// label's index and a value), and draws a chart again in place when one of the same kind is on
// show. Each canvas must be the one the library draws anew from the same values, with gaps, values
// below zero, repeated and empty labels, and with few points (which get outlines and marks) after
// thousands, thousands after few, and hundreds drawn in place over thousands.
TEST_F(ReportPagesTest, ChartDrawsWhatTheLibraryDrawsAnewFromTheValues)
{
    ASSERT_TRUE(loadPage("mobileReportChart"));
    for (const char* kind : { "bar", "line" }) {
        for (int count : { 7, 3000, 201, 7 }) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(count));
            Value points = Value::array();
            for (int i = 0; i < count; ++i) {
                Value value = i % 5 == 3 ? Value("无") : Value(static_cast<int64_t>((i * 37) % 1000 - (i % 3 == 0 ? 600 : 0)));
                Value name = i % 4 == 1 ? Value("同名") : i % 6 == 2 ? Value("") : Value(joinedText("p", i));
                points.append(Value::dictionary({ { "name", name }, { "value", value } }));
            }
            Value graphs = Value::array({ Value::dictionary({ { "graphId", "g" }, { "name", "g" }, { "type", kind }, { "data", points } }) });
            ASSERT_EQ(evaluate(ReportPageText::drawReportChart(pageText(graphs), pageText(Value::dictionary()))), "success");
            Value compared = compareWithLibrary("settings.options.parsing = true; settings.dataset.data = graph.values.slice();");
            EXPECT_EQ(compared.get("points").integerValue(), count);
            EXPECT_EQ(compared.get("drawn").integerValue(), count);
            EXPECT_EQ(compared.get("differing").integerValue(), 0) << "the canvas differs from the one the library draws anew";
        }
    }
}

// While it waits for the screen's data the page lays out text in its fonts and makes a chart of each
// look where nothing shows, drawing the bars and the line again with more points step by step, and
// keeps each to draw the first graph of its look on. A chart drawn after that must be the very chart
// the page draws when the data comes at once: for every kind, past the number of points at which
// bars and lines lose their outlines, with fewer points than the prepared chart holds and with more;
// and the page keeps only the chart on show.
TEST_F(ReportPagesTest, ChartPreparedWhileWaitingDrawsTheSameCanvas)
{
    struct Case {
        const char* kind;
        int points;
    };
    const Case cases[] = { { "bar", 5000 }, { "line", 5000 }, { "pie", 3 }, { "bar", 300 }, { "line", 8000 } };
    Value slices = Value::fromJSON(R"([{"name":"甲","value":40},{"name":"乙","value":25},{"name":"其他","value":10}])");
    for (const Case& drawn : cases) {
        SCOPED_TRACE(std::string(drawn.kind) + " " + std::to_string(drawn.points));
        Value points = Value::array();
        for (int i = 0; i < drawn.points; ++i)
            points.append(Value::dictionary({ { "name", i % 3 ? joinedText("p", i) : joinedText("第", i, "项") }, { "value", (i * 37) % 1000 - 100 } }));
        Value graphs = Value::array({ Value::dictionary({ { "graphId", "g" }, { "name", "销售额" }, { "type", drawn.kind },
            { "data", std::string(drawn.kind) == "pie" ? slices : points } }) });
        std::string draw = ReportPageText::drawReportChart(pageText(graphs), pageText(Value::dictionary()));
        std::string canvas = "document.getElementById('chart').toDataURL()";

        ASSERT_TRUE(loadPage("mobileReportChart"));
        ASSERT_EQ(evaluate(draw), "success");
        std::string atOnce = evaluate(canvas);

        ASSERT_TRUE(loadPage("mobileReportChart"));
        int64_t steps = std::atoll(evaluate("String(preparation.length)").c_str());
        ASSERT_GT(steps, 4);
        ASSERT_TRUE(waitUntil([&] { return state("chartState").get("prepared").integerValue() == steps; }, 120));
        EXPECT_EQ(evaluate("Object.values(Chart.instances).filter(function (chart) { return document.contains(chart.canvas); }).length"), "0")
            << "a chart of the preparation shows";
        EXPECT_EQ(evaluate("Object.keys(Chart.instances).length"), "3") << "the page keeps one chart of each look it prepares";
        EXPECT_EQ(textOf("#title"), "");
        ASSERT_EQ(evaluate(draw), "success");
        EXPECT_EQ(evaluate("Object.keys(Chart.instances).length"), "1") << "the page keeps a chart of its preparation after drawing";
        EXPECT_EQ(state("chartState").get("points").integerValue(), std::string(drawn.kind) == "pie" ? 3 : drawn.points);
        EXPECT_TRUE(state("chartState").get("drewOnPrepared").boolValue()) << "the graph is not drawn on the chart of its look made while waiting";
        EXPECT_EQ(textOf("#title"), "销售额");
        EXPECT_GT(atOnce.size(), 1000u);
        EXPECT_TRUE(evaluate(canvas) == atOnce) << "the canvas differs from the one drawn at once";
    }
}

// The page writes the value axis's labels itself in the languages whose numbers read as in English;
// each label must be the very text of the chart library's own formatter, in each of those languages
// and in the page's own, for whole numbers, decimals, values below zero, groups of thousands and the
// values past which the library turns to scientific notation. In other languages, and with a number
// format of the axis's options, the library's formatter writes them.
TEST_F(ReportPagesTest, ChartValueLabelsAreTheLibrarysOwnTexts)
{
    struct Ticks {
        const char* what;
        const char* values;
    };
    const Ticks cases[] = {
        { "whole numbers", "[0, 200, 400, 600, 800, 1000]" },
        { "below zero", "[-600, -400, -200, 0, 200, 400, 600, 800, 1000]" },
        { "decimals as the axis counts them", "[0, 0.2, 0.4, 0.6000000000000001, 0.8, 1]" },
        { "halves rounded away from zero", "[1.005, 1.015, 1.025, 1.035, 2.675]" },
        { "a fraction on a whole step", "[0.5, 1.5, 2.5, 3.5]" },
        { "rounded to no digit", "[-0.001, 0.1, 0.2, 0.3]" },
        { "nines carried", "[9.995, 9.996, 9.997, 9.998]" },
        { "groups of thousands", "[0, 2000000, 4000000, 6000000, 8000000, 10000000, 12345678.9]" },
        { "just below scientific", "[-1e15, 0, 1e15]" },
        { "very large", "[0, 5e15, 1e16, 1.5e16, 2.5e16, 9.5e16, 1.05e17]" },
        { "very small", "[0, 0.00002, 0.00004, 0.00006, 0.0000996]" },
        { "very small below zero", "[-0.000025, 0, 0.000025]" },
        { "one tick", "[0.0000001]" },
        { "one large tick", "[1e21]" },
        { "extremes", "[-1e300, 1e300]" },
        { "negative zero", "[-0, 1, 2]" },
    };
    const char* languages[] = { "en", "en-US", "en-GB", "en-CA", "zh", "zh-CN", "zh-SG", "zh-TW", "zh-HK", "zh-MO", "zh-Hans", "zh-Hant",
        "zh-Hans-CN", "zh-Hant-TW", "zh-Hant-HK", "ja", "ja-JP", "ko", "ko-KR",
        // The library writes these.
        "de-DE", "fr-FR", "en-IN", "en-AU", "ar-EG", "hi-IN" };
    ASSERT_TRUE(loadPage("mobileReportChart"));
    Value languageList = Value::array();
    for (const char* language : languages)
        languageList.append(Value(language));
    for (const Ticks& ticks : cases) {
        SCOPED_TRACE(ticks.what);
        Value compared = Value::fromJSON(evaluate(std::string(R"((function (values, languages) {
            var ticks = values.map(function (value) { return { value: value }; });
            var differing = [];
            var count = 0;
            // The page's own language, then each named one, then a number format of the axis's.
            [undefined].concat(languages).concat(["format"]).forEach(function (language) {
                var format = language === "format";
                var scale = { chart: { options: { locale: format ? "en-US" : language } },
                    options: { ticks: format ? { format: { style: "percent" } } : {} } };
                values.forEach(function (value, index) {
                    var page = valueTickLabel.call(scale, value, index, ticks);
                    var library = Chart.Ticks.formatters.numeric.call(scale, value, index, ticks);
                    ++count;
                    if (page !== library)
                        differing.push((language || "page") + " " + value + ": " + page + " / " + library);
                });
            });
            return JSON.stringify({ count: count, differing: differing });
        })()") + ticks.values + ", " + languageList.toJSON() + ")"));
        EXPECT_GT(compared.get("count").integerValue(), 0);
        EXPECT_EQ(compared.get("differing").toJSON(), "[]");
    }

    // In the page's language the labels of a drawn chart make no number format.
    if (evaluate("String(latinNumberStyle(navigator.language) !== null)") == "true") {
        evaluate("window.numberFormats = 0; (function () { var Own = Intl.NumberFormat;"
                 " Intl.NumberFormat = function (locale, options) { ++window.numberFormats; return new Own(locale, options); }; })()");
        Value points = Value::fromJSON(R"([{"name":"甲","value":1234.5},{"name":"乙","value":-20},{"name":"丙","value":0.25}])");
        for (const char* kind : { "bar", "line" }) {
            Value graphs = Value::array({ Value::dictionary({ { "graphId", "g" }, { "name", "g" }, { "type", kind }, { "data", points } }) });
            ASSERT_EQ(evaluate(ReportPageText::drawReportChart(pageText(graphs), pageText(Value::dictionary()))), "success");
        }
        EXPECT_EQ(evaluate("String(window.numberFormats)"), "0");
    }
}

// The page writes the value axis's labels itself; each canvas must be the one the chart library
// draws with its own labels, for values whose labels are whole
// numbers, decimals, below zero, grouped in thousands and in scientific notation, with Chinese and
// Latin labels, and for the pie's legend.
TEST_F(ReportPagesTest, ChartDrawsTheLibrarysOwnLabels)
{
    struct Values {
        const char* what;
        const char* kind;
        int count;
        double low, high;
    };
    const Values cases[] = {
        { "whole numbers", "bar", 7, 0, 1000 },
        { "below zero, thousands of bars", "bar", 3000, -600, 1000 },
        { "decimals", "line", 7, 0, 1 },
        { "grouped thousands", "bar", 7, -2e6, 12345678 },
        { "very large", "line", 250, 0, 3e16 },
        { "very small", "bar", 7, -2e-5, 8e-5 },
        { "slices", "pie", 7, 1, 1000 },
    };
    ASSERT_TRUE(loadPage("mobileReportChart"));
    for (const Values& values : cases) {
        SCOPED_TRACE(values.what);
        Value points = Value::array();
        for (int i = 0; i < values.count; ++i) {
            double value = values.low + (values.high - values.low) * ((i * 37) % 101) / 100.0;
            points.append(Value::dictionary({ { "name", i % 3 ? joinedText("p", i) : joinedText("第", i, "项") }, { "value", value } }));
        }
        Value graphs = Value::array({ Value::dictionary({ { "graphId", "g" }, { "name", "销售额" }, { "type", values.kind }, { "data", points } }) });
        ASSERT_EQ(evaluate(ReportPageText::drawReportChart(pageText(graphs), pageText(Value::dictionary()))), "success");
        Value compared = compareWithLibrary("if (settings.options.scales.y) delete settings.options.scales.y.ticks.callback;");
        EXPECT_EQ(compared.get("labels"), compared.get("libraryLabels"));
        EXPECT_EQ(compared.get("differing").integerValue(), 0) << "the canvas differs from the one the library draws with its own labels; labels "
                                                               << compared.get("labels").toJSON();
    }
}

// The charts' text font: Latin letters and digits as the library's own list of families draws them,
// Chinese in the Chinese face of the page's own text, not in the Japanese forms of the characters
// (the characters below are drawn differently by the two faces).
TEST_F(ReportPagesTest, ChartTextIsDrawnInTheLibrarysLatinFaceAndThePagesChineseFace)
{
    ASSERT_TRUE(loadPage("mobileReportChart"));
    Value compared = Value::fromJSON(evaluate(R"((function () {
        function draw(text, family) {
            var canvas = document.createElement("canvas");
            canvas.width = 120;
            canvas.height = 30;
            var context = canvas.getContext("2d");
            context.font = "12px " + family;
            context.fillText(text, 2, 20);
            return Array.prototype.join.call(context.getImageData(0, 0, canvas.width, canvas.height).data);
        }
        var chart = Chart.defaults.font.family;
        var latin = "Sales 2,345.6 p7";
        var chinese = "骨直关角次";
        return JSON.stringify({
            latinAsTheLibrary: draw(latin, chart) === draw(latin, "'Helvetica Neue', 'Helvetica', 'Arial', sans-serif"),
            chineseAsThePage: draw(chinese, chart) === draw(chinese, '"Noto Sans CJK SC"'),
            chineseAsJapanese: draw(chinese, chart) === draw(chinese, '"Noto Sans CJK JP"')
        });
    })())"));
    EXPECT_TRUE(compared.get("latinAsTheLibrary").boolValue()) << "Latin text is drawn otherwise than the library's own families draw it";
    EXPECT_TRUE(compared.get("chineseAsThePage").boolValue()) << "Chinese text is not drawn in the page's Chinese face";
    EXPECT_FALSE(compared.get("chineseAsJapanese").boolValue()) << "the characters look the same in both faces, so the check above shows nothing";
}
