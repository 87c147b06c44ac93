#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class QXFormFieldCellModel;
class QXSubFormCellModel;
class QXSubFormContentView;
namespace qx {
class ImageView;
}

// One line of a list field as a row: its card and, in delete mode, a selection mark at the left.
// Outside delete mode the card takes the taps; in delete mode the row does.
class QXSubFormListTableViewCell : public qx::TableViewCell {
public:
    QXSubFormListTableViewCell(qx::TableViewCellStyle, std::string reuseIdentifier);

    std::string className() const override { return "QXSubFormListTableViewCell"; }

    bool isDeleting() const { return m_isDeleting; }
    void setIsDeleting(bool value) { m_isDeleting = value; }
    void refreshWithSubFormModel(const std::shared_ptr<QXSubFormCellModel>&, const std::shared_ptr<QXFormFieldCellModel>& fatherListFieldModel);
    void setSelected(bool selected, bool animated = false) override;

    const std::shared_ptr<QXSubFormContentView>& card() const { return m_card; }
    const std::shared_ptr<qx::ImageView>& selectedMarkImageView() const { return m_selectedMarkImageView; }

private:
    bool m_isDeleting { false };
    std::shared_ptr<QXSubFormContentView> m_card;
    std::shared_ptr<qx::ImageView> m_selectedMarkImageView;
};
