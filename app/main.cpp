#include "app/QXBPMAppDelegate.h"
#include "home/QXMyJobsViewController.h"
#include "logon/QXLogonViewController.h"
#include "platform/base/FileSystem.h"
#include "platform/base/UnicodeServices.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/FontConfiguration.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/ScriptRunner.h"
#include "platform/host/WindowScriptHost.h"
#include "platform/maps/LocationDevice.h"
#include "platform/maps/MapsDevelopmentEnvironment.h"
#include "platform/media/CameraDevice.h"
#include "platform/media/PcmStream.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/services/Analytics.h"
#include "platform/services/ApplicationState.h"
#include "platform/services/PushRegistration.h"
#include "platform/web/WebKitWebEngine.h"

#if QX_HAVE_GTK_HOST
#include "platform/host/GtkHost.h"
#endif

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <time.h>

using namespace qx;

namespace {

volatile std::sig_atomic_t s_stopRequested = 0;

void requestStop(int)
{
    s_stopRequested = 1;
}

struct Arguments {
    std::string documents;
    std::string script;
    std::string server;
    // "LAT,LON" or "fail", as LocationDevice::applySetting reads it.
    std::string location;
    bool headless { false };
    // A script walks the screens in the desktop window rather than headless.
    bool window { false };
    bool realClock { false };
    // The time the device's clock reads at start, in seconds since 1970, when one was named.
    std::optional<double> clockStart;
    bool webkit { false };
    // The WAV file the microphone hears, when one was named.
    std::string microphone;
    // The screen in points for a headless run; empty keeps the default phone screen.
    Size screenSize;
    std::chrono::steady_clock::time_point started { std::chrono::steady_clock::now() };
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double processorSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string timesLine(size_t line, const std::string& command, double seconds, double processor)
{
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "\t%.3f\t%.3f\n", seconds, processor);
    return std::to_string(line) + "\t" + command + numbers;
}

void printUsage(std::ostream& out)
{
    out << "usage: qxbpm [--documents DIR] [--server URL] [--real-clock] [--headless] [--script FILE [--window]]\n"
           "             [--webkit] [--online-parameters FILE] [--head-images URL] [--camera PATH]\n"
           "             [--album DIR] [--location LAT,LON|fail] [--sound-server] [--microphone FILE.wav]\n"
           "             [--clock-start \"YYYY-MM-DD HH:MM:SS\"] [--screen WIDTHxHEIGHT]\n"
           "  --documents DIR  the Documents folder (default: Documents in the user's data folder);\n"
           "                   the user defaults, automatic log-on among them, are kept beside it in\n"
           "                   DIR.Library (Library beside a folder named Documents), so that a new\n"
           "                   folder starts afresh and leaves every other as it was\n"
           "  --server URL     the built-in default server a new user logs on to\n"
           "  --headless       run without a display; without a script the program waits until\n"
           "                   Ctrl+C or a termination signal ends it\n"
           "  --script FILE    run headless, walk the screens as FILE says, and exit: 0 when every\n"
           "                   line succeeded, 1 naming the first line that failed\n"
           "  --window         with --script: walk the screens in the desktop window instead, on the\n"
           "                   real clock: a tap is the mouse's click where a user's would land (a\n"
           "                   page standing in front takes it), a snapshot is what the window shows\n"
           "  --real-clock     headless runs of a script use a virtual clock, on which its waits take\n"
           "                   no real time; with this option they take real time, so that a real\n"
           "                   server's answers arrive while the script waits\n"
           "  --webkit         headless runs show web pages in WebKitGTK, off screen, and snapshots\n"
           "                   show the pages as drawn; needs a display (run under xvfb-run) and\n"
           "                   takes real time, as --real-clock does. Without it web pages only\n"
           "                   record what they are given\n"
           "  --online-parameters FILE  the analytics kit's online parameters, a JSON object\n"
           "  --head-images URL         where the first page fetches its head pictures\n"
           "  --camera PATH    the picture file, or folder of pictures, that the camera sees; the\n"
           "                   empty path: no camera. Without it the device has no camera\n"
           "  --album DIR      the folder of pictures that stands in for the photo album; camera\n"
           "                   shots are saved into it (default: DIR.Album beside the Documents\n"
           "                   folder DIR, Album beside a folder named Documents)\n"
           "  --sound-server   headless runs also record from and play through the desktop's sound\n"
           "                   server, as the window does (a walk without one shows what the user\n"
           "                   is told); a --microphone after it still names what is heard\n"
           "  --microphone FILE.wav  what the microphone hears when a voice message is recorded: the\n"
           "                   samples of the WAV file (16-bit PCM), then silence. Without it a\n"
           "                   window records from and plays through the desktop's sound server,\n"
           "                   and a headless run records silence and plays nowhere\n"
           "  --location LAT,LON  where the device is, in GPS degrees (the location permission is\n"
           "                   granted); --location fail: the device finds no position. The\n"
           "                   environment's QX_LOCATION_TRACK and QX_GAZETTEER files apply first\n"
           "  --clock-start T  headless runs: the device's clock reads T (local time) at start and\n"
           "                   runs on from there, so a walk sees the day of the demonstration data\n"
           "  --screen WxH     headless runs: the screen in points (default 320x568), so a walk can\n"
           "                   look at the screens on a wider phone, 375x667 or 414x736\n"
           "Relative paths (the script, its snapshots, the folders and files above) are taken from\n"
           "the folder qxbpm is started in.\n"
           "With QX_SCRIPT_STEP_TIMES=FILE in the environment, a script run writes FILE at its end: a\n"
           "line for the start-up and one for each command run, \"LINE COMMAND SECONDS PROCESSOR\"\n"
           "(wall time and the program's processor time in seconds), to find where a walk waits.\n"
           "\n"
           "Script commands, one a line (texts in double quotes):\n"
        << ScriptRunner::commandSummary();
}

// A local time written as YYYY-MM-DD HH:MM:SS and nothing else: a date without its time, text after
// it, a day the month does not have (which mktime would move into the next month) or an hour, minute
// or second out of range is none.
std::optional<std::time_t> readClockStart(const std::string& text)
{
    static constexpr std::string_view shape = "DDDD-DD-DD DD:DD:DD";
    if (text.size() != shape.size())
        return std::nullopt;
    for (size_t i = 0; i < shape.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(text[i]));
        if (shape[i] == 'D' ? !digit : text[i] != shape[i])
            return std::nullopt;
    }
    auto number = [&text](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
    std::tm local {};
    local.tm_year = number(0, 4) - 1900;
    local.tm_mon = number(5, 2) - 1;
    local.tm_mday = number(8, 2);
    local.tm_hour = number(11, 2);
    local.tm_min = number(14, 2);
    local.tm_sec = number(17, 2);
    if (local.tm_hour > 23 || local.tm_min > 59 || local.tm_sec > 59)
        return std::nullopt;
    std::tm written = local;
    local.tm_isdst = -1;
    std::time_t start = std::mktime(&local);
    if (start == std::time_t(-1) || local.tm_year != written.tm_year || local.tm_mon != written.tm_mon || local.tm_mday != written.tm_mday)
        return std::nullopt;
    return start;
}

bool parseArguments(int argc, char** argv, Arguments& arguments)
{
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::cerr << "qxbpm: " << argument << " needs a value\n";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (argument == "--documents") {
            if (!value(arguments.documents))
                return false;
        } else if (argument == "--server") {
            if (!value(arguments.server))
                return false;
            QXLogonViewController::setBuiltInDefaultServerAddress(arguments.server);
        } else if (argument == "--script") {
            if (!value(arguments.script))
                return false;
            arguments.headless = true;
        } else if (argument == "--online-parameters") {
            std::string path;
            if (!value(path))
                return false;
            Analytics::shared().setOnlineParametersPath(std::filesystem::absolute(path).string());
        } else if (argument == "--head-images") {
            std::string url;
            if (!value(url))
                return false;
            QXMyJobsViewController::setHeadImageBaseUrl(url);
        } else if (argument == "--camera") {
            std::string path;
            if (!value(path))
                return false;
            // The empty path takes the camera away, as a later --camera overrides an earlier one
            // (scripts/run gives the demonstration pictures first).
            if (path.empty()) {
                CameraDevice::shared().setSource({});
                continue;
            }
            if (!CameraDevice::shared().setSource(std::filesystem::absolute(path).string())) {
                std::cerr << "qxbpm: " << path << " is neither a picture file nor a folder\n";
                return false;
            }
            if (!CameraDevice::shared().hasSource()) {
                std::cerr << "qxbpm: " << path << " holds no picture file (PNG, JPEG, BMP or GIF)\n";
                return false;
            }
        } else if (argument == "--album") {
            std::string path;
            if (!value(path))
                return false;
            if (!PhotoAlbum::shared().setFolder(std::filesystem::absolute(path).string())) {
                std::cerr << "qxbpm: " << path << " is not a folder\n";
                return false;
            }
        } else if (argument == "--sound-server") {
            if (!AudioDevices::useSoundServer()) {
                std::cerr << "qxbpm: built without the sound server's client\n";
                return false;
            }
        } else if (argument == "--microphone") {
            std::string path;
            if (!value(path))
                return false;
            std::string error;
            if (!AudioDevices::useWavFileAsMicrophone(std::filesystem::absolute(path).string(), &error)) {
                std::cerr << "qxbpm: " << path << ": " << error << "\n";
                return false;
            }
            arguments.microphone = std::filesystem::absolute(path).string();
        } else if (argument == "--location") {
            std::string setting;
            if (!value(setting))
                return false;
            arguments.location = setting;
        } else if (argument == "--clock-start") {
            std::string text;
            if (!value(text))
                return false;
            auto start = readClockStart(text);
            if (!start) {
                std::cerr << "qxbpm: --clock-start needs a time as YYYY-MM-DD HH:MM:SS\n";
                return false;
            }
            arguments.clockStart = static_cast<double>(*start);
        } else if (argument == "--screen") {
            std::string text;
            if (!value(text))
                return false;
            double width = 0;
            double height = 0;
            char separator = 0;
            std::istringstream reader(text);
            reader >> width >> separator >> height;
            if (reader.fail() || !reader.eof() || separator != 'x' || width < 200 || height < 300 || width > 2000 || height > 3000) {
                std::cerr << "qxbpm: --screen needs a size in points as WIDTHxHEIGHT, such as 414x736\n";
                return false;
            }
            arguments.screenSize = Size(width, height);
        } else if (argument == "--real-clock")
            arguments.realClock = true;
        else if (argument == "--webkit")
            arguments.webkit = true;
        else if (argument == "--headless")
            arguments.headless = true;
        else if (argument == "--window")
            arguments.window = true;
        else if (argument == "--help" || argument == "-h") {
            printUsage(std::cout);
            std::exit(0);
        } else {
            std::cerr << "qxbpm: unknown option " << argument << "\n";
            printUsage(std::cerr);
            return false;
        }
    }
    if (arguments.window) {
        if (arguments.script.empty() || arguments.webkit) {
            std::cerr << "qxbpm: --window walks a --script in the desktop window, whose pages are WebKit's anyway\n";
            return false;
        }
        arguments.headless = false;
    }
    return true;
}

// The folder of the kind named (Library, Album) that belongs to a Documents folder, beside it: the
// plain name beside a folder named Documents, as in the user's data folder; otherwise the name after
// the Documents folder's own ("a.Library" beside "a"), so that folders side by side each have their
// own defaults, automatic log-on among them, and none starts from what another left.
std::filesystem::path besideDocuments(const std::filesystem::path& documents, const std::string& kind)
{
    std::string name = documents.filename().string();
    return documents.parent_path() / (name == "Documents" ? kind : name + "." + kind);
}

// The sandbox: Documents as given, or in the user's data folder, and its Library beside it.
bool prepareFolders(const Arguments& arguments)
{
    std::filesystem::path documents;
    if (!arguments.documents.empty())
        documents = std::filesystem::absolute(arguments.documents);
    else {
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        std::filesystem::path base = dataHome && *dataHome ? std::filesystem::path(dataHome)
                                                           : std::filesystem::path(home ? home : ".") / ".local" / "share";
        documents = base / "qxbpm" / "Documents";
    }
    documents = documents.lexically_normal();
    if (documents.has_filename() == false)
        documents = documents.parent_path();
    std::filesystem::path library = besideDocuments(documents, "Library");
    std::string error;
    if (!FileSystem::createDirectories(documents.string(), &error) || !FileSystem::createDirectories(library.string(), &error)) {
        std::cerr << "qxbpm: cannot create the folders: " << error << "\n";
        return false;
    }
    // Without --album the app keeps its own album beside Documents, where camera shots are saved.
    if (PhotoAlbum::shared().folder().empty()) {
        std::filesystem::path album = besideDocuments(documents, "Album");
        // Without one, a camera shot still reaches the upload through the app's caches.
        if (!FileSystem::createDirectories(album.string(), &error) || !PhotoAlbum::shared().setFolder(album.string()))
            std::cerr << "qxbpm: cannot create the album folder: " << error << "\n";
    }
    FileSystem::setDocumentsDirectory(documents.string());
    FileSystem::setLibraryDirectory(library.string());
    UserDefaults::resetStandardUserDefaults();
    return true;
}

Value launchOptions()
{
    Value options = Value::dictionary();
    Value notification = PushRegistration::shared().launchNotification();
    if (notification.isDictionary())
        options.set(QXBPMAppDelegate::launchOptionsRemoteNotificationKey, notification);
    return options;
}

// Walks the screens as the script says: 0 when every line succeeded, 1 naming the line that failed.
int runScript(ScriptHost& host, const Arguments& arguments)
{
    ScriptRunner runner(host);
    // The snapshots go to the current folder, and so does the picture of a failed step.
    runner.setBaseDirectory(std::filesystem::current_path());
    runner.setOutputHandler([](const std::string& text) { std::cout << text << std::flush; });
    const char* stepTimesFile = std::getenv("QX_SCRIPT_STEP_TIMES");
    std::string stepTimes;
    if (stepTimesFile && *stepTimesFile) {
        stepTimes = timesLine(0, "start", secondsSince(arguments.started), processorSeconds());
        runner.setStepTimeHandler([&](const ScriptRunner::StepTime& step) { stepTimes += timesLine(step.line, step.command, step.seconds, step.processorSeconds); });
    }
    auto result = runner.runFile(arguments.script);
    if (!stepTimes.empty() && !FileSystem::writeAtomically(stepTimesFile, stepTimes))
        std::cerr << "qxbpm: cannot write the step times to " << stepTimesFile << "\n";
    if (!result.succeeded) {
        std::cerr << "qxbpm: " << result.error << "\n";
        return 1;
    }
    return 0;
}

int runHeadless(const Arguments& arguments)
{
    if (arguments.webkit) {
        prepareFontConfiguration();
        if (!WebKitWebEngine::initializeToolkit()) {
            std::cerr << "qxbpm: --webkit needs the web engine's module and a display; run under xvfb-run\n";
            return 1;
        }
        WebKitWebEngine::setDrawsOffscreen(true);
        WebKitWebEngine::installAsDefaultEngine();
    }
    HeadlessHost::Options options;
    // A script walks the screens on a virtual clock, so its waits take no real time; a headless
    // run without one lives in real time, and so do pages, which load in the web process.
    options.virtualClock = !arguments.script.empty() && !arguments.realClock && !arguments.webkit;
    options.clockStart = arguments.clockStart;
    options.screenSize = arguments.screenSize;
    HeadlessHost host(options);
    if (arguments.webkit)
        WebKitWebEngine::dispatchEventsFromRunLoop();
    auto delegate = QXBPMAppDelegate::launch(std::make_shared<QXBPMAppDelegate>(), launchOptions());
    host.runUntilIdle();

    int status = 0;
    if (!arguments.script.empty())
        status = runScript(host, arguments);
    else {
        std::cerr << "qxbpm: running headless without a script; waiting until Ctrl+C or a termination signal ends it\n";
        // Ctrl+C, a kill and a closed terminal end the application as its termination does, so
        // the flags and the store are written.
        std::signal(SIGINT, requestStop);
        std::signal(SIGTERM, requestStop);
        std::signal(SIGHUP, requestStop);
        while (!s_stopRequested)
            host.wait(0.05);
    }
    ApplicationState::shared().terminate();
    host.runUntilIdle();
    // No queued task may run on while the program's static objects are destroyed.
    DispatchQueue::finishWork();
    return status;
}

int runWindowed(const Arguments& arguments)
{
#if QX_HAVE_GTK_HOST
    prepareFontConfiguration();
    if (!GtkHost::initialize()) {
        std::cerr << "qxbpm: no display to open a window on; run with --headless\n";
        return 1;
    }
    GtkHost host;
    // Voice messages play through the desktop's sound server and, unless a WAV file was named as
    // the microphone, record from it.
    AudioDevices::useSoundServer();
    if (!arguments.microphone.empty())
        AudioDevices::useWavFileAsMicrophone(arguments.microphone);
    auto delegate = QXBPMAppDelegate::launch(std::make_shared<QXBPMAppDelegate>(), launchOptions());
    host.show();
    host.quitOnTerminationSignals();
    int status = 0;
    if (!arguments.script.empty()) {
        WindowScriptHost scriptHost(host);
        scriptHost.runUntilIdle();
        status = runScript(scriptHost, arguments);
    } else
        host.run();
    ApplicationState::shared().terminate();
    DispatchQueue::finishWork();
    return status;
#else
    (void)arguments;
    std::cerr << "qxbpm: built without the desktop window; run with --headless\n";
    return 1;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    // Everything the app keeps (sessions, remembered users, the store, downloads) is the user's
    // alone, also where a library makes the file.
    ::umask(077);
    Arguments arguments;
    if (!parseArguments(argc, argv, arguments))
        return 2;
    // The first frame needs the font configuration for its text and the calendar module for the
    // status bar's clock: both are read on threads of their own beside the app's start. The static
    // future's destruction at the program's end waits for its thread.
    prepareFontsInBackground();
    static std::future<void> calendarModule = std::async(std::launch::async, [] { UnicodeServices::shared(); });
    if (!prepareFolders(arguments))
        return 1;
    for (auto& problem : MapsDevelopmentEnvironment::apply())
        std::cerr << "qxbpm: " << problem << "\n";
    if (!arguments.location.empty()) {
        std::string error;
        if (!LocationDevice::shared().applySetting(arguments.location, &error)) {
            std::cerr << "qxbpm: --location: " << error << "\n";
            return 2;
        }
    }
    return arguments.headless ? runHeadless(arguments) : runWindowed(arguments);
}
