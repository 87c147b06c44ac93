#include "foundation/QXJavaScriptString.h"
#include "report/ReportPageCommand.h"
#include "report/ReportPageText.h"
#include "report/model/ReportPageGroups.h"

#include <gtest/gtest.h>

using qx::Value;
using Kind = ReportPageCommand::Kind;

TEST(ReportPageCommandTest, ReadsEveryCommandOfThePagesAfterRemovingPercentEscapes)
{
    struct Case {
        const char* url;
        Kind kind;
        const char* detail;
        const char* dataIndex;
        const char* graphId;
    };
    const Case cases[] = {
        { "command://LG", Kind::LoadGrid, "", "", "" },
        { "command://detail%23QX%40%23%E5%AE%A2%E6%88%B7%20A%23QX%24%23dataIndex%23QX%40%23Customer", Kind::Detail, "客户 A", "Customer", "" },
        { "command://detail#QX@#10#QX&#30#QX$#dataIndex#QX@#OrderDate", Kind::Detail, "10:30", "OrderDate", "" },
        // A later piece with the same key wins; a piece without a pair is skipped.
        { "command://detail#QX@#a#QX$#junk#QX$#dataIndex#QX@#x#QX$#dataIndex#QX@#y", Kind::Detail, "a", "y", "" },
        { "command://detail#QX@##QX$#dataIndex#QX@#Region", Kind::Detail, "", "Region", "" },
        { "command://scrolling#QX@#true", Kind::Scrolling, "", "", "" },
        { "command://scrolling#QX@#false", Kind::Unknown, "", "", "" },
        { "command://scrolling#QX@#true ", Kind::Unknown, "", "", "" },
        { "command://focus%23g-1", Kind::Focus, "", "", "g-1" },
        { "command://focus#", Kind::Focus, "", "", "" },
        { "command://lg", Kind::Unknown, "", "", "" },
        { "command://", Kind::Unknown, "", "", "" },
        { "command://xdetail#QX@#a", Kind::Unknown, "", "", "" },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.url);
        auto command = ReportPageCommand::fromURL(item.url);
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->kind(), item.kind);
        EXPECT_EQ(command->detail(), item.detail);
        EXPECT_EQ(command->dataIndex(), item.dataIndex);
        EXPECT_EQ(command->graphId(), item.graphId);
    }
}

TEST(ReportPageCommandTest, PagesOwnLoadsAreNoCommandsAndUndecodableCommandsAreUnknown)
{
    EXPECT_FALSE(ReportPageCommand::fromURL("file:///bundle/mobileReportGrid.html").has_value());
    EXPECT_FALSE(ReportPageCommand::fromURL("about:blank").has_value());
    EXPECT_FALSE(ReportPageCommand::fromURL("file:///a%20b/c.html").has_value());
    // A malformed escape or bytes that are no UTF-8 give no text to act on, but the navigation is
    // still a command and is never loaded.
    for (const char* url : { "command://focus%23%ZZ", "command://focus%23%FF%FE", "command://focus%2", "x%2command://focus#g" }) {
        SCOPED_TRACE(url);
        auto command = ReportPageCommand::fromURL(url);
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->kind(), Kind::Unknown);
    }
}

TEST(ReportPageCommandTest, DataLinkTakesOnlyAJsonObject)
{
    auto link = ReportPageCommand::fromURL(
        "command://dataLink%23QX%40%23%7B%22linkType%22%3A3%2C%22tplId%22%3A%22r-1%22%2C%22title%22%3A%22%E6%8B%9C%E8%AE%BF%22%7D");
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->kind(), Kind::DataLink);
    EXPECT_EQ(link->linkTarget().get("linkType").integerValue(), 3);
    EXPECT_EQ(link->linkTarget().get("tplId"), Value("r-1"));
    EXPECT_EQ(link->linkTarget().get("title"), Value("拜访"));
    for (const char* text : { "command://dataLink#QX@#", "command://dataLink#QX@#[1,2]", "command://dataLink#QX@#{\"a\":", "command://dataLink#QX@#\"x\"" }) {
        SCOPED_TRACE(text);
        auto command = ReportPageCommand::fromURL(text);
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->kind(), Kind::DataLink);
        EXPECT_TRUE(command->linkTarget().isNone());
    }
}

TEST(ReportPageTextTest, BuildsTheCallsOfBothPagesWithEveryIdEscaped)
{
    Value tpl(QXJavaScriptString::escape(R"({"dto":{"data":{"name":"O'Neil"}}})"));
    Value rows(QXJavaScriptString::escape(R"({"dto":{"data":[]}})"));
    EXPECT_EQ(ReportPageText::loadGrid(tpl, rows), R"(loadGrid('{\"dto\":{\"data\":{\"name\":\"O@#@Neil\"}}}', '{\"dto\":{\"data\":[]}}'))");
    EXPECT_EQ(ReportPageText::loadGrid(tpl, Value()), R"(loadGrid('{\"dto\":{\"data\":{\"name\":\"O@#@Neil\"}}}', null))");
    EXPECT_EQ(ReportPageText::loadGrid(Value(), Value()), "loadGrid('(null)', null)");
    EXPECT_EQ(ReportPageText::loadData(rows, Value()), R"(loadData('{\"dto\":{\"data\":[]}}', '(null)'))");
    EXPECT_EQ(ReportPageText::loadData(rows, Value("Region")), R"(loadData('{\"dto\":{\"data\":[]}}', 'Region'))");
    EXPECT_EQ(ReportPageText::drawReportChart(Value(), tpl), R"(drawReportChart('(null)','{\"dto\":{\"data\":{\"name\":\"O@#@Neil\"}}}'))");
    EXPECT_EQ(ReportPageText::drawReportChart(rows, Value("t"), Value("g1")), R"(drawReportChart('{\"dto\":{\"data\":[]}}','t','g1'))");
    EXPECT_EQ(ReportPageText::zoomIn(), "zoomin()");
    EXPECT_EQ(ReportPageText::zoomOut(), "zoomout()");

    // A field or graph id of the server can never close its argument or its script element.
    const struct {
        const char* id;
        const char* lock;
    } hostile[] = {
        { "a'b", "lock('a@#@b')" },
        { "a\\'); alert(1); ('", "lock('a\\\\@#@); alert(1); (@#@')" },
        { "x\ny", "lock('x\\ny')" },
        { "</script><b>", "lock('<\\/script><b>')" },
        { "a\xE2\x80\xA8" "b", "lock('a\\u2028b')" },
    };
    for (const auto& item : hostile) {
        SCOPED_TRACE(item.id);
        EXPECT_EQ(ReportPageText::lock(Value(item.id)), item.lock);
        std::string chart = ReportPageText::drawReportChart(Value("d"), Value("t"), Value(item.id));
        EXPECT_EQ(chart, std::string("drawReportChart('d','t',") + std::string(item.lock).substr(5));
    }
}

// A group's line counts the group's rows only where the page holds the whole group: the server
// answers the size of the result, not of each group, so a group that reaches the page's edge while
// rows lie beyond it counts this page's rows, in words that do not read as the group's size.
TEST(ReportPageGroupsTest, CountsAGroupAsWholeOnlyWhereNoRowsLieBeyondThePageEdgeItReaches)
{
    // The rows' values of the group field, one letter a row ('-' a row without it, '0' an empty one).
    auto rowsOf = [](const std::string& values) {
        Value rows = Value::array();
        for (char value : values) {
            Value row = Value::dictionary({ { "Person", "p" } });
            if (value == '0')
                row.set("Dept", Value(""));
            else if (value != '-')
                row.set("Dept", Value(std::string(1, value)));
            rows.append(row);
        }
        return rows;
    };
    struct Case {
        const char* name;
        const char* rows;
        const char* field;
        int64_t start;
        int64_t total;
        const char* groups;
    };
    const Case cases[] = {
        { "not grouped", "AAB", "", 0, 3, "[]" },
        { "a field no row has", "AAB", "Kind", 0, 3, "[]" },
        { "the whole result on one page", "AABBB", "Dept", 0, 5, R"x([{"t":"A (2)","r":[0,1]},{"t":"B (3)","r":[2,3,4]}])x" },
        { "the first page: the last group may go on", "AABBB", "Dept", 0, 40, R"x([{"t":"A (2)","r":[0,1]},{"t":"B (本页 3 条)","r":[2,3,4]}])x" },
        { "a middle page: both edge groups may go on", "AABBBC", "Dept", 15, 40,
            R"x([{"t":"A (本页 2 条)","r":[0,1]},{"t":"B (3)","r":[2,3,4]},{"t":"C (本页 1 条)","r":[5]}])x" },
        { "the last page: the first group may have begun before", "AAB", "Dept", 30, 33, R"x([{"t":"A (本页 2 条)","r":[0,1]},{"t":"B (1)","r":[2]}])x" },
        { "one group over a middle page", "AAA", "Dept", 15, 40, R"x([{"t":"A (本页 3 条)","r":[0,1,2]}])x" },
        { "rows without the value and with an empty one", "A0-", "Dept", 0, 3, R"x([{"t":"A (1)","r":[0]},{"t":"（空） (2)","r":[1,2]}])x" },
        { "values apart keep the order they first come in", "ABA", "Dept", 0, 3, R"x([{"t":"A (2)","r":[0,2]},{"t":"B (1)","r":[1]}])x" },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ReportPageGroups::groups(rowsOf(item.rows), Value(item.field), item.start, item.total).toJSON(), item.groups);
    }
    // A row that is no object is left out, as the grid leaves it out, and the indexes count the rows kept.
    Value mixed = rowsOf("AB");
    mixed.append(Value("not a row"));
    mixed.append(rowsOf("B").at(0));
    EXPECT_EQ(ReportPageGroups::groups(mixed, Value("Dept"), 0, 3).toJSON(), R"x([{"t":"A (1)","r":[0]},{"t":"B (2)","r":[1,2]}])x");
}
