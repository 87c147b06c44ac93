#pragma once

#include "platform/gfx/StyleBook.h"
#include "platform/ui/TableViewCell.h"
#include "workflow/QXTreeRowView.h"
#include "workflow/QXTreeType.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qx {
class Button;
class ImageView;
class Label;
}
class QXBaseModel;
class QXTreeTableViewCell;

// Hears the select button of a tree row in the action sheet.
class QXTreeTableViewCellDelegate {
public:
    virtual ~QXTreeTableViewCellDelegate() = default;
    virtual void didSelectCell(QXTreeTableViewCell&, const std::shared_ptr<QXBaseModel>&) { }
    virtual void didDeselectCell(QXTreeTableViewCell&, const std::shared_ptr<QXBaseModel>&) { }
};

// One record of the positions tree or the roles tree (`treeType`): icon, name, a details line in
// tag markup, the expand mark of a node with sub-items and, in a workflow's next-actor choice, a
// select button on selectable records. Everything is laid out from the record's level and heights.
class QXTreeTableViewCell : public qx::TableViewCell, public QXTreeRowView {
public:
    // The "icomoon" glyphs of an expanded and a collapsed node.
    static constexpr const char* expandedMark = "\xEE\x98\x82";
    static constexpr const char* collapsedMark = "\xEE\x98\x83";

    QXTreeTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXTreeTableViewCell() override;

    std::string className() const override { return "QXTreeTableViewCell"; }

    void refreshUIWithModel(const std::shared_ptr<QXBaseModel>&);
    void refreshExpandMark(bool isExpand) override;
    const QXBaseModel* boundModel() const override { return m_dataModel.lock().get(); }
    void selecteButtonClicked(qx::Button&);

    QXTreeType treeType() const { return m_treeType; }
    void setTreeType(QXTreeType type) { m_treeType = type; }
    void setDelegate(std::weak_ptr<QXTreeTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<QXBaseModel> dataModel() const { return m_dataModel.lock(); }

    std::shared_ptr<qx::Label> titleLabel();
    std::shared_ptr<qx::Label> describeLabel();
    std::shared_ptr<qx::ImageView> iconView();
    std::shared_ptr<qx::Label> expandLabel();
    std::shared_ptr<qx::Button> selectButton();

private:
    std::weak_ptr<QXBaseModel> m_dataModel;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::Label> m_describeLabel;
    std::shared_ptr<qx::ImageView> m_iconView;
    std::shared_ptr<qx::Label> m_expandLabel;
    std::shared_ptr<qx::Button> m_selectButton;
    qx::StyleBook m_style;
    QXTreeType m_treeType { QXTreeType::Roles };
    std::weak_ptr<QXTreeTableViewCellDelegate> m_delegate;
};
