/*
 * Checks how an upload ticket is read and turned into a form post. A ticket takes one of two
 * roads, object storage or token, and the road decides both the form of the address and the fields
 * that are sent. A ticket that fits neither gives no object but a message with a fixed beginning.
 */
#include "attachments/UploadTicket.h"

#include <gtest/gtest.h>

using qx::Value;

TEST(UploadTicket, ObjectStorageTicketsPostTheirFieldsOverHTTP)
{
    Value data = Value::fromJSON(R"({"uploadBaseUrl":"127.0.0.1:8080/oss/bucket","aliParams":{"key":"form/t/f/i/n/${filename}","policy":"cG9s","OSSAccessKeyId":"id","success_action_status":200},"token":["ignored"]})");
    std::string error;
    auto ticket = UploadTicket::fromValue(data, &error);
    ASSERT_TRUE(ticket) << error;
    EXPECT_EQ(ticket->road(), UploadTicket::Road::ObjectStorage);
    EXPECT_EQ(ticket->postAddress(), "http://127.0.0.1:8080/oss/bucket");
    Value fields = ticket->postFields("f", "n", "i");
    // The fields keep the ticket's order, and the form, field and instance ids passed in add none
    // of their own.
    EXPECT_EQ(fields.keys(), (std::vector<std::string> { "key", "policy", "OSSAccessKeyId", "success_action_status" }));
    EXPECT_EQ(fields["success_action_status"].stringValue(), "200");
}

TEST(UploadTicket, TokenTicketsPostEveryPhotoWithTheFirstToken)
{
    auto ticket = UploadTicket::fromValue(Value::fromJSON(R"({"uploadBaseUrl":"https://h/BPMService/Upload.ashx","token":["t1","t2"],"aliParams":null})"));
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->road(), UploadTicket::Road::Token);
    EXPECT_EQ(ticket->postAddress(), "https://h/BPMService/Upload.ashx");
    // Comparing the whole text fixes the field order too. metaDatas is JSON held inside a string,
    // hence the escaped quotes, and t2 is left unused.
    Value fields = ticket->postFields("form1", "pics", "inst9");
    EXPECT_EQ(fields.toJSON(),
        R"({"action":"UploadFormAttachment","formId":"form1","conditionField":"pics","token":"t1","instanceId":"inst9","metaDatas":"[{\"status\":1}]","fileId":""})");
}

TEST(UploadTicket, TicketsThatWouldPostSomewhereWrongAreRefused)
{
    const char* cases[] = {
        R"([])",
        R"({})",
        R"({"uploadBaseUrl":"http://h/u"})",
        R"({"uploadBaseUrl":"http://h/u","token":[]})",
        R"({"uploadBaseUrl":"http://h/u","token":[7]})",
        R"({"uploadBaseUrl":"ftp://h/u","token":["t"]})",
        R"({"uploadBaseUrl":"file:///etc/passwd","token":["t"]})",
        R"j({"uploadBaseUrl":"javascript:alert(1)","token":["t"]})j",
        R"({"uploadBaseUrl":"http://","token":["t"]})",
        R"({"uploadBaseUrl":"http://h/u x","token":["t"]})",
        R"({"uploadBaseUrl":"","aliParams":{"key":"k"}})",
        R"({"uploadBaseUrl":"https://h/bucket","aliParams":{"key":"k"}})",
        R"({"uploadBaseUrl":"/bucket","aliParams":{"key":"k"}})",
        R"({"uploadBaseUrl":"h/bucket","aliParams":{}})",
        R"({"uploadBaseUrl":"h/bucket","aliParams":"key=k"})",
        R"({"uploadBaseUrl":"h/bucket","aliParams":{"key":{"a":1}}})",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        std::string error;
        EXPECT_FALSE(UploadTicket::fromValue(Value::fromJSON(json), &error));
        EXPECT_EQ(error.rfind("上传凭证无效：", 0), 0u) << error;
    }
}
