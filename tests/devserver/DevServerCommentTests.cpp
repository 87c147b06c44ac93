#include "tests/devserver/DevServerTestSupport.h"

#include <set>

namespace {

constexpr const char* storageForm = "48a3d2a6-9626-50f5-afa6-cdb6ca1615be";
constexpr const char* commentReport = "361ad4fa-4b9e-56d1-957e-d02fc79a50ba";

} // namespace

class DevServerCommentTest : public DevServerTest {
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        logOn();
    }

    // The thread's rows newer than `after`, newest first, as the comment screen asks for them.
    Json threadRows(const std::string& instanceId, int64_t after, int start = 0, int limit = 300)
    {
        Json conditions = Json::array({
            { { "Id", "q-cmt-objtype" }, { "Operator", "=" }, { "DestValue", "流程" } },
            { { "Id", "q-cmt-objinstance" }, { "Operator", "=" }, { "DestValue", instanceId } },
            { { "Id", "q-cmt-order" }, { "Operator", ">" }, { "DestValue", std::to_string(after) } },
        });
        return action("doReportQuery", { { "reportTplId", commentReport }, { "queryString", conditions.dump() }, { "start", std::to_string(start) },
                                             { "limit", std::to_string(limit) }, { "sort", "OrderIndex" }, { "dir", "DESC" } });
    }
};

TEST_F(DevServerCommentTest, TheConfigurationNamesTheStorageFormAndTheReport)
{
    Json answer = action("getFullClientConfigByNameInCaptionValue", { { "configName", "评论功能配置" } });
    ASSERT_TRUE(answer["dto"]["success"].get<bool>());
    std::map<std::string, Json> items;
    for (auto& item : answer["dto"]["data"]["ConfigData"])
        items[item["ConfigItemName"].get<std::string>()] = item;
    ASSERT_TRUE(items.count("#评论信息存储单模板"));
    Json tpl = items["#评论信息存储单模板"]["FormTplData"];
    EXPECT_EQ(storageForm, tpl["Id"].get<std::string>());
    std::set<std::string> captions;
    for (auto& field : tpl["fields"])
        captions.insert(field["Caption"].get<std::string>());
    for (const char* caption : { "UserId", "UserName", "PositionId", "ObjType", "ObjTplId", "ObjInstanceId", "MessageType", "MessageContent",
             "FileId", "RecordDuration", "BeAtedActors", "SendingTime", "MessageAttachment", "VideoThumbnail" })
        EXPECT_TRUE(captions.count(caption)) << caption;
    ASSERT_TRUE(items.count("评论功能配置"));
    std::string reportText = items["评论功能配置"]["FormDatas"][0]["评论消息报表"].get<std::string>();
    EXPECT_NE(std::string::npos, reportText.find(std::string("{") + commentReport + "}"));
}

TEST_F(DevServerCommentTest, TheDemonstrationThreadIsListedNewestFirstAboveAnIndexAndTheEmptyOneHasNothing)
{
    Json page = threadRows(devserver::DevServer::commentThreadInstanceId, 0);
    ASSERT_TRUE(page["dto"]["success"].get<bool>());
    size_t total = page["dto"]["total"].get<size_t>();
    EXPECT_EQ(m_server.commentMessageCount(devserver::DevServer::commentThreadInstanceId), total);
    EXPECT_GT(total, 300u);
    auto& rows = page["dto"]["data"];
    ASSERT_EQ(300u, rows.size());
    std::set<int64_t> kinds;
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GT(rows[i - 1]["OrderIndex"].get<int64_t>(), rows[i]["OrderIndex"].get<int64_t>());
    for (auto& row : rows) {
        kinds.insert(row["CmtMessageType"].get<int64_t>());
        Json objects = Json::parse(row["dataObjs"].get<std::string>());
        EXPECT_EQ(storageForm, objects["formInstances"][0]["tplId"].get<std::string>());
    }
    EXPECT_EQ((std::set<int64_t> { 1, 2, 3 }), kinds);

    int64_t newest = rows[0]["OrderIndex"].get<int64_t>();
    EXPECT_EQ(0u, threadRows(devserver::DevServer::commentThreadInstanceId, newest)["dto"]["data"].size());
    EXPECT_EQ(1u, threadRows(devserver::DevServer::commentThreadInstanceId, newest - 1)["dto"]["data"].size());
    EXPECT_EQ(0u, threadRows(devserver::DevServer::emptyThreadInstanceId, 0)["dto"]["total"].get<size_t>());

    // A voice message's file is an AMR file that its record's attachment field lists.
    for (auto& row : rows) {
        if (row["CmtMessageType"].get<int64_t>() != 3)
            continue;
        std::string record = Json::parse(row["dataObjs"].get<std::string>())["formInstances"][0]["instanceId"];
        Json files = action("getFileAttachments", { { "formTplId", storageForm }, { "instanceId", record }, { "conditionField", "CmtAttachment" } });
        ASSERT_EQ(1u, files["dto"]["data"].size());
        EXPECT_EQ(row["CmtFileId"].get<std::string>() + ".amr", files["dto"]["data"][0]["FileName"].get<std::string>());
        break;
    }
}

TEST_F(DevServerCommentTest, ASavedRecordOfTheStorageFormBecomesTheThreadsNewestMessageWithItsFile)
{
    // The file goes up first under the provisional id, as the client sends it.
    Json ticket = action("getFileUploadRequest", { { "count", "1" }, { "key", "form/t/" + std::string(storageForm) + "/temp_f-1/CmtAttachment/${filename}" } });
    ASSERT_TRUE(ticket["dto"]["success"].get<bool>());
    std::string token = ticket["dto"]["data"]["token"][0];
    httplib::MultipartFormDataItems parts {
        { "formId", storageForm, "", "" }, { "conditionField", "CmtAttachment", "", "" }, { "token", token, "", "" }, { "instanceId", "temp_f-1", "", "" },
        { "file", "JPEGDATA", "f-1.JPG", "image/jpeg" },
    };
    auto upload = m_client->Post("/BPMService/BPMAsyncServiceHandler.ashx?action=UploadFormAttachment", cookieHeaders(), parts);
    ASSERT_TRUE(upload);
    ASSERT_EQ(200, upload->status);

    Json data = { { "CmtUserId", "626e5d46-04ea-5c63-a530-2b98e96739fd" }, { "CmtUserName", "销售经理-张伟" }, { "CmtObjType", "流程" },
        { "CmtObjTplId", devserver::DevServer::emptyThreadTplId }, { "CmtObjInstanceId", devserver::DevServer::emptyThreadInstanceId },
        { "CmtMessageType", "2" }, { "CmtFileId", "f-1" }, { "CmtSendingTime", "2026-12-13 09:00:00" }, { "CmtAttachment", "temp_f-1" } };
    Json saved = action("saveFormData", { { "formTplId", storageForm }, { "isSubmit", "true" }, { "forceFill", "forceempty" }, { "formInstanceId", "" },
                                            { "JsonFormData", data.dump() } });
    ASSERT_TRUE(saved["dto"]["success"].get<bool>());
    std::string record = saved["dto"]["data"];

    Json rows = threadRows(devserver::DevServer::emptyThreadInstanceId, 0)["dto"]["data"];
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("f-1", rows[0]["CmtFileId"].get<std::string>());
    EXPECT_EQ("销售经理-张伟", rows[0]["CmtUserName"].get<std::string>());
    EXPECT_EQ("CmtAttachment@@QX-FILE-NORMAL@@", rows[0]["CmtAttachment"].get<std::string>());
    EXPECT_EQ(record, Json::parse(rows[0]["dataObjs"].get<std::string>())["formInstances"][0]["instanceId"].get<std::string>());
    Json files = action("getFileAttachments", { { "formTplId", storageForm }, { "instanceId", record }, { "conditionField", "CmtAttachment" } });
    ASSERT_EQ(1u, files["dto"]["data"].size());
    EXPECT_EQ("f-1.JPG", files["dto"]["data"][0]["FileName"].get<std::string>());
}

TEST_F(DevServerCommentTest, TheParticipantsAndTheReadMarkOfAThread)
{
    Json actors = action("getCommentActors", { { "objTplId", devserver::DevServer::commentThreadTplId }, { "objInstanceId", devserver::DevServer::commentThreadInstanceId } });
    ASSERT_TRUE(actors["dto"]["success"].get<bool>());
    std::set<std::string> names;
    for (auto& actor : actors["dto"]["data"]) {
        EXPECT_FALSE(actor["UserId"].get<std::string>().empty());
        EXPECT_FALSE(actor["PositionId"].get<std::string>().empty());
        names.insert(actor["UserName"].get<std::string>());
    }
    EXPECT_FALSE(names.empty());
    EXPECT_FALSE(action("getCommentActors", { { "objTplId", "x" }, { "objInstanceId", "no-such-instance" } })["dto"]["success"].get<bool>());

    EXPECT_EQ(0, m_server.commentReadIndex("zhangwei", devserver::DevServer::commentThreadInstanceId));
    Json marked = action("updateCommentStatus", { { "objTplId", devserver::DevServer::commentThreadTplId }, { "objInstanceId", devserver::DevServer::commentThreadInstanceId } });
    ASSERT_TRUE(marked["dto"]["success"].get<bool>());
    EXPECT_GT(m_server.commentReadIndex("zhangwei", devserver::DevServer::commentThreadInstanceId), 0);
    EXPECT_FALSE(action("updateCommentStatus", { { "objTplId", "x" } })["dto"]["success"].get<bool>());
}

// The rows of the lists that show workflow instances, with the message count and the new-message mark
// of each instance's thread: the to-do list, the followed instances and the workflow lists of the
// templates that have threads.
class DevServerThreadCountTest : public DevServerCommentTest {
protected:
    struct Listed {
        std::string list;
        Json row;
    };

    std::vector<Listed> listedRows()
    {
        std::vector<Listed> rows;
        Json todos = action("getDetailToDoList", { { "start", "0" }, { "limit", "100" } });
        for (auto& row : todos["dto"]["data"])
            rows.push_back({ "getDetailToDoList", row });
        Json followed = action("getPositionFocus", { { "start", "0" }, { "limit", "100" } });
        for (auto& row : followed["dto"]["data"]) {
            if (row.contains("data") && row["data"].contains("WFTplId"))
                rows.push_back({ "getPositionFocus", row["data"] });
        }
        for (const char* tpl : { devserver::DevServer::commentThreadTplId, devserver::DevServer::emptyThreadTplId }) {
            Json listed = action("getListWorkflowData", { { "wfTplId", tpl }, { "start", "0" }, { "limit", "100" } });
            for (auto& row : listed["dto"]["data"])
                rows.push_back({ "getListWorkflowData", row });
        }
        return rows;
    }

    // The instance's rows among the listed ones, one per list that shows it.
    std::vector<Listed> rowsOf(const std::string& instanceId)
    {
        std::vector<Listed> found;
        for (auto& listed : listedRows()) {
            if (listed.row["Id"] == instanceId)
                found.push_back(listed);
        }
        return found;
    }
};

// Every listed row counts the messages its thread holds, as the thread reads them, and marks new
// messages while the user has not read them. (The to-do rows showed the counts of the data set:
// 赵敏's 4月差旅费报销 7 and 陈静's row 1, both threads empty.)
TEST_F(DevServerThreadCountTest, EveryListedRowCountsTheMessagesOfItsThread)
{
    for (const char* user : { "zhangwei", "wangqiang" }) {
        ASSERT_TRUE(logOn(devserver::DevServer::demoPassword, user)["dto"]["success"].get<bool>());
        auto rows = listedRows();
        ASSERT_FALSE(rows.empty());
        size_t withMessages = 0;
        for (auto& [list, row] : rows) {
            std::string id = row["Id"];
            SCOPED_TRACE(std::string(user) + " " + list + " " + id);
            Json thread = threadRows(id, 0, 0, 1);
            ASSERT_TRUE(thread["dto"]["success"].get<bool>());
            EXPECT_EQ(row["msgTotal"], thread["dto"]["total"]);
            EXPECT_EQ(row["hasNewMsg"], thread["dto"]["total"].get<int>() > 0);
            withMessages += thread["dto"]["total"].get<int>() > 0;
        }
        if (std::string(user) == "wangqiang") {
            EXPECT_GT(withMessages, 0u) << "a row of the demonstration thread is listed";
        }
    }
}

// The rows of an instance follow its thread in every list that shows it, for each user that sees
// it: three messages posted by another user count three more and mark the row, the comment status of
// the instances the user started or takes part in, and the template of those the user started or
// handled; the read update that opening the thread sends clears the marks, and the count stays. A
// user the instance only waits for sees the row marked and the status of instances taken part in,
// so that the mark of a row in the to-do list and the status agree. One's own messages count and
// mark nothing for oneself. (The rows kept the counts of the data set, and the marks were those of
// the data set, never cleared; a to-do row was marked while the status said nothing new; a sender's
// own message marked the sender's rows until the sender opened the thread.)
TEST_F(DevServerThreadCountTest, ARowsCountAndMarkFollowItsThreadAndTheReadUpdate)
{
    const std::string thread = devserver::DevServer::emptyThreadInstanceId;
    struct Case {
        const char* user;
        std::set<std::string> lists;
        const char* status;
        // The template list ("isStart") that lists the instance's template, if any.
        const char* templateList;
    } cases[] = {
        { "liuyang", { "getListWorkflowData" }, "StartNodeMsg", "true" },
        { "zhangwei", { "getListWorkflowData" }, "ActorNodeMsg", "false" },
        { "zhaomin", { "getDetailToDoList", "getListWorkflowData" }, "ActorNodeMsg", nullptr },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.user);
        ASSERT_TRUE(logOn(devserver::DevServer::demoPassword, c.user)["dto"]["success"].get<bool>());
        // Both threads read first, as they stand: only what comes next marks.
        auto readThread = [&](const char* tplId, const std::string& instanceId) {
            ASSERT_TRUE(action("updateCommentStatus", { { "objTplId", tplId }, { "objInstanceId", instanceId } })["dto"]["success"].get<bool>());
        };
        readThread(devserver::DevServer::commentThreadTplId, devserver::DevServer::commentThreadInstanceId);
        readThread(devserver::DevServer::emptyThreadTplId, thread);
        auto expectMarks = [&](bool marked) {
            Json status = action("getCommentStatus")["dto"]["data"];
            for (const char* key : { "StartNodeMsg", "ActorNodeMsg" })
                EXPECT_EQ(status[key], marked && c.status && std::string(c.status) == key) << key;
            for (const char* isStart : { "true", "false" }) {
                bool templateMarked = false;
                Json templates = action("getStartOrActorWFTemplate", { { "isStart", isStart } });
                for (auto& tpl : templates["dto"]["data"])
                    templateMarked = templateMarked || (tpl["Id"] == devserver::DevServer::emptyThreadTplId && tpl["HasNewMsg"] == true);
                bool listed = c.templateList && std::string(c.templateList) == isStart;
                EXPECT_EQ(templateMarked, marked && listed) << "isStart " << isStart;
            }
        };
        auto expectRows = [&](int count, bool marked) {
            expectMarks(marked);
            std::set<std::string> lists;
            for (auto& [list, row] : rowsOf(thread)) {
                SCOPED_TRACE(list);
                lists.insert(list);
                EXPECT_EQ(row["msgTotal"], count);
                EXPECT_EQ(row["hasNewMsg"], marked);
            }
            EXPECT_EQ(lists, c.lists);
        };
        int before = static_cast<int>(m_server.commentMessageCount(thread));
        expectRows(before, false);

        m_server.addCommentMessages(devserver::DevServer::emptyThreadTplId, thread, 3, "lina");
        expectRows(before + 3, true);

        readThread(devserver::DevServer::emptyThreadTplId, thread);
        expectRows(before + 3, false);

        m_server.addCommentMessages(devserver::DevServer::emptyThreadTplId, thread, 2, c.user);
        expectRows(before + 5, false);
    }
}
