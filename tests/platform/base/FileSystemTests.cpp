#include "platform/base/FileSystem.h"

#include "TemporaryDirectory.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using qx::FileSystem;

TEST(FileSystem, DirectoriesAreSettable)
{
    std::string oldDocuments = FileSystem::documentsDirectory();
    std::string oldLibrary = FileSystem::libraryDirectory();
    FileSystem::setDocumentsDirectory("/data/docs");
    FileSystem::setLibraryDirectory("/data/lib/");
    EXPECT_EQ(FileSystem::documentsPath("rememberedUsers"), "/data/docs/rememberedUsers");
    EXPECT_EQ(FileSystem::cachesDirectory(), "/data/lib/Caches");
    FileSystem::setDocumentsDirectory(oldDocuments);
    FileSystem::setLibraryDirectory(oldLibrary);
}

TEST(FileSystem, PathComponents)
{
    struct Case {
        const char* path;
        const char* last;
        const char* parent;
        const char* extension;
    } cases[] = {
        { "/a/b/report.xlsx", "report.xlsx", "/a/b", "xlsx" },
        { "/a/b/", "b", "/a", "" },
        { "/file", "file", "/", "" },
        { "name.tar.gz", "name.tar.gz", "", "gz" },
        { "/a/.hidden", ".hidden", "/a", "" },
        { "/", "/", "/", "" },
    };
    for (const Case& test : cases) {
        EXPECT_EQ(FileSystem::lastPathComponent(test.path), test.last) << test.path;
        EXPECT_EQ(FileSystem::deletingLastPathComponent(test.path), test.parent) << test.path;
        EXPECT_EQ(FileSystem::pathExtension(test.path), test.extension) << test.path;
    }
    EXPECT_EQ(FileSystem::join("/a/", "/b"), "/a/b");
    EXPECT_EQ(FileSystem::join("", "b"), "b");
}

TEST(FileSystem, AtomicWriteReplacesAndKeepsTheFileMode)
{
    TemporaryDirectory folder;
    std::string path = folder / "rememberedUsers";
    ASSERT_TRUE(FileSystem::writeAtomically(path, "first"));
    EXPECT_EQ(FileSystem::read(path), "first");
    chmod(path.c_str(), 0600);

    std::string binary("a\0b\xFF", 4);
    ASSERT_TRUE(FileSystem::writeAtomically(path, binary));
    EXPECT_EQ(FileSystem::read(path), binary);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(FileSystem::contentsOfDirectory(folder.path()), std::vector<std::string> { "rememberedUsers" });
}

TEST(FileSystem, FilesAndFoldersAreTheirOwnersAlone)
{
    TemporaryDirectory folder;
    auto modeOf = [](const std::string& path) {
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    };
    // Whatever the process's mask lets through, the app's files hold sessions and user data.
    mode_t previousMask = umask(0);
    std::string nested = folder / "Documents/acme/li";
    ASSERT_TRUE(FileSystem::createDirectories(nested));
    ASSERT_TRUE(FileSystem::writeAtomically(folder / "Documents/Cookies", "session"));
    std::string widened = folder / "Documents/rememberedUsers";
    ASSERT_TRUE(FileSystem::writeAtomically(widened, "old"));
    chmod(widened.c_str(), 0666);
    ASSERT_TRUE(FileSystem::writeAtomically(widened, "new"));
    umask(previousMask);

    EXPECT_EQ(modeOf(folder / "Documents"), 0700u);
    EXPECT_EQ(modeOf(folder / "Documents/acme"), 0700u);
    EXPECT_EQ(modeOf(nested), 0700u);
    EXPECT_EQ(modeOf(folder / "Documents/Cookies"), 0600u);
    EXPECT_EQ(modeOf(widened), 0600u) << "a replaced file keeps only its owner's part of the mode";
}

TEST(FileSystem, FailedWriteLeavesTheOldFileWholeAndIsReported)
{
    TemporaryDirectory folder;
    std::string path = folder / "data.json";
    ASSERT_TRUE(FileSystem::writeAtomically(path, "old contents"));

    // A file size limit makes the write of the temporary file fail part-way, even for root.
    struct rlimit oldLimit;
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = oldLimit;
    limit.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    bool written = FileSystem::writeAtomically(path, std::string(100000, 'x'), &error);
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(FileSystem::read(path), "old contents");
    EXPECT_EQ(FileSystem::contentsOfDirectory(folder.path()).size(), 1u) << "the temporary file is left behind";

    error.clear();
    EXPECT_FALSE(FileSystem::writeAtomically(folder / "missing/x", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(FileSystem::writeAtomically(folder.path(), "x"));
    EXPECT_TRUE(FileSystem::isDirectory(folder.path()));
}

TEST(FileSystem, ReadErrors)
{
    TemporaryDirectory folder;
    std::string error;
    EXPECT_FALSE(FileSystem::read(folder / "none", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(FileSystem::read(folder.path()));
    ASSERT_TRUE(FileSystem::writeAtomically(folder / "empty", ""));
    EXPECT_EQ(FileSystem::read(folder / "empty"), "");
}

TEST(FileSystem, FolderOperationsAndSizes)
{
    TemporaryDirectory folder;
    std::string downloads = folder / "Downloads/2026/01";
    ASSERT_TRUE(FileSystem::createDirectories(downloads));
    EXPECT_TRUE(FileSystem::createDirectories(downloads));
    ASSERT_TRUE(FileSystem::writeAtomically(downloads + "/a.pdf", std::string(1000, 'a')));
    ASSERT_TRUE(FileSystem::writeAtomically(folder / "Downloads/b.doc", std::string(234, 'b')));
    symlink((downloads + "/a.pdf").c_str(), (folder / "Downloads/link").c_str());

    EXPECT_TRUE(FileSystem::exists(downloads + "/a.pdf"));
    EXPECT_FALSE(FileSystem::isDirectory(downloads + "/a.pdf"));
    EXPECT_EQ(FileSystem::fileSize(downloads + "/a.pdf"), 1000u);
    EXPECT_FALSE(FileSystem::fileSize(folder / "none"));
    EXPECT_EQ(FileSystem::directorySize(folder / "Downloads"), 1234u);
    EXPECT_EQ(FileSystem::directorySize(folder / "none"), 0u);
    EXPECT_EQ(FileSystem::contentsOfDirectory(folder / "Downloads"), (std::vector<std::string> { "2026", "b.doc", "link" }));
    EXPECT_TRUE(FileSystem::modificationDate(downloads + "/a.pdf").has_value());

    std::string error;
    EXPECT_FALSE(FileSystem::createDirectories(downloads + "/a.pdf/sub", &error));
    EXPECT_FALSE(error.empty());

    ASSERT_TRUE(FileSystem::copy(folder / "Downloads", folder / "Copy"));
    EXPECT_EQ(FileSystem::read(folder / "Copy/2026/01/a.pdf"), std::string(1000, 'a'));
    EXPECT_FALSE(FileSystem::copy(folder / "Downloads", folder / "Copy"));

    ASSERT_TRUE(FileSystem::move(folder / "Copy/b.doc", folder / "moved.doc"));
    EXPECT_FALSE(FileSystem::exists(folder / "Copy/b.doc"));
    EXPECT_FALSE(FileSystem::move(folder / "Copy/b.doc", folder / "again.doc", &error));
    EXPECT_FALSE(FileSystem::move(folder / "moved.doc", folder / "Downloads/b.doc"));
    EXPECT_TRUE(FileSystem::exists(folder / "moved.doc"));

    ASSERT_TRUE(FileSystem::emptyDirectory(folder / "Downloads"));
    EXPECT_TRUE(FileSystem::isDirectory(folder / "Downloads"));
    EXPECT_TRUE(FileSystem::contentsOfDirectory(folder / "Downloads").empty());
    EXPECT_FALSE(FileSystem::emptyDirectory(folder / "moved.doc"));

    ASSERT_TRUE(FileSystem::remove(folder / "Copy"));
    EXPECT_FALSE(FileSystem::exists(folder / "Copy"));
    EXPECT_FALSE(FileSystem::remove(folder / "Copy", &error));
    EXPECT_TRUE(FileSystem::contentsOfDirectory(folder / "none", &error).empty());
    EXPECT_FALSE(error.empty());
}

TEST(FileSystem, SpaceOfTheVolume)
{
    TemporaryDirectory folder;
    auto space = FileSystem::space(folder.path());
    ASSERT_TRUE(space);
    EXPECT_GT(space->total, 0u);
    EXPECT_LE(space->free, space->total);
    EXPECT_FALSE(FileSystem::space(folder / "none"));
}
