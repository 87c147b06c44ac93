#include "attachments/QXAttachmentFileNames.h"
#include "foundation/QXSessionFolders.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PropertyList.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using qx::FileSystem;
using qx::Value;

namespace {

using Attachment = QXAttachmentFileNames::Attachment;

std::string chineseName(size_t characters, const std::string& extension)
{
    std::string name;
    for (size_t index = 0; index < characters; ++index)
        name += index % 2 ? "单" : "报";
    return name + extension;
}

bool isWholeUtf8(const std::string& text)
{
    for (size_t index = 0; index < text.size();) {
        auto lead = static_cast<unsigned char>(text[index]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (!length || index + length > text.size())
            return false;
        for (size_t next = 1; next < length; ++next) {
            if ((static_cast<unsigned char>(text[index + next]) & 0xC0) != 0x80)
                return false;
        }
        index += length;
    }
    return true;
}

// A position folder of its own.
class AttachmentFileNamesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qxfilenames-XXXXXX";
        m_root = mkdtemp(pattern);
        m_previous = FileSystem::documentsDirectory();
        FileSystem::createDirectories(m_root + "/Documents");
        FileSystem::setDocumentsDirectory(m_root + "/Documents");
        QXSessionFolders::setNames(Value("tenant"), Value("user"), Value("unit"), Value("position"));
    }
    void TearDown() override
    {
        QXSessionFolders::clear();
        FileSystem::setDocumentsDirectory(m_previous);
        std::filesystem::remove_all(m_root);
    }

    static std::string positionPath(const std::string& relative) { return FileSystem::join(*QXSessionFolders::positionFolder(), relative); }

private:
    std::string m_root;
    std::string m_previous;
};

} // namespace

// A server's name becomes one file name that never takes the place of the queue's own files and
// fits the file system with the room the queue's companions of a file need, keeping its extension.
TEST_F(AttachmentFileNamesTest, AServersNameBecomesOneFileNameThatFits)
{
    std::string longChinese = chineseName(90, ".docx");
    ASSERT_GT(longChinese.size(), 255u);
    struct Case {
        const char* what;
        std::string name;
        std::string fitted;
    } cases[] = {
        { "a plain name", "差旅行程单.pdf", "差旅行程单.pdf" },
        { "no name", "", "(null)" },
        { "a folder in the name", "a/b.txt", "a%2Fb.txt" },
        { "the shape of a scaled picture", "@120wphoto.png", "%40120wphoto.png" },
        { "controls of a terminal", "a\x1b[2K\r\nb\x7f.txt", "a%1B[2K%0D%0Ab%7F.txt" },
        { "the shape of a sidecar", "photo.png.download", "photo.png%2Edownload" },
        { "the shape of a file being moved", "photo.png.moving", "photo.png%2Emoving" },
        { "90 Chinese characters", longChinese, chineseName(64, "…") + ".docx" },
        { "a long name without extension", std::string(300, 'a'), std::string(197, 'a') + "…" },
        { "a long extension is part of the name", "a." + std::string(250, 'b'), "a." + std::string(195, 'b') + "…" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string fitted = QXAttachmentFileNames::fittedName(Value(c.name));
        EXPECT_EQ(fitted, c.fitted);
        EXPECT_LE(fitted.size(), QXAttachmentFileNames::maximumNameBytes);
        EXPECT_TRUE(isWholeUtf8(fitted));
    }
}

// Two attachments of one name are two files: the first in the order given keeps the name, the
// other's is marked by its id and keeps the extension. The names stay with the attachments in
// whatever order they are asked for later, and another process's names are read.
TEST_F(AttachmentFileNamesTest, AttachmentsNamedAlikeGetNamesOfTheirOwnThatStay)
{
    Value form("F");
    Value instance("I");
    Attachment pdf { Value("id-pdf"), Value("差旅行程单.pdf"), 100 };
    Attachment docx { Value("id-docx"), Value("差旅行程单.pdf"), 200 };
    Attachment sheet { Value("id-sheet"), Value("费用明细.xlsx"), 300 };
    Attachment longOne { Value("id-long-1"), Value(chineseName(90, ".docx")), 10 };
    Attachment longTwo { Value("id-long-2"), Value(chineseName(90, ".docx")), 20 };
    auto names = QXAttachmentFileNames::names(form, instance, { pdf, docx, sheet, longOne, longTwo });
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "差旅行程单.pdf");
    EXPECT_EQ(names[1], QXAttachmentFileNames::markedName("差旅行程单.pdf", "id-docx"));
    EXPECT_TRUE(names[1].starts_with("差旅行程单 (") && names[1].ends_with(").pdf")) << names[1];
    EXPECT_EQ(names[2], "费用明细.xlsx");
    EXPECT_NE(names[3], names[4]);
    EXPECT_TRUE(names[4].ends_with(").docx")) << names[4];
    EXPECT_LE(names[4].size(), QXAttachmentFileNames::maximumNameBytes);
    EXPECT_TRUE(isWholeUtf8(names[4]));

    // Asked for in the other order, one at a time, as another screen would.
    EXPECT_EQ(QXAttachmentFileNames::name(form, instance, docx), names[1]);
    EXPECT_EQ(QXAttachmentFileNames::name(form, instance, pdf), names[0]);
    EXPECT_EQ(QXAttachmentFileNames::fileIdOf(form, instance, names[1]), "id-docx");
    EXPECT_EQ(QXAttachmentFileNames::fileIdOf(form, instance, "无此文件.pdf"), std::nullopt);
    // Another instance has names of its own.
    EXPECT_EQ(QXAttachmentFileNames::name(form, Value("J"), docx), "差旅行程单.pdf");

    // The names are kept on disk, and what another process wrote there is what counts.
    std::string kept = positionPath("AttachmentNames/F/I");
    Value list = qx::PropertyList::readFile(kept);
    ASSERT_TRUE(list.isDictionary());
    EXPECT_EQ(list.get("id-docx"), Value(names[1]));
    list.set("id-other", Value("其他.pdf"));
    ASSERT_TRUE(qx::PropertyList::writeFile(kept, list));
    EXPECT_EQ(QXAttachmentFileNames::name(form, instance, { Value("id-third"), Value("其他.pdf"), std::nullopt }),
        QXAttachmentFileNames::markedName("其他.pdf", "id-third"));
}

// The screens show the server's name; the second attachment of a name reads as its file's marked
// name, and a name shortened on disk is shown whole, with the mark where it has one.
TEST(AttachmentShownNames, TheSecondOfANameShowsItsMarkAndALongNameShowsWhole)
{
    std::string longName = chineseName(90, ".docx");
    std::string longSecond = QXAttachmentFileNames::markedName(QXAttachmentFileNames::fittedName(Value(longName)), "id-long-2");
    std::string second = QXAttachmentFileNames::markedName("差旅行程单.pdf", "id-docx");
    struct Case {
        const char* what;
        std::string fileName;
        std::string onDisk;
        std::string shown;
    } cases[] = {
        { "the first of a name", "差旅行程单.pdf", "差旅行程单.pdf", "差旅行程单.pdf" },
        { "the second of a name", "差旅行程单.pdf", second, second },
        { "a long name shortened on disk", longName, QXAttachmentFileNames::fittedName(Value(longName)), longName },
        { "the second of a long name", longName, longSecond, chineseName(90, "") + longSecond.substr(longSecond.rfind(" (")) },
        { "a name that reads like a marked one", "报告 (1a2b3c4d).pdf", "报告 (1a2b3c4d).pdf", "报告 (1a2b3c4d).pdf" },
        { "a name the server changed since its file was named", "新名.pdf", "旧名.pdf", "新名.pdf" },
        { "a file without a name of its own", "纪要.txt", "", "纪要.txt" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QXAttachmentFileNames::shownName(Value(c.fileName), c.onDisk), c.shown);
    }
}

// A file that an earlier version stored under the plain name, which no attachment holds, is taken as
// an attachment's only where its size is the attachment's length or the attachment has none.
TEST_F(AttachmentFileNamesTest, AnEarlierVersionsFileIsTakenOnlyWhereItsSizeFits)
{
    struct Case {
        const char* instance;
        std::optional<uint64_t> length;
        bool takesThePlainName;
    } cases[] = {
        { "same-size", 5, true },
        { "no-length", std::nullopt, true },
        { "other-size", 6, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.instance);
        std::string earlier = positionPath(std::string("Attachments/F/") + c.instance + "/合同.pdf");
        ASSERT_TRUE(FileSystem::createDirectories(FileSystem::deletingLastPathComponent(earlier)));
        ASSERT_TRUE(FileSystem::writeAtomically(earlier, "12345"));
        std::string name = QXAttachmentFileNames::name(Value("F"), Value(c.instance), { Value("id-contract"), Value("合同.pdf"), c.length });
        EXPECT_EQ(name == "合同.pdf", c.takesThePlainName) << name;
    }
}

// The names that files already have (a finished list or sidecar that an earlier version wrote) are
// kept for their attachments; a second attachment at a place another holds is refused.
TEST_F(AttachmentFileNamesTest, NamesFilesAlreadyHaveAreKeptForTheFirstAttachmentAtEachPlace)
{
    Value form("F");
    Value instance("I");
    auto kept = QXAttachmentFileNames::keepNames(form, instance,
        { { Value("id-a"), "同名.png" }, { Value("id-b"), "同名.png" }, { Value(), "无编号.png" }, { Value("id-a"), "同名.png" } });
    EXPECT_EQ(kept, (std::vector<bool> { true, false, true, true }));
    EXPECT_EQ(QXAttachmentFileNames::name(form, instance, { Value("id-a"), Value("同名.png"), std::nullopt }), "同名.png");
    EXPECT_EQ(QXAttachmentFileNames::name(form, instance, { Value("id-b"), Value("同名.png"), std::nullopt }),
        QXAttachmentFileNames::markedName("同名.png", "id-b"));
}
