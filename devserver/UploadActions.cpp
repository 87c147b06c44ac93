// The photo upload area: "getFileUploadRequest" hands out a ticket for a batch (object storage with
// form fields, or tokens for the server's own handler), "UploadFormAttachment" keeps a posted file
// as an attachment of the instance's field, and storeObjectUpload is the object-storage service on
// the same server, which checks the ticket's fields before it keeps a file under its key.

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/RecordRights.h"
#include "devserver/TenantState.h"
#include "devserver/UploadActions.h"

#include <random>
#include <sstream>

namespace devserver {

using namespace envelope;

namespace {

// Sent out with a ticket and compared again in storeObjectUpload, so both sides must use this one
// constant.
constexpr const char* accessKeyId = "devserver-access-key";
// Stands at the end of an upload key where the file's name belongs. Its length is also used to cut
// the key down to its prefix.
constexpr const char* fileNamePlaceholder = "${filename}";

// Each character takes the low four bits of one random number, so the result has exactly `length`
// hex digits. The generator is shared by all calls and has no lock of its own; it relies on the
// handlers running one at a time.
std::string randomHex(size_t length)
{
    static std::mt19937_64 random { std::random_device {}() };
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text.push_back(hex[random() & 15]);
    return text;
}

std::vector<std::string> splitUploadText(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    // getline reports no empty part after a final separator, so it is added here: "a/b/" gives
    // "a", "b" and an empty part. An empty text gives no parts at all.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// A name that stays one path component: not empty, not "." or "..", no separator, no control byte.
bool isPlainName(const std::string& name)
{
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
    if (name.empty() || name == "." || name == ".." || name.find("..") != std::string::npos)
        return false;
    // The cast matters where char is signed: the bytes of a Chinese file name would be negative
    // there and count as control characters.
    for (char c : name) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

// The key template "form/<tenant>/<form>/<instance>/<field>/${filename}" taken apart, or nothing.
std::optional<std::vector<std::string>> keyParts(const std::string& key)
{
    // Exactly six parts are required. "form/t/f/i/photo/${filename}" gives the form at index 2,
    // the instance at 3 and the field at 4, and the callers rely on those positions.
    auto parts = splitUploadText(key, '/');
    if (parts.size() != 6 || parts[0] != "form" || parts[5] != fileNamePlaceholder)
        return std::nullopt;
    for (size_t i = 1; i < 5; ++i) {
        if (!isPlainName(parts[i]))
            return std::nullopt;
    }
    return parts;
}

// Parts under other field names are ignored; none or more than one named "file" is an error. The
// result points into `files`, which must outlive it. `error` must be empty on entry, because the
// return value is decided by it.
const UploadedFile* singleFilePart(const std::vector<UploadedFile>& files, std::string& error)
{
    const UploadedFile* found = nullptr;
    for (auto& file : files) {
        if (file.fieldName != "file")
            continue;
        if (found) {
            error = "只能上传一个文件";
            return nullptr;
        }
        found = &file;
    }
    if (!found)
        error = "缺少文件";
    else if (!isPlainName(found->fileName))
        error = "文件名无效：" + found->fileName;
    return error.empty() ? found : nullptr;
}

// The list entry and the content share one id, which is how the content is found again. The entry
// has no "File" key, as nothing on disk belongs to it. Adding to the list can invalidate
// attachment pointers obtained before the call.
Json storeAttachment(TenantState& tenant, const UploadedFile& file, const std::string& formId, const std::string& instanceId,
    const std::string& fieldName, const std::string& creator)
{
    std::string id = tenant.newId("upload");
    Json attachment = {
        { "Id", id },
        { "FileName", file.fileName },
        { "FormId", formId },
        { "InstanceId", instanceId },
        { "FieldName", fieldName },
        { "Caption", "" },
        { "CreateTime", tenant.now() },
        { "CreatorName", creator },
        { "FileLength", file.content.size() },
    };
    tenant.attachments.push_back(attachment);
    tenant.generatedFiles[id] = file.content;
    return attachment;
}

// Text as XML character data: a refusal names a record by its title, which may hold markup.
std::string xmlEscaped(const std::string& text)
{
    // Works through the text once, so the ampersand that begins an escape is not escaped again.
    // Quotes stay as they are, which suits element text but not attribute values.
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Only the message is escaped, so `code` must be a plain word without markup characters.
Answer storageAnswer(int status, const std::string& code, const std::string& message)
{
    Answer answer;
    answer.status = status;
    answer.contentType = "application/xml";
    answer.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code + "</Code><Message>" + xmlEscaped(message) + "</Message></Error>";
    return answer;
}

} // namespace

// The two actions are the halves of one exchange: the first hands out tokens that the second asks
// for. In object-storage mode the first hands out a ticket instead, which storeObjectUpload
// redeems.
void registerUploadActions(ActionTable& table)
{
    table.add("getFileUploadRequest", [](const Fields& fields, Json& user, const std::string& baseUrl, TenantState& tenant) {
        std::string missing;
        std::string countText = requiredField(fields, "count", missing);
        std::string key = requiredField(fields, "key", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        int count = 0;
        std::string error;
        // From 1 to 50 files may be asked for. The original text is kept only so that the refusal
        // can quote it.
        if (!readCount(fields, "count", 0, count, error) || count < 1 || count > 50)
            return failure("count 无效：" + countText);
        auto parts = keyParts(key);
        if (!parts)
            return failure("key 无效：" + key);
        // A file uploaded into a stored record changes it: no ticket where the record may not change.
        if (auto refusal = refusedRecordChange(tenant, user, (*parts)[2], (*parts)[3], RecordChange::Change))
            return failure(*refusal);
        if (tenant.objectStorageUploads) {
            // keyParts() has already proved that the key ends in the placeholder, so the
            // subtraction cannot go below zero. "form/t/f/i/photo/${filename}" leaves
            // "form/t/f/i/photo/".
            std::string prefix = key.substr(0, key.size() - std::string_view(fileNamePlaceholder).size());
            std::string signature = randomHex(28);
            std::string policy = "policy-" + randomHex(16);
            // The ticket is the user's who asked for it, for as many files as asked: each upload is
            // checked against that user's rights when it arrives, and spends one of them.
            tenant.objectStorageTickets[signature] = { { "prefix", prefix }, { "policy", policy }, { "user", textOf(user, "LoginName") }, { "files", count } };
            std::string host = baseUrl.substr(baseUrl.find("://") + 3);
            // The client posts the "aliParams" values back as form fields, and storeObjectUpload
            // compares the key, policy, access key id and signature with the ticket.
            return success({
                { "uploadBaseUrl", host + objectStoragePath },
                { "aliParams", {
                    { "key", key },
                    { "policy", policy },
                    { "OSSAccessKeyId", accessKeyId },
                    { "success_action_status", "200" },
                    { "signature", signature },
                } },
            });
        }
        // One token for each requested file, remembered in the tenant so that
        // "UploadFormAttachment" can recognise it.
        Json tokens = Json::array();
        for (int i = 0; i < count; ++i) {
            std::string token = randomHex(32);
            tenant.uploadTokens.insert(token);
            tokens.push_back(token);
        }
        return success({ { "uploadBaseUrl", baseUrl + "/BPMService/BPMAsyncServiceHandler.ashx" }, { "token", tokens }, { "aliParams", nullptr } });
    });

    table.add("UploadFormAttachment", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        std::string missing;
        std::string formId = requiredField(fields, "formId", missing);
        std::string fieldName = requiredField(fields, "conditionField", missing);
        std::string token = requiredField(fields, "token", missing);
        std::string instanceId = requiredField(fields, "instanceId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        if (!tenant.uploadTokens.count(token))
            return failure("上传凭证无效或已过期");
        // These values come straight from the request and have not passed through keyParts(), so
        // they are held to the same naming rule here.
        if (!isPlainName(formId) || !isPlainName(instanceId) || !isPlainName(fieldName))
            return failure("参数无效");
        // The rights are checked again for the user of this session, since the record may have
        // changed after the token was handed out.
        if (auto refusal = refusedRecordChange(tenant, user, formId, instanceId, RecordChange::Change))
            return failure(*refusal);
        std::string error;
        const UploadedFile* file = singleFilePart(tenant.requestFiles, error);
        if (!file)
            return failure(error);
        return success(tenant.attachmentAnswer(storeAttachment(tenant, *file, formId, instanceId, fieldName, textOf(user, "Name"))));
    });
}

// All checks come before anything is stored or counted, so a refused upload leaves the ticket as
// it was and can be repeated. Problems with the ticket or the rights answer 403, a bad file or
// name 400.
Answer storeObjectUpload(const std::vector<std::pair<std::string, std::string>>& fields, const std::vector<UploadedFile>& files, TenantState& tenant)
{
    std::string signature = field(fields, "signature").value_or("");
    auto ticket = tenant.objectStorageTickets.find(signature);
    if (signature.empty() || ticket == tenant.objectStorageTickets.end())
        return storageAnswer(403, "SignatureDoesNotMatch", "The request signature does not match any ticket.");
    if (field(fields, "OSSAccessKeyId").value_or("") != accessKeyId)
        return storageAnswer(403, "InvalidAccessKeyId", "The access key id is not known.");
    if (field(fields, "policy").value_or("") != text(ticket->second["policy"]))
        return storageAnswer(403, "AccessDenied", "The policy does not match the ticket.");
    std::string key = field(fields, "key").value_or("");
    std::string prefix = text(ticket->second["prefix"]);
    // rfind() from position 0 tests only the start of the key, so a prefix appearing further along
    // does not count.
    if (key.rfind(prefix, 0) != 0)
        return storageAnswer(403, "AccessDenied", "The key is outside the ticket's prefix.");
    std::string error;
    const UploadedFile* file = singleFilePart(files, error);
    if (!file)
        return storageAnswer(400, "InvalidArgument", error);
    // What follows the prefix is the object's name. If it is still the placeholder, the posted
    // file's own name is used; a client may also send a finished name such as "a.jpg".
    std::string name = key.substr(prefix.size());
    if (name == fileNamePlaceholder)
        name = file->fileName;
    // Needed although the file's own name was checked already, because a name taken from the key
    // could still hold a separator.
    if (!isPlainName(name))
        return storageAnswer(400, "InvalidObjectName", "The object name may not hold \"..\" or \"/\".");
    // The form, instance and field are taken from the ticket's prefix, not from the rest of the
    // posted key, so the file lands where the ticket was made for.
    auto parts = keyParts(prefix + fileNamePlaceholder);
    if (!parts)
        return storageAnswer(400, "InvalidObjectName", "The key is not a form file key.");
    // The record may have changed hands since the ticket was handed out (its step moved on, it was
    // locked): the file goes in only where the ticket's user may still change it.
    const Json* owner = tenant.user(text(ticket->second["user"]));
    if (!owner)
        return storageAnswer(403, "AccessDenied", "The ticket's user is not known.");
    if (auto refusal = refusedRecordChange(tenant, *owner, (*parts)[2], (*parts)[3], RecordChange::Change))
        return storageAnswer(403, "AccessDenied", *refusal);
    // The posted file is const, so a copy carries the final name.
    UploadedFile stored = *file;
    stored.fileName = name;
    // The creator stays empty because no session user is passed to this service.
    storeAttachment(tenant, stored, (*parts)[2], (*parts)[3], (*parts)[4], "");
    // A ticket for 3 files has 2 left after the first upload. The last one erases it, and its
    // signature then answers 403.
    int left = ticket->second.value("files", 1) - 1;
    if (left > 0)
        ticket->second["files"] = left;
    else
        tenant.objectStorageTickets.erase(ticket);
    Answer answer;
    std::string status = field(fields, "success_action_status").value_or("204");
    // Only 200 and 201 are honoured; any other value, or none, answers 204.
    answer.status = status == "200" ? 200 : status == "201" ? 201 : 204;
    answer.contentType = "text/plain";
    return answer;
}

} // namespace devserver
