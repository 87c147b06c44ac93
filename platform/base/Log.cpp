/*
 * Filters diagnostic messages by severity and hands those that pass to a replaceable sink or,
 * without one, to stderr. Messages funnel through Log::write, which compares their level with one
 * process-wide atomic, then takes the mutex that guards the sink. The starting level is worked out
 * once, on first use, from the environment and the program's name; setLevel replaces it later.
 */
#include "platform/base/Log.h"

#include "platform/base/TerminalText.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>

namespace qx {

namespace {

std::optional<Log::Level> levelFromName(const char* name)
{
    if (!name)
        return std::nullopt;
    struct Entry {
        const char* name;
        Log::Level level;
    } entries[] = {
        { "debug", Log::Level::Debug },
        { "info", Log::Level::Info },
        { "warning", Log::Level::Warning },
        { "error", Log::Level::Error },
        { "off", Log::Level::Off },
    };
    for (const Entry& entry : entries) {
        if (!strcasecmp(name, entry.name))
            return entry.level;
    }
    // An unrecognised name counts as no setting, so defaultLevel goes on to the program's name.
    return std::nullopt;
}

Log::Level defaultLevel()
{
    if (auto level = levelFromName(getenv("QX_LOG")))
        return *level;
    std::string_view program = program_invocation_short_name;
    // The length is tested first because the subtraction would wrap for a shorter name and substr
    // would throw. For "log_tests", 9 characters, the suffix starts at 3 and matches.
    if (program.size() >= 6 && program.substr(program.size() - 6) == "_tests")
        return Log::Level::Off;
    return Log::Level::Warning;
}

std::atomic<Log::Level>& currentLevel()
{
    // Initialised on first use, so code that logs during another file's static initialisation
    // still finds a level.
    static std::atomic<Log::Level> level { defaultLevel() };
    return level;
}

std::mutex s_sinkMutex;
Log::Sink s_sink;

const char* prefix(Log::Level level)
{
    switch (level) {
    case Log::Level::Debug:
        return "debug";
    case Log::Level::Info:
        return "info";
    case Log::Level::Warning:
        return "warning";
    case Log::Level::Error:
        return "error";
    case Log::Level::Off:
        break;
    }
    return "";
}

} // namespace

Log::Level Log::level()
{
    return currentLevel().load();
}

void Log::setLevel(Level level)
{
    currentLevel().store(level);
}

void Log::write(Level level, std::string_view message)
{
    if (!isEnabled(level))
        return;
    std::lock_guard lock(s_sinkMutex);
    if (s_sink) {
        // The sink runs with the mutex held, so lines reach it one at a time. It must not call
        // setSink or log an enabled message itself, as one thread cannot lock a std::mutex twice.
        s_sink(level, message);
        return;
    }
    // Messages quote server text (file names, answers): its control characters are escaped, so that
    // a line can neither drive the terminal nor split.
    std::string line = terminalText(message);
    fprintf(stderr, "qxbpm %s: %.*s\n", prefix(level), static_cast<int>(line.size()), line.data());
}

void Log::caughtException(std::string_view where)
{
    std::string what = "an exception of an unknown type";
    if (auto caught = std::current_exception()) {
        // Rethrown only to read its message; every kind ends here.
        try {
            std::rethrow_exception(caught);
        } catch (const std::exception& exception) {
            what = exception.what();
        } catch (...) {
        }
    } else
        what = "no exception";
    error(std::string(where) + ": caught " + what);
}

void Log::setSink(Sink sink)
{
    std::lock_guard lock(s_sinkMutex);
    s_sink = std::move(sink);
}

} // namespace qx
