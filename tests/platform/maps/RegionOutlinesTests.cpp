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
    ASSERT_FALSE(outlines.isEmpty()) << "the build makes ChinaOutlines.json";
    EXPECT_GE(outlines.provinces().size(), 34u);
    EXPECT_GE(outlines.cities().size(), 300u);
    struct Case {
        const char* name;
        LocationCoordinate2D coordinate;
        const char* city;
        const char* province;
    } cases[] = {
        { "the demonstration office in Xuhui", { 31.18821, 121.437523 }, "上海", "上海" },
        { "Tian'anmen", { 39.9087, 116.3975 }, "北京", "北京" },
        { "the West Lake", { 30.2592, 120.1480 }, "杭州", "浙江" },
        { "Shenzhen's civic centre", { 22.5431, 114.0579 }, "深圳", "广东" },
        { "the East China Sea", { 29.0, 125.5 }, nullptr, nullptr },
        { "Sydney", { -33.86, 151.2 }, nullptr, nullptr },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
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
    baidu->setCenterCoordinate(CoordinateTransform::wgs84ToBd09(office));
    baidu->setZoomLevel(16);
    auto amap = std::make_shared<MAMapView>(Rect { 0, 0, 320, 300 });
    amap->setCenterCoordinate(CoordinateTransform::wgs84ToGcj02(office));
    amap->setZoomLevel(16);
    EXPECT_EQ(baidu->regionCaption(), "上海 · 上海");
    EXPECT_EQ(amap->regionCaption(), "上海 · 上海");
    amap->setZoomLevel(5);
    amap->setCenterCoordinate({ 32, 118 });

    // Land where China's provinces are, sea off the coast.
    Image image = Renderer::imageOfView(*amap, 1);
    auto colorAt = [&](const LocationCoordinate2D& gps) {
        Point point = amap->pointForCoordinate(CoordinateTransform::wgs84ToGcj02(gps));
        return image.pixelColor(static_cast<int>(point.x), static_cast<int>(point.y));
    };
    Color land = colorAt({ 34.2, 113.2 });
    Color sea = colorAt({ 30.0, 123.5 });
    EXPECT_GT(land.red, land.blue);
    EXPECT_GT(sea.blue, sea.red);
}

TEST_F(RegionOutlinesTest, ABadOrOversizedFileIsRefusedAndChangesNothing)
{
    const std::string good = R"({"provinces": [{"name": "甲", "center": [30.5, 120.5], "rings": [[30, 120, 30, 121, 31, 121, 31, 120]]}], "cities": []})";
    struct Case {
        const char* name;
        std::string contents;
        const char* error;
    } cases[] = {
        { "not JSON", "{", "" },
        { "no lists", R"({"provinces": 1, "cities": []})", "must be lists" },
        { "odd ring", R"({"provinces": [{"name": "甲", "center": [30, 120], "rings": [[30, 120, 30, 121, 31]]}], "cities": []})", "no list of latitude and longitude" },
        { "bad position", R"({"provinces": [{"name": "甲", "center": [30, 120], "rings": [[30, 120, 95, 121, 31, 121]]}], "cities": []})", "invalid position" },
        { "no name", R"({"provinces": [{"center": [30, 120], "rings": []}], "cities": []})", "needs a name" },
    };
    RegionOutlines outlines;
    ASSERT_TRUE(outlines.load(writeFile("good.json", good)));
    ASSERT_EQ(outlines.provinces().size(), 1u);
    EXPECT_TRUE(outlines.provinces()[0].contains({ 30.5, 120.5 }));
    EXPECT_FALSE(outlines.provinces()[0].contains({ 31.5, 120.5 }));
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(outlines.load(writeFile("bad.json", c.contents), &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(outlines.provinces().size(), 1u);
    }

    auto large = writeFile("large.json", good);
    std::filesystem::resize_file(large, RegionOutlines::maximumFileBytes + 1);
    std::string error;
    EXPECT_FALSE(outlines.load(large, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    std::filesystem::remove(large);
}
