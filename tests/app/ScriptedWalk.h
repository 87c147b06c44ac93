#pragma once

// What every scripted walk sets up before it starts the program and looks at afterwards: a fresh
// folder in the build tree, the script made of the source tree's step files, the program's command
// line, and the check that a snapshot shows a drawn page.

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "tests/JoinedText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace walktest {

// The source tree's tests/ folder, which ctest names through QX_SOURCE_DIR.
inline std::filesystem::path testsFolder()
{
    const char* source = std::getenv("QX_SOURCE_DIR");
    return std::filesystem::path(source ? source : "") / "tests";
}

// The steps that get past the launch guide, log on as the user that "{user}" names and get past the
// first page's guide, with which most walks start (relative to the source tree's tests/, as
// writeScript takes its parts).
inline constexpr const char* logOnSteps = "app/walks/logon.txt";

// Makes walks/NAME in the working folder afresh. What the walk writes (its snapshots, the program's
// documents) stays there to be looked at after the test.
inline std::filesystem::path freshFolder(const std::string& name)
{
    std::filesystem::path folder = std::filesystem::current_path() / "walks" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Writes SCRIPT in FOLDER: the step files PARTS (relative to the source tree's tests/) one after the
// other, typically the log-on steps and then the walk's own. Each placeholder of PLACEHOLDERS in
// the steps ("{port}", say) is replaced by its value; "{user}" is the demonstration user unless
// PLACEHOLDERS names another.
inline ::testing::AssertionResult writeScript(const std::filesystem::path& folder, const std::vector<std::string>& parts,
    const std::string& script = "walk.txt", std::map<std::string, std::string> placeholders = {})
{
    placeholders.emplace("{user}", devserver::DevServer::demoUser);
    std::string steps;
    for (auto& part : parts) {
        auto text = qx::FileSystem::read((testsFolder() / part).string());
        if (!text)
            return ::testing::AssertionFailure() << "cannot read " << (testsFolder() / part);
        steps += *text;
    }
    for (auto& [placeholder, value] : placeholders) {
        for (size_t at = steps.find(placeholder); at != std::string::npos; at = steps.find(placeholder, at + value.size()))
            steps.replace(at, placeholder.size(), value);
    }
    if (!qx::FileSystem::writeAtomically((folder / script).string(), steps))
        return ::testing::AssertionFailure() << "cannot write " << (folder / script);
    return ::testing::AssertionSuccess();
}

// How the program runs a walk besides the server's address and the script.
struct Run {
    // Further arguments of the program, quoted where they need it ("--real-clock --album album").
    std::string arguments;
    std::string script { "walk.txt" };
    std::string documents { "Documents" };
    // The xvfb-run program to draw web pages under; empty: the program runs headless.
    std::string xvfbRun;
    // A walk ends the program from its script, and what it checks is the screens and the server;
    // a walk that checks the program's own teardown asks for its leaks.
    bool reportLeaks { false };
};

// The least deadline, in real seconds, of a waitfor or waitgone step of a walk on the real clock: a
// walk's steps take several times longer on a busy or slower machine than on the one they were
// written on, and a deadline only bounds how long a failing walk takes.
inline constexpr int realClockWaitSeconds = 60;

// Gives each waitfor and waitgone step of the script at least realClockWaitSeconds (the steps'
// own deadline when larger; ten seconds when they give none).
inline bool lengthenRealClockWaits(const std::filesystem::path& file)
{
    auto text = qx::FileSystem::read(file.string());
    if (!text)
        return false;
    std::istringstream lines(*text);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        size_t start = line.find_first_not_of(" \t");
        bool wait = start != std::string::npos && (line.compare(start, 8, "waitfor ") == 0 || line.compare(start, 9, "waitgone ") == 0);
        size_t close = wait ? line.rfind('"') : std::string::npos;
        if (close != std::string::npos && close > line.find('"')) {
            std::string rest = line.substr(close + 1);
            size_t digits = rest.find_first_not_of(" \t");
            double seconds = 10;
            if (digits != std::string::npos) {
                try {
                    seconds = std::stod(rest.substr(digits));
                } catch (...) {
                }
            }
            if (seconds < realClockWaitSeconds)
                line = line.substr(0, close + 1) + " " + std::to_string(realClockWaitSeconds);
        }
        out += line + "\n";
    }
    return qx::FileSystem::writeAtomically(file.string(), out);
}

// Starts qxbpm in FOLDER on the walk's script against the server at SERVER_URL and waits for its end.
// A walk on the real clock (the desktop window's too) has its waits lengthened (lengthenRealClockWaits).
inline RunResult runProgram(const std::filesystem::path& folder, const std::string& serverUrl, const Run& run = {})
{
    if (run.arguments.find("--real-clock") != std::string::npos || run.arguments.find("--webkit") != std::string::npos
        || run.arguments.find("--window") != std::string::npos)
        lengthenRealClockWaits(folder / run.script);
    std::string program = testtext::joinedText("'", QXBPM_PROGRAM, "'");
    if (!run.xvfbRun.empty())
        program = "'" + run.xvfbRun + "' -a " + program;
    return runCommand("cd '" + folder.string() + "' && " + (run.reportLeaks ? "" : "ASAN_OPTIONS=detect_leaks=0 ") + program + " --documents "
        + run.documents + " --server " + serverUrl + (run.arguments.empty() ? "" : " " + run.arguments) + " --script " + run.script);
}

// The share of samples, one every 4 points, of a part of a snapshot (in points of a screen
// SCREEN_WIDTH points wide) that are not white: a page that was never drawn is white there.
inline double drawnShare(const qx::Image& picture, const qx::Rect& part, double screenWidth = 320)
{
    double scale = picture.pixelWidth() / screenWidth;
    int samples = 0;
    int differing = 0;
    for (double x = part.x(); x < part.maxX(); x += 4) {
        for (double y = part.y(); y < part.maxY(); y += 4) {
            auto colour = picture.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
            ++samples;
            differing += colour.red < 0.9 || colour.green < 0.9 || colour.blue < 0.9;
        }
    }
    return samples ? static_cast<double>(differing) / samples : 0;
}

// Whether the snapshot file shows a drawing in the part (in points): more than MINIMUM of its
// samples are not white.
inline ::testing::AssertionResult showsDrawing(const std::filesystem::path& snapshot, const qx::Rect& part, double minimum = 0.02,
    double screenWidth = 320)
{
    auto picture = qx::Image::fromFile(snapshot);
    if (picture.isNull())
        return ::testing::AssertionFailure() << "cannot read " << snapshot;
    double share = drawnShare(picture, part, screenWidth);
    if (share <= minimum)
        return ::testing::AssertionFailure() << snapshot.filename() << " shows nothing drawn there (" << share << " of the samples)";
    return ::testing::AssertionSuccess();
}

} // namespace walktest
