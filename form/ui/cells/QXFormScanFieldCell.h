#pragma once

#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"
#include "platform/media/ZBarReaderDelegate.h"

#include <memory>
#include <string>

class QXImageView;
namespace qx {
class ViewController;
}

// A field cell whose field may enable code scanning: its scan button opens the code reader (through
// the screen registry, as the reader belongs to the menu router above the form), and a code with
// text closes the reader and becomes the value, while the field may be edited.
class QXFormScanFieldCell : public QXBaseFormFieldTableViewCell, public qx::ZBarReaderDelegate {
public:
    QXFormScanFieldCell(qx::TableViewCellStyle, std::string reuseIdentifier, double scanButtonSide);
    ~QXFormScanFieldCell() override;

    // The scan button, made on first use.
    std::shared_ptr<QXImageView> openScanImage();
    void openScan();
    // What the reader hands back: a read without text leaves the reader open for the next try.
    void didReadCode(const std::string& text, qx::ViewController* reader);

    void imagePickerControllerDidFinishPickingMediaWithInfo(qx::ViewController& reader, const qx::ZBarReaderInfo&) override;
    void imagePickerControllerDidCancel(qx::ViewController& reader) override;

private:
    double m_scanButtonSide;
    std::shared_ptr<QXImageView> m_openScanImage;
};
