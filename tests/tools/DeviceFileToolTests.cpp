// The device-file tool writes its files as the app does: a run killed part-way leaves the file as it
// was, and the next run of the same file clears what the killed one left beside it.

#include "tests/app/CommandRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DeviceFileTool, ARunKilledByTheFileSizeLimitLeavesNothingThatTheNextRunKeeps)
{
    auto folder = std::filesystem::temp_directory_path() / ("qx-device-file-tool-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "record.json") << R"({"servers":[],"note":")" << std::string(100000, 'x') << R"("})";
    std::string encode = std::string(QXBPM_TOOL_PROGRAM) + " remembered-users encode '" + (folder / "record.json").string() + "' '"
        + (folder / "rememberedUsers").string() + "'";

    // A limit of 512 bytes a file: the enciphered record, far longer, kills the tool mid-write.
    auto killed = runCommand("ulimit -f 1; exec " + encode);
    EXPECT_NE(0, killed.status) << killed.output;
    auto left = namesIn(folder);
    ASSERT_EQ(2u, left.size());
    EXPECT_EQ("record.json", left[1]);
    EXPECT_EQ(0u, left[0].rfind(".rememberedUsers.", 0)) << left[0];

    auto written = runCommand(encode);
    EXPECT_EQ(0, written.status) << written.output;
    EXPECT_EQ((std::vector<std::string> { "record.json", "rememberedUsers" }), namesIn(folder));
    auto decoded = runCommand(std::string(QXBPM_TOOL_PROGRAM) + " remembered-users decode '" + (folder / "rememberedUsers").string() + "'");
    EXPECT_EQ(0, decoded.status);
    EXPECT_NE(std::string::npos, decoded.output.find(std::string(100000, 'x')));
    std::filesystem::remove_all(folder);
}

} // namespace
