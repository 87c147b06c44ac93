#include "platform/base/Bundle.h"
#include "platform/gfx/ImageCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace qx;

namespace {

// A resources folder of its own with a drawing, a 2x picture and a plain one.
class ImageCatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedPath = Bundle::mainBundle().resourcePath();
        m_folder = std::filesystem::temp_directory_path() / ("qx-catalog-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / "images");
        std::ofstream(m_folder / "images" / "icon_drawn.svg")
            << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10" fill="#00ff00"/></svg>)";
        Image::solidColor(Color::redColor(), { 8, 6 }).writePNG(m_folder / "images" / "icon_sharp@2x.png");
        Image::solidColor(Color::blueColor(), { 5, 5 }).writePNG(m_folder / "images" / "line.png");
        Bundle::mainBundle().setResourcePath(m_folder.string());
        ImageCatalog::clearCache();
    }

    void TearDown() override
    {
        Bundle::mainBundle().setResourcePath(m_savedPath);
        ImageCatalog::clearCache();
        std::filesystem::remove_all(m_folder);
    }

    std::string m_savedPath;
    std::filesystem::path m_folder;
};

} // namespace

TEST_F(ImageCatalogTest, FindsDrawingsAndPicturesByName)
{
    Image drawn = ImageCatalog::named("icon_drawn", 3);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.size(), Size(20, 10));
    EXPECT_EQ(drawn.pixelWidth(), 60) << "a drawing is drawn at the scale asked for";
    EXPECT_EQ(drawn.pixelColor(30, 15), Color::greenColor());

    Image sharp = ImageCatalog::named("icon_sharp");
    ASSERT_FALSE(sharp.isNull());
    EXPECT_EQ(sharp.scale(), 2);
    EXPECT_EQ(sharp.size(), Size(4, 3));

    Image line = ImageCatalog::named("line.png");
    ASSERT_FALSE(line.isNull());
    EXPECT_EQ(line.scale(), 1);
    EXPECT_TRUE(ImageCatalog::named("line").isIdenticalTo(line)) << "kept and shared";
}

TEST_F(ImageCatalogTest, MissingAndPathLikeNamesGiveNothing)
{
    for (const char* name : { "", "icon_absent", "../images/line", "images/line", ".hidden" })
        EXPECT_TRUE(ImageCatalog::named(name).isNull()) << name;
}
