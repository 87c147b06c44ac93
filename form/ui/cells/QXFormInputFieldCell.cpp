/*
 * Shows a field's text value in a form row and lets the user edit it in the shared input panel,
 * with a scan button when the field allows code scanning. Binding fills and colours the label, and
 * a tap on it opens the panel with a keyboard, length limit and starting text taken from the
 * field. Finished input goes to the field's value, while input the panel reports as failed is kept
 * as a draft in tempValue and offered again at the next opening.
 */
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
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ViewController.h"

using namespace qx;

namespace {

// Callers check for null first; this only keeps strings as they are and describes the rest, such
// as numbers.
std::string valueText(const Value& value)
{
    return value.isString() ? value.asString() : value.description();
}

} // namespace

QXFormInputFieldCell::QXFormInputFieldCell(TableViewCellStyle style, std::string reuseIdentifier)
    : QXFormScanFieldCell(style, std::move(reuseIdentifier), 50)
    , m_talkerView(QXTalkerView::sharedTalkerView())
{
}

QXFormInputFieldCell::~QXFormInputFieldCell() = default;

void QXFormInputFieldCell::ensureTapTarget()
{
    // Binding runs many times for a reused cell, and the flag keeps the tap action from being
    // registered again.
    if (m_tapTargetSet)
        return;
    m_tapTargetSet = true;
    valueLabel()->addActionForTouchUpInside(qx::weakLambda(this, [](QXFormInputFieldCell& self, QXLabel&) {
        self.showTalkerViewInput();
    }));
}

void QXFormInputFieldCell::refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    // This calls the base cell's refresh directly and passes over the scan cell in between,
    // because the scan button is placed below by this class's own rules.
    QXBaseFormFieldTableViewCell::refreshWithFieldModel(field);
    ensureTapTarget();
    if (!field)
        return;
    auto value = valueLabel();
    if (QXCommonUtil::checkNotNull(field->value())) {
        value->setText(valueText(field->value()));
        // Being disabled outranks being modified: a disabled field is grey even if its value was
        // changed.
        if (!field->isEnable())
            value->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        else
            value->setTextColor(field->isModify() ? QXColorMaker::orangeFF5E5EWithAlpha(1) : QXColorMaker::gray171717WithAlpha(1));
    } else if (field->isEnable() && QXCommonUtil::checkNotNull(field->emptyText())) {
        // The hint is shown only while the field can be filled in, in grey so that it does not
        // pass for a value.
        value->setText(valueText(field->emptyText()));
        value->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
    }
    auto scan = openScanImage();
    // The button is removed before the check, so a reused cell does not keep it for a field
    // without scanning.
    scan->removeFromSuperview();
    if (QXCommonUtil::checkNotNull(field->enableCodeScan()) && field->enableCodeScan().boolValue()) {
        // The label gives up 30 of its width to the button, so one 180 wide becomes 150. On a
        // screen 360 wide the button then starts at 312.
        Rect frame = value->frame();
        value->setFrame(Rect(frame.x(), frame.y(), frame.width() - 30, frame.height()));
        scan->setFrame(Rect(screenWidth() - 48, (field->height() - 50) / 2, 50, 50));
        contentView()->addSubview(scan);
    }
}

KeyboardType QXFormInputFieldCell::keyboardTypeForField(const QXFormFieldCellModel& field)
{
    // The number type is decisive, and the caption is searched only for other fields.
    if (field.isNumberField())
        return KeyboardType::NumbersAndPunctuation;
    std::string caption = field.caption().isNoneOrNull() ? std::string() : field.caption().description();
    // The words may stand anywhere in the caption, so "联系电话" matches through "电话". The search is
    // case-sensitive, which is why "QQ号" and "qq号" are both listed. These words also win over "邮箱"
    // when a caption has both.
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
    // Only the plain text type gets the text field and a keyboard chosen from the field; other
    // types edit in the text view.
    if (field->controlType() == QXControlTypeText) {
        panel->setTalkerType(talkerTypeTextField);
        panel->setKeyBoardType(keyboardTypeForField(*field));
    } else {
        panel->setTalkerType(talkerTypeTextView);
    }
    // A limit is set only from a length of at least 1, so 0 is not passed on as a limit.
    if (!field->dataLength().isNoneOrNull() && field->dataLength().intValue() >= 1)
        panel->setInputLength(field->dataLength().intValue());

    auto weakSelf = qx::weakFrom(this);
    panel->setInputDoneBlock(qx::weakLambda(weakSelf, [](QXFormInputFieldCell& self, const std::string& text) {
        auto field = self.fieldModel();
        if (!field)
            return;
        // Confirming unchanged text writes nothing, so the label keeps its colour and the field
        // its value.
        if (QXCommonUtil::checkNotNull(field->value()) && valueText(field->value()) == text)
            return;
        auto value = self.valueLabel();
        if (!text.empty()) {
            value->setText(text);
            value->setTextColor(QXColorMaker::orangeFF5E5EWithAlpha(1));
        } else {
            // Emptied text brings back the field's hint, or a blank label if it has none, while
            // the stored value becomes an empty string.
            value->setText(QXCommonUtil::checkNotNull(field->emptyText()) ? valueText(field->emptyText()) : std::string());
            value->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        }
        // The accepted text replaces any draft. A draft left here would be offered at the next
        // opening in place of the new value.
        field->setTempValue(Value());
        field->setValue(Value(text));
    }));
    // Failed input goes only to the draft; the value and the label stay as they were.
    panel->setInputFaildBlock(qx::weakLambda(weakSelf, [](QXFormInputFieldCell& self, const std::string& text) {
        if (auto field = self.fieldModel())
            field->setTempValue(Value(text));
    }));
    // A draft that is not empty takes precedence over the stored value, so the user goes on from
    // the rejected text. A container value is not offered as text.
    if (field->tempValue().isString() && !field->tempValue().asString().empty())
        panel->setInputedString(field->tempValue().asString());
    else if (QXCommonUtil::checkNotNull(field->value()) && !field->value().isContainer())
        panel->setInputedString(valueText(field->value()));
    std::string caption = field->caption().isNoneOrNull() ? std::string() : field->caption().description();
    // The prompt is built from the caption, for example "请输入电话", and is the bare verb when the
    // caption is missing.
    panel->setPlaceholder("请输入" + caption);
    setIsEditing(true);
    panel->showTalkerView();
}

