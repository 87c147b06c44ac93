/*
 * Checks typed reads, saving, refusal of bad values and recovery from a damaged file, each test
 * working in its own TemporaryDirectory. A set reaches the property list file without a separate
 * save call, so the tests open a second UserDefaults on the same path to see what was stored. The
 * standard defaults are shared between tests and tied to the library folder, so they have to be
 * reset when that folder changes.
 */
#include "platform/base/UserDefaults.h"

#include "TemporaryDirectory.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PropertyList.h"

#include <gtest/gtest.h>

using qx::FileSystem;
using qx::UserDefaults;
using qx::Value;

TEST(UserDefaults, TypedReadsOfStoredValues)
{
    TemporaryDirectory folder;
    UserDefaults defaults(folder / "prefs.plist");
    defaults.set("SkipWaterMarkAlert", true);
    defaults.set("count", 42);
    defaults.set("ratio", 0.5);
    defaults.set("name", "张三");
    defaults.set("numericText", "12abc");
    defaults.set("list", Value::array({ 1, "a" }));

    // Reads convert where they can: the integer 42 reads as the text "42" and "12abc" gives its
    // leading 12, while an array has no text form and reads as "".
    EXPECT_TRUE(defaults.boolValue("SkipWaterMarkAlert"));
    EXPECT_EQ(defaults.integer("count"), 42);
    EXPECT_EQ(defaults.string("count"), "42");
    EXPECT_EQ(defaults.doubleValue("ratio"), 0.5);
    EXPECT_EQ(defaults.string("name"), "张三");
    EXPECT_EQ(defaults.integer("numericText"), 12);
    EXPECT_EQ(defaults.string("list"), "");
    EXPECT_EQ(defaults.object("list"), Value::array({ 1, "a" }));

    // Absent keys read as nothing, false and zero.
    EXPECT_TRUE(defaults.object("missing").isNone());
    EXPECT_FALSE(defaults.boolValue("missing"));
    EXPECT_EQ(defaults.integer("missing"), 0);
    EXPECT_EQ(defaults.string("missing"), "");
}

TEST(UserDefaults, ChangesPersistAtOnceAndStoredValuesAreCopies)
{
    TemporaryDirectory folder;
    std::string path = folder / "Preferences/prefs.plist";
    {
        UserDefaults defaults(path);
        Value list = Value::array({ 1 });
        defaults.set("list", list);
        list.append(2); // a later change of the caller's container is not stored
        defaults.set("gone", "x");
        defaults.remove("gone");
        defaults.set("alsoGone", "x");
        // Setting null removes the key, just as remove does, so neither "gone" nor "alsoGone" is
        // among the reread keys.
        defaults.set("alsoGone", Value::null());
        EXPECT_TRUE(defaults.synchronize());
    }
    UserDefaults reread(path);
    EXPECT_EQ(reread.object("list"), Value::array({ 1 }));
    EXPECT_EQ(reread.dictionaryRepresentation().keys(), std::vector<std::string> { "list" });
}

TEST(UserDefaults, UnstorableValueIsRefusedAndDoesNotBlockLaterSaves)
{
    TemporaryDirectory folder;
    std::string path = folder / "prefs.plist";
    UserDefaults defaults(path);
    // A null inside a container is refused, unlike a null given as the value itself. The refused
    // value must leave no entry behind, or the save for "good" would meet it again.
    EXPECT_FALSE(defaults.set("bad", Value::array({ Value::null() })));
    EXPECT_TRUE(defaults.object("bad").isNone());
    EXPECT_TRUE(defaults.set("good", 1));
    EXPECT_EQ(UserDefaults(path).integer("good"), 1);
}

TEST(UserDefaults, DamagedFileStartsEmptyAndIsReplacedOnTheNextChange)
{
    TemporaryDirectory folder;
    std::string path = folder / "prefs.plist";
    ASSERT_TRUE(FileSystem::writeAtomically(path, "<plist><dict><key>a"));
    UserDefaults defaults(path);
    EXPECT_TRUE(defaults.object("a").isNone());
    EXPECT_TRUE(defaults.wasUnreadable());
    EXPECT_FALSE(UserDefaults(folder / "absent.plist").wasUnreadable()) << "a missing file is a first start";
    defaults.set("b", 2);
    EXPECT_EQ(qx::PropertyList::readFile(path)["b"].asInteger(), 2);
    // The damaged bytes are kept aside.
    std::vector<std::string> aside;
    for (auto& name : FileSystem::contentsOfDirectory(folder.path())) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The rest of the name is left open.
        if (name.rfind("prefs.plist.damaged-", 0) == 0)
            aside.push_back(*FileSystem::read(folder / name));
    }
    EXPECT_EQ(aside, std::vector<std::string> { "<plist><dict><key>a" });
}

TEST(UserDefaults, StandardDefaultsLiveInTheLibraryFolder)
{
    TemporaryDirectory folder;
    std::string oldLibrary = FileSystem::libraryDirectory();
    FileSystem::setLibraryDirectory(folder.path());
    // The folder is set before the reset, so that the next call for the standard defaults takes
    // its path from the new folder.
    UserDefaults::resetStandardUserDefaults();

    UserDefaults::standardUserDefaults().set("SkipWaterMarkAlert", true);
    EXPECT_TRUE(UserDefaults::standardUserDefaults().synchronize());
    EXPECT_EQ(UserDefaults::standardUserDefaults().path(), folder / "Preferences/com.chenglan.qxbpm.plist");
    EXPECT_TRUE(FileSystem::exists(folder / "Preferences/com.chenglan.qxbpm.plist"));

    // Dropping the instance makes the next read come from the file instead of from memory.
    UserDefaults::resetStandardUserDefaults();
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolValue("SkipWaterMarkAlert"));

    // The same order again: without this second reset, later tests would keep defaults that point
    // into this test's temporary folder.
    FileSystem::setLibraryDirectory(oldLibrary);
    UserDefaults::resetStandardUserDefaults();
}
