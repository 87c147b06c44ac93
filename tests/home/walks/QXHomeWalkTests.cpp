// Walks of the home tabs: the program logs on to a development server and goes through the
// screens as the scripts in walks/ say, each walk ending in a snapshot. The snapshots stay in the
// test's folder (walks/NAME/) to be looked at.

#include "tests/app/ScriptedWalk.h"
#include "tests/home/CodePictures.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Value.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

struct Walk {
    const char* name;
    // Texts the dumped screens must hold, in this order, when the walk dumps them.
    std::vector<std::string> dumped;
    // What the server changes while the walk runs, once the walk has written the named picture.
    const char* changeAfterPicture { nullptr };
    std::function<void(devserver::DevServer&)> change;
    // A change to a copy of the data set, which the walk's server then serves in place of the
    // shipped one.
    std::function<void(const std::filesystem::path& data)> changeData;
};

// Whether the texts occur in the output in this order, each within a few lines of the one before.
bool holdsInOrder(const std::string& output, const std::vector<std::string>& texts)
{
    for (size_t start = output.find(texts.front()); start != std::string::npos; start = output.find(texts.front(), start + 1)) {
        size_t at = start;
        bool all = true;
        for (size_t i = 1; i < texts.size() && all; ++i) {
            size_t next = output.find(texts[i], at);
            all = next != std::string::npos && next - at < 800;
            at = next;
        }
        if (all)
            return true;
    }
    return false;
}

// The menus of the data set with one form renamed.
void renameArchiveForm(devserver::DevServer& server)
{
    auto menus = qx::Value::fromJSON(*qx::FileSystem::read((std::filesystem::path(std::getenv("QX_SOURCE_DIR")) / "devserver/data/menus.json").string()));
    std::function<void(qx::Value)> rename = [&](qx::Value items) {
        for (qx::Value item : items.items()) {
            if (item.get("text").stringValue() == "合同归档登记")
                item.set("text", "合同与协议归档");
            if (item.get("children").isArray())
                rename(item.get("children"));
        }
    };
    rename(menus);
    devserver::CannedAnswer answer;
    answer.target = "getSystemMenus";
    answer.body = qx::Value::dictionary({ { "dto", qx::Value::dictionary({ { "success", true }, { "data", menus } }) } }).toJSON();
    server.setCannedAnswer(answer);
}

// The followed saved query of the sales report with a condition of a region field that the report no
// longer has, beside its own region condition.
void loseRegionCondition(const std::filesystem::path& data)
{
    const std::string saved = R"([{\"Id\":\"q-region\",\"Operator\":\"select\",\"DestValue\":\"中国|上海市\"}])";
    const std::string lost = R"([{\"Id\":\"区域\",\"Operator\":\"0\",\"DestValue\":\"华东\"},{\"Id\":\"q-region\",\"Operator\":\"select\",\"DestValue\":\"中国|上海市\"}])";
    for (const char* name : { "focus.json", "templates.json" }) {
        std::string text = qx::FileSystem::read((data / name).string()).value_or("");
        size_t at = text.find(saved);
        ASSERT_NE(at, std::string::npos) << name;
        text.replace(at, saved.size(), lost);
        ASSERT_TRUE(qx::FileSystem::writeAtomically((data / name).string(), text)) << name;
    }
}

class QXHomeWalkTest : public ::testing::TestWithParam<Walk> { };

TEST_P(QXHomeWalkTest, EndsInASnapshot)
{
    const Walk& walk = GetParam();
    std::filesystem::path folder = walktest::freshFolder(walk.name);
    std::string dataFolder = devserver::DevServer::defaultDataDirectory();
    if (walk.changeData) {
        std::filesystem::path copy = folder / "data";
        std::filesystem::copy(dataFolder, copy, std::filesystem::copy_options::recursive);
        walk.changeData(copy);
        if (HasFatalFailure())
            return;
        dataFolder = copy.string();
    }
    devserver::DevServer server(dataFolder);
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    ASSERT_TRUE(qrCode("QXBPM-扫码演示-0042").writePNG(folder / "camera.png"));
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "home/walks/" + std::string(walk.name) + ".txt" }));
    // The change waits for its picture on a thread of its own while the walk runs.
    std::atomic<bool> walking { true };
    std::thread changer;
    if (walk.change) {
        changer = std::thread([&] {
            while (walking && !std::filesystem::exists(folder / walk.changeAfterPicture))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (walking)
                walk.change(server);
        });
    }
    auto run = walktest::runProgram(folder, server.baseUrl(),
        { .arguments = "--head-images " + server.baseUrl() + " --online-parameters '"
                + (walktest::testsFolder() / "home" / "walks" / "online-parameters.json").string() + "' --camera camera.png --real-clock" });
    walking = false;
    if (changer.joinable())
        changer.join();
    const std::string& output = run.output;
    EXPECT_EQ(run.status, 0) << output;
    bool snapshot = false;
    for (auto& entry : std::filesystem::directory_iterator(folder))
        snapshot |= entry.path().extension() == ".png" && entry.path().filename() != "camera.png";
    EXPECT_TRUE(snapshot);
    if (!walk.dumped.empty()) {
        EXPECT_TRUE(holdsInOrder(output, walk.dumped)) << output;
    }
    server.stop();
}

INSTANTIATE_TEST_SUITE_P(HomeTabs, QXHomeWalkTest,
    ::testing::Values(
        // The 31st to-do row, with its nodes and message count, in the dump after paging: an instance
        // of the purchase workflow that the server started from the row, at its first approval node,
        // whose comment thread holds no message yet.
        Walk { "first-page", { "text=\"赵敏发起的[采购申请]\"", "text=\"开始\"", "text=\"部门经理审批\"", "text=\"0\"" } },
        Walk { "reminders", {} }, Walk { "menu", {}, "sub-menu.png", renameArchiveForm }, Walk { "focus", {} }, Walk { "push", {} },
        Walk { "scan", {} }, Walk { "focus-saved-query", {} },
        Walk { "focus-saved-query-lost", {}, nullptr, nullptr, loseRegionCondition }),
    [](const ::testing::TestParamInfo<Walk>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
