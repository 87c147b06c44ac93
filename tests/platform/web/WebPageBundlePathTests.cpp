/*
 * Checks how page names become file paths and encoded file addresses, using a small bundle written
 * to disk. The fixture points the bundle's shared directory at that folder before each test and
 * resets it afterwards.
 */
#include "platform/web/WebPageBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace qx;

namespace {

class WebPageBundlePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs apart; the space and "#" give the address test
        // something to encode.
        m_folder = std::filesystem::temp_directory_path() / ("qx_bundle_" + std::to_string(::getpid())) / "my pages#1";
        std::filesystem::create_directories(m_folder / "js");
        std::ofstream(m_folder / "report.html") << "<html></html>";
        std::ofstream(m_folder / "js" / "inner.html") << "<html></html>";
        // Since this file exists, "../outside" has to be refused for its form, not because nothing
        // is there.
        std::ofstream(m_folder.parent_path() / "outside.html") << "<html></html>";
        WebPageBundle::setDirectory(m_folder.string());
    }
    void TearDown() override
    {
        WebPageBundle::setDirectory({});
        // Removes the parent, which also holds outside.html.
        std::filesystem::remove_all(m_folder.parent_path());
    }
    std::filesystem::path m_folder;
};

} // namespace

TEST_F(WebPageBundlePathTest, PagesAreFoundByPlainNamesOnly)
{
    EXPECT_EQ(WebPageBundle::pagePath("report"), (m_folder / "report.html").string());
    // Names that are paths, climb out of the bundle, are hidden or are not there find nothing.
    for (const char* name : { "", "missing", "js/inner", "../outside", "..", ".report", "js\\inner", "/etc/passwd" })
        EXPECT_EQ(WebPageBundle::pagePath(name), "") << name;
    EXPECT_EQ(WebPageBundle::pageURL("missing"), "");
}

TEST_F(WebPageBundlePathTest, FileAddressesEncodeEveryByteThatCouldChangeTheirMeaning)
{
    // A space, "#" and "?" would end the path; non-ASCII bytes are encoded one by one.
    EXPECT_EQ(WebPageBundle::fileURL("/a b/c#d?e/报.html"), "file:///a%20b/c%23d%3Fe/%E6%8A%A5.html");
    EXPECT_EQ(WebPageBundle::pageURL("report"), WebPageBundle::fileURL((m_folder / "report.html").string()));
    // The start of the address depends on the temporary directory, so just its tail is matched.
    EXPECT_NE(WebPageBundle::pageURL("report").find("/my%20pages%231/report.html"), std::string::npos);
}
