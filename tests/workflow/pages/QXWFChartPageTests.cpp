// The flow chart page of the bundle in WebKitGTK: it draws every demonstration template with the
// current node marked, and the instance screen's script reaches it whole whatever the texts hold.

#include "tests/platform/web/WebPageTestSupport.h"

#include "platform/base/FileSystem.h"
#include "workflow/QXWFChartView.h"

#include <cstdlib>

using namespace qx;

namespace {

// The template answers of the development server's demonstration workflows, built from its data
// as the server builds them: the nodes and the transitions under "chart".
std::vector<Value> demonstrationTemplates()
{
    std::string source = std::getenv("QX_SOURCE_DIR") ? std::getenv("QX_SOURCE_DIR") : QX_SOURCE_DIR_FALLBACK;
    auto text = FileSystem::read(source + "/devserver/data/workflow/workflows.json");
    std::vector<Value> answers;
    if (!text)
        return answers;
    Value data = Value::fromJSON(*text);
    for (auto& tpl : data.get("templates").items()) {
        Value nodes = Value::array();
        for (auto& node : tpl.get("nodes").items())
            nodes.append(Value::dictionary({ { "id", node.get("Id") }, { "name", node.get("name") }, { "type", node.get("nodeType") } }));
        Value edges = Value::array();
        for (auto& transition : tpl.get("transitions").items())
            edges.append(Value::dictionary({ { "from", transition.at(0) }, { "to", transition.at(1) } }));
        answers.push_back(Value::dictionary({ { "dto", Value::dictionary({ { "success", true }, { "message", "" },
            { "data", Value::dictionary({ { "Id", tpl.get("Id") }, { "name", tpl.get("name") },
                { "chart", Value::dictionary({ { "nodes", nodes }, { "edges", edges } }) } }) } }) } }));
    }
    return answers;
}

class FlowChartPageTest : public WebPageTest { };

} // namespace

TEST_F(FlowChartPageTest, DrawsEveryDemonstrationTemplateAndMarksTheNode)
{
    auto templates = demonstrationTemplates();
    ASSERT_GE(templates.size(), 3u);
    ASSERT_TRUE(loadPage(QXWFChartView::pageName));
    for (auto& answer : templates) {
        Value chart = answer.get("dto").get("data").get("chart");
        std::string current = chart.get("nodes").at(1).get("id").stringValue();
        SCOPED_TRACE(current);
        EXPECT_EQ(evaluate(QXWFChartView::drawScript(answer.toJSON(), current)), "success");
        EXPECT_EQ(evaluate("document.querySelectorAll('#chart g.node').length"), std::to_string(chart.get("nodes").count()));
        EXPECT_EQ(evaluate("document.querySelectorAll('#chart polyline.edge').length"), std::to_string(chart.get("edges").count()));
        EXPECT_EQ(evaluate("document.querySelector('#chart g.node.current').getAttribute('data-id')"), current);
        // Top to bottom: the first node lies above the second.
        EXPECT_EQ(evaluate("(function () { var g = document.querySelectorAll('#chart g.node');"
                           " return g[0].getBoundingClientRect().top < g[1].getBoundingClientRect().top; })()"),
            "true");
    }
    // Without a current node nothing is marked.
    EXPECT_EQ(evaluate(QXWFChartView::drawScript(templates[0].toJSON(), "")), "success");
    EXPECT_EQ(evaluate("document.querySelectorAll('#chart g.node.current').length"), "0");
}

// Quotes, backslashes, line breaks and a closing script tag in the template and the node id stay
// inside their strings: the page receives the texts as they are and draws them as text.
TEST_F(FlowChartPageTest, TextsWithQuotesAndBreaksReachThePageWhole)
{
    ASSERT_TRUE(loadPage(QXWFChartView::pageName));
    std::string odd = "审批'); window.hacked = 1; ('\\\n\"</script>";
    Value answer = Value::dictionary({ { "data", Value::dictionary({ { "chart", Value::dictionary({
        { "nodes", Value::array({ Value::dictionary({ { "id", "a" }, { "name", "开始" } }), Value::dictionary({ { "id", odd }, { "name", odd } }) }) },
        { "edges", Value::array({ Value::dictionary({ { "from", "a" }, { "to", odd } }) }) } }) } }) } });
    EXPECT_EQ(evaluate(QXWFChartView::drawScript(answer.toJSON(), odd)), "success");
    EXPECT_EQ(evaluate("typeof window.hacked"), "undefined");
    EXPECT_EQ(evaluate("document.querySelector('#chart g.node.current text').textContent"), "审批'); window.hacked = 1; ('\\\n\"</script>");
    EXPECT_EQ(evaluate(QXWFChartView::drawScript("not json", "")), "unreadable template");
}
