#include "DevServerTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr const char* leaveTpl = "c98703df-ae5a-50a8-9de6-64ec248d0157";
constexpr const char* purchaseTpl = "0af182eb-5fc9-5753-b019-5d6cb3107e33";
constexpr const char* expenseTpl = "83968ca8-1c62-56a9-bbc3-855097c98400";
constexpr const char* hrPosition = "1daacaa9-0e9e-5885-81d3-9a3b4962db3b";

}

class DevServerWorkflowTest : public DevServerTest {
protected:
    void as(const std::string& user) { ASSERT_TRUE(logOn(devserver::DevServer::demoPassword, user)["dto"]["success"].get<bool>()) << user; }

    // The instance as the user's list shows it, or null.
    Json row(const std::string& tpl, const std::string& id)
    {
        Json list = action("getListWorkflowData", { { "wfTplId", tpl }, { "sort", "CreateTime" }, { "dir", "DESC" }, { "queryKey", "" } });
        for (auto& item : list["dto"]["data"]) {
            if (item["Id"] == id)
                return item;
        }
        return Json();
    }

    std::set<std::string> todoIds()
    {
        std::set<std::string> ids;
        Json list = action("getDetailToDoList", { { "start", "0" }, { "limit", "100" } });
        for (auto& item : list["dto"]["data"])
            ids.insert(item["Id"].get<std::string>());
        return ids;
    }

    int unreadWorkflows() { return action("getMyMessageCount")["dto"]["data"]["2"].get<int>(); }

    std::string newestReminder()
    {
        auto reminders = action("getAllMyMessage", { { "start", "0" }, { "limit", "1" } })["dto"]["data"];
        return reminders.empty() ? std::string() : reminders[0]["content"].get<std::string>();
    }

    Json act(const std::string& tpl, const std::string& id, const std::string& node, const std::string& code, const std::string& memo = "",
        const std::string& actors = "[]")
    {
        return action("saveAndUpdateWFStatus", { { "wfTplId", tpl }, { "wfInstanceId", id }, { "title", "" }, { "wfDataObjectInstance", "[]" },
                                                   { "jsonForms", "[]" }, { "nodeId", node }, { "actionResult", code }, { "actionMemo", memo }, { "actorList", actors } });
    }
};

// Each action code carried out by the user it waits for: where the instance goes, whose to-do list it
// leaves and joins, and what its creator hears.
TEST_F(DevServerWorkflowTest, EveryActionCodeMovesTheInstanceAndTheToDoLists)
{
    struct Case {
        const char* name;
        const char* actor;
        const char* tpl;
        const char* instance;
        const char* code;
        const char* actors;
        int status;
        const char* node;
        // The user whose to-do list gains the instance (empty: nobody) and the creator's reminder.
        const char* receiver;
        const char* creator;
        const char* reminder;
    } cases[] = {
        { "recall to its sender", "zhangwei", leaveTpl, "wfi-leave-1", "4", "[]", 5, "leave-manager", "zhangwei", "", "" },
        { "approve to the end", "chenjing", expenseTpl, "wfi-expense-2", "1", "[]", 1, "expense-end", "", "wangqiang", "您发起的[北京出差差旅费]已审批完成。" },
        { "reject to the previous actor", "lina", expenseTpl, "wfi-expense-1", "2", "[]", 5, "expense-manager", "zhangwei", "liuyang", "您发起的[12月客户招待费]被李娜退回。" },
        { "veto", "chenjing", expenseTpl, "wfi-expense-2", "3", "[]", 3, "expense-gm", "", "wangqiang", "您发起的[北京出差差旅费]已被陈静否决。" },
        { "resume", "chenjing", purchaseTpl, "wfi-purchase-2", "10", "[]", 5, "purchase-gm", "chenjing", "", "" },
        { "terminate", "chenjing", purchaseTpl, "wfi-purchase-2", "12", "[]", 3, "purchase-gm", "", "liuyang", "您发起的[办公电脑采购]已被陈静终止。" },
        { "approve with a role as next actors", "wangqiang", purchaseTpl, "wfi-purchase-1", "1", R"([{"CompositeId":"role-gm","ActorType":7}])", 5, "purchase-gm", "chenjing", "", "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh data set for each case.
        devserver::DevServer server;
        ASSERT_TRUE(server.start());
        m_client = std::make_unique<httplib::Client>(server.baseUrl());
        m_cookie.clear();
        as(c.actor);
        Json before = row(c.tpl, c.instance);
        ASSERT_TRUE(before.is_object());
        EXPECT_TRUE(todoIds().count(c.instance) || std::string(c.code) == "4");
        Json answer = act(c.tpl, c.instance, before["currentNodeId"], c.code, "备注", c.actors);
        ASSERT_TRUE(answer["dto"]["success"].get<bool>()) << answer.dump();
        Json after = row(c.tpl, c.instance);
        EXPECT_EQ(after["status"], c.status);
        EXPECT_EQ(after["currentNodeId"], c.node);
        if (std::string(c.receiver) != c.actor) {
            EXPECT_FALSE(todoIds().count(c.instance)) << "the actor's to-do list no longer holds it";
        }
        if (*c.receiver) {
            as(c.receiver);
            EXPECT_TRUE(todoIds().count(c.instance));
            if (std::string(c.receiver) != c.actor) {
                EXPECT_EQ(unreadWorkflows(), 1) << "one more unread workflow for whom it reaches";
            }
        }
        if (*c.creator) {
            as(c.creator);
            EXPECT_EQ(newestReminder(), c.reminder);
        }
        m_client.reset();
    }
}

TEST_F(DevServerWorkflowTest, RefusalsSayWhy)
{
    as("lina");
    struct Case {
        const char* tpl;
        const char* instance;
        const char* node;
        const char* code;
        const char* actors;
        const char* message;
    } cases[] = {
        { expenseTpl, "wfi-expense-1", "expense-manager", "1", "[]", "流程已不在该节点，请刷新后再试" },
        { expenseTpl, "wfi-expense-1", "expense-finance", "3", "[]", "当前节点不能否决" },
        { expenseTpl, "wfi-expense-1", "expense-finance", "7", "[]", "未知的操作类型：7" },
        { expenseTpl, "wfi-expense-1", "expense-finance", "1", "{", "参数 actorList 格式不正确" },
        { expenseTpl, "wfi-expense-1", "expense-finance", "1", R"([{"CompositeId":"nobody","ActorType":6}])", "参数 actorList 格式不正确" },
        { expenseTpl, "wfi-expense-2", "expense-gm", "1", "[]", "您不是当前节点的执行者" },
        { expenseTpl, "wfi-expense-3", "expense-end", "1", "[]", "流程已结束" },
        { expenseTpl, "wfi-expense-1", "expense-finance", "4", "[]", "只有发送人可以撤回" },
        { leaveTpl, "wfi-expense-1", "expense-finance", "1", "[]", "流程实例不存在" },
        { purchaseTpl, "wfi-purchase-2", "purchase-gm", "10", "[]", "您没有控制流程的权限" },
    };
    for (auto& c : cases) {
        Json answer = act(c.tpl, c.instance, c.node, c.code, "", c.actors);
        EXPECT_FALSE(answer["dto"]["success"].get<bool>()) << c.message;
        EXPECT_EQ(answer["dto"]["message"], c.message);
    }
    Json split = action("splitAndUpdateWFStatus", { { "wfTplId", expenseTpl }, { "wfInstanceId", "wfi-expense-1" }, { "nodeId", "expense-finance" },
                                                      { "actionResult", "1" }, { "splitFormData", "{}" }, { "actorList", "[]" } });
    EXPECT_EQ(split["dto"]["message"], "当前节点不能分拆审批");
}

TEST_F(DevServerWorkflowTest, SubmissionReachesTheFirstApproverAndHistoryRecordsTheSteps)
{
    as("liuyang");
    Json saved = action("saveWorkflowInstance",
        { { "wfTplId", leaveTpl }, { "wfInstanceId", "" }, { "title", "调休申请" }, { "isImportant", "false" }, { "isUrgent", "true" },
            { "wfDataObjectInstance", R"([{"Id":"","ObjTplId":"wf-form-leave","WFDataTplId":"wfd-leave-form","Action":"create","ObjName":"调休申请","ObjDataInstanceId":""}])" },
            { "jsonForms", R"([{"formTplId":"wf-form-leave","isSubmit":"true","formInstanceId":"","wfInstanceId":"","JsonFormData":"{\"Title\":\"调休申请\",\"Days\":\"1\"}","panelId":""}])" },
            { "isSubmit", "true" } });
    ASSERT_TRUE(saved["dto"]["success"].get<bool>()) << saved.dump();
    std::string id = saved["dto"]["data"]["wFInstanceId"];
    Json item = row(leaveTpl, id);
    EXPECT_EQ(item["status"], 5);
    EXPECT_EQ(item["isUrgent"], true);
    EXPECT_EQ(item["createdByMyself"], true);

    // The main form's record holds what the submission carried.
    Json objects = action("getWFDataInstances", { { "wfTplId", leaveTpl }, { "wfInstanceId", id }, { "currentNodeId", "" } })["dto"]["data"];
    ASSERT_EQ(objects.size(), 1u);
    Json cells = action("getFormData", { { "formTplId", "wf-form-leave" }, { "formInstanceId", objects[0]["ObjDataInstanceId"] } })["dto"]["data"];
    bool found = false;
    for (auto& cell : cells)
        found = found || (cell["fieldName"] == "Days" && cell["value"] == "1");
    EXPECT_TRUE(found) << cells.dump();

    as("zhangwei");
    EXPECT_TRUE(todoIds().count(id));
    EXPECT_EQ(unreadWorkflows(), 1);
    Json approved = act(leaveTpl, id, "leave-manager", "1", "同意", std::string(R"([{"CompositeId":")") + hrPosition + R"(","ActorType":6}])");
    ASSERT_TRUE(approved["dto"]["success"].get<bool>()) << approved.dump();
    EXPECT_FALSE(todoIds().count(id));

    Json history = action("getWFRunResult", { { "wfTplId", leaveTpl }, { "wfInstanceId", id } })["dto"]["data"];
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]["ActorName"], "刘洋");
    EXPECT_EQ(history[0]["ActionResult"], 101);
    EXPECT_EQ(history[1]["NodeName"], "部门经理审批{经理}");
    EXPECT_EQ(history[1]["ActionMemo"], "同意");

    // The chart's text form: every node with its state, and the transitions as edges.
    Json chart = action("getWFTemplate", { { "wfTplId", leaveTpl }, { "wfInstanceId", id } })["dto"]["data"]["chart"];
    EXPECT_EQ(chart["currentNodeId"], "leave-hr");
    std::vector<std::string> states;
    for (auto& node : chart["nodes"])
        states.push_back(node["state"]);
    EXPECT_EQ(states, (std::vector<std::string> { "passed", "passed", "current", "waiting" }));
    EXPECT_EQ(chart["edges"].size(), 3u);
    EXPECT_EQ(chart["edges"][0]["from"], "leave-start");
}

TEST_F(DevServerWorkflowTest, ListsSearchPageAndDeleteOnlyWhatTheUserMay)
{
    as("zhangwei");
    auto list = [&](const Fields& extra) {
        Fields fields { { "wfTplId", expenseTpl }, { "sort", "CreateTime" }, { "dir", "DESC" } };
        fields.insert(fields.end(), extra.begin(), extra.end());
        return action("getListWorkflowData", fields)["dto"];
    };
    // Zhang Wei's expense claims: the four instances of the engine's own and the nine of his first
    // page's to-do rows.
    Json page = list({ { "queryKey", "" }, { "start", "1" }, { "limit", "2" } });
    EXPECT_EQ(page["total"], 13);
    ASSERT_EQ(page["data"].size(), 2u);
    EXPECT_EQ(page["data"][0]["Id"], "wfi-expense-2");
    EXPECT_TRUE(page["roleAction"].is_object());

    struct Case {
        const char* queryKey;
        size_t count;
    } cases[] = {
        { R"([{"id":"status","value1":"1","value2":""}])", 2 },
        { R"([{"id":"status","value1":"所有","value2":""}])", 13 },
        { R"([{"id":"creator","value1":"刘洋","value2":""}])", 2 },
        { R"([{"id":"createTime","value1":"2026-12-01","value2":"2026-12-31"}])", 2 },
        { R"([{"id":"nodeId","value1":"expense-gm","value2":""}])", 2 },
        { R"([{"id":"operator","value1":"李娜","value2":""}])", 5 },
        { R"([{"id":"title","value1":"费","value2":""},{"id":"status","value1":"5","value2":""}])", 6 },
        { R"([{"id":"iHandled","value1":"x","value2":""}])", 5 },
        { R"([{"id":"iStart","value1":"x","value2":""}])", 4 },
    };
    for (auto& c : cases)
        EXPECT_EQ(list({ { "queryKey", c.queryKey } })["data"].size(), c.count) << c.queryKey;
    EXPECT_EQ(list({ { "queryKey", "[" } })["message"], "查询条件格式不正确");

    Json refused = action("deleteWFInstance", { { "ids", "wfi-expense-1" } });
    EXPECT_EQ(refused["dto"]["message"], "只能删除自己发起的流程：12月客户招待费");
    as("liuyang");
    ASSERT_TRUE(action("deleteWFInstance", { { "ids", "wfi-expense-1|wfi-expense-4" } })["dto"]["success"].get<bool>());
    as("lina");
    EXPECT_FALSE(todoIds().count("wfi-expense-1")) << "a deleted instance leaves every to-do list";

    // Li Na started a leave request, and claims and purchases among Zhang Wei's to-do rows.
    Json started = action("getStartOrActorWFTemplate", { { "isStart", "true" } })["dto"]["data"];
    std::vector<std::string> names;
    for (auto& tpl : started) {
        names.push_back(tpl["Name"]);
        EXPECT_EQ(tpl["HasNewMsg"], false);
    }
    EXPECT_EQ(names, (std::vector<std::string> { "请假审批", "采购申请", "费用报销流程" }));
}

TEST_F(DevServerWorkflowTest, OrganisationTreesNameTheirPeople)
{
    as("zhangwei");
    Json roles = action("getAllRoles")["dto"]["data"];
    ASSERT_EQ(roles.size(), 5u);
    EXPECT_EQ(roles[0]["name"], "部门经理");
    ASSERT_EQ(roles[0]["children"].size(), 3u);
    EXPECT_EQ(roles[0]["children"][0]["name"], "销售部-销售经理");
    EXPECT_EQ(roles[0]["children"][0]["userName"], "张伟");
    EXPECT_TRUE(roles[0]["children"][2]["userName"].is_null()) << "the finance manager's post is vacant";
    EXPECT_TRUE(roles[4]["children"].empty());

    Json units = action("getAllPositions")["dto"]["data"];
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0]["isOU"], true);
    EXPECT_EQ(units[0]["children"].size(), 5u);
    Json sales = units[0]["children"][1];
    EXPECT_EQ(sales["text"], "销售部");
    ASSERT_EQ(sales["positions"].size(), 2u);
    EXPECT_EQ(sales["positions"][1]["userName"], "刘洋") << "the try-out account holding the post is not named";
    EXPECT_EQ(sales["positions"][1]["isOU"], false);
    EXPECT_EQ(sales["positions"][1]["rankName"], "专员");
}

// Every to-do row a user sees at start stands for an instance the engine runs: it opens, has a
// history and a chart, keeps its place in the list, and moves on like any other.
TEST_F(DevServerWorkflowTest, EveryToDoRowOpensAsARealInstance)
{
    for (const char* user : { "zhangwei", "lina", "wangqiang", "liuyang", "chenjing", "zhaomin" }) {
        SCOPED_TRACE(user);
        as(user);
        Json rows = action("getDetailToDoList", { { "start", "0" }, { "limit", "100" } })["dto"]["data"];
        for (auto& item : rows) {
            std::string id = item["Id"];
            std::string tpl = item["WFTplId"];
            SCOPED_TRACE(id);
            Json objects = action("getWFDataInstances", { { "wfTplId", tpl }, { "wfInstanceId", id }, { "currentNodeId", item.value("currentNodeId", "") } });
            ASSERT_TRUE(objects["dto"]["success"].get<bool>()) << objects.dump();
            bool mainWithRecord = false;
            for (auto& object : objects["dto"]["data"])
                mainWithRecord = mainWithRecord || (object["MustBeNew"] == true && object["ObjDataInstanceId"].is_string());
            EXPECT_TRUE(mainWithRecord);
            Json history = action("getWFRunResult", { { "wfTplId", tpl }, { "wfInstanceId", id } });
            ASSERT_TRUE(history["dto"]["success"].get<bool>());
            // Only a draft may have no step yet.
            EXPECT_TRUE(!history["dto"]["data"].empty() || item["status"] == 4);
            EXPECT_TRUE(action("getWFTemplate", { { "wfTplId", tpl }, { "wfInstanceId", id } })["dto"]["success"].get<bool>());
        }
    }

    as("zhangwei");
    Json rows = action("getDetailToDoList", { { "start", "0" }, { "limit", "100" } })["dto"]["data"];
    ASSERT_EQ(rows.size(), 36u) << "the first page keeps every row";
    // The first row stays first, its comment count its thread's, which holds no message.
    EXPECT_EQ(rows[0]["title"], "4月差旅费报销");
    EXPECT_EQ(rows[0]["msgTotal"], 0);
    // A running row waits for its owner, who can approve it; it then leaves the list.
    Json* running = nullptr;
    for (auto& item : rows) {
        if (item["status"] == 5 && item["WFTplName"] == "合同审批") {
            running = &item;
            break;
        }
    }
    ASSERT_TRUE(running);
    EXPECT_EQ((*running)["isTask"], true);
    std::string id = (*running)["Id"];
    Json approved = act((*running)["WFTplId"], id, (*running)["currentNodeId"], "1", "同意");
    ASSERT_TRUE(approved["dto"]["success"].get<bool>()) << approved.dump();
    EXPECT_FALSE(todoIds().count(id));
}

// The travel instance that the README names holds a file of every kind; its main form has the file
// field those files belong to, so a user who opens the instance reaches them.
TEST_F(DevServerWorkflowTest, TheTravelInstancesFormShowsItsFilesInItsFileField)
{
    as("zhangwei");
    const std::string id = "e8198948-702b-55f6-9429-161547ef9629";
    Json objects = action("getWFDataInstances", { { "wfTplId", expenseTpl }, { "wfInstanceId", id }, { "currentNodeId", "" } })["dto"]["data"];
    Json main;
    for (auto& object : objects) {
        if (object["MustBeNew"] == true)
            main = object;
    }
    ASSERT_TRUE(main.is_object()) << objects.dump();
    std::string formTplId = main["ObjTplId"];
    std::string recordId = main["ObjDataInstanceId"];
    Json tpl = action("getFormTemplate", { { "formTplId", formTplId }, { "version", "-1" } })["dto"]["data"];
    std::string fileField;
    for (auto& definition : tpl["fields"]) {
        if (definition["ControlTypes"] == 11)
            fileField = definition["FieldName"];
    }
    ASSERT_EQ(fileField, "附件") << tpl.dump();
    Json files = action("getFileAttachments", { { "formTplId", formTplId }, { "instanceId", recordId }, { "conditionField", fileField } })["dto"]["data"];
    std::set<std::string> kinds;
    for (auto& file : files) {
        std::string name = file["FileName"];
        kinds.insert(name.substr(name.rfind('.') + 1));
    }
    EXPECT_EQ(files.size(), 11u) << files.dump();
    EXPECT_EQ(kinds, (std::set<std::string> { "pdf", "docx", "xlsx", "pptx", "txt", "jpg", "png", "gif", "mp4", "zip" }));
}

// A followed instance is answered as it stands now, to each pull of the followed list: its step, its
// actors and what its follower may do there. Zhang Wei follows a leave request waiting for him at
// 部门经理审批; its creator recalls it; his followed row then reads the step it went back to and
// offers nothing to approve, as the creator's list reads it. (The row kept the step it stood at when
// it was followed, and opening it offered 批准 / 退回 for a step the instance had left.)
TEST_F(DevServerWorkflowTest, AFollowedInstanceIsListedAsItStandsNow)
{
    as("liuyang");
    Json saved = action("saveWorkflowInstance",
        { { "wfTplId", leaveTpl }, { "wfInstanceId", "" }, { "title", "调休申请" }, { "isImportant", "false" }, { "isUrgent", "false" },
            { "wfDataObjectInstance", "[]" }, { "jsonForms", "[]" }, { "isSubmit", "true" } });
    ASSERT_TRUE(saved["dto"]["success"].get<bool>()) << saved.dump();
    std::string id = saved["dto"]["data"]["wFInstanceId"];

    as("zhangwei");
    ASSERT_TRUE(action("addPositionFocus", { { "tplType", "2" }, { "tplId", leaveTpl }, { "instanceId", id } })["dto"]["success"].get<bool>());
    auto followed = [&] {
        Json items = action("getPositionFocus", { { "start", "0" }, { "limit", "100" } })["dto"]["data"];
        for (auto& item : items) {
            if (item.value("instanceId", "") == id)
                return item["data"];
        }
        return Json();
    };
    Json before = followed();
    ASSERT_TRUE(before.is_object());
    EXPECT_EQ(before["currentNodeId"], "leave-manager");
    EXPECT_EQ(before["isTask"], true);

    as("liuyang");
    Json recalled = act(leaveTpl, id, "leave-manager", "4");
    ASSERT_TRUE(recalled["dto"]["success"].get<bool>()) << recalled.dump();
    Json creators = row(leaveTpl, id);
    ASSERT_TRUE(creators.is_object());
    ASSERT_NE(creators["currentNodeId"], "leave-manager");

    as("zhangwei");
    for (int pull = 0; pull < 2; ++pull) {
        SCOPED_TRACE(pull);
        Json after = followed();
        ASSERT_TRUE(after.is_object());
        for (const char* key : { "currentNodeId", "currentNodeName", "currentActors", "status", "isStartNode" })
            EXPECT_EQ(after[key], creators[key]) << key;
        EXPECT_EQ(after["isTask"], false);
        EXPECT_EQ(after["actionType"], 0);
        EXPECT_EQ(after["createdByMyself"], false);
    }
}

// Instances made in the same second are listed newest first in a newest-first list, and oldest first
// in an oldest-first one. (The sort kept the order of making among equal times: the older came first
// either way.)
TEST_F(DevServerWorkflowTest, InstancesOfOneSecondAreListedInTheOrderTheyWereMade)
{
    m_server.setServerTime("2026/12/20 10:00:00");
    as("liuyang");
    std::vector<std::string> made;
    for (const char* title : { "第一个", "第二个", "第三个" }) {
        Json saved = action("saveWorkflowInstance", { { "wfTplId", leaveTpl }, { "wfInstanceId", "" }, { "title", title }, { "wfDataObjectInstance", "[]" },
                                                        { "jsonForms", "[]" }, { "isSubmit", "false" } });
        ASSERT_TRUE(saved["dto"]["success"].get<bool>()) << saved.dump();
        made.push_back(saved["dto"]["data"]["wFInstanceId"]);
    }
    for (const char* dir : { "DESC", "ASC" }) {
        SCOPED_TRACE(dir);
        Json rows = action("getListWorkflowData", { { "wfTplId", leaveTpl }, { "sort", "CreateTime" }, { "dir", dir }, { "queryKey", "" } })["dto"]["data"];
        std::vector<std::string> listed;
        for (auto& item : rows) {
            if (std::find(made.begin(), made.end(), item["Id"]) != made.end())
                listed.push_back(item["Id"]);
        }
        std::vector<std::string> expected = made;
        if (std::string(dir) == "DESC")
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected);
        if (std::string(dir) == "DESC") {
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows[0]["Id"], made.back()) << "the newest is listed first";
        }
    }
}

// A workflow action that stores is kept whole or refused whole: its main form's data, its data
// objects, its step and its split are read and checked before anything changes. Each case runs on a
// fresh data set as 王强, whom 办公家具采购 waits for at 部门经理审批, and reads the main form, the
// instance and the list back after the refusal. (The main form was saved before a data object or a
// second save was refused; a split whose line was chosen twice stored the new record's first half.)
TEST_F(DevServerWorkflowTest, AnActionThatStoresIsKeptWholeOrRefusedWhole)
{
    const std::string purchase = "wfi-purchase-1";
    auto form = [](const Json& data) {
        return Json::array({ { { "formTplId", "wf-form-purchase" }, { "isSubmit", "false" }, { "formInstanceId", "wfi-purchase-1" },
            { "wfInstanceId", "wfi-purchase-1" }, { "JsonFormData", data.dump() } } })
            .dump();
    };
    const std::string supplier = form({ { "Supplier", "苏州家具厂" } });
    const std::string twice = R"({"FormItemListDatas":[{"ItemListFieldId":"wp-items","ItemListSubFields":["pl-2","pl-2"]}]})";
    struct Case {
        const char* name;
        const char* action;
        Fields fields;
        const char* refusal;
    } cases[] = {
        { "a data object without its template", "saveAndUpdateWFStatus",
            { { "jsonForms", supplier }, { "wfDataObjectInstance", R"([{"Id":"x","Action":"update"}])" } }, "参数 wfDataObjectInstance 缺少 WFDataTplId" },
        { "a data object that is no record", "saveAndUpdateWFStatus", { { "jsonForms", supplier }, { "wfDataObjectInstance", "[1]" } },
            "参数 wfDataObjectInstance 格式不正确" },
        { "the main form twice", "saveAndUpdateWFStatus",
            { { "jsonForms", Json::array({ Json::parse(supplier)[0], Json::parse(supplier)[0] }).dump() }, { "wfDataObjectInstance", "[]" } },
            "参数 jsonForms 重复了主表单" },
        { "a line of the main form named twice", "saveAndUpdateWFStatus",
            { { "jsonForms",
                  form({ { "Supplier", "苏州家具厂" },
                      { "wf-sub-purchase-items", Json::array({ { { "Id", "pl-1" }, { "Action", "update" }, { "Quantity", "9" } }, { { "Id", "pl-1" }, { "Action", "delete" } } }) } }) },
                { "wfDataObjectInstance", "[]" } },
            "主表单保存失败：明细行重复：pl-1" },
        { "a split line chosen twice", "splitAndUpdateWFStatus", { { "jsonForms", supplier }, { "wfDataObjectInstance", "[]" }, { "splitFormData", twice } },
            "主表单保存失败：明细行重复：pl-2" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        devserver::DevServer server;
        ASSERT_TRUE(server.start());
        m_client = std::make_unique<httplib::Client>(server.baseUrl());
        m_cookie.clear();
        as("wangqiang");
        auto record = [&] { return action("getFormData", { { "formTplId", "wf-form-purchase" }, { "formInstanceId", purchase } })["dto"]["data"]; };
        auto total = [&] { return action("getListWorkflowData", { { "wfTplId", purchaseTpl }, { "queryKey", "" } })["dto"]["total"]; };
        Json recordBefore = record();
        Json rowBefore = row(purchaseTpl, purchase);
        Json totalBefore = total();
        ASSERT_TRUE(recordBefore.is_array());

        Fields fields { { "wfTplId", purchaseTpl }, { "wfInstanceId", purchase }, { "title", "" }, { "nodeId", "purchase-manager" }, { "actionResult", "1" },
            { "actionMemo", "" }, { "actorList", "[]" } };
        fields.insert(fields.end(), c.fields.begin(), c.fields.end());
        Json answer = action(c.action, fields);
        EXPECT_FALSE(answer["dto"]["success"].get<bool>()) << answer.dump();
        EXPECT_EQ(answer["dto"].value("message", ""), c.refusal);
        EXPECT_EQ(record(), recordBefore) << "the main form changed";
        Json rowAfter = row(purchaseTpl, purchase);
        for (const char* key : { "currentNodeId", "status", "title", "isTask" })
            EXPECT_EQ(rowAfter[key], rowBefore[key]) << key;
        EXPECT_EQ(total(), totalBefore) << "an instance was added";
        EXPECT_TRUE(todoIds().count(purchase));
        m_client.reset();
    }
}

// A new instance whose save is refused leaves nothing behind: no instance and no main form record.
TEST_F(DevServerWorkflowTest, ARefusedNewInstanceLeavesNoFormRecord)
{
    as("liuyang");
    auto records = [&] { return action("getListFormData", { { "formTplId", "wf-form-leave" } })["dto"]["total"]; };
    auto instances = [&] { return action("getListWorkflowData", { { "wfTplId", leaveTpl }, { "queryKey", "" } })["dto"]["total"]; };
    Json recordsBefore = records();
    Json instancesBefore = instances();
    Json refused = action("saveWorkflowInstance",
        { { "wfTplId", leaveTpl }, { "wfInstanceId", "" }, { "title", "调休申请" }, { "wfDataObjectInstance", R"([{"Action":"create"}])" },
            { "jsonForms", R"([{"formTplId":"wf-form-leave","isSubmit":"true","formInstanceId":"","wfInstanceId":"","JsonFormData":"{\"Title\":\"调休申请\",\"Days\":\"1\"}"}])" },
            { "isSubmit", "true" } });
    EXPECT_FALSE(refused["dto"]["success"].get<bool>());
    EXPECT_EQ(refused["dto"].value("message", ""), "参数 wfDataObjectInstance 缺少 WFDataTplId");
    EXPECT_EQ(records(), recordsBefore);
    EXPECT_EQ(instances(), instancesBefore);
}

// A workflow's main-form record names the instance's creator as its own, by user id and signed name
// as a form save names its maker, and the server's time when it was made, which the app's look-up of
// a save whose answer was lost compares with "getServerTime"; a change of it names who made the
// change. A demonstration instance's record was made with the instance. (The records named no
// creator and were made at a fixed time, whatever the server's clock said.)
TEST_F(DevServerWorkflowTest, AMainFormRecordNamesTheInstancesCreatorAndTheTimeItWasMade)
{
    const std::string now = "2027/01/05 10:20:30";
    m_server.setServerTime(now);
    // The records of a main-form template as its list answers them, by id.
    auto records = [this](const std::string& formTpl) {
        std::map<std::string, Json> byId;
        Json items = action("getListFormData", { { "formTplId", formTpl } })["dto"]["data"];
        for (auto& item : items)
            byId[item["Id"].get<std::string>()] = item;
        return byId;
    };
    // The maker as a form save of the user names it.
    auto maker = [&](const std::string& login) {
        as(login);
        Json saved = action("saveFormData", { { "formTplId", "tpl-controls" }, { "formInstanceId", "" }, { "isSubmit", "false" }, { "JsonFormData", "{}" } });
        Json item = records("tpl-controls")[saved["dto"]["data"].get<std::string>()];
        return std::pair { item["Creator"], item["CreatorName"] };
    };
    auto [liuyang, liuyangsName] = maker("liuyang");
    auto [zhaomin, zhaominsName] = maker("zhaomin");
    auto [wangqiang, wangqiangsName] = maker("wangqiang");
    ASSERT_TRUE(liuyang.is_string() && !liuyang.get<std::string>().empty());

    struct Case {
        const char* what;
        const char* login;
        const char* formTpl;
        // Does what makes the record, and answers the action's answer.
        std::function<Json()> make;
        Json creator;
        Json creatorName;
        std::string createTime;
    };
    std::vector<Case> cases {
        { "a new instance saved with its form", "liuyang", "wf-form-leave",
            [&] {
                return action("saveWorkflowInstance", { { "wfTplId", leaveTpl }, { "wfInstanceId", "" }, { "title", "调休" }, { "wfDataObjectInstance", "[]" },
                                                   { "jsonForms", R"([{"formTplId":"wf-form-leave","isSubmit":"false","formInstanceId":"","JsonFormData":"{\"Days\":\"1\"}"}])" },
                                                   { "isSubmit", "true" } });
            },
            liuyang, liuyangsName, now },
        { "a new instance saved without its form", "liuyang", "wf-form-leave",
            [&] {
                return action("saveWorkflowInstance", { { "wfTplId", leaveTpl }, { "wfInstanceId", "" }, { "title", "年假" }, { "wfDataObjectInstance", "[]" },
                                                   { "jsonForms", "[]" }, { "isSubmit", "false" } });
            },
            liuyang, liuyangsName, now },
        { "a line split off an instance of another user", "wangqiang", "wf-form-purchase",
            [&] {
                return action("splitAndUpdateWFStatus", { { "wfTplId", purchaseTpl }, { "wfInstanceId", "wfi-purchase-1" }, { "title", "" }, { "nodeId", "purchase-manager" },
                                                     { "actionResult", "1" }, { "actionMemo", "" }, { "actorList", "[]" }, { "wfDataObjectInstance", "[]" }, { "jsonForms", "[]" },
                                                     { "splitFormData", R"({"FormItemListDatas":[{"ItemListFieldId":"wp-items","ItemListSubFields":["pl-2"]}]})" } });
            },
            zhaomin, zhaominsName, now },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        as(c.login);
        auto before = records(c.formTpl);
        Json made = c.make();
        ASSERT_TRUE(made["dto"]["success"].get<bool>()) << made.dump();
        auto after = records(c.formTpl);
        ASSERT_EQ(after.size(), before.size() + 1) << "no record was made";
        for (auto& [id, item] : after) {
            if (before.count(id))
                continue;
            EXPECT_EQ(item["Creator"], c.creator);
            EXPECT_EQ(item["CreatorName"], c.creatorName);
            EXPECT_EQ(item["CreateTime"], c.createTime);
        }
    }

    // The split changed the instance's own record, by the one who split it.
    Json changed = records("wf-form-purchase")["wfi-purchase-1"];
    EXPECT_EQ(changed["ModifyByName"], wangqiangsName);
    EXPECT_EQ(changed["ModifyTime"], now);
    // A demonstration instance's record: its creator's, made when the instance was.
    Json demonstration = records("wf-form-leave")["wfi-leave-3"];
    EXPECT_EQ(demonstration["Creator"], maker("lina").first);
    EXPECT_EQ(demonstration["CreateTime"], "2026/12/10 18:00:00");
}

// The template's rights, which the list answers as its roleAction, are what the engine allows. zhangwei
// approved the first step of liuyang's contract and of liuyang's leave request and acts at neither
// instance's node now: 合同审批's rights give him control and veto, so he suspends, resumes and vetoes
// the contract; 请假审批's rights give neither, so the leave request refuses him.
TEST_F(DevServerWorkflowTest, ControlAndVetoThatTheListGrantsAreAllowed)
{
    constexpr const char* contractTpl = "fc70d64e-28ae-5377-9fdf-0f680bbfe7f9";
    auto start = [this](const char* tpl, const char* form, const char* dataTpl, const char* title, const char* values) {
        std::string objects = std::string(R"([{"Id":"","ObjTplId":")") + form + R"(","WFDataTplId":")" + dataTpl + R"(","Action":"create","ObjName":")" + title + R"(","ObjDataInstanceId":""}])";
        std::string forms = std::string(R"([{"formTplId":")") + form + R"(","isSubmit":"true","formInstanceId":"","wfInstanceId":"","JsonFormData":")" + values + R"(","panelId":""}])";
        Json saved = action("saveWorkflowInstance", { { "wfTplId", tpl }, { "wfInstanceId", "" }, { "title", title }, { "isImportant", "false" }, { "isUrgent", "false" },
                                                       { "wfDataObjectInstance", objects }, { "jsonForms", forms }, { "isSubmit", "true" } });
        EXPECT_TRUE(saved["dto"]["success"].get<bool>()) << saved.dump();
        return saved["dto"]["data"]["wFInstanceId"].get<std::string>();
    };
    as("liuyang");
    std::string contract = start(contractTpl, "wf-form-contract", "wfd-contract-form", "运输合同", R"({\"Title\":\"运输合同\"})");
    std::string leave = start(leaveTpl, "wf-form-leave", "wfd-leave-form", "调休申请", R"({\"Title\":\"调休申请\",\"Days\":\"1\"})");

    as("zhangwei");
    ASSERT_TRUE(act(contractTpl, contract, "contract-legal", "1", "同意")["dto"]["success"].get<bool>());
    ASSERT_TRUE(act(leaveTpl, leave, "leave-manager", "1", "同意", std::string(R"([{"CompositeId":")") + hrPosition + R"(","ActorType":6}])")["dto"]["success"].get<bool>());
    Json contractList = action("getListWorkflowData", { { "wfTplId", contractTpl }, { "sort", "CreateTime" }, { "dir", "DESC" }, { "queryKey", "" } });
    EXPECT_EQ(contractList["dto"]["roleAction"]["control"], 1);
    EXPECT_EQ(contractList["dto"]["roleAction"]["veto"], 1);
    Json leaveList = action("getListWorkflowData", { { "wfTplId", leaveTpl }, { "sort", "CreateTime" }, { "dir", "DESC" }, { "queryKey", "" } });
    EXPECT_EQ(leaveList["dto"]["roleAction"]["control"], 0);
    EXPECT_EQ(leaveList["dto"]["roleAction"]["veto"], 0);

    struct Case {
        const char* name;
        const char* tpl;
        std::string instance;
        const char* code;
        const char* message;
        int status;
    } cases[] = {
        { "suspend with the template's control", contractTpl, contract, "11", "", 2 },
        { "resume with the template's control", contractTpl, contract, "10", "", 5 },
        { "veto with the template's veto", contractTpl, contract, "3", "", 3 },
        { "suspend without control", leaveTpl, leave, "11", "您没有控制流程的权限", 5 },
        { "veto without veto", leaveTpl, leave, "3", "您不是当前节点的执行者", 5 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json before = row(c.tpl, c.instance);
        ASSERT_TRUE(before.is_object());
        Json answer = act(c.tpl, c.instance, before["currentNodeId"], c.code);
        EXPECT_EQ(answer["dto"]["success"].get<bool>(), !*c.message) << answer.dump();
        if (*c.message) {
            EXPECT_EQ(answer["dto"]["message"], c.message);
        }
        EXPECT_EQ(row(c.tpl, c.instance)["status"], c.status);
    }
}
