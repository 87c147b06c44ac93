#pragma once

#include "form/model/QXFormFieldMap.h"
#include "form/model/QXPassiveValueType.h"
#include "platform/base/Value.h"

#include <memory>
#include <string>
#include <vector>

class QXFormFieldCellModel;
class QXPassiveMessageModel;
class QXSummaryModel;
struct QXFieldRules;
namespace qx {
class Notification;
}

// The field rules of one field model: its appearance (shown, hidden, locked by another field's
// value), its option list reset by a controlling field, its automatic values (defaults, the user's
// and the server's values, look-ups, product numbers and properties, the title), its formula and,
// for a list field, the summaries of its columns.
//
// The rules run between the field models of one form, with no coordinator between them: a controlling field
// whose value changes posts one notification per dependent field, named by the kind, its own id and
// the dependant's id; the dependant takes the message, coalesces bursts per sender and applies its
// rule. Each field model owns one engine, inline, and the engine reads and writes its field's
// definition, value and flags in place. It runs on the queue that owns its field (see
// QXFormFieldCellModel) and hands its computations to the rule queue (QXRuleQueue). Its bindings,
// messages and receiving are in QXFieldRuleEngine.cpp; formulas and summaries, automatic values and
// appearance in the files beside it; the bound rule state in QXFieldRules.
class QXFieldRuleEngine {
public:
    using Message = std::shared_ptr<QXPassiveMessageModel>;
    using FieldPointer = std::shared_ptr<QXFormFieldCellModel>;
    // The receiving slots of the rule messages, one per kind of work.
    enum class RuleSlot { dataSource, autoFillValue, autoFillFormulation, productProperty };

    explicit QXFieldRuleEngine(QXFormFieldCellModel& field)
        : m_field(field)
    {
    }
    QXFieldRuleEngine(const QXFieldRuleEngine&) = delete;
    QXFieldRuleEngine& operator=(const QXFieldRuleEngine&) = delete;

    // The bound rule state, made when first asked for.
    QXFieldRules& rules();
    const QXFieldRules* rulesIfAny() const { return m_rules.get(); }
    // Drops the rule state and with it the observers the field registered.
    void reset() { m_rules.reset(); }
    // The message the field is handling while it receives.
    const Message& passiveMessageModel() const { return m_passiveMessageModel; }
    void setPassiveMessageModel(Message message) { m_passiveMessageModel = std::move(message); }

    // Bindings of the field's own definition and of the template's rule tables; each runs when the
    // field's matching property is set.
    void passiveRuleCheckToAddObserver();
    void bindAppearanceHash();
    void bindDataSourceHash();
    void bindAutoFillHash();
    void bindControlNameHash();
    void bindSubEntityForm();
    void bindSameLineFields();
    void bindFormTable();
    void joinFormTable(const QXFormFieldMapPointer& map);
    void addDataSourceField(const qx::Value& entry);
    void removePassiveDataSourceField();
    bool checkFieldInList(const std::string& fieldId);

    // Messages.
    void sendPassiveMessage();
    void onReceivePassiveAppearanceNotification(const qx::Notification&);
    void onReceivePassiveDataSourceNotification(const qx::Notification&);
    void onReceivePassiveAutoFillNotifiction(const qx::Notification&);
    void onReceiveProductPropertyChangeNotification(const qx::Notification&);
    void getDataSourceChangeWithMessage(const Message&);
    void getAutoFillValueResultWithMessage(const Message&);
    void getAutoFillFormulationResultWithMessage(const Message&);

    // Formulas and summaries (QXFieldRuleEngineFormula.cpp).
    static std::string decodeFormulation(const std::string&);
    std::string getRealFormulationForField(const FieldPointer& field);
    bool checkFormulationCondition(const qx::Value& condition, const FieldPointer& controllerField, const FieldPointer& beAffectedField);
    qx::Value countListFieldWithFieldId(const std::string& columnId, const FieldPointer& beAffectedField);
    qx::Value countFormulation(const std::string& text);
    void countSubFormFieldsUsePassiveRule(bool usePassiveRule, const Message& passiveMessageModel, bool isCopy);
    const std::vector<std::shared_ptr<QXSummaryModel>>& countResultArray() const;
    std::shared_ptr<QXSummaryModel> summaryForColumn(const std::string& columnId) const;
    FieldPointer productNumberFieldModel() const;

    // Automatic values (QXFieldRuleEngineAutoFill.cpp).
    void autoFillDefaultValue();
    void checkAutoFillTitel();
    static std::string dateItemText(QXPassiveValueType, double seconds);

    // Appearance (QXFieldRuleEngineAppearance.cpp).
    void checkAppearance();
    bool passiveAppearance();

private:
    using RuleWork = void (QXFieldRuleEngine::*)(const Message&);
    bool acceptsRuleMessage(const Message&) const;
    void receiveRuleMessage(RuleSlot, const Message&, double delay, bool isController, RuleWork);
    void clearRuleSlot(RuleSlot);
    void endReceiving();
    void runAppearanceWork(const Message&);
    void applyDataSourceChange(const Message&);
    void applyAutoFillValue(const Message&);
    void requestServerFormulation();
    void requestProductProperties();
    void applyProductProperties(const Message&);
    void sendProductProperty();
    void lookUpProductNumberWithMessage(const Message&);
    FieldPointer listFieldOfColumn() const;
    bool setComputedValue(const qx::Value& result, int depth);
    void adjustListDisplayForColumn(bool hidden);
    bool hasDataSourceController() const;
    void registerWithDataSourceController(const FieldPointer& controller);

    QXFormFieldCellModel& m_field;
    // The fields whose option lists this field resets, as entries {"Id": field id}.
    qx::Value m_dataSourceFields { qx::Value::array() };
    Message m_passiveMessageModel;
    // Shared with the rule queue's work, which reads the formula result cache.
    std::shared_ptr<QXFieldRules> m_rules;
};
