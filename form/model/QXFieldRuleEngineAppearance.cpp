/*
 * Turns a rule and the controlling field's current value into condition text, evaluates it as a
 * formula and sets the field's hidden and enabled flags from the result. There are two paths:
 * checkAppearance evaluates at once, while runAppearanceWork prepares the text first, evaluates it
 * on the rule queue and applies the outcome through a weak reference. Group modes also post a
 * notification that carries the group's name. When a list column appears or disappears, the list
 * is resized before the flag changes, because the old flag is what reveals the change.
 */
#include "form/model/QXFieldAppearanceRule.h"

#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXRuleField.h"

#include "form/expression/FormulaEngine.h"
#include "form/model/QXFieldRuleSupport.h"
#include "form/model/QXFormNotifications.h"
#include "form/model/QXRuleQueue.h"
#include "form/model/QXSubFormCellModel.h"
#include "foundation/QXCommonUtil.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/WeakCallback.h"

#include <algorithm>

// Appearance rules: a field is shown, hidden, locked or unlocked, or shows and hides its whole group,
// by a condition on another field's value, always within the user's rights on the field.

using qx::Value;
using namespace QXFieldRuleSupport;

namespace {

// The condition with the controlling value in place: at each "?", or in front of the rule.
std::string conditionText(const QXFormFieldCellModel& controller, const std::string& rule)
{
    const Value& value = controller.value();
    std::string inserted = controller.isNumberField()
        ? value.description()
        : quotedFieldValue(value);
    // With a number value of 7, both "?>5" and ">5" become "7>5"; a field that is not a number
    // goes in quoted.
    if (rule.find('?') != std::string::npos)
        return replaceAll(rule, "?", inserted);
    return inserted + rule;
}

bool evaluateCondition(const std::string& condition)
{
    return FormulaEngine::truthOf(FormulaEngine::eval(condition));
}

void postHideFieldGroup(const Value& groupName, bool hidden)
{
    qx::NotificationCenter::defaultCenter().postValue(QXFormNotifications::hideFieldGroup, Value::dictionary({ { "groupName", groupName }, { "isHidde", hidden } }));
}

} // namespace

bool QXFieldAppearanceRule::passiveAppearance()
{
    auto controller = m_field.findControllerField(m_field.passiveAppearanceController().stringValue());
    // A missing controller or a null value counts as a condition that does not hold, so
    // checkAppearance then disables the field, hides it or hides its group, depending on the mode.
    if (!controller || !QXCommonUtil::checkNotNull(controller->value()))
        return false;
    try {
        return evaluateCondition(conditionText(*controller, m_field.passiveAppearanceRule().stringValue()));
    } catch (...) {
        // A condition that cannot be evaluated shows the field as it is.
        qx::Log::caughtException("the appearance condition of field " + m_field.Id().description());
        return false;
    }
}

void QXFieldAppearanceRule::checkAppearance()
{
    if (auto mode = m_field.appearanceMode()) {
        switch (*mode) {
        case QXAppearanceMode::Shown:
            m_field.setIsHidde(false);
            break;
        case QXAppearanceMode::EnabledWhenConditionHolds:
            m_field.setIsEnable(passiveAppearance());
            break;
        case QXAppearanceMode::ShownWhenConditionHolds:
            m_field.setIsHidde(!passiveAppearance());
            break;
        case QXAppearanceMode::GroupShownWhenConditionHolds:
            postHideFieldGroup(m_field.groupName(), !passiveAppearance());
            break;
        case QXAppearanceMode::Hidden:
            m_field.setIsHidde(true);
            break;
        }
    }
    // Computed values are never the user's to change.
    auto kind = m_field.passiveValueKind();
    // Must follow the switch, which sets the flags from the rule alone without asking for the
    // user's rights. It also runs when the field has no appearance mode.
    m_field.keepFlagsWithinRights(kind == QXPassiveValueType::LocalFormula || kind == QXPassiveValueType::ServerCode
        || kind == QXPassiveValueType::ServerFormula || kind == QXPassiveValueType::ReportColumnSummary);
}

void QXFieldAppearanceRule::runAppearanceWork(const std::shared_ptr<QXPassiveMessageModel>&)
{
    auto map = m_field.formDicWithFieldId();
    std::string controllerId = m_field.passiveAppearanceController().stringValue();
    std::shared_ptr<QXFormFieldCellModel> controller;
    if (map) {
        auto found = map->find(controllerId);
        if (found != map->end())
            controller = found->second;
    }
    if (controller) {
        // A controller with same-line fields is a list cell, and the form map gives just one cell
        // for its id. The cell that counts is the one on this field's own line; without one the
        // rule is not run.
        auto controllerLine = controller->sameLineFieldsDic();
        if (controllerLine && !controllerLine->empty()) {
            auto ownLine = m_field.sameLineFieldsDic();
            auto found = ownLine ? ownLine->find(controllerId) : QXFormFieldMap::iterator();
            controller = ownLine && found != ownLine->end() ? found->second : nullptr;
        }
    }
    if (!controller)
        return;
    // Unlike passiveAppearance, an empty number leaves the flags as they are, since there is no
    // operand to put into the condition.
    if (controller->isNumberField() && !QXCommonUtil::checkNotNull(controller->value()))
        return;
    std::string condition = conditionText(*controller, m_field.passiveAppearanceRule().stringValue());
    auto mode = m_field.appearanceMode();
    // The work captures the finished text and the mode by value, so evaluating needs nothing from
    // the field, and the weak pointer lets the field go away meanwhile.
    std::weak_ptr<QXFormFieldCellModel> weakSelf = m_field.weak_from_this();
    QXRuleQueue::shared().run([condition, mode, weakSelf]() -> qx::Task {
        bool holds = evaluateCondition(condition);
        return qx::weakLambda(weakSelf, [holds, mode](QXFormFieldCellModel& self) {
            if (mode == QXAppearanceMode::EnabledWhenConditionHolds) {
                self.setIsEnable(holds && self.myU());
            } else if (mode == QXAppearanceMode::ShownWhenConditionHolds) {
                bool hidden = !(holds && self.myR());
                auto line = self.sameLineFieldsDic();
                if (hidden != self.isHidde() && self.lineNumber() == 0 && line && !line->empty())
                    self.ruleEngine().appearance().adjustListDisplayForColumn(hidden);
                self.setIsHidde(hidden);
            } else if (mode == QXAppearanceMode::GroupShownWhenConditionHolds) {
                postHideFieldGroup(self.groupName(), !holds);
                self.setIsHidde(!(holds && self.myR()));
            }
        });
    });
}

void QXFieldAppearanceRule::adjustListDisplayForColumn(bool hidden)
{
    auto list = m_field.listFieldOfColumn();
    if (!list)
        return;
    // At most the first 20 lines are resized and counted into the list's height; a longer list
    // starts from a larger base height.
    int64_t count = std::min<int64_t>(list->totalSubFormLines(), 20);
    if (count == 0)
        return;
    double unit = list->subFormLineHeight() + 0.5;
    double height = list->totalSubFormLines() > 20 ? 140 : 80;
    auto lines = list->subFormLines();
    for (int64_t i = 0; i < count && i < static_cast<int64_t>(lines.size()); ++i) {
        auto& line = lines[static_cast<size_t>(i)];
        double lineHeight = line->height();
        int64_t visible = line->visibleLineNum();
        if (!hidden) {
            lineHeight += unit;
            if (visible == 3)
                lineHeight += 10;
            line->setVisibleLineNum(visible + 1);
        } else {
            // Hiding the fourth visible column also takes back the extra 10 that showing it added.
            // With a unit of 40.5, three columns take 141, a fourth makes it 191.5, and hiding
            // that one returns to 141.
            lineHeight = visible > 4 ? lineHeight - unit : 3 * unit + 20 - 0.5;
            line->setVisibleLineNum(visible - 1);
        }
        line->setHeight(lineHeight);
        height += lineHeight + 10;
    }
    list->setHeight(height);
}
