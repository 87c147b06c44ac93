#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class QXFormFieldCellModel;
class QXSubFormCellModel;
namespace qx {
class ImageView;
class Label;
}

// A table row showing one line of a list field: each column's caption and value, one to a text line.
// In selection mode the line moves right to make room for a selection mark and stops taking
// touches, so that a tap picks or unpicks the row.
class QXSubFormListTableViewCell : public qx::TableViewCell {
public:
    static constexpr double markSize = 26;
    static constexpr double selectionShift = 40;

    explicit QXSubFormListTableViewCell(qx::TableViewCellStyle = qx::TableViewCellStyle::Subtitle, std::string reuseIdentifier = {});
    ~QXSubFormListTableViewCell() override;

    std::string className() const override { return "QXSubFormListTableViewCell"; }

    void refreshWithSubFormModel(const std::shared_ptr<QXSubFormCellModel>& line, const std::shared_ptr<QXFormFieldCellModel>& listField);
    bool isDeleting() const { return m_isDeleting; }
    void setIsDeleting(bool);
    void setSelected(bool selected, bool animated = false) override;

    // The text the line shows, for hosts and tests.
    static std::string lineText(const QXSubFormCellModel&);
    std::shared_ptr<qx::Label> lineView() const { return m_lineView; }
    std::shared_ptr<qx::ImageView> markView() const { return m_markView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<qx::Label> m_lineView;
    std::shared_ptr<qx::ImageView> m_markView;
    std::weak_ptr<QXSubFormCellModel> m_line;
    bool m_isDeleting { false };
};
