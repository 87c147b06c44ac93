/*
 * Pairs a position with a title; BMKRouteSearch brace-initialises it in this member order.
 */
#pragma once

#include "platform/maps/LocationCoordinate2D.h"

#include <string>

struct BMKRouteNode {
    qx::LocationCoordinate2D location;
    std::string title;
};
