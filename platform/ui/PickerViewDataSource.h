/*
 * Tells a picker how many components it has, one by default, and each one's rows.
 */
#pragma once

namespace qx {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;

    virtual long numberOfComponentsInPickerView(PickerView&) { return 1; }
    virtual long pickerViewNumberOfRowsInComponent(PickerView&, long component) = 0;
};

} // namespace qx
