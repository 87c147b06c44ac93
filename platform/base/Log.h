#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qx {

// The app's diagnostic log, written to stderr.
//
// The level comes from the QX_LOG variable ("debug", "info", "warning", "error" or "off"). Without
// it the app logs warnings and errors, and test programs (whose names end in "_tests") log nothing,
// so expected failures do not bury a test's own output.
class Log {
public:
    enum class Level {
        Debug,
        Info,
        Warning,
        Error,
        Off,
    };

    static Level level();
    static void setLevel(Level);
    static bool isEnabled(Level level) { return level >= Log::level() && level != Level::Off; }

    static void debug(std::string_view message) { write(Level::Debug, message); }
    static void info(std::string_view message) { write(Level::Info, message); }
    static void warning(std::string_view message) { write(Level::Warning, message); }
    static void error(std::string_view message) { write(Level::Error, message); }
    static void write(Level, std::string_view message);
    // Writes, as an error, what the handler that calls it caught: "<where>: caught <message>", the
    // message being a standard exception's what(). For the few handlers that catch everything so
    // that one fault cannot stop the rest; the fault must still be seen.
    static void caughtException(std::string_view where);

    // Sends the lines that pass the level somewhere else instead of stderr (tests that check what
    // was logged); an empty function puts stderr back.
    using Sink = std::function<void(Level, std::string_view)>;
    static void setSink(Sink);
};

} // namespace qx
