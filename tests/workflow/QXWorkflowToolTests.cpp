// qxbpm-workflow as a person runs it against the development server.

#include "devserver/DevServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#ifdef QXBPM_WORKFLOW_PROGRAM

namespace {

// A status of -1 means that the tool could not be started or did not exit by itself, so it matches
// no expected exit code.
struct ToolRun {
    int status { -1 };
    std::string output;
};

// A new server is started for each test, so changes made by the tool last for one test and no
// longer.
class QXWorkflowToolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()); }
    void TearDown() override { m_server.stop(); }

    // The arguments are joined into one shell command, so a case may hold several words. Error
    // output is merged into the same stream, which lets usage and error texts be checked like
    // ordinary lines.
    ToolRun run(const std::string& user, const std::string& arguments)
    {
        std::string command = std::string(QXBPM_WORKFLOW_PROGRAM) + " --server " + m_server.baseUrl() + " --tenant qxdemo --user " + user
            + " --password qx2026 " + arguments + " 2>&1";
        ToolRun result;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return result;
        char buffer[4096];
        // Reads to the end before pclose, since a tool with much to say would otherwise block on a
        // full pipe or lose output.
        while (size_t count = std::fread(buffer, 1, sizeof(buffer), pipe))
            result.output.append(buffer, count);
        int status = ::pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    devserver::DevServer m_server;
};

}

// The cases share one server and their order matters. Expense 2 is listed as running before
// chenjing's veto ends it, and the split purchase appears in a list after wangqiang's action 0 has
// created it. Exit status 1 stands for a refusal or an unknown instance, 2 for a code the tool
// does not accept, such as 5.
TEST_F(QXWorkflowToolTest, ListsOpensAndActs)
{
    struct Case {
        const char* user;
        const char* arguments;
        int status;
        std::vector<const char*> lines;
    } cases[] = {
        { "zhangwei", "list 83968ca8-1c62-56a9-bbc3-855097c98400", 0,
            { "total: 13 page: 1\n", "wfi-expense-2 | 北京出差差旅费 | 运行 | 总经理审批{三级} | 王强\n", "wfi-expense-4 | 团建活动经费 | 终止 | 总经理审批{三级} | 刘洋\n" } },
        { "zhangwei", "list 83968ca8-1c62-56a9-bbc3-855097c98400 --search 交通", 0, { "found: 6\n", "wfi-expense-3 | 11月交通费 | 完成 | 结束 | 赵敏\n" } },
        { "zhangwei", "list 83968ca8-1c62-56a9-bbc3-855097c98400 --page 2", 0, { "total: 13 page: 2\n" } },
        { "wangqiang", "open wfi-purchase-1", 0,
            { "object: form (main) | 采购单 | record ", "object: document | 供应商报价 | record - | R 1 U 1\n",
                "node: purchase-manager | 部门经理审批 | C 0 R 1 U 1 D 0 control 1 veto 0 (current)\n", "step: 星期二 2026-12-08 10:00:00 | 开始 | 赵敏 | 101 | \n" } },
        { "lina", "act wfi-expense-2 1", 1, { "answer: 您不是当前节点的执行者\n" } },
        { "chenjing", "act wfi-expense-2 3 --memo 超出预算", 0, { "answer: 成功\n", "node: 总经理审批{三级} | status: 终止\n" } },
        { "wangqiang", "act wfi-purchase-1 0 --lines pl-3 --actors 0f6e380a-ddc8-5ac4-94ef-292ae4420322", 0, { "answer: 成功\n", "node: 部门经理审批 | status: 运行\n" } },
        { "wangqiang", "list 0af182eb-5fc9-5753-b019-5d6cb3107e33", 0, { "办公家具采购（分拆） | 运行 | 总经理审批{终审} | 赵敏\n" } },
        { "zhangwei", "open no-such-instance", 1, { "no instance no-such-instance" } },
        { "zhangwei", "act wfi-expense-2 5", 2, { "usage:" } },
    };
    for (auto& c : cases) {
        ToolRun result = run(c.user, c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.output;
        // Lines are looked for anywhere in the output, in no fixed order, so extra output does not
        // fail a case.
        for (auto* line : c.lines)
            EXPECT_NE(result.output.find(line), std::string::npos) << c.arguments << " lacks " << line << "\n" << result.output;
    }
}

#endif
