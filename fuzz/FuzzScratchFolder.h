#pragma once

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace qxfuzz {

// A folder of the target's own for the stores it writes while it runs, in memory (/dev/shm) where
// there is such a folder. It goes when the run ends, and a run that was killed (a finding, a time-out)
// leaves its folder only until the next run of the target, which removes the folders of processes
// that are gone.
inline std::string scratchFolder(std::string_view target)
{
    std::error_code error;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path(error);
    std::string prefix = "qx-fuzz-" + std::string(target) + "-";
    for (auto& entry : std::filesystem::directory_iterator(base, error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        pid_t owner = static_cast<pid_t>(std::atoll(name.c_str() + prefix.size()));
        if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), error);
    }

    static std::filesystem::path folder;
    folder = base / (prefix + std::to_string(::getpid()));
    std::filesystem::create_directories(folder, error);
    // libFuzzer ends a run that reaches its time or count with exit().
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return folder.string();
}

} // namespace qxfuzz
