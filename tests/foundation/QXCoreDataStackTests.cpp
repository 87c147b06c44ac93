/*
 * Follows the message store through its life: built on first use, saved, replaced when damaged,
 * and absent when its folder cannot exist. The fixture points the documents directory at a fresh
 * temporary folder for each test, so a stack has to be created after SetUp. Saved data is counted
 * through a second stack, which reads it from the file.
 */
#include "foundation/QXCoreDataStack.h"
#include "platform/base/FileSystem.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using qx::FileSystem;
using qx::Value;

namespace {

class QXCoreDataStackTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/qxstore-XXXXXX";
        m_root = mkdtemp(pattern);
        // The directory is a global setting, so the old value is read before it is replaced.
        m_previous = FileSystem::documentsDirectory();
        FileSystem::setDocumentsDirectory(m_root);
        storePath = m_root + "/DataBase/QXBPM.sqlite";
    }
    void TearDown() override
    {
        // Restored before the folder is removed, so the setting does not point at a deleted path.
        FileSystem::setDocumentsDirectory(m_previous);
        std::filesystem::remove_all(m_root);
    }

    // ASSERT_TRUE needs a function returning void and leaves just this helper when it fails. The
    // message stays pending until the stack is saved.
    static void insertMessage(qx::ManagedObjectContext& context, const char* content, int orderIndex)
    {
        auto message = context.insertNewObject("QXCommentMessage");
        ASSERT_TRUE(message);
        message->setValue("messageContent", content);
        message->setValue("orderIndex", orderIndex);
        message->setValue("messageType", 1);
        message->setValue("isNew", true);
    }

    static size_t storedMessages()
    {
        // A separate stack has no share in the pending objects of the one under test, so unsaved
        // messages are not counted.
        QXCoreDataStack stack;
        auto context = stack.managedObjectContext();
        if (!context)
            return 0;
        return context->executeFetchRequest(qx::FetchRequest { "QXCommentMessage" }).size();
    }

    std::string storePath;

private:
    std::string m_root;
    std::string m_previous;
};

TEST_F(QXCoreDataStackTest, BuiltOnFirstUseAndSavesMessages)
{
    QXCoreDataStack stack;
    EXPECT_FALSE(FileSystem::exists(storePath));
    EXPECT_EQ(stack.storePath(), storePath);
    // Asking for the path must not create the file; asking for the context below does.
    EXPECT_FALSE(FileSystem::exists(storePath));

    auto context = stack.managedObjectContext();
    ASSERT_TRUE(context);
    EXPECT_TRUE(FileSystem::exists(storePath));
    EXPECT_EQ(stack.managedObjectContext(), context);
    EXPECT_EQ(stack.managedObjectModel()->entities().size(), 1u);
    EXPECT_EQ(stack.managedObjectModel()->entityNamed("QXCommentMessage")->attributes().size(), 21u);

    insertMessage(*context, "你好", 1);
    insertMessage(*context, "second", 2);
    EXPECT_TRUE(stack.saveContext());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(storedMessages(), 2u);
}

TEST_F(QXCoreDataStackTest, SaveWithoutChangesWritesNothing)
{
    QXCoreDataStack stack;
    // The first save builds the store and so writes the file. Time and size are taken after it, to
    // compare with a save that has nothing to do.
    EXPECT_TRUE(stack.saveContext());
    ASSERT_TRUE(FileSystem::exists(storePath));
    auto before = std::filesystem::last_write_time(storePath);
    auto sizeBefore = std::filesystem::file_size(storePath);
    EXPECT_TRUE(stack.saveContext());
    EXPECT_EQ(std::filesystem::last_write_time(storePath), before);
    EXPECT_EQ(std::filesystem::file_size(storePath), sizeBefore);
}

TEST_F(QXCoreDataStackTest, DamagedStoreStartsAfresh)
{
    {
        // The inner block ends the first stack before its file is overwritten.
        QXCoreDataStack stack;
        insertMessage(*stack.managedObjectContext(), "old", 1);
        ASSERT_TRUE(stack.saveContext());
    }
    // The filler bytes carry no SQLite header, so the file cannot be opened as a database.
    ASSERT_TRUE(FileSystem::writeAtomically(storePath, std::string(4096, '\x5a')));

    QXCoreDataStack stack;
    auto context = stack.managedObjectContext();
    ASSERT_TRUE(context);
    // The old message is gone because the damaged store is replaced, not repaired.
    EXPECT_TRUE(context->executeFetchRequest(qx::FetchRequest { "QXCommentMessage" }).empty());
    insertMessage(*context, "new", 1);
    EXPECT_TRUE(stack.saveContext());
    EXPECT_EQ(storedMessages(), 1u);
}

TEST_F(QXCoreDataStackTest, RunsWithoutTheCacheWhenNoStoreCanBeMade)
{
    // A file where the store's folder should be: neither the old store nor a new one can exist.
    ASSERT_TRUE(FileSystem::writeAtomically(FileSystem::documentsPath("DataBase"), "not a folder"));
    QXCoreDataStack stack;
    // Without a store the getters return null and saving returns false, so callers have to test
    // for both.
    EXPECT_FALSE(stack.persistentStoreCoordinator());
    EXPECT_FALSE(stack.managedObjectContext());
    EXPECT_FALSE(stack.saveContext());
    // The file in the way is left as it was; starting afresh does not extend to removing it.
    EXPECT_EQ(*FileSystem::read(FileSystem::documentsPath("DataBase")), "not a folder");
}

} // namespace
