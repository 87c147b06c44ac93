/*
 * Checks the two ways a file gets to the server: a form post to its object-storage address with
 * the fields of a ticket, and a post with a token to its own upload handler. Both begin with
 * getFileUploadRequest, whose answer depends on whether object-storage uploads were switched on
 * beforehand, and both are judged by listing the attachments of the field afterwards. The last
 * test carries on to a form save, which hands files uploaded under provisional ids to the records
 * that now own them.
 */
#include "DevServerTestSupport.h"

#include "devserver/UploadActions.h"

namespace {

// "${filename}" is sent literally, as a placeholder for the uploaded file's name. The folders
// before it name the form, instance and field that fieldFiles asks for.
constexpr const char* key = "form/t1/form-a/inst-b/照片/${filename}";

// Holds the steps the storage tests share: get a ticket, post a file with it, and list what the
// field then contains.
class DevServerUploadTest : public DevServerTest {
protected:
    Json storageTicket()
    {
        // The switch has to be on before the ticket is asked for; without it aliParams is null and
        // there are no fields to post.
        m_server.setObjectStorageUploads(true);
        logOn();
        Json answer = action("getFileUploadRequest", { { "count", "2" }, { "key", key } });
        EXPECT_TRUE(answer["dto"]["success"].get<bool>()) << answer.dump();
        return answer["dto"]["data"];
    }

    httplib::Result storagePost(const Json& fields, const std::string& fileName, const std::string& partName = "file")
    {
        httplib::MultipartFormDataItems items;
        // The ticket's fields go in ahead of the file part, since object storage reads a form post
        // in order and expects the file last. The values must be strings, or get throws.
        for (auto& [name, value] : fields.items())
            items.push_back({ name, value.get<std::string>(), "", "" });
        items.push_back({ partName, "JPEGBYTES", fileName, "application/octet-stream" });
        return m_client->Post(devserver::objectStoragePath, items);
    }

    // File names of the one field that the key above points at, in the order the server lists
    // them; empty when nothing was stored.
    std::vector<std::string> fieldFiles()
    {
        Json answer = action("getFileAttachments", { { "formTplId", "form-a" }, { "instanceId", "inst-b" }, { "conditionField", "照片" } });
        std::vector<std::string> names;
        for (auto& item : answer["dto"]["data"])
            names.push_back(item["FileName"].get<std::string>());
        return names;
    }
};

} // namespace

TEST_F(DevServerUploadTest, ObjectStorageKeepsAFileOnlyUnderItsTicketsKeyWithAPlainName)
{
    Json ticket = storageTicket();
    EXPECT_EQ(ticket["uploadBaseUrl"].get<std::string>(), m_server.baseUrl().substr(7) + devserver::objectStoragePath);
    Json fields = ticket["aliParams"];

    // Each case spoils one thing of a valid post. The key with "/../../" still begins with the
    // ticket's prefix, so comparing prefixes alone would let it through; it gets 400, while a key
    // outside the prefix gets 403 like a wrong signature or policy.
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string fileName;
        int status;
    } cases[] = {
        { "a file name climbing out", [](Json&) { }, "../escape.jpg", 400 },
        { "a file name with a folder", [](Json&) { }, "a/b.jpg", 400 },
        { "a key naming another object", [](Json& f) { f["key"] = "form/t1/form-a/inst-b/照片/../../x.jpg"; }, "x.jpg", 400 },
        { "a key outside the prefix", [](Json& f) { f["key"] = "form/t1/other/inst-b/照片/${filename}"; }, "x.jpg", 403 },
        { "a forged signature", [](Json& f) { f["signature"] = "forged"; }, "x.jpg", 403 },
        { "another policy", [](Json& f) { f["policy"] = "policy-0"; }, "x.jpg", 403 },
        { "no access key", [](Json& f) { f.erase("OSSAccessKeyId"); }, "x.jpg", 403 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changes go into a copy, so that no case inherits the fault of the one before.
        Json changed = fields;
        c.change(changed);
        auto result = storagePost(changed, c.fileName);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status) << result->body;
        EXPECT_NE(result->body.find("<Error>"), std::string::npos);
    }
    // Looked at before the valid post, so a file left behind by a refused one cannot be mistaken
    // for it.
    EXPECT_TRUE(fieldFiles().empty());

    // The unchanged fields still work after seven refusals, so a refused post does not use up the
    // ticket.
    auto stored = storagePost(fields, "现场.jpg");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200);
    EXPECT_EQ(fieldFiles(), (std::vector<std::string> { "现场.jpg" }));
}

TEST_F(DevServerUploadTest, TheServersHandlerTakesOnlyItsOwnTokensAndOneFilePart)
{
    logOn();
    // A key that climbs out of its folder is already refused when the ticket is asked for, before
    // there is a token.
    Json bad = action("getFileUploadRequest", { { "count", "1" }, { "key", "form/t1/../inst/照片/${filename}" } });
    EXPECT_FALSE(bad["dto"]["success"].get<bool>());
    Json ticket = action("getFileUploadRequest", { { "count", "2" }, { "key", key } })["dto"]["data"];
    // The count of 2 gives two tokens; with object storage off, the ticket carries tokens in place
    // of aliParams.
    ASSERT_EQ(ticket["token"].size(), 2u);
    EXPECT_TRUE(ticket["aliParams"].is_null());

    // Posts a complete form for the same field, so that the calls below differ just in token and
    // file name.
    auto upload = [&](const std::string& token, const std::string& fileName) {
        httplib::MultipartFormDataItems items {
            { "formId", "form-a", "", "" }, { "conditionField", "照片", "", "" }, { "token", token, "", "" },
            { "instanceId", "inst-b", "", "" }, { "metaDatas", "[{\"status\":1}]", "", "" }, { "fileId", "", "", "" },
            { "file", "JPEGBYTES", fileName, "application/octet-stream" },
        };
        auto result = m_client->Post("/BPMService/BPMAsyncServiceHandler.ashx?action=UploadFormAttachment", cookieHeaders(), items);
        return parsed(result);
    };
    EXPECT_FALSE(upload("not-a-token", "a.jpg")["dto"]["success"].get<bool>());
    // The token is good and the name is not. The same token is accepted right after, so the
    // refusal did not spend it.
    EXPECT_FALSE(upload(ticket["token"][0], "../a.jpg")["dto"]["success"].get<bool>());
    Json stored = upload(ticket["token"][0], "a.jpg");
    ASSERT_TRUE(stored["dto"]["success"].get<bool>()) << stored.dump();
    EXPECT_EQ(stored["dto"]["data"]["FileName"], "a.jpg");
    EXPECT_EQ(fieldFiles(), (std::vector<std::string> { "a.jpg" }));

    // The switch makes the road answer 500 for the next post only, before the handler runs.
    m_server.setFault(devserver::FaultKind::ServerError, { "UploadFormAttachment", 1 });
    auto refused = m_client->Post("/BPMService/BPMAsyncServiceHandler.ashx?action=UploadFormAttachment", cookieHeaders(),
        httplib::MultipartFormDataItems { { "file", "X", "b.jpg", "application/octet-stream" } });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    // The fault's count of 1 is used up, and the token that stored a.jpg works again. The listing
    // then holds a.jpg and c.jpg but not b.jpg from the failed post.
    EXPECT_TRUE(upload(ticket["token"][0], "c.jpg")["dto"]["success"].get<bool>());
    EXPECT_EQ(fieldFiles(), (std::vector<std::string> { "a.jpg", "c.jpg" }));
}

TEST_F(DevServerUploadTest, ASavedFormsNewFieldsAndNewLinesOwnTheFilesTheyUploadedUnderProvisionalIds)
{
    logOn();
    Json ticket = action("getFileUploadRequest", { { "count", "3" }, { "key", key } })["dto"]["data"];
    ASSERT_EQ(ticket["token"].size(), 3u);
    // Names the file after its field, such as "Photos.jpg", so a listing shows which upload it
    // came from.
    auto upload = [&](const std::string& token, const std::string& formId, const std::string& instanceId, const std::string& fieldName) {
        httplib::MultipartFormDataItems items {
            { "formId", formId, "", "" }, { "conditionField", fieldName, "", "" }, { "token", token, "", "" },
            { "instanceId", instanceId, "", "" }, { "metaDatas", "[]", "", "" }, { "fileId", "", "", "" },
            { "file", "JPEGBYTES", fieldName + ".jpg", "application/octet-stream" },
        };
        Json answer = parsed(m_client->Post("/BPMService/BPMAsyncServiceHandler.ashx?action=UploadFormAttachment", cookieHeaders(), items));
        EXPECT_TRUE(answer["dto"]["success"].get<bool>()) << answer.dump();
    };
    upload(ticket["token"][0], "tpl-controls", "temp_form", "Photos");
    upload(ticket["token"][1], "sub-items", "temp_line", "ItemPhoto");
    // A deleted line's files stay where they are.
    upload(ticket["token"][2], "sub-items", "temp_gone", "ItemPhoto");

    // A file field's value is the provisional id its files were uploaded under; that is how the
    // save finds them. "temp_form" belongs to the form itself, "temp_line" to the new line and
    // "temp_gone" to a line marked for deletion.
    Json data = {
        { "Title", "带图明细" },
        { "Photos", "temp_form" },
        { "sub-items", Json::array({
                           { { "Id", "line-new" }, { "OrderIndex", 0 }, { "Action", "create" }, { "ItemName", "椅垫" }, { "ItemPhoto", "temp_line" } },
                           { { "Id", "line-gone" }, { "OrderIndex", 1 }, { "Action", "delete" }, { "ItemPhoto", "temp_gone" } },
                       }) },
    };
    Json saved = action("saveFormData", { { "formTplId", "tpl-controls" }, { "isSubmit", "true" }, { "JsonFormData", data.dump() } });
    ASSERT_TRUE(saved["dto"]["success"].get<bool>()) << saved.dump();
    // The save answers with the id of the new instance, the owner to look under from here on.
    std::string instanceId = saved["dto"]["data"].get<std::string>();

    auto files = [&](const std::string& formId, const std::string& owner, const std::string& fieldName) {
        Json answer = action("getFileAttachments", { { "formTplId", formId }, { "instanceId", owner }, { "conditionField", fieldName } });
        std::vector<std::string> names;
        for (auto& item : answer["dto"]["data"])
            names.push_back(item["FileName"].get<std::string>());
        return names;
    };
    EXPECT_EQ(files("tpl-controls", instanceId, "Photos"), (std::vector<std::string> { "Photos.jpg" }));
    EXPECT_EQ(files("sub-items", "line-new", "ItemPhoto"), (std::vector<std::string> { "ItemPhoto.jpg" }));
    // The file has moved to "line-new" and was not copied: nothing is left under the provisional
    // id.
    EXPECT_TRUE(files("sub-items", "temp_line", "ItemPhoto").empty());
    EXPECT_EQ(files("sub-items", "temp_gone", "ItemPhoto").size(), 1u);
}
