/*
 * A driving route as a distance, a duration and its list of steps.
 */
#pragma once

#include "platform/maps/BMKDrivingStep.h"

#include <vector>

struct BMKDrivingRouteLine {
    // Metres and seconds.
    int distance { 0 };
    int duration { 0 };
    std::vector<BMKDrivingStep> steps;
};
