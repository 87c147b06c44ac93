#include "foundation/QXRememberedUsersFile.h"

#include "foundation/QXCommonUtil.h"
#include "foundation/QXFilesManager.h"
#include "platform/base/FileSystem.h"

using qx::Value;

namespace {

// The record is four levels deep at most (record, "urlMap", "urlDicList", server entry). Text that
// nests far deeper is no record, and refusing it before it is parsed keeps the reading and writing
// of such a tree, which recurse, off the stack.
constexpr int maximumNesting = 64;

bool nestsTooDeeply(std::string_view json)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maximumNesting)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

std::string QXRememberedUsersFile::path()
{
    return QXFilesManager::getPathForDocuments(fileName);
}

Value QXRememberedUsersFile::read()
{
    std::string error;
    auto text = qx::FileSystem::read(path(), &error, maximumFileBytes);
    if (!text) {
        // Absent is a first start; anything else that cannot be read is kept aside.
        if (qx::FileSystem::regularFileSize(path()) || qx::FileSystem::exists(path()))
            qx::FileSystem::setAside(path(), "the remembered users cannot be read: " + error);
        return Value::dictionary();
    }
    Value record = decode(*text);
    if (record.empty() && !text->empty() && *text != encode(Value::dictionary()))
        qx::FileSystem::setAside(path(), "the remembered users do not decipher to a record");
    return record;
}

bool QXRememberedUsersFile::write(const Value& record)
{
    qx::FileSystem::createDirectories(QXFilesManager::getDocumentPath());
    return qx::FileSystem::writeAtomically(path(), encode(record));
}

bool QXRememberedUsersFile::replacePassword(Value& record, const std::string& tenantName, const std::string& userName, const Value& password)
{
    if (!record.isDictionary() || !password.isString())
        return false;
    auto remembersPassword = [](const Value& value) { return value.isString() && !value.asString().empty(); };
    bool changed = false;
    Value tenantUsers = record["usersMap"][tenantName];
    if (tenantUsers.isDictionary() && remembersPassword(tenantUsers[userName])) {
        tenantUsers.set(userName, password);
        changed = true;
    }
    Value users = record["usersList"];
    for (size_t i = 0; users.isArray() && i < users.count(); ++i) {
        Value entry = users.at(i);
        if (entry.isDictionary() && entry["tenantName"] == Value(tenantName) && entry["userName"] == Value(userName) && remembersPassword(entry["passWord"])) {
            entry.set("passWord", password);
            changed = true;
        }
    }
    return changed;
}

Value QXRememberedUsersFile::decode(std::string_view fileText)
{
    return decode(fileText, QXCommonUtil::applicationIdentifier());
}

Value QXRememberedUsersFile::decode(std::string_view fileText, std::string_view keyText)
{
    auto text = QXCommonUtil::textFromBase64String(fileText, keyText);
    if (!text || text->empty() || nestsTooDeeply(*text))
        return Value::dictionary();
    Value record = Value::fromJSON(*text);
    // Only a JSON object is a record; anything else that deciphers counts as no record at all.
    if (!record.isDictionary())
        return Value::dictionary();
    return record;
}

std::string QXRememberedUsersFile::encode(const Value& record)
{
    return encode(record, QXCommonUtil::applicationIdentifier());
}

std::string QXRememberedUsersFile::encode(const Value& record, std::string_view keyText)
{
    // A record that is not a map is written as the empty record, so the file always reads back.
    std::string json = record.isDictionary() ? record.toJSON() : std::string("{}");
    return QXCommonUtil::base64StringFromText(json, keyText);
}
