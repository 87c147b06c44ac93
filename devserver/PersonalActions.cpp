// The personal pages area: the user's own data (portrait, mobile number, password, position), the
// end of a session, and the news and announcement articles of articles.json. An article's
// attachments are the entries of attachments.json whose "ArticleId" names it.

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/DevServer.h"
#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver {

using namespace envelope;

namespace {

std::string replacingAll(std::string text, std::string_view from, std::string_view to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The article's markup as the server sends it: closing tags, comment marks and slashes written in
// the server's own escapes, then the whole escaped as HTML text.
std::string escapedContent(std::string content)
{
    for (auto& [from, to] : { std::pair { "</", "@@@" }, { "/*", "_@_*" }, { "*/", "*_@_" }, { "/", "@!@" } })
        content = replacingAll(std::move(content), from, to);
    for (auto& [from, to] : { std::pair { "&", "&amp;" }, { "<", "&lt;" }, { ">", "&gt;" }, { "\"", "&quot;" } })
        content = replacingAll(std::move(content), from, to);
    return content;
}

// An article lists in "ReadBy" the users that have opened it ("getArticle" adds the user); one
// marked "NoReadState" answers without a read state, and one with "Readers" is addressed to those
// users only.
bool listsUser(const Json& article, const char* key, const std::string& userName)
{
    return listsName(article, key, userName);
}

// The title a search asks for: the "value1" of the condition whose "id" is "title", or none.
std::optional<std::string> titleCondition(const std::string& queryKey, std::string& error)
{
    if (queryKey.empty())
        return std::nullopt;
    Json conditions = Json::parse(queryKey, nullptr, false);
    if (conditions.is_discarded() || !conditions.is_array()) {
        error = "参数 queryKey 无效";
        return std::nullopt;
    }
    for (auto& condition : conditions) {
        if (condition.is_object() && textOf(condition, "id") == "title")
            return textOf(condition, "value1");
    }
    return std::nullopt;
}

// One row of the article list as the server answers it.
Json listRow(const Json& article, const std::string& userName)
{
    Json row = { { "Id", textOf(article, "Id") }, { "Title", textOf(article, "Title") }, { "CreatorName", textOf(article, "CreatorName") },
        { "IsPost", article.value("IsPost", false) }, { "IsApproved", article.value("IsApproved", false) },
        { "type", textOf(article, "Type") == "公告" ? 1 : 2 } };
    for (const char* key : { "PostTime", "Modifier", "ModifyTime", "Approver", "ApproveTime" }) {
        if (article.contains(key))
            row[key] = article[key];
    }
    if (!article.value("NoReadState", false))
        row["IsReaded"] = listsUser(article, "ReadBy", userName);
    return row;
}

} // namespace

void registerPersonalActions(ActionTable& table)
{
    // The one part "file" becomes the user's portrait, served back by "getUserHeadImage" and
    // "getUserBaseInfo".
    table.add("uploadUserHeadImage", [](const Fields&, Json& user, const std::string&, TenantState& tenant) {
        const UploadedFile* picture = nullptr;
        for (auto& file : tenant.requestFiles) {
            if (file.fieldName == "file")
                picture = &file;
        }
        if (!picture || picture->content.empty())
            return failure("缺少头像文件");
        std::string id = tenant.newId("portrait");
        Json attachment = { { "Id", id }, { "FileName", picture->fileName }, { "FormId", TenantState::portraitFormId },
            { "InstanceId", textOf(user, "Id") }, { "FieldName", "头像" }, { "Caption", "" }, { "CreateTime", tenant.now() },
            { "CreatorName", textOf(user, "Name") }, { "FileLength", picture->content.size() } };
        tenant.attachments.push_back(attachment);
        tenant.generatedFiles[id] = picture->content;
        user["HeadImageId"] = id;
        return success();
    });

    table.add("updateUserBaseInfo", [](const Fields& fields, Json& user, const std::string&, TenantState&) {
        std::string missing;
        std::string mobile = requiredField(fields, "mobile", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        user["Mobile"] = mobile;
        return success();
    });

    // The next log-on needs the new password; the session that changed it stays usable until then.
    table.add("changePassword", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        std::string missing;
        std::string current = requiredField(fields, "currentPassword", missing);
        std::string next = requiredField(fields, "newPassword", missing);
        std::string repeated = requiredField(fields, "pass2", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        if (current != textOf(user, "Password"))
            return failure(DevServer::currentPasswordErrorMessage);
        if (next.empty() || next != repeated)
            return failure("两次输入的新密码不一致！");
        if (tenant.refusePasswordReuse && next == current)
            return failure(DevServer::passwordReuseMessage);
        user["Password"] = next;
        return success();
    });

    // Only a position the user holds; the to-do list and the menus then follow it.
    table.add("changePosition", [](const Fields& fields, Json& user, const std::string&, TenantState&) {
        std::string missing;
        std::string positionId = requiredField(fields, "positionId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        for (auto& position : user["Positions"]) {
            if (textOf(position, "Id") == positionId) {
                user["CurrentPositionId"] = positionId;
                return success();
            }
        }
        return failure("您不在该岗位上任职！");
    });

    // The session itself ends in the server around this action.
    table.add("logOff", [](const Fields&, Json&, const std::string&, TenantState&) { return success(); });

    table.add("getArticle", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        std::string id = field(fields, "Id").value_or("");
        for (auto& article : tenant.articles) {
            if (textOf(article, "Id") != id)
                continue;
            // Opening an article reads it.
            std::string userName = textOf(user, "LoginName");
            if (!userName.empty() && !listsUser(article, "ReadBy", userName))
                article["ReadBy"].push_back(userName);
            // The attachments as one text: the ids joined by ",", "|", the names joined by ",".
            std::string ids;
            std::string names;
            for (auto& attachment : tenant.attachments) {
                if (textOf(attachment, "ArticleId") != id)
                    continue;
                ids += (ids.empty() ? "" : ",") + textOf(attachment, "Id");
                names += (names.empty() ? "" : ",") + textOf(attachment, "FileName");
            }
            Json answer = { { "Id", id }, { "Title", article.value("Title", "") }, { "Type", article.value("Type", "") },
                { "CreateTime", article.value("CreateTime", "") }, { "Content", escapedContent(article.value("Content", "")) },
                { "Attachments", ids.empty() ? Json() : Json(ids + "|" + names) } };
            return success(Json { { "article", answer } });
        }
        return failure("文章不存在");
    });

    // The articles addressed to the user, newest first, paged; "queryKey" may hold a title
    // condition (matched anywhere in the title, letters in any case) and "toBeApproved" "true"
    // keeps the articles still waiting for approval.
    table.add("getListArticle", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        std::string userName = textOf(user, "LoginName");
        std::string error;
        auto title = titleCondition(field(fields, "queryKey").value_or(""), error);
        if (!error.empty())
            return failure(error);
        bool toBeApproved = field(fields, "toBeApproved").value_or("false") == "true";
        bool onlyToMe = field(fields, "onlyToMe").value_or("false") == "true";
        std::vector<const Json*> chosen;
        for (auto& article : tenant.articles) {
            if (toBeApproved && article.value("IsApproved", false))
                continue;
            if (onlyToMe && article.contains("Readers") && !listsUser(article, "Readers", userName))
                continue;
            if (title && lowercased(textOf(article, "Title")).find(lowercased(*title)) == std::string::npos)
                continue;
            chosen.push_back(&article);
        }
        bool ascending = field(fields, "dir").value_or("DESC") == "ASC";
        std::stable_sort(chosen.begin(), chosen.end(), [ascending](const Json* a, const Json* b) {
            return ascending ? textOf(*a, "CreateTime") < textOf(*b, "CreateTime") : textOf(*a, "CreateTime") > textOf(*b, "CreateTime");
        });
        Json rows = Json::array();
        for (auto* article : chosen)
            rows.push_back(listRow(*article, userName));
        return pageOf(rows, fields);
    });
}

} // namespace devserver
