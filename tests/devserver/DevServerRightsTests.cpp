// Deletes and changes by id, tried by a user on another user's data: what only its owner may delete
// or change is refused with the item named, and nothing of the refused request changes; its owner's
// own request still goes through. Stores that the server keeps for each user apart (the temporary
// folders, the followed items, the reminders) cannot be reached from another user's session at all;
// form records and their files and the articles' files are the tenant's shared data, which every
// user may change as the app's rights allow, and are not in the table.
#include "DevServerTestSupport.h"

#include <functional>

// The test folder builds as one unit: the names stand in a namespace of their own.
namespace rights {

constexpr const char* salesReport = "fd9f16f2-f097-5a67-8414-237fb2a90896";
constexpr const char* leaveTpl = "c98703df-ae5a-50a8-9de6-64ec248d0157";
constexpr const char* commentForm = "48a3d2a6-9626-50f5-afa6-cdb6ca1615be";
// The form under which Zhang Wei's portrait of the data set is filed.
constexpr const char* dataSetPortraitForm = "6724912a-594a-53f7-afa6-1003e189920e";

} // namespace rights

class DevServerRightsTest : public DevServerTest {
protected:
    std::string as(const std::string& login)
    {
        Json answer = logOn(devserver::DevServer::demoPassword, login);
        EXPECT_TRUE(answer["dto"]["success"].get<bool>()) << login;
        m_login = login;
        m_userId = answer["dto"]["data"]["user"]["Id"];
        return m_userId;
    }

    bool succeeded(const Json& answer) { return answer["dto"]["success"].get<bool>(); }

    // A comment message of the logged-on user in the empty thread, saved as the app saves it, with a
    // picture uploaded first under a provisional id when `withFile`; answers the record's id.
    std::string sendComment(bool withFile)
    {
        std::string provisional = "temp_" + m_login;
        Json data = { { "CmtUserId", m_userId }, { "CmtUserName", m_login }, { "CmtObjType", "流程" },
            { "CmtObjTplId", devserver::DevServer::emptyThreadTplId }, { "CmtObjInstanceId", devserver::DevServer::emptyThreadInstanceId },
            { "CmtMessageType", withFile ? "2" : "1" }, { "CmtMessageContent", "消息-" + m_login }, { "CmtSendingTime", "2026-12-13 09:00:00" } };
        if (withFile) {
            Json ticket = action("getFileUploadRequest", { { "count", "1" }, { "key", "form/t/" + std::string(rights::commentForm) + "/" + provisional + "/CmtAttachment/${filename}" } });
            std::string token = ticket["dto"]["data"]["token"][0];
            httplib::MultipartFormDataItems parts { { "formId", rights::commentForm, "", "" }, { "conditionField", "CmtAttachment", "", "" },
                { "token", token, "", "" }, { "instanceId", provisional, "", "" }, { "file", "JPEGDATA", "图片-" + m_login + ".JPG", "image/jpeg" } };
            auto upload = m_client->Post((std::string(actionPath) + "?action=UploadFormAttachment").c_str(), cookieHeaders(), parts);
            EXPECT_TRUE(upload && upload->status == 200);
            data["CmtFileId"] = m_login;
            data["CmtAttachment"] = provisional;
        }
        Json saved = action("saveFormData", { { "formTplId", rights::commentForm }, { "isSubmit", "true" }, { "formInstanceId", "" }, { "JsonFormData", data.dump() } });
        EXPECT_TRUE(succeeded(saved)) << saved.dump();
        return saved["dto"]["data"].is_string() ? saved["dto"]["data"].get<std::string>() : std::string();
    }

    Json commentFiles(const std::string& record)
    {
        return action("getFileAttachments", { { "formTplId", rights::commentForm }, { "instanceId", record }, { "conditionField", "CmtAttachment" } })["dto"]["data"];
    }

    Json commentText(const std::string& record)
    {
        Json cells = action("getFormData", { { "formTplId", rights::commentForm }, { "formInstanceId", record } });
        for (auto& cell : cells["dto"]["data"]) {
            if (cell["fieldName"] == "CmtMessageContent")
                return cell["value"];
        }
        return Json();
    }

    std::string portraitId()
    {
        Json portrait = action("getUserHeadImage", { { "userId", m_userId } })["dto"]["data"];
        return portrait.is_object() ? portrait.value("Id", "") : std::string();
    }

    std::string m_login;
    std::string m_userId;
};

TEST_F(DevServerRightsTest, ADeleteOrChangeOfAnotherUsersItemIsRefusedWhole)
{
    using Make = std::function<std::string()>;
    using Stands = std::function<bool(const std::string& id)>;
    struct Case {
        const char* what;
        const char* action;
        // Makes an item of the logged-on user's and answers its id; an empty id where the request
        // names one item only.
        Make make;
        // The request naming the ids, joined as the app joins them.
        std::function<Fields(const std::string& ids)> request;
        // The refusal naming the other user's item, given its id.
        std::function<std::string(const std::string& id)> refusal;
        // Whether the logged-on user's item of that id stands as it was made.
        Stands stands;
    };
    auto joined = [](const std::string& own, const std::string& others) { return own.empty() ? others : own + "|" + others; };
    std::vector<Case> cases {
        { "a saved query", "deleteReportInstance",
            [this] {
                return action("saveReportInstance", { { "reportTplId", rights::salesReport }, { "name", "查询-" + m_login }, { "data", "[]" } })["dto"]["data"].get<std::string>();
            },
            [](const std::string& ids) { return Fields { { "ids", ids } }; },
            [](const std::string&) { return "只能删除自己保存的查询：查询-zhangwei"; },
            [this](const std::string& id) {
                Json history = action("getListReportData", { { "reportTplId", rights::salesReport } });
                for (auto& saved : history["dto"]["data"]) {
                    if (saved["Id"] == id)
                        return true;
                }
                return false;
            } },
        { "the data set's portrait", "deleteFileAttatchments",
            [this] { return m_login == "zhangwei" ? portraitId() : std::string(); },
            [](const std::string& ids) { return Fields { { "formTplId", rights::dataSetPortraitForm }, { "ids", ids } }; },
            [](const std::string&) { return "只能删除自己的附件：头像.png"; },
            [this](const std::string& id) { return portraitId() == id; } },
        { "an uploaded portrait", "deleteFileAttatchments",
            [this] {
                httplib::MultipartFormDataItems parts { { "file", "PNGDATA", "头像-" + m_login + ".png", "image/png" } };
                auto uploaded = m_client->Post((std::string(actionPath) + "?action=uploadUserHeadImage").c_str(), cookieHeaders(), parts);
                EXPECT_TRUE(uploaded && uploaded->status == 200);
                return portraitId();
            },
            [](const std::string& ids) { return Fields { { "formTplId", "user-portrait" }, { "ids", ids } }; },
            [](const std::string&) { return "只能删除自己的附件：头像-zhangwei.png"; },
            [this](const std::string& id) { return portraitId() == id; } },
        { "a comment message's picture", "deleteFileAttatchments",
            [this] {
                Json files = commentFiles(sendComment(true));
                return files.size() == 1 ? files[0]["Id"].get<std::string>() : std::string();
            },
            [](const std::string& ids) { return Fields { { "formTplId", rights::commentForm }, { "ids", ids } }; },
            [](const std::string&) { return "只能删除自己的附件：图片-zhangwei.JPG"; },
            [this](const std::string& id) {
                auto file = post(actionPath, "downloadFileAttachments", { { "formTplId", rights::commentForm }, { "fileId", id } });
                return file && file->status == 302;
            } },
        { "a comment message", "deleteFormDatas",
            [this] { return sendComment(false); },
            [](const std::string& ids) { return Fields { { "formTplId", rights::commentForm }, { "ids", ids } }; },
            [](const std::string& id) { return "只能删除自己发送的评论：" + id; },
            [this](const std::string& id) { return commentText(id) == "消息-" + m_login; } },
        { "a comment message changed", "saveFormData",
            [this] { return m_login == "zhangwei" ? sendComment(false) : std::string(); },
            [](const std::string& ids) {
                return Fields { { "formTplId", rights::commentForm }, { "formInstanceId", ids }, { "isSubmit", "true" },
                    { "JsonFormData", Json { { "CmtMessageContent", "改写" } }.dump() } };
            },
            [](const std::string& id) { return "只能修改自己发送的评论：" + id; },
            [this](const std::string& id) { return commentText(id) == "消息-" + m_login; } },
        { "a device's push registration", "terminalUnRegister",
            [this] {
                std::string token = "token-" + m_login;
                if (m_login != "zhangwei")
                    return std::string();
                EXPECT_TRUE(succeeded(action("terminalRegister", { { "terminalType", "1" }, { "terminalToken", token }, { "userId", m_userId } })));
                return token;
            },
            [](const std::string& ids) { return Fields { { "terminalToken", ids } }; },
            [](const std::string& id) { return "只能注销自己注册的终端：" + id; },
            [this](const std::string& id) { return m_server.terminalUser(id) == m_login; } },
        { "a draft workflow instance", "deleteWFInstance",
            [this] {
                Json saved = action("saveWorkflowInstance", { { "wfTplId", rights::leaveTpl }, { "wfInstanceId", "" }, { "title", "请假-" + m_login },
                                                                  { "wfDataObjectInstance", "[]" }, { "jsonForms", "[]" }, { "isSubmit", "false" } });
                EXPECT_TRUE(succeeded(saved)) << saved.dump();
                return saved["dto"]["data"]["wFInstanceId"].get<std::string>();
            },
            [](const std::string& ids) { return Fields { { "ids", ids } }; },
            [](const std::string&) { return "只能删除自己发起的流程：请假-zhangwei"; },
            [this](const std::string& id) {
                return succeeded(action("getWFRunResult", { { "wfTplId", rights::leaveTpl }, { "wfInstanceId", id } }));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        as("zhangwei");
        std::string others = c.make();
        ASSERT_FALSE(others.empty());
        as("lina");
        std::string own = c.make();
        Json refused = action(c.action, c.request(joined(own, others)));
        EXPECT_FALSE(succeeded(refused));
        EXPECT_EQ(refused["dto"]["message"], c.refusal(others));
        if (!own.empty()) {
            EXPECT_TRUE(c.stands(own)) << "the refused request changed the user's own item";
        }
        as("zhangwei");
        EXPECT_TRUE(c.stands(others)) << "another user changed it";
        // Its owner's own request goes through.
        Json done = action(c.action, c.request(others));
        EXPECT_TRUE(succeeded(done)) << done.dump();
        EXPECT_FALSE(c.stands(others));
    }
}
