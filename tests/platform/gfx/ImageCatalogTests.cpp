/*
 * Runs ImageCatalog against a temporary resources folder to check how a bare name becomes an
 * image. The fixture points the shared main bundle at that folder and clears the catalog's cache,
 * because both outlive a single test. Names are looked up as SVG drawings, @2x pictures and plain
 * ones. Later tests cover drawing on first use, refusal of unusable SVG files and the use of files
 * drawn beforehand, with colours chosen so that one pixel tells which source was used.
 */
#include "platform/base/Bundle.h"
#include "platform/gfx/ImageCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qx;

namespace {

// A resources folder of its own with a drawing, a 2x picture and a plain one.
class ImageCatalogTest : public ::testing::Test {
protected:
    // The old paths are saved before anything changes, and the cache is cleared last so that no
    // image from an earlier folder answers for a name. The process id keeps test processes running
    // side by side out of each other's folder.
    void SetUp() override
    {
        m_savedPath = Bundle::mainBundle().resourcePath();
        m_savedGeneratedPath = Bundle::mainBundle().generatedResourcePath();
        m_folder = std::filesystem::temp_directory_path() / ("qx-catalog-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / "images");
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before any lookup reads it.
        std::ofstream(m_folder / "images" / "icon_drawn.svg")
            << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10" fill="#00ff00"/></svg>)";
        Image::solidColor(Color::redColor(), { 8, 6 }).writePNG(m_folder / "images" / "icon_sharp@2x.png");
        Image::solidColor(Color::blueColor(), { 5, 5 }).writePNG(m_folder / "images" / "line.png");
        Bundle::mainBundle().setResourcePath(m_folder.string());
        Bundle::mainBundle().setGeneratedResourcePath((m_folder / "generated").string());
        ImageCatalog::clearCache();
    }

    // Undoes SetUp on the shared bundle. Without clearing the cache, the next test could be given
    // images from a folder that no longer exists.
    void TearDown() override
    {
        Bundle::mainBundle().setResourcePath(m_savedPath);
        Bundle::mainBundle().setGeneratedResourcePath(m_savedGeneratedPath);
        ImageCatalog::clearCache();
        std::filesystem::remove_all(m_folder);
    }

    // Replaces a file of the same name. The name carries its own .svg ending, unlike the names
    // given to the catalog.
    void writeDrawing(const char* name, const std::string& text) { std::ofstream(m_folder / "images" / name) << text; }

    std::string m_savedPath;
    std::string m_savedGeneratedPath;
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
    // The file holds 8 by 6 pixels, and the @2x in its name makes that 4 by 3 points. The lookup
    // leaves the suffix out.
    EXPECT_EQ(sharp.scale(), 2);
    EXPECT_EQ(sharp.size(), Size(4, 3));

    Image line = ImageCatalog::named("line.png");
    ASSERT_FALSE(line.isNull());
    EXPECT_EQ(line.scale(), 1);
    EXPECT_TRUE(ImageCatalog::named("line").isIdenticalTo(line)) << "kept and shared";
}

TEST_F(ImageCatalogTest, MissingAndPathLikeNamesGiveNothing)
{
    // Two of these lead to the existing line.png if taken as paths, so they must be refused for
    // their slashes and not because the file is absent.
    for (const char* name : { "", "icon_absent", "../images/line", "images/line", ".hidden" })
        EXPECT_TRUE(ImageCatalog::named(name).isNull()) << name;
}

// Drawings are read and sized when found but drawn when their pixels are first needed; every copy
// (stretched, rescaled, kept by the catalog) must then see the same pixels, drawn once.
TEST_F(ImageCatalogTest, DrawingsAreDrawnOnceWhenTheirPixelsAreNeeded)
{
    writeDrawing("icon_halves.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><rect width="20" height="20" fill="#ff0000"/><rect x="20" width="20" height="20" fill="#0000ff"/></svg>)");
    Image halves = ImageCatalog::named("icon_halves");
    ASSERT_FALSE(halves.isNull());
    EXPECT_EQ(halves.size(), Size(40, 20));
    // No scale was asked for, so 40 pixels for a height of 20 points show a default scale of 2.
    EXPECT_EQ(halves.pixelHeight(), 40);

    // Both copies are made before any pixel has been read, so they are taken from a drawing still
    // to be drawn.
    Image stretched = halves.stretchableImage(10, 5);
    Image rescaled = halves.withScale(1);
    std::vector<std::thread> readers;
    // Sized before the threads start, so each one writes its own element and no lock is needed.
    // The results are read only after all have been joined.
    std::vector<Color> seen(4);
    // Even threads read the original and odd ones the stretched copy, so the first use of the
    // pixels may come from several threads at once. Pixel 70 is point 35, in the blue half.
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&, i] { seen[i] = (i % 2 ? stretched : halves).pixelColor(70, 30); });
    for (auto& reader : readers)
        reader.join();
    for (const Color& color : seen)
        EXPECT_EQ(color, Color::blueColor());
    // Changing the scale keeps the 80 by 40 pixels and only counts them as points, whereas
    // scaledToSize below makes new pixels.
    EXPECT_EQ(rescaled.size(), Size(80, 40));
    EXPECT_EQ(rescaled.pixelColor(10, 10), Color::redColor());
    EXPECT_EQ(halves.platformSurface(), stretched.platformSurface()) << "one drawing for every copy";
    EXPECT_EQ(ImageCatalog::named("icon_halves").platformSurface(), halves.platformSurface());

    // What is made from the pixels sees the drawing.
    Image half = halves.scaledToSize({ 20, 10 }, 1);
    EXPECT_EQ(half.pixelColor(15, 5), Color::blueColor());
    // The crop is given in points: 20 by 20 become 40 by 40 pixels, and the last of them is still
    // in the red half.
    EXPECT_EQ(halves.cropped(Rect(0, 0, 20, 20)).pixelColor(39, 39), Color::redColor());
    EXPECT_FALSE(halves.pngData().empty());
}

// A drawing that cannot be read, is over the bounds or has no size is refused when it is found, as
// when it was drawn at once.
TEST_F(ImageCatalogTest, DrawingsThatCannotBeReadOrSizedAreRefusedWhenFound)
{
    std::string many = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)";
    // The groups are empty and the markup is well formed, so only their number can be the reason
    // for refusing the file.
    for (int i = 0; i < 60000; ++i)
        many += "<g/>";
    struct Case {
        const char* name;
        std::string text;
    } refused[] = {
        { "icon_not_markup", "not a drawing" },
        { "icon_unclosed", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect)" },
        { "icon_no_size", R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="0"></svg>)" },
        { "icon_many", many + "</svg>" },
    };
    for (auto& c : refused) {
        writeDrawing((std::string(c.name) + ".svg").c_str(), c.text);
        EXPECT_TRUE(ImageCatalog::named(c.name).isNull()) << c.name;
    }
}

// A drawing made beforehand is read instead of drawn only when it was made from the very bytes of
// the SVG at the scale asked for; otherwise, and when the file is damaged, the SVG is drawn. The
// file made beforehand here is red where the drawing is green, to tell which was used.
TEST_F(ImageCatalogTest, DrawingsMadeBeforehandAreReadOnlyForTheirOwnBytesAndScale)
{
    const std::string green = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10" fill="#00ff00"/></svg>)";
    // Differs from the other drawing only in the case of two letters. It gives the same pixels but
    // other bytes, and the bytes are what counts.
    const std::string greenAgain = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10" fill="#00FF00"/></svg>)";
    // The span only looks into the string, so the string must outlive it.
    auto bytesOf = [](const std::string& text) { return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()); };
    std::vector<std::uint8_t> red = Image::solidColor(Color::redColor(), { 20, 10 }, 2).pixelRunsData();
    // One point taller than the real drawing. The last case puts the header for 20 by 10 in front
    // of these runs, so the header looks right and the pixels do not fit it.
    std::vector<std::uint8_t> redOfAnotherSize = Image::solidColor(Color::redColor(), { 20, 11 }, 2).pixelRunsData();
    std::filesystem::path predrawn = m_folder / "generated" / ImageCatalog::predrawnFolderName;
    std::filesystem::create_directories(predrawn);

    struct Case {
        const char* what;
        std::string drawing;
        std::string madeFrom; // the bytes the file's name was made from
        double scaleMadeAt;
        std::vector<std::uint8_t> file;
        double scale;
        Color expected;
    } cases[] = {
        { "made from these bytes at this scale", green, green, 2, red, 2, Color::redColor() },
        { "made from other bytes", greenAgain, green, 2, red, 2, Color::greenColor() },
        { "made at another scale", green, green, 3, red, 2, Color::greenColor() },
        { "cut short", green, green, 2, std::vector<std::uint8_t>(red.begin(), red.end() - 3), 2, Color::greenColor() },
        { "of another size than its header", green, green, 2, [&] {
             std::vector<std::uint8_t> lying = redOfAnotherSize;
             std::copy(red.begin(), red.begin() + Image::pixelRunsHeaderSize, lying.begin());
             return lying;
         }(), 2, Color::greenColor() },
    };
    int number = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stem for each case keeps the catalog from answering with the image it kept for the
        // case before.
        std::string stem = "icon_made_" + std::to_string(number++);
        writeDrawing((stem + ".svg").c_str(), c.drawing);
        // The name is built from the stem, the bytes and the scale. A file made from other bytes
        // or at another scale therefore lies under a name the lookup does not ask for.
        std::string name = Image::predrawnName(stem, bytesOf(c.madeFrom), c.scaleMadeAt);
        ASSERT_FALSE(name.empty());
        std::ofstream(predrawn / name, std::ios::binary).write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        Image image = ImageCatalog::named(stem, c.scale);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), Size(20, 10));
        // Size and pixel count are the same whichever source was used, so only the colour tells
        // them apart.
        EXPECT_EQ(image.pixelWidth(), 40);
        EXPECT_EQ(image.pixelColor(39, 19), c.expected);
    }
    EXPECT_NE(Image::predrawnName("icon", bytesOf(green), 2), Image::predrawnName("icon", bytesOf(greenAgain), 2));
    EXPECT_EQ(Image::predrawnName("icon", bytesOf(green), 1.5), "") << "only whole scales are drawn beforehand";
}
