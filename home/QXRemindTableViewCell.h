#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace qx {
class Label;
class View;
}
class QXRemindCellDataModel;

// One reminder as a numbered white card over a green band, grey when read, dark with a red "新"
// when not.
class QXRemindTableViewCell : public qx::TableViewCell {
public:
    QXRemindTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXRemindTableViewCell() override;

    std::string className() const override { return "QXRemindTableViewCell"; }

    void refreshUIWithOrderIndex(long orderIndex, const QXRemindCellDataModel&);

    std::shared_ptr<qx::View> customContentView();
    std::shared_ptr<qx::Label> orderIndexLabel();
    std::shared_ptr<qx::Label> contentLabel();
    std::shared_ptr<qx::Label> unReadMarkLabel();

private:
    std::shared_ptr<qx::View> m_customContentView;
    std::shared_ptr<qx::Label> m_orderIndexLabel;
    std::shared_ptr<qx::Label> m_contentLabel;
    std::shared_ptr<qx::Label> m_unReadMarkLabel;
};
