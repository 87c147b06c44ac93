#pragma once

#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"

// The read-only label field: its value, or its default value in red when it has none. It also
// stands in for any control type that has no cell of its own, so such a field is shown, never
// edited.
class QXFormLabelFieldCell : public QXBaseFormFieldTableViewCell {
public:
    using QXBaseFormFieldTableViewCell::QXBaseFormFieldTableViewCell;

    std::string className() const override { return "QXFormLabelFieldCell"; }

    void refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>&) override;

    // The text a value is shown with: texts and numbers as they print; lists and dictionaries,
    // which a label cannot show, as nothing.
    static std::string displayText(const qx::Value&);
};
