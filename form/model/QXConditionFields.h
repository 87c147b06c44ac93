#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class QXFormFieldCellModel;

// The fields that the advanced query of an instance list offers, prepared once per list and kept by
// the list's processor: each field under its display name, and the names in the order offered.
struct QXConditionFields {
    std::map<std::string, std::shared_ptr<QXFormFieldCellModel>> fields;
    std::vector<std::string> allkeys;

    bool empty() const { return fields.empty() && allkeys.empty(); }
};
