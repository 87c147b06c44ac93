/*
 * Checks how the record of remembered logins is stored: as compact JSON, enciphered and written as
 * base64 text to a file in the documents directory. Each test runs with that directory pointed at
 * a temporary one, so the file at path() is its own. Beyond the round trip, the tests plant
 * damaged files and break a write half-way. A bad file must read as an empty dictionary that can
 * be filled and written again, and a failed write must leave the earlier file in place.
 */
#include "foundation/QXCommonUtil.h"
#include "foundation/QXRememberedUsersFile.h"
#include "platform/base/FileSystem.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using qx::FileSystem;
using qx::Value;

namespace {

class QXRememberedUsersFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so the pattern has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/qxremembered-XXXXXX";
        m_root = mkdtemp(pattern);
        // The documents directory is global to the process, so the old one is kept and put back in
        // TearDown.
        m_previous = FileSystem::documentsDirectory();
        FileSystem::setDocumentsDirectory(m_root);
    }
    void TearDown() override
    {
        FileSystem::setDocumentsDirectory(m_previous);
        std::filesystem::remove_all(m_root);
    }

    // Holds what is likely to break in storage: names outside ASCII, an empty password, and one
    // with a quote and a colon, which must survive JSON escaping.
    static Value sampleRecord()
    {
        return Value::fromJSON(R"({
            "usersList":[
                {"tenantName":"qx","userName":"张三","isRememberMe":true,"passWord":"","isAutoLogon":false},
                {"tenantName":"qx","userName":"li","isRememberMe":true,"passWord":"p\"w:d","isAutoLogon":true}],
            "usersMap":{"qx":{"张三":"","li":"p\"w:d"}},
            "urlMap":{"currentUrlDic":{"name":"演示服务器","url":"http://127.0.0.1:8080"},
                      "urlDicList":[{"name":"演示服务器","url":"http://127.0.0.1:8080"}]}})");
    }

    std::string m_root;
    std::string m_previous;
};

TEST_F(QXRememberedUsersFileTest, WritesAndReadsTheWholeRecord)
{
    Value record = sampleRecord();
    ASSERT_TRUE(QXRememberedUsersFile::write(record));
    std::string text = *FileSystem::read(QXRememberedUsersFile::path());
    // The base64 text must be one unbroken line.
    EXPECT_EQ(text.find_first_of("\n\r "), std::string::npos);

    // Inside is compact JSON with non-ASCII characters as they are.
    auto json = QXCommonUtil::textFromBase64String(text);
    ASSERT_TRUE(json);
    EXPECT_EQ(*json, record.toJSON());
    EXPECT_NE(json->find("张三"), std::string::npos);

    Value read = QXRememberedUsersFile::read();
    EXPECT_EQ(read, record);
    // The record comes back in containers the writers change in place.
    read.get("usersList").removeAt(0);
    // Two users minus the removed one. A get that handed out a copy of the list would leave the
    // count at 2.
    EXPECT_EQ(read.get("usersList").count(), 1u);
}

TEST_F(QXRememberedUsersFileTest, EmptyRecordIsTheCipherTextOfBraces)
{
    ASSERT_TRUE(QXRememberedUsersFile::write(Value::dictionary()));
    EXPECT_EQ(FileSystem::read(QXRememberedUsersFile::path()), QXCommonUtil::base64StringFromText("{}"));
    EXPECT_EQ(QXRememberedUsersFile::read(), Value::dictionary());
}

TEST_F(QXRememberedUsersFileTest, BadFilesGiveAnEmptyRecordAndTheNextWriteIsValid)
{
    std::string good = QXRememberedUsersFile::encode(sampleRecord());
    std::string wrapped = good;
    // Line breaks and a space inside the base64 text are tolerated, so this is the one altered
    // file that must still read as the full record.
    wrapped.insert(8, "\r\n ");
    // Each file is paired with whether it must read as the sample record. The bad ones fail at
    // different stages: cut or invalid base64, text enciphered for another application identifier,
    // JSON that is an array or incomplete or not JSON at all, bytes that are not UTF-8, and 100000
    // nested brackets, which must be refused without exhausting the stack.
    const std::pair<std::string, bool> files[] = {
        { "", false },
        { good.substr(0, good.size() / 2), false },
        { good.substr(0, good.size() - 5), false },
        { "this is not base64!", false },
        { QXRememberedUsersFile::encode(sampleRecord(), "other.application"), false },
        { QXCommonUtil::base64StringFromText("[1,2,3]"), false },
        { QXCommonUtil::base64StringFromText("{\"usersList\":["), false },
        { QXCommonUtil::base64StringFromText("plain text"), false },
        { QXCommonUtil::base64EncodedStringFrom(*QXCommonUtil::DESEncrypt("\xc3\x28", QXCommonUtil::applicationIdentifier())), false },
        { std::string("\0\0\0", 3), false },
        { QXCommonUtil::base64StringFromText("{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}"), false },
        { wrapped, true },
    };
    for (auto& [content, readable] : files) {
        ASSERT_TRUE(FileSystem::writeAtomically(QXRememberedUsersFile::path(), content));
        Value record = QXRememberedUsersFile::read();
        EXPECT_TRUE(record.isDictionary());
        EXPECT_EQ(record == sampleRecord(), readable) << content;
        // Changing the result and writing it shows that even the empty record is a real,
        // changeable dictionary and that a bad file does not block later writes.
        record.set("urlMap", Value::dictionary());
        ASSERT_TRUE(QXRememberedUsersFile::write(record));
        EXPECT_EQ(QXRememberedUsersFile::read(), record);
    }
    // A missing file counts as an empty record too.
    FileSystem::remove(QXRememberedUsersFile::path());
    EXPECT_EQ(QXRememberedUsersFile::read(), Value::dictionary());

    // Brackets inside texts do not count as nesting.
    Value bracketed = Value::dictionary({ { "usersList", Value::array({ Value::dictionary({ { "userName", std::string(200, '[') } }) }) } });
    // The 200 brackets belong to a user name, while the real nesting is only three containers
    // deep, so a depth check that counted raw characters would wrongly reject this record.
    EXPECT_EQ(QXRememberedUsersFile::decode(QXRememberedUsersFile::encode(bracketed)), bracketed);
}

TEST_F(QXRememberedUsersFileTest, FailedWriteKeepsTheOldFile)
{
    ASSERT_TRUE(QXRememberedUsersFile::write(sampleRecord()));
    // A file-size limit makes the write fail part-way, for the superuser too.
    struct rlimit previous;
    getrlimit(RLIMIT_FSIZE, &previous);
    // Passing the size limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error instead.
    auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    // Copying the old limits keeps the hard limit as it was, so the soft one can be raised again
    // afterwards without special rights.
    struct rlimit tiny = previous;
    // Sixteen bytes are fewer than the encoded record needs, so the write cannot complete.
    tiny.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &tiny);
    Value changed = sampleRecord();
    changed.set("usersList", Value::array());
    bool written = QXRememberedUsersFile::write(changed);
    // The limit applies to the whole process, so it is lifted before any check runs and before the
    // signal gets its old handler back. The result of the write is held in a variable until then.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(QXRememberedUsersFile::read(), sampleRecord());
}

} // namespace
