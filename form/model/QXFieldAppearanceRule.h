#pragma once

#include <memory>

class QXPassiveMessageModel;
class QXRuleField;

// The appearance rule of one field: shown, hidden, enabled or its whole group shown by a condition
// on a controlling field's value, always within the user's rights on the field. It keeps no state
// of its own: it reads the field's definition and the controller's value each time.
class QXFieldAppearanceRule {
public:
    explicit QXFieldAppearanceRule(QXRuleField& field)
        : m_field(field)
    {
    }

    // Sets the flags as the rule and the rights decide them now.
    void checkAppearance();
    // Whether the condition holds for the controller's value; false when it cannot be evaluated.
    bool passiveAppearance();
    // A controller's value changed: evaluates the condition on the rule queue and sets the flags.
    void runAppearanceWork(const std::shared_ptr<QXPassiveMessageModel>&);
    // A column of a list shown or hidden: the first lines' cards grow or shrink by a row.
    void adjustListDisplayForColumn(bool hidden);

private:
    QXRuleField& m_field;
};
