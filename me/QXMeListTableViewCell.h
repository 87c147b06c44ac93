#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace qx {
class ImageView;
class Label;
class View;
}
class QXMeListDataModel;

// An entry of the personal tab: icon, title, a bottom hairline that starts under the title (or at
// the left edge when the entry closes its group), and optionally a view at the right end.
class QXMeListTableViewCell : public qx::TableViewCell {
public:
    QXMeListTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXMeListTableViewCell() override;

    std::string className() const override { return "QXMeListTableViewCell"; }

    void refreshWithMeListDataModel(const std::shared_ptr<QXMeListDataModel>&);
    // Places a view at the right end of the cell; none is ignored.
    void addRightSubView(const std::shared_ptr<qx::View>&);

    const std::shared_ptr<qx::ImageView>& iconView() const { return m_iconView; }
    const std::shared_ptr<qx::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<qx::View>& line() const { return m_line; }
    std::shared_ptr<qx::View> rightView() const { return m_rightView.lock(); }

private:
    std::shared_ptr<qx::ImageView> m_iconView;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::View> m_line;
    std::weak_ptr<QXMeListDataModel> m_model;
    std::weak_ptr<qx::View> m_rightView;
};
