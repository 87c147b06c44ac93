#pragma once

#include "platform/base/NotificationCenter.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class QXFormFieldCellModel;
class QXLabel;
namespace qx {
class Label;
class TableView;
}

// The base of every field cell: the caption column at the left, the value column at the right, the
// red required mark and the caption colour that tells whether the field may be edited now. While
// the cell edits through the shared input panel (isEditing), it scrolls its table so that it stays
// above the panel, and scrolls it back when the panel is gone.
//
// A cell is reused for many fields of its class: every binding sets again everything a previous
// field set, except isEditing and oldOffset, which belong to the panel cycle.
class QXBaseFormFieldTableViewCell : public qx::TableViewCell {
public:
    QXBaseFormFieldTableViewCell(qx::TableViewCellStyle, std::string reuseIdentifier);
    ~QXBaseFormFieldTableViewCell() override;

    std::string className() const override { return "QXBaseFormFieldTableViewCell"; }

    // Binds the cell to the field and lays the row out; subclasses call the base first.
    virtual void refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>&);

    std::shared_ptr<QXFormFieldCellModel> fieldModel() const { return m_fieldModel.lock(); }
    // Binds the field without laying the row out, for a cell that draws no caption and value columns.
    virtual void setFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field) { m_fieldModel = field; }
    std::shared_ptr<qx::TableView> formTableView() const { return m_formTableView.lock(); }
    void setFormTableView(const std::shared_ptr<qx::TableView>& table) { m_formTableView = table; }
    bool isEditing() const { return m_isEditing; }
    void setIsEditing(bool editing) { m_isEditing = editing; }
    double oldOffset() const { return m_oldOffset; }

    std::shared_ptr<qx::Label> captionLabel();
    std::shared_ptr<QXLabel> valueLabel();
    std::shared_ptr<qx::Label> nullLabel();
    std::shared_ptr<qx::View> errorBackgroundView();

    void onTalkerViewShow(const qx::Notification&);
    void onTalkerViewHide();

    // The main screen's width, by which every column is placed.
    static double screenWidth();

protected:
    // Made on first use, so that a view is not asked to take subviews while it is being made.
    void ensureColumns();

private:
    std::weak_ptr<QXFormFieldCellModel> m_fieldModel;
    std::weak_ptr<qx::TableView> m_formTableView;
    bool m_isEditing { false };
    double m_oldOffset { 0 };
    std::shared_ptr<qx::Label> m_captionLabel;
    std::shared_ptr<QXLabel> m_valueLabel;
    std::shared_ptr<qx::Label> m_nullLabel;
    std::shared_ptr<qx::View> m_errorBackgroundView;
    qx::Subscription m_showObserver;
    qx::Subscription m_hideObserver;
};
