/*
 * Narrows one QXFormFieldCellModel to the reads and writes that QXRuleField lists, which is how
 * rules reach a field. The view keeps no state of its own beyond a reference to its field, so
 * whatever is changed through it is changed on the field. The const methods read, the setters
 * write, and the last two methods hand out references that can be written through. Every method is
 * marked override, so a changed signature in QXRuleField stops the build here instead of quietly
 * adding a second method.
 */
#pragma once

#include "form/model/QXRuleField.h"

class QXFormFieldCellModel;

// The one implementation of QXRuleField: the view of a field model that the field hands its rule
// engine. Only the field makes one; it forwards to the field's own operations and members.
class QXFormFieldRuleView final : public QXRuleField {
public:
    // Both return a handle to the field model, not to this view. A rule that must hold on to its
    // target keeps one of these handles, since the view has no shared ownership to offer.
    std::shared_ptr<QXFormFieldCellModel> shared_from_this() override;
    std::weak_ptr<QXFormFieldCellModel> weak_from_this() override;
    const qx::Value& Id() const override;
    const qx::Value& fieldName() const override;
    const qx::Value& groupName() const override;
    int64_t lineNumber() const override;
    bool isUsePassiveRules() const override;
    QXFormFieldMapPointer formDicWithFieldId() const override;
    QXFormFieldMapPointer sameLineFieldsDic() const override;
    std::shared_ptr<QXFormFieldCellModel> findControllerField(const std::string& id) const override;
    const std::shared_ptr<QXSubFormRecord>& subEntityFormDic() const override;
    const std::vector<std::shared_ptr<QXSubFormCellModel>>& subFormLinesInPlace() const override;
    // An empty optional is a separate answer from every listed control type, so callers have to
    // test for it before using the value.
    std::optional<QXControlType> controlType() const override;
    bool isNumberField() const override;
    const qx::Value& tailDigits() const override;
    std::optional<QXAppearanceMode> appearanceMode() const override;
    const qx::Value& passiveAppearanceController() const override;
    const qx::Value& passiveAppearanceRule() const override;
    const qx::Value& passiveValueType() const override;
    std::optional<QXPassiveValueType> passiveValueKind() const override;
    const qx::Value& passiveValueController() const override;
    const qx::Value& passiveValueRule() const override;
    const qx::Value& formulation() const override;
    const qx::Value& expression() const override;
    const qx::Value& defaultValue() const override;
    const qx::Value& emptyText() const override;
    const qx::Value& Nullable() const override;
    std::optional<QXDataSourceType> dataSourceKind() const override;
    const qx::Value& passiveDataSourceController() const override;
    const qx::Value& dataSourceControllersArray() const override;
    bool isProductNumberField() const override;
    bool isProductPropertyField() const override;
    const qx::Value& productNumberFieldId() const override;
    const qx::Value& productFormId() const override;
    const qx::Value& entityFormId() const override;
    const qx::Value& formTplId() const override;
    const qx::Value& remotePaging() const override;
    const qx::Value& appearanceHash() const override;
    const qx::Value& autoFillHash() const override;
    const qx::Value& dataSourceHash() const override;
    const qx::Value& controlNameHash() const override;
    // This is a reference, so a caller that compares the old value with the new one has to copy it
    // before it calls setValue.
    const qx::Value& value() const override;
    bool isHaveSetValue() const override;
    bool isReceiver() const override;
    const qx::Value& productPropertiesDic() const override;
    void setValue(const qx::Value& value) override;
    void setStoredFormValue(const qx::Value& value) override;
    bool storeColumnResult(const qx::Value& value, bool sends) override;
    void clearValueQuietly() override;
    void buildDefaultLines() override;
    void setIsHaveSetValue(bool value) override;
    void setIsModify(bool value) override;
    void setIsReceiver(bool value) override;
    void setIsEnable(bool value) override;
    void setIsHidde(bool value) override;
    void keepFlagsWithinRights(bool lockValue) override;
    void storeDisabled() override;
    void setEmptyText(qx::Value value) override;
    void setExpression(qx::Value value) override;
    void setDataSourceControllersArray(qx::Value value) override;
    void setRealDataSource(qx::Value value) override;
    // Entries written through this reference change the table in place, with no setter call to
    // notice the change.
    qx::Value& dataSourceHashInPlace() override;
    qx::Value& mutableProductPropertiesDic() override;

private:
    // The constructor is private, so the friend declaration is what lets the field build its view.
    friend class QXFormFieldCellModel;
    explicit QXFormFieldRuleView(QXFormFieldCellModel& field)
        : m_field(field)
    {
    }
    // A copy would be a second view bound to the same field, with a lifetime the field doesn't
    // control.
    QXFormFieldRuleView(const QXFormFieldRuleView&) = delete;
    QXFormFieldRuleView& operator=(const QXFormFieldRuleView&) = delete;

    // Not owned: the view must not be used once the field is gone. Being a reference, it can't be
    // null or moved to another field.
    QXFormFieldCellModel& m_field;
};
