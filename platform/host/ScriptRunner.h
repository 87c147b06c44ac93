#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qx {

class ScriptHost;

// Walks a screen as a person would, from a script of one command a line:
//
//   tap "登录"            the frontmost visible view showing that text, touched at its centre
//   tap 160 300           a touch at a screen point
//   longpress 160 300 [S] a press held for S seconds (1 when left out)
//   drag 160 400 160 100  a finger moved from the first point to the second, with the moves between
//   swipe 300 200 20 200  a quick drag
//   fill 0 "text"         taps the first visible text field (counted from 0 in reading order) and
//                         replaces its text as typing would
//   type "text"           typed into the field that has the keyboard focus
//   key return|delete     the keyboard's return or delete key
//   keyboard show [H]     the keyboard raised (at H points high) or lowered
//   keyboard hide
//   wait 2.5              time passing on the host's clock
//   snapshot out.png      the screen written as PNG
//   dump                  the view tree written to the output
//   analytics             the analytics events recorded so far written to the output, one a line:
//                         event NAME {"attribute":"value",...}
//   opened                the addresses handed to other applications so far (a call, a text
//                         message, a mail, a web page) written to the output, one a line: opened URL
//   app background        the application moved to active, inactive or background, or terminated
//   location 31.23,121.47 the device moved to that position (GPS degrees); "location fail" makes
//                         it find none
//   push "{...}"          a remote notification arriving with the JSON payload
//   token 0aff0102        the push service's device token arriving, in hexadecimal
//   expect "已登录"        fails unless a view in sight shows a text containing this one
//   absent "登录"          fails when a view in sight shows a text containing this one
//   waitfor "工作" [S]     lets time pass until a view in sight shows a text containing this one;
//                         fails when none does within S seconds (10 when left out)
//   waitgone "加载中" [S]    lets time pass until no view in sight shows a text containing this
//                         one; fails when one still does after S seconds (10 when left out)
//   waitstill [S]         lets time pass until no view has moved (a slide, a fade, a scroll's
//                         glide) and no scroll view has shown its indicators, which linger after
//                         a scroll, for a fifth of a second; fails when views still move after S
//                         seconds (10 when left out)
//   waitdrawn 20 140 280 380 [S]  lets time pass until that part of the screen (x, y, width and
//                         height in points) shows a drawing: one sample in twenty is not white, as
//                         a page that has drawn, and not one still loading, shows it; fails when
//                         it does not within S seconds (10 when left out)
//
// While a screen slides or fades in or out its window takes no touches, and a touch then goes
// nowhere. So each command that touches a window (tap, longpress, drag, swipe, fill) first lets time
// pass, as a person would wait, until the window it would touch takes touches again, at most 5
// seconds of the host's clock; a window that still takes none fails the command. A still screen
// costs no wait.
//
// Texts are written in double quotes, with \" \\ \n \t \r and \uXXXX escapes; a file name or a
// text of one word may go without them. A '#' outside quotes starts a comment. The whole script is
// read before anything runs, so a script with a bad line does nothing; a command that cannot be
// carried out (a tap that finds nothing) stops the script there. Either way the error names the line.
// A command that looked at the screen and failed (a gesture, expect, absent, and the waits) also
// lists the texts in sight then, the first 40 in the order of dump, and, when the runner has a base
// directory, writes a picture of the screen there as failed-LINE.png.
class ScriptRunner {
public:
    struct Result {
        bool succeeded { true };
        // The line of the error, from 1; 0 without an error.
        size_t line { 0 };
        std::string error;
        // What dump commands wrote, in order.
        std::string output;
    };

    // The walk runs in the headless host, or in the desktop window (WindowScriptHost).
    explicit ScriptRunner(ScriptHost&);

    // The commands a script may use, one a line with what each does, for a program's help text.
    static std::string commandSummary();
    // The names of those commands, separated by ", ", as an unknown command's error lists them.
    static std::string commandNames();

    // Relative snapshot names are taken from this folder; the current folder when not set. A failed
    // look at the screen leaves its picture here, and nowhere when not set.
    void setBaseDirectory(std::filesystem::path directory) { m_baseDirectory = std::move(directory); }
    // Called with each dump's text as it is made, besides collecting it in the result.
    void setOutputHandler(std::function<void(const std::string&)> handler) { m_outputHandler = std::move(handler); }

    // What one command took: the wall time and the processor time of the whole program (every
    // thread) from its start to its end, for finding where a walk spends its time.
    struct StepTime {
        size_t line { 0 };
        std::string command;
        double seconds { 0 };
        double processorSeconds { 0 };
    };
    // Called after each command that ran, failed ones included.
    void setStepTimeHandler(std::function<void(const StepTime&)> handler) { m_stepTimeHandler = std::move(handler); }

    // Errors read "line N: what went wrong", or "NAME:N: what went wrong" when a source name is
    // given (a script file's name).
    Result run(std::string_view script, const std::string& sourceName = {});
    // Reads the script from a file, whose name then heads the errors.
    Result runFile(const std::filesystem::path&);

private:
    ScriptHost& m_host;
    std::filesystem::path m_baseDirectory;
    std::function<void(const std::string&)> m_outputHandler;
    std::function<void(const StepTime&)> m_stepTimeHandler;
};

} // namespace qx
