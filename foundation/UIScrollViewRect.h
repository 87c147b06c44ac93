#pragma once

#include "platform/gfx/Geometry.h"

namespace qx {
class ScrollView;
}

// The part of the scroll view's content now in view: the content offset with the bounds' size.
qx::Rect visibleRect(const qx::ScrollView&);
