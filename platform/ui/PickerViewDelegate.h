#pragma once

#include <optional>
#include <string>

namespace qx {

class PickerView;

// Titles, sizes and the selection of a picker's wheels. Sizes left unanswered (nullopt) are the
// picker's own: the width shared equally, rows 32 points high.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;

    virtual std::string pickerViewTitleForRow(PickerView&, long row, long component) { return {}; }
    virtual std::optional<double> pickerViewWidthForComponent(PickerView&, long component) { return std::nullopt; }
    virtual std::optional<double> pickerViewRowHeightForComponent(PickerView&, long component) { return std::nullopt; }
    virtual void pickerViewDidSelectRow(PickerView&, long row, long component) { }
};

} // namespace qx
