#pragma once

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>

class QXFieldRuleEngine;
class QXFormFieldCellModel;
class QXPassiveMessageModel;
class QXRuleField;

// The formula of a computed field, or of a computed column read once for all its lines: the values
// and summaries it names are read on the main queue, the formula is evaluated on the rule queue, and
// the results are set back on the main queue. Its bound formula and result cache are in the rule
// state (QXFieldRules), which the rule queue's work holds while it runs.
class QXFieldFormulas {
public:
    using FieldPointer = std::shared_ptr<QXFormFieldCellModel>;

    QXFieldFormulas(QXRuleField& field, QXFieldRuleEngine& engine)
        : m_field(field)
        , m_engine(engine)
    {
    }

    static std::string decodeFormulation(const std::string&);
    // The formula with the values it reads for `field` in place.
    std::string getRealFormulationForField(const FieldPointer& field);
    bool checkFormulationCondition(const qx::Value& condition, const FieldPointer& controllerField, const FieldPointer& beAffectedField);
    qx::Value countListFieldWithFieldId(const std::string& columnId, const FieldPointer& beAffectedField);
    qx::Value countFormulation(const std::string& text);
    // Computes the formula again for the field, or for every line of a column, and sets the results.
    void getAutoFillFormulationResultWithMessage(const std::shared_ptr<QXPassiveMessageModel>&);
    // Sets a computed result unless the field holds it already; true when it was set. A line's cell
    // set with the rest of its column's results gives `lineSends`: whether its change is sent on,
    // which the batch asks once for the column (see QXFieldRuleEngine::valueDependantsOnly).
    bool setComputedValue(const qx::Value& result, int depth, const bool* lineSends = nullptr);
    // As setComputedValue, with the result already as the field stores it (`stored`); a list, picture
    // or attachment field takes `result` itself.
    bool setStoredValue(const qx::Value& result, const qx::Value& stored, int depth, const bool* lineSends);
    // How many times a field's or a line's formula has been evaluated in this process: a test counts
    // the evaluations an edit makes.
    static int64_t evaluations();

private:
    QXRuleField& m_field;
    QXFieldRuleEngine& m_engine;
};
