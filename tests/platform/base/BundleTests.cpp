/*
 * Checks how the main bundle finds files, localized texts and the app's facts below its resource
 * folder. Bundle::mainBundle() is shared by the tests, which point it at a folder with
 * setResourcePath, so the fixture saves the path before each test and puts it back after. One test
 * reads the repository's resources, the others small folders they write themselves.
 */
#include "platform/base/Bundle.h"

#include "TemporaryDirectory.h"
#include "platform/base/FileSystem.h"

#include <gtest/gtest.h>

using qx::Bundle;
using qx::FileSystem;

namespace {

// Points the main bundle at a folder for one test and puts the old one back.
class BundleTest : public testing::Test {
protected:
    void SetUp() override { m_oldPath = Bundle::mainBundle().resourcePath(); }
    void TearDown() override { Bundle::mainBundle().setResourcePath(m_oldPath); }

private:
    std::string m_oldPath;
};

} // namespace

TEST_F(BundleTest, TheRepositoryBundleDescribesTheApp)
{
    // Without the variable the bundle keeps the path it already has, and the facts below must hold
    // there too.
    if (const char* source = getenv("QX_SOURCE_DIR"))
        Bundle::mainBundle().setResourcePath(std::string(source) + "/resources");
    Bundle& bundle = Bundle::mainBundle();
    EXPECT_EQ(bundle.bundleIdentifier(), "com.chenglan.qxbpm");
    EXPECT_EQ(bundle.version(), "1.0.0");
    EXPECT_FALSE(bundle.buildVersion().empty());
    EXPECT_EQ(bundle.localizedString("logon"), "登录");
    EXPECT_EQ(qx::localizedString("passwordError"), bundle.localizedString("passwordError"));
    // An unknown key comes back as itself unless the call brings a fallback.
    EXPECT_EQ(bundle.localizedString("noSuchKey"), "noSuchKey");
    EXPECT_EQ(bundle.localizedString("noSuchKey", "fallback"), "fallback");
}

TEST_F(BundleTest, ResourcesAreFoundInTheFolderAndItsLocalization)
{
    TemporaryDirectory folder;
    ASSERT_TRUE(FileSystem::createDirectories(folder / "images"));
    ASSERT_TRUE(FileSystem::createDirectories(folder / "zh-Hans.lproj"));
    ASSERT_TRUE(FileSystem::writeAtomically(folder / "images/logo.svg", "<svg/>"));
    ASSERT_TRUE(FileSystem::writeAtomically(folder / "zh-Hans.lproj/help.html", "<p/>"));
    ASSERT_TRUE(FileSystem::writeAtomically(folder / "zh-Hans.lproj/Localizable.plist",
        "<plist><dict><key>greeting</key><string>你好</string><key>number</key><integer>1</integer></dict></plist>"));
    ASSERT_TRUE(FileSystem::writeAtomically(folder / "secret", "x"));
    Bundle& bundle = Bundle::mainBundle();
    bundle.setResourcePath(folder.path());

    EXPECT_EQ(bundle.pathForResource("logo", "svg", "images"), folder / "images/logo.svg");
    // A name that already ends in the extension does not get it twice.
    EXPECT_EQ(bundle.pathForResource("logo.svg", "svg", "images"), folder / "images/logo.svg");
    EXPECT_EQ(bundle.pathForResource("help", "html"), folder / "zh-Hans.lproj/help.html");
    EXPECT_EQ(bundle.pathForResource("logo", "png", "images"), "");
    // The file secret does exist, and both spellings could reach it, this one from zh-Hans.lproj
    // and the next through images. The empty answers therefore show that a step to the parent
    // folder is refused.
    EXPECT_EQ(bundle.pathForResource("../secret", ""), "");
    EXPECT_EQ(bundle.pathForResource("secret", "", "images/.."), "");

    EXPECT_EQ(bundle.localizedString("greeting"), "你好");
    // A key whose value is not a text shows as the key.
    EXPECT_EQ(bundle.localizedString("number"), "number");
    // Without an Info.plist the facts are empty rather than made up.
    EXPECT_EQ(bundle.bundleIdentifier(), "");
}

TEST_F(BundleTest, DamagedStringsTableShowsKeys)
{
    TemporaryDirectory folder;
    ASSERT_TRUE(FileSystem::createDirectories(folder / "zh-Hans.lproj"));
    // The table breaks off inside its dict, so no key can be read from it.
    ASSERT_TRUE(FileSystem::writeAtomically(folder / "zh-Hans.lproj/Localizable.plist", "<plist><dict>"));
    Bundle::mainBundle().setResourcePath(folder.path());
    EXPECT_EQ(Bundle::mainBundle().localizedString("logon"), "logon");
}
