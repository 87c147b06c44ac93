#include "platform/host/ScriptRunner.h"

#include "platform/base/TextEncoding.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/ScriptHost.h"
#include "platform/host/WindowStack.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/maps/LocationDevice.h"
#include "platform/services/Analytics.h"
#include "platform/services/ApplicationState.h"
#include "platform/services/PushRegistration.h"
#include "platform/services/URLOpener.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextRange.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <time.h>
#include <variant>
#include <vector>

namespace qx {

namespace {

    // Longer waits are mistakes rather than walks through the app: on a virtual clock every repeating
    // timer would fire all the way through them.
    constexpr double maximumWait = 3600;
    // A sample with a colour channel below the level is drawn: by default anything not white. A
    // lower level lets a script wait for dark ink where a light grey background comes first, as
    // a document viewer's backdrop comes before its pages.
    constexpr double drawnLevelDefault = 0.9;

    struct Token {
        std::string text;
        bool quoted { false };
    };

    struct Command {
        size_t line { 0 };
        std::string name;
        std::vector<Token> arguments;
        // Filled by validation, so that running never has to parse.
        std::vector<double> numbers;
        std::string text;
    };

    std::string quote(std::string_view text)
    {
        // Appended piece by piece: g++ 12 at -O3 warns falsely about the overlap of a concatenation.
        std::string quoted;
        quoted.reserve(text.size() + 2);
        quoted += '"';
        quoted += text;
        quoted += '"';
        return quoted;
    }

    void appendUTF8(std::string& out, uint32_t codePoint)
    {
        if (codePoint < 0x80) {
            out += static_cast<char>(codePoint);
        } else if (codePoint < 0x800) {
            out += static_cast<char>(0xc0 | (codePoint >> 6));
            out += static_cast<char>(0x80 | (codePoint & 0x3f));
        } else {
            out += static_cast<char>(0xe0 | (codePoint >> 12));
            out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (codePoint & 0x3f));
        }
    }

    // Splits a line into words and quoted texts; a '#' outside quotes ends it. Gives an error message
    // for an unterminated quote or an unknown escape.
    std::variant<std::vector<Token>, std::string> tokenize(std::string_view line)
    {
        std::vector<Token> tokens;
        size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            if (c == ' ' || c == '\t') {
                ++i;
                continue;
            }
            if (c == '#')
                break;
            if (c != '"') {
                size_t start = i;
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') {
                    if (line[i] == '"')
                        return std::string("a quote inside a word; put the whole text in quotes");
                    ++i;
                }
                tokens.push_back({ std::string(line.substr(start, i - start)), false });
                continue;
            }
            Token token { {}, true };
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    token.text += d;
                    continue;
                }
                if (i >= line.size())
                    break;
                char e = line[i++];
                switch (e) {
                case '"':
                case '\\':
                    token.text += e;
                    break;
                case 'n':
                    token.text += '\n';
                    break;
                case 't':
                    token.text += '\t';
                    break;
                case 'r':
                    token.text += '\r';
                    break;
                case 'u': {
                    uint32_t codePoint = 0;
                    auto hex = line.substr(i, 4);
                    auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), codePoint, 16);
                    if (hex.size() != 4 || error != std::errc() || end != hex.data() + hex.size())
                        return std::string("\\u needs four hexadecimal digits");
                    if (codePoint >= 0xd800 && codePoint <= 0xdfff)
                        return std::string("\\u cannot name half of a surrogate pair");
                    appendUTF8(token.text, codePoint);
                    i += 4;
                    break;
                }
                default:
                    return "unknown escape \\" + std::string(1, e) + " (use \\\" \\\\ \\n \\t \\r or \\uXXXX)";
                }
            }
            if (!closed)
                return std::string("the quoted text is not closed");
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#')
                return std::string("a quoted text must be followed by a space");
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

    std::optional<double> parseNumber(const Token& token)
    {
        if (token.quoted || token.text.empty())
            return std::nullopt;
        const char* begin = token.text.data();
        const char* end = begin + token.text.size();
        if (*begin == '+')
            ++begin;
        double value = 0;
        auto [stop, error] = std::from_chars(begin, end, value);
        if (error != std::errc() || stop != end || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    // Checks a command's arguments and keeps their values; an error message when they are wrong.
    std::optional<std::string> validate(Command& command)
    {
        auto& args = command.arguments;
        auto numbers = [&](size_t from, size_t count, const char* what) -> std::optional<std::string> {
            for (size_t i = from; i < from + count; ++i) {
                auto value = parseNumber(args[i]);
                if (!value)
                    return command.name + ": " + quote(args[i].text) + " is not a number (" + what + ")";
                command.numbers.push_back(*value);
            }
            return std::nullopt;
        };
        auto usage = [&](const char* form) { return command.name + " takes " + form; };
        // A time in seconds, from 0 up to the longest wait a script may ask for.
        auto seconds = [&](double value) -> std::optional<std::string> {
            if (value < 0)
                return command.name + ": the time cannot be negative";
            if (value > maximumWait)
                return command.name + ": at most " + formatNumber(maximumWait) + " seconds";
            return std::nullopt;
        };

        if (command.name == "tap") {
            if (args.size() == 1 && args[0].quoted) {
                command.text = args[0].text;
                return std::nullopt;
            }
            if (args.size() == 2)
                return numbers(0, 2, "tap X Y");
            return usage("a quoted text or X Y");
        }
        if (command.name == "longpress") {
            if (args.size() != 2 && args.size() != 3)
                return usage("X Y and optionally SECONDS");
            if (auto error = numbers(0, args.size(), "longpress X Y [SECONDS]"))
                return error;
            return args.size() == 3 ? seconds(command.numbers[2]) : std::nullopt;
        }
        if (command.name == "drag" || command.name == "swipe") {
            if (args.size() != 4)
                return usage("X1 Y1 X2 Y2");
            return numbers(0, 4, "X1 Y1 X2 Y2");
        }
        if (command.name == "fill") {
            if (args.size() != 2)
                return usage("a field number and a text: fill N \"text\"");
            auto index = parseNumber(args[0]);
            if (!index || *index < 0 || *index != std::floor(*index) || *index > 1e6)
                return "fill: " + quote(args[0].text) + " is not a field number (0, 1, 2, ...)";
            command.numbers.push_back(*index);
            command.text = args[1].text;
            return std::nullopt;
        }
        if (command.name == "type") {
            if (args.size() != 1)
                return usage("one text; put a text with spaces in quotes");
            command.text = args[0].text;
            return std::nullopt;
        }
        if (command.name == "key") {
            if (args.size() != 1 || args[0].quoted || (args[0].text != "return" && args[0].text != "delete"))
                return usage("return or delete");
            command.text = args[0].text;
            return std::nullopt;
        }
        if (command.name == "keyboard") {
            if (args.empty() || args[0].quoted || (args[0].text != "show" && args[0].text != "hide"))
                return usage("show [HEIGHT] or hide");
            command.text = args[0].text;
            if (command.text == "hide") {
                if (args.size() != 1)
                    return usage("show [HEIGHT] or hide");
                return std::nullopt;
            }
            if (args.size() > 2)
                return usage("show [HEIGHT] or hide");
            if (args.size() == 2) {
                if (auto error = numbers(1, 1, "keyboard show HEIGHT"))
                    return error;
                if (command.numbers[0] <= 0)
                    return std::string("keyboard: the height must be more than 0");
            }
            return std::nullopt;
        }
        if (command.name == "wait") {
            if (args.size() != 1)
                return usage("SECONDS");
            if (auto error = numbers(0, 1, "wait SECONDS"))
                return error;
            return seconds(command.numbers[0]);
        }
        if (command.name == "waitfor" || command.name == "waitgone") {
            if (args.empty() || args.size() > 2 || args[0].text.empty())
                return usage("a text and optionally SECONDS (10 when left out)");
            command.text = args[0].text;
            if (args.size() == 1) {
                command.numbers.push_back(10);
                return std::nullopt;
            }
            std::string form = command.name + " TEXT SECONDS";
            if (auto error = numbers(1, 1, form.c_str()))
                return error;
            return seconds(command.numbers[0]);
        }
        if (command.name == "waitstill") {
            if (args.size() > 1)
                return usage("optionally SECONDS (10 when left out)");
            if (args.empty()) {
                command.numbers.push_back(10);
                return std::nullopt;
            }
            if (auto error = numbers(0, 1, "waitstill SECONDS"))
                return error;
            return seconds(command.numbers[0]);
        }
        if (command.name == "waitdrawn") {
            if (args.size() < 4 || args.size() > 6)
                return usage("X Y WIDTH HEIGHT and optionally SECONDS (10 when left out) and LEVEL (0.9 when left out)");
            if (auto error = numbers(0, args.size(), "waitdrawn X Y WIDTH HEIGHT [SECONDS [LEVEL]]"))
                return error;
            if (command.numbers[2] <= 0 || command.numbers[3] <= 0)
                return std::string("waitdrawn: the width and height must be more than 0");
            if (args.size() == 4)
                command.numbers.push_back(10);
            if (args.size() < 6)
                command.numbers.push_back(drawnLevelDefault);
            if (command.numbers[5] <= 0 || command.numbers[5] > 1)
                return std::string("waitdrawn: the level must be more than 0 and at most 1");
            return seconds(command.numbers[4]);
        }
        if (command.name == "snapshot") {
            if (args.size() != 1 || args[0].text.empty())
                return usage("a file name");
            command.text = args[0].text;
            return std::nullopt;
        }
        if (command.name == "app") {
            static const char* states[] = { "active", "inactive", "background", "terminate" };
            if (args.size() != 1 || args[0].quoted || std::find_if(std::begin(states), std::end(states), [&](const char* state) { return args[0].text == state; }) == std::end(states))
                return usage("active, inactive, background or terminate");
            command.text = args[0].text;
            return std::nullopt;
        }
        if (command.name == "location") {
            if (args.size() != 1 || args[0].quoted || args[0].text.empty())
                return usage("LATITUDE,LONGITUDE in degrees, or fail");
            command.text = args[0].text;
            return std::nullopt;
        }
        if (command.name == "push") {
            if (args.size() != 1 || !args[0].quoted)
                return usage("the notification's payload as JSON in quotes");
            command.text = args[0].text;
            return std::nullopt;
        }
        if (command.name == "token") {
            const std::string& hex = args.size() == 1 ? args[0].text : std::string();
            bool valid = !hex.empty() && hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
            if (args.size() != 1 || args[0].quoted || !valid)
                return usage("the device token in hexadecimal digits, two a byte");
            command.text = hex;
            return std::nullopt;
        }
        if (command.name == "dump" || command.name == "analytics" || command.name == "opened") {
            if (!args.empty())
                return usage("nothing");
            return std::nullopt;
        }
        if (command.name == "expect" || command.name == "absent") {
            if (args.size() != 1 || args[0].text.empty())
                return usage("one text; put a text with spaces in quotes");
            command.text = args[0].text;
            return std::nullopt;
        }
        return "unknown command " + quote(command.name) + " (the commands: " + ScriptRunner::commandNames() + ")";
    }

    // A part of the screen shows a drawing when at least this share of its samples is not white: a
    // page that was never drawn, or a screen still waiting for its answer, is white there.
    constexpr double drawnShareWanted = 0.05;

    // The share of samples, one every 4 points, of a part of the screen (in points) that have a
    // colour channel below the level.
    double drawnShare(const Image& picture, const Rect& part, double level)
    {
        double width = Screen::mainScreen().size().width;
        double scale = width > 0 ? picture.pixelWidth() / width : 1;
        int samples = 0;
        int differing = 0;
        for (double x = part.x(); x < part.maxX(); x += 4) {
            for (double y = part.y(); y < part.maxY(); y += 4) {
                int px = static_cast<int>(x * scale);
                int py = static_cast<int>(y * scale);
                if (px < 0 || py < 0 || px >= picture.pixelWidth() || py >= picture.pixelHeight())
                    continue;
                auto colour = picture.pixelColor(px, py);
                ++samples;
                differing += colour.red < level || colour.green < level || colour.blue < level;
            }
        }
        return samples ? static_cast<double>(differing) / samples : 0;
    }

    // Whether a view in the tree that is in sight shows a text containing the wanted one.
    bool showsTextInSight(const View& view, const std::string& text)
    {
        if (view.isHidden() || view.alpha() < 0.01)
            return false;
        if (view.visibleText().find(text) != std::string::npos && !HeadlessHost::visibleRect(view).isEmpty())
            return true;
        for (auto& subview : view.subviews()) {
            if (showsTextInSight(*subview, text))
                return true;
        }
        return false;
    }

    // Whether a scroll view in the tree shows its indicators, which linger a while after its
    // content has stopped.
    bool showsScrollIndicators(const View& view)
    {
        if (view.isHidden())
            return false;
        auto* scroll = dynamic_cast<const ScrollView*>(&view);
        if (scroll && scroll->areIndicatorsShown() && (scroll->showsVerticalScrollIndicator() || scroll->showsHorizontalScrollIndicator())
            && !HeadlessHost::visibleRect(view).isEmpty())
            return true;
        for (auto& subview : view.subviews()) {
            if (showsScrollIndicators(*subview))
                return true;
        }
        return false;
    }

    // Whether something on the screen still moves or fades: an animation runs, or a scroll
    // view's indicators still show after its scroll.
    bool screenMoves()
    {
        if (Animator::shared().hasRunningAnimations())
            return true;
        for (auto* window : WindowStack::visibleWindows()) {
            if (showsScrollIndicators(*window))
                return true;
        }
        return false;
    }

    // How many texts a failed look at the screen lists: enough to tell which screen was up, short
    // enough to read in a test's output.
    constexpr size_t textsInSightListed = 40;

    // Adds the texts of the views of the tree that are in sight, in the tree's order (the order of
    // dump), until the list holds textsInSightListed. A view that shows its parent's text (a
    // button's title label) adds nothing of its own.
    void collectTextsInSight(const View& view, std::vector<std::string>& texts, const std::string& parentText = {})
    {
        if (texts.size() >= textsInSightListed || view.isHidden() || view.alpha() < 0.01)
            return;
        std::string text = view.visibleText();
        if (!text.empty() && text != parentText && !HeadlessHost::visibleRect(view).isEmpty())
            texts.push_back(text);
        for (auto& subview : view.subviews())
            collectTextsInSight(*subview, texts, text);
    }

    // What a failed look at the screen saw: the texts in sight, back window first, quoted; "no text
    // in sight" for a screen without any.
    std::string describeTextsInSight()
    {
        std::vector<std::string> texts;
        for (auto* window : WindowStack::visibleWindows())
            collectTextsInSight(*window, texts);
        if (texts.empty())
            return "no text in sight";
        std::string list = "in sight:";
        // Appended piece by piece: " " + a temporary inserts at its front, where g++ 12 at -O3
        // reports an overlapping copy that its inlining makes up (-Wrestrict).
        for (auto& text : texts)
            list.append(" ").append(quote(text));
        if (texts.size() >= textsInSightListed)
            list += " ...";
        return list;
    }

    // Lets time pass in small steps until the condition holds, so that a walk against a real server
    // waits only as long as the answer takes; false when it did not hold within the seconds. On a
    // virtual clock the steps take no real time, while a real server's answer does: once the
    // virtual seconds are spent, the wait goes on in real time for as many seconds.
    bool waitUntil(ScriptHost& host, const std::function<bool()>& condition, double seconds)
    {
        constexpr double step = 0.1;
        double waited = 0;
        auto started = std::chrono::steady_clock::now();
        bool virtualClock = Clock::current().isVirtual();
        while (!condition()) {
            if (waited < seconds) {
                host.wait(step);
                waited += step;
                continue;
            }
            double realWaited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (!virtualClock || realWaited >= seconds)
                return false;
            RunLoop::main().runUntil(condition, std::min(step, seconds - realWaited));
        }
        return true;
    }

    // A gesture waits, as a person does, while the window it would touch takes no touches (a screen
    // slides or fades in or out, and a touch meanwhile goes nowhere), at most this many seconds of
    // the host's clock; a window that still takes none by then fails the step.
    constexpr double touchWaitLimit = 5;

    // The frontmost visible window that takes no touches now; null when every one takes them.
    Window* frontmostWindowIgnoringTouches()
    {
        auto windows = WindowStack::visibleWindows();
        auto it = std::find_if(windows.rbegin(), windows.rend(), [](Window* window) { return window->isIgnoringTouches(); });
        return it == windows.rend() ? nullptr : *it;
    }

    // The window a touch at the screen point reaches; when none has a view there, the frontmost one
    // that takes no touches, whose next screen may still be sliding towards the point.
    Window* windowToTouchAt(const Point& point)
    {
        Point local;
        auto* window = WindowStack::windowAt(point, local);
        return window ? window : frontmostWindowIgnoringTouches();
    }

    // Lets time pass in small steps while the window that WINDOW_TO_TOUCH names takes no touches;
    // false when it still takes none after touchWaitLimit seconds. Asked afresh at each step, since
    // what a gesture would touch moves as the screen slides. A window that takes touches costs no wait.
    bool waitForTouches(ScriptHost& host, const std::function<Window*()>& windowToTouch)
    {
        constexpr double step = 0.05;
        double waited = 0;
        for (;;) {
            // A slide whose time is up ends here rather than at the next timer, as it would for a touch.
            Animator::shared().sample();
            auto* window = windowToTouch();
            if (!window || !window->isIgnoringTouches())
                return true;
            if (waited >= touchWaitLimit)
                return false;
            host.wait(step);
            waited += step;
        }
    }

    // Whether a view of a visible window is in sight and shows a text containing the wanted one.
    bool textInSight(const std::string& text)
    {
        for (auto* window : WindowStack::visibleWindows()) {
            if (showsTextInSight(*window, text))
                return true;
        }
        return false;
    }

    // The script's lines as commands, or the first bad line's number and message.
    std::variant<std::vector<Command>, std::pair<size_t, std::string>> parse(std::string_view script)
    {
        // A byte-order mark that some editors put first is not part of the first command.
        if (script.starts_with("\xEF\xBB\xBF"))
            script.remove_prefix(3);
        std::vector<Command> commands;
        size_t lineNumber = 0;
        size_t position = 0;
        while (position <= script.size()) {
            size_t end = script.find('\n', position);
            if (end == std::string_view::npos)
                end = script.size();
            std::string_view line = script.substr(position, end - position);
            position = end + 1;
            ++lineNumber;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!TextEncoding::isValidUTF8(line))
                return std::make_pair(lineNumber, std::string("the line is not valid UTF-8 text"));
            if (std::any_of(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f; }))
                return std::make_pair(lineNumber, std::string("the line holds a control character; write it as an escape in a quoted text"));
            auto tokens = tokenize(line);
            if (auto* error = std::get_if<std::string>(&tokens))
                return std::make_pair(lineNumber, *error);
            auto& words = std::get<std::vector<Token>>(tokens);
            if (words.empty())
                continue;
            if (words[0].quoted)
                return std::make_pair(lineNumber, std::string("a line starts with a command, not a quoted text"));
            Command command;
            command.line = lineNumber;
            command.name = words[0].text;
            command.arguments.assign(words.begin() + 1, words.end());
            if (auto error = validate(command))
                return std::make_pair(lineNumber, *error);
            commands.push_back(std::move(command));
        }
        return commands;
    }

    double processorSeconds()
    {
        timespec now {};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }

    // Hands the time of one command to the handler when it goes out of scope.
    class StepTimer {
    public:
        StepTimer(const std::function<void(const ScriptRunner::StepTime&)>& handler, size_t line, const std::string& command)
            : m_handler(handler)
            , m_line(line)
            , m_command(command)
        {
            if (!m_handler)
                return;
            m_started = std::chrono::steady_clock::now();
            m_processorStarted = processorSeconds();
        }

        ~StepTimer()
        {
            if (!m_handler)
                return;
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
            m_handler({ m_line, m_command, seconds, processorSeconds() - m_processorStarted });
        }

        StepTimer(const StepTimer&) = delete;
        StepTimer& operator=(const StepTimer&) = delete;

    private:
        const std::function<void(const ScriptRunner::StepTime&)>& m_handler;
        size_t m_line;
        const std::string& m_command;
        std::chrono::steady_clock::time_point m_started;
        double m_processorStarted { 0 };
    };

} // namespace

ScriptRunner::ScriptRunner(ScriptHost& host)
    : m_host(host)
{
}

std::string ScriptRunner::commandSummary()
{
    return "  tap \"登录\" | tap X Y      touch the view showing the text, or a screen point\n"
           "                            (tap, longpress, drag, swipe and fill first wait, at most 5 seconds,\n"
           "                            while the window they touch takes no touches during a slide or fade)\n"
           "  longpress X Y [S]         press and hold for S seconds (1 when left out)\n"
           "  drag X1 Y1 X2 Y2          move a finger from the first point to the second\n"
           "  swipe X1 Y1 X2 Y2         a quick drag\n"
           "  fill N \"text\"             replace the text of the Nth visible text field (from 0)\n"
           "  type \"text\"               type into the field that has the keyboard focus\n"
           "  key return|delete         press the keyboard's return or delete key\n"
           "  keyboard show [H]|hide    raise the keyboard (H points high) or lower it\n"
           "  wait S                    let S seconds pass on the program's clock\n"
           "  waitfor \"text\" [S]        let time pass until the text is in sight (at most S, 10 by default)\n"
           "  waitgone \"text\" [S]       let time pass until no view in sight shows the text (at most S, 10 by default)\n"
           "  waitstill [S]             let time pass until no slide, fade or scroll has moved, nor a scroll's\n"
           "                            indicators shown, for a fifth of a second (at most S, 10 by default)\n"
           "  waitdrawn X Y W H [S [L]] let time pass until that part of the screen (in points) shows a drawing:\n"
           "                            one sample in twenty with a colour channel below L (0.9 by default:\n"
           "                            not white; 0.7 waits for ink over a light grey backdrop) (at most S,\n"
           "                            10 by default)\n"
           "  expect \"text\"             fail unless a view in sight shows the text\n"
           "  absent \"text\"             fail when a view in sight shows the text\n"
           "  snapshot FILE.png         write the screen as a PNG picture\n"
           "  dump                      write the view tree\n"
           "  analytics                 write the analytics events recorded so far\n"
           "  opened                    write the addresses handed to other applications so far\n"
           "  app active|inactive|background|terminate   move the application to that state\n"
           "  location LAT,LON|fail     move the device there (GPS degrees), or make it find no position\n"
           "  push \"{...}\"               deliver a remote notification with the JSON payload\n"
           "  token HEX                 deliver the push service's device token\n"
           "  # ...                     a comment\n";
}

// The commands of the summary, in its order, separated by ", ": a line of the summary that names a
// command starts with two spaces and the command, so that the list never leaves one out.
std::string ScriptRunner::commandNames()
{
    std::string names;
    std::istringstream lines(commandSummary());
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ' || line[2] == '#')
            continue;
        std::string name = line.substr(2, line.find(' ', 2) - 2);
        if ((", " + names + ",").find(", " + name + ",") == std::string::npos)
            names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

ScriptRunner::Result ScriptRunner::runFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    if (file)
        contents << file.rdbuf();
    if (!file || file.bad()) {
        Result result;
        result.succeeded = false;
        result.error = path.string() + ": the script cannot be read";
        return result;
    }
    return run(contents.str(), path.filename().string());
}

ScriptRunner::Result ScriptRunner::run(std::string_view script, const std::string& sourceName)
{
    Result result;
    auto fail = [&](size_t line, const std::string& message) {
        result.succeeded = false;
        result.line = line;
        result.error = (sourceName.empty() ? "line " + std::to_string(line) : sourceName + ":" + std::to_string(line)) + ": " + message;
        return result;
    };

    // A command that looked at the screen and did not find what it wanted says what was there
    // instead, and leaves a picture of it in the snapshots' folder, so that a walk that failed on
    // a busy machine can be understood afterwards.
    auto failLooking = [&](size_t line, const std::string& message) {
        std::string error = message + "; " + describeTextsInSight();
        if (!m_baseDirectory.empty()) {
            auto picture = m_baseDirectory / ("failed-" + std::to_string(line) + ".png");
            if (m_host.writeSnapshot(picture))
                error += "; the screen is in " + picture.string();
            else
                error += "; cannot write " + quote(picture.string());
        }
        return fail(line, error);
    };

    auto parsed = parse(script);
    if (auto* error = std::get_if<std::pair<size_t, std::string>>(&parsed))
        return fail(error->first, error->second);

    for (auto& command : std::get<std::vector<Command>>(parsed)) {
        // Reports the command's time however it ends, a failure's return included.
        StepTimer stepTimer(m_stepTimeHandler, command.line, command.name);
        const auto& n = command.numbers;
        const std::string& name = command.name;
        if (name == "tap" || name == "longpress" || name == "drag" || name == "swipe" || name == "fill") {
            std::function<Window*()> windowToTouch;
            if (name == "tap" && n.empty()) {
                windowToTouch = [&] {
                    auto target = HeadlessHost::findText(command.text);
                    return target ? windowToTouchAt(target->point) : frontmostWindowIgnoringTouches();
                };
            } else if (name == "fill") {
                windowToTouch = [&] {
                    auto fields = HeadlessHost::visibleTextFields();
                    size_t index = static_cast<size_t>(n[0]);
                    return index < fields.size() ? windowToTouchAt(fields[index].point) : frontmostWindowIgnoringTouches();
                };
            } else {
                windowToTouch = [&] { return windowToTouchAt({ n[0], n[1] }); };
            }
            if (!waitForTouches(m_host, windowToTouch))
                return failLooking(command.line, name + ": the window took no touches for " + formatNumber(touchWaitLimit) + " seconds: a screen was still sliding or fading in or out");
        }
        if (name == "tap") {
            if (n.empty()) {
                auto target = HeadlessHost::findText(command.text);
                if (!target) {
                    bool shown = false;
                    for (auto* window : WindowStack::visibleWindows())
                        shown = shown || !window->findViewsWithText(command.text).empty();
                    if (shown)
                        return failLooking(command.line, "tap: " + quote(command.text) + " is shown, but other views cover it or it takes no touches");
                    return failLooking(command.line, "tap: no visible view shows " + quote(command.text));
                }
                m_host.tap(target->point);
            } else if (!m_host.tap({ n[0], n[1] })) {
                return failLooking(command.line, "tap: nothing takes touches at " + formatNumber(n[0]) + " " + formatNumber(n[1]));
            }
        } else if (name == "longpress") {
            if (!m_host.longPress({ n[0], n[1] }, n.size() > 2 ? n[2] : 1.0))
                return failLooking(command.line, "longpress: nothing takes touches at " + formatNumber(n[0]) + " " + formatNumber(n[1]));
        } else if (name == "drag" || name == "swipe") {
            bool taken = name == "drag" ? m_host.drag({ n[0], n[1] }, { n[2], n[3] }, 0.3, 10) : m_host.swipe({ n[0], n[1] }, { n[2], n[3] });
            if (!taken)
                return failLooking(command.line, name + ": nothing takes touches at " + formatNumber(n[0]) + " " + formatNumber(n[1]));
        } else if (name == "fill") {
            size_t index = static_cast<size_t>(n[0]);
            auto fields = HeadlessHost::visibleTextFields();
            if (index >= fields.size())
                return failLooking(command.line, "fill: there is no text field " + std::to_string(index) + "; " + std::to_string(fields.size()) + (fields.size() == 1 ? " is" : " are") + " visible");
            auto field = std::static_pointer_cast<TextField>(fields[index].view);
            m_host.tap(fields[index].point);
            if (!field->isFirstResponder()) {
                Point at = fields[index].point;
                Point local;
                auto* window = WindowStack::windowAt(at, local);
                auto hit = window ? window->hitTest(local) : nullptr;
                std::string where = formatNumber(at.x) + " " + formatNumber(at.y);
                if (hit && hit.get() != field.get() && !hit->isDescendantOfView(field.get()))
                    return failLooking(command.line, "fill: text field " + std::to_string(index) + " is covered at " + where + " by a " + hit->className());
                return failLooking(command.line, "fill: text field " + std::to_string(index) + " did not take the keyboard focus");
            }
            if (!field->replaceRange({ 0, TextEncoding::utf16Length(field->text()) }, command.text))
                return failLooking(command.line, "fill: text field " + std::to_string(index) + " refused the text " + quote(command.text));
            m_host.runUntilIdle();
        } else if (name == "type") {
            if (!m_host.typeText(command.text))
                return failLooking(command.line, "type: no text field has the keyboard focus");
        } else if (name == "key") {
            bool taken = command.text == "return" ? m_host.pressReturn() : m_host.pressDelete();
            if (!taken)
                return failLooking(command.line, "key: no text field has the keyboard focus");
        } else if (name == "keyboard") {
            if (command.text == "hide")
                m_host.hideKeyboard();
            else
                m_host.showKeyboard(n.empty() ? std::nullopt : std::optional<double>(n[0]));
        } else if (name == "wait") {
            m_host.wait(n[0]);
        } else if (name == "snapshot") {
            std::filesystem::path path(command.text);
            if (path.is_relative() && !m_baseDirectory.empty())
                path = m_baseDirectory / path;
            if (!m_host.writeSnapshot(path))
                return fail(command.line, "snapshot: cannot write " + quote(path.string()));
        } else if (name == "expect") {
            if (!textInSight(command.text))
                return failLooking(command.line, "expect: no visible view shows " + quote(command.text));
        } else if (name == "absent") {
            if (textInSight(command.text))
                return failLooking(command.line, "absent: a visible view shows " + quote(command.text));
        } else if (name == "waitfor") {
            if (!waitUntil(m_host, [&] { return textInSight(command.text); }, n[0]))
                return failLooking(command.line, "waitfor: no visible view showed " + quote(command.text) + " within " + formatNumber(n[0]) + " seconds");
        } else if (name == "waitgone") {
            if (!waitUntil(m_host, [&] { return !textInSight(command.text); }, n[0]))
                return failLooking(command.line, "waitgone: a visible view still showed " + quote(command.text) + " after " + formatNumber(n[0]) + " seconds");
        } else if (name == "waitstill") {
            // A tap often starts its slide from a task posted after it, so the screen counts as
            // still only once nothing has moved for a while, not at the first look.
            // Counted in whole steps: four steps of a twentieth of a second make the fifth.
            constexpr double step = 0.05;
            constexpr int stepsStill = 4;
            double waited = 0;
            int still = 0;
            while (still < stepsStill) {
                if (waited >= n[0])
                    return failLooking(command.line, "waitstill: views were still moving after " + formatNumber(n[0]) + " seconds");
                m_host.wait(step);
                waited += step;
                still = screenMoves() ? 0 : still + 1;
            }
        } else if (name == "waitdrawn") {
            // Each look at the screen draws it (the pages' pictures included), so the steps are
            // longer than those of waitfor.
            constexpr double step = 0.2;
            Rect part(n[0], n[1], n[2], n[3]);
            double waited = 0;
            while (drawnShare(m_host.snapshot(), part, n[5]) < drawnShareWanted) {
                if (waited >= n[4])
                    return failLooking(command.line, "waitdrawn: nothing was drawn in " + formatNumber(n[0]) + " " + formatNumber(n[1]) + " " + formatNumber(n[2]) + " " + formatNumber(n[3]) + " within " + formatNumber(n[4]) + " seconds");
                m_host.wait(step);
                waited += step;
            }
        } else if (name == "app") {
            auto& application = ApplicationState::shared();
            if (command.text == "terminate")
                application.terminate();
            else
                application.moveTo(command.text == "active" ? ApplicationState::State::Active : command.text == "inactive" ? ApplicationState::State::Inactive
                                                                                                                           : ApplicationState::State::Background);
            m_host.runUntilIdle();
        } else if (name == "location") {
            std::string error;
            if (!LocationDevice::shared().applySetting(command.text, &error))
                return fail(command.line, "location: " + error);
            m_host.runUntilIdle();
        } else if (name == "push") {
            std::string error;
            if (!PushRegistration::shared().deliverRemoteNotificationJSON(command.text, &error))
                return fail(command.line, "push: " + error);
            m_host.runUntilIdle();
        } else if (name == "token") {
            std::vector<uint8_t> token;
            for (size_t i = 0; i + 1 < command.text.size(); i += 2) {
                uint8_t byte = 0;
                std::from_chars(command.text.data() + i, command.text.data() + i + 2, byte, 16);
                token.push_back(byte);
            }
            PushRegistration::shared().deliverDeviceToken(token);
            m_host.runUntilIdle();
        } else if (name == "dump") {
            std::string tree = HeadlessHost::dump();
            result.output += tree;
            if (m_outputHandler)
                m_outputHandler(tree);
        } else if (name == "analytics") {
            std::string events;
            for (auto& record : Analytics::shared().records()) {
                if (record.kind == Analytics::Record::Kind::Event)
                    events += "event " + record.name + " " + record.attributes.toJSON() + "\n";
            }
            result.output += events;
            if (m_outputHandler)
                m_outputHandler(events);
        } else if (name == "opened") {
            std::string opened;
            for (auto& url : URLOpener::shared().openedURLs())
                opened += "opened " + url + "\n";
            result.output += opened;
            if (m_outputHandler)
                m_outputHandler(opened);
        }
    }
    return result;
}

} // namespace qx
