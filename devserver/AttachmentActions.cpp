// The attachments and downloads area: the attachments of a form field and of an article, deleting
// them, the redirect to a file's address and the users' portraits. The files themselves are served by the server's
// "/BPMService/Files/" path.

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/RecordRights.h"
#include "devserver/TenantState.h"

#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace devserver {

using namespace envelope;

namespace {

// A name as one step of an address's path, escaped. A step of dots alone ("." or "..") is escaped
// whole: written as it is, a client reads it as a move within the path and drops it, with the step
// before it, on the way to the server.
std::string pathStep(const std::string& name)
{
    if (name.empty() || name.find_first_not_of('.') != std::string::npos)
        return percentEncoded(name);
    std::string escaped;
    for (size_t i = 0; i < name.size(); ++i)
        escaped += "%2E";
    return escaped;
}

// The redirect to a file's address. The address names the file by id; the file name after the id
// is escaped, as it may hold any character. A reduced picture is asked for with "p".
Answer redirectToFile(const std::string& baseUrl, const std::string& fileId, const Json& attachment, const Fields& fields)
{
    std::string location = baseUrl + "/BPMService/Files/" + pathStep(fileId) + "/" + pathStep(textOf(attachment, "FileName"));
    if (auto thumbnail = field(fields, "p"); thumbnail && !thumbnail->empty())
        location += "?p=" + percentEncoded(*thumbnail);
    Answer answer;
    answer.status = 302;
    answer.contentType = "text/html; charset=utf-8";
    answer.body = "<html><body>Object moved to <a href=\"" + location + "\">here</a>.</body></html>";
    answer.headers.emplace_back("Location", location);
    return answer;
}

bool isArticleAttachment(const Json& attachment)
{
    return !textOf(attachment, "ArticleId").empty();
}

} // namespace

namespace {

// The log-on name of the one user who alone may delete an attachment, none for the files of the
// records the tenant's users share (a form record's files, an article's). A portrait is its user's,
// and the file of a comment message its sender's: the app offers nobody a way to delete another
// user's.
std::optional<std::string> soleOwnerOf(TenantState& tenant, const Json& attachment)
{
    if (tenant.comments && textOf(attachment, "FormId") == tenant.comments->storageFormId())
        return tenant.comments->senderOf(textOf(attachment, "InstanceId"));
    if (Json* portrayed = tenant.portrayedUser(attachment))
        return textOf(*portrayed, "LoginName");
    return std::nullopt;
}

// Deletes the attachments of the ids ("|"-separated) that the filter lets go, and answers the ids
// deleted, in the order asked, each once. The attachments are looked at once whatever the number of
// ids, so a request of tens of thousands of ids does not hold the server for long. A request that
// names a file another user alone may delete deletes nothing: `refusal` names that file.
template<typename Filter>
Json deleteAttachments(TenantState& tenant, const Json& user, const std::string& ids, Filter deletable, std::string& refusal)
{
    Json deleted = Json::array();
    if (!tenant.attachments.is_array())
        return deleted;
    std::unordered_map<std::string, size_t> held;
    for (size_t at = 0; at < tenant.attachments.size(); ++at) {
        const Json& attachment = tenant.attachments[at];
        if (deletable(attachment))
            held.emplace(textOf(attachment, "Id"), at);
    }
    std::vector<bool> gone(tenant.attachments.size(), false);
    std::stringstream stream(ids);
    std::string id;
    while (std::getline(stream, id, '|')) {
        auto found = held.find(id);
        if (found == held.end() || gone[found->second])
            continue;
        const Json& attachment = tenant.attachments[found->second];
        auto owner = soleOwnerOf(tenant, attachment);
        if (owner && !equalsIgnoringCase(*owner, textOf(user, "LoginName"))) {
            refusal = "只能删除自己的附件：" + textOf(attachment, "FileName");
            return Json::array();
        }
        // A file of a stored record changes the record: refused where the record may not change.
        if (auto refused = refusedRecordChange(tenant, user, textOf(attachment, "FormId"), textOf(attachment, "InstanceId"), RecordChange::Change)) {
            refusal = *refused;
            return Json::array();
        }
        gone[found->second] = true;
        deleted.push_back(id);
    }
    Json kept = Json::array();
    for (size_t at = 0; at < tenant.attachments.size(); ++at) {
        if (!gone[at])
            kept.push_back(std::move(tenant.attachments[at]));
    }
    tenant.attachments = std::move(kept);
    return deleted;
}

} // namespace

void registerAttachmentActions(ActionTable& table)
{
    table.add("getFileAttachments", [](const Fields& fields, Json&, const std::string&, TenantState& tenant) {
        std::string missing;
        std::string formTplId = requiredField(fields, "formTplId", missing);
        std::string instanceId = requiredField(fields, "instanceId", missing);
        std::string fieldName = requiredField(fields, "conditionField", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        Json list = Json::array();
        for (auto& attachment : tenant.attachments) {
            if (textOf(attachment, "FormId") == formTplId && textOf(attachment, "InstanceId") == instanceId && textOf(attachment, "FieldName") == fieldName)
                list.push_back(tenant.attachmentAnswer(attachment));
        }
        return success(std::move(list));
    });

    table.add("deleteFileAttatchments", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        std::string missing;
        std::string formTplId = requiredField(fields, "formTplId", missing);
        std::string ids = requiredField(fields, "ids", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        std::string refusal;
        Json deleted = deleteAttachments(
            tenant, user, ids, [&](const Json& attachment) { return textOf(attachment, "FormId") == formTplId; }, refusal);
        if (!refusal.empty())
            return failure(refusal);
        if (deleted.empty())
            return failure("附件不存在或已被删除！");
        return success(std::move(deleted));
    });

    table.add("getUserHeadImage", [](const Fields& fields, Json&, const std::string&, TenantState& tenant) {
        std::string missing;
        std::string userId = requiredField(fields, "userId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        Json* other = tenant.userById(userId);
        if (!other)
            return failure("用户不存在！");
        Json* attachment = tenant.attachment(textOf(*other, "HeadImageId"));
        return success(attachment ? tenant.attachmentAnswer(*attachment) : Json(nullptr));
    });

    table.add("downloadFileAttachments", [](const Fields& fields, Json&, const std::string& baseUrl, TenantState& tenant) {
        std::string missing;
        std::string formTplId = requiredField(fields, "formTplId", missing);
        std::string fileId = requiredField(fields, "fileId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        Json* attachment = tenant.attachment(fileId);
        if (!attachment || textOf(*attachment, "FormId") != formTplId)
            return failure("文件不存在！", 404);
        return redirectToFile(baseUrl, fileId, *attachment, fields);
    });

    table.add("getAttachmentOfArticleById", [](const Fields& fields, Json&, const std::string& baseUrl, TenantState& tenant) {
        std::string missing;
        std::string fileId = requiredField(fields, "fileId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        Json* attachment = tenant.attachment(fileId);
        if (!attachment || !isArticleAttachment(*attachment))
            return failure("文件不存在！", 404);
        return redirectToFile(baseUrl, fileId, *attachment, fields);
    });

    table.add("deleteAttachmentOfArticleById", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        std::string missing;
        std::string ids = requiredField(fields, "ids", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        std::string refusal;
        Json deleted = deleteAttachments(
            tenant, user, ids, [](const Json& attachment) { return isArticleAttachment(attachment); }, refusal);
        if (!refusal.empty())
            return failure(refusal);
        if (deleted.empty())
            return failure("附件不存在或已被删除！");
        return success(std::move(deleted));
    });
}

} // namespace devserver
