/*
 * Shows a field's value as gray text and falls back to its default value, with caption and value
 * both in red, when there is no value.
 */
#include "form/ui/cells/QXFormLabelFieldCell.h"

#include "form/model/QXFormFieldCellModel.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXLabel.h"

using namespace qx;

std::string QXFormLabelFieldCell::displayText(const Value& value)
{
    if (value.isNoneOrNull() || value.isContainer())
        return {};
    return value.isString() ? value.asString() : value.description();
}

void QXFormLabelFieldCell::refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    QXBaseFormFieldTableViewCell::refreshWithFieldModel(field);
    if (!field)
        return;
    auto value = valueLabel();
    // With neither a value nor a default, the label keeps what the base refresh left in it.
    if (QXCommonUtil::checkNotNull(field->value())) {
        value->setText(displayText(field->value()));
        value->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
    } else if (QXCommonUtil::checkNotNull(field->defaultValue())) {
        value->setText(displayText(field->defaultValue()));
        value->setTextColor(Color::redColor());
        captionLabel()->setTextColor(Color::redColor());
    }
}
