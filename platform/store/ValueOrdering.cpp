/*
 * Tries texts first, then a text against a number, then whole numbers, and compares as doubles
 * what is left.
 */
#include "platform/store/ValueOrdering.h"

namespace qx {

int compareStoredValues(const Value& a, const Value& b)
{
    if (a.isString() && b.isString()) {
        int order = a.asString().compare(b.asString());
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    // SQL orders numbers before texts.
    if (a.isString() != b.isString())
        return a.isString() ? 1 : -1;
    // Whole numbers stay in int64_t, since as doubles 9007199254740993 and 9007199254740992 would
    // compare equal.
    if ((a.isInteger() || a.isBoolean()) && (b.isInteger() || b.isBoolean())) {
        int64_t x = a.integerValue();
        int64_t y = b.integerValue();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    double x = a.doubleValue();
    double y = b.doubleValue();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace qx
