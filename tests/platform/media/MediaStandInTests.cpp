/*
 * Tests proximity sensing and audio routing through their shared instances. The proximity fixture
 * notes the sensor's state at each change notification, so a test can compare the whole sequence
 * of announcements and not just the final state.
 */
#include "platform/base/NotificationCenter.h"
#include "platform/media/AudioSession.h"
#include "platform/media/ProximitySensor.h"

#include <gtest/gtest.h>

using namespace qx;

namespace {

class ProximitySensorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Reset before observing, so that a change announced by the reset itself is not recorded.
        ProximitySensor::shared().reset();
        m_token = NotificationCenter::defaultCenter().addObserver(ProximitySensor::stateDidChangeNotification,
            [this](const Notification&) { m_states.push_back(ProximitySensor::shared().proximityState()); });
    }
    void TearDown() override
    {
        // The observer's block captures this fixture, so it has to be removed before the fixture
        // is destroyed.
        NotificationCenter::defaultCenter().removeObserver(m_token);
        ProximitySensor::shared().reset();
    }

    NotificationCenter::ObserverToken m_token { 0 };
    std::vector<bool> m_states;
};

TEST_F(ProximitySensorTest, AnnouncesChangesOnlyWhileSensingIsOn)
{
    auto& sensor = ProximitySensor::shared();
    sensor.setObjectNear(true);
    EXPECT_FALSE(sensor.proximityState());
    EXPECT_TRUE(m_states.empty());

    sensor.setProximityMonitoringEnabled(true);
    sensor.setObjectNear(true);
    // Repeating the same state announces nothing: three calls give two entries, true and false.
    sensor.setObjectNear(true);
    sensor.setObjectNear(false);
    EXPECT_EQ(m_states, (std::vector<bool> { true, false }));
}

TEST_F(ProximitySensorTest, SwitchingSensingOffForgetsTheNearObject)
{
    auto& sensor = ProximitySensor::shared();
    sensor.setProximityMonitoringEnabled(true);
    sensor.setObjectNear(true);
    sensor.setProximityMonitoringEnabled(false);
    EXPECT_FALSE(sensor.proximityState());
}

TEST(AudioSessionTest, PlayAndRecordRoutesToTheEarpiece)
{
    auto& session = AudioSession::sharedInstance();
    session.reset();
    EXPECT_EQ(session.currentOutputRoute(), AudioSession::OutputRoute::Speaker);
    session.setCategory(AudioSession::Category::PlayAndRecord);
    EXPECT_EQ(session.currentOutputRoute(), AudioSession::OutputRoute::Receiver);
    // Going back to the speaker shows that the route follows the current category and does not
    // stick at the earpiece.
    session.setCategory(AudioSession::Category::Playback);
    EXPECT_EQ(session.currentOutputRoute(), AudioSession::OutputRoute::Speaker);
    session.reset();
}

} // namespace
