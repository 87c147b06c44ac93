#pragma once

#include "form/model/QXPassiveValueType.h"

#include <string>

class QXFieldRuleEngine;
class QXRuleField;

// The values a field takes without a rule message: the defaults of a new form, the user's name,
// unit or position, a date or hour from the server's clock, and the title built from other fields.
class QXFieldAutoValues {
public:
    QXFieldAutoValues(QXRuleField& field, QXFieldRuleEngine& engine)
        : m_field(field)
        , m_engine(engine)
    {
    }

    void autoFillDefaultValue();
    // A title field follows the fields its expression names, joined by "_".
    void checkAutoFillTitel();
    // The text of a server clock item for a time in seconds since 1970.
    static std::string dateItemText(QXPassiveValueType, double seconds);

private:
    QXRuleField& m_field;
    QXFieldRuleEngine& m_engine;
};
