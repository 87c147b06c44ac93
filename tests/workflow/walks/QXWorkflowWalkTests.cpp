// Walks of the workflow screens: the program logs on to a development server and goes through the
// screens as the scripts in walks/ say, with its pages (the flow chart) drawn by WebKitGTK under
// xvfb-run (qxbpm --webkit). The snapshots stay in the test's folder (walks/NAME/) to be looked at.

#include "tests/app/ScriptedWalk.h"

#include "devserver/DevServer.h"
#include "platform/gfx/Geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A part of a snapshot, in points of the 320 × 568 screen, that must hold a drawing.
struct Drawn {
    const char* snapshot;
    qx::Rect part;
};

// A script of this folder and the user it logs on as first (walktest::logOnSteps); none: the script
// logs on by itself.
struct Part {
    std::string script;
    const char* user;
};

struct Walk {
    const char* name;
    // The scripts, run one after the other against the same server, each by a program of its own
    // with documents of its own (so each logs on afresh).
    std::vector<Part> parts;
    // Texts the dumped screens must hold, and texts they must not.
    std::vector<std::string> dumped;
    std::vector<std::string> gone;
    // Snapshots whose part must show something drawn (a page that was never drawn is white).
    std::vector<Drawn> drawn;
    // The phone's screen in points as qxbpm --screen takes it; none: the default 320 × 568.
    std::string screen;
};

class QXWorkflowWalkTest : public ::testing::TestWithParam<Walk> { };

TEST_P(QXWorkflowWalkTest, EndsInASnapshot)
{
    if (!std::getenv("QX_SOURCE_DIR"))
        GTEST_SKIP() << "run through ctest, which names the source folder";
    std::string xvfbRun = QX_XVFB_RUN;
    if (xvfbRun.empty())
        GTEST_SKIP() << "the walks draw the flow chart in WebKitGTK, which needs xvfb-run";
    const Walk& walk = GetParam();
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = walktest::freshFolder(walk.name);
    auto& parts = walk.parts;
    std::string output;
    for (size_t index = 0; index < parts.size(); ++index) {
        std::string script = parts.size() == 1 ? std::string("walk.txt") : parts[index].script + "-walk.txt";
        std::vector<std::string> steps { "workflow/walks/" + parts[index].script + ".txt" };
        if (parts[index].user)
            steps.insert(steps.begin(), walktest::logOnSteps);
        ASSERT_TRUE(walktest::writeScript(folder, steps, script, { { "{user}", parts[index].user ? parts[index].user : "" } }));
        std::string documents = parts.size() == 1 ? std::string("Documents") : "Documents-" + std::to_string(index);
        auto run = walktest::runProgram(folder, server.baseUrl(),
            { .arguments = "--head-images " + server.baseUrl() + " --online-parameters '"
                    + (walktest::testsFolder() / "home" / "walks" / "online-parameters.json").string() + "' --webkit"
                    + (walk.screen.empty() ? std::string() : " --screen " + walk.screen),
                .script = script,
                .documents = documents,
                .xvfbRun = xvfbRun });
        ASSERT_EQ(run.status, 0) << parts[index].script << "\n"
                                 << run.output;
        output += run.output;
    }
    for (auto& text : walk.dumped)
        EXPECT_NE(output.find(text), std::string::npos) << text;
    for (auto& text : walk.gone)
        EXPECT_EQ(output.find(text), std::string::npos) << text;
    for (auto& drawn : walk.drawn)
        EXPECT_TRUE(walktest::showsDrawing(folder / drawn.snapshot, drawn.part));
    server.stop();
}

INSTANTIATE_TEST_SUITE_P(Workflow, QXWorkflowWalkTest,
    ::testing::Values(
        // Li Na approves Liu Yang's expense claim: its other form and its report were left empty.
        Walk { "approve", { { "approve", "lina" } }, { "李娜" }, { "刘洋" }, { { "3-chart.png", qx::Rect(20, 140, 280, 380) } } },
        // Wang Qiang approves a purchase choosing Chen Jing's position as the next actor; she finds it
        // among her to-do rows and vetoes it; the history then holds both steps.
        Walk { "choose_actor_and_veto", { { "choose-actor", "wangqiang" }, { "veto", "chenjing" } }, { "已否决", "陈静" }, { "赵敏发起的[采购申请]" },
            { { "4-chart.png", qx::Rect(20, 140, 280, 380) } } },
        // Chen Jing opens Wang Qiang's travel claim: its report shows the rows of the query he saved.
        Walk { "report_object", { { "report-object", "chenjing" } }, { "北辰物流" }, {}, { { "1-report.png", qx::Rect(0, 110, 320, 400) }, { "2-chart.png", qx::Rect(20, 140, 280, 380) } } },
        // Chen Jing reads the approval history of Wang Qiang's travel claim, on the small phone and
        // on one 414 points wide: node names without their marks, each result beside the comment
        // button, not under it. The wide phone's script logs on by itself, tapping where that
        // screen's guides are.
        Walk { "history", { { "history", "chenjing" } }, { "部门经理审批\"", "已通过/已确认" }, { "{一级}", "{二级}" }, {} },
        Walk { "history_wide", { { "history-wide", nullptr } }, { "部门经理审批\"", "已通过/已确认" }, { "{一级}", "{二级}" }, {}, "414x736" }),
    [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// A new leave request whose 提交 loses its answer after the server started it; its 暂存 then finds it
// submitted and the screen closes as after a 提交, saying 提交成功: the 暂存 sends nothing, and the list
// shows the request once. Headless, on the real clock: the walk opens no page.
TEST(QXWorkflowLostStartWalkTest, ASaveThatFindsTheLostSubmissionClosesTheRequest)
{
    if (!std::getenv("QX_SOURCE_DIR"))
        GTEST_SKIP() << "run through ctest, which names the source folder";
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveWorkflowInstance", 1 });
    const std::string title = "年假申请（丢了应答）";
    std::filesystem::path folder = walktest::freshFolder("lost_start");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "workflow/walks/lost-submit-then-save.txt" }, "walk.txt",
        { { "{user}", "liuyang" }, { "{title}", title } }));
    auto run = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock" });
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* picture : { "1-unknown.png", "2-back.png", "3-found-submitted.png", "4-list.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;
    EXPECT_EQ(server.requestsForAction("saveWorkflowInstance").size(), 1u) << "the 暂存 sent nothing";
    size_t rows = 0;
    for (size_t at = run.output.find("\"" + title + "\""); at != std::string::npos; at = run.output.find("\"" + title + "\"", at + 1))
        ++rows;
    EXPECT_EQ(rows, 1u) << "the list shows the request once";
    server.stop();
}

} // namespace
