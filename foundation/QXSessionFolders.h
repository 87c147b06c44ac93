#pragma once

#include "platform/base/Value.h"

#include <optional>
#include <string>

// The logged-on user's names that the per-user and per-position folders are built from. The
// application fills them from its session user at log-on and on a position switch; foundation
// code reads the folders from here, so it needs nothing of the session layer above it.
//
// UserFolder: Documents/<tenant>/<user>/, or Documents itself while either name is missing.
// PositionFolder: <UserFolder>/<unit>-<position>/, or none while either name is missing.
class QXSessionFolders {
public:
    QXSessionFolders() = delete;

    // Missing names are none or null; they format as "(null)", which the folder rules refuse.
    static void setNames(qx::Value tenantLoginName, qx::Value userLoginName, qx::Value ouName, qx::Value currentPositionName);
    static void clear();

    // The folders, created when they are first asked for.
    static std::string userFolder();
    static std::optional<std::string> positionFolder();
    // A named sub-folder of the PositionFolder ("Attachments", "Temp"); none without one.
    static std::optional<std::string> positionSubfolder(std::string_view name);
};
