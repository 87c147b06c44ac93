#pragma once

#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"

// The file attachment field (11): the number of files with a file glyph. A tap on the row is the
// form table's to handle.
class QXFormAttachmentsFieldCell : public QXBaseFormFieldTableViewCell {
public:
    using QXBaseFormFieldTableViewCell::QXBaseFormFieldTableViewCell;

    std::string className() const override { return "QXFormAttachmentsFieldCell"; }

    void refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>&) override;
    std::shared_ptr<qx::Label> filesLabel();

private:
    std::shared_ptr<qx::Label> m_filesLabel;
};
