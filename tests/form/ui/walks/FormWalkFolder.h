#pragma once

#include "platform/base/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Makes walks/NAME in the build tree afresh and writes walk.txt there: the log-on steps that every
// form walk starts with (logon.txt beside this file), then the walk's own steps (NAME.txt). What
// the walk writes (its snapshots) stays in that folder to be looked at.
inline ::testing::AssertionResult prepareFormWalk(const std::string& name, std::filesystem::path& folder)
{
    std::filesystem::path walks = std::filesystem::path(std::getenv("QX_SOURCE_DIR")) / "tests" / "form" / "ui" / "walks";
    folder = std::filesystem::current_path() / "walks" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto logon = qx::FileSystem::read((walks / "logon.txt").string());
    auto steps = qx::FileSystem::read((walks / (name + ".txt")).string());
    if (!logon || !steps)
        return ::testing::AssertionFailure() << "cannot read logon.txt or " << name << ".txt in " << walks;
    if (!qx::FileSystem::writeAtomically((folder / "walk.txt").string(), *logon + *steps))
        return ::testing::AssertionFailure() << "cannot write " << (folder / "walk.txt");
    return ::testing::AssertionSuccess();
}
