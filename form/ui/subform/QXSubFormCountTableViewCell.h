#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class QXSummaryModel;
namespace qx {
class Label;
class View;
}

// One row of the summary overlay: the column caption with the kind of result, a vertical rule and
// the result.
class QXSubFormCountTableViewCell : public qx::TableViewCell {
public:
    QXSubFormCountTableViewCell(qx::TableViewCellStyle, std::string reuseIdentifier);

    std::string className() const override { return "QXSubFormCountTableViewCell"; }

    void refreshWithModel(const QXSummaryModel&);

    const std::shared_ptr<qx::Label>& captionLabel() const { return m_captionLabel; }
    const std::shared_ptr<qx::Label>& valueLabel() const { return m_valueLabel; }
    const std::shared_ptr<qx::View>& line() const { return m_line; }

private:
    std::shared_ptr<qx::Label> m_captionLabel;
    std::shared_ptr<qx::Label> m_valueLabel;
    std::shared_ptr<qx::View> m_line;
};
