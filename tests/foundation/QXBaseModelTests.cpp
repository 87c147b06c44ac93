/*
 * Fills model records from dictionaries and lists them back, checking that both directions agree.
 * SampleRecord describes its fields in one table, and initWithDicData, dictionary, the coder calls
 * and the description text work on the record from there. A key reaches a field when the setter
 * name made from the key equals the one made from the field name. One test queries a bare table to
 * fix which field answers when two setter names are equal. Tests build their own records and share
 * just SampleRecord's static table.
 */
#include "foundation/QXBaseModel.h"
#include "foundation/QXCommonUtil.h"

#include <gtest/gtest.h>

using qx::Value;

namespace {

// A record with the shapes real records have: object fields, one whose name starts with a capital,
// a plain flag, a plain number and a field whose setter converts what it gets.
class SampleRecord : public QXBaseModel {
public:
    // The keys "id" and "Id" both make "setId:", so either spelling fills this field, while the
    // listing uses "Id".
    Value Id;
    Value userLoginName;
    Value title;
    bool isChecked { false };
    double cellHeight { 0 };
    int focusType { 0 };
    std::vector<std::string> tags;

    // The table is built on the first call and then shared by all records, so it may hold member
    // pointers but no state of a single record. The order of the calls is the order of the keys in
    // dictionary().
    const QXModelFieldTable& fieldTable() const override
    {
        static const QXModelFieldTable table = [] {
            QXModelFieldTable t("SampleRecord");
            t.object("Id", &SampleRecord::Id)
                .object("userLoginName", &SampleRecord::userLoginName)
                .object("title", &SampleRecord::title)
                .flag("isChecked", &SampleRecord::isChecked)
                .number("cellHeight", &SampleRecord::cellHeight)
                .number("focusType", &SampleRecord::focusType)
                .custom<SampleRecord>(
                    "tags",
                    [](const SampleRecord& r) {
                        // A Value holding nothing keeps "tags" out of the listing, as with an
                        // object field that was never set. An empty array would be listed.
                        if (r.tags.empty())
                            return Value();
                        Value list = Value::array();
                        for (auto& tag : r.tags)
                            list.append(tag);
                        return list;
                    },
                    [](SampleRecord& r, const Value& v) {
                        // Filling replaces the list; without this a second fill would append to
                        // the old tags.
                        r.tags.clear();
                        for (auto& item : v.items())
                            r.tags.push_back(item.stringValue());
                    });
            return t;
        }();
        return table;
    }
};

TEST(QXBaseModel, KeysFillFieldsByTheSetterRule)
{
    struct Case {
        const char* key;
        const char* field; // nullptr: the key fills nothing
    };
    // Only the first letter is raised: "id" makes "setId:" and matches, "ID" makes "setID:" and
    // does not, and "userloginname" makes "setUserloginname:", which differs from
    // "setUserLoginName:".
    const Case cases[] = {
        { "Id", "Id" },
        { "id", "Id" },
        { "ID", nullptr },
        { "UserLoginName", "userLoginName" },
        { "userloginname", nullptr },
        { "title", "title" },
        { "Title", "title" },
        { "", nullptr },
        { "unknown", nullptr },
    };
    for (auto& c : cases) {
        SampleRecord record;
        record.initWithDicData(Value::dictionary({ { c.key, "v" } }));
        Value listed = record.dictionary();
        // The three plain fields are listed even when no key set them, so they are taken out to
        // leave just what the key filled.
        listed.remove("isChecked");
        listed.remove("cellHeight");
        listed.remove("focusType");
        if (c.field) {
            // A count of one also shows that the key did not fill a second field.
            EXPECT_EQ(listed.count(), 1u) << c.key;
            EXPECT_EQ(listed.get(c.field), Value("v")) << c.key;
        } else {
            EXPECT_TRUE(listed.empty()) << c.key;
        }
    }
}

// Two fields whose setter names are equal ("url" and "Url"): a key fills the one declared first,
// whichever spelling it uses, and a key of another length or inner case fills neither.
TEST(QXBaseModel, FirstDeclaredFieldAnswersAnEqualSetterName)
{
    // Null accessors are enough here, as the test looks entries up and never reads or writes a
    // record.
    QXModelFieldTable table("Twins");
    table.add({ "url", QXModelFieldTable::Storage::Object, nullptr, nullptr });
    table.add({ "Url", QXModelFieldTable::Storage::Object, nullptr, nullptr });
    table.add({ "urlText", QXModelFieldTable::Storage::Object, nullptr, nullptr });
    ASSERT_EQ(table.fields().size(), 3u);
    // Addresses are compared, so the result must be the table's own entry. The pointers are taken
    // after the last add, when the list no longer changes.
    EXPECT_EQ(table.fieldForKey("url"), &table.fields()[0]);
    EXPECT_EQ(table.fieldForKey("Url"), &table.fields()[0]);
    EXPECT_EQ(table.fieldForKey("UrlText"), &table.fields()[2]);
    EXPECT_EQ(table.fieldForKey("URL"), nullptr);
    EXPECT_EQ(table.fieldForKey("urltext"), nullptr);
    EXPECT_EQ(table.fieldForKey("ur"), nullptr);
    // Lookup by field name is exact, so it reaches the second twin, which neither key spelling
    // does.
    EXPECT_EQ(table.fieldNamed("Url"), &table.fields()[1]);
}

TEST(QXBaseModel, LaterKeyWinsAndNullIsStored)
{
    SampleRecord record;
    // Both "id" and "Id" lead to the field Id, and entries are applied in order, so "second"
    // overwrites "first".
    record.initWithDicData(Value::dictionary({ { "id", "first" }, { "Id", "second" }, { "title", Value::null() } }));
    EXPECT_EQ(record.Id, Value("second"));
    EXPECT_TRUE(record.title.isNull());
    EXPECT_FALSE(QXCommonUtil::checkNotNull(record.title));
    // A stored null stays in the listing, unlike a field that was never set.
    EXPECT_TRUE(record.dictionary().get("title").isNull());
}

TEST(QXBaseModel, FreshRecordListsOnlyPlainFields)
{
    SampleRecord record;
    Value listed = record.dictionary();
    // Comparing vectors checks the order as well as the names.
    EXPECT_EQ(listed.keys(), (std::vector<std::string> { "isChecked", "cellHeight", "focusType" }));
    EXPECT_EQ(listed.get("isChecked"), Value(false));
    EXPECT_EQ(listed.get("cellHeight"), Value(0));
}

TEST(QXBaseModel, DictionaryRebuildsAnEqualRecordAndArchivesRoundTrip)
{
    SampleRecord record;
    record.initWithDicData(Value::dictionary({
        { "id", "42" },
        { "userLoginName", "张三" },
        { "isChecked", true },
        { "cellHeight", 44.5 },
        { "focusType", "3" },
        { "tags", Value::array({ "a", "b" }) },
        { "ignored", 1 },
    }));
    Value listed = record.dictionary();
    // "title" got no value and "ignored" has no field, so neither appears, and the key "id" comes
    // back under the field name "Id".
    EXPECT_EQ(listed.keys(), (std::vector<std::string> { "Id", "userLoginName", "isChecked", "cellHeight", "focusType", "tags" }));
    // The text "3" was converted when it went into the int field, so a number comes out.
    EXPECT_EQ(listed.get("focusType"), qx::Value(3));

    // Listed keys are field names, which the setter rule accepts, so a listing can serve as input
    // again.
    auto rebuilt = QXBaseModel::modelWithDicData<SampleRecord>(listed);
    EXPECT_EQ(rebuilt->dictionary(), listed);

    Value archive;
    record.encodeWithCoder(archive);
    SampleRecord unarchived;
    unarchived.initWithCoder(archive);
    EXPECT_EQ(unarchived.dictionary(), listed);
    EXPECT_EQ(unarchived.tags, (std::vector<std::string> { "a", "b" }));
}

TEST(QXBaseModel, SetterNameAndDescription)
{
    EXPECT_EQ(QXBaseModel::getSetterSelWithAttibuteName("userLoginName"), "setUserLoginName:");
    EXPECT_EQ(QXBaseModel::getSetterSelWithAttibuteName("Id"), "setId:");
    EXPECT_EQ(QXBaseModel::getSetterSelWithAttibuteName(""), "set:");

    SampleRecord record;
    record.initWithDicData(Value::dictionary({ { "Id", "7" }, { "tags", Value::array({ "x" }) } }));
    std::string text = QXCommonUtil::descriptionForObject(record);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check.
    EXPECT_EQ(text.rfind("\n<SampleRecord> Class\n{\n", 0), 0u);
    EXPECT_NE(text.find("\tId = (@) 7\n"), std::string::npos);
    // The description shows unset object fields as null, whereas dictionary() leaves them out.
    EXPECT_NE(text.find("\ttitle = (@) null\n"), std::string::npos);
    EXPECT_NE(text.find("\ttags = (@, 1 objects)\n"), std::string::npos);
    EXPECT_NE(text.find("\tisChecked = (B) 0\n"), std::string::npos);
    EXPECT_EQ(QXCommonUtil::dictionaryFromModel(record), record.dictionary());
}

} // namespace
