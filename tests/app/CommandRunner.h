#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

// A shell command run to its end, with what it wrote to standard output and standard error.
struct RunResult {
    int status { -1 };
    std::string output;
};

inline RunResult runCommand(const std::string& command)
{
    RunResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, count);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
