/*
 * Runs the file helpers against real files in temporary folders and checks both what they return
 * and what is left on disk. The plain tests cover path handling, atomic writes, durable renames,
 * the clearing of stale temporary files, work on whole folders and volume space. The fixture tests
 * point Documents at a temporary folder, plant symbolic links in and around it, and use captured
 * log lines and a file outside it to see where reads and writes really went. Documents, the umask,
 * the file size limit and the log sink belong to the whole process, so a test that changes one
 * also sets it back.
 */
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"

#include "TemporaryDirectory.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using qx::FileSystem;

TEST(FileSystem, DirectoriesAreSettable)
{
    // Both directories are static settings shared by the process, so the old values are kept here
    // and set back at the end for the tests that run afterwards.
    std::string oldDocuments = FileSystem::documentsDirectory();
    std::string oldLibrary = FileSystem::libraryDirectory();
    FileSystem::setDocumentsDirectory("/data/docs");
    // The trailing slash is deliberate: the caches path below must come out as "/data/lib/Caches",
    // with one slash at the seam.
    FileSystem::setLibraryDirectory("/data/lib/");
    EXPECT_EQ(FileSystem::documentsPath("rememberedUsers"), "/data/docs/rememberedUsers");
    EXPECT_EQ(FileSystem::cachesDirectory(), "/data/lib/Caches");
    FileSystem::setDocumentsDirectory(oldDocuments);
    FileSystem::setLibraryDirectory(oldLibrary);
}

TEST(FileSystem, PathComponents)
{
    // The rows fix the edge cases. A trailing slash is ignored, so "/a/b/" ends in "b" under "/a";
    // the root is its own last component and its own parent; a bare name has an empty parent. The
    // extension is what follows the last dot, so "name.tar.gz" gives "gz", and a leading dot as in
    // ".hidden" does not begin one.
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
    // Slashes on both sides of the seam become one, and an empty first part adds none, so "b"
    // stays a relative path instead of turning into "/b".
    EXPECT_EQ(FileSystem::join("/a/", "/b"), "/a/b");
    EXPECT_EQ(FileSystem::join("", "b"), "b");
}

TEST(FileSystem, AtomicWriteReplacesAndKeepsTheFileMode)
{
    TemporaryDirectory folder;
    std::string path = folder / "rememberedUsers";
    ASSERT_TRUE(FileSystem::writeAtomically(path, "first"));
    EXPECT_EQ(FileSystem::read(path), "first");
    // The mode is set by hand between the two writes, so that the check after the second shows
    // what replacing the file does to it.
    chmod(path.c_str(), 0600);

    // The explicit length of 4 keeps the zero byte and what follows it; without it the string
    // would end after "a". Contents that are not text must come back byte for byte.
    std::string binary("a\0b\xFF", 4);
    ASSERT_TRUE(FileSystem::writeAtomically(path, binary));
    EXPECT_EQ(FileSystem::read(path), binary);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Listing the whole folder also shows that neither write left a temporary file beside the
    // target.
    EXPECT_EQ(FileSystem::contentsOfDirectory(folder.path()), std::vector<std::string> { "rememberedUsers" });
}

TEST(FileSystem, FilesAndFoldersAreTheirOwnersAlone)
{
    TemporaryDirectory folder;
    // A failed stat is reported with EXPECT because ASSERT cannot be used in a lambda that returns
    // a value. The zeroed struct then gives mode 0, which matches none of the modes expected
    // below.
    auto modeOf = [](const std::string& path) {
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    };
    // Whatever the process's mask lets through, the app's files hold sessions and user data.
    mode_t previousMask = umask(0);
    // Three levels are missing here, and each is checked for 0700 below, not just the innermost
    // one.
    std::string nested = folder / "Documents/acme/li";
    ASSERT_TRUE(FileSystem::createDirectories(nested));
    ASSERT_TRUE(FileSystem::writeAtomically(folder / "Documents/Cookies", "session"));
    std::string widened = folder / "Documents/rememberedUsers";
    ASSERT_TRUE(FileSystem::writeAtomically(widened, "old"));
    // The file is opened to everyone before it is replaced. Only the owner's bits may survive:
    // 0666 & 0700 = 0600.
    chmod(widened.c_str(), 0666);
    ASSERT_TRUE(FileSystem::writeAtomically(widened, "new"));
    // The mask goes back before the checks, which only look at modes already on disk.
    umask(previousMask);

    EXPECT_EQ(modeOf(folder / "Documents"), 0700u);
    EXPECT_EQ(modeOf(folder / "Documents/acme"), 0700u);
    EXPECT_EQ(modeOf(nested), 0700u);
    EXPECT_EQ(modeOf(folder / "Documents/Cookies"), 0600u);
    EXPECT_EQ(modeOf(widened), 0600u) << "a replaced file keeps only its owner's part of the mode";
}

// A file already on disk (a finished download) is renamed over the path; a failed rename leaves it
// where it was and says why in errno, which a mover across file systems reads to copy instead.
TEST(FileSystem, ADurableRenameReplacesTheFileOrLeavesItWithTheReason)
{
    TemporaryDirectory folder;
    ASSERT_TRUE(FileSystem::writeAtomically(folder / "partial", "whole file"));
    ASSERT_TRUE(FileSystem::writeAtomically(folder / "finished", "older file"));
    ASSERT_TRUE(FileSystem::renameDurably(folder / "partial", folder / "finished"));
    EXPECT_EQ(FileSystem::read(folder / "finished"), "whole file");
    EXPECT_FALSE(FileSystem::exists(folder / "partial"));

    // A rename that must fail, with the errno value the caller has to find afterwards.
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        int reason;
    };
    // The process id keeps test runs going on at the same time from sharing this file.
    std::string elsewhere = "/dev/shm/qx-rename-" + std::to_string(::getpid());
    std::vector<Case> cases {
        { "no such file", folder / "missing", folder / "finished", ENOENT },
        { "no such folder", folder / "finished", folder / "missing/finished", ENOENT },
    };
    struct stat here, shm;
    // A rename fails with EXDEV only between two file systems, so that case is added only where
    // /dev/shm exists and its device number differs from that of the temporary folder.
    if (::stat(folder.path().c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev) {
        // The unnamed stream is closed at the end of the statement, so the contents are in the
        // file before any rename is tried.
        std::ofstream(elsewhere) << "other volume";
        cases.push_back({ "another file system", elsewhere, folder / "finished", EXDEV });
    }
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::string error;
        // Cleared so that a value left by an earlier call cannot pass for the reason of this
        // failure.
        errno = 0;
        // errno has to outlive the building of the error text, so it is checked before anything
        // else touches the file system.
        EXPECT_FALSE(FileSystem::renameDurably(test.from, test.to, &error));
        EXPECT_EQ(errno, test.reason);
        EXPECT_NE(error.find(test.to), std::string::npos) << error;
        // "finished" is the target in some cases and the source in another; after a failed rename
        // it must be untouched in either role.
        EXPECT_EQ(FileSystem::read(folder / "finished"), "whole file");
    }
    // The file is there only if the case across file systems was added. It must still be whole,
    // since a mover would now copy from it.
    if (FileSystem::exists(elsewhere)) {
        EXPECT_EQ(FileSystem::read(elsewhere), "other volume");
        ::unlink(elsewhere.c_str());
    }
}

TEST(FileSystem, FailedWriteLeavesTheOldFileWholeAndIsReported)
{
    TemporaryDirectory folder;
    std::string path = folder / "data.json";
    ASSERT_TRUE(FileSystem::writeAtomically(path, "old contents"));

    // A file size limit makes the write of the temporary file fail part-way, even for root.
    struct rlimit oldLimit;
    // The limit holds for the whole process, so the old one is kept to be set back right after the
    // write.
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call fails with an error instead, which is the path under test.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = oldLimit;
    // Only the soft limit is lowered; the hard limit stays, so that a process without privileges
    // can raise it again. The first 1024 of the 100000 bytes fit and the rest do not, which makes
    // the failure come part-way.
    limit.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    bool written = FileSystem::writeAtomically(path, std::string(100000, 'x'), &error);
    // Set back before the checks, because until then the limit applies to every file the process
    // writes.
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(FileSystem::read(path), "old contents");
    // The single entry is data.json itself; a second one would be the unfinished temporary file.
    EXPECT_EQ(FileSystem::contentsOfDirectory(folder.path()).size(), 1u) << "the temporary file is left behind";

    error.clear();
    // A write does not make missing parent folders, and below it does not replace a folder with a
    // file.
    EXPECT_FALSE(FileSystem::writeAtomically(folder / "missing/x", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(FileSystem::writeAtomically(folder.path(), "x"));
    EXPECT_TRUE(FileSystem::isDirectory(folder.path()));
}

// A process killed part-way through a write (by a file size limit, say) leaves its temporary file
// beside the path; the next process's write of that path removes it, but never the temporary file of
// a write still under way, which holds a lock on it, nor files of other names.
TEST(FileSystem, AWriteRemovesTheTemporaryFilesOfKilledWritesOfItsPath)
{
    TemporaryDirectory folder;
    std::string path = folder / "rememberedUsers";
    std::ofstream(path) << "old";
    // The stream is closed when the lambda returns, so a file made here is held by nobody unless
    // the test opens it again.
    auto place = [&](const std::string& name) {
        std::ofstream(folder / name) << "part of a write";
        return folder / name;
    };
    // These have the shape of a temporary file for this path: a dot, the file's name, a dot and
    // six letters or digits. With no lock on them they count as left by a killed write.
    place(".rememberedUsers.a1B2c3");
    place(".rememberedUsers.Zz9999");
    std::string underWay = place(".rememberedUsers.w0rk1n");
    // An flock lock belongs to the open file description and not to the process, so it also stands
    // against a descriptor that the write below opens in this same process. A lock set with fcntl
    // would not, as the process owns it.
    int held = ::open(underWay.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Near misses that must stay: an ending of three characters, one of seven, another file's
    // temporary name, one without the leading dot, and six characters with a dash among them.
    std::vector<std::string> others { ".rememberedUsers.old", ".rememberedUsers.a1B2c3d", ".Cookies.a1B2c3", "rememberedUsers.a1B2c3", ".rememberedUsers.a1-2c3" };
    for (auto& name : others)
        place(name);

    // The lock is held across the whole write and let go only afterwards, so the clearing done by
    // the write meets it.
    ASSERT_TRUE(FileSystem::writeAtomically(path, "new"));
    ::close(held);
    EXPECT_EQ(FileSystem::read(path), "new");
    // The near misses, the locked file and the target remain; just the two unlocked temporary
    // files are gone.
    std::vector<std::string> expected = others;
    expected.push_back(".rememberedUsers.w0rk1n");
    expected.push_back("rememberedUsers");
    std::sort(expected.begin(), expected.end());
    auto left = FileSystem::contentsOfDirectory(folder.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
}

TEST(FileSystem, ReadErrors)
{
    TemporaryDirectory folder;
    std::string error;
    EXPECT_FALSE(FileSystem::read(folder / "none", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(FileSystem::read(folder.path()));
    // An empty file is a successful read of "", which callers can tell from the missing result
    // given for an absent path or a folder.
    ASSERT_TRUE(FileSystem::writeAtomically(folder / "empty", ""));
    EXPECT_EQ(FileSystem::read(folder / "empty"), "");
}

TEST(FileSystem, FolderOperationsAndSizes)
{
    TemporaryDirectory folder;
    std::string downloads = folder / "Downloads/2026/01";
    ASSERT_TRUE(FileSystem::createDirectories(downloads));
    // Making a folder that already exists counts as success, so callers need not look first.
    EXPECT_TRUE(FileSystem::createDirectories(downloads));
    ASSERT_TRUE(FileSystem::writeAtomically(downloads + "/a.pdf", std::string(1000, 'a')));
    ASSERT_TRUE(FileSystem::writeAtomically(folder / "Downloads/b.doc", std::string(234, 'b')));
    symlink((downloads + "/a.pdf").c_str(), (folder / "Downloads/link").c_str());

    EXPECT_TRUE(FileSystem::exists(downloads + "/a.pdf"));
    EXPECT_FALSE(FileSystem::isDirectory(downloads + "/a.pdf"));
    EXPECT_EQ(FileSystem::fileSize(downloads + "/a.pdf"), 1000u);
    EXPECT_FALSE(FileSystem::fileSize(folder / "none"));
    // 1000 + 234 = 1234: the link to a.pdf adds nothing, neither the target's bytes a second time
    // nor a size of its own.
    EXPECT_EQ(FileSystem::directorySize(folder / "Downloads"), 1234u);
    // A missing folder has size 0, whereas the size of a missing file is no value at all.
    EXPECT_EQ(FileSystem::directorySize(folder / "none"), 0u);
    EXPECT_EQ(FileSystem::contentsOfDirectory(folder / "Downloads"), (std::vector<std::string> { "2026", "b.doc", "link" }));
    EXPECT_TRUE(FileSystem::modificationDate(downloads + "/a.pdf").has_value());

    std::string error;
    // a.pdf is a file, so no folder can be made below it.
    EXPECT_FALSE(FileSystem::createDirectories(downloads + "/a.pdf/sub", &error));
    EXPECT_FALSE(error.empty());

    ASSERT_TRUE(FileSystem::copy(folder / "Downloads", folder / "Copy"));
    EXPECT_EQ(FileSystem::read(folder / "Copy/2026/01/a.pdf"), std::string(1000, 'a'));
    // The destination exists from the first copy; a second copy is refused rather than merged into
    // it.
    EXPECT_FALSE(FileSystem::copy(folder / "Downloads", folder / "Copy"));

    ASSERT_TRUE(FileSystem::move(folder / "Copy/b.doc", folder / "moved.doc"));
    EXPECT_FALSE(FileSystem::exists(folder / "Copy/b.doc"));
    // The source went away with the move above. The next move fails for the other reason, a
    // destination already taken, and must leave its source where it is.
    EXPECT_FALSE(FileSystem::move(folder / "Copy/b.doc", folder / "again.doc", &error));
    EXPECT_FALSE(FileSystem::move(folder / "moved.doc", folder / "Downloads/b.doc"));
    EXPECT_TRUE(FileSystem::exists(folder / "moved.doc"));

    // Emptying keeps the folder itself and removes what is in it; a plain file is refused.
    ASSERT_TRUE(FileSystem::emptyDirectory(folder / "Downloads"));
    EXPECT_TRUE(FileSystem::isDirectory(folder / "Downloads"));
    EXPECT_TRUE(FileSystem::contentsOfDirectory(folder / "Downloads").empty());
    EXPECT_FALSE(FileSystem::emptyDirectory(folder / "moved.doc"));

    ASSERT_TRUE(FileSystem::remove(folder / "Copy"));
    EXPECT_FALSE(FileSystem::exists(folder / "Copy"));
    // Removing what is no longer there is reported as a failure, not passed over.
    EXPECT_FALSE(FileSystem::remove(folder / "Copy", &error));
    EXPECT_TRUE(FileSystem::contentsOfDirectory(folder / "none", &error).empty());
    EXPECT_FALSE(error.empty());
}

// A folder is removed whole even while another thread deletes files in it (as a cancelled download
// deletes its partial file while the user deletes every download): a file that vanishes under the
// walk must not leave the files after it in place.
TEST(FileSystem, RemovesAFolderWholeWhileAnotherThreadDeletesInIt)
{
    TemporaryDirectory folder;
    constexpr int files = 400;
    // How the two threads interleave differs from run to run, so the race is repeated, each round
    // on a tree of its own.
    for (int round = 0; round < 20; ++round) {
        std::string tree = folder / ("Temp" + std::to_string(round));
        ASSERT_TRUE(FileSystem::createDirectories(tree + "/F/I"));
        for (int i = 0; i < files; ++i)
            ASSERT_TRUE(std::ofstream(tree + "/F/I/" + std::to_string(i) + ".part") << "x");
        // Holds the deleter back until this thread is about to remove the tree, so that the two
        // overlap instead of the deleter finishing first.
        std::atomic<bool> go { false };
        std::thread deleter([&] {
            while (!go.load())
                std::this_thread::yield();
            // Only the even numbers are deleted here, 200 of the 400; the odd ones are left for
            // the removal, which must get past the vanished files to reach them.
            for (int i = 0; i < files; i += 2)
                ::unlink((tree + "/F/I/" + std::to_string(i) + ".part").c_str());
        });
        go = true;
        std::string error;
        // Even rounds remove the tree and odd rounds only empty it. "F" must be gone either way,
        // so one check serves both.
        bool removed = round % 2 ? FileSystem::emptyDirectory(tree, &error) : FileSystem::remove(tree, &error);
        // Joined before the checks, and before "tree", which the thread uses by reference, goes
        // out of scope.
        deleter.join();
        EXPECT_TRUE(removed) << error;
        EXPECT_FALSE(FileSystem::exists(tree + "/F")) << "round " << round;
    }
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

namespace {

// Documents set to a fresh folder for the test, with a file and a folder outside it that links
// point at.
class UserFolderLinks : public ::testing::Test {
protected:
    // The sink is installed last, so m_log holds only what is logged after the setup. The file
    // "outside/secret" is the witness: if its contents change, a write went through a link.
    void SetUp() override
    {
        m_oldDocuments = FileSystem::documentsDirectory();
        FileSystem::setDocumentsDirectory(m_folder / "Documents");
        ASSERT_TRUE(FileSystem::createDirectories(documents("Attachments")));
        ASSERT_TRUE(FileSystem::createDirectories(m_folder / "outside"));
        ASSERT_TRUE(FileSystem::writeAtomically(m_folder / "outside/secret", "secret"));
        m_oldLevel = qx::Log::level();
        qx::Log::setLevel(qx::Log::Level::Warning);
        qx::Log::setSink([this](qx::Log::Level, std::string_view message) { m_log.emplace_back(message); });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it must be taken away before the fixture is
        // destroyed.
        qx::Log::setSink(nullptr);
        qx::Log::setLevel(m_oldLevel);
        FileSystem::setDocumentsDirectory(m_oldDocuments);
    }
    // Built from the fixture's own folder and not from documentsDirectory(), so the result stays
    // the same when a test points Documents elsewhere.
    std::string documents(const std::string& relative) const { return FileSystem::join(m_folder / "Documents", relative); }
    bool logged(std::string_view part) const
    {
        return std::any_of(m_log.begin(), m_log.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    static bool isLink(const std::string& path)
    {
        // lstat looks at the link itself, where stat would follow it. A path that does not exist
        // is not a link.
        struct stat info;
        return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    }

    TemporaryDirectory m_folder;
    std::string m_oldDocuments;
    qx::Log::Level m_oldLevel { qx::Log::Level::Warning };
    // Copies of the messages, as the sink is handed only a view of each.
    std::vector<std::string> m_log;
};

} // namespace

// A link under Documents is never followed: what the app writes there stays there, and what it reads
// back is its own file, whatever a link would name instead.
TEST_F(UserFolderLinks, LinksUnderDocumentsAreReplacedOrRefusedAndLogged)
{
    // A linked folder on the way is replaced by a real one when folders are made.
    ASSERT_EQ(::symlink((m_folder / "outside").c_str(), documents("Attachments/form").c_str()), 0);
    // The path runs through the link, so following it would create "instance" in the outside
    // folder, which is checked below.
    ASSERT_TRUE(FileSystem::createDirectories(documents("Attachments/form/instance")));
    EXPECT_FALSE(isLink(documents("Attachments/form")));
    EXPECT_FALSE(FileSystem::exists(m_folder / "outside/instance"));
    EXPECT_TRUE(logged("Replacing the symbolic link"));

    // A linked folder found when writing or reading is refused.
    ASSERT_EQ(::symlink((m_folder / "outside").c_str(), documents("Temp").c_str()), 0);
    std::string error;
    // "outside/secret" exists, so a followed link would find a real file to overwrite or read
    // here.
    EXPECT_FALSE(FileSystem::writeAtomically(documents("Temp/secret"), "overwritten", &error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_FALSE(FileSystem::read(documents("Temp/secret")));
    EXPECT_LT(FileSystem::openForWriting(documents("Temp/secret"), true), 0);
    // Only the folders leading to the file are examined, and the file need not exist. "form" was
    // replaced by a real folder above, while "Temp" is still a link.
    EXPECT_FALSE(FileSystem::hasLinkedFolder(documents("Attachments/form/instance/file")));
    EXPECT_TRUE(FileSystem::hasLinkedFolder(documents("Temp/secret")));

    // A link in the place of a file is not read, and writing replaces the link itself.
    ASSERT_EQ(::symlink((m_folder / "outside/secret").c_str(), documents("FinishPlist").c_str()), 0);
    EXPECT_FALSE(FileSystem::read(documents("FinishPlist")));
    EXPECT_FALSE(FileSystem::regularFileSize(documents("FinishPlist")));
    EXPECT_TRUE(FileSystem::writeAtomically(documents("FinishPlist"), "list"));
    EXPECT_FALSE(isLink(documents("FinishPlist")));
    ASSERT_EQ(::symlink((m_folder / "outside/secret").c_str(), documents("partial").c_str()), 0);
    // Opening also puts a new file in the link's place: the contents read back are "appended"
    // alone, not added to "secret".
    int fd = FileSystem::openForWriting(documents("partial"), true);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "appended", 8), 8);
    ::close(fd);
    EXPECT_EQ(FileSystem::read(documents("partial")), "appended");
    // Checked after every write above that had a link pointing outside.
    EXPECT_EQ(FileSystem::read(m_folder / "outside/secret"), "secret");

    // Outside Documents and Library links are the user's business.
    ASSERT_EQ(::symlink((m_folder / "outside/secret").c_str(), (m_folder / "elsewhere").c_str()), 0);
    EXPECT_EQ(FileSystem::read(m_folder / "elsewhere"), "secret");
}

// Documents itself may be reached through a link (a home folder moved elsewhere): only the folders
// below it are the app's to check, so that its folders there are made and written as usual, and a
// link below it is still refused.
TEST_F(UserFolderLinks, DocumentsReachedThroughALinkHoldsTheAppsFoldersAsUsual)
{
    ASSERT_EQ(::symlink((m_folder / "Documents").c_str(), (m_folder / "moved").c_str()), 0);
    // From here on Documents is the link "moved", so the paths under test pass through a link
    // before they reach the app's own folders.
    FileSystem::setDocumentsDirectory(m_folder / "moved");
    std::string folder = m_folder / "moved/Temp/form/instance";
    ASSERT_TRUE(FileSystem::createDirectories(folder));
    // Seen by the real path, the new folders are in the linked folder, so "moved" was followed and
    // not replaced by a folder of its own.
    EXPECT_TRUE(FileSystem::isDirectory(m_folder / "Documents/Temp/form/instance"));
    EXPECT_FALSE(FileSystem::hasLinkedFolder(folder + "/file"));
    int fd = FileSystem::openForWriting(folder + "/file", true);
    EXPECT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(FileSystem::writeAtomically(folder + "/sidecar", "written"));
    EXPECT_FALSE(logged("symbolic link"));

    ASSERT_EQ(::symlink((m_folder / "outside").c_str(), (m_folder / "moved/Temp/form/linked").c_str()), 0);
    EXPECT_TRUE(FileSystem::hasLinkedFolder(m_folder / "moved/Temp/form/linked/file"));
    EXPECT_LT(FileSystem::openForWriting(m_folder / "moved/Temp/form/linked/file", true), 0);
}

// A write whose flush is left for later (as the download queue writes its sidecars) refuses a linked
// folder and replaces a link in the file's place exactly as one flushed at once, and the later flush
// of its file system succeeds.
TEST_F(UserFolderLinks, AWriteFlushedLaterIsAsAtomicAndLinkSafeAsOneFlushedAtOnce)
{
    ASSERT_EQ(::symlink((m_folder / "outside").c_str(), documents("Temp").c_str()), 0);
    for (auto flush : { FileSystem::Flush::Now, FileSystem::Flush::Later }) {
        SCOPED_TRACE(flush == FileSystem::Flush::Now ? "now" : "later");
        // Each pass writes a sidecar of its own name, so the second does not run into the file of
        // the first.
        std::string name = flush == FileSystem::Flush::Now ? "now" : "later";
        std::string error;
        EXPECT_FALSE(FileSystem::writeAtomically(documents("Temp/secret"), "overwritten", &error, flush));
        EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;

        std::string sidecar = documents("Attachments/" + name + ".download");
        ASSERT_EQ(::symlink((m_folder / "outside/secret").c_str(), sidecar.c_str()), 0);
        // The first write meets the link and the second meets the plain file that replaced it, so
        // both kinds of replacement run in each mode.
        EXPECT_TRUE(FileSystem::writeAtomically(sidecar, "first", nullptr, flush));
        EXPECT_FALSE(isLink(sidecar));
        EXPECT_TRUE(FileSystem::writeAtomically(sidecar, "second", nullptr, flush));
        EXPECT_EQ(FileSystem::read(sidecar), "second");
        EXPECT_EQ(FileSystem::read(m_folder / "outside/secret"), "secret");
        EXPECT_TRUE(FileSystem::flushFileSystemOf(documents("Attachments")));
    }
    EXPECT_FALSE(FileSystem::flushFileSystemOf(documents("missing")));
}

TEST_F(UserFolderLinks, ReadsAreBoundedAndDamagedFilesAreSetAsideWithATimestamp)
{
    ASSERT_TRUE(FileSystem::writeAtomically(documents("list"), std::string(1000, 'x')));
    std::string error;
    // The limit is inclusive: a file of 1000 bytes is refused at 999 and read at 1000. The error
    // gives the file's real size.
    EXPECT_FALSE(FileSystem::read(documents("list"), &error, 999));
    EXPECT_NE(error.find("1000 bytes"), std::string::npos) << error;
    EXPECT_EQ(FileSystem::read(documents("list"), nullptr, 1000)->size(), 1000u);

    auto first = FileSystem::setAside(documents("list"), "damaged");
    ASSERT_TRUE(first);
    EXPECT_FALSE(FileSystem::exists(documents("list")));
    EXPECT_EQ(FileSystem::read(*first)->size(), 1000u);
    // The ending starts with the year, so "20" holds for the years 2000 to 2099.
    EXPECT_TRUE(FileSystem::lastPathComponent(*first).starts_with("list.damaged-20")) << *first;
    // A second damaged file within the same second keeps the first.
    ASSERT_TRUE(FileSystem::writeAtomically(documents("list"), "again"));
    auto second = FileSystem::setAside(documents("list"), "damaged");
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(FileSystem::read(*second), "again");
    EXPECT_TRUE(logged("Set aside"));
    // With no file to set aside there is no new path to return.
    EXPECT_FALSE(FileSystem::setAside(documents("absent"), "damaged"));
}
