/*
 * Checks that a catch-all handler can log what it caught: each case throws, the handler calls
 * Log::caughtException, and the fixture's sink collects the lines.
 */
#include "platform/base/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using qx::Log;

namespace {

struct CaughtCase {
    const char* name;
    // A plain function pointer is enough, since the lambdas capture nothing.
    void (*raise)();
    const char* expected;
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_level = Log::level();
        Log::setLevel(Log::Level::Warning);
        Log::setSink([this](Log::Level level, std::string_view message) { m_lines.emplace_back(level, std::string(message)); });
    }
    void TearDown() override
    {
        // The sink captures this fixture and must be gone before it is destroyed.
        Log::setSink(nullptr);
        Log::setLevel(m_level);
    }

    Log::Level m_level {};
    std::vector<std::pair<Log::Level, std::string>> m_lines;
};

} // namespace

TEST_F(LogTest, ACatchAllWritesWhatItCaughtAsAnError)
{
    const CaughtCase cases[] = {
        { "standard exception", [] { throw std::runtime_error("bad line shape"); }, "the field setter: caught bad line shape" },
        { "other exception", [] { throw 42; }, "the field setter: caught an exception of an unknown type" },
    };
    for (auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        m_lines.clear();
        try {
            entry.raise();
        } catch (...) {
            // Called inside the handler, while the exception is still current, because only the
            // place is passed.
            Log::caughtException("the field setter");
        }
        ASSERT_EQ(1u, m_lines.size());
        EXPECT_EQ(Log::Level::Error, m_lines[0].first);
        EXPECT_EQ(entry.expected, m_lines[0].second);
    }
}
