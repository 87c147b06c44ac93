#pragma once

#include "platform/base/Value.h"
#include "platform/gfx/StyleBook.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace qx {
class Label;
}
class QXImageView;
class QXPositionFocusModel;
class QXTodoListCellContentView;

// One followed thing as a row: an icon with a coloured title (and a second line for records), or,
// for a workflow instance, the workflow row view.
class QXFocusTableViewCell : public qx::TableViewCell {
public:
    QXFocusTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXFocusTableViewCell() override;

    std::string className() const override { return "QXFocusTableViewCell"; }

    void refreshUIWithPositionFocusModel(const std::shared_ptr<QXPositionFocusModel>&);
    // Opens the creator's page; only a followed form record has one.
    void showUserInfo();

    const qx::StyleBook& style() const { return m_style; }
    std::shared_ptr<QXImageView> customImageView();
    std::shared_ptr<qx::Label> titleLabel();
    std::shared_ptr<qx::Label> subTitleLabel();
    std::shared_ptr<QXTodoListCellContentView> wfListContentView();
    std::shared_ptr<QXPositionFocusModel> focusModel() const { return m_focusModel.lock(); }

private:
    void showIcon(const qx::Value& text, const qx::Value& colorId, int64_t imageType);

    qx::StyleBook m_style;
    std::shared_ptr<QXImageView> m_customImageView;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::Label> m_subTitleLabel;
    std::shared_ptr<QXTodoListCellContentView> m_wfListContentView;
    std::weak_ptr<QXPositionFocusModel> m_focusModel;
};
