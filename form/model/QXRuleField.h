#pragma once

#include "form/model/QXControlType.h"
#include "form/model/QXDataSourceType.h"
#include "form/model/QXFieldCodes.h"
#include "form/model/QXFormFieldMap.h"
#include "form/model/QXPassiveValueType.h"
#include "platform/base/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QXFormFieldCellModel;
class QXSubFormCellModel;
struct QXSubFormRecord;

// What a field's rule engine reads of its own field and what it may change there, and nothing else
// of the field: the field model hands its engine this view of itself (QXFormFieldCellModel keeps the
// one implementation). The other fields of the form, which the rules read as controllers, lists and
// lines, the engine reaches through the form's table as every model of the form does.
class QXRuleField {
public:
    // The field as the form's table holds it: deferred work holds it weakly and finds it again, and
    // a message hands it to its receivers.
    virtual std::shared_ptr<QXFormFieldCellModel> shared_from_this() = 0;
    virtual std::weak_ptr<QXFormFieldCellModel> weak_from_this() = 0;

    // Where the field stands: its id, name and group, its line (0 for the main form) and the tables
    // of the form and of its own line.
    virtual const qx::Value& Id() const = 0;
    virtual const qx::Value& fieldName() const = 0;
    virtual const qx::Value& groupName() const = 0;
    virtual int64_t lineNumber() const = 0;
    virtual bool isUsePassiveRules() const = 0;
    virtual QXFormFieldMapPointer formDicWithFieldId() const = 0;
    virtual QXFormFieldMapPointer sameLineFieldsDic() const = 0;
    // The field with this id on the field's own line first, then in the form's table.
    virtual std::shared_ptr<QXFormFieldCellModel> findControllerField(const std::string& id) const = 0;
    // The list field that holds this column: the field of the form named by the group's entry in
    // the table of names.
    std::shared_ptr<QXFormFieldCellModel> listFieldOfColumn() const;
    // A list field's sub-form template and its lines.
    virtual const std::shared_ptr<QXSubFormRecord>& subEntityFormDic() const = 0;
    virtual const std::vector<std::shared_ptr<QXSubFormCellModel>>& subFormLinesInPlace() const = 0;

    // What the field holds and how a value is written.
    virtual std::optional<QXControlType> controlType() const = 0;
    virtual bool isNumberField() const = 0;
    virtual const qx::Value& tailDigits() const = 0;

    // The rule definition: appearance, automatic value, option list, product roles and the
    // template's rule tables.
    virtual std::optional<QXAppearanceMode> appearanceMode() const = 0;
    virtual const qx::Value& passiveAppearanceController() const = 0;
    virtual const qx::Value& passiveAppearanceRule() const = 0;
    virtual const qx::Value& passiveValueType() const = 0;
    virtual std::optional<QXPassiveValueType> passiveValueKind() const = 0;
    virtual const qx::Value& passiveValueController() const = 0;
    virtual const qx::Value& passiveValueRule() const = 0;
    virtual const qx::Value& formulation() const = 0;
    virtual const qx::Value& expression() const = 0;
    virtual const qx::Value& defaultValue() const = 0;
    virtual const qx::Value& emptyText() const = 0;
    virtual const qx::Value& Nullable() const = 0;
    virtual std::optional<QXDataSourceType> dataSourceKind() const = 0;
    virtual const qx::Value& passiveDataSourceController() const = 0;
    virtual const qx::Value& dataSourceControllersArray() const = 0;
    virtual bool isProductNumberField() const = 0;
    virtual bool isProductPropertyField() const = 0;
    virtual const qx::Value& productNumberFieldId() const = 0;
    virtual const qx::Value& productFormId() const = 0;
    // What a server look-up names: the target form and template, and whether the list pages.
    virtual const qx::Value& entityFormId() const = 0;
    virtual const qx::Value& formTplId() const = 0;
    virtual const qx::Value& remotePaging() const = 0;
    virtual const qx::Value& appearanceHash() const = 0;
    virtual const qx::Value& autoFillHash() const = 0;
    virtual const qx::Value& dataSourceHash() const = 0;
    virtual const qx::Value& controlNameHash() const = 0;

    // The value and the state the rules follow.
    virtual const qx::Value& value() const = 0;
    virtual bool isHaveSetValue() const = 0;
    virtual bool isReceiver() const = 0;
    virtual const qx::Value& productPropertiesDic() const = 0;

    // What the rules change. setValue and the flag setters tell the form as a user's change does
    // (the rule messages, the table reload); the store operations do not, and the rules' caller
    // reloads once.
    virtual void setValue(const qx::Value&) = 0;
    // A text or number value already in the form the field stores (a number with its fraction digits).
    virtual void setStoredFormValue(const qx::Value&) = 0;
    // A changed result of a column's formula in a line's cell, set with the column's other lines
    // (QXFormFieldCellModel::storeColumnResult); false when the cell takes setStoredFormValue.
    virtual bool storeColumnResult(const qx::Value&, bool sends) = 0;
    // Empties the value and measures the field again, telling no one.
    virtual void clearValueQuietly() = 0;
    // Builds a list field's default lines.
    virtual void buildDefaultLines() = 0;
    virtual void setIsHaveSetValue(bool) = 0;
    virtual void setIsModify(bool) = 0;
    virtual void setIsReceiver(bool) = 0;
    virtual void setIsEnable(bool) = 0;
    virtual void setIsHidde(bool) = 0;
    // Keeps the shown and enabled flags within the user's rights (enabled only with the update
    // right, hidden without the read right); `lockValue` takes the update right away too, for a
    // value the rules compute. Stored without a reload.
    virtual void keepFlagsWithinRights(bool lockValue) = 0;
    // Disables the field, whose value the rules compute, without a reload.
    virtual void storeDisabled() = 0;
    virtual void setEmptyText(qx::Value) = 0;
    virtual void setExpression(qx::Value) = 0;
    virtual void setDataSourceControllersArray(qx::Value) = 0;
    virtual void setRealDataSource(qx::Value) = 0;
    // The option-list rule table and the product properties, changed in place.
    virtual qx::Value& dataSourceHashInPlace() = 0;
    virtual qx::Value& mutableProductPropertiesDic() = 0;

protected:
    ~QXRuleField() = default;
};
