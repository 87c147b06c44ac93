#pragma once

#include "platform/base/FileSystem.h"
#include "platform/base/UserDefaults.h"

#include <filesystem>
#include <string>

// Makes fresh Documents and Library folders in a folder of the given name in the temporary folder,
// hands them to the application as its own, and starts its user defaults afresh, as for a newly
// installed application. Gives the folder, which the caller removes.
inline std::filesystem::path enterFreshAppSandbox(const std::string& name)
{
    auto sandbox = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(sandbox);
    std::filesystem::create_directories(sandbox / "Documents");
    std::filesystem::create_directories(sandbox / "Library");
    qx::FileSystem::setDocumentsDirectory((sandbox / "Documents").string());
    qx::FileSystem::setLibraryDirectory((sandbox / "Library").string());
    qx::UserDefaults::resetStandardUserDefaults();
    return sandbox;
}
