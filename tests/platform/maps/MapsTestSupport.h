/*
 * A googletest fixture for map code that waits on timers: a test moves time on by calling
 * advance(), which goes through the main run loop rather than the clock object. Clock, run loop,
 * location device and geocoder are process-wide, so they are put back both before and after each
 * test.
 */
#pragma once

#include "platform/maps/Geocoder.h"
#include "platform/maps/LocationDevice.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>

// Every test runs on a virtual clock with the location device and the geocoder as they start.
class MapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_clock = std::make_shared<qx::VirtualClock>(1000);
        qx::Clock::setCurrent(m_clock);
        qx::RunLoop::main().reset();
        qx::RunLoop::main().adoptCurrentThread();
        qx::LocationDevice::shared().reset();
        qx::Geocoder::shared().reset();
    }

    void TearDown() override
    {
        qx::LocationDevice::shared().reset();
        qx::Geocoder::shared().reset();
        qx::RunLoop::main().reset();
        qx::Clock::reset();
    }

    void advance(double seconds) { qx::RunLoop::main().advance(seconds); }
    void runUntilIdle() { qx::RunLoop::main().runUntilIdle(); }

    std::shared_ptr<qx::VirtualClock> m_clock;
};
