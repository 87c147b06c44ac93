/*
 * Checks the shared geocoder in its directions of use: text to a place, a position to an address,
 * a search around a position, and the loading of its gazetteer from JSON. The expected names and
 * addresses come from the built-in places, so the first tests need that list in place when they
 * start. The last test replaces the list in the shared object, which is why it counts the built-in
 * entries before it loads anything.
 */
#include "MapsTestSupport.h"

#include "platform/maps/MapGeometry.h"

#include <filesystem>
#include <fstream>

using namespace qx;

using GeocoderTest = MapsTest;

TEST_F(GeocoderTest, GeocodeFindsPlacesByAddressWithinTheCity)
{
    auto& geocoder = Geocoder::shared();
    struct Case {
        const char* city;
        const char* address;
        // Null means that nothing may be found. The rows show that the city matches with or
        // without its suffix, that an empty city does not restrict the search, and that a full
        // address, a street with its number or the start of a name will do. A right street in the
        // wrong city, and an empty address, find nothing.
        const char* expected;
    } cases[] = {
        { "上海市", "人民大道201号", "上海博物馆" },
        { "", "上海市黄浦区南京东路街道福州路343号", "杏花楼" },
        { "上海", "福州路343号", "杏花楼" },
        { "", "王府井", "王府井百货大楼" },
        { "北京市", "福州路343号", nullptr },
        { "上海市", "", nullptr },
        { "上海市", "无此路", nullptr },
    };
    for (auto& test : cases) {
        auto place = geocoder.geocode(test.city, test.address);
        if (test.expected) {
            // Ends the test when nothing was found, because the next line reads through the
            // result.
            ASSERT_TRUE(place) << test.address;
            EXPECT_EQ(place->name, test.expected) << test.address;
        } else {
            EXPECT_FALSE(place) << test.city << " " << test.address;
        }
    }
}

TEST_F(GeocoderTest, ReverseGeocodeTakesTheNearestPlace)
{
    auto& geocoder = Geocoder::shared();
    // Twenty metres due south of the museum, so the position asked about and the place's own
    // differ.
    LocationCoordinate2D nearMuseum = MapGeometry::coordinateAtDistance({ 31.2283, 121.4703 }, 20, 180);
    auto answer = geocoder.reverseGeocode(nearMuseum);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->addressComponent.name, "上海博物馆");
    EXPECT_EQ(answer->addressComponent.district, "黄浦区");
    EXPECT_EQ(answer->formattedAddress, "上海市黄浦区南京东路街道人民大道201号");
    // The answer keeps the position that was asked about and does not snap to the place.
    EXPECT_EQ(answer->coordinate, nearMuseum);

    EXPECT_FALSE(geocoder.reverseGeocode({ 0, 0 })) << "nothing is known far from every place";
}

TEST_F(GeocoderTest, ReverseGeocodeFarFromAPlaceNamesOnlyItsStreet)
{
    // A position a few hundred metres away stands near the street, not at the place: the answer
    // must not give the place's own name and house number (an attendance outside its fence would
    // read as the office).
    struct Case {
        const char* name;
        double metres;
        const char* address;
        const char* placeName;
    } cases[] = {
        { "at the place", 20, "上海市黄浦区南京东路街道人民大道201号", "上海博物馆" },
        { "at the limit", 99, "上海市黄浦区南京东路街道人民大道201号", "上海博物馆" },
        { "beyond it", 160, "上海市黄浦区南京东路街道人民大道附近", "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = Geocoder::shared().reverseGeocode(MapGeometry::coordinateAtDistance({ 31.2283, 121.4703 }, c.metres, 180));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->formattedAddress, c.address);
        EXPECT_EQ(answer->addressComponent.name, c.placeName);
        EXPECT_EQ(answer->addressComponent.district, "黄浦区");
    }
}

TEST_F(GeocoderTest, PlacesAroundAreFilteredAndNearestFirst)
{
    auto& geocoder = Geocoder::shared();
    LocationCoordinate2D square { 31.2317, 121.4695 };
    auto all = geocoder.placesAround(square, 1000);
    ASSERT_GE(all.size(), 5u);
    EXPECT_EQ(all[0].place.name, "人民广场");
    // The loop starts at the second hit, yet the first is bounded too, since it may not be farther
    // than the second.
    for (size_t index = 1; index < all.size(); ++index) {
        EXPECT_LE(all[index - 1].distance, all[index].distance);
        EXPECT_LE(all[index].distance, 1000);
    }
    EXPECT_EQ(geocoder.placesAround(square, 1000, "杏花").size(), 1u);
    // The bar separates alternatives, and a type matches by its leading part. The empty keyword
    // filters nothing, so the shorter list is due to the types.
    auto shops = geocoder.placesAround(square, 1000, "", "餐饮服务|购物服务");
    ASSERT_FALSE(shops.empty());
    EXPECT_LT(shops.size(), all.size());
    for (auto& hit : shops)
        EXPECT_TRUE(hit.place.types.starts_with("餐饮服务") || hit.place.types.starts_with("购物服务")) << hit.place.name;
    // The keyword that found one place within 1000 m finds none within 10 m, so the radius counts
    // together with the keyword.
    EXPECT_TRUE(geocoder.placesAround(square, 10, "杏花").empty());
}

TEST_F(GeocoderTest, GazetteerLoadsFromJSONAndRejectsBadFiles)
{
    auto& geocoder = Geocoder::shared();
    auto folder = std::filesystem::temp_directory_path() / ("qx-maps-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    auto write = [&](const char* name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path goes to the loader.
        std::ofstream(folder / name) << text;
        return folder / name;
    };
    size_t builtIn = geocoder.places().size();
    std::string error;
    EXPECT_FALSE(geocoder.loadPlaces(write("bad.json", "{\"name\":1}"), &error));
    // Here the latitude is a string and the longitude is absent. The error names the entry by its
    // index counted from 0.
    EXPECT_FALSE(geocoder.loadPlaces(write("nocoordinate.json", "[{\"name\":\"甲\",\"latitude\":\"31\"}]"), &error));
    EXPECT_NE(error.find("entry 0"), std::string::npos) << error;
    EXPECT_FALSE(geocoder.loadPlaces(write("range.json", "[{\"name\":\"甲\",\"latitude\":100,\"longitude\":1}]"), &error));
    EXPECT_EQ(geocoder.places().size(), builtIn) << "a bad file leaves the gazetteer as it was";

    ASSERT_TRUE(geocoder.loadPlaces(write("good.json", "[{\"name\":\"公司\",\"city\":\"杭州市\",\"street\":\"文三路\",\"streetNumber\":\"90号\",\"latitude\":30.28,\"longitude\":120.13}]"), &error)) << error;
    // A good file replaces the built-in places and does not add to them.
    ASSERT_EQ(geocoder.places().size(), 1u);
    EXPECT_EQ(geocoder.geocode("杭州市", "文三路90号")->name, "公司");
    std::filesystem::remove_all(folder);
}
