#pragma once

#include "form/model/QXFieldAppearanceRule.h"
#include "form/model/QXFieldAutoValues.h"
#include "form/model/QXFieldFormulas.h"
#include "form/model/QXFieldLookUps.h"
#include "form/model/QXFieldSummaries.h"
#include "form/model/QXFormFieldMap.h"
#include "platform/base/Value.h"

#include <memory>
#include <string>
#include <vector>

class QXFormFieldCellModel;
class QXPassiveMessageModel;
class QXRuleField;
class QXSummaryModel;
struct QXFieldRules;
namespace qx {
class Notification;
}

// The field rules of one field model, and the network of rule messages they run on. The rules are
// parts of their own that share no state: appearance (QXFieldAppearanceRule), automatic values
// (QXFieldAutoValues), formulas (QXFieldFormulas), the summaries of a list (QXFieldSummaries) and
// look-ups (QXFieldLookUps). The engine binds the template's rule tables to field ids, sends and
// receives the messages, and holds what the parts share: the bound rule state (QXFieldRules) and the
// message the field is receiving.
//
// The rules run between the field models of one form, with no coordinator between them: a
// controlling field whose value changes posts one notification per dependent field, named by the
// kind, its own id and the dependant's id; the dependant takes the message, coalesces bursts per
// sender in a receiving slot and hands it to the part whose work it is. Each field model owns one
// engine, inline, and the engine reaches its field only through the field's view of itself
// (QXRuleField). It runs on the queue that owns its field (see QXFormFieldCellModel) and hands its
// computations to the rule queue (QXRuleQueue). Bindings, messages and receiving are in
// QXFieldRuleEngine.cpp; the parts in the files beside it.
class QXFieldRuleEngine {
public:
    using Message = std::shared_ptr<QXPassiveMessageModel>;
    using FieldPointer = std::shared_ptr<QXFormFieldCellModel>;
    // The receiving slots of the rule messages, one per kind of work.
    enum class RuleSlot { dataSource, autoFillValue, autoFillFormulation, productProperty };

    explicit QXFieldRuleEngine(QXRuleField& field)
        : m_field(field)
        , m_appearance(field)
        , m_autoValues(field, *this)
        , m_formulas(field, *this)
        , m_summaries(field)
        , m_lookUps(field, *this)
    {
    }
    QXFieldRuleEngine(const QXFieldRuleEngine&) = delete;
    QXFieldRuleEngine& operator=(const QXFieldRuleEngine&) = delete;

    QXFieldAppearanceRule& appearance() { return m_appearance; }
    QXFieldAutoValues& autoValues() { return m_autoValues; }
    QXFieldFormulas& formulas() { return m_formulas; }
    QXFieldSummaries& summaries() { return m_summaries; }
    const QXFieldSummaries& summaries() const { return m_summaries; }
    QXFieldLookUps& lookUps() { return m_lookUps; }

    // The bound rule state, made when first asked for.
    QXFieldRules& rules();
    const QXFieldRules* rulesIfAny() const { return m_rules.get(); }
    // The same, for work on the rule queue that must hold it while it runs; none before it is made.
    const std::shared_ptr<QXFieldRules>& sharedRules() const { return m_rules; }
    // Drops the rule state, the summaries and the product number field, and with them the observers
    // the field registered.
    void reset();
    // The message the field is handling while it receives.
    const Message& passiveMessageModel() const { return m_passiveMessageModel; }
    void setPassiveMessageModel(Message message) { m_passiveMessageModel = std::move(message); }
    // The field takes a message as its own while it applies it; endReceiving lets it go.
    void beginReceiving(const Message&);
    void endReceiving();
    // Frees a receiving slot: its sender and the messages waiting for their timers.
    void clearRuleSlot(RuleSlot);

    // Bindings of the field's own definition and of the template's rule tables; each runs when the
    // field's matching property is set.
    void passiveRuleCheckToAddObserver();
    void bindAppearanceHash();
    void bindDataSourceHash();
    void bindAutoFillHash();
    void bindControlNameHash();
    void bindSubEntityForm() { m_summaries.bind(); }
    void bindSameLineFields();
    void bindFormTable();
    void joinFormTable(const QXFormFieldMapPointer& map);
    void addDataSourceField(const qx::Value& entry);
    void removePassiveDataSourceField();
    bool checkFieldInList(const std::string& fieldId);

    // Messages.
    void sendPassiveMessage();
    // The fields a change of this field's value sends to, when that is all sendPassiveMessage would
    // send: none (a null pointer) for a field that also drives an appearance or an option list, is a
    // product number or property, or is passing on a message it receives. The cells of a list column
    // share their rule tables, so a batch of a column's results asks whether any of these fields hears
    // a line (hearsLine) once, not for every line.
    const qx::Value* valueDependantsOnly() const;
    // Whether a message of this field's line reaches any of the fields that `dependants` names: a
    // field of the main form, which has no lines, drops it unread.
    bool hearsLine(const qx::Value& dependants) const;
    void onReceivePassiveAppearanceNotification(const qx::Notification&);
    void onReceivePassiveDataSourceNotification(const qx::Notification&);
    void onReceivePassiveAutoFillNotifiction(const qx::Notification&);
    void onReceiveProductPropertyChangeNotification(const qx::Notification&);

private:
    bool acceptsRuleMessage(const Message&) const;
    void receiveRuleMessage(RuleSlot, const Message&, double delay, bool isController);
    // The work of a slot's message, handed to the part it belongs to.
    void runRuleWork(RuleSlot, const Message&);
    bool hasDataSourceController() const;
    void registerWithDataSourceController(const FieldPointer& controller);

    QXRuleField& m_field;
    QXFieldAppearanceRule m_appearance;
    QXFieldAutoValues m_autoValues;
    QXFieldFormulas m_formulas;
    QXFieldSummaries m_summaries;
    QXFieldLookUps m_lookUps;
    // The fields whose option lists this field resets, as entries {"Id": field id}.
    qx::Value m_dataSourceFields { qx::Value::array() };
    Message m_passiveMessageModel;
    // Shared with the rule queue's work, which reads the formula result cache.
    std::shared_ptr<QXFieldRules> m_rules;
};
