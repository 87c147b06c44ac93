#pragma once

#include "platform/base/Value.h"

namespace qx {

// Orders two non-null stored values of one attribute as the store's SQL does: numbers by value,
// texts and bytes by their bytes. Gives a negative number, zero or a positive number.
int compareStoredValues(const Value&, const Value&);

} // namespace qx
