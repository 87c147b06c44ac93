#pragma once

#include "platform/base/Value.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace qx {
class ImageView;
class Label;
}

// A position of the position list: the position icon and the unit and position names.
class QXPositionTableViewCell : public qx::TableViewCell {
public:
    QXPositionTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXPositionTableViewCell() override;

    std::string className() const override { return "QXPositionTableViewCell"; }

    void refreshWithDic(const qx::Value& position);
    std::shared_ptr<qx::ImageView> customImageView();
    std::shared_ptr<qx::Label> titleLabel();

private:
    std::shared_ptr<qx::ImageView> m_customImageView;
    std::shared_ptr<qx::Label> m_titleLabel;
};
