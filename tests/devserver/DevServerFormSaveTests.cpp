// A save keeps every field the template has, whether or not the stored instance had a cell for it,
// and refuses a field the template does not have, changing nothing.

#include "DevServerTestSupport.h"

#include "devserver/FormStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using devserver::DevServer;

constexpr const char* customerForm = "89f0df2d-6801-5366-ab14-6163cfdb9a17";

class DevServerFormSaveTest : public DevServerTest {
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    }

    Json save(const std::string& formTplId, const std::string& instanceId, const Json& values)
    {
        return action("saveFormData", { { "formTplId", formTplId }, { "isSubmit", "true" }, { "forceFill", "forceempty" },
                                          { "formInstanceId", instanceId }, { "JsonFormData", values.dump() } });
    }

    // The instance's values by field name, as a reopened form reads them.
    Json reopen(const std::string& formTplId, const std::string& instanceId)
    {
        Json answer = action("getFormData", { { "formTplId", formTplId }, { "formInstanceId", instanceId } });
        EXPECT_TRUE(answer["dto"]["success"].get<bool>()) << answer.dump();
        Json values = Json::object();
        for (auto& cell : answer["dto"]["data"])
            values[cell["fieldName"].get<std::string>()] = cell["value"];
        return values;
    }
};

// 客户信息登记 → 金桥商贸（3）: its stored record has cells for the name, the contact and the city
// only; a save of the other fields, its contact lines among them, is kept and read back.
TEST_F(DevServerFormSaveTest, FieldsThatTheStoredCustomerLackedAreKept)
{
    Json before = reopen(customerForm, "customer-35");
    ASSERT_EQ(before["Title"], "金桥商贸（3）");
    ASSERT_FALSE(before.contains("Revenue"));
    Json values = { { "RegisterDate", "2026-12-01" }, { "Revenue", "777" }, { "Note", "年底回访" }, { "Photo", "customer-35" },
        { "Spare", "" },
        { "cust-people-form", Json::array({ { { "Id", "p-1" }, { "OrderIndex", 0 }, { "Action", "create" }, { "PersonName", "周琳" }, { "PersonPhone", "13900000000" } } }) } };
    Json saved = save(customerForm, "customer-35", values);
    ASSERT_TRUE(saved["dto"]["success"].get<bool>()) << saved.dump();

    Json after = reopen(customerForm, "customer-35");
    for (const char* name : { "RegisterDate", "Revenue", "Note", "Photo", "Spare" })
        EXPECT_EQ(after[name], values[name]) << name;
    ASSERT_TRUE(after["People"].is_array());
    ASSERT_EQ(after["People"].size(), 1u);
    EXPECT_EQ(after["People"][0]["PersonName"], "周琳");
    EXPECT_FALSE(after["People"][0].contains("Action"));
    EXPECT_EQ(after["Title"], "金桥商贸（3）") << "fields not sent keep their values";

    Json rows = action("getListFormData", { { "formTplId", customerForm }, { "limit", "40" } })["dto"]["data"];
    auto row = std::find_if(rows.begin(), rows.end(), [](const Json& r) { return r["Id"] == "customer-35"; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ((*row)["Revenue"], "777");
}

// The rules demonstration's look-ups fill 客户全称 and 信用额度, which its stored record has no cells
// for: the values the form sends are there when it is opened again.
TEST_F(DevServerFormSaveTest, LookUpValuesWithoutAStoredCellAreThereAfterAReopen)
{
    Json before = reopen("tpl-rules", "inst-rules-1");
    ASSERT_FALSE(before.contains("CustomerName"));
    ASSERT_FALSE(before.contains("Credit"));
    Json saved = save("tpl-rules", "inst-rules-1", { { "Customer", "C001" }, { "CustomerName", "华南贸易有限公司" }, { "Credit", "500000" } });
    ASSERT_TRUE(saved["dto"]["success"].get<bool>()) << saved.dump();
    Json after = reopen("tpl-rules", "inst-rules-1");
    EXPECT_EQ(after["CustomerName"], "华南贸易有限公司");
    EXPECT_EQ(after["Credit"], "500000");
    EXPECT_EQ(after["Title"], before["Title"]);
}

// A key that names no field of the template (a field of another form, a sub-form the template does
// not show, lines that are not records, a key of a line that is no column of its sub-form, whether
// the lines come under the sub-form's id or the list field's name) is refused with the failed envelope, and nothing of the same
// save is stored: neither into the instance nor as a new one.
TEST_F(DevServerFormSaveTest, AFieldTheTemplateDoesNotHaveIsRefusedAndNothingIsStored)
{
    auto total = [&] { return action("getListFormData", { { "formTplId", "tpl-controls" } })["dto"]["total"].get<int>(); };
    int count = total();
    Json before = reopen("tpl-controls", "inst-1001");
    // A list field that the form has, whose lines are no list of records, is refused for what it
    // carries, not as a field the form lacks (it was "表单字段不存在：sub-items").
    struct Case {
        const char* name;
        Json values;
        const char* refusal;
    } cases[] = {
        { "a field of another form", { { "Title", "改了" }, { "Revenue", "1" } }, "表单字段不存在：Revenue" },
        { "a caption in place of a field name", { { "备注", "x" } }, "表单字段不存在：备注" },
        { "a sub-form of another form", { { "Remark", "x" }, { "cust-people-form", Json::array() } }, "表单字段不存在：cust-people-form" },
        { "lines that are not records", { { "sub-items", Json::array({ "line" }) } }, "明细行格式不正确：第1行" },
        { "a record, then a line that is no record", { { "Items", Json::array({ { { "Id", "l-1" }, { "Action", "ignore" } }, 7 }) } }, "明细行格式不正确：第2行" },
        { "a list field's lines as plain text", { { "sub-items", "line" } }, "字段值格式不正确：sub-items" },
        { "a line's key that is no column of its sub-form",
            { { "sub-items", Json::array({ { { "Id", "l-1" }, { "OrderIndex", 0 }, { "Action", "create" }, { "ItemName", "椅子" }, { "Colour", "红" } } }) } },
            "表单字段不存在：Colour" },
        { "a line's key that is no column, the lines under the list field's name",
            { { "Items", Json::array({ { { "Id", "new-11" }, { "Action", "create" }, { "Bogus", "x" } } }) } }, "表单字段不存在：Bogus" },
        { "a list field's name with plain text", { { "Items", "line" } }, "字段值格式不正确：Items" },
        { "a column of another sub-form in a line",
            { { "sub-items", Json::array({ { { "Id", "l-1" }, { "Action", "create" }, { "ItemName", "椅子" } }, { { "Id", "l-2" }, { "Action", "create" }, { "PersonName", "周琳" } } }) } },
            "表单字段不存在：PersonName" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* instanceId : { "inst-1001", "" }) {
            Json answer = save("tpl-controls", instanceId, c.values);
            EXPECT_FALSE(answer["dto"]["success"].get<bool>()) << answer.dump();
            EXPECT_EQ(answer["dto"].value("message", ""), c.refusal) << answer.dump();
        }
    }
    EXPECT_EQ(reopen("tpl-controls", "inst-1001"), before);
    EXPECT_EQ(total(), count);

    // A line made from a picked report row names its columns by their captions as well: it is kept.
    Json picked = save("tpl-controls", "inst-1001",
        { { "sub-items", Json::array({ { { "Id", "l-9" }, { "OrderIndex", 3 }, { "Action", "create" }, { "品名", "椅子" }, { "单价", 120 }, { "ItemName", "椅子" }, { "Price", 120 } } }) } });
    EXPECT_TRUE(picked["dto"]["success"].get<bool>()) << picked.dump();
}

// A list field's lines change by their actions, keyed by the sub-form's id or by the field's own
// name alike: a created line is added, an updated one changes only the columns it sends, a deleted
// one goes, and the lines the save does not name stay as they were.
TEST_F(DevServerFormSaveTest, ListLinesChangeByTheirActionsUnderEitherKey)
{
    for (const char* key : { "sub-items", "Items" }) {
        SCOPED_TRACE(key);
        std::string instanceId = save("tpl-controls", "", { { "Title", "明细" } })["dto"]["data"];
        ASSERT_FALSE(instanceId.empty());
        Json created = save("tpl-controls", instanceId,
            { { key, Json::array({ { { "Id", "l-1" }, { "OrderIndex", 0 }, { "Action", "create" }, { "ItemName", "办公椅" }, { "Quantity", "4" } },
                         { { "Id", "l-2" }, { "OrderIndex", 1 }, { "Action", "create" }, { "ItemName", "办公桌" }, { "Quantity", "2" } },
                         { { "Id", "l-3" }, { "OrderIndex", 2 }, { "Action", "create" }, { "ItemName", "文件柜" }, { "Quantity", "1" } } }) } });
        ASSERT_TRUE(created["dto"]["success"].get<bool>()) << created.dump();
        Json changed = save("tpl-controls", instanceId,
            { { key, Json::array({ { { "Id", "l-2" }, { "OrderIndex", 1 }, { "Action", "update" }, { "Quantity", "5" } },
                         { { "Id", "l-3" }, { "OrderIndex", 2 }, { "Action", "delete" } },
                         { { "Id", "new-11" }, { "OrderIndex", 3 }, { "Action", "create" }, { "ItemName", "台灯" } } }) } });
        ASSERT_TRUE(changed["dto"]["success"].get<bool>()) << changed.dump();

        Json lines = reopen("tpl-controls", instanceId)["Items"];
        ASSERT_TRUE(lines.is_array()) << lines.dump();
        std::vector<std::string> ids;
        for (auto& line : lines)
            ids.push_back(line["Id"]);
        EXPECT_EQ(ids, (std::vector<std::string> { "l-1", "l-2", "new-11" }));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0]["Quantity"], "4");
        EXPECT_EQ(lines[1]["ItemName"], "办公桌");
        EXPECT_EQ(lines[1]["Quantity"], "5");
        EXPECT_EQ(lines[2]["ItemName"], "台灯");
        for (auto& line : lines)
            EXPECT_FALSE(line.contains("Action")) << line.dump();
    }
}

// A save changes only the lines its records say to change, under either key: a loaded line sent
// unchanged ("ignore") keeps what is stored, whatever values it carries (another user may have
// changed the line meanwhile); an update of a line the record does not hold and a line without an
// action are refused, and nothing of that save is stored; created lines without an id are stored
// each as a line of its own. (The ignored line overwrote the stored one, the update added a line of
// its one column, the line without an action changed the stored one, and the created lines became
// one line.)
TEST_F(DevServerFormSaveTest, ASaveChangesOnlyTheLinesItsActionsName)
{
    using Lines = std::vector<std::pair<std::string, std::string>>;
    const Lines stored { { "办公椅", "4" }, { "办公桌", "2" } };
    struct Case {
        const char* name;
        Json records;
        const char* refusal;
        Lines lines;
    } cases[] = {
        { "a loaded line sent unchanged with other values", Json::array({ { { "Id", "l-1" }, { "OrderIndex", 0 }, { "Action", "ignore" }, { "Quantity", "99" } } }),
            nullptr, stored },
        { "an update of a line the record does not hold",
            Json::array({ { { "Id", "l-2" }, { "OrderIndex", 1 }, { "Action", "update" }, { "Quantity", "3" } },
                { { "Id", "l-9" }, { "OrderIndex", 2 }, { "Action", "update" }, { "Quantity", "7" } } }),
            "明细行不存在：l-9", stored },
        { "a line without an action", Json::array({ { { "Id", "l-1" }, { "OrderIndex", 0 }, { "Quantity", "7" } } }), "明细行缺少操作：l-1", stored },
        { "two created lines without an id",
            Json::array({ { { "OrderIndex", 2 }, { "Action", "create" }, { "ItemName", "台灯" }, { "Quantity", "1" } },
                { { "OrderIndex", 3 }, { "Action", "create" }, { "ItemName", "文件柜" }, { "Quantity", "6" } } }),
            nullptr, { { "办公椅", "4" }, { "办公桌", "2" }, { "台灯", "1" }, { "文件柜", "6" } } },
    };
    for (const char* key : { "sub-items", "Items" }) {
        for (auto& c : cases) {
            SCOPED_TRACE(std::string(key) + ": " + c.name);
            std::string instanceId = save("tpl-controls", "", { { "Title", "明细" } })["dto"]["data"];
            ASSERT_FALSE(instanceId.empty());
            Json created = save("tpl-controls", instanceId,
                { { key, Json::array({ { { "Id", "l-1" }, { "OrderIndex", 0 }, { "Action", "create" }, { "ItemName", "办公椅" }, { "Quantity", "4" } },
                             { { "Id", "l-2" }, { "OrderIndex", 1 }, { "Action", "create" }, { "ItemName", "办公桌" }, { "Quantity", "2" } } }) } });
            ASSERT_TRUE(created["dto"]["success"].get<bool>()) << created.dump();

            Json answer = save("tpl-controls", instanceId, { { "Title", "改了" }, { key, c.records } });
            EXPECT_EQ(answer["dto"]["success"].get<bool>(), c.refusal == nullptr) << answer.dump();
            if (c.refusal) {
                EXPECT_EQ(answer["dto"].value("message", ""), c.refusal);
            }

            Json values = reopen("tpl-controls", instanceId);
            EXPECT_EQ(values["Title"], c.refusal ? "明细" : "改了");
            Lines lines;
            std::set<std::string> ids;
            for (auto& line : values["Items"]) {
                lines.emplace_back(line.value("ItemName", ""), line.value("Quantity", ""));
                ids.insert(line.value("Id", ""));
            }
            EXPECT_EQ(lines, c.lines);
            EXPECT_EQ(ids.size(), lines.size()) << "every line has an id of its own";
            EXPECT_FALSE(ids.count(""));
        }
    }
}

// A save is kept whole or refused whole. Each case saves a new title and lines into a record of two
// stored lines (l-1 办公椅 4, l-2 办公桌 2) and reads the record back: a refused save leaves it exactly
// as it was, a kept one changes what it says, and every line is a record with an id of its own. The
// refusals name the line. (A created line whose "OrderIndex" was text or null was answered with a
// failure while the title was stored, the new line lost and the lines left as [l-1, l-2, null], and
// every later save of the record failed while storing part of its change; a create with a stored
// line's id replaced that line, two creates of one id kept the second, a delete and an update of one
// line left a line of the updated column alone.)
TEST_F(DevServerFormSaveTest, ASaveIsKeptWholeOrRefusedWhole)
{
    using Lines = std::vector<std::tuple<std::string, Json, Json>>;
    const Lines stored { { "l-1", "办公椅", "4" }, { "l-2", "办公桌", "2" } };
    auto line = [](Json values) {
        Json record = { { "OrderIndex", 5 }, { "Action", "create" }, { "ItemName", "串" }, { "Quantity", "1" } };
        for (auto& [key, value] : values.items())
            record[key] = value;
        return record;
    };
    struct Case {
        const char* name;
        Json records;
        const char* refusal;
        Lines lines;
    } cases[] = {
        { "a new line's OrderIndex as text", Json::array({ line({ { "OrderIndex", "abc" } }) }), "明细行序号无效：第1行", stored },
        { "a new line's OrderIndex as null", Json::array({ line({ { "OrderIndex", nullptr } }) }), "明细行序号无效：第1行", stored },
        { "a new line's OrderIndex as a fraction", Json::array({ line({ { "Id", "l-9" }, { "OrderIndex", 1.5 } }) }), "明细行序号无效：l-9", stored },
        { "a new line's OrderIndex as a list", Json::array({ line({ { "Id", "l-9" }, { "OrderIndex", Json::array() } }) }), "明细行序号无效：l-9", stored },
        { "an update's OrderIndex as a truth value", Json::array({ { { "Id", "l-2" }, { "OrderIndex", true }, { "Action", "update" } } }), "明细行序号无效：l-2", stored },
        // Past the signed 64-bit range a place was stored, and sorted as -1, first.
        { "a new line's OrderIndex past the 64-bit range", Json::array({ line({ { "Id", "l-9" }, { "OrderIndex", std::numeric_limits<uint64_t>::max() } }) }),
            "明细行序号无效：l-9", stored },
        { "a new line's OrderIndex at the end of the 64-bit range", Json::array({ line({ { "Id", "l-9" }, { "OrderIndex", std::numeric_limits<int64_t>::max() } }) }),
            nullptr, { { "l-1", "办公椅", "4" }, { "l-2", "办公桌", "2" }, { "l-9", "串", "1" } } },
        { "a column as a list", Json::array({ line({ { "Id", "l-9" }, { "Quantity", Json::array({ 1 }) } }) }), "明细行字段值格式不正确：l-9 Quantity", stored },
        { "a column as an object", Json::array({ { { "Id", "l-1" }, { "Action", "update" }, { "ItemName", { { "a", 1 } } } } }),
            "明细行字段值格式不正确：l-1 ItemName", stored },
        { "an id as a number", Json::array({ line({ { "Id", 5 } }) }), "明细行标识无效：5", stored },
        { "an id as an object", Json::array({ line({ { "Id", { { "a", 1 } } } }) }), "明细行标识无效：{\"a\":1}", stored },
        { "an action as a number", Json::array({ line({ { "Id", "l-9" }, { "Action", 1 } }) }), "明细行操作无效：1", stored },
        { "an action as null", Json::array({ line({ { "Id", "l-9" }, { "Action", nullptr } }) }), "明细行缺少操作：l-9", stored },
        { "an update without an id", Json::array({ { { "OrderIndex", 0 }, { "Action", "update" }, { "Quantity", "9" } } }), "明细行缺少标识：第1行", stored },
        { "a good line before a bad one", Json::array({ line({ { "Id", "l-8" } }), line({ { "Id", "l-9" }, { "OrderIndex", "x" } }) }), "明细行序号无效：l-9", stored },
        { "two creates of one id", Json::array({ line({ { "Id", "l-9" } }), line({ { "Id", "l-9" }, { "ItemName", "台灯" } }) }), "明细行重复：l-9", stored },
        { "a delete and an update of one line",
            Json::array({ { { "Id", "l-1" }, { "Action", "delete" } }, { { "Id", "l-1" }, { "OrderIndex", 0 }, { "Action", "update" }, { "Quantity", "5" } } }),
            "明细行重复：l-1", stored },
        { "an ignored line and an update of it",
            Json::array({ { { "Id", "l-2" }, { "Action", "ignore" } }, { { "Id", "l-2" }, { "Action", "update" }, { "Quantity", "5" } } }), "明细行重复：l-2",
            stored },
        { "a create with a stored line's id and other values", Json::array({ line({ { "Id", "l-1" }, { "OrderIndex", 0 }, { "ItemName", "新台灯" } }) }),
            "明细行已存在：l-1", stored },
        { "a create with a stored line's id and its own values",
            Json::array({ { { "Id", "l-1" }, { "OrderIndex", 0 }, { "Action", "create" }, { "ItemName", "办公椅" }, { "Quantity", "4" } } }), nullptr, stored },
        { "a deleted line deleted again", Json::array({ { { "Id", "l-7" }, { "Action", "delete" } } }), nullptr, stored },
        { "a column and an id of none",
            Json::array({ line({ { "Id", nullptr }, { "Quantity", nullptr } }), { { "Id", "l-2" }, { "Action", "update" }, { "ItemName", nullptr } } }), nullptr,
            { { "l-1", "办公椅", "4" }, { "l-2", nullptr, "2" }, { "", "串", nullptr } } },
        { "a column as a number and a truth value", Json::array({ line({ { "Id", "l-9" }, { "ItemName", true }, { "Quantity", 3 } }) }), nullptr,
            { { "l-1", "办公椅", "4" }, { "l-2", "办公桌", "2" }, { "l-9", true, 3 } } },
    };
    for (const char* key : { "sub-items", "Items" }) {
        for (auto& c : cases) {
            SCOPED_TRACE(std::string(key) + ": " + c.name);
            std::string instanceId = save("tpl-controls", "", { { "Title", "明细" } })["dto"]["data"];
            ASSERT_FALSE(instanceId.empty());
            Json created = save("tpl-controls", instanceId,
                { { key, Json::array({ { { "Id", "l-1" }, { "OrderIndex", 0 }, { "Action", "create" }, { "ItemName", "办公椅" }, { "Quantity", "4" } },
                             { { "Id", "l-2" }, { "OrderIndex", 1 }, { "Action", "create" }, { "ItemName", "办公桌" }, { "Quantity", "2" } } }) } });
            ASSERT_TRUE(created["dto"]["success"].get<bool>()) << created.dump();
            Json before = reopen("tpl-controls", instanceId);

            Json answer = save("tpl-controls", instanceId, { { "Title", "改了" }, { key, c.records } });
            EXPECT_EQ(answer["dto"]["success"].get<bool>(), c.refusal == nullptr) << answer.dump();
            Json after = reopen("tpl-controls", instanceId);
            if (c.refusal) {
                EXPECT_EQ(answer["dto"].value("message", ""), c.refusal);
                EXPECT_EQ(after, before) << "a refused save changed the record";
            } else {
                EXPECT_EQ(after["Title"], "改了");
            }
            Lines lines;
            std::set<std::string> ids;
            for (auto& stored : after["Items"]) {
                ASSERT_TRUE(stored.is_object()) << after["Items"].dump();
                ASSERT_TRUE(stored.value("Id", Json()).is_string()) << stored.dump();
                std::string id = stored["Id"];
                ids.insert(id);
                lines.emplace_back(id.rfind("line-new-", 0) == 0 ? "" : id, stored.value("ItemName", Json()), stored.value("Quantity", Json()));
            }
            EXPECT_EQ(lines, c.lines);
            EXPECT_EQ(ids.size(), lines.size()) << "every line has an id of its own";
            EXPECT_FALSE(ids.count(""));

            // A valid save of the record is kept after any of them.
            Json next = save("tpl-controls", instanceId, { { "Title", "再改" }, { key, Json::array({ { { "Id", "l-1" }, { "Action", "update" }, { "Quantity", "7" } } }) } });
            EXPECT_TRUE(next["dto"]["success"].get<bool>()) << next.dump();
            EXPECT_EQ(reopen("tpl-controls", instanceId)["Items"][0]["Quantity"], "7");
        }
    }
}

// A plain field's value is a text, a number, a truth value or none: a list or an object in one is
// refused naming the field, and nothing of the save is stored, neither into a record nor as a new
// one.
TEST_F(DevServerFormSaveTest, APlainFieldHoldingAListOrAnObjectIsRefused)
{
    auto total = [&] { return action("getListFormData", { { "formTplId", "tpl-controls" } })["dto"]["total"].get<int>(); };
    int count = total();
    Json before = reopen("tpl-controls", "inst-1001");
    for (Json value : { Json::array({ "a" }), Json { { "a", 1 } } }) {
        SCOPED_TRACE(value.dump());
        for (const char* instanceId : { "inst-1001", "" }) {
            Json answer = save("tpl-controls", instanceId, { { "Remark", "改了" }, { "Title", value } });
            EXPECT_FALSE(answer["dto"]["success"].get<bool>()) << answer.dump();
            EXPECT_EQ(answer["dto"].value("message", ""), "字段值格式不正确：Title");
        }
    }
    EXPECT_EQ(reopen("tpl-controls", "inst-1001"), before);
    EXPECT_EQ(total(), count);
}

// Lines two list fields show: a line sent under the sub-form's id and again under the list field's
// name is named twice, and refused so. And the ids the store makes for created lines that carry none
// are never ids a line of the record holds or the save names, however the client named its own
// ("line-new-…", as the store names them). (A line created as "line-new-85417" was overwritten by the
// next create without an id.)
TEST_F(DevServerFormSaveTest, MadeLineIdsNeverMeetTheClientsOwn)
{
    std::string instanceId = save("tpl-controls", "", { { "Title", "明细" } })["dto"]["data"];
    ASSERT_FALSE(instanceId.empty());
    Json twice = save("tpl-controls", instanceId,
        { { "sub-items", Json::array({ { { "Id", "l-1" }, { "OrderIndex", 0 }, { "Action", "create" }, { "ItemName", "办公椅" } } }) },
            { "Items", Json::array({ { { "Id", "l-1" }, { "OrderIndex", 0 }, { "Action", "create" }, { "ItemName", "办公椅" } } }) } });
    EXPECT_FALSE(twice["dto"]["success"].get<bool>());
    EXPECT_EQ(twice["dto"].value("message", ""), "明细行重复：l-1");
    EXPECT_TRUE(reopen("tpl-controls", instanceId)["Items"].empty());

    // The client's own ids take every id the store would make for a while; a create without an id in
    // the same save and in the next ones gets another.
    Json owned = Json::array();
    for (int i = 0; i < 300; ++i)
        owned.push_back({ { "Id", "line-new-" + std::to_string(i) }, { "OrderIndex", i }, { "Action", "create" }, { "ItemName", "自带" } });
    owned.push_back({ { "OrderIndex", 300 }, { "Action", "create" }, { "ItemName", "无标识" } });
    ASSERT_TRUE(save("tpl-controls", instanceId, { { "Items", owned } })["dto"]["success"].get<bool>());
    for (int i = 0; i < 3; ++i) {
        Json next = save("tpl-controls", instanceId, { { "Items", Json::array({ { { "OrderIndex", 301 + i }, { "Action", "create" }, { "ItemName", "无标识" } } }) } });
        ASSERT_TRUE(next["dto"]["success"].get<bool>()) << next.dump();
    }
    Json lines = reopen("tpl-controls", instanceId)["Items"];
    ASSERT_EQ(lines.size(), 304u);
    std::set<std::string> ids;
    size_t made = 0;
    for (auto& line : lines) {
        ids.insert(line["Id"].get<std::string>());
        made += line["ItemName"] == "无标识";
    }
    EXPECT_EQ(ids.size(), 304u) << "two lines share an id";
    EXPECT_EQ(made, 4u);
}

// Tens of thousands of lines: a save of 40,000 new lines is kept whole, in its order, and one that
// would leave a list field past the most lines a field holds is refused with the reason, changing
// nothing.
TEST_F(DevServerFormSaveTest, TensOfThousandsOfLinesAreKeptOrRefusedWhole)
{
    std::string instanceId = save("tpl-controls", "", { { "Title", "明细" } })["dto"]["data"];
    ASSERT_FALSE(instanceId.empty());
    // The form data as text: made as a client writes it, without a document of tens of thousands of
    // records in the test.
    auto lines = [](const std::string& title, size_t count, size_t from) {
        std::string text = "{" + (title.empty() ? std::string() : "\"Title\":\"" + title + "\",") + "\"Items\":[";
        for (size_t i = 0; i < count; ++i) {
            text += (i ? ",{\"Id\":\"bulk-" : "{\"Id\":\"bulk-") + std::to_string(from + i) + "\",\"OrderIndex\":" + std::to_string(from + i)
                + ",\"Action\":\"create\",\"ItemName\":\"物品\",\"Quantity\":\"" + std::to_string(i % 10) + "\"}";
        }
        return text + "]}";
    };
    auto saveText = [&](const std::string& data) {
        return action("saveFormData", { { "formTplId", "tpl-controls" }, { "isSubmit", "true" }, { "formInstanceId", instanceId }, { "JsonFormData", data } });
    };
    Json kept = saveText(lines("", 40000, 0));
    ASSERT_TRUE(kept["dto"]["success"].get<bool>()) << kept.dump().substr(0, 200);
    Json stored = reopen("tpl-controls", instanceId)["Items"];
    ASSERT_EQ(stored.size(), 40000u);
    EXPECT_EQ(stored[0]["Id"], "bulk-0");
    EXPECT_EQ(stored[39999]["Id"], "bulk-39999");

    size_t room = devserver::FormStore::maximumListLines - 40000;
    Json refused = saveText(lines("改了", room + 1, 40000));
    EXPECT_FALSE(refused["dto"]["success"].get<bool>());
    EXPECT_EQ(refused["dto"].value("message", ""), "明细行过多：Items 最多 " + std::to_string(devserver::FormStore::maximumListLines) + " 行");
    Json after = reopen("tpl-controls", instanceId);
    EXPECT_EQ(after["Title"], "明细");
    EXPECT_EQ(after["Items"].size(), 40000u);
}

// Records saved in the same second are listed newest first in a newest-first list and oldest first
// in an oldest-first one, by either way of naming the time. A followed record is answered as it
// stands now: its title as last saved. (The sort kept the order of saving among equal times, so the
// older came first either way; the followed record kept what it was when followed.)
TEST_F(DevServerFormSaveTest, RecordsOfOneSecondAreListedInTheOrderTheyWereSaved)
{
    m_server.setServerTime("2026/12/20 10:00:00");
    std::vector<std::string> made;
    for (const char* title : { "第一张", "第二张", "第三张" }) {
        Json saved = save("tpl-controls", "", { { "Title", title } });
        ASSERT_TRUE(saved["dto"]["success"].get<bool>()) << saved.dump();
        made.push_back(saved["dto"]["data"]);
    }
    for (const char* sort : { "CreateTime", "ModifyTime" }) {
        for (const char* dir : { "DESC", "ASC" }) {
            SCOPED_TRACE(std::string(sort) + " " + dir);
            Json rows = action("getListFormData", { { "formTplId", "tpl-controls" }, { "sort", sort }, { "dir", dir }, { "start", "0" }, { "limit", "100" } })["dto"]["data"];
            std::vector<std::string> listed;
            for (auto& row : rows) {
                if (std::find(made.begin(), made.end(), row["Id"]) != made.end())
                    listed.push_back(row["Id"]);
            }
            std::vector<std::string> expected = made;
            if (std::string(dir) == "DESC")
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(listed, expected);
        }
    }
    Json newest = action("getListFormData", { { "formTplId", "tpl-controls" }, { "start", "0" }, { "limit", "1" } })["dto"]["data"];
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0]["Id"], made.back());

    m_server.setServerTime("2026/12/21 08:00:00");
    ASSERT_TRUE(action("addPositionFocus", { { "tplType", "1" }, { "tplId", "tpl-controls" }, { "instanceId", made[0] } })["dto"]["success"].get<bool>());
    ASSERT_TRUE(save("tpl-controls", made[0], { { "Title", "改过的标题" } })["dto"]["success"].get<bool>());
    Json followed;
    Json items = action("getPositionFocus", { { "start", "0" }, { "limit", "100" } })["dto"]["data"];
    for (auto& item : items) {
        if (item.value("instanceId", "") == made[0])
            followed = item;
    }
    ASSERT_TRUE(followed.is_object());
    EXPECT_EQ(followed["data"]["Title"], "改过的标题");
    EXPECT_EQ(followed["data"]["Id"], made[0]);
    EXPECT_EQ(followed["CreateTime"], "2026/12/20 10:00:00") << "the row shows the record's own time";
}

// Every kind of field (control types 0 to 13 and a list field's lines) is stored into a record
// that had no cell for it, and read back as it was sent. The record is the every-control form's
// instance of a copied data set, stripped to its title.
TEST(DevServerFormSaveKindsTest, EveryKindOfFieldIsStoredIntoARecordThatLackedIt)
{
    using Json = nlohmann::json;
    auto folder = std::filesystem::temp_directory_path() / ("qx-devserver-kinds-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::copy(DevServer::defaultDataDirectory(), folder, std::filesystem::copy_options::recursive);
    auto formsFile = folder / "forms" / "forms.json";
    std::stringstream bytes;
    bytes << std::ifstream(formsFile, std::ios::binary).rdbuf();
    Json forms = Json::parse(bytes.str());
    Json fields;
    for (auto& tpl : forms["templates"]) {
        if (tpl["Id"] == "tpl-controls")
            fields = tpl["fields"];
    }
    ASSERT_TRUE(fields.is_array());
    for (auto& instance : forms["instances"]) {
        if (instance["Id"] != "inst-1001")
            continue;
        Json kept = Json::array();
        for (auto& cell : instance["cells"]) {
            if (cell["fieldName"] == "Title")
                kept.push_back(cell);
        }
        instance["cells"] = kept;
    }
    std::ofstream(formsFile, std::ios::binary | std::ios::trunc) << forms.dump();

    DevServer server(folder.string());
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    httplib::Client client(server.baseUrl());
    client.set_read_timeout(120);
    std::string cookie;
    auto post = [&](const std::string& path, const std::string& name, const std::vector<std::pair<std::string, std::string>>& body) {
        httplib::Headers headers;
        if (!cookie.empty())
            headers.emplace("Cookie", cookie);
        std::string encoded;
        for (auto& [key, value] : body) {
            if (!encoded.empty())
                encoded += '&';
            encoded += httplib::detail::encode_query_param(key);
            encoded += '=';
            encoded += httplib::detail::encode_query_param(value);
        }
        auto result = client.Post((path + "?action=" + name).c_str(), headers, encoded, "application/x-www-form-urlencoded; charset=utf-8");
        if (result && result->has_header("Set-Cookie"))
            cookie = result->get_header_value("Set-Cookie").substr(0, result->get_header_value("Set-Cookie").find(';'));
        return result ? Json::parse(result->body, nullptr, false) : Json();
    };
    ASSERT_TRUE(post("/BPMService/BPMServiceHandler.ashx", "logOn",
        { { "tenantName", DevServer::demoTenant }, { "userName", DevServer::demoUser }, { "password", DevServer::demoPassword } })["dto"]["success"]
                    .get<bool>());

    // A value of each field's kind, as the client sends it.
    Json values = Json::object();
    std::set<int> kinds;
    for (auto& definition : fields) {
        std::string name = definition["FieldName"];
        int kind = definition["ControlTypes"];
        kinds.insert(kind);
        if (kind == 10) {
            values[definition["DataSource"].get<std::string>()] = Json::array(
                { { { "Id", "line-new" }, { "OrderIndex", 0 }, { "Action", "create" }, { "ItemName", "文件柜" }, { "Quantity", "3" }, { "Price", "800.00" } } });
            continue;
        }
        static const std::map<int, std::string> samples { { 2, "重要客户" }, { 3, "2026-12-01 09:30:00" }, { 4, "华南贸易" }, { 7, "inst-1001" },
            { 8, "重要|紧急" }, { 9, "中国|上海|上海|徐汇|漕溪北路88号|200030|31.19,121.44" }, { 11, "inst-1001" }, { 12, "通过" }, { 13, "李娜" } };
        values[name] = samples.count(kind) ? samples.at(kind) : "值-" + name;
    }
    for (int kind = 0; kind <= 13; ++kind)
        EXPECT_TRUE(kinds.count(kind)) << "the every-control form has no field of kind " << kind;

    Json saved = post(actionPath, "saveFormData",
        { { "formTplId", "tpl-controls" }, { "isSubmit", "false" }, { "formInstanceId", "inst-1001" }, { "JsonFormData", values.dump() } });
    ASSERT_TRUE(saved["dto"]["success"].get<bool>()) << saved.dump();

    Json cells = post(actionPath, "getFormData", { { "formTplId", "tpl-controls" }, { "formInstanceId", "inst-1001" } })["dto"]["data"];
    std::map<std::string, Json> read;
    for (auto& cell : cells)
        read[cell["fieldName"]] = cell;
    for (auto& definition : fields) {
        std::string name = definition["FieldName"];
        SCOPED_TRACE(name);
        ASSERT_TRUE(read.count(name)) << "no cell after the save";
        EXPECT_EQ(read[name]["Id"], definition["Id"]);
        if (definition["ControlTypes"] == 10) {
            Json lines = read[name]["value"];
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0]["ItemName"], "文件柜");
            EXPECT_EQ(lines[0]["Quantity"], "3");
            EXPECT_EQ(lines[0]["Price"], "800.00");
            EXPECT_FALSE(read[name]["roleAction"].empty()) << "the new lines' columns may be read and written";
        } else {
            EXPECT_EQ(read[name]["value"], values[name]);
        }
    }

    server.stop();
    std::filesystem::remove_all(folder);
}

} // namespace
