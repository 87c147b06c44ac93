/*
 * Checks how paths below the documents directory are built, refused, read, measured and deleted,
 * and how session names turn into folders. Each test works in a temporary directory that stands in
 * for the documents directory; that setting and the session names are shared state, so the fixture
 * restores the one and clears the other. Many refusals are checked both by the answer and on disk,
 * so that a folder created by mistake shows up.
 */
#include "foundation/QXFilesManager.h"
#include "foundation/QXSessionFolders.h"
#include "platform/base/FileSystem.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using qx::FileSystem;
using qx::Value;

namespace {

class QXFilesManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // This must be a writable array and not a pointer to a literal, because mkdtemp puts the
        // chosen name in place of the X characters.
        char pattern[] = "/tmp/qxfiles-XXXXXX";
        m_root = mkdtemp(pattern);
        m_previous = FileSystem::documentsDirectory();
        documents = m_root + "/Documents";
        FileSystem::createDirectories(documents);
        FileSystem::setDocumentsDirectory(documents);
        QXSessionFolders::clear();
    }
    void TearDown() override
    {
        QXSessionFolders::clear();
        FileSystem::setDocumentsDirectory(m_previous);
        std::filesystem::remove_all(m_root);
    }
    void writeFile(const std::string& path, size_t size)
    {
        // The parent folders are made first, so a test can write to a nested path such as
        // "F/sub/b.bin" in one call.
        FileSystem::createDirectories(FileSystem::deletingLastPathComponent(path));
        ASSERT_TRUE(FileSystem::writeAtomically(path, std::string(size, 'x')));
    }
    // The listing goes down into subfolders, and a directory that cannot be listed reads as empty.
    std::vector<std::string> everything() { return QXFilesManager::getSubpathsAtPath(documents).value_or(std::vector<std::string> {}); }

    std::string documents;

private:
    std::string m_root;
    std::string m_previous;
};

TEST_F(QXFilesManagerTest, DirectoryForDocuments)
{
    EXPECT_EQ(QXFilesManager::getDirectoryForDocuments(), documents);
    // A refused name gives the documents directory itself and creates nothing. That covers a
    // missing value printed as "(null)" in any part, as well as "." and ".." parts.
    for (const char* refused : { "(null)/(null)", "t1/(null)", "(null)/u1", "a/../../etc", "a/./b" })
        EXPECT_EQ(QXFilesManager::getDirectoryForDocuments(refused), documents) << refused;
    // The explicit length of 3 keeps the zero byte in the name; taken as a plain literal, the name
    // would end after "a".
    EXPECT_EQ(QXFilesManager::getDirectoryForDocuments(std::string_view("a\0b", 3)), documents);
    EXPECT_TRUE(everything().empty());

    std::string created = QXFilesManager::getDirectoryForDocuments("a/b");
    EXPECT_EQ(created, documents + "/a/b");
    EXPECT_TRUE(FileSystem::isDirectory(created));
    // A path that already lies in the documents directory comes back as it is and is not appended
    // a second time.
    EXPECT_EQ(QXFilesManager::getDirectoryForDocuments(created), created);
    EXPECT_EQ(QXFilesManager::getPathForDocuments("rememberedUsers"), documents + "/rememberedUsers");
}

TEST_F(QXFilesManagerTest, CreateDirectory)
{
    // Here a refusal is an empty result, with no fallback to the documents directory. Asking twice
    // for a good path gives the same answer both times.
    EXPECT_FALSE(QXFilesManager::createDirectory(documents + "/t/u/(null)-(null)"));
    EXPECT_FALSE(QXFilesManager::createDirectory(documents + "/t/../../x"));
    EXPECT_TRUE(everything().empty());
    std::string path = documents + "/t/u/unit-pos";
    EXPECT_EQ(QXFilesManager::createDirectory(path), path);
    EXPECT_EQ(QXFilesManager::createDirectory(path), path);
    EXPECT_TRUE(FileSystem::isDirectory(path));
}

TEST_F(QXFilesManagerTest, PathInFolderSplitsAtTheLastSlash)
{
    // Whatever stands before the last slash becomes folders, which are created: "f1/i1/x.jpg"
    // makes f1/i1 below Attachments.
    EXPECT_EQ(QXFilesManager::getPathForDocuments("f1/i1/x.jpg", std::string("Attachments")), documents + "/Attachments/f1/i1/x.jpg");
    EXPECT_TRUE(FileSystem::isDirectory(documents + "/Attachments/f1/i1"));
    // The file name also occurs in the folders before it; they must stay as they are.
    EXPECT_EQ(QXFilesManager::getPathForDocuments("x/ax/x", std::string("D")), documents + "/D/x/ax/x");
    EXPECT_EQ(QXFilesManager::getPathForDocuments("a.txt", documents + "/D"), documents + "/D/a.txt");
    // Only the folder operations refuse "(null)"; here it is an ordinary folder name.
    EXPECT_EQ(QXFilesManager::getPathForDocuments("(null)/x.jpg", std::string("Attachments")), documents + "/Attachments/(null)/x.jpg");
    EXPECT_TRUE(FileSystem::isDirectory(documents + "/Attachments/(null)"));

    // A missing folder and an empty one are both refused, so a file never lands directly in the
    // documents directory by accident.
    for (auto folder : { std::optional<std::string>(), std::optional<std::string>("") })
        EXPECT_FALSE(QXFilesManager::getPathForDocuments("a.txt", folder));
    for (const char* name : { "../x", "a/../../x", "..", "f/./x" })
        EXPECT_FALSE(QXFilesManager::getPathForDocuments(name, std::string("D"))) << name;
    EXPECT_FALSE(QXFilesManager::getPathForDocuments("x", std::string("../outside")));
    EXPECT_FALSE(FileSystem::exists(FileSystem::deletingLastPathComponent(documents) + "/outside"));
}

TEST_F(QXFilesManagerTest, SafePathComponentsKeepTheLayout)
{
    // The result must be usable as one path component. A name made up only of dots has its dots
    // escaped, while "../etc/passwd" needs only its slashes escaped, since "..%2Fetc%2Fpasswd" no
    // longer climbs. Control bytes become % and two hex digits, and the bytes of Chinese
    // characters pass through.
    const std::pair<std::string, std::string> cases[] = {
        { "plain-id.jpg", "plain-id.jpg" },
        { "..", "%2E%2E" },
        { ".", "%2E" },
        { "../etc/passwd", "..%2Fetc%2Fpasswd" },
        { std::string("a\0b", 3), "a%00b" },
        // A control character reaches no folder or file name as itself.
        { "e8198948\x1b[2J\r\n\x7f", "e8198948%1B[2J%0D%0A%7F" },
        { "合同.doc", "合同.doc" },
    };
    for (auto& [text, component] : cases) {
        EXPECT_EQ(QXFilesManager::safePathComponent(text), component);
        std::string name = "form/" + QXFilesManager::safePathComponent(text);
        auto path = QXFilesManager::getPathForDocuments(name, std::string("Attachments"));
        ASSERT_TRUE(path) << text;
        EXPECT_EQ(*path, documents + "/Attachments/form/" + component);
    }
}

TEST_F(QXFilesManagerTest, ReadDeleteMoveAndSizes)
{
    EXPECT_FALSE(QXFilesManager::getDataForDocuments("missing", std::string("Cache")));
    // Reading a missing file gives nothing but still creates the folder it was looked for in.
    EXPECT_TRUE(FileSystem::isDirectory(documents + "/Cache"));

    std::string folder = documents + "/F";
    writeFile(folder + "/a.bin", 100);
    EXPECT_EQ(QXFilesManager::getDataForDocuments("a.bin", folder), std::string(100, 'x'));
    EXPECT_EQ(QXFilesManager::fileSizeAtPath(folder + "/a.bin"), 100u);
    EXPECT_EQ(QXFilesManager::folderSizeAtPath(folder), 100u);

    writeFile(folder + "/sub/b.bin", 10);
    // A folder's size includes the entry of each subfolder. That entry's size depends on the file
    // system, so it is read here and not written as a number: 100 + 10 + subEntry.
    uint64_t subEntry = QXFilesManager::fileSizeAtPath(folder + "/sub");
    EXPECT_EQ(QXFilesManager::folderSizeAtPath(folder), 110u + subEntry);
    EXPECT_EQ(QXFilesManager::getSubpathsAtPath(folder), (std::vector<std::string> { "a.bin", "sub", "sub/b.bin" }));

    EXPECT_EQ(QXFilesManager::fileSizeAtPath(documents + "/none"), 0u);
    EXPECT_EQ(QXFilesManager::folderSizeAtPath(documents + "/none"), 0u);

    QXFilesManager::moveFileAtPath(folder + "/a.bin", folder + "/c.bin");
    EXPECT_TRUE(QXFilesManager::isExistFile(folder + "/c.bin"));
    // A move whose source is missing must leave no target behind.
    QXFilesManager::moveFileAtPath(folder + "/missing", folder + "/d.bin");
    EXPECT_FALSE(QXFilesManager::isExistFile(folder + "/d.bin"));

    // This empties the folder but keeps the folder itself, and it does not create one that is
    // missing.
    QXFilesManager::deleteAllForDocumentsDir(folder);
    EXPECT_TRUE(FileSystem::isDirectory(folder));
    EXPECT_TRUE(QXFilesManager::getSubpathsAtPath(folder)->empty());
    QXFilesManager::deleteAllForDocumentsDir(documents + "/none");
    EXPECT_FALSE(QXFilesManager::isExistFile(documents + "/none"));

    QXFilesManager::deleteFile(folder);
    EXPECT_FALSE(QXFilesManager::isExistFile(folder));
    // Deleting again what is already gone must pass quietly.
    QXFilesManager::deleteFile(folder);
}

TEST_F(QXFilesManagerTest, DiskSpace)
{
    uint64_t gigabyte = uint64_t(1) << 30;
    // The product is taken before the division, so this is 2.5 gigabytes; 5 / 2 worked out first
    // would give 2 in whole numbers.
    EXPECT_EQ(QXFilesManager::diskSpaceText(gigabyte * 5 / 2, gigabyte * 16), "剩余2.50GB/总共16.00 GB");
    EXPECT_TRUE(QXFilesManager::getDiskSpaceInfo());
    double rate = QXFilesManager::getHaveUsedDiskRate();
    EXPECT_GE(rate, 0.0);
    EXPECT_LE(rate, 1.0);
}

TEST_F(QXFilesManagerTest, SessionFolders)
{
    // Without a session, the user folder falls back to the documents directory, but the position
    // folder has no such fallback.
    EXPECT_EQ(QXSessionFolders::userFolder(), documents);
    EXPECT_FALSE(QXSessionFolders::positionFolder());

    QXSessionFolders::setNames("t1", "u1", Value(), "经理");
    EXPECT_EQ(QXSessionFolders::userFolder(), documents + "/t1/u1");
    EXPECT_FALSE(QXSessionFolders::positionFolder());
    EXPECT_FALSE(QXSessionFolders::positionSubfolder("Attachments"));

    // A null name must give no folder at all, whether it is the unit or the position. Joined as
    // text it would make a folder such as "销售部-(null)".
    QXSessionFolders::setNames("t1", "u1", "销售部", Value::null());
    EXPECT_FALSE(QXSessionFolders::positionFolder());
    EXPECT_FALSE(FileSystem::exists(documents + "/t1/u1/销售部-(null)"));

    QXSessionFolders::setNames("t1", "u1", "销售部", "经理");
    EXPECT_EQ(QXSessionFolders::positionFolder(), documents + "/t1/u1/销售部-经理");
    EXPECT_EQ(QXSessionFolders::positionSubfolder("Attachments"), documents + "/t1/u1/销售部-经理/Attachments");

    // Names typed by a user or sent by a server stay inside their folder.
    QXSessionFolders::setNames("..", "a/b", "x", "y");
    // Each name is escaped on its own before joining, so ".." cannot climb out and "a/b" stays a
    // single folder, "a%2Fb".
    EXPECT_EQ(QXSessionFolders::userFolder(), documents + "/%2E%2E/a%2Fb");
    EXPECT_EQ(QXSessionFolders::positionFolder(), documents + "/%2E%2E/a%2Fb/x-y");
}

} // namespace
