#include "DevServerTestSupport.h"

#include "devserver/ActionTable.h"
#include "devserver/TenantState.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

class DevServerActionTest : public DevServerTest {
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    }

    // The envelope's data after checking that the action succeeded.
    Json data(const std::string& name, const Fields& fields = {})
    {
        Json answer = action(name, fields);
        EXPECT_TRUE(answer["dto"]["success"].get<bool>()) << name << ": " << answer.dump();
        return answer["dto"]["data"];
    }

    std::string userId() { return logOn()["dto"]["data"]["user"]["Id"]; }
};

TEST_F(DevServerActionTest, EnvelopesOfTheSessionActions)
{
    std::string me = userId();
    struct Case {
        std::string action;
        Fields fields;
        std::function<void(const Json& data)> check;
    };
    std::vector<Case> cases {
        { "getSystemMenus", {}, [](const Json& data) {
             std::set<int> types;
             std::function<void(const Json&)> collect = [&](const Json& items) {
                 for (auto& item : items) {
                     if (item.contains("objType"))
                         types.insert(item["objType"].get<int>());
                     // A function carries a null list of children: the client opens a folder
                     // for any other, an absent one included.
                     if (item.value("leaf", false))
                         EXPECT_TRUE(item.contains("children") && item["children"].is_null()) << item["text"];
                     else if (item.contains("children"))
                         collect(item["children"]);
                 }
             };
             collect(data);
             // Every object type, the one the client drops, and the "系统" folder it skips.
             EXPECT_EQ(types, (std::set<int> { 1, 2, 3, 4, 5, 15, 16, 99 }));
             EXPECT_EQ(data.back()["text"], "系统");
         } },
        { "getRoleAction", { { "tplType", "1" }, { "tplId", "unknown" } }, [](const Json& data) { EXPECT_EQ(data["C"], 1); } },
        { "getUserBaseInfo", { { "userId", me } }, [](const Json& data) { EXPECT_EQ(data["Mobile"], "13812345678"); } },
        { "getProductFields", {}, [](const Json& data) { EXPECT_EQ(data[0]["ProductPropertieFieldIds"].size(), 3u); } },
        { "getIntegrateReportTplList", {}, [](const Json& data) {
             ASSERT_TRUE(data.is_object());
             bool landscape = false;
             for (auto& [id, entry] : data.items())
                 landscape |= entry["ReportType"] == 3;
             EXPECT_TRUE(landscape);
         } },
        { "getFullClientConfigByNameInCaptionValue", { { "configName", "签到功能配置v2" } }, [](const Json& data) {
             EXPECT_EQ(data["ConfigData"][0]["FormDatas"][0]["应用场景"], "功能菜单");
         } },
        { "getFullClientConfigByNameInCaptionValue", { { "configName", "平面图展示功能配置" } }, [](const Json& data) { EXPECT_TRUE(data.is_null()); } },
        { "getMyMessageCount", { { "channel", "3" }, { "status", "0" } }, [](const Json& data) {
             EXPECT_EQ(data["1"], 6);
             EXPECT_EQ(data["3"], 11);
         } },
        { "getCommentStatus", {}, [](const Json& data) {
             // The demonstration thread's instance waits for another user; Zhang Wei neither started nor handled it.
             EXPECT_EQ(data["StartNodeMsg"], false);
             EXPECT_EQ(data["ActorNodeMsg"], false);
         } },
        { "getUserHeadImage", { { "userId", me } }, [](const Json& data) {
             EXPECT_EQ(data["FileName"], "头像.png");
             EXPECT_FALSE(data.contains("File"));
         } },
        { "terminalRegister", { { "terminalType", "1" }, { "terminalToken", "token-1" }, { "userId", me } }, [](const Json& data) { EXPECT_TRUE(data.is_null()); } },
        { "terminalUnRegister", { { "terminalToken", "token-1" }, { "userId", me } }, [](const Json& data) { EXPECT_TRUE(data.is_null()); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        c.check(data(c.action, c.fields));
    }

    // The server time is answered at the top level, not in "dto".
    m_server.setServerTime("2026/12/12 09:30:00");
    Json time = action("getServerTime");
    EXPECT_EQ(time["success"], true);
    EXPECT_EQ(time["data"], "2026/12/12 09:30:00");
    EXPECT_FALSE(time.contains("dto"));
}

TEST_F(DevServerActionTest, RefusedActionsAnswerAMessage)
{
    struct Case {
        std::string action;
        Fields fields;
        std::string message;
    };
    std::vector<Case> cases {
        { "noSuchAction", {}, "unknown action noSuchAction" },
        { "getRoleAction", {}, "缺少参数：tplId" },
        { "terminalRegister", { { "terminalType", "1" } }, "缺少参数：terminalToken" },
        { "getUserBaseInfo", { { "userId", "nobody" } }, "用户不存在！" },
        { "getDetailToDoList", { { "start", "abc" } }, "参数 start 无效：abc" },
        { "getAllMyMessage", { { "limit", "-1" } }, "参数 limit 无效：-1" },
        { "updateMessageStatusByType", { { "type", "9" } }, "未知的消息类型：9" },
        { "cancelPositionFocus", { { "tplType", "1" }, { "tplId", "nothing-followed" } }, "未关注该对象！" },
        { "addPositionFocus", { { "tplType", "1" }, { "tplId", "no-such-template" } }, "关注的模板不存在！" },
        { "deleteFileAttatchments", { { "formTplId", "x" }, { "ids", "a|b" } }, "附件不存在或已被删除！" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        Json answer = action(c.action, c.fields);
        EXPECT_FALSE(answer["dto"]["success"].get<bool>());
        EXPECT_EQ(answer["dto"]["message"], c.message);
    }
    // An action that no area answers is still in the request log, with what was sent.
    auto unknown = m_server.requestsForAction("noSuchAction");
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].path, "/BPMService/BPMAsyncServiceHandler.ashx");
}

TEST(DevServerActionTableTest, ActionsAreFoundByNameWithTheirAccessAndRegisteredOnce)
{
    using devserver::ActionTable;
    ActionTable table;
    auto answering = [](std::string body) {
        return [body](const devserver::FormFields&, nlohmann::ordered_json&, const std::string&, devserver::TenantState&) {
            devserver::Answer answer;
            answer.body = body;
            return answer;
        };
    };
    table.add("getA", answering("a"));
    table.add("getB", answering("b"), ActionTable::Access::Public);
    EXPECT_THROW(table.add("getA", answering("again")), std::logic_error);

    ASSERT_NE(table.find("getA"), nullptr);
    EXPECT_EQ(table.find("getA")->access, ActionTable::Access::Session);
    EXPECT_EQ(table.find("getB")->access, ActionTable::Access::Public);
    EXPECT_EQ(table.find("getC"), nullptr);
    nlohmann::ordered_json nobody;
    devserver::TenantState tenant;
    // The first registration stays in place.
    EXPECT_EQ(table.find("getA")->handler({}, nobody, "", tenant).body, "a");
    EXPECT_EQ(table.actions(), (std::vector<std::string> { "getA", "getB" }));
}

TEST_F(DevServerActionTest, ToDoRowsComeInPages)
{
    std::set<std::string> ids;
    std::vector<size_t> sizes;
    for (int start = 0; start <= 45; start += 15) {
        Json answer = action("getDetailToDoList", { { "start", std::to_string(start) }, { "limit", "15" } });
        ASSERT_TRUE(answer["dto"]["success"].get<bool>());
        EXPECT_EQ(answer["dto"]["total"], 36);
        sizes.push_back(answer["dto"]["data"].size());
        for (auto& row : answer["dto"]["data"]) {
            ids.insert(row["Id"].get<std::string>());
            for (const char* key : { "WFTplId", "WFTplName", "creator", "creatorName", "status", "msgTotal", "hasNewMsg" })
                EXPECT_TRUE(row.contains(key)) << key;
        }
    }
    EXPECT_EQ(sizes, (std::vector<size_t> { 15, 15, 6, 0 }));
    EXPECT_EQ(ids.size(), 36u);
}

// The unread news count is counted from the published articles and what the user has read: the
// articles the list shows published and not read (one answered without a read state among them),
// one fewer for each article opened, none once the news are marked seen, as the article list marks
// them (the list keeps each article's own read state); another user's count is hers. (It was a fixed
// 2 while 11 were unread.)
TEST_F(DevServerActionTest, TheUnreadNewsCountIsThePublishedArticlesNotYetRead)
{
    auto unreadInList = [&] {
        int unread = 0;
        for (auto& row : data("getListArticle", { { "start", "0" }, { "limit", "100" } }))
            unread += row["IsPost"] == true && row["IsApproved"] == true && row.value("IsReaded", false) == false;
        return unread;
    };
    auto newsCount = [&] { return data("getMyMessageCount")["3"].get<int>(); };
    EXPECT_EQ(newsCount(), 11);
    EXPECT_EQ(unreadInList(), 11);

    data("getArticle", { { "Id", "news-1" } });
    data("getArticle", { { "Id", "news-2" } });
    EXPECT_EQ(newsCount(), 10) << "news-2 was read before";
    EXPECT_EQ(unreadInList(), 10);

    data("updateMessageStatusByType", { { "type", "3" } });
    EXPECT_EQ(newsCount(), 0);
    EXPECT_EQ(unreadInList(), 10) << "each article keeps its own read state";
    data("getArticle", { { "Id", "news-3" } });
    EXPECT_EQ(newsCount(), 0);
    EXPECT_EQ(unreadInList(), 9);

    ASSERT_TRUE(logOn(devserver::DevServer::demoPassword, "lina")["dto"]["success"].get<bool>());
    EXPECT_EQ(newsCount(), 17) << "another user's reading is not hers";
}

TEST_F(DevServerActionTest, RemindersArePagedMarkedReadAndCleared)
{
    Json first = action("getAllMyMessage", { { "channel", "3" }, { "start", "0" }, { "limit", "15" } });
    EXPECT_EQ(first["dto"]["total"], 23);
    EXPECT_EQ(first["dto"]["data"].size(), 15u);
    EXPECT_EQ(data("getAllMyMessage", { { "start", "15" }, { "limit", "15" } }).size(), 8u);

    data("updateMessageStatusByType", { { "type", "1" } });
    EXPECT_EQ(data("getMyMessageCount")["1"], 0);
    data("updateMessageStatusByType", { { "type", "3" } });
    EXPECT_EQ(data("getMyMessageCount")["3"], 0);

    data("clearMyMessage");
    Json cleared = action("getAllMyMessage", { { "start", "0" }, { "limit", "15" } });
    EXPECT_EQ(cleared["dto"]["total"], 0);
    EXPECT_TRUE(cleared["dto"]["data"].empty());
}

TEST_F(DevServerActionTest, FollowingAddsChecksListsAndCancels)
{
    Json list = action("getPositionFocus", { { "start", "0" }, { "limit", "10" } });
    size_t total = list["dto"]["total"].get<size_t>();
    ASSERT_GE(total, 7u);
    std::set<int> types;
    for (auto& row : list["dto"]["data"])
        types.insert(row["tplType"].get<int>());
    EXPECT_EQ(types, (std::set<int> { 1, 2, 3, 4 }));

    std::string report = list["dto"]["data"][4]["tplId"];
    // An empty instance id names the template itself, as an absent one does.
    Fields thing { { "tplType", "3" }, { "tplId", report } };
    Fields sameThing { { "tplType", "3" }, { "tplId", report }, { "instanceId", "" } };
    EXPECT_EQ(data("checkIsFocus", thing), false);
    EXPECT_EQ(data("addPositionFocus", sameThing), true);
    EXPECT_EQ(data("checkIsFocus", thing), true);
    EXPECT_EQ(data("addPositionFocus", thing), true);

    Json after = action("getPositionFocus", { { "start", "0" }, { "limit", "10" } });
    EXPECT_EQ(after["dto"]["total"], total + 1);
    EXPECT_EQ(after["dto"]["data"][0]["tplId"], report);
    EXPECT_EQ(after["dto"]["data"][0]["tplName"], "销售业绩统计");

    EXPECT_EQ(data("cancelPositionFocus", thing), true);
    EXPECT_EQ(data("checkIsFocus", thing), false);
    EXPECT_FALSE(action("cancelPositionFocus", thing)["dto"]["success"].get<bool>());

    // A graph is a different thing from its report.
    Json graphRow;
    for (auto& row : after["dto"]["data"]) {
        if (row["tplType"] == 4)
            graphRow = row;
    }
    ASSERT_TRUE(graphRow.is_object());
    Fields graph { { "tplType", "4" }, { "tplId", graphRow["tplId"] }, { "graphId", graphRow["graphId"] } };
    EXPECT_EQ(data("checkIsFocus", graph), true);
    EXPECT_EQ(data("checkIsFocus", { { "tplType", "4" }, { "tplId", graphRow["tplId"] } }), false);
}

// Every form the user's menu and followed items open is one the server has, so it opens with its
// list; only "系统参数" names a template the server lacks, on purpose, to show the user that failure.
TEST_F(DevServerActionTest, MenuAndFollowedFormsNameTemplatesTheServerHas)
{
    auto hasTemplate = [&](const std::string& tplId) {
        return action("getFormTemplate", { { "formTplId", tplId }, { "version", "-1" } })["dto"]["success"].get<bool>();
    };
    std::set<std::string> missing;
    size_t forms = 0;
    std::function<void(const Json&)> visit = [&](const Json& items) {
        for (auto& item : items) {
            if (item.value("objType", 0) == 1) {
                ++forms;
                if (!hasTemplate(item["url"]))
                    missing.insert(item["text"]);
            }
            if (item["children"].is_array())
                visit(item["children"]);
        }
    };
    Json menus = data("getSystemMenus");
    visit(menus);
    EXPECT_GE(forms, 6u);
    EXPECT_EQ(missing, std::set<std::string> { "系统参数" });

    size_t followedForms = 0;
    Json followed = data("getPositionFocus", { { "start", "0" }, { "limit", "100" } });
    for (auto& item : followed) {
        if (item["tplType"] == 1) {
            ++followedForms;
            EXPECT_TRUE(hasTemplate(item["tplId"])) << item.dump();
        }
    }
    EXPECT_GE(followedForms, 2u);
}

// Every report of the menu can be followed, the landscape one too: following names the report by
// its template, which the server must know.
// The menu as the client shows it (a "系统" item is skipped at every level, an item of object type 5
// dropped): the form whose template is missing can be opened to show the failure, the attendance
// functions of the menu channel are all reachable (one item names a row, another none, which offers
// the function list of every row), and each main-menu item finds a picture in the app's icon map
// rather than being drawn as text.
TEST_F(DevServerActionTest, TheShownMenuReachesEveryFunctionWithAnIcon)
{
    std::ifstream mapFile(std::filesystem::path(devserver::DevServer::defaultDataDirectory()) / ".." / ".." / "resources" / "MenuImageMap.json");
    std::stringstream mapBytes;
    mapBytes << mapFile.rdbuf();
    Json iconMap = Json::parse(mapBytes.str(), nullptr, false);
    ASSERT_TRUE(iconMap.is_object());
    Json attendanceRows = data("getFullClientConfigByNameInCaptionValue", { { "configName", "签到功能配置v2" } })["ConfigData"][0]["FormDatas"];
    ASSERT_TRUE(attendanceRows.is_array());

    std::set<std::string> shown;
    std::set<std::string> reachableRows;
    size_t functionLists = 0;
    std::function<void(const Json&, int)> visit = [&](const Json& items, int level) {
        for (auto& item : items) {
            std::string text = item.value("text", "");
            if (text == "系统" || item.value("objType", 0) == 5)
                continue;
            shown.insert(text);
            if (level == 0) {
                bool hasIcon = iconMap.contains(text);
                for (auto& [key, name] : iconMap.items())
                    hasIcon |= text.find(key) != std::string::npos;
                EXPECT_TRUE(hasIcon) << text << " is drawn as text on the main menu";
            }
            if (item.value("objType", 0) == 99) {
                Json config = Json::parse(item["url"].get<std::string>());
                if (config["ConfigName"] == "签到功能配置v2") {
                    std::string rowId = config.value("ConfigFormInstanceId", "");
                    size_t offered = 0;
                    for (auto& row : attendanceRows) {
                        if (rowId.empty() ? row["应用场景"] == "功能菜单" : row["Id"] == rowId) {
                            reachableRows.insert(row["名称"].get<std::string>());
                            ++offered;
                        }
                    }
                    EXPECT_GE(offered, 1u) << text << " offers no attendance function";
                    functionLists += offered > 1;
                }
            }
            if (item["children"].is_array())
                visit(item["children"], level + 1);
        }
    };
    visit(data("getSystemMenus"), 0);
    EXPECT_TRUE(shown.count("系统参数")) << "the form whose template is missing cannot be opened";
    for (const char* function : { "总部定点签到", "外勤签到", "外出登记" })
        EXPECT_TRUE(reachableRows.count(function)) << function;
    EXPECT_GE(functionLists, 1u) << "no menu item offers the function list";
}

TEST_F(DevServerActionTest, EveryReportOfTheMenuCanBeFollowed)
{
    std::vector<std::pair<std::string, std::string>> reports;
    std::function<void(const Json&)> visit = [&](const Json& items) {
        for (auto& item : items) {
            std::string url = item.value("url", "");
            // A report's address is its template id after the letter that says how it opens.
            if (item.value("objType", 0) == 3 && url.size() == 37)
                reports.emplace_back(item["text"], url.substr(1));
            if (item["children"].is_array())
                visit(item["children"]);
        }
    };
    visit(data("getSystemMenus"));
    ASSERT_GE(reports.size(), 5u);
    for (auto& [name, tplId] : reports) {
        SCOPED_TRACE(name);
        Fields report { { "tplType", "3" }, { "tplId", tplId } };
        Json added = action("addPositionFocus", report);
        EXPECT_TRUE(added["dto"]["success"].get<bool>()) << added.dump();
        EXPECT_EQ(data("checkIsFocus", report), true);
        EXPECT_EQ(data("cancelPositionFocus", report), true);
    }
}

TEST_F(DevServerActionTest, AttachmentsAreListedAndDeleted)
{
    EXPECT_EQ(data("getFileAttachments", { { "formTplId", "x" }, { "instanceId", "y" }, { "conditionField", "附件" } }), Json::array());

    Json all = data("getPositionFocus", { { "start", "0" }, { "limit", "10" } });
    std::string formTplId = all[0]["tplId"];
    std::string instanceId = all[0]["instanceId"];
    Fields query { { "formTplId", formTplId }, { "instanceId", instanceId }, { "conditionField", "附件" } };
    Json files = data("getFileAttachments", query);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1]["FileName"], "语音留言.amr");
    EXPECT_GT(files[1]["FileLength"].get<int>(), 6);

    std::string ids = files[0]["Id"].get<std::string>() + "|unknown";
    Json deleted = data("deleteFileAttatchments", { { "formTplId", formTplId }, { "ids", ids } });
    EXPECT_EQ(deleted, Json::array({ files[0]["Id"] }));
    EXPECT_EQ(data("getFileAttachments", query).size(), 1u);
}

} // namespace

namespace {

// With "withId" "true" the option lists name each row with its id in braces, the form the client takes
// the id of a chosen option back out of; without it (or "false") the names are plain.
TEST_F(DevServerActionTest, OptionListsCarryIdsOnlyWhenAskedTo)
{
    struct Case {
        const char* action;
        Fields fields;
        const char* name;
    } cases[] = {
        { "getPositionsByRoleId", { { "roleId", "role-sales" }, { "type", "user" }, { "withId", "true" } }, "张伟{u-001}" },
        { "getPositionsByRoleId", { { "roleId", "role-sales" }, { "type", "user" }, { "withId", "false" } }, "张伟" },
        { "getPositionsByRoleId", { { "roleId", "role-sales" }, { "withId", "true" } }, "销售经理{p-001}" },
        { "getPositionsByRoleId", { { "roleId", "role-sales" }, { "withId", "false" } }, "销售经理" },
        { "getActiveFormTpls", { { "withId", "true" } }, "全部控件演示{tpl-controls}" },
        { "getActiveFormTpls", {}, "全部控件演示" },
        { "getReportActiveTemplates", { { "withId", "true" } }, "销售业绩统计{rpt-sales}" },
        { "getGraphConfigurationsByReportTemplateId", { { "reportTplId", "rpt-sales" }, { "withId", "true" } }, "月度柱状图{g1}" },
        { "getRoles", { { "withId", "true" } }, "销售{role-sales}" },
        { "getRoles", { { "withId", "false" } }, "销售" },
        { "getListEntityField", { { "range", "all" }, { "entityId", "tpl-controls" }, { "withId", "true" } }, "标题{f-title}" },
        { "getListSubEntityForm", { { "entityId", "tpl-controls" }, { "withId", "true" } }, "明细{sub-items}" },
        { "getListReportData", { { "reportTplId", "rpt-sales" }, { "withId", "true" } }, "华南区{r1}" },
        // Lists that never take ids keep their names even when asked.
        { "getDictionaryDatas", { { "typeId", "customer-level" }, { "withId", "true" } }, "重要客户" },
    };
    for (auto& c : cases) {
        Json rows = data(c.action, c.fields);
        ASSERT_TRUE(rows.is_array() && !rows.empty()) << c.action;
        EXPECT_EQ(rows[0]["Name"], c.name) << c.action;
    }
    // A row without a name stays without one rather than becoming just "{id}".
    Json levels = data("getDictionaryDatas", { { "typeId", "customer-level" } });
    EXPECT_EQ(levels[2]["Name"], "");
}

// A list field with remote paging asks getRefListData for one page at a time and learns the number of
// all lines; without "start" and "limit" every line comes at once.
TEST_F(DevServerActionTest, ReferencedListLinesComeInPages)
{
    Fields asked { { "rule", "customerOrders" }, { "conditionValue", "东方科技" }, { "targetFormTplId", "t" }, { "targetFieldId", "f" } };
    EXPECT_EQ(data("getRefListData", asked).size(), 2u);

    struct Case {
        const char* start;
        const char* limit;
        std::vector<std::string> orders;
    } cases[] = {
        { "0", "15", { "订单一", "订单二" } },
        { "1", "15", { "订单二" } },
        { "0", "1", { "订单一" } },
        { "2", "15", {} },
        { "9", "15", {} },
        { "0", "0", {} },
    };
    for (auto& c : cases) {
        Fields page = asked;
        page.push_back({ "start", c.start });
        page.push_back({ "limit", c.limit });
        Json answer = action("getRefListData", page);
        ASSERT_TRUE(answer["dto"]["success"].get<bool>()) << c.start << "/" << c.limit;
        EXPECT_EQ(answer["dto"]["total"], 2) << c.start << "/" << c.limit;
        std::vector<std::string> orders;
        for (auto& line : answer["dto"]["data"])
            orders.push_back(line["OrderName"].get<std::string>());
        EXPECT_EQ(orders, c.orders) << c.start << "/" << c.limit;
    }

    for (const char* bad : { "-1", "x", "" }) {
        Fields page = asked;
        page.push_back({ "start", bad });
        page.push_back({ "limit", "15" });
        Json answer = action("getRefListData", page);
        EXPECT_FALSE(answer["dto"]["success"].get<bool>()) << bad;
        EXPECT_EQ(answer["dto"]["message"], "分页参数不正确") << bad;
    }
}

} // namespace

TEST_F(DevServerActionTest, SavedInstancesRecordTheirCreatorAndLastModifier)
{
    m_server.setServerTime(std::string("2026/12/12 10:11:12"));
    ASSERT_TRUE(logOn(devserver::DevServer::demoPassword, "lina")["dto"]["success"].get<bool>());
    std::string id = data("saveFormData", { { "formTplId", "tpl-controls" }, { "JsonFormData", R"({"Title":"新建"})" } });
    auto rowOf = [&](const std::string& instanceId) {
        for (auto& row : data("getListFormData", { { "formTplId", "tpl-controls" } })) {
            if (row["Id"] == instanceId)
                return row;
        }
        return Json();
    };
    Json created = rowOf(id);
    EXPECT_EQ(created.value("CreatorName", ""), "财务部-李娜");
    EXPECT_EQ(created.value("Creator", ""), "e8b80df8-fd8f-53ab-8e8f-51e42b400dfb");
    EXPECT_EQ(created.value("CreateTime", ""), "2026/12/12 10:11:12");
    EXPECT_FALSE(created.contains("ModifyByName"));

    m_server.setServerTime(std::string("2026/12/13 08:00:00"));
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    data("saveFormData", { { "formTplId", "tpl-controls" }, { "formInstanceId", id }, { "JsonFormData", R"({"Title":"改过"})" } });
    Json changed = rowOf(id);
    EXPECT_EQ(changed.value("CreatorName", ""), "财务部-李娜");
    EXPECT_EQ(changed.value("ModifyByName", ""), "销售部-张伟");
    EXPECT_EQ(changed.value("ModifyTime", ""), "2026/12/13 08:00:00");
    EXPECT_EQ(changed.value("Title", ""), "改过");
}

// A record saved now comes first in its newest-first list, written as the stored rows are written:
// its time with slashes and its creator with the department ("销售部-张伟"), as the customer
// register's rows read; the visit records, whose times are written with dashes, sort it among them
// alike. (It came last in the customer register: its time, "2026-12-16 01:35:08", sorted below
// "2026/10/18 10:30:00" as text, and its creator read "张伟".)
TEST_F(DevServerActionTest, ANewRecordComesFirstInItsNewestFirstList)
{
    m_server.setServerTime(std::string("2026/12/16 01:35:08"));
    for (const char* form : { "89f0df2d-6801-5366-ab14-6163cfdb9a17", "tpl-visits" }) {
        SCOPED_TRACE(form);
        Json before = data("getListFormData", { { "formTplId", form }, { "start", "0" }, { "limit", "100" } });
        ASSERT_FALSE(before.empty());
        std::string id = data("saveFormData", { { "formTplId", form }, { "JsonFormData", R"({"Title":"新客户"})" } });
        ASSERT_FALSE(id.empty());
        Json first = data("getListFormData", { { "formTplId", form }, { "start", "0" }, { "limit", "1" }, { "sort", "CreateTime" }, { "dir", "DESC" } });
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0]["Id"], id);
        EXPECT_EQ(first[0]["CreateTime"], "2026/12/16 01:35:08");
        EXPECT_EQ(first[0]["CreatorName"], "销售部-张伟");
        Json oldestFirst = data("getListFormData", { { "formTplId", form }, { "start", "0" }, { "limit", "1" }, { "sort", "CreateTime" }, { "dir", "ASC" } });
        ASSERT_EQ(oldestFirst.size(), 1u);
        EXPECT_NE(oldestFirst[0]["Id"], id);
    }
}

// The client asks for a row creator's portrait and opens the creator's page by the creator's user
// id: every list names its creators by an id that "getUserHeadImage" knows, never by a login name.
TEST_F(DevServerActionTest, ListRowsNameTheirCreatorsByUserId)
{
    data("saveFormData", { { "formTplId", "tpl-controls" }, { "JsonFormData", R"({"Title":"新建"})" } });
    struct Case {
        const char* action;
        Fields fields;
        const char* key;
    } cases[] = {
        { "getListFormData", { { "formTplId", "tpl-controls" } }, "Creator" },
        { "getListFormData", { { "formTplId", "89f0df2d-6801-5366-ab14-6163cfdb9a17" }, { "limit", "40" } }, "Creator" },
        { "getDetailToDoList", { { "limit", "40" } }, "creator" },
        { "getPositionFocus", {}, "creator" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.action);
        Json rows = data(c.action, c.fields);
        ASSERT_TRUE(rows.is_array());
        ASSERT_FALSE(rows.empty());
        int named = 0;
        for (auto& row : rows) {
            const Json& item = row.contains("data") ? row["data"] : row;
            if (!item.contains(c.key))
                continue;
            ++named;
            std::string creator = item[c.key];
            Json answer = action("getUserHeadImage", { { "userId", creator } });
            EXPECT_TRUE(answer["dto"]["success"].get<bool>()) << creator;
        }
        EXPECT_GT(named, 0);
    }
}

TEST_F(DevServerActionTest, AttendanceFencesFollowTheMapServiceAndACheckOutClosesTheOpenRecord)
{
    auto centreOfRow = [&](const std::string& rowId) {
        Json config = data("getFullClientConfigByNameInCaptionValue", { { "configName", "签到功能配置v2" } });
        for (auto& row : config["ConfigData"][0]["FormDatas"]) {
            if (row["Id"] == rowId)
                return row.value("签到功能配置-签到中心位置", "");
        }
        return std::string();
    };
    const std::string menuRow = "2ed2326f-dc04-56e3-9e74-7d5ef50bf88c";
    EXPECT_EQ(centreOfRow(menuRow), "31.192686,121.448532");
    m_server.setGISProvider("amap");
    EXPECT_EQ(centreOfRow(menuRow), "31.186327,121.442138");
    EXPECT_EQ(logOn()["dto"]["data"]["tenant"]["GISProvider"], "amap");

    // The record form comes whole with the configuration, as the attendance screens read it.
    Json config = data("getFullClientConfigByNameInCaptionValue", { { "configName", "签到功能配置v2" } });
    Json recordForm = config["ConfigData"][1];
    EXPECT_EQ(recordForm["ConfigItemName"], "#签到记录存储单模板");
    EXPECT_EQ(recordForm["FormTplData"]["fields"].size(), 13u);

    Json session = logOn()["dto"]["data"]["user"];
    std::string userId = session["Id"], userName = session["Name"];
    Json query = Json::array({ { { "id", "status" }, { "value1", "1" }, { "value2", "" } },
        { { "id", "f-att-status" }, { "value1", "未签退" }, { "value2", "" } },
        { { "id", "f-att-user-name" }, { "value1", userName }, { "value2", "" } },
        { { "id", "f-att-user-id" }, { "value1", userId }, { "value2", "" } } });
    auto openRecords = [&] { return data("getListFormData", { { "formTplId", "tpl-attendance" }, { "queryKey", query.dump() } }); };
    EXPECT_TRUE(openRecords().empty());

    Json checkIn = { { "EmployeeId", userId }, { "EmployeeName", userName }, { "CheckInTime", "2026-12-12 08:58:00" }, { "CheckInPlace", "上海市徐汇区漕溪北路88号" },
        { "CheckInLatitude", 31.186327 }, { "CheckInLongitude", 121.442138 }, { "CheckOutStatus", "未签退" } };
    std::string id = data("saveFormData", { { "formTplId", "tpl-attendance" }, { "isSubmit", "true" }, { "JsonFormData", checkIn.dump() } });
    Json open = openRecords();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]["Id"], id);

    Json checkOut = { { "CheckOutStatus", "已签退" }, { "CheckOutTime", "2026-12-12 18:02:00" }, { "CheckOutPlace", "美罗城(肇嘉浜路1111号)" } };
    data("saveFormData", { { "formTplId", "tpl-attendance" }, { "formInstanceId", id }, { "isSubmit", "true" }, { "JsonFormData", checkOut.dump() } });
    EXPECT_TRUE(openRecords().empty());
    Json all = data("getListFormData", { { "formTplId", "tpl-attendance" } });
    ASSERT_EQ(all.size(), 1u) << "the check-out changed the check-in's record";
    EXPECT_EQ(all[0]["CheckInTime"], "2026-12-12 08:58:00");
    EXPECT_EQ(all[0]["CheckOutTime"], "2026-12-12 18:02:00");
}
