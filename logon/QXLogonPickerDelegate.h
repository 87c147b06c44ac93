#pragma once

#include "platform/base/Value.h"

#include <string>

// What the log-on screen hears from its drop-down lists (QXLogonPicker): a picked row, and a tenant
// whose last remembered user was forgotten while its name stood in the tenant field.
class QXLogonPickerDelegate {
public:
    virtual ~QXLogonPickerDelegate() = default;

    virtual void logonPickerPickedTenant(const std::string& tenant) = 0;
    // The user's remembered password, empty when none is kept.
    virtual void logonPickerPickedUser(const std::string& user, const std::string& password) = 0;
    // A remembered server: its "name" and "url".
    virtual void logonPickerPickedServer(const qx::Value& server) = 0;
    virtual void logonPickerAskedToAddServer() = 0;
    virtual void logonPickerForgotTenant() = 0;
};
