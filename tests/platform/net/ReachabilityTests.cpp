/*
 * These tests set the device status by hand and check what Reachability says of it, both when
 * asked directly and through its change notification. The fixture's observer turns each
 * notification into a pair of monitor and status in m_reports. It reads the status when the
 * notification arrives, not when the status was set, so a test that wants to see two changes apart
 * runs the loop between them.
 */
#include "platform/base/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/RunLoop.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qx;

namespace {

class ReachabilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        Reachability::setDeviceStatus(NetworkStatus::ReachableViaWiFi);
        // Any announcement caused by going back to WiFi is run off before the observer exists, so
        // every test starts with m_reports empty.
        RunLoop::main().runUntilIdle();
        m_observer = NotificationCenter::defaultCenter().addObserver(Reachability::changedNotificationName, [this](const Notification& notification) {
            auto monitor = notification.objectAs<Reachability>();
            EXPECT_EQ(notification.sender, monitor.get());
            m_reports.emplace_back(monitor.get(), monitor->currentReachabilityStatus());
        });
    }
    void TearDown() override
    {
        // The observer goes first: its block holds this, and the return to WiFi below is not meant
        // to be recorded.
        NotificationCenter::defaultCenter().removeObserver(m_observer);
        Reachability::setDeviceStatus(NetworkStatus::ReachableViaWiFi);
        RunLoop::main().reset();
    }

    NotificationCenter::ObserverToken m_observer { 0 };
    // The pointers serve only for comparison; a report can outlive the monitor it names, as it
    // does once a test resets its monitor.
    std::vector<std::pair<Reachability*, NetworkStatus>> m_reports;
};

} // namespace

TEST_F(ReachabilityTest, ClassTestsFollowTheDeviceStatus)
{
    struct Case {
        NetworkStatus status;
        bool wifi;
        bool mobile;
    };
    // The fixture starts on WiFi, so beginning with WWAN and ending with WiFi makes each of the
    // three steps a real change.
    for (auto testCase : { Case { NetworkStatus::ReachableViaWWAN, false, true }, Case { NetworkStatus::NotReachable, false, false },
             Case { NetworkStatus::ReachableViaWiFi, true, false } }) {
        Reachability::setDeviceStatus(testCase.status);
        EXPECT_EQ(Reachability::isInternetReachableViaWiFi(), testCase.wifi);
        EXPECT_EQ(Reachability::isInternetReachableViaWWAN(), testCase.mobile);
        auto monitor = Reachability::reachabilityWithHostName("www.example.com");
        EXPECT_EQ(monitor->currentReachabilityStatus(), testCase.status);
        EXPECT_EQ(monitor->isReachable(), testCase.status != NetworkStatus::NotReachable);
    }
}

TEST_F(ReachabilityTest, RunningMonitorsAnnounceEachChangeLaterOnTheRunLoop)
{
    auto running = Reachability::reachabilityWithHostName("www.example.com");
    auto stopped = Reachability::reachabilityWithHostName("www.example.org");
    ASSERT_TRUE(running->startNotifier());
    // This monitor is started before it is stopped, so its silence shows that stopNotifier() works
    // and not merely that it was never running.
    stopped->startNotifier();
    stopped->stopNotifier();

    Reachability::setDeviceStatus(NetworkStatus::ReachableViaWWAN);
    EXPECT_TRUE(m_reports.empty()) << "a change is announced from the run loop, not from inside the setter";
    RunLoop::main().runUntilIdle();
    Reachability::setDeviceStatus(NetworkStatus::ReachableViaWWAN);
    Reachability::setDeviceStatus(NetworkStatus::NotReachable);
    RunLoop::main().runUntilIdle();

    ASSERT_EQ(m_reports.size(), 2u) << "an unchanged status is no change, and a stopped monitor is silent";
    EXPECT_EQ(m_reports[0].first, running.get());
    EXPECT_EQ(m_reports[0].second, NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(m_reports[1].second, NetworkStatus::NotReachable);

    // Going from NotReachable to WiFi is a real change, so a monitor that was still announcing
    // would bring the count to 3.
    running.reset();
    Reachability::setDeviceStatus(NetworkStatus::ReachableViaWiFi);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_reports.size(), 2u) << "a monitor that is gone announces nothing";
}
