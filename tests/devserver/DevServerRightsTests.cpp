// Deletes and changes by id, tried by a user on another user's data: what only its owner may delete
// or change is refused with the item named, and nothing of the refused request changes; its owner's
// own request still goes through. Stores that the server keeps for each user apart (the temporary
// folders, the followed items, the reminders) cannot be reached from another user's session at all;
// form records and their files and the articles' files are the tenant's shared data, which every
// user may change as the app's rights allow, and are not in the table.
#include "DevServerTestSupport.h"

#include "devserver/UploadActions.h"

#include <algorithm>
#include <fstream>
#include <functional>

// The test folder builds as one unit: the names stand in a namespace of their own.
namespace rights {

constexpr const char* salesReport = "fd9f16f2-f097-5a67-8414-237fb2a90896";
constexpr const char* leaveTpl = "c98703df-ae5a-50a8-9de6-64ec248d0157";
constexpr const char* commentForm = "48a3d2a6-9626-50f5-afa6-cdb6ca1615be";
constexpr const char* commentReport = "361ad4fa-4b9e-56d1-957e-d02fc79a50ba";
// The form under which Zhang Wei's portrait of the data set is filed.
constexpr const char* dataSetPortraitForm = "6724912a-594a-53f7-afa6-1003e189920e";
constexpr const char* customerForm = "89f0df2d-6801-5366-ab14-6163cfdb9a17";
constexpr const char* productForm = "4c081e9f-624d-5936-bfaf-d0d0d14fe9f5";
constexpr const char* expenseClaimForm = "0766c766-54a1-55dc-96a2-31e624a6ac6f";
constexpr const char* expenseTpl = "83968ca8-1c62-56a9-bbc3-855097c98400";
// 合同审批, whose rights grant control and veto; three of its running instances wait for zhangwei.
constexpr const char* contractTpl = "fc70d64e-28ae-5377-9fdf-0f680bbfe7f9";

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

    Json ticket(const std::string& form, const std::string& record, const std::string& field)
    {
        return action("getFileUploadRequest", { { "count", "1" }, { "key", "form/qxdemo/" + form + "/" + record + "/" + field + "/${filename}" } });
    }

    // Posts a file into the record's field with a token asked for under a provisional id of the
    // user's own, as a client that names another record in its post would.
    Json postFile(const std::string& form, const std::string& record, const std::string& field)
    {
        Json asked = ticket(form, "temp_" + m_login, field);
        EXPECT_TRUE(succeeded(asked)) << asked.dump();
        httplib::MultipartFormDataItems parts { { "formId", form, "", "" }, { "conditionField", field, "", "" }, { "token", asked["dto"]["data"]["token"][0], "", "" },
            { "instanceId", record, "", "" }, { "file", "PDFDATA", "单据-" + m_login + ".pdf", "application/pdf" } };
        return parsed(m_client->Post((std::string(actionPath) + "?action=UploadFormAttachment").c_str(), cookieHeaders(), parts));
    }

    Json files(const std::string& form, const std::string& record, const std::string& field)
    {
        return action("getFileAttachments", { { "formTplId", form }, { "instanceId", record }, { "conditionField", field } })["dto"]["data"];
    }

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

// What the server's own answers deny, tried by a user they deny it to: each request is refused with
// the words of its own cause, and what it would have changed is read back as it was; where someone
// may make the change (the actor of an instance's step, a draft's creator, a message's sender), that
// one's request goes through. (A locked customer was saved, a running instance's form was changed,
// sent back to a draft and deleted by a user who takes no part in it, the records of 产品信息 and
// 费用报销单 were deleted though "getRoleAction" denies D there, a comment was sent in another
// user's name and a file put into another user's message; another user's draft was refused as
// "流程已提交，不能再保存" and a draft's approval as "流程已挂起". A submitted expense claim saved as a
// draft became one and was deleted; a step whose rights deny U had its form changed; an
// object-storage ticket served any number of files, also once its step had moved on; a file went
// into another user's message of the data set; 合同审批's control and veto reached instances their
// users do not see; a message carrying another user's name was listed under it.)
TEST_F(DevServerRightsTest, WhatTheServersAnswersDenyIsRefusedWithItsCause)
{
    using rights::customerForm;
    using rights::expenseClaimForm;
    using rights::productForm;
    auto cells = [this](const std::string& form, const std::string& record) { return action("getFormData", { { "formTplId", form }, { "formInstanceId", record } }); };
    auto count = [this](const std::string& form) { return action("getListFormData", { { "formTplId", form } })["dto"]["total"]; };
    auto upload = [this](const std::string& form, const std::string& record, const std::string& field) { return postFile(form, record, field); };
    auto save = [](const std::string& form, const std::string& record, const Json& data) {
        return Fields { { "formTplId", form }, { "formInstanceId", record }, { "isSubmit", "false" }, { "JsonFormData", data.dump() } };
    };
    auto wfSave = [](const std::string& tpl, const std::string& instance, const std::string& form, const Json& data) {
        Json forms = Json::array({ { { "formTplId", form }, { "isSubmit", "false" }, { "formInstanceId", instance }, { "JsonFormData", data.dump() } } });
        return Fields { { "wfTplId", tpl }, { "wfInstanceId", instance }, { "title", "" }, { "wfDataObjectInstance", "[]" }, { "jsonForms", forms.dump() },
            { "isSubmit", "false" } };
    };
    const Json purchaseChange = { { "Supplier", "别家供应商" },
        { "wf-sub-purchase-items", Json::array({ { { "Id", "pl-1" }, { "Action", "update" }, { "Price", "0.01" } }, { { "Id", "pl-2" }, { "Action", "delete" } } }) } };
    // What the rows set up and then name.
    std::string expenseFile;
    std::string productFile;
    std::string zhangweisMessage;
    Json heldTicket;

    // An action, or a request of another road (`send`, answered in the envelope's terms).
    struct Request {
        std::string action;
        Fields fields;
        std::function<Json()> send;
    };
    auto sent = [this](const Request& request) { return request.send ? request.send() : action(request.action, request.fields); };
    auto listRow = [this](const std::string& form, const std::string& record) {
        Json rows = action("getListFormData", { { "formTplId", form } })["dto"]["data"];
        for (auto& row : rows) {
            if (row["Id"] == record)
                return row;
        }
        return Json();
    };
    auto history = [this](const char* tpl, const std::string& instance) { return action("getWFRunResult", { { "wfTplId", tpl }, { "wfInstanceId", instance } }); };
    auto wfAct = [](const char* tpl, const std::string& instance, const std::string& node, const std::string& code, const Json& forms) {
        return Fields { { "wfTplId", tpl }, { "wfInstanceId", instance }, { "nodeId", node }, { "actionResult", code }, { "actionMemo", "" }, { "actorList", "[]" },
            { "wfDataObjectInstance", "[]" }, { "jsonForms", forms.dump() } };
    };
    // An object-storage ticket for a record's field, asked for by the logged-on user, and a post of
    // a file with it, as the storage service is posted to: without the session.
    auto storageTicket = [this](const std::string& form, const std::string& record, const std::string& field) {
        m_server.setObjectStorageUploads(true);
        Json asked = ticket(form, record, field);
        m_server.setObjectStorageUploads(false);
        EXPECT_TRUE(succeeded(asked)) << asked.dump();
        return asked["dto"]["data"]["aliParams"];
    };
    auto storagePost = [this](const Json& ticket) {
        httplib::MultipartFormDataItems items;
        for (auto& [name, value] : ticket.items())
            items.push_back({ name, value.get<std::string>(), "", "" });
        items.push_back({ "file", "PDFDATA", "票据.pdf", "application/pdf" });
        auto answer = m_client->Post(devserver::objectStoragePath, items);
        if (!answer)
            return Json();
        std::string message;
        size_t from = answer->body.find("<Message>");
        size_t to = answer->body.find("</Message>");
        if (from != std::string::npos && to != std::string::npos)
            message = answer->body.substr(from + 9, to - from - 9);
        Json dto = Json::object();
        dto["success"] = answer->status == 200;
        dto["message"] = message;
        return Json { { "dto", dto } };
    };
    struct Case {
        const char* what;
        // Who sets the row up first, and how; none when nothing is set up.
        const char* owner;
        std::function<void()> setUp;
        // Who tries, and what.
        const char* other;
        std::function<Request()> request;
        std::function<std::string()> refusal;
        // What the request would have changed, read back before and after it.
        std::function<Json()> stored;
        // Who may, and the request that then goes through; none when nobody may.
        const char* allowedTo;
        std::function<Request()> allowed;
    };
    std::vector<Case> cases {
        { "a locked customer saved", nullptr, nullptr, "lina",
            [&] { return Request { "saveFormData", save(customerForm, "customer-34", { { "Title", "改名" }, { "City", "北京" } }) }; },
            [&] { return std::string("单据[长城建材（3）]已锁定，不能修改"); }, [&] { return cells(customerForm, "customer-34"); }, nullptr, nullptr },
        { "a file asked to go into a locked customer", nullptr, nullptr, "zhangwei",
            [&] { return Request { "getFileUploadRequest", { { "count", "1" }, { "key", "form/qxdemo/" + std::string(customerForm) + "/customer-34/Photo/${filename}" } } }; },
            [&] { return std::string("单据[长城建材（3）]已锁定，不能修改"); }, [&] { return files(customerForm, "customer-34", "Photo"); }, nullptr, nullptr },
        { "a running instance's form saved by one who takes no part", nullptr, nullptr, "lina",
            [&] { return Request { "saveFormData", save("wf-form-purchase", "wfi-purchase-1", purchaseChange) }; }, [&] { return std::string("您不是当前节点的执行者：办公家具采购"); },
            [&] { return cells("wf-form-purchase", "wfi-purchase-1"); }, "wangqiang",
            [&] { return Request { "saveFormData", save("wf-form-purchase", "wfi-purchase-1", { { "Supplier", "华东办公设备二部" } }) }; } },
        { "a running instance's form deleted", nullptr, nullptr, "wangqiang",
            [&] { return Request { "deleteFormDatas", { { "formTplId", "wf-form-purchase" }, { "ids", "wfi-purchase-1" } } }; }, [&] { return std::string("流程表单不能单独删除：办公家具采购"); },
            [&] { return cells("wf-form-purchase", "wfi-purchase-1"); }, nullptr, nullptr },
        { "a running instance's file deleted by one who takes no part", "lina",
            [&] {
                Json uploaded = upload("wf-form-expense", "wfi-expense-1", "附件");
                ASSERT_TRUE(succeeded(uploaded)) << uploaded.dump();
                expenseFile = uploaded["dto"]["data"]["Id"];
            },
            "wangqiang", [&] { return Request { "deleteFileAttatchments", { { "formTplId", "wf-form-expense" }, { "ids", expenseFile } } }; },
            [&] { return std::string("您不是当前节点的执行者：12月客户招待费"); }, [&] { return files("wf-form-expense", "wfi-expense-1", "附件"); }, "lina",
            [&] { return Request { "deleteFileAttatchments", { { "formTplId", "wf-form-expense" }, { "ids", expenseFile } } }; } },
        { "a file put into a running instance's form by one who takes no part", nullptr, nullptr, "lina",
            [&] { return Request { "getFileUploadRequest", { { "count", "1" }, { "key", "form/qxdemo/wf-form-expense/wfi-expense-2/附件/${filename}" } } }; },
            [&] { return std::string("您不是当前节点的执行者：北京出差差旅费"); }, [&] { return files("wf-form-expense", "wfi-expense-2", "附件"); }, nullptr, nullptr },
        { "another user's draft form saved", nullptr, nullptr, "zhangwei",
            [&] { return Request { "saveFormData", save("wf-form-leave", "wfi-leave-3", { { "Days", "5" } }) }; }, [&] { return std::string("只能修改自己发起的流程：病假申请（2天）"); },
            [&] { return cells("wf-form-leave", "wfi-leave-3"); }, "lina",
            [&] { return Request { "saveFormData", save("wf-form-leave", "wfi-leave-3", { { "Days", "3" } }) }; } },
        { "another user's draft saved", nullptr, nullptr, "zhangwei",
            [&] { return Request { "saveWorkflowInstance", wfSave(rights::leaveTpl, "wfi-leave-3", "wf-form-leave", { { "Days", "5" } }) }; },
            [&] { return std::string("只能保存自己发起的流程：病假申请（2天）"); }, [&] { return cells("wf-form-leave", "wfi-leave-3"); }, "lina",
            [&] { return Request { "saveWorkflowInstance", wfSave(rights::leaveTpl, "wfi-leave-3", "wf-form-leave", { { "Days", "4" } }) }; } },
        { "a draft approved", nullptr, nullptr, "lina",
            [&] {
                return Request { "saveAndUpdateWFStatus", { { "wfTplId", rights::leaveTpl }, { "wfInstanceId", "wfi-leave-3" }, { "nodeId", "leave-start" },
                                                              { "actionResult", "1" }, { "actionMemo", "" }, { "actorList", "[]" }, { "wfDataObjectInstance", "[]" }, { "jsonForms", "[]" } } };
            },
            [&] { return std::string("流程尚未提交"); }, [&] { return action("getWFRunResult", { { "wfTplId", rights::leaveTpl }, { "wfInstanceId", "wfi-leave-3" } }); }, nullptr, nullptr },
        { "a running instance's form changed by its creator's suspension", nullptr, nullptr, "liuyang",
            [&] {
                Json forms = Json::array({ { { "formTplId", "wf-form-leave" }, { "isSubmit", "false" }, { "formInstanceId", "wfi-leave-1" }, { "JsonFormData", R"({"Days":"9"})" } } });
                return Request { "saveAndUpdateWFStatus", { { "wfTplId", rights::leaveTpl }, { "wfInstanceId", "wfi-leave-1" }, { "nodeId", "leave-hr" },
                                                              { "actionResult", "11" }, { "actionMemo", "" }, { "actorList", "[]" }, { "wfDataObjectInstance", "[]" }, { "jsonForms", forms.dump() } } };
            },
            [&] { return std::string("您不是当前节点的执行者，不能修改表单"); }, [&] { return cells("wf-form-leave", "wfi-leave-1"); }, nullptr, nullptr },
        { "a product deleted", nullptr, nullptr, "zhangwei", [&] { return Request { "deleteFormDatas", { { "formTplId", productForm }, { "ids", "prod-2" } } }; },
            [&] { return std::string("您没有删除这条数据的权限！"); }, [&] { return cells(productForm, "prod-2"); }, nullptr, nullptr },
        { "an expense claim deleted", nullptr, nullptr, "zhangwei",
            [&] { return Request { "deleteFormDatas", { { "formTplId", expenseClaimForm }, { "ids", "expense-2" } } }; }, [&] { return std::string("您没有删除这条数据的权限！"); },
            [&] { return cells(expenseClaimForm, "expense-2"); }, nullptr, nullptr },
        { "a product changed", nullptr, nullptr, "zhangwei", [&] { return Request { "saveFormData", save(productForm, "prod-2", { { "单价", "0.01" } }) }; },
            [&] { return std::string("您没有修改这条数据的权限！"); }, [&] { return cells(productForm, "prod-2"); }, nullptr, nullptr },
        { "a product made", nullptr, nullptr, "zhangwei", [&] { return Request { "saveFormData", save(productForm, "", { { "Title", "新产品" } }) }; },
            [&] { return std::string("您没有新建这条数据的权限！"); }, [&] { return count(productForm); }, nullptr, nullptr },
        { "a product's file deleted", "zhangwei", [&] { productFile = files(productForm, "c1c61e0e-e7c0-5698-9e5f-05d02f436988", "附件")[0]["Id"]; }, "zhangwei",
            [&] { return Request { "deleteFileAttatchments", { { "formTplId", productForm }, { "ids", productFile } } }; }, [&] { return std::string("您没有修改这条数据的权限！"); },
            [&] { return files(productForm, "c1c61e0e-e7c0-5698-9e5f-05d02f436988", "附件"); }, nullptr, nullptr },
        { "a comment sent in another user's name", nullptr, nullptr, "lina",
            [&] {
                Json data = { { "CmtUserId", "626e5d46-04ea-5c63-a530-2b98e96739fd" }, { "CmtUserName", "销售经理-张伟" }, { "CmtObjType", "流程" },
                    { "CmtObjTplId", devserver::DevServer::emptyThreadTplId }, { "CmtObjInstanceId", devserver::DevServer::emptyThreadInstanceId },
                    { "CmtMessageType", "1" }, { "CmtMessageContent", "冒名" }, { "CmtSendingTime", "2026-12-13 09:00:00" } };
                Fields fields = save(rights::commentForm, "", data);
                fields[2].second = "true";
                return Request { "saveFormData", fields };
            },
            [&] { return std::string("评论的发送人不是当前用户：626e5d46-04ea-5c63-a530-2b98e96739fd"); },
            [&] { return Json(m_server.commentMessageCount(devserver::DevServer::emptyThreadInstanceId)); }, nullptr, nullptr },
        { "a file asked to go into another user's message", "zhangwei", [&] { zhangweisMessage = sendComment(false); }, "lina",
            [&] { return Request { "getFileUploadRequest", { { "count", "1" }, { "key", "form/qxdemo/" + std::string(rights::commentForm) + "/" + zhangweisMessage + "/CmtAttachment/${filename}" } } }; },
            [&] { return "只能修改自己发送的评论：" + zhangweisMessage; }, [&] { return files(rights::commentForm, zhangweisMessage, "CmtAttachment"); }, nullptr, nullptr },
        { "a file asked to go into another user's message of the data set", nullptr, nullptr, "lina",
            [&] { return Request { "getFileUploadRequest", { { "count", "1" }, { "key", "form/qxdemo/" + std::string(rights::commentForm) + "/cmt-1/CmtAttachment/${filename}" } } }; },
            [&] { return std::string("只能修改自己发送的评论：cmt-1"); }, [&] { return files(rights::commentForm, "cmt-1", "CmtAttachment"); }, nullptr, nullptr },
        { "a file posted into another user's message of the data set", nullptr, nullptr, "lina",
            [&] { return Request { "", {}, [&] { return upload(rights::commentForm, "cmt-1", "CmtAttachment"); } }; },
            [&] { return std::string("只能修改自己发送的评论：cmt-1"); }, [&] { return files(rights::commentForm, "cmt-1", "CmtAttachment"); }, "liuyang",
            [&] { return Request { "", {}, [&] { return upload(rights::commentForm, "cmt-1", "CmtAttachment"); } }; } },
        // A save as a draft keeps a submitted record submitted, so the template's denial of D holds.
        { "a submitted expense claim saved as a draft, then deleted", "lina",
            [&] {
                Json saved = action("saveFormData", save(expenseClaimForm, "expense-2", Json::object()));
                ASSERT_TRUE(succeeded(saved)) << saved.dump();
                EXPECT_EQ(listRow(expenseClaimForm, "expense-2")["IsValid"], 1);
            },
            "lina", [&] { return Request { "deleteFormDatas", { { "formTplId", expenseClaimForm }, { "ids", "expense-2" } } }; },
            [&] { return std::string("您没有删除这条数据的权限！"); }, [&] { return listRow(expenseClaimForm, "expense-2"); }, nullptr, nullptr },
        { "a running instance's form saved at a step whose rights deny U", nullptr, nullptr, "chenjing",
            [&] { return Request { "saveFormData", save("wf-form-expense", "wfi-expense-2", { { "Amount", 999999 } }) }; },
            [&] { return std::string("当前节点不能修改表单：北京出差差旅费"); }, [&] { return cells("wf-form-expense", "wfi-expense-2"); }, nullptr, nullptr },
        { "a file asked to go into a running instance's form at a step whose rights deny U", nullptr, nullptr, "chenjing",
            [&] { return Request { "getFileUploadRequest", { { "count", "1" }, { "key", "form/qxdemo/wf-form-expense/wfi-expense-2/附件/${filename}" } } }; },
            [&] { return std::string("当前节点不能修改表单：北京出差差旅费"); }, [&] { return files("wf-form-expense", "wfi-expense-2", "附件"); }, nullptr, nullptr },
        // An object-storage post is checked when it arrives, as the ticket's user: the step it was
        // asked for at has moved on since.
        { "a file posted with a ticket asked for before the step moved on", "lina",
            [&] {
                heldTicket = storageTicket("wf-form-expense", "wfi-expense-1", "附件");
                Json approved = action("saveAndUpdateWFStatus", wfAct(rights::expenseTpl, "wfi-expense-1", "expense-finance", "1", Json::array()));
                ASSERT_TRUE(succeeded(approved)) << approved.dump();
            },
            "lina", [&] { return Request { "", {}, [&] { return storagePost(heldTicket); } }; },
            [&] { return std::string("您不是当前节点的执行者：12月客户招待费"); }, [&] { return files("wf-form-expense", "wfi-expense-1", "附件"); }, nullptr, nullptr },
        { "a file posted twice with a ticket for one", "zhangwei",
            [&] {
                heldTicket = storageTicket(customerForm, "customer-3", "Photo");
                Json stored = storagePost(heldTicket);
                ASSERT_TRUE(succeeded(stored)) << stored.dump();
            },
            "zhangwei", [&] { return Request { "", {}, [&] { return storagePost(heldTicket); } }; },
            [&] { return std::string("The request signature does not match any ticket."); }, [&] { return files(customerForm, "customer-3", "Photo"); }, nullptr, nullptr },
        // The template's control and veto reach the instances the user sees (the user's lists), not
        // any instance of it named by id.
        { "an instance suspended by one who does not see it", nullptr, nullptr, "lina",
            [&] { return Request { "saveAndUpdateWFStatus", wfAct(rights::contractTpl, "4b24c25b-1830-5687-9b4d-7f1b212a0a72", "contract-gm", "11", Json::array()) }; },
            [&] { return std::string("您没有控制流程的权限"); }, [&] { return history(rights::contractTpl, "4b24c25b-1830-5687-9b4d-7f1b212a0a72"); }, "zhangwei",
            [&] { return Request { "saveAndUpdateWFStatus", wfAct(rights::contractTpl, "4b24c25b-1830-5687-9b4d-7f1b212a0a72", "contract-gm", "11", Json::array()) }; } },
        { "an instance terminated by one who does not see it", nullptr, nullptr, "lina",
            [&] { return Request { "saveAndUpdateWFStatus", wfAct(rights::contractTpl, "9f8a09ea-7ea8-5b7e-a1d1-c1e79a49565d", "contract-legal", "12", Json::array()) }; },
            [&] { return std::string("您没有控制流程的权限"); }, [&] { return history(rights::contractTpl, "9f8a09ea-7ea8-5b7e-a1d1-c1e79a49565d"); }, "zhangwei",
            [&] { return Request { "saveAndUpdateWFStatus", wfAct(rights::contractTpl, "9f8a09ea-7ea8-5b7e-a1d1-c1e79a49565d", "contract-legal", "12", Json::array()) }; } },
        { "an instance vetoed by one who does not see it", nullptr, nullptr, "lina",
            [&] { return Request { "saveAndUpdateWFStatus", wfAct(rights::contractTpl, "fb98f9ac-ee23-5256-8ea7-26d9b528773b", "contract-finance", "3", Json::array()) }; },
            [&] { return std::string("您不是当前节点的执行者"); }, [&] { return history(rights::contractTpl, "fb98f9ac-ee23-5256-8ea7-26d9b528773b"); }, "zhangwei",
            [&] { return Request { "saveAndUpdateWFStatus", wfAct(rights::contractTpl, "fb98f9ac-ee23-5256-8ea7-26d9b528773b", "contract-finance", "3", Json::array()) }; } },
        // Last: the step's actor moves the instance on, without the change of its form.
        { "a running instance's form changed by an action at a step whose rights deny U", nullptr, nullptr, "chenjing",
            [&] {
                Json forms = Json::array({ { { "formTplId", "wf-form-expense" }, { "isSubmit", "false" }, { "formInstanceId", "wfi-expense-2" }, { "JsonFormData", R"({"Amount":999999})" } } });
                return Request { "saveAndUpdateWFStatus", wfAct(rights::expenseTpl, "wfi-expense-2", "expense-gm", "1", forms) };
            },
            [&] { return std::string("当前节点不能修改表单：北京出差差旅费"); },
            [&] { return Json::array({ cells("wf-form-expense", "wfi-expense-2"), history(rights::expenseTpl, "wfi-expense-2") }); }, "chenjing",
            [&] { return Request { "saveAndUpdateWFStatus", wfAct(rights::expenseTpl, "wfi-expense-2", "expense-gm", "1", Json::array()) }; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setUp) {
            as(c.owner);
            c.setUp();
        }
        as(c.other);
        Json before = c.stored();
        Request request = c.request();
        Json refused = sent(request);
        EXPECT_FALSE(succeeded(refused));
        EXPECT_EQ(refused["dto"]["message"], c.refusal()) << refused.dump();
        EXPECT_EQ(c.stored(), before) << "the refused request changed what it named";
        if (c.allowed) {
            as(c.allowedTo);
            Request allowed = c.allowed();
            Json done = sent(allowed);
            EXPECT_TRUE(succeeded(done)) << done.dump();
            EXPECT_NE(c.stored(), before) << "the request that may go through changed nothing";
        }
    }

    // A file posted into another user's message with a token asked for elsewhere is refused too; a
    // message sent as the session's user is its own, whatever name it carries.
    as("lina");
    Json posted = upload(rights::commentForm, zhangweisMessage, "CmtAttachment");
    EXPECT_EQ(posted["dto"]["message"], "只能修改自己发送的评论：" + zhangweisMessage) << posted.dump();
    EXPECT_TRUE(files(rights::commentForm, zhangweisMessage, "CmtAttachment").empty());
    std::string linasMessage = sendComment(false);
    as("zhangwei");
    Json deleted = action("deleteFormDatas", { { "formTplId", rights::commentForm }, { "ids", linasMessage } });
    EXPECT_EQ(deleted["dto"]["message"], "只能删除自己发送的评论：" + linasMessage) << deleted.dump();

    // A message that carries another user's name and position, and no sender, is listed under its
    // sender's own, as the record holds them.
    std::string zhangweisPosition = "f133d0eb-4b06-5939-bdbd-dce9ed353f9c";
    std::string linasId = as("lina");
    Json posing = { { "CmtUserName", "销售经理-张伟" }, { "CmtPositionId", zhangweisPosition }, { "CmtObjType", "流程" },
        { "CmtObjTplId", devserver::DevServer::emptyThreadTplId }, { "CmtObjInstanceId", devserver::DevServer::emptyThreadInstanceId },
        { "CmtMessageType", "1" }, { "CmtMessageContent", "冒名" }, { "CmtSendingTime", "2026-12-13 09:00:00" } };
    Json posed = action("saveFormData", { { "formTplId", rights::commentForm }, { "isSubmit", "true" }, { "formInstanceId", "" }, { "JsonFormData", posing.dump() } });
    ASSERT_TRUE(succeeded(posed)) << posed.dump();
    Json conditions = Json::array({ { { "Id", "q-cmt-objinstance" }, { "Operator", "=" }, { "DestValue", devserver::DevServer::emptyThreadInstanceId } } });
    Json thread = action("doReportQuery", { { "reportTplId", rights::commentReport }, { "queryString", conditions.dump() }, { "start", "0" },
                                              { "limit", "100" }, { "sort", "OrderIndex" }, { "dir", "DESC" } })["dto"]["data"];
    ASSERT_FALSE(thread.empty()) << thread.dump();
    const Json& newest = thread[0];
    EXPECT_EQ(newest["CmtMessageContent"], "冒名");
    Json listed = { newest["CmtUserId"], newest["CmtUserName"], newest["CmtPositionId"] };
    EXPECT_EQ(listed, Json::array({ linasId, "会计-李娜", "24d72231-5eb5-507a-a2ae-9f290e0c80dd" }));
    Json record = action("getFormData", { { "formTplId", rights::commentForm }, { "formInstanceId", posed["dto"]["data"] } })["dto"]["data"];
    for (auto& cell : record) {
        if (cell["fieldName"] == "CmtUserName") {
            EXPECT_EQ(cell["value"], "会计-李娜");
        }
        if (cell["fieldName"] == "CmtPositionId") {
            EXPECT_EQ(cell["value"], "24d72231-5eb5-507a-a2ae-9f290e0c80dd");
        }
    }
}

// The answers that carry rights give what the server keeps: the role answer, a form list's and a
// workflow list's rights, a record's cells, the entry of a report that links a template and a
// report row's link to a record. What the app offers by them (as its list and form screens read
// them) is kept, and what they deny is refused. (The form and workflow lists granted every right
// on every template, so the app offered deleting products and expense claims, which the server
// refused; a product's cells let every field change; 费用明细's entry denied making the expense
// workflows that the server makes; a sales row's link denied changing the customer that the server
// changes; and a draft expense claim, which the list lets any user delete, was refused for want of
// D, which the list reads for submitted records only.)
TEST_F(DevServerRightsTest, EveryAnswerThatCarriesRightsGivesWhatTheServerKeeps)
{
    auto role = [this](int type, const std::string& tplId) {
        return action("getRoleAction", { { "tplType", std::to_string(type) }, { "tplId", tplId } })["dto"]["data"];
    };
    auto granted = [](const Json& rights, const char* right) {
        const Json& value = rights.contains(right) ? rights[right] : Json();
        return value.is_boolean() ? value.get<bool>() : value.is_number() && value.get<double>() != 0;
    };
    auto title = [this](const std::string& form, const std::string& record) {
        Json cells = action("getFormData", { { "formTplId", form }, { "formInstanceId", record } })["dto"]["data"];
        for (auto& cell : cells) {
            if (cell["fieldName"] == "Title")
                return cell["value"].get<std::string>();
        }
        return std::string();
    };
    // A save as the form screen sends it: a draft's keeps it a draft, a submitted record's submits it.
    auto save = [this](const std::string& form, const std::string& record, const std::string& text, bool submit) {
        return succeeded(action("saveFormData", { { "formTplId", form }, { "formInstanceId", record }, { "isSubmit", submit ? "true" : "false" },
                                                     { "JsonFormData", Json { { "Title", text } }.dump() } }));
    };
    auto dataFile = [](const std::string& name) {
        std::ifstream stream(devserver::DevServer::defaultDataDirectory() + "/" + name, std::ios::binary);
        return Json::parse(stream);
    };

    // Every template's list answers the rights that "getRoleAction" answers on it.
    as("lina");
    for (const char* file : { "forms/forms.json", "workflow/forms.json" }) {
        Json templates = dataFile(file)["templates"];
        for (auto& tpl : templates) {
            std::string id = tpl["Id"];
            SCOPED_TRACE(id);
            EXPECT_EQ(action("getListFormData", { { "formTplId", id } })["dto"]["roleAction"], role(1, id));
        }
    }
    Json workflows = dataFile("workflow/workflows.json")["templates"];
    for (auto& tpl : workflows) {
        std::string id = tpl["Id"];
        SCOPED_TRACE(id);
        EXPECT_EQ(action("getListWorkflowData", { { "wfTplId", id } })["dto"]["roleAction"], role(2, id));
    }

    as("zhangwei");
    Json draft = action("saveFormData", { { "formTplId", rights::expenseClaimForm }, { "formInstanceId", "" }, { "isSubmit", "false" },
                                            { "JsonFormData", Json { { "Title", "草稿报销" } }.dump() } });
    ASSERT_TRUE(succeeded(draft)) << draft.dump();

    struct Case {
        const char* what;
        const char* form;
        std::string record;
        // What the user may do, and so what the answers offer.
        bool changes;
        bool deletes;
    };
    std::vector<Case> cases {
        { "a product", rights::productForm, "prod-2", false, false },
        { "an expense claim", rights::expenseClaimForm, "expense-2", true, false },
        { "another user's draft expense claim", rights::expenseClaimForm, draft["dto"]["data"].get<std::string>(), true, true },
        { "a customer", rights::customerForm, "customer-3", true, true },
        { "a locked customer", rights::customerForm, "customer-34", false, false },
    };
    as("lina");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json rights = role(1, c.form);
        Json list = action("getListFormData", { { "formTplId", c.form } })["dto"];
        EXPECT_EQ(list["roleAction"], rights) << "the list's rights are the role answer's";
        Json row;
        for (auto& candidate : list["data"]) {
            if (candidate["Id"] == c.record)
                row = candidate;
        }
        ASSERT_TRUE(row.is_object());
        bool submitted = row["IsValid"] == 1;
        bool locked = row["IsBlock"] != 0;
        // The list offers its deletion with D or C, and lets a row be chosen for it unless the row
        // is locked, or submitted without D.
        bool listDeletes = granted(rights, "D") || granted(rights, "C");
        EXPECT_EQ(listDeletes && !locked && (!submitted || granted(rights, "D")), c.deletes) << "the list's delete";
        // The form edits a submitted record with U, a draft whatever U says, and each field as its
        // cell allows.
        Json cells = action("getFormData", { { "formTplId", c.form }, { "formInstanceId", c.record } })["dto"]["data"];
        bool fieldChanges = std::any_of(cells.begin(), cells.end(), [&](const Json& cell) { return granted(cell, "U"); });
        EXPECT_EQ(fieldChanges && !locked && (!submitted || granted(rights, "U")), c.changes) << "the form's fields";
        EXPECT_EQ(fieldChanges, c.changes) << "the cells' rights";

        std::string before = title(c.form, c.record);
        EXPECT_EQ(save(c.form, c.record, before + "（改）", submitted), c.changes) << "the change";
        EXPECT_EQ(title(c.form, c.record), c.changes ? before + "（改）" : before);
        EXPECT_EQ(succeeded(action("deleteFormDatas", { { "formTplId", c.form }, { "ids", c.record } })), c.deletes) << "the deletion";
        EXPECT_EQ(title(c.form, c.record).empty(), c.deletes);
    }

    // The rights of an entry that links a template are the role answer's on that template.
    Json entries = action("getIntegrateReportTplList")["dto"]["data"];
    int linking = 0;
    for (auto& [report, entry] : entries.items()) {
        if (!entry["ObjTplId"].is_string())
            continue;
        SCOPED_TRACE(report);
        ++linking;
        EXPECT_EQ(entry["RoleAction"], role(entry["CreateObjTplType"] == 1 ? 1 : 2, entry["ObjTplId"].get<std::string>()));
    }
    EXPECT_EQ(linking, 2);

    // A sales row's link to its customer offers the change that the server keeps.
    Json rows = action("doReportQuery", { { "reportTplId", rights::salesReport }, { "start", "0" }, { "limit", "1" } })["dto"]["data"];
    ASSERT_EQ(rows.size(), 1u);
    Json link = Json::parse(rows[0]["dataObjs"].get<std::string>())["formInstances"][0];
    std::string form = link["tplId"];
    std::string customer = link["instanceId"];
    EXPECT_TRUE(granted(link["roleAction"], "R"));
    EXPECT_TRUE(granted(link["roleAction"], "U")) << link.dump();
    EXPECT_TRUE(save(form, customer, title(form, customer), true));
}

// The files of a line of a record's list field, filed under the sub-form's id and the line's, are
// refused as a change of the record that holds the line would be, with its words, and the line's
// files are read back as they were; where someone may change the record, that one's request goes
// through. (A line is no record of its own, so every user put files on the lines of a running
// instance's form, or of a suspended one, and took them away.)
TEST_F(DevServerRightsTest, AFileOnARecordsLineIsRefusedAsAChangeOfTheRecord)
{
    constexpr const char* purchaseLines = "wf-sub-purchase-items";
    const std::string running = "您不是当前节点的执行者：办公家具采购";
    const std::string suspended = "流程已挂起：办公电脑采购";
    std::string lineFile;
    auto asked = [&](const std::string& line) { return ticket(purchaseLines, line, "附件"); };
    auto posted = [&](const std::string& line) { return postFile(purchaseLines, line, "附件"); };
    auto deleted = [&] { return action("deleteFileAttatchments", { { "formTplId", purchaseLines }, { "ids", lineFile } }); };

    struct Case {
        const char* what;
        // Who puts a file on the line first; none when nobody does.
        const char* owner;
        const char* other;
        std::string line;
        std::function<Json()> request;
        std::string refusal;
        // Who may, with the same request; none when nobody may.
        const char* allowedTo;
    };
    std::vector<Case> cases {
        { "a file asked to go onto a running instance's line by one who takes no part", nullptr, "lina", "pl-1", [&] { return asked("pl-1"); }, running, "wangqiang" },
        { "a file posted onto a running instance's line by one who takes no part", nullptr, "lina", "pl-1", [&] { return posted("pl-1"); }, running, "wangqiang" },
        { "a file of a running instance's line deleted by one who takes no part", "wangqiang", "lina", "pl-1", deleted, running, "wangqiang" },
        { "a file asked to go onto a suspended instance's line", nullptr, "liuyang", "pl-4", [&] { return asked("pl-4"); }, suspended, nullptr },
        { "a file posted onto a suspended instance's line", nullptr, "liuyang", "pl-4", [&] { return posted("pl-4"); }, suspended, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner) {
            as(c.owner);
            Json put = posted(c.line);
            ASSERT_TRUE(succeeded(put)) << put.dump();
            lineFile = put["dto"]["data"]["Id"];
        }
        as(c.other);
        Json before = files(purchaseLines, c.line, "附件");
        Json refused = c.request();
        EXPECT_FALSE(succeeded(refused));
        EXPECT_EQ(refused["dto"]["message"], c.refusal) << refused.dump();
        EXPECT_EQ(files(purchaseLines, c.line, "附件"), before) << "the refused request changed the line's files";
        if (c.allowedTo) {
            as(c.allowedTo);
            Json done = c.request();
            EXPECT_TRUE(succeeded(done)) << done.dump();
            if (c.owner) {
                EXPECT_NE(files(purchaseLines, c.line, "附件"), before) << "the request that may go through changed nothing";
            }
        }
    }

    // The files of a line of a record that anyone may change stay the tenant's shared data: another
    // user takes one away.
    as("lina");
    Json shared = files("sub-items", "line-1", "ItemPhoto");
    ASSERT_FALSE(shared.empty());
    Json taken = action("deleteFileAttatchments", { { "formTplId", "sub-items" }, { "ids", shared[0]["Id"] } });
    EXPECT_TRUE(succeeded(taken)) << taken.dump();
    EXPECT_EQ(files("sub-items", "line-1", "ItemPhoto").size(), shared.size() - 1);
}
