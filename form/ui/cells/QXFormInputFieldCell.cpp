#include "form/ui/cells/QXFormInputFieldCell.h"

#include "form/model/QXControlType.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/ui/panel/QXTalkerView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXImageView.h"
#include "foundation/QXLabel.h"
#include "foundation/QXScreenRegistry.h"
#include "net/QXSessionState.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/media/ZBarReaderResult.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ViewController.h"

using namespace qx;

namespace {

std::string valueText(const Value& value)
{
    return value.isString() ? value.asString() : value.description();
}

void closeReader(ViewController& reader)
{
    std::weak_ptr<ViewController> weakReader = std::static_pointer_cast<ViewController>(reader.shared_from_this());
    reader.dismissViewControllerAnimated(true, [weakReader] {
        if (auto reader = weakReader.lock())
            reader->removeFromParentViewController();
    });
}

} // namespace

QXFormInputFieldCell::QXFormInputFieldCell(TableViewCellStyle style, std::string reuseIdentifier)
    : QXBaseFormFieldTableViewCell(style, std::move(reuseIdentifier))
    , m_talkerView(QXTalkerView::sharedTalkerView())
{
}

QXFormInputFieldCell::~QXFormInputFieldCell() = default;

void QXFormInputFieldCell::ensureTapTarget()
{
    if (m_tapTargetSet)
        return;
    m_tapTargetSet = true;
    valueLabel()->addActionForTouchUpInside(qx::weakLambda(this, [](QXFormInputFieldCell& self, QXLabel&) {
        self.showTalkerViewInput();
    }));
}

std::shared_ptr<QXImageView> QXFormInputFieldCell::openScanImage()
{
    if (!m_openScanImage) {
        m_openScanImage = std::make_shared<QXImageView>(Rect(0, 0, 50, 50));
        m_openScanImage->setImage(ImageCatalog::named("icon_scan2"));
        m_openScanImage->setContentMode(ContentMode::Center);
        m_openScanImage->addActionForTouchUpInside(qx::weakLambda(this, [](QXFormInputFieldCell& self, QXImageView&) {
            self.openScan();
        }));
    }
    return m_openScanImage;
}

void QXFormInputFieldCell::refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    QXBaseFormFieldTableViewCell::refreshWithFieldModel(field);
    ensureTapTarget();
    if (!field)
        return;
    auto value = valueLabel();
    if (QXCommonUtil::checkNotNull(field->value())) {
        value->setText(valueText(field->value()));
        if (!field->isEnable())
            value->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        else
            value->setTextColor(field->isModify() ? QXColorMaker::orangeFF5E5EWithAlpha(1) : QXColorMaker::gray171717WithAlpha(1));
    } else if (field->isEnable() && QXCommonUtil::checkNotNull(field->emptyText())) {
        value->setText(valueText(field->emptyText()));
        value->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
    }
    auto scan = openScanImage();
    scan->removeFromSuperview();
    if (QXCommonUtil::checkNotNull(field->enableCodeScan()) && field->enableCodeScan().boolValue()) {
        Rect frame = value->frame();
        value->setFrame(Rect(frame.x(), frame.y(), frame.width() - 30, frame.height()));
        scan->setFrame(Rect(screenWidth() - 48, (field->height() - 50) / 2, 50, 50));
        contentView()->addSubview(scan);
    }
}

KeyboardType QXFormInputFieldCell::keyboardTypeForField(const QXFormFieldCellModel& field)
{
    if (field.isNumberField())
        return KeyboardType::NumbersAndPunctuation;
    std::string caption = field.caption().isNoneOrNull() ? std::string() : field.caption().description();
    for (const char* word : { "邮编", "电话", "手机", "传真", "QQ号", "qq号" })
        if (caption.find(word) != std::string::npos)
            return KeyboardType::NumbersAndPunctuation;
    if (caption.find("邮箱") != std::string::npos)
        return KeyboardType::EmailAddress;
    return KeyboardType::Default;
}

void QXFormInputFieldCell::showTalkerViewInput()
{
    auto field = fieldModel();
    auto panel = m_talkerView.lock();
    if (!field || !panel || !field->isEnable())
        return;
    if (field->controlType() == QXControlTypeText) {
        panel->setTalkerType(talkerTypeTextField);
        panel->setKeyBoardType(keyboardTypeForField(*field));
    } else {
        panel->setTalkerType(talkerTypeTextView);
    }
    if (!field->dataLength().isNoneOrNull() && field->dataLength().intValue() >= 1)
        panel->setInputLength(field->dataLength().intValue());

    auto weakSelf = qx::weakFrom(this);
    panel->setInputDoneBlock([weakSelf](const std::string& text) {
        auto self = weakSelf.lock();
        auto field = self ? self->fieldModel() : nullptr;
        if (!field)
            return;
        if (QXCommonUtil::checkNotNull(field->value()) && valueText(field->value()) == text)
            return;
        auto value = self->valueLabel();
        if (!text.empty()) {
            value->setText(text);
            value->setTextColor(QXColorMaker::orangeFF5E5EWithAlpha(1));
        } else {
            value->setText(QXCommonUtil::checkNotNull(field->emptyText()) ? valueText(field->emptyText()) : std::string());
            value->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        }
        field->setTempValue(Value());
        field->setValue(Value(text));
    });
    panel->setInputFaildBlock([weakSelf](const std::string& text) {
        if (auto self = weakSelf.lock())
            if (auto field = self->fieldModel())
                field->setTempValue(Value(text));
    });
    if (field->tempValue().isString() && !field->tempValue().asString().empty())
        panel->setInputedString(field->tempValue().asString());
    else if (QXCommonUtil::checkNotNull(field->value()) && !field->value().isContainer())
        panel->setInputedString(valueText(field->value()));
    std::string caption = field->caption().isNoneOrNull() ? std::string() : field->caption().description();
    panel->setPlaceholder("请输入" + caption);
    setIsEditing(true);
    panel->showTalkerView();
}

void QXFormInputFieldCell::openScan()
{
    auto field = fieldModel();
    if (!field || !field->isEnable())
        return;
    auto current = QXSessionState::shared().currentViewController();
    if (!current)
        return;
    // The reader belongs to the menu router, a layer above; the screen registry reaches it.
    QXScreenRegistry::openCodeReader(*current, true, std::static_pointer_cast<QXFormInputFieldCell>(shared_from_this()));
}

void QXFormInputFieldCell::didReadCode(const std::string& text, ViewController* reader)
{
    if (text.empty())
        return;
    if (reader)
        closeReader(*reader);
    // A disabled field takes no scanned value, even from a reader opened before it was disabled.
    auto field = fieldModel();
    if (!field || !field->isEnable())
        return;
    field->setValue(Value(text));
}

void QXFormInputFieldCell::imagePickerControllerDidFinishPickingMediaWithInfo(ViewController& reader, const ZBarReaderInfo& info)
{
    QXScreenRegistry::stopCodeReaderAnimation();
    didReadCode(ZBarReaderResult::textOfFirstSymbol(info), &reader);
}

void QXFormInputFieldCell::imagePickerControllerDidCancel(ViewController& reader)
{
    QXScreenRegistry::stopCodeReaderAnimation();
    closeReader(reader);
}
