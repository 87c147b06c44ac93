#pragma once

#include "form/ui/cells/QXFormScanFieldCell.h"
#include "platform/ui/TextInputTraits.h"

#include <functional>
#include <memory>

class QXImageView;
class QXTalkerView;
namespace qx {
class ViewController;
}

// The single-line (0) and multi-line (1) text field: its value or placeholder in the value column;
// a tap there opens the shared input panel in its text-field or text-view mode, whose result
// becomes the value. A field that enables code scanning gets a scan button that reads a barcode or
// QR code into the field with the camera.
class QXFormInputFieldCell : public QXFormScanFieldCell {
public:
    QXFormInputFieldCell(qx::TableViewCellStyle, std::string reuseIdentifier);
    ~QXFormInputFieldCell() override;

    std::string className() const override { return "QXFormInputFieldCell"; }

    void refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>&) override;
    void showTalkerViewInput();

    // The keyboard type of a single-line field: 2 for numbers and for captions naming a number
    // (post code, telephone, mobile, fax, QQ), 7 for e-mail, else 0.
    static qx::KeyboardType keyboardTypeForField(const QXFormFieldCellModel&);

private:
    void ensureTapTarget();

    std::weak_ptr<QXTalkerView> m_talkerView;
    bool m_tapTargetSet { false };
};
