/*
 * Checks region outlines at three levels. The shared instance, holding the real data, must say
 * which district, city and province contain a position. The two map views must turn such answers
 * into a caption, and one of them into land and sea colours. A separate instance then loads small
 * files written to the temporary directory, so a refused load cannot disturb the shared data.
 */
#include "MapViewTestSupport.h"

#include "platform/gfx/Image.h"
#include "platform/maps/BMKMapView.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/MAMapView.h"
#include "platform/maps/RegionOutlines.h"
#include "platform/ui/Renderer.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

using namespace qx;

namespace {

class RegionOutlinesTest : public MapViewTest { };

// The process id in the name keeps test processes that run at once from overwriting each other's
// files; within one process the same name is truncated and written again. The unnamed stream is
// destroyed at the end of its statement, which flushes and closes the file before a caller loads
// it.
std::filesystem::path writeFile(const std::string& name, const std::string& contents)
{
    auto path = std::filesystem::temp_directory_path() / ("qx-outlines-" + std::to_string(::getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

} // namespace

TEST_F(RegionOutlinesTest, TheBaseMapNamesTheCityAndProvinceOfAPosition)
{
    auto& outlines = RegionOutlines::shared();
    ASSERT_FALSE(outlines.isEmpty()) << "the build makes ChinaOutlines.txt";
    // Lower bounds rather than exact counts, so the data can gain regions without breaking the
    // test.
    EXPECT_GE(outlines.provinces().size(), 34u);
    EXPECT_GE(outlines.cities().size(), 300u);
    struct Case {
        const char* name;
        LocationCoordinate2D coordinate;
        const char* city;
        const char* province;
        // The data has districts for the municipalities and Hong Kong and Macao only.
        const char* district;
    } cases[] = {
        { "the demonstration office in Xuhui", { 31.18821, 121.437523 }, "上海", "上海", "徐汇区" },
        { "Lujiazui", { 31.2397, 121.4998 }, "上海", "上海", "浦东新区" },
        { "Tian'anmen", { 39.9087, 116.3975 }, "北京", "北京", "东城区" },
        { "the West Lake", { 30.2592, 120.1480 }, "杭州", "浙江", nullptr },
        { "Shenzhen's civic centre", { 22.5431, 114.0579 }, "深圳", "广东", nullptr },
        { "the East China Sea", { 30.0, 123.5 }, nullptr, nullptr, nullptr },
        { "Sydney", { -33.86, 151.2 }, nullptr, nullptr, nullptr },
    };
    EXPECT_GE(outlines.districts().size(), 100u);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* district = outlines.districtAt(c.coordinate);
        // A null result and an expected nullptr both become an empty string, so one comparison
        // covers "no region here" as well as a wrong name, and no null pointer reaches
        // std::string.
        EXPECT_EQ(district ? district->name : std::string(), c.district ? c.district : "");
        auto* city = outlines.cityAt(c.coordinate);
        auto* province = outlines.provinceAt(c.coordinate);
        EXPECT_EQ(city ? city->name : std::string(), c.city ? c.city : "");
        EXPECT_EQ(province ? province->name : std::string(), c.province ? c.province : "");
    }
}

TEST_F(RegionOutlinesTest, EachKitDrawsTheOutlinesInItsDatum)
{
    LocationCoordinate2D office { 31.18821, 121.437523 };
    auto baidu = std::make_shared<BMKMapView>(Rect { 0, 0, 320, 300 });
    // The same spot has different numbers in BD-09 and GCJ-02, so each map view gets the office
    // converted to its own datum. Raw WGS-84 numbers would put the centre hundreds of metres away.
    baidu->setCenterCoordinate(CoordinateTransform::wgs84ToBd09(office));
    baidu->setZoomLevel(16);
    auto amap = std::make_shared<MAMapView>(Rect { 0, 0, 320, 300 });
    amap->setCenterCoordinate(CoordinateTransform::wgs84ToGcj02(office));
    amap->setZoomLevel(16);
    // The caption names the district where the data has one, and a municipality once.
    EXPECT_EQ(baidu->regionCaption(), "徐汇区 · 上海");
    EXPECT_EQ(amap->regionCaption(), "徐汇区 · 上海");
    auto hangzhou = std::make_shared<MAMapView>(Rect { 0, 0, 320, 300 });
    hangzhou->setCenterCoordinate(CoordinateTransform::wgs84ToGcj02({ 30.2592, 120.1480 }));
    hangzhou->setZoomLevel(16);
    EXPECT_EQ(hangzhou->regionCaption(), "杭州 · 浙江");
    // The points sampled below lie 4.8 degrees west and 5.5 degrees east of longitude 118, so the
    // view has to span more than 11 degrees. At level 16 both would fall far outside the picture.
    // Zoom and centre must be set before the image is drawn.
    amap->setZoomLevel(5);
    amap->setCenterCoordinate({ 32, 118 });

    // Land where China's provinces are, sea off the coast.
    Image image = Renderer::imageOfView(*amap, 1);
    // The image is drawn at scale 1, so a point in the view is also a pixel position and needs no
    // scaling.
    auto colorAt = [&](const LocationCoordinate2D& gps) {
        Point point = amap->pointForCoordinate(CoordinateTransform::wgs84ToGcj02(gps));
        return image.pixelColor(static_cast<int>(point.x), static_cast<int>(point.y));
    };
    Color land = colorAt({ 34.2, 113.2 });
    Color sea = colorAt({ 30.0, 123.5 });
    // Only the balance of red and blue is compared, so the map's exact colours may change.
    EXPECT_GT(land.red, land.blue);
    EXPECT_GT(sea.blue, sea.red);
}

TEST_F(RegionOutlinesTest, ABadOrOversizedFileIsRefusedAndChangesNothing)
{
    // One province whose ring is the square from 30 to 31 north and 120 to 121 east, latitude
    // first. The ring lists four corners without repeating the first. So 30.5, 120.5 is inside and
    // 31.5, 120.5 is north of it.
    const std::string good = "qx-outlines 1\nP 甲 30.5 120.5\nR 30 120 30 121 31 121 31 120\n";
    struct Case {
        const char* name;
        std::string contents;
        // A fragment the message must contain. The odd ring has five numbers, so its last latitude
        // lacks a longitude; the bad position has latitude 95, beyond the limit of 90.
        const char* error;
    } cases[] = {
        { "no header", "P 甲 30.5 120.5\n", "line 1: the file does not start" },
        { "unknown record", "qx-outlines 1\nX 甲\n", "line 2: unknown record" },
        { "a ring first", "qx-outlines 1\nR 30 120 30 121 31 121\n", "a ring before any region" },
        { "odd ring", "qx-outlines 1\nP 甲 30 120\nR 30 120 30 121 31\n", "line 3: a ring needs at least three" },
        { "bad position", "qx-outlines 1\nC 甲 30 120\nR 30 120 95 121 31 121\n", "invalid position" },
        { "no name", "qx-outlines 1\nP 30 120\n", "needs a name" },
        { "empty", "", "empty" },
    };
    RegionOutlines outlines;
    ASSERT_TRUE(outlines.load(writeFile("good.txt", good)));
    ASSERT_EQ(outlines.provinces().size(), 1u);
    EXPECT_TRUE(outlines.provinces()[0].contains({ 30.5, 120.5 }));
    EXPECT_FALSE(outlines.provinces()[0].contains({ 31.5, 120.5 }));
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(outlines.load(writeFile("bad.txt", c.contents), &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The same instance takes every bad file in turn, so the province from the good file must
        // survive each refusal.
        EXPECT_EQ(outlines.provinces().size(), 1u);
    }

    auto large = writeFile("large.txt", good);
    // Growing the file pads it with zero bytes after the valid text, to one byte over the limit.
    // The message is checked too, because the padding alone might be refused for another reason.
    std::filesystem::resize_file(large, RegionOutlines::maximumFileBytes + 1);
    std::string error;
    EXPECT_FALSE(outlines.load(large, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    std::filesystem::remove(large);
}
