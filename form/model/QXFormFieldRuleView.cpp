/*
 * Gives the rule code a limited view of a field model. Nearly all calls go straight to m_field and
 * the view keeps no copy of the field's state, so reads show the present state and writes act on
 * the field at once. A few methods do more: they write the field's members directly, past its
 * setters, to clear a value or to narrow its flags. The last method belongs to QXRuleField and
 * combines several of these reads to find the list field that a column belongs to.
 */
#include "form/model/QXFormFieldRuleView.h"

#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXSubFormLineBuilder.h"

using qx::Value;

// Hands out the field model, not the view, so a holder keeps the field alive after the view is
// gone. The field must already be owned by a shared pointer, otherwise this throws.
std::shared_ptr<QXFormFieldCellModel> QXFormFieldRuleView::shared_from_this()
{
    return m_field.shared_from_this();
}

// For callbacks that may outlive the field: it does not keep the field alive, and locking it gives
// null once the field is gone.
std::weak_ptr<QXFormFieldCellModel> QXFormFieldRuleView::weak_from_this()
{
    return m_field.weak_from_this();
}

const Value& QXFormFieldRuleView::Id() const
{
    return m_field.Id();
}

const Value& QXFormFieldRuleView::fieldName() const
{
    return m_field.fieldName();
}

const Value& QXFormFieldRuleView::groupName() const
{
    return m_field.groupName();
}

int64_t QXFormFieldRuleView::lineNumber() const
{
    return m_field.lineNumber();
}

bool QXFormFieldRuleView::isUsePassiveRules() const
{
    return m_field.isUsePassiveRules();
}

// May be null: fields hold these maps weakly, so a field can outlive the form that owns its map.
// Test the pointer before use, as listFieldOfColumn does.
QXFormFieldMapPointer QXFormFieldRuleView::formDicWithFieldId() const
{
    return m_field.formDicWithFieldId();
}

QXFormFieldMapPointer QXFormFieldRuleView::sameLineFieldsDic() const
{
    return m_field.sameLineFieldsDic();
}

// Null when no field is found for the id, so callers must test the result before they read a value
// from it.
std::shared_ptr<QXFormFieldCellModel> QXFormFieldRuleView::findControllerField(const std::string& id) const
{
    return m_field.findControllerField(id);
}

const std::shared_ptr<QXSubFormRecord>& QXFormFieldRuleView::subEntityFormDic() const
{
    return m_field.subEntityFormDic();
}

const std::vector<std::shared_ptr<QXSubFormCellModel>>& QXFormFieldRuleView::subFormLinesInPlace() const
{
    return m_field.subFormLinesInPlace();
}

// Empty for a control this client does not know. Comparing the optional with a type is then simply
// false, but reading it without a test is not allowed.
std::optional<QXControlType> QXFormFieldRuleView::controlType() const
{
    return m_field.controlType();
}

bool QXFormFieldRuleView::isNumberField() const
{
    return m_field.isNumberField();
}

const Value& QXFormFieldRuleView::tailDigits() const
{
    return m_field.tailDigits();
}

std::optional<QXAppearanceMode> QXFormFieldRuleView::appearanceMode() const
{
    return m_field.appearanceMode();
}

const Value& QXFormFieldRuleView::passiveAppearanceController() const
{
    return m_field.passiveAppearanceController();
}

const Value& QXFormFieldRuleView::passiveAppearanceRule() const
{
    return m_field.passiveAppearanceRule();
}

const Value& QXFormFieldRuleView::passiveValueType() const
{
    return m_field.passiveValueType();
}

std::optional<QXPassiveValueType> QXFormFieldRuleView::passiveValueKind() const
{
    return m_field.passiveValueKind();
}

const Value& QXFormFieldRuleView::passiveValueController() const
{
    return m_field.passiveValueController();
}

const Value& QXFormFieldRuleView::passiveValueRule() const
{
    return m_field.passiveValueRule();
}

const Value& QXFormFieldRuleView::formulation() const
{
    return m_field.formulation();
}

const Value& QXFormFieldRuleView::expression() const
{
    return m_field.expression();
}

const Value& QXFormFieldRuleView::defaultValue() const
{
    return m_field.defaultValue();
}

const Value& QXFormFieldRuleView::emptyText() const
{
    return m_field.emptyText();
}

const Value& QXFormFieldRuleView::Nullable() const
{
    return m_field.Nullable();
}

// Empty when no usable source is set; loadDataSourceWithQueryKey then stops with an alert instead
// of sending a request.
std::optional<QXDataSourceType> QXFormFieldRuleView::dataSourceKind() const
{
    return m_field.dataSourceKind();
}

const Value& QXFormFieldRuleView::passiveDataSourceController() const
{
    return m_field.passiveDataSourceController();
}

const Value& QXFormFieldRuleView::dataSourceControllersArray() const
{
    return m_field.dataSourceControllersArray();
}

bool QXFormFieldRuleView::isProductNumberField() const
{
    return m_field.isProductNumberField();
}

bool QXFormFieldRuleView::isProductPropertyField() const
{
    return m_field.isProductPropertyField();
}

const Value& QXFormFieldRuleView::productNumberFieldId() const
{
    return m_field.productNumberFieldId();
}

const Value& QXFormFieldRuleView::productFormId() const
{
    return m_field.productFormId();
}

const Value& QXFormFieldRuleView::entityFormId() const
{
    return m_field.entityFormId();
}

const Value& QXFormFieldRuleView::formTplId() const
{
    return m_field.formTplId();
}

const Value& QXFormFieldRuleView::remotePaging() const
{
    return m_field.remotePaging();
}

const Value& QXFormFieldRuleView::appearanceHash() const
{
    return m_field.appearanceHash();
}

const Value& QXFormFieldRuleView::autoFillHash() const
{
    return m_field.autoFillHash();
}

const Value& QXFormFieldRuleView::dataSourceHash() const
{
    return m_field.dataSourceHash();
}

const Value& QXFormFieldRuleView::controlNameHash() const
{
    return m_field.controlNameHash();
}

// A reference and not a snapshot: a caller that needs the old value after a write has to copy it
// first.
const Value& QXFormFieldRuleView::value() const
{
    return m_field.value();
}

bool QXFormFieldRuleView::isHaveSetValue() const
{
    return m_field.isHaveSetValue();
}

bool QXFormFieldRuleView::isReceiver() const
{
    return m_field.isReceiver();
}

const Value& QXFormFieldRuleView::productPropertiesDic() const
{
    return m_field.productPropertiesDic();
}

void QXFormFieldRuleView::setValue(const Value& value)
{
    m_field.setValue(value);
}

void QXFormFieldRuleView::setStoredFormValue(const Value& value)
{
    m_field.setStoredFormValue(value);
}

bool QXFormFieldRuleView::storeColumnResult(const Value& value, bool sends)
{
    return m_field.storeColumnResult(value, sends);
}

// Empties the value without going through setValue, then measures the cell again with alerts for
// an illegal value turned off. The table may still be asked to reload if the height changes.
void QXFormFieldRuleView::clearValueQuietly()
{
    m_field.m_value = Value();
    // Must follow the clearing, or the cell would be sized for the old text. It also renews what
    // depends on the value: a text field is measured by its placeholder, and an address field gets
    // its eight empty rows back.
    m_field.countHeight(false);
}

void QXFormFieldRuleView::buildDefaultLines()
{
    // The builder is a temporary that works on this very field and ends with the call.
    QXSubFormLineBuilder(m_field).buildDefaultLines();
}

void QXFormFieldRuleView::setIsHaveSetValue(bool value)
{
    m_field.setIsHaveSetValue(value);
}

void QXFormFieldRuleView::setIsModify(bool value)
{
    m_field.setIsModify(value);
}

void QXFormFieldRuleView::setIsReceiver(bool value)
{
    m_field.setIsReceiver(value);
}

void QXFormFieldRuleView::setIsEnable(bool value)
{
    m_field.setIsEnable(value);
}

void QXFormFieldRuleView::setIsHidde(bool value)
{
    m_field.setIsHidde(value);
}

// Cuts the flags down to what the rights allow and never widens them: a disabled field stays
// disabled and a hidden one stays hidden. With m_myU false an enabled field becomes disabled; with
// m_myR false a shown field becomes hidden.
void QXFormFieldRuleView::keepFlagsWithinRights(bool lockValue)
{
    m_field.m_isEnable = m_field.m_isEnable && m_field.m_myU;
    m_field.m_isHidde = m_field.m_isHidde || !m_field.m_myR;
    // Locking also takes m_myU away. If the field is enabled again later, the next call of this
    // method disables it once more, because the right itself is gone.
    if (lockValue) {
        m_field.m_myU = false;
        m_field.m_isEnable = false;
    }
}

// Sets the flag directly, past setIsEnable, and leaves m_myU alone. Unlike the lock in
// keepFlagsWithinRights, this does not stop a later enabling from lasting.
void QXFormFieldRuleView::storeDisabled()
{
    m_field.m_isEnable = false;
}

void QXFormFieldRuleView::setEmptyText(Value value)
{
    m_field.setEmptyText(std::move(value));
}

void QXFormFieldRuleView::setExpression(Value value)
{
    m_field.setExpression(std::move(value));
}

void QXFormFieldRuleView::setDataSourceControllersArray(Value value)
{
    m_field.setDataSourceControllersArray(std::move(value));
}

void QXFormFieldRuleView::setRealDataSource(Value value)
{
    m_field.setRealDataSource(std::move(value));
}

// Gives write access to the stored value itself, so edits take effect without a setter call. The
// reference must not be kept beyond the field's life.
Value& QXFormFieldRuleView::dataSourceHashInPlace()
{
    return m_field.m_dataSourceHash;
}

Value& QXFormFieldRuleView::mutableProductPropertiesDic()
{
    return m_field.mutableProductPropertiesDic();
}

// Goes from a column to its list field in two steps: the group name is looked up in
// controlNameHash, which gives an id, and that id is looked up in the form's map. With group "G"
// and a hash of "G" to "17", the result is the field stored under "17". It is null when the map is
// gone or holds no such id.
std::shared_ptr<QXFormFieldCellModel> QXRuleField::listFieldOfColumn() const
{
    auto map = formDicWithFieldId();
    if (!map)
        return nullptr;
    auto found = map->find(controlNameHash().get(groupName().stringValue()).stringValue());
    return found == map->end() ? nullptr : found->second;
}
