/*
 * Fills form fields with values computed, looked up or defaulted rather than typed. Messages from
 * controlling fields are queued behind earlier rule work; the main-queue half then frees the
 * rule's slot, marks the field as receiving and either sets a value at once or asks the server.
 * The receiving state has to be closed on each path, including early exits and failed requests,
 * and answers hold their field weakly because it may be gone by then. Product number and property
 * fields also share a property dictionary, kept on the number field, which decides what the next
 * number look-up asks for.
 */
#include "form/model/QXFieldRuleEngine.h"
#include "form/model/QXRuleField.h"

#include "form/model/QXFormFieldCellModel.h"

#include "form/model/QXFieldRuleSupport.h"
#include "form/model/QXFieldRules.h"
#include "form/model/QXFormNotifications.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXPassiveMessageModel.h"
#include "form/model/QXRuleQueue.h"
#include "form/model/QXSubFormCellModel.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXDataService.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/Date.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UUID.h"
#include "platform/runtime/WeakCallback.h"

// Values that come from somewhere other than the user. QXFieldAutoValues: defaults of a new form,
// the user and the server's clock, the title built from other fields. QXFieldLookUps: server
// look-ups over controlling values, server formulas, product numbers and properties, and the
// option-list reset.

using qx::Value;
using namespace QXFieldRuleSupport;
using Message = QXFieldRuleEngine::Message;

namespace {

// Queues a received message behind the rule work before it, then applies it on the main queue while
// the field still lives.
void applyInRuleOrder(const std::weak_ptr<QXFormFieldCellModel>& weakField, void (QXFieldLookUps::*apply)(const Message&),
    const Message& message)
{
    // The queued work computes nothing and just hands back the task, so its place in the queue is
    // its whole effect. The message is captured by copy because the caller's reference may be gone
    // when the task runs.
    QXRuleQueue::shared().run([applyToField = qx::weakLambda(weakField, [apply, message](QXFormFieldCellModel& field) {
        (field.ruleEngine().lookUps().*apply)(message);
    })]() -> qx::Task { return applyToField; });
}

// Takes the second dot-separated part of a rule: "a.b.c" gives "b". A rule without a dot gives an
// empty string, not an error.
std::string propertyIdOf(const Value& rule)
{
    auto parts = split(rule.stringValue(), '.');
    return parts.size() >= 2 ? parts[1] : std::string();
}

// An empty value removes its key instead of being stored as null. The product number look-up tests
// whether the dictionary is empty and sends its entries as search conditions, so a null left
// behind would count as a condition.
void setOrRemove(Value& dictionary, const std::string& key, const Value& value)
{
    if (QXCommonUtil::checkNotNull(value))
        dictionary.set(key, value);
    else
        dictionary.remove(key);
}

} // namespace

// MARK: - Defaults

void QXFieldAutoValues::autoFillDefaultValue()
{
    try {
        checkAutoFillTitel();
        // Raised before the setters below run: a field without this flag has its first value taken
        // as a loaded one, which sends nothing to dependent fields.
        m_field.setIsHaveSetValue(true);
        if (m_field.controlType() != QXControlTypeLabel && QXCommonUtil::checkNotNull(m_field.defaultValue())) {
            if (m_field.controlType() == QXControlTypeList)
                m_field.buildDefaultLines();
            else
                m_field.setValue(Value(m_field.defaultValue().description()));
        }
        auto kind = m_field.passiveValueKind();
        if (kind && isUserItem(*kind)) {
            auto& user = QXSessionState::shared().currentUser();
            if (!user)
                return;
            if (kind == QXPassiveValueType::UserName)
                m_field.setValue(user->userRealName());
            else if (kind == QXPassiveValueType::UserUnit)
                m_field.setValue(user->ouName());
            else if (kind == QXPassiveValueType::UserPosition)
                m_field.setValue(user->currentPositionName());
            else if (kind == QXPassiveValueType::UserUnitAndPosition)
                m_field.setValue(Value(user->ouName().description() + "-" + user->currentPositionName().description()));
            else
                m_field.setValue(user->rankName());
        } else if (kind && isServerClockItem(*kind)) {
            std::weak_ptr<QXFormFieldCellModel> weakSelf = m_field.weak_from_this();
            // Counts the clock request as open rule work until its answer arrives. The matching
            // endWork() stands outside the check for a living field, so the count is balanced even
            // when the field has gone in the meantime.
            QXRuleQueue::shared().beginWork();
            QXDataService::getServerTimeWithFinishedBlock(qx::weakOrNull(weakSelf, [clockKind = *kind](const std::shared_ptr<QXFormFieldCellModel>& self, const qx::Date& time, const QXOutcome&) {
                if (self)
                    self->setValue(Value(dateItemText(clockKind, time.timeIntervalSince1970())));
                QXRuleQueue::shared().endWork();
            }));
        }
    } catch (...) {
        // A default of an unexpected shape ends the defaults of this field; what was set stays.
        qx::Log::caughtException("the default value of field " + m_field.Id().description());
    }
}

// Turns a moment, in seconds since 1970, into the text of one date item. Numeric items pass
// through an int and so lose their leading zero: July is "07" in the pattern and "7" in the
// result. A kind without a case gives an empty text.
std::string QXFieldAutoValues::dateItemText(QXPassiveValueType kind, double seconds)
{
    qx::Date time(seconds);
    auto format = [](const qx::Date& date, const char* pattern) { return QXCommonUtil::stringFromDate(date, pattern).value_or(""); };
    auto number = [&](const char* pattern) { return Value(format(time, pattern)).intValue(); };
    std::string text;
    switch (kind) {
    case QXPassiveValueType::Today:
        text = format(time, "yyyy-MM-dd");
        break;
    case QXPassiveValueType::ThisYear:
        text = format(time, "yyyy");
        break;
    case QXPassiveValueType::ThisMonthNumber:
        text = std::to_string(number("MM"));
        break;
    case QXPassiveValueType::ThisMonth:
        text = format(time, "yyyy-MM");
        break;
    case QXPassiveValueType::Yesterday:
        // Goes back a fixed 86400 seconds from the given moment, then keeps the date part.
        text = format(time.addingSeconds(-86400), "yyyy-MM-dd");
        break;
    case QXPassiveValueType::LastYear:
        text = std::to_string(number("yyyy") - 1);
        break;
    case QXPassiveValueType::LastMonthNumber: {
        // Wraps within the year: in January 1 - 1 is 0, which becomes 12, while in March the
        // result is 2. The year is not part of this item.
        int month = number("MM") - 1;
        text = std::to_string(month == 0 ? 12 : month);
        break;
    }
    case QXPassiveValueType::ThisHour:
        text = std::to_string(number("HH"));
        break;
    case QXPassiveValueType::PreviousHour: {
        // Wraps at midnight: hour 0 gives -1, which becomes 23. Zero is a valid hour here, so the
        // test is for a negative number, unlike the month's test for 0.
        int hour = number("HH") - 1;
        text = std::to_string(hour < 0 ? 23 : hour);
        break;
    }
    default:
        break;
    }
    return text;
}

// Wires a title field to the fields named in its comma-separated expression. Nothing is written to
// the title here; it is put together when one of those fields reports a change.
void QXFieldAutoValues::checkAutoFillTitel()
{
    if (m_field.fieldName().stringValue() != "Title" || !QXCommonUtil::checkNotNull(m_field.expression()))
        return;
    auto& r = m_engine.rules();
    auto ids = split(m_field.expression().stringValue(), ',');
    r.formulationAutoFillFromValueControllersArray = Value::array();
    for (auto& id : ids)
        r.formulationAutoFillFromValueControllersArray.append(id);
    auto map = m_field.formDicWithFieldId();
    std::weak_ptr<QXFormFieldCellModel> weakSelf = m_field.weak_from_this();
    std::weak_ptr<QXFormFieldMap> weakMap = map;
    for (auto& id : ids) {
        auto field = map ? map->find(id) : QXFormFieldMap::iterator();
        // An id that is not in the form gets no change block, but it stays in the list, where the
        // title's own loop skips it again.
        if (!map || field == map->end())
            continue;
        // The block rebuilds the whole title from the current values, whichever field changed. It
        // holds the title field and the map weakly, since the source fields that own the block sit
        // in that same map and strong references would form a cycle.
        field->second->setFieldValueChangeBlock(qx::weakLambda(weakSelf, weakMap, [ids](QXFormFieldCellModel& self, QXFormFieldMap& map) {
            std::string title;
            for (auto& id : ids) {
                auto found = map.find(id);
                if (found == map.end() || !QXCommonUtil::checkNotNull(found->second->value()))
                    continue;
                // The separator goes in front of a part once there is text before it, so skipped
                // fields leave no gap: "A", null and "B" give "A_B", and a null first field gives
                // no leading underscore.
                if (!title.empty())
                    title += "_";
                title += found->second->value().description();
            }
            self.setValue(Value(title));
        }));
    }
    // The expression is used up by the wiring. Clearing it makes a second call stop at the guard
    // above instead of installing the blocks again.
    m_field.setExpression(Value());
}

// MARK: - Option-list reset

void QXFieldLookUps::clearProductNumberQuietly()
{
    m_field.clearValueQuietly();
}

void QXFieldLookUps::getDataSourceChangeWithMessage(const Message& message)
{
    applyInRuleOrder(m_field.weak_from_this(), &QXFieldLookUps::applyDataSourceChange, message);
}

void QXFieldLookUps::applyDataSourceChange(const Message& message)
{
    // Freed before the work starts, so that a message arriving during it can schedule a run of its
    // own.
    m_engine.clearRuleSlot(QXFieldRuleEngine::RuleSlot::dataSource);
    m_engine.beginReceiving(message);
    m_field.setValue(Value());
    // Setting the value can already have ended the receiving state, so it is closed here only if
    // it is still open.
    if (m_field.isReceiver())
        m_engine.endReceiving();
    // A property that has just been cleared must also leave the number field's dictionary, or the
    // next number look-up would still search by the old value. The number field is the remembered
    // one or, failing that, the controller in the same line, which is then remembered.
    if (m_field.isProductPropertyField()) {
        auto number = productNumberFieldModel();
        if (!number) {
            if (auto line = m_field.sameLineFieldsDic()) {
                auto found = line->find(m_field.passiveValueController().stringValue());
                if (found != line->end())
                    number = found->second;
            }
            m_productNumberFieldModel = number;
        }
        if (number)
            number->mutableProductPropertiesDic().remove(propertyIdOf(m_field.passiveValueRule()));
    }
    m_field.setRealDataSource(Value());
}

// MARK: - Look-ups of values

void QXFieldLookUps::getAutoFillValueResultWithMessage(const Message& message)
{
    applyInRuleOrder(m_field.weak_from_this(), &QXFieldLookUps::applyAutoFillValue, message);
}

// Chooses the source by the field's kind: a server formula, properties carried by the message, or
// a look-up keyed by the controlling values. Kinds outside these just close the receiving state.
void QXFieldLookUps::applyAutoFillValue(const Message& message)
{
    m_engine.clearRuleSlot(QXFieldRuleEngine::RuleSlot::autoFillValue);
    m_engine.beginReceiving(message);
    auto kind = m_field.passiveValueKind();
    if (kind == QXPassiveValueType::ServerFormula) {
        requestServerFormulation();
        return;
    }
    if (kind != QXPassiveValueType::LookedUp && kind != QXPassiveValueType::ReportColumnSummary) {
        m_engine.endReceiving();
        return;
    }
    // For fields that offer options, drops the list held so far, which was loaded under the
    // earlier controlling values.
    auto dropOptions = [this] {
        if (m_field.controlType() == QXControlTypeSelect || m_field.controlType() == QXControlTypeTextWithOptions)
            m_field.setRealDataSource(Value());
    };
    // The message already brings the product's properties, so this branch sets the value without a
    // request of its own.
    if (m_field.isProductPropertyField() && message && message->hasAddition()) {
        applyProductProperties(message);
        dropOptions();
        return;
    }

    bool isList = m_field.controlType() == QXControlTypeList;
    std::string condition;
    bool first = true;
    for (auto& idValue : m_engine.rules().formulationAutoFillFromValueControllersArray.items()) {
        // The separator is written even when a value is missing, so positions still match the
        // controllers: "A", null and "C" give "A;;C". That holds for a simple look-up; a list or a
        // column summary stops at the first missing value instead.
        if (!first)
            condition += ";";
        first = false;
        auto controller = m_field.findControllerField(idValue.stringValue());
        Value value = controller ? controller->value() : Value();
        if (QXCommonUtil::checkNotNull(value)) {
            condition += value.description();
        } else if (isList || kind == QXPassiveValueType::ReportColumnSummary) {
            // Nothing to ask with: the field keeps its value and leaves the receiving state.
            m_engine.endReceiving();
            return;
        }
    }
    Value params;
    if (kind == QXPassiveValueType::ReportColumnSummary) {
        params = Value::dictionary({ { "action", "getReportColumnSummary" }, { "conditionValue", condition }, { "data", m_field.passiveValueRule() } });
    } else if (isList) {
        params = Value::dictionary({ { "action", "getRefListData" }, { "conditionValue", condition }, { "rule", m_field.passiveValueRule() },
            { "targetFormTplId", m_field.entityFormId() }, { "targetFieldId", m_field.Id() } });
        // With remote paging the first request asks for the first 15 rows, starting at 0.
        if (m_field.remotePaging().boolValue()) {
            params.set("start", 0);
            params.set("limit", 15);
        }
    } else {
        params = Value::dictionary({ { "action", "getNameByValue" }, { "conditionValue", condition }, { "data", m_field.passiveValueRule() } });
    }
    std::weak_ptr<QXFormFieldCellModel> weakSelf = m_field.weak_from_this();
    QXRuleQueue::shared().request(
        params,
        qx::weakLambda(weakSelf, [](QXFormFieldCellModel& self, const Value& data) {
            self.setValue(data);
            if (self.isReceiver())
                self.ruleEngine().endReceiving();
        }),
        qx::weakLambda(weakSelf, [](QXFormFieldCellModel& self) {
            // A failed look-up sets nothing, and the field no longer counts as receiving.
            self.ruleEngine().endReceiving();
        }));
    // Done here rather than in the answer's callback, so the old options go even if the look-up
    // fails.
    dropOptions();
}

// Asks the server to evaluate the field's formula. All controllers need a value: the first one
// missing, or not found, ends the attempt and leaves the field's present value alone.
void QXFieldLookUps::requestServerFormulation()
{
    Value conditions = Value::array();
    for (auto& idValue : m_engine.rules().complexFormulationControllers.items()) {
        auto controller = m_field.findControllerField(idValue.stringValue());
        if (!controller || !QXCommonUtil::checkNotNull(controller->value())) {
            m_engine.endReceiving();
            return;
        }
        conditions.append(Value::dictionary({ { "Id", controller->Id() }, { "Value", controller->value() } }));
    }
    Value params = Value::dictionary({ { "action", "getDataRefference" }, { "formTplId", m_field.formTplId() }, { "fieldId", m_field.Id() },
        { "conditionValues", conditions.toJSON() } });
    std::weak_ptr<QXFormFieldCellModel> weakSelf = m_field.weak_from_this();
    QXRuleQueue::shared().request(
        params,
        qx::weakLambda(weakSelf, [](QXFormFieldCellModel& self, const Value& data) {
            // Taken before the value is set and the receiving state closed, either of which may
            // replace the field's message; the recount of the list below still has to pass it on.
            auto message = self.ruleEngine().passiveMessageModel();
            self.setValue(data);
            if (self.isReceiver())
                self.ruleEngine().endReceiving();
            // A field without a list id belongs to no list, so there is no line to refresh and no
            // summary to recount.
            if (!QXCommonUtil::checkNotNull(self.listFieldId()))
                return;
            auto map = self.formDicWithFieldId();
            auto list = map ? map->find(self.listFieldId().stringValue()) : QXFormFieldMap::iterator();
            auto notice = QXPassiveMessageModel::create();
            notice->setLastSenderlineNumber(self.lineNumber());
            notice->setMessageName(Value(QXFormNotifications::saveSubFormDone));
            qx::NotificationCenter::defaultCenter().postValue(QXFormNotifications::saveSubFormDone + self.listFieldId().stringValue(), notice->dictionary());
            if (map && list != map->end()) {
                auto sameLine = self.sameLineFieldsDic();
                // The field's own line is recognised by sharing the same field map object, not by
                // comparing contents. Matches are gathered first and refreshed afterwards, so a
                // refresh cannot disturb the walk over the list's lines.
                std::vector<std::shared_ptr<QXSubFormCellModel>> ownLines;
                for (auto& line : list->second->subFormLinesInPlace()) {
                    if (line->sameLineFieldsDic() == sameLine)
                        ownLines.push_back(line);
                }
                for (auto& line : ownLines)
                    line->refreshDataDic();
                // Has to follow the refresh: the summaries are counted from the lines' records,
                // which would otherwise still hold the value from before the formula's answer.
                list->second->countSubFormFieldsUsePassiveRule(true, message, false);
            }
        }),
        qx::weakLambda(weakSelf, [](QXFormFieldCellModel& self) {
            self.ruleEngine().endReceiving();
        }));
}

// MARK: - Product numbers and properties

void QXFieldLookUps::requestProductProperties()
{
    Value params = Value::dictionary({ { "action", "getProductPropertiesByProductNumber" }, { "productNumber", m_field.value() },
        { "productNumberFieldId", m_field.productNumberFieldId() }, { "productFormId", m_field.productFormId() } });
    std::weak_ptr<QXFormFieldCellModel> weakSelf = m_field.weak_from_this();
    QXRuleQueue::shared().request(params, qx::weakLambda(weakSelf, [](QXFormFieldCellModel& owner, const Value& properties) {
        // A strong reference keeps the number field alive while the receivers run, and goes into
        // each message so that they can reach its property dictionary.
        auto self = qx::sharedFrom(&owner);
        std::string id = self->Id().stringValue();
        auto& r = self->ruleEngine().rules();
        for (auto& entry : r.autoFillFields.items()) {
            std::string target = entry.get("Id").stringValue();
            std::shared_ptr<QXPassiveMessageModel> message;
            if (!self->isReceiver() || !self->ruleEngine().passiveMessageModel()) {
                message = QXPassiveMessageModel::createWithSender(id, self->lineNumber(), QXFormNotifications::passiveAutoFill);
            } else {
                auto field = self->findControllerField(target);
                auto received = self->ruleEngine().passiveMessageModel();
                // Inside a running chain, a target is passed over if it already holds a value or
                // has itself sent in this chain. Without the second test a property that led to
                // this number would be filled by it again, and the two could keep triggering each
                // other.
                if ((field && QXCommonUtil::checkNotNull(field->value())) || received->hasSender(QXPassiveMessageModel::senderKey(target, self->lineNumber())))
                    continue;
                // A copy is extended, so the received message keeps its own senders and the next
                // target in the loop starts from the same state.
                message = received->passedOnCopy();
                message->addSender(QXPassiveMessageModel::senderKey(id, self->lineNumber()));
                message->setLastSenderId(Value(id));
                message->setLastSenderlineNumber(self->lineNumber());
            }
            message->setAddition(self, properties);
            // The name joins the sender's and the target's ids, so the message is addressed to one
            // pair of fields.
            qx::NotificationCenter::defaultCenter().post(QXFormNotifications::passiveAutoFill + id + target, message);
        }
    }));
}

// Takes this field's property out of the message. If it is not there the value is null, which
// empties the field and removes the property from the number field's dictionary.
void QXFieldLookUps::applyProductProperties(const Message& message)
{
    std::string propertyId = propertyIdOf(m_field.passiveValueRule());
    Value value = message->productPropertiesDic().isDictionary() ? message->productPropertiesDic().get(propertyId) : Value();
    auto number = message->productNumberField();
    m_productNumberFieldModel = number;
    // The dictionary is updated before the field's value is set, so whatever the setter triggers
    // finds the new property there.
    if (number)
        setOrRemove(number->mutableProductPropertiesDic(), propertyId, value);
    m_field.setValue(value);
    m_field.setIsModify(true);
    m_engine.endReceiving();
    QXFormFieldCellModel::postReloadTableView();
}

// Records a changed property with its number field, then asks for the product number to be looked
// up again. The record is made even when one of the checks below keeps the message from being
// sent.
void QXFieldLookUps::sendProductProperty()
{
    std::string propertyId = propertyIdOf(m_field.passiveValueRule());
    auto number = productNumberFieldModel();
    if (!number) {
        // The fallback is accepted only if the controller really is a product number field;
        // another kind of controller has no use for the dictionary entry.
        if (auto found = m_field.findControllerField(m_field.passiveValueController().stringValue()); found && found->isProductNumberField())
            number = found;
    }
    if (number)
        setOrRemove(number->mutableProductPropertiesDic(), propertyId, m_field.value());
    if (m_engine.rules().isPassiveDataSourceControllerField)
        return;
    // This value came from a product number's own fill. Reporting it back would look up the number
    // that has just supplied it.
    if (m_field.isReceiver() && m_engine.passiveMessageModel() && m_engine.passiveMessageModel()->messageName().stringValue() == QXFormNotifications::passiveAutoFill)
        return;
    auto message = QXPassiveMessageModel::createWithSender(m_field.Id().stringValue(), m_field.lineNumber(), QXFormNotifications::productPropertyChange, !m_field.isReceiver());
    message->setLastSenderId(Value(propertyId));
    // With no number field remembered yet, the message carries a block through which the receiver
    // hands itself over. Later changes of this property can then write straight into its
    // dictionary.
    if (!productNumberFieldModel()) {
        std::weak_ptr<QXFormFieldCellModel> weakSelf = m_field.weak_from_this();
        message->setAfterReceiveBlock(qx::weakLambda(weakSelf, [](QXFormFieldCellModel& self, const std::shared_ptr<QXFormFieldCellModel>& numberField) {
            self.ruleEngine().lookUps().m_productNumberFieldModel = numberField;
        }));
    }
    // Addressed by the product form's id, since the sender may not know which field holds the
    // number.
    qx::NotificationCenter::defaultCenter().post(QXFormNotifications::productPropertyChange + m_field.productFormId().stringValue(), message);
}

// Finds the product number that matches the properties gathered so far. With no properties left
// there is nothing to search by, and an existing number is emptied through the ordinary setter.
void QXFieldLookUps::lookUpProductNumberWithMessage(const Message& message)
{
    m_engine.beginReceiving(message);
    if (message->afterReceiveBlock())
        message->afterReceiveBlock()(m_field.shared_from_this());
    if (m_field.productPropertiesDic().isDictionary() && !m_field.productPropertiesDic().empty()) {
        Value properties = Value::array();
        for (auto& [key, value] : m_field.productPropertiesDic().entries())
            properties.append(Value::dictionary({ { "FieldId", key }, { "Value", value } }));
        Value params = Value::dictionary({ { "action", "getProductNumberByProductProperties" }, { "productProperties", properties.toJSON() },
            { "productNumberFieldId", m_field.productNumberFieldId() }, { "productFormId", m_field.productFormId() } });
        std::weak_ptr<QXFormFieldCellModel> weakSelf = m_field.weak_from_this();
        QXRuleQueue::shared().request(
            params,
            qx::weakLambda(weakSelf, [](QXFormFieldCellModel& self, const Value& numbers) {
                // Exactly one match sets the number; an empty list, or two products sharing the
                // properties, does not.
                if (numbers.isArray() && numbers.count() == 1) {
                    self.setValue(numbers.at(0));
                    if (self.isReceiver())
                        self.ruleEngine().endReceiving();
                    return;
                }
                // No product or several: the number is cleared without telling anyone.
                self.ruleEngine().lookUps().clearProductNumberQuietly();
                self.ruleEngine().endReceiving();
                QXFormFieldCellModel::postReloadTableView();
            }),
            qx::weakLambda(weakSelf, [](QXFormFieldCellModel& self) {
                self.ruleEngine().endReceiving();
            }));
    } else if (QXCommonUtil::checkNotNull(m_field.value())) {
        m_field.setValue(Value());
    }
    // Closes the receiving state only where no request was made. With properties present it stays
    // open until the answer or the failure callback closes it.
    if (m_field.isReceiver() && !(m_field.productPropertiesDic().isDictionary() && !m_field.productPropertiesDic().empty()))
        m_engine.endReceiving();
    m_engine.clearRuleSlot(QXFieldRuleEngine::RuleSlot::productProperty);
}
