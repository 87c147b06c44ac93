/*
 * Carries a scanned code from the camera reader into the bound field. A tap on the scan button
 * runs openScan, which hands this cell to the reader as its delegate; the reader answers through
 * one of the two imagePicker callbacks. A finished read goes on to didReadCode, which closes the
 * reader and sets the value, while a cancel just closes it.
 */
#include "form/ui/cells/QXFormScanFieldCell.h"

#include "form/model/QXFormFieldCellModel.h"
#include "foundation/QXImageView.h"
#include "foundation/QXScreenRegistry.h"
#include "net/QXSessionState.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/media/ZBarReaderResult.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ViewController.h"

using namespace qx;

namespace {

// Detaches the reader from its parent only once the dismissal has finished. The completion holds
// it weakly, so the pending callback does not keep the reader alive.
void closeReader(ViewController& reader)
{
    std::weak_ptr<ViewController> weakReader = qx::sharedFrom(&reader);
    reader.dismissViewControllerAnimated(true, qx::weakLambda(weakReader, [](ViewController& reader) {
        reader.removeFromParentViewController();
    }));
}

} // namespace

QXFormScanFieldCell::QXFormScanFieldCell(TableViewCellStyle style, std::string reuseIdentifier, double scanButtonSide)
    : QXBaseFormFieldTableViewCell(style, std::move(reuseIdentifier))
    , m_scanButtonSide(scanButtonSide)
{
}

QXFormScanFieldCell::~QXFormScanFieldCell() = default;

std::shared_ptr<QXImageView> QXFormScanFieldCell::openScanImage()
{
    if (!m_openScanImage) {
        m_openScanImage = std::make_shared<QXImageView>(Rect(0, 0, m_scanButtonSide, m_scanButtonSide));
        m_openScanImage->setImage(ImageCatalog::named("icon_scan2"));
        m_openScanImage->setContentMode(ContentMode::Center);
        m_openScanImage->addActionForTouchUpInside(qx::weakLambda(this, [](QXFormScanFieldCell& self, QXImageView&) { self.openScan(); }));
    }
    return m_openScanImage;
}

void QXFormScanFieldCell::openScan()
{
    auto field = fieldModel();
    if (!field || !field->isEnable())
        return;
    auto current = QXSessionState::shared().currentViewController();
    if (!current)
        return;
    QXScreenRegistry::openCodeReader(*current, true, qx::sharedFrom(this));
}

void QXFormScanFieldCell::didReadCode(const std::string& text, ViewController* reader)
{
    if (text.empty())
        return;
    // The reader closes before the field is checked, so a code read for a disabled or missing
    // field still ends the scan, though its text is dropped.
    if (reader)
        closeReader(*reader);
    // A disabled field takes no scanned value, even from a reader opened before it was disabled.
    auto field = fieldModel();
    if (!field || !field->isEnable())
        return;
    field->setValue(Value(text));
}

void QXFormScanFieldCell::imagePickerControllerDidFinishPickingMediaWithInfo(ViewController& reader, const ZBarReaderInfo& info)
{
    QXScreenRegistry::stopCodeReaderAnimation();
    didReadCode(ZBarReaderResult::textOfFirstSymbol(info), &reader);
}

void QXFormScanFieldCell::imagePickerControllerDidCancel(ViewController& reader)
{
    QXScreenRegistry::stopCodeReaderAnimation();
    closeReader(reader);
}
