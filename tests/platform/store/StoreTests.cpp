/*
 * Checks the object store from end to end: a model describes entities, a coordinator ties the
 * model to an SQLite file, and a context inserts, fetches, deletes and saves objects. Most checks
 * write through one context and read through a new one on the same path, so that what is read
 * comes from the file and not from objects in memory. Others stay within one context to see how
 * unsaved changes show in fetches, or damage the file or table to see what a failure leaves
 * behind.
 */
#include "platform/store/ManagedObjectContext.h"

#include "../base/TemporaryDirectory.h"
#include "platform/base/FileSystem.h"
#include "platform/store/SQLiteDatabase.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qx;

namespace {

// One attribute for each type the tests store, plus "playing", whose third member marks it
// transient: it can be set on an object but has no place in the file.
std::vector<AttributeDescription> messageAttributes()
{
    return {
        { "text", AttributeType::String },
        { "small", AttributeType::Integer16 },
        { "medium", AttributeType::Integer32 },
        { "orderIndex", AttributeType::Integer64 },
        { "ratio", AttributeType::Double },
        { "isNew", AttributeType::Boolean },
        { "sentAt", AttributeType::Date },
        { "portrait", AttributeType::Binary },
        { "playing", AttributeType::Boolean, true },
    };
}

// The attribute list can be replaced to imitate the model of an earlier run, as the test for older
// files does. "Other" stays the same in both cases.
std::shared_ptr<ManagedObjectModel> messageModel(std::vector<AttributeDescription> attributes = messageAttributes())
{
    return std::make_shared<ManagedObjectModel>(std::vector<EntityDescription> {
        EntityDescription("Message", std::move(attributes)),
        EntityDescription("Other", { { "text", AttributeType::String } }),
    });
}

// A store file in a temporary folder, and contexts on it that stand for separate runs of the app.
class StoreTest : public testing::Test {
protected:
    // Builds a new coordinator and context on each call, so no object is shared with a context
    // opened earlier. The path is the same within a test, which makes the file the link between
    // them.
    std::shared_ptr<ManagedObjectContext> openContext(std::shared_ptr<ManagedObjectModel> model = messageModel())
    {
        auto coordinator = std::make_shared<PersistentStoreCoordinator>(std::move(model));
        std::string error;
        EXPECT_TRUE(coordinator->addSQLiteStore(m_path, &error)) << error;
        return ManagedObjectContext::create(coordinator);
    }

    // Null is spelled out as "<null>", so that it can't be taken for an empty string in the
    // expected lists.
    static std::vector<std::string> texts(const std::vector<std::shared_ptr<ManagedObject>>& objects)
    {
        std::vector<std::string> result;
        for (const auto& object : objects)
            result.push_back(object->value("text").isNull() ? "<null>" : object->stringValue("text"));
        return result;
    }

    // Sorting by text gives the results a fixed order to compare with; a descriptor with just a
    // key sorts ascending. The final 0 means no limit.
    static FetchRequest fetchAll(Predicate predicate = {}, std::vector<SortDescriptor> sort = { { "text" } })
    {
        return FetchRequest { "Message", std::move(predicate), std::move(sort), 0 };
    }

    // Must stay declared before m_path, whose initializer uses it: members are initialized in the
    // order of their declaration.
    TemporaryDirectory m_folder;
    std::string m_path { m_folder / "DataBase/QXBPM.sqlite" };
};

} // namespace

TEST_F(StoreTest, EveryAttributeTypeSurvivesASaveAndAReopen)
{
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end. Four escaped bytes and "jpeg" make 8.
    const std::string bytes("\xFF\xD8\x00\x01jpeg", 8);
    {
        auto context = openContext();
        EXPECT_TRUE(FileSystem::exists(m_path)) << "the store file and its folder are created on open";
        struct stat info {};
        ASSERT_EQ(::stat(m_path.c_str(), &info), 0);
        // The mask drops the file type bits of st_mode and leaves the permissions: read and write
        // for the owner, nothing for others.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "the store holds the user's data";
        auto message = context->insertNewObject("Message");
        ASSERT_TRUE(message);
        message->setValue("text", "审批意见 😀");
        message->setValue("small", -300);
        message->setValue("medium", 70000);
        // This is 2^53 + 1, which a double cannot hold. A store that passed integers through a
        // double would give back ...992.
        message->setValue("orderIndex", 9007199254740993LL);
        message->setValue("ratio", 0.1);
        message->setValue("isNew", true);
        message->setValue("sentAt", 1767225600.5);
        message->setValue("portrait", bytes);
        message->setValue("playing", true);
        std::string error;
        ASSERT_TRUE(context->save(&error)) << error;
        // The identifier is 0 until a save succeeds, so a positive value shows that the object now
        // has its row.
        EXPECT_GT(message->objectID(), 0);
        EXPECT_FALSE(context->hasChanges());
    }
    // The first context has gone out of scope, so these values must come from the file.
    auto context = openContext();
    auto results = context->executeFetchRequest(fetchAll());
    ASSERT_EQ(results.size(), 1u);
    const auto& message = results[0];
    EXPECT_EQ(message->value("text"), Value("审批意见 😀"));
    EXPECT_EQ(message->value("small").asInteger(), -300);
    EXPECT_EQ(message->value("medium").asInteger(), 70000);
    EXPECT_EQ(message->value("orderIndex").asInteger(), 9007199254740993LL);
    EXPECT_EQ(message->value("ratio").asDouble(), 0.1);
    // SQLite has no boolean storage type, so the attribute type has to decide that the value comes
    // back as a boolean and not as a number.
    EXPECT_TRUE(message->value("isNew").isBoolean());
    EXPECT_TRUE(message->boolValue("isNew"));
    EXPECT_EQ(message->doubleValue("sentAt"), 1767225600.5);
    EXPECT_EQ(message->value("portrait").asString(), bytes);
    EXPECT_TRUE(message->value("playing").isNull()) << "a transient attribute is not stored";
}

TEST_F(StoreTest, ValuesAreConvertedToTheAttributeType)
{
    auto context = openContext();
    auto message = context->insertNewObject("Message");
    // Conversion happens in setValue, before any save. Numbers out of range stop at the nearest
    // limit (100000 becomes 32767 in 16 bits), fractions are cut off (3.9 becomes 3), and text is
    // read up to the first character that does not fit ("17abc" becomes 17). Null stays null for a
    // string attribute.
    struct Case {
        const char* key;
        Value given;
        Value stored;
    } cases[] = {
        { "text", 42, "42" },
        { "text", 2.5, "2.5" },
        { "orderIndex", "17abc", 17 },
        { "orderIndex", 3.9, 3 },
        { "small", 100000, 32767 },
        { "medium", -1e12, -2147483648LL },
        { "ratio", " 1.5", 1.5 },
        { "isNew", "YES", true },
        { "isNew", 0, false },
        { "sentAt", "12", 12.0 },
        { "text", Value::null(), Value::null() },
    };
    for (const Case& test : cases) {
        ASSERT_TRUE(message->setValue(test.key, test.given));
        Value stored = message->value(test.key);
        EXPECT_EQ(stored, test.stored) << test.key << " given " << test.given.description();
        // Checks the kind of value as well as equality: 42 given to a string attribute has to come
        // back as text.
        EXPECT_EQ(stored.isString(), test.stored.isString()) << test.key;
    }
    // An unknown key is refused and reads as none, which is distinct from the null of a known
    // attribute without a value.
    EXPECT_FALSE(message->setValue("noSuchKey", 1));
    EXPECT_TRUE(message->value("noSuchKey").isNone());
}

TEST_F(StoreTest, FetchesAgreeBeforeAndAfterSaving)
{
    auto context = openContext();
    // Two rows carry a null, one in text and one in orderIndex, because nulls are where matching
    // in memory and matching in SQL most easily differ.
    struct Row {
        Value text;
        Value orderIndex;
        Value isNew;
    } rows[] = {
        { "a", 1, true },
        { "b", 2, false },
        { "c", 3, true },
        { "d", Value::null(), false },
        { Value::null(), 5, true },
        { "流程", 10, false },
    };
    for (const Row& row : rows) {
        auto object = context->insertNewObject("Message");
        object->setValue("text", row.text);
        object->setValue("orderIndex", row.orderIndex);
        object->setValue("isNew", row.isNew);
    }
    // Null follows two-valued logic here. Row "d" has no orderIndex, so "greater than 2" is false
    // for it and the negation is true, giving a, b and d. In plain SQL the comparison with NULL is
    // unknown, and so is its negation, which would drop "d". In the same way, notEqual counts a
    // null text as different from "a".
    struct Case {
        const char* name;
        Predicate predicate;
        std::vector<std::string> expected;
    } cases[] = {
        { "all", Predicate(), { "<null>", "a", "b", "c", "d", "流程" } },
        { "equal text", Predicate::equal("text", "流程"), { "流程" } },
        { "equal null", Predicate::equal("text", Value::null()), { "<null>" } },
        { "not equal counts null", Predicate::notEqual("text", "a"), { "<null>", "b", "c", "d", "流程" } },
        { "greater skips null", Predicate::greater("orderIndex", 2), { "<null>", "c", "流程" } },
        { "not greater keeps null", !Predicate::greater("orderIndex", 2), { "a", "b", "d" } },
        { "text compared to number", Predicate::lessOrEqual("orderIndex", "3"), { "a", "b", "c" } },
        { "in", Predicate::in("text", { "a", "c", "z" }), { "a", "c" } },
        { "in with null", Predicate::in("orderIndex", { Value::null(), 10 }), { "d", "流程" } },
        { "in empty", Predicate::in("text", {}), {} },
        { "and", Predicate::equal("isNew", true) && Predicate::less("orderIndex", 5), { "a", "c" } },
        { "or", Predicate::equal("text", "a") || Predicate::greaterOrEqual("orderIndex", 10), { "a", "流程" } },
        { "nested not", !(Predicate::equal("isNew", true) || Predicate::equal("text", "b")), { "d", "流程" } },
        { "boolean from text", Predicate::equal("isNew", "YES"), { "<null>", "a", "c" } },
    };
    // The first pass fetches objects that exist only in memory, the second opens a new context and
    // fetches rows from the file. Both must give the same lists, so a change to predicate handling
    // on one side has to be matched on the other.
    for (int pass = 0; pass < 2; ++pass) {
        auto current = pass == 0 ? context : openContext();
        for (const Case& test : cases) {
            std::string error;
            auto results = current->executeFetchRequest(fetchAll(test.predicate), &error);
            EXPECT_EQ(error, "") << test.name;
            EXPECT_EQ(texts(results), test.expected) << test.name << (pass == 0 ? " before saving" : " after saving");
        }
        // Saving comes after all cases of the first pass; done earlier, the remaining cases would
        // no longer test unsaved objects.
        if (pass == 0) {
            ASSERT_TRUE(context->save());
        }
    }
}

TEST_F(StoreTest, SortDescriptorsAndLimit)
{
    auto context = openContext();
    // The value 1 appears twice, so the second descriptor has to decide between "y" and "w":
    // descending text puts "y" first.
    int order[] = { 3, 1, 2, 1 };
    const char* text[] = { "x", "y", "z", "w" };
    for (int index = 0; index < 4; ++index) {
        auto object = context->insertNewObject("Message");
        object->setValue("orderIndex", order[index]);
        object->setValue("text", text[index]);
    }
    // Has no orderIndex. Null sorts before all numbers, so this row comes first in ascending order
    // and last in descending order.
    context->insertNewObject("Message")->setValue("text", "unordered");
    ASSERT_TRUE(context->save());

    auto request = fetchAll({}, { { "orderIndex", true }, { "text", false } });
    EXPECT_EQ(texts(context->executeFetchRequest(request)), (std::vector<std::string> { "unordered", "y", "w", "z", "x" }));
    request.sortDescriptors = { { "orderIndex", false } };
    // The limit applies after sorting: descending order starts with 3 and 2, so "x" and "z"
    // remain. The tie between "y" and "w" lies beyond the limit and cannot affect the result.
    request.fetchLimit = 2;
    EXPECT_EQ(texts(context->executeFetchRequest(request)), (std::vector<std::string> { "x", "z" }));
}

TEST_F(StoreTest, ChangesInMemoryDecideWhatAFetchSees)
{
    {
        auto context = openContext();
        for (const char* text : { "a", "b", "c" })
            context->insertNewObject("Message")->setValue("text", text);
        ASSERT_TRUE(context->save());
    }
    auto context = openContext();
    auto all = context->executeFetchRequest(fetchAll());
    ASSERT_EQ(all.size(), 3u);
    // Compares pointers: a second fetch in the same context returns the object already loaded, so
    // edits made through it can't be split between two copies.
    EXPECT_EQ(context->executeFetchRequest(fetchAll())[0], all[0]) << "one object per row";

    all[0]->setValue("text", "z"); // "a" becomes "z"
    context->deleteObject(all[1]); // "b"
    context->insertNewObject("Message")->setValue("text", "new");
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(texts(context->executeFetchRequest(fetchAll())), (std::vector<std::string> { "c", "new", "z" }));
    // The file still has "a" in this row while memory has "z". The unsaved value must both hide
    // the row from the old text and make it match the new one, so the stored value alone can't
    // decide a match.
    EXPECT_EQ(texts(context->executeFetchRequest(fetchAll(Predicate::equal("text", "a")))), std::vector<std::string> {});
    EXPECT_EQ(texts(context->executeFetchRequest(fetchAll(Predicate::equal("text", "z")))), std::vector<std::string> { "z" });

    ASSERT_TRUE(context->save());
    // Once the deletion is saved, the object is cut loose: it has no context and no longer counts
    // as deleted, although the caller still holds it.
    EXPECT_TRUE(all[1]->isDeleted() == false && !all[1]->managedObjectContext());
    EXPECT_EQ(texts(openContext()->executeFetchRequest(fetchAll())), (std::vector<std::string> { "c", "new", "z" }));
}

TEST_F(StoreTest, SaveWritesOnlyWhenSomethingChanged)
{
    auto context = openContext();
    EXPECT_FALSE(context->hasChanges());
    auto object = context->insertNewObject("Message");
    object->setValue("text", "a");
    ASSERT_TRUE(context->save());
    // Taken after the first save, to show later that a save without changes succeeds and leaves
    // the file's date alone.
    auto modified = FileSystem::modificationDate(m_path);

    object->setValue("text", "a");
    object->setValue("playing", true);
    EXPECT_FALSE(context->hasChanges()) << "an equal value or a transient one is no change";
    EXPECT_TRUE(context->save());
    EXPECT_EQ(FileSystem::modificationDate(m_path), modified);

    // An inserted object deleted before any save leaves nothing to save.
    auto temporary = context->insertNewObject("Message");
    context->deleteObject(temporary);
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(StoreTest, FailedSaveKeepsTheChangesPending)
{
    auto context = openContext();
    auto object = context->insertNewObject("Message");
    object->setValue("text", "kept");

    // Dropping the table through a second connection makes the next save fail inside SQLite, while
    // the context itself is still in good order.
    SQLiteDatabase other;
    ASSERT_TRUE(other.open(m_path, nullptr));
    ASSERT_TRUE(other.execute("DROP TABLE \"Message\"", nullptr));
    std::string error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_NE(error.find("Message"), std::string::npos) << error;
    EXPECT_TRUE(context->hasChanges());
    // The object must look as it did before the attempt, with no identifier and still marked as
    // inserted, or a second save would not insert it again.
    EXPECT_EQ(object->objectID(), 0);
    EXPECT_TRUE(object->isInserted());

    openContext(); // creates the table again
    // The same context tries again with the changes it kept. Nothing is set anew on the object, so
    // finding "kept" in the file shows that the failed save lost nothing.
    ASSERT_TRUE(context->save(&error)) << error;
    EXPECT_EQ(texts(openContext()->executeFetchRequest(fetchAll())), std::vector<std::string> { "kept" });
}

TEST_F(StoreTest, OpeningAnOlderFileAddsTheNewColumns)
{
    // A model with fewer attributes writes the file first, which leaves a "Message" table without
    // the later columns.
    auto oldAttributes = std::vector<AttributeDescription> { { "text", AttributeType::String } };
    {
        auto context = openContext(messageModel(oldAttributes));
        context->insertNewObject("Message")->setValue("text", "old");
        ASSERT_TRUE(context->save());
    }
    auto context = openContext();
    auto results = context->executeFetchRequest(fetchAll());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->stringValue("text"), "old");
    // The row written before the column existed reads as null there.
    EXPECT_TRUE(results[0]->value("orderIndex").isNull());
    // Writing and reading back through another context shows that the column was really added to
    // the file and is not just known to the model.
    results[0]->setValue("orderIndex", 7);
    ASSERT_TRUE(context->save());
    EXPECT_EQ(openContext()->executeFetchRequest(fetchAll())[0]->integerValue("orderIndex"), 7);
}

TEST_F(StoreTest, OpenFailuresAreReported)
{
    // No store has been opened in this test yet, so the folder that opening would create is made
    // by hand.
    ASSERT_TRUE(FileSystem::createDirectories(m_folder / "DataBase"));
    // 4096 bytes of "x" lack the header of an SQLite database, so the file exists but cannot be
    // opened as one.
    ASSERT_TRUE(FileSystem::writeAtomically(m_path, std::string(4096, 'x')));
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(messageModel());
    std::string error;
    EXPECT_FALSE(coordinator->addSQLiteStore(m_path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(coordinator->hasStore());
    EXPECT_EQ(FileSystem::read(m_path), std::string(4096, 'x')) << "a damaged file is left for the caller to decide on";

    // A regular file now stands where the store's path needs a folder, so the folder cannot be
    // created.
    ASSERT_TRUE(FileSystem::writeAtomically(m_folder / "file", "x"));
    // Cleared so that the message of the first failure cannot satisfy the check on the second.
    error.clear();
    EXPECT_FALSE(coordinator->addSQLiteStore(m_folder / "file/QXBPM.sqlite", &error));
    EXPECT_FALSE(error.empty());

    // A context without a store still works in memory and says why it cannot save.
    auto context = ManagedObjectContext::create(coordinator);
    context->insertNewObject("Message")->setValue("text", "memory");
    EXPECT_EQ(texts(context->executeFetchRequest(fetchAll())), std::vector<std::string> { "memory" });
    EXPECT_FALSE(context->save(&error));
}

TEST_F(StoreTest, BadRequestsGiveErrors)
{
    auto context = openContext();
    // A transient attribute is refused in a predicate just like an unknown one, because it is not
    // in the file and could not be matched there.
    struct Case {
        const char* name;
        FetchRequest request;
    } cases[] = {
        { "unknown entity", FetchRequest { "Nothing", {}, {}, 0 } },
        { "unknown attribute", fetchAll(Predicate::equal("nothing", 1)) },
        { "transient attribute", fetchAll(Predicate::equal("playing", true)) },
        { "unknown sort key", fetchAll({}, { { "nothing" } }) },
    };
    for (const Case& test : cases) {
        std::string error;
        // An empty result is also what a valid fetch without matches gives. The error text tells
        // the two apart, so callers need to look at it.
        EXPECT_TRUE(context->executeFetchRequest(test.request, &error).empty()) << test.name;
        EXPECT_FALSE(error.empty()) << test.name;
    }
    EXPECT_EQ(context->insertNewObject("Nothing"), nullptr);
}

namespace {

// Counts the two awake calls separately, to show that an object gets the one that fits its origin.
// The inherited constructors are what let the factory build it from an entity.
class CachedMessage final : public ManagedObject {
public:
    using ManagedObject::ManagedObject;
    int fetched { 0 };
    int inserted { 0 };

protected:
    void awakeFromFetch() override { ++fetched; }
    void awakeFromInsert() override { ++inserted; }
};

} // namespace

TEST_F(StoreTest, RegisteredSubclassIsMadeForInsertsAndFetches)
{
    // The factory is registered by entity name for the whole class, not for one context, and has
    // to be in place before objects of that entity are made.
    ManagedObject::registerFactory("Other", [](auto entity) { return std::make_shared<CachedMessage>(std::move(entity)); });
    auto context = openContext();
    auto inserted = std::dynamic_pointer_cast<CachedMessage>(context->insertNewObject("Other"));
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->inserted, 1);
    inserted->setValue("text", "x");
    ASSERT_TRUE(context->save());

    // A new context is needed here: the first one would hand back the object it already holds, and
    // no fetched object would be made.
    auto results = openContext()->executeFetchRequest(FetchRequest { "Other", {}, {}, 0 });
    ASSERT_EQ(results.size(), 1u);
    auto fetched = std::dynamic_pointer_cast<CachedMessage>(results[0]);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->fetched, 1);
    EXPECT_EQ(fetched->inserted, 0);
    // Takes the factory out again, since it would outlive this test and apply to "Other" in later
    // ones.
    ManagedObject::registerFactory("Other", nullptr);
}
