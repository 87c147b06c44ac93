/*
 * Drives location managers from the shared simulated device and checks what their delegates hear.
 * A test sets a permission, position, failure or track on the device; the managers pass it on when
 * runUntilIdle() or advance() turns the loop, so expectations on callbacks follow such a call.
 * Permission, position and failure live in the device and outlast a single manager, so tests that
 * go through several cases reset it in between. The rest covers text that feeds the device: track
 * files, environment variables and a settings string.
 */
#include "MapsTestSupport.h"

#include "platform/maps/LocationManager.h"
#include "platform/maps/LocationManagerDelegate.h"
#include "platform/maps/MapGeometry.h"
#include "platform/maps/MapsDevelopmentEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

using namespace qx;

namespace {

const LocationCoordinate2D start { 31.2304, 121.4737 };

class RecordingDelegate : public LocationManagerDelegate {
public:
    void didUpdateLocations(LocationManager&, const std::vector<Location>& locations) override
    {
        // One callback may carry several locations. Appending them singly makes the size count
        // fixes, not callbacks.
        fixes.insert(fixes.end(), locations.begin(), locations.end());
    }
    void didFailWithError(LocationManager&, const LocationError& error) override { errors.push_back(error); }
    void didChangeAuthorizationStatus(LocationManager&, AuthorizationStatus status) override { statuses.push_back(status); }

    std::vector<Location> fixes;
    std::vector<LocationError> errors;
    std::vector<AuthorizationStatus> statuses;
};

// Each test gets a manager that already has its recording delegate but is not updating yet, so the
// test can prepare the device before it starts.
class LocationTest : public MapsTest {
protected:
    void SetUp() override
    {
        MapsTest::SetUp();
        m_manager = LocationManager::create();
        m_delegate = std::make_shared<RecordingDelegate>();
        m_manager->setDelegate(m_delegate);
    }

    LocationDevice& device() { return LocationDevice::shared(); }

    std::shared_ptr<LocationManager> m_manager;
    std::shared_ptr<RecordingDelegate> m_delegate;
};

} // namespace

TEST_F(LocationTest, PermissionDecidesBetweenFixesAndFailure)
{
    struct Case {
        const char* name;
        bool servicesOn;
        AuthorizationStatus status;
        bool getsFix;
    } cases[] = {
        { "always", true, AuthorizationStatus::AuthorizedAlways, true },
        { "when in use", true, AuthorizationStatus::AuthorizedWhenInUse, true },
        { "denied", true, AuthorizationStatus::Denied, false },
        { "restricted", true, AuthorizationStatus::Restricted, false },
        { "services off", false, AuthorizationStatus::AuthorizedAlways, false },
    };
    for (auto& test : cases) {
        // The device is shared by the rows, so without this the refusal of one would carry over
        // into the next.
        device().reset();
        device().setLocationServicesEnabled(test.servicesOn);
        device().setAuthorizationStatus(test.status);
        device().setCoordinate(start);
        // A fresh manager and delegate per row start the counts at zero. The fixture's own manager
        // is not started in this test and hears nothing that is counted here.
        auto manager = LocationManager::create();
        auto delegate = std::make_shared<RecordingDelegate>();
        manager->setDelegate(delegate);
        manager->startUpdatingLocation();
        EXPECT_TRUE(delegate->fixes.empty() && delegate->errors.empty()) << test.name << ": callbacks never come inside the call";
        runUntilIdle();
        EXPECT_EQ(delegate->fixes.size(), test.getsFix ? 1u : 0u) << test.name;
        // A refusal is reported exactly once, and in place of a fix. The last row has full
        // permission, so the services switch alone must be enough to block.
        ASSERT_EQ(delegate->errors.size(), test.getsFix ? 0u : 1u) << test.name;
        if (!test.getsFix) {
            EXPECT_EQ(delegate->errors[0].code, LocationError::Code::Denied) << test.name;
        }
        EXPECT_EQ(LocationManager::locationServicesEnabled(), test.servicesOn);
    }
}

TEST_F(LocationTest, FirstStartAsksOnceAndTheAnswerDecides)
{
    device().setCoordinate(start);
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::NotDetermined);
    // Starting without a decision makes the manager ask by itself. The simulated person answers
    // with permission while in use, so one turn of the loop brings both the new status and the
    // first fix.
    m_manager->startUpdatingLocation();
    runUntilIdle();
    EXPECT_EQ(device().authorizationRequestCount(), 1);
    EXPECT_EQ(m_delegate->statuses, std::vector<AuthorizationStatus> { AuthorizationStatus::AuthorizedWhenInUse });
    ASSERT_EQ(m_delegate->fixes.size(), 1u);
    EXPECT_EQ(m_delegate->fixes[0].coordinate, start);
    // Fixes carry the time of the test clock, which stands at 1000 until advance() moves it.
    EXPECT_EQ(m_delegate->fixes[0].timestamp, 1000);

    // Once answered the person is not asked again; a later refusal stops the fixes.
    m_manager->requestWhenInUseAuthorization();
    device().setAuthorizationStatus(AuthorizationStatus::Denied);
    runUntilIdle();
    EXPECT_EQ(device().authorizationRequestCount(), 1);
    // The move comes after the refusal. It gives no fix and no second error: the one error below
    // belongs to the change of permission.
    device().setCoordinate(MapGeometry::coordinateAtDistance(start, 100, 0));
    runUntilIdle();
    EXPECT_EQ(m_delegate->fixes.size(), 1u);
    ASSERT_EQ(m_delegate->errors.size(), 1u);
    EXPECT_EQ(m_delegate->errors[0].code, LocationError::Code::Denied);
}

TEST_F(LocationTest, DistanceFilterStopAndFailures)
{
    device().setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
    // With a filter of 10 m the start passes, 4 and 8 are held back, 12 passes, and 30 passes as
    // 18 m beyond the last. Measured from the last position seen, the steps of 4 m would all be
    // dropped and just two fixes would arrive.
    m_manager->setDistanceFilter(10);
    m_manager->startUpdatingLocation();
    device().setCoordinate(start);
    runUntilIdle();
    // Each move is measured from the last fix passed on, not from the last one seen.
    for (double meters : { 4.0, 8.0, 12.0, 30.0 }) {
        // Every position is laid out from the start and not from the one before, so the numbers
        // are total distances.
        device().setCoordinate(MapGeometry::coordinateAtDistance(start, meters, 90));
        runUntilIdle();
    }
    ASSERT_EQ(m_delegate->fixes.size(), 3u);
    EXPECT_NEAR(m_delegate->fixes[1].distanceFromLocation(m_delegate->fixes[0]), 12, 0.01);
    EXPECT_NEAR(m_delegate->fixes[2].distanceFromLocation(m_delegate->fixes[0]), 30, 0.01);
    // The manager's own location is the last fix it passed on.
    EXPECT_EQ(m_manager->location(), m_delegate->fixes.back());

    device().failWithError({ LocationError::Code::LocationUnknown, "no fix" });
    runUntilIdle();
    ASSERT_EQ(m_delegate->errors.size(), 1u);
    EXPECT_EQ(m_delegate->errors[0].message, "no fix");

    m_manager->stopUpdatingLocation();
    // 500 m is far beyond the filter, so nothing but the stop can hold this move back. The failure
    // after it must stay silent too.
    device().setCoordinate(MapGeometry::coordinateAtDistance(start, 500, 90));
    device().failWithError({});
    runUntilIdle();
    EXPECT_EQ(m_delegate->fixes.size(), 3u);
    EXPECT_EQ(m_delegate->errors.size(), 1u);
}

TEST_F(LocationTest, TrackPlaysOnTheClock)
{
    device().setAuthorizationStatus(AuthorizationStatus::AuthorizedAlways);
    m_manager->startUpdatingLocation();
    std::string error;
    // A line holds latitude and longitude, then optionally the accuracy and the seconds to wait
    // before this point. Comments, blank lines and spaces around numbers are skipped. The first
    // point arrives after 1 s, the second 5 s later at 6 s, the third 2.5 s after that at 8.5 s.
    auto track = LocationDevice::parseTrack("# lunch walk\n31.2304,121.4737\n\n 31.2310 , 121.4740 ,20, 5\n31.2320,121.4750,10,2.5\n", &error);
    ASSERT_TRUE(track) << error;
    ASSERT_EQ(track->size(), 3u);
    EXPECT_EQ((*track)[1].horizontalAccuracy, 20);
    device().playTrack(*track);
    advance(1);
    EXPECT_EQ(m_delegate->fixes.size(), 1u);
    // Stops at 5.9 s, just short of the second point. The next 0.1 s brings it, stamped 1000 + 6.
    advance(4.9);
    EXPECT_EQ(m_delegate->fixes.size(), 1u);
    advance(0.1);
    ASSERT_EQ(m_delegate->fixes.size(), 2u);
    EXPECT_EQ(m_delegate->fixes[1].timestamp, 1006);
    EXPECT_EQ(m_delegate->fixes[1].horizontalAccuracy, 20);
    advance(2.5);
    EXPECT_EQ(m_delegate->fixes.size(), 3u);
    // Playing ends with the last point, with no further step of the clock.
    EXPECT_FALSE(device().isPlayingTrack());
}

TEST(LocationTrackTest, BadLinesAreNamed)
{
    // Lines count from 1, and in the first row the good line is counted as well. The other rows
    // are a missing longitude, a latitude beyond 90, a negative wait, a fifth field and letters
    // after a number.
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        { "31.2,121.4\nabc,121\n", "line 2" },
        { "31.2\n", "line 1" },
        { "91,121\n", "line 1" },
        { "31,121,5,-1\n", "line 1" },
        { "31,121,5,1,9\n", "line 1" },
        { "31,121x\n", "line 1" },
    };
    for (auto& test : cases) {
        std::string error;
        EXPECT_FALSE(LocationDevice::parseTrack(test.text, &error)) << test.text;
        EXPECT_NE(error.find(test.line), std::string::npos) << error;
    }
    std::string error;
    // A file that cannot be opened is an error of its own and not an empty track.
    EXPECT_FALSE(LocationDevice::loadTrack("/nonexistent/track.txt", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST_F(LocationTest, DevelopmentRunFeedsTrackAndGazetteerFromTheEnvironment)
{
    auto folder = std::filesystem::temp_directory_path() / ("qx-maps-env-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    // The wait of 0 makes the point due at once, so a short step of the clock is enough below.
    std::ofstream(folder / "track.txt") << "30.28,120.13,5,0\n";
    std::ofstream(folder / "places.json") << "[{\"name\":\"公司\",\"city\":\"杭州市\",\"latitude\":30.28,\"longitude\":120.13}]";
    ::setenv(MapsDevelopmentEnvironment::trackVariable, (folder / "track.txt").c_str(), 1);
    ::setenv(MapsDevelopmentEnvironment::gazetteerVariable, (folder / "places.json").c_str(), 1);
    // apply() returns one text per problem, so an empty list means that both files were taken.
    EXPECT_TRUE(MapsDevelopmentEnvironment::apply().empty());
    m_manager->startUpdatingLocation();
    advance(0.1);
    ASSERT_EQ(m_delegate->fixes.size(), 1u);
    EXPECT_EQ(m_delegate->fixes[0].coordinate, (LocationCoordinate2D { 30.28, 120.13 }));
    EXPECT_EQ(Geocoder::shared().places().size(), 1u);

    ::setenv(MapsDevelopmentEnvironment::trackVariable, (folder / "missing.txt").c_str(), 1);
    ::unsetenv(MapsDevelopmentEnvironment::gazetteerVariable);
    // An unset variable is no problem; the missing track is the only one. Its text begins with the
    // variable's name, which tells a developer what to correct.
    auto problems = MapsDevelopmentEnvironment::apply();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].starts_with(MapsDevelopmentEnvironment::trackVariable));
    ::unsetenv(MapsDevelopmentEnvironment::trackVariable);
    std::filesystem::remove_all(folder);
}

TEST_F(LocationTest, SettingsTextPlacesTheDeviceOrMakesItFail)
{
    // Accepted are a pair within 90 and 180 degrees and the lower-case word "fail". Half a pair, a
    // wrong separator, values out of range, other text and nothing at all are refused.
    struct Case {
        const char* setting;
        bool accepted;
    } cases[] = {
        { "31.2317,121.4695", true },
        { "-33.86,151.2", true },
        { "fail", true },
        { "31.2317", false },
        { "31.2317,", false },
        { "91,121", false },
        { "31.2,181", false },
        { "31.2;121.4", false },
        { "abc,def", false },
        { "", false },
        { "FAIL", false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.setting);
        device().reset();
        std::string error;
        EXPECT_EQ(device().applySetting(c.setting, &error), c.accepted);
        // The error text is filled exactly when the setting is refused, so either the result or
        // the text can be tested.
        EXPECT_EQ(error.empty(), c.accepted);
        // What the setting tells the managers is told now, while none of them updates.
        runUntilIdle();
        if (!c.accepted) {
            EXPECT_FALSE(device().currentLocation());
            EXPECT_EQ(device().authorizationStatus(), AuthorizationStatus::NotDetermined) << "a bad setting changes nothing";
        }
    }

    // A position grants the permission that nobody was asked for, and managers hear the fix.
    device().reset();
    ASSERT_TRUE(device().applySetting("31.2317,121.4695"));
    m_manager->startUpdatingLocation();
    runUntilIdle();
    EXPECT_EQ(device().authorizationStatus(), AuthorizationStatus::AuthorizedWhenInUse);
    ASSERT_EQ(m_delegate->fixes.size(), 1u);
    EXPECT_EQ(m_delegate->fixes[0].coordinate, (LocationCoordinate2D { 31.2317, 121.4695 }));

    // A failing device tells the running manager and every manager that starts later, until a new
    // position comes.
    ASSERT_TRUE(device().applySetting("fail"));
    runUntilIdle();
    EXPECT_EQ(m_delegate->errors.size(), 1u);
    EXPECT_FALSE(device().currentLocation());
    // This manager did not exist when the device began to fail. It hears of the failure when it
    // starts because the device keeps that state, not because a message was waiting.
    auto later = LocationManager::create();
    auto laterDelegate = std::make_shared<RecordingDelegate>();
    later->setDelegate(laterDelegate);
    later->startUpdatingLocation();
    runUntilIdle();
    EXPECT_TRUE(laterDelegate->fixes.empty());
    EXPECT_EQ(laterDelegate->errors.size(), 1u);
    ASSERT_TRUE(device().applySetting("31.2283,121.4703"));
    runUntilIdle();
    // The new position ends the failure for both managers without a restart: it is the first fix
    // for the later one and the second for the earlier.
    EXPECT_EQ(laterDelegate->fixes.size(), 1u);
    EXPECT_EQ(m_delegate->fixes.size(), 2u);
}
