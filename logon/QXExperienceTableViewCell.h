#pragma once

#include "platform/base/Value.h"
#include "platform/ui/TableViewCell.h"

#include <memory>

namespace qx {
class ImageView;
}
class QXLabel;

// A row of the try-out list: a 50-point picture and the product's or position's name.
class QXExperienceTableViewCell : public qx::TableViewCell {
public:
    QXExperienceTableViewCell(qx::TableViewCellStyle, std::string reuseIdentifier);
    ~QXExperienceTableViewCell() override;

    std::string className() const override { return "QXExperienceTableViewCell"; }

    // A position shows the position picture; a product downloads its picture afresh each time.
    void refreshUIWithData(const qx::Value& data, bool isChoosePosition);

    std::shared_ptr<qx::ImageView> customImageView();
    std::shared_ptr<QXLabel> titleLabel();
    void layoutSubviews() override;

private:
    std::shared_ptr<qx::ImageView> m_customImageView;
    std::shared_ptr<QXLabel> m_titleLabel;
};
