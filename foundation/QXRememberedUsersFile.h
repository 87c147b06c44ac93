#pragma once

#include "platform/base/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

// The file "rememberedUsers" in Documents: the remembered tenants, users, automatic log-on
// passwords and servers as one record, written as compact JSON enciphered with DES and stored as
// Base64 text.
//
// Reading never fails: a missing, empty, truncated, foreign-key or non-JSON file gives a new empty
// record, and the next write replaces the file. Writes are atomic, so a failed write leaves the
// old file whole.
class QXRememberedUsersFile {
public:
    QXRememberedUsersFile() = delete;

    static constexpr const char* fileName = "rememberedUsers";
    // A larger file is no list of remembered users; it is set aside unread, as is one that does not
    // decipher to a record, and the users start empty.
    static constexpr uint64_t maximumFileBytes = 1u << 20;

    static std::string path();
    // The record read from the file, in mutable containers; an empty map when there is none.
    static qx::Value read();
    // Writes the whole record; answers whether the file was replaced.
    static bool write(const qx::Value& record);

    // A user remembered with a password (for automatic log-on) is remembered with this one after
    // the server accepted it as the user's new password: the user's entries in "usersMap" and
    // "usersList" take it. A user remembered without a password stays so, and the record keeps its
    // shape. Answers whether the record changed.
    static bool replacePassword(qx::Value& record, const std::string& tenantName, const std::string& userName, const qx::Value& password);

    // The file's text to the record and back, with the application's key or another key text.
    static qx::Value decode(std::string_view fileText);
    static qx::Value decode(std::string_view fileText, std::string_view keyText);
    static std::string encode(const qx::Value& record);
    static std::string encode(const qx::Value& record, std::string_view keyText);
};
