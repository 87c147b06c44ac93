#pragma once

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// Reads back, through the form tool, the instance of the demonstration form titled TITLE that a walk
// stored on the server at SERVER_URL, and hands the tool's print-out of it: the list finds the
// instance by its title, then the instance is printed.
inline ::testing::AssertionResult readBackFormInstance(const std::string& serverUrl, const std::string& title, std::string& printout)
{
    std::string tool = std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_FORM_PROGRAM + "' --server " + serverUrl + " --tenant "
        + devserver::DevServer::demoTenant + " --user " + devserver::DevServer::demoUser + " --password " + devserver::DevServer::demoPassword
        + " --tpl tpl-controls";
    auto list = runCommand(tool + " --list");
    if (list.status != 0)
        return ::testing::AssertionFailure() << "the form tool's list ended with " << list.status << ":\n"
                                             << list.output;
    std::string instanceId;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        auto tab = line.find('\t');
        if (tab != std::string::npos && line.substr(tab + 1) == title)
            instanceId = line.substr(0, tab);
    }
    if (instanceId.empty())
        return ::testing::AssertionFailure() << "no instance titled " << title << " in the list:\n"
                                             << list.output;
    auto stored = runCommand(tool + " --instance " + instanceId);
    if (stored.status != 0)
        return ::testing::AssertionFailure() << "the form tool's print-out of " << instanceId << " ended with " << stored.status << ":\n"
                                             << stored.output;
    printout = stored.output;
    return ::testing::AssertionSuccess();
}
