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
