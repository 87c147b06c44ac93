#pragma once

#include "platform/gfx/Geometry.h"

namespace qx {
class View;
}

// Reading and moving a view's frame by single values. Every value is in points and refers to the
// frame in the superview; each setter changes only what it names and keeps the rest of the frame.

double x(const qx::View&);
void setX(qx::View&, double);
double y(const qx::View&);
void setY(qx::View&, double);
qx::Point origin(const qx::View&);
void setOrigin(qx::View&, qx::Point);
double width(const qx::View&);
void setWidth(qx::View&, double);
double height(const qx::View&);
void setHeight(qx::View&, double);
qx::Size size(const qx::View&);
void setSize(qx::View&, qx::Size);

// The bottom edge; setting it moves the view so that its bottom lands there.
double bottom(const qx::View&);
void setBottom(qx::View&, double);
// The right edge; setting it moves the view so that its right edge lands there.
double tail(const qx::View&);
void setTail(qx::View&, double);
// The middle; setting it moves the view so that its middle lands there.
double middleX(const qx::View&);
void setMiddleX(qx::View&, double);
double middleY(const qx::View&);
void setMiddleY(qx::View&, double);
