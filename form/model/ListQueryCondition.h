#pragma once

#include "platform/base/Value.h"

#include <string>

// One condition of a list query, as every list request of the system sends it: what it tests (a
// template field's id, or a fixed subject such as "title", "creator", "createTime" or "status"), the
// value or the start of a range, and the end of a range (empty for a single value). On the wire it
// is a dictionary of exactly these three texts.
struct ListQueryCondition {
    std::string id;
    std::string value1;
    std::string value2;

    qx::Value dictionary() const
    {
        return qx::Value::dictionary({ { "id", id }, { "value1", value1 }, { "value2", value2 } });
    }
};
