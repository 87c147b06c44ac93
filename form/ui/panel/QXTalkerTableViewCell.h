#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class QXCheckBox;

// A row of the panel's check-box list: one check box with a wrapping title. The row takes the
// taps, so the box itself takes no touches and the row shows no selection highlight.
class QXTalkerTableViewCell : public qx::TableViewCell {
public:
    QXTalkerTableViewCell(qx::TableViewCellStyle, std::string reuseIdentifier);
    ~QXTalkerTableViewCell() override;

    std::string className() const override { return "QXTalkerTableViewCell"; }

    void refreshWithTitle(const std::string& title, double height, bool checkStatus);
    std::shared_ptr<QXCheckBox> checkBox();

private:
    std::shared_ptr<QXCheckBox> m_checkBox;
};
