/*
 * Checks the text form of UUIDs, both created and parsed, and then which log lines pass the level
 * filter.
 */
#include "platform/base/UUID.h"

#include "platform/base/Log.h"
#include "platform/base/Regex.h"

#include <gtest/gtest.h>
#include <set>

using qx::UUID;

TEST(UUID, NewIdentifiersAreUpperCaseRandomAndDistinct)
{
    qx::Regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string text = UUID::createString();
        EXPECT_TRUE(form.matchesWhole(text)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UUID, ReadsEitherCaseAndRejectsOtherText)
{
    auto parsed = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(parsed, UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    // Four of these have the right length of 36, so length alone cannot reject them: a G among the
    // digits, a hyphen one place early, a leading space, and a plus where a hyphen belongs.
    for (const char* text : { "", "E621E1F8C36C495A93FC0C247A3E6E5F", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",
             "E621E1F-8C36C-495A-93FC-0C247A3E6E5F", " 621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC+0C247A3E6E5F" })
        EXPECT_FALSE(UUID::fromString(text)) << text;
}

TEST(Log, LinesBelowTheLevelAreDropped)
{
    std::vector<std::string> lines;
    // The sink refers to the local lines, so it must be replaced before the test returns; the old
    // level is put back there too, for the tests that follow.
    qx::Log::setSink([&](qx::Log::Level, std::string_view line) { lines.emplace_back(line); });
    auto oldLevel = qx::Log::level();
    qx::Log::setLevel(qx::Log::Level::Warning);
    qx::Log::info("hidden");
    qx::Log::warning("shown");
    qx::Log::error("also shown");
    qx::Log::setLevel(qx::Log::Level::Off);
    qx::Log::error("off");
    qx::Log::setLevel(oldLevel);
    qx::Log::setSink({});
    EXPECT_EQ(lines, (std::vector<std::string> { "shown", "also shown" }));
}
