// The personal pages area: the news and announcement articles of articles.json. An article's
// attachments are the entries of attachments.json whose "ArticleId" names it.

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

#include <string>
#include <string_view>
#include <utility>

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

} // namespace

void registerPersonalActions(ActionTable& table)
{
    table.add("getArticle", [](const Fields& fields, Json&, const std::string&, TenantState& tenant) {
        std::string id = field(fields, "Id").value_or("");
        for (auto& article : tenant.articles) {
            if (textOf(article, "Id") != id)
                continue;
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
}

} // namespace devserver
