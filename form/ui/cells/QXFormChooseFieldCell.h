#pragma once

#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"

#include <vector>

class QXCheckBox;

// The check-box (8, several choices) and radio (12, one choice) field: one check box per option,
// stacked to the right of the caption. A tap writes the field's value through the field model; a
// disabled field undoes the tap.
class QXFormChooseFieldCell : public QXBaseFormFieldTableViewCell {
public:
    QXFormChooseFieldCell(qx::TableViewCellStyle, std::string reuseIdentifier);
    ~QXFormChooseFieldCell() override;

    std::string className() const override { return "QXFormChooseFieldCell"; }

    void refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>&) override;
    void onCheckValueChange(QXCheckBox&);
    void cleanSubViews();

    const std::vector<std::shared_ptr<QXCheckBox>>& checkBoxArray() const { return m_checkBoxArray; }

private:
    std::vector<std::shared_ptr<QXCheckBox>> m_checkBoxArray;
    size_t m_optionCount { 0 };
};
