/*
 * The request for a driving route, given by its two end nodes.
 */
#pragma once

#include "platform/maps/BMKPlanNode.h"

struct BMKDrivingRoutePlanOption {
    BMKPlanNode from;
    BMKPlanNode to;
};
