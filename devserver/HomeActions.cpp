// The home area: the menu tree, the items a position follows and the user's reminders and unread
// counts.

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace devserver {

using namespace envelope;

namespace {

std::string positionIdOf(const TenantState& tenant, const Json& user)
{
    return tenant.currentPosition(user).value("Id", "");
}

// "checkIsFocus", "addPositionFocus" and "cancelPositionFocus": one followed item is a template, an
// instance of it or a graph of a report, by position.
Answer focusAction(const std::string& action, const Fields& fields, const Json& user, TenantState& tenant)
{
    std::string missing;
    std::string tplTypeText = requiredField(fields, "tplType", missing);
    std::string tplId = requiredField(fields, "tplId", missing);
    if (!missing.empty())
        return failure("缺少参数：" + missing);
    int tplType = 0;
    std::string error;
    if (!readCount(fields, "tplType", 0, tplType, error) || tplType < 1 || tplType > 4)
        return failure("参数 tplType 无效：" + tplTypeText);
    // An empty instance or graph id names the template itself, as an absent one does.
    std::string instanceId = field(fields, "instanceId").value_or("");
    std::string graphId = field(fields, "graphId").value_or("");
    std::string positionId = positionIdOf(tenant, user);
    Json& list = tenant.perUser(tenant.focus, positionId, Json::array());
    auto matches = [&](const Json& row) {
        return row.value("tplType", 0) == tplType && textOf(row, "tplId") == tplId && textOf(row, "instanceId") == instanceId && textOf(row, "graphId") == graphId;
    };
    auto found = std::find_if(list.begin(), list.end(), matches);
    if (action == "checkIsFocus")
        return success(found != list.end());
    if (action == "cancelPositionFocus") {
        if (found == list.end())
            return failure("未关注该对象！");
        list.erase(found);
        return success(true);
    }
    if (found != list.end())
        return success(true);

    const Json* tpl = nullptr;
    for (auto& candidate : tenant.catalogue["templates"]) {
        if (textOf(candidate, "Id") == tplId)
            tpl = &candidate;
    }
    if (!tpl)
        return failure("关注的模板不存在！");
    std::string tplName = textOf(*tpl, "Name");
    Json row = { { "Id", tenant.newId("focus") }, { "tplType", tplType }, { "tplId", tplId }, { "tplName", tplName }, { "positionId", positionId }, { "title", tplName }, { "createTime", tenant.now() } };
    if (!instanceId.empty()) {
        row["instanceId"] = instanceId;
        Json data = { { "Id", instanceId } };
        if (tenant.catalogue["formRows"].contains(instanceId))
            data = tenant.catalogue["formRows"][instanceId];
        else if (tenant.catalogue["savedQueries"].contains(instanceId))
            data = tenant.catalogue["savedQueries"][instanceId];
        else {
            for (auto& [_, rows] : tenant.todos.items()) {
                for (auto& todo : rows) {
                    if (textOf(todo, "Id") == instanceId)
                        data = todo;
                }
            }
        }
        row["title"] = data.contains("title") ? data["title"] : data.value("Name", Json(tplName));
        if (data.contains("CreateTime"))
            row["CreateTime"] = data["CreateTime"];
        if (data.contains("CreateName"))
            row["CreateName"] = data["CreateName"];
        row["data"] = std::move(data);
    }
    if (!graphId.empty()) {
        row["graphId"] = graphId;
        // A graph opens with the query text under "Data"; a followed graph shows the whole report.
        if (!row.contains("data"))
            row["data"] = { { "Id", graphId }, { "Data", "" } };
        for (auto& graph : tenant.catalogue["graphs"]) {
            if (textOf(graph, "Id") == graphId)
                row["title"] = graph["Name"];
        }
    }
    list.insert(list.begin(), std::move(row));
    return success(true);
}

// The followed record of a followed item as it stands now, as its list answers it to the user: a
// workflow instance at the step it stands at (its actions are those of that step), a form record
// with its title and people as last saved, a saved report query as last saved. None for an item
// that follows a whole template or a graph, or whose record is gone: the row then keeps what it
// had when it was followed.
std::optional<Json> followedRecordNow(const Json& row, const std::string& login, TenantState& tenant)
{
    std::string instanceId = textOf(row, "instanceId");
    if (instanceId.empty() || !textOf(row, "graphId").empty())
        return std::nullopt;
    int tplType = row.value("tplType", Json()).is_number_integer() ? row["tplType"].get<int>() : 0;
    if (tplType == 2 && tenant.workflows)
        return tenant.workflows->listItem(instanceId, login);
    if (tplType == 1 && tenant.forms) {
        Json now = tenant.forms->listRow(textOf(row, "tplId"), instanceId);
        if (now.is_object())
            return now;
    }
    if (tplType == 3 && tenant.catalogue["savedQueries"].is_object() && tenant.catalogue["savedQueries"].contains(instanceId)) {
        // As the report's list of saved queries answers it, without the store's own marks.
        Json now = tenant.catalogue["savedQueries"][instanceId];
        if (now.is_object()) {
            now.erase("Sequence");
            now.erase("UserName");
        }
        return now;
    }
    return std::nullopt;
}

// The ids of the published articles addressed to the user that the user has not read, left out
// those the user was told of already: marking the news seen ("updateMessageStatusByType" 3, which the
// article list sends) lists the unread ones in the user's "newsSeen", and the count counts what is
// published or left unread after. Each article keeps its own read state, which opening it sets.
std::vector<std::string> unseenArticles(TenantState& tenant, const Json& user)
{
    std::string login = textOf(user, "LoginName");
    Json& messages = tenant.messagesOf(user);
    std::vector<std::string> unseen;
    for (auto& article : tenant.articles) {
        if (!article.value("IsPost", false) || !article.value("IsApproved", false))
            continue;
        if (article.contains("Readers") && !listsName(article, "Readers", login))
            continue;
        std::string id = textOf(article, "Id");
        if (!listsName(article, "ReadBy", login) && !listsName(messages, "newsSeen", id))
            unseen.push_back(id);
    }
    return unseen;
}

} // namespace

void registerHomeActions(ActionTable& table)
{
    // A position may see only some of the top menus ("Menus" lists their texts).
    table.add("getSystemMenus", [](const Fields&, Json& user, const std::string& baseUrl, TenantState& tenant) {
        Json position = tenant.currentPosition(user);
        if (!position.contains("Menus") || !position["Menus"].is_array())
            return success(withBaseUrl(tenant.menus, baseUrl));
        Json menus = Json::array();
        for (auto& menu : tenant.menus) {
            for (auto& shown : position["Menus"]) {
                if (shown == menu.value("text", ""))
                    menus.push_back(menu);
            }
        }
        return success(withBaseUrl(menus, baseUrl));
    });

    for (const char* action : { "checkIsFocus", "addPositionFocus", "cancelPositionFocus" }) {
        table.add(action, [name = std::string(action)](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
            return focusAction(name, fields, user, tenant);
        });
    }

    table.add("getPositionFocus", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        Json rows = tenant.perUser(tenant.focus, positionIdOf(tenant, user), Json::array());
        std::string login = textOf(user, "LoginName");
        for (auto& row : rows) {
            if (auto now = followedRecordNow(row, login, tenant)) {
                // The row's own creation time and creator name, which the list shows beside the
                // record, are the record's as it stands too.
                for (const char* key : { "CreateTime", "CreateName" }) {
                    if (now->is_object() && now->contains(key))
                        row[key] = (*now)[key];
                }
                row["data"] = std::move(*now);
            }
            // A followed workflow instance shows its thread's comment count and new-message mark as
            // they stand, for this user.
            if (row.contains("data") && row["data"].is_object() && row["data"].contains("WFTplId"))
                tenant.markComments(row["data"], login);
        }
        return pageOf(rows, fields);
    });

    table.add("getMyMessageCount", [](const Fields&, Json& user, const std::string&, TenantState& tenant) {
        Json& messages = tenant.messagesOf(user);
        size_t unreadReminders = 0;
        for (auto& reminder : messages["reminders"]) {
            if (!reminder.value("status", false))
                ++unreadReminders;
        }
        return success({ { "1", unreadReminders }, { "2", messages.value("unreadWorkflow", 0) }, { "3", unseenArticles(tenant, user).size() } });
    });

    table.add("updateMessageStatusByType", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        std::string missing;
        std::string type = requiredField(fields, "type", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        Json& messages = tenant.messagesOf(user);
        if (type == "1") {
            for (auto& reminder : messages["reminders"])
                reminder["status"] = true;
        } else if (type == "2") {
            messages["unreadWorkflow"] = 0;
        } else if (type == "3") {
            for (auto& id : unseenArticles(tenant, user))
                messages["newsSeen"].push_back(id);
        } else {
            return failure("未知的消息类型：" + type);
        }
        return success();
    });

    table.add("getAllMyMessage", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        return pageOf(tenant.messagesOf(user)["reminders"], fields);
    });

    table.add("clearMyMessage", [](const Fields&, Json& user, const std::string&, TenantState& tenant) {
        tenant.messagesOf(user)["reminders"] = Json::array();
        return success();
    });
}

} // namespace devserver
