#include "form/model/QXFormFieldCellModel.h"

// The points where the field rules (appearance, automatic values, option-list dependencies, formulas
// and sub-form summaries) join a field. Until the rules are built a field has no rules: it registers
// no observers, sends no messages and keeps the value it was given.

void QXFormFieldCellModel::passiveRuleCheckToAddObserver() { }

void QXFormFieldCellModel::sendPassiveMessage() { }

void QXFormFieldCellModel::checkAutoFillTitel() { }

void QXFormFieldCellModel::autoFillDefaultValue() { }

void QXFormFieldCellModel::checkAppearance() { }

void QXFormFieldCellModel::countSubFormFieldsUsePassiveRule(bool, const qx::Value&, bool) { }
