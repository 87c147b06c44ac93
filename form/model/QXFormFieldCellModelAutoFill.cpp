/*
 * Fills a form field by handing each computed or fetched value to setValue. Messages from other
 * fields pass through applyInRuleOrder to an apply method, which stores the message, marks the
 * field as receiving and then sets a value at once or sends a request through QXRuleQueue. The
 * receiving state must be ended on each way out, so replies, failures and early returns call
 * endReceiving. Product fields share a property dictionary held by the number field: property
 * fields write into it, and the number look-up reads it. Callbacks hold the field weakly, so a
 * reply to a closed form does nothing to it.
 */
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

// Values that come from somewhere other than the user: defaults of a new form, the user and the
// server's clock, the title built from other fields, server look-ups over controlling values, server
// formulas, and product numbers and properties. The option-list reset lives here too.

using qx::Value;
using namespace QXFieldRuleSupport;
using Message = QXFormFieldCellModel::PassiveMessage;

namespace {

// Queues a received message behind the rule work before it, then applies it on the main queue while
// the field still lives.
void applyInRuleOrder(const std::weak_ptr<QXFormFieldCellModel>& weakField, void (QXFormFieldCellModel::*apply)(const Message&),
    const Message& message)
{
    // The outer lambda builds the task and the inner one does the work. Both copy the weak pointer
    // and the message, so neither keeps the field alive while it waits.
    QXRuleQueue::shared().run([weakField, apply, message]() -> qx::Task {
        return [weakField, apply, message] {
            if (auto field = weakField.lock())
                (field.get()->*apply)(message);
        };
    });
}

// Takes the second dot-separated part of a rule: "A.B.C" gives "B". A rule without a dot gives an
// empty id.
std::string propertyIdOf(const Value& rule)
{
    auto parts = split(rule.stringValue(), '.');
    return parts.size() >= 2 ? parts[1] : std::string();
}

// A null value removes the key instead of being stored, so an emptied property no longer counts
// when lookUpProductNumberWithMessage tests whether the dictionary is empty.
void setOrRemove(Value& dictionary, const std::string& key, const Value& value)
{
    if (QXCommonUtil::checkNotNull(value))
        dictionary.set(key, value);
    else
        dictionary.remove(key);
}

} // namespace

// MARK: - Defaults

void QXFormFieldCellModel::autoFillDefaultValue()
{
    try {
        checkAutoFillTitel();
        m_isHaveSetValue = true;
        // Labels take no form default. A list parses its default into lines, while other controls
        // get it as text.
        if (controlType() != QXControlTypeLabel && QXCommonUtil::checkNotNull(m_defaultValue)) {
            if (controlType() == QXControlTypeList)
                setDefaultLines();
            else
                setValue(Value(m_defaultValue.description()));
        }
        // Comes after the form default, so a code handled below overwrites it: with default "x"
        // and code 5 the field ends up with ouName. Without a current user the method returns and
        // "x" stays.
        int code = codeOf(m_passiveValueType);
        if (code >= 4 && code <= 8) {
            auto& user = QXSessionState::shared().currentUser();
            if (!user)
                return;
            if (code == 4)
                setValue(user->userRealName());
            else if (code == 5)
                setValue(user->ouName());
            else if (code == 6)
                setValue(user->currentPositionName());
            else if (code == 7)
                setValue(Value(user->ouName().description() + "-" + user->currentPositionName().description()));
            else
                setValue(user->rankName());
        } else if ((code >= 9 && code <= 12) || (code >= 16 && code <= 20)) {
            std::weak_ptr<QXFormFieldCellModel> weakSelf = weak_from_this();
            // Tells the queue that work is open until the server's clock answers; the callback
            // closes it with endWork.
            QXRuleQueue::shared().beginWork();
            QXDataService::getServerTimeWithFinishedBlock([weakSelf, code](const qx::Date& time, bool) {
                if (auto self = weakSelf.lock())
                    self->setValue(Value(dateItemText(code, time.timeIntervalSince1970())));
                // Stands outside the check on self because beginWork has to be matched even when
                // the field is gone by now.
                QXRuleQueue::shared().endWork();
            });
        }
    } catch (...) {
        // A default of an unexpected shape ends the defaults of this field; what was set stays.
        qx::Log::caughtException("the default value of field " + m_Id.description());
    }
}

// Turns a moment, in seconds since 1970, into the text for one date code. An unlisted code or a
// failed date format gives empty text. Month and hour codes go through an integer and so lose the
// leading zero: March is "3", not "03".
std::string QXFormFieldCellModel::dateItemText(int code, double seconds)
{
    qx::Date time(seconds);
    auto format = [](const qx::Date& date, const char* pattern) { return QXCommonUtil::stringFromDate(date, pattern).value_or(""); };
    auto number = [&](const char* pattern) { return Value(format(time, pattern)).intValue(); };
    std::string text;
    switch (code) {
    case 9:
        text = format(time, "yyyy-MM-dd");
        break;
    case 10:
        text = format(time, "yyyy");
        break;
    case 11:
        text = std::to_string(number("MM"));
        break;
    case 12:
        text = format(time, "yyyy-MM");
        break;
    case 16:
        // Steps back 86400 seconds, 24 hours, before formatting, so month and year ends come out
        // right: noon on 2024-03-01 gives "2024-02-29".
        text = format(time.addingSeconds(-86400), "yyyy-MM-dd");
        break;
    case 17:
        text = std::to_string(number("yyyy") - 1);
        break;
    case 18: {
        // The previous month: January gives 1 - 1 = 0, which becomes 12. The year is not part of
        // the result.
        int month = number("MM") - 1;
        text = std::to_string(month == 0 ? 12 : month);
        break;
    }
    case 19:
        text = std::to_string(number("HH"));
        break;
    case 20: {
        // The previous hour on the 24-hour clock: 0 gives -1, which becomes 23.
        int hour = number("HH") - 1;
        text = std::to_string(hour < 0 ? 23 : hour);
        break;
    }
    default:
        break;
    }
    return text;
}

// Builds the list's lines from a JSON array of arrays, one inner array per line. Existing lines
// are replaced, and m_value, the line count and the height are rebuilt along with them.
void QXFormFieldCellModel::setDefaultLines()
{
    // Raw line breaks are not allowed inside JSON strings, so they are taken out before parsing.
    Value lines = Value::fromJSON(replaceAll(m_defaultValue.stringValue(), "\n", ""));
    if (!lines.isArray() || lines.empty()) {
        // Nothing usable was parsed: the default is dropped and the lines the field already has
        // stay untouched.
        m_defaultValue = Value();
        return;
    }
    // Without a sub-form template there are no columns, and the records below carry just Id,
    // OrderIndex and Action.
    Value columns = m_subEntityFormDic && m_subEntityFormDic->subFormTemplate ? m_subEntityFormDic->subFormTemplate->fields() : Value::array();
    auto self = shared_from_this();
    setSubFormLines({});
    m_value = Value::array();
    m_totalSubFormLines = 0;
    // Starting height. Each of the first 20 lines adds its own height plus 10, then 20 is added
    // for up to 20 lines or 80 for more. Three lines of 40 give 60 + 3 * 50 + 20 = 230; 25 such
    // lines give 60 + 20 * 50 + 80 = 1140.
    m_height = 60;
    // Every cell of every line joins the form's field map: room for them all at once spares the map
    // growing step by step through a long list.
    if (auto map = formDicWithFieldId())
        map->reserve(map->size() + lines.count() * columns.count());
    for (size_t i = 0; i < lines.count(); ++i) {
        Value values = lines.at(i);
        // Caught in autoFillDefaultValue, which then also skips the defaults that depend on the
        // passive value code.
        if (!values.isArray())
            throw std::runtime_error("a default line is not a list");
        Value record = Value::dictionary({ { "Id", qx::UUID::createString() }, { "OrderIndex", static_cast<int64_t>(i) }, { "Action", "create" } });
        // Values are matched to columns by position, and the shorter side sets the limit: with
        // three values and two columns the third value is ignored. Reordering the template's
        // fields therefore changes where defaults land.
        for (size_t j = 0; j < values.count() && j < columns.count(); ++j)
            record.set(columns.at(j).get("FieldName").stringValue(), values.at(j));
        m_value.append(record);
        auto line = QXSubFormCellModel::create(record, Value(), self, true, false);
        ++m_totalSubFormLines;
        if (m_totalSubFormLines <= 20)
            m_height += line->height() + 10;
        // Stored as it goes, so lines already made stay when a later one is malformed.
        appendSubFormLine(std::move(line));
    }
    if (m_totalSubFormLines >= 1 && m_totalSubFormLines <= 20)
        m_height += 20;
    else if (m_totalSubFormLines > 20)
        m_height += 80;
    setIsModify(true);
    // The summaries follow the lines, as they do whenever a list's lines change.
    countSubFormFieldsUsePassiveRule(true, nullptr, false);
    postReloadTableView();
}

// Makes a Title field follow other fields. Its expression is a comma-separated list of field ids,
// and each one found gets a block that rebuilds the title when that field changes. No title is set
// here; the first one appears with the first change.
void QXFormFieldCellModel::checkAutoFillTitel()
{
    if (m_fieldName.stringValue() != "Title" || !QXCommonUtil::checkNotNull(m_expression))
        return;
    auto& r = rules();
    auto ids = split(m_expression.stringValue(), ',');
    r.formulationAutoFillFromValueControllersArray = Value::array();
    for (auto& id : ids)
        r.formulationAutoFillFromValueControllersArray.append(id);
    auto map = formDicWithFieldId();
    std::weak_ptr<QXFormFieldCellModel> weakSelf = weak_from_this();
    // The map owns the fields and the fields own these blocks, so a strong pointer to the map in a
    // block would form a cycle that is never freed.
    std::weak_ptr<QXFormFieldMap> weakMap = map;
    for (auto& id : ids) {
        auto field = map ? map->find(id) : QXFormFieldMap::iterator();
        if (!map || field == map->end())
            continue;
        // The whole title is rebuilt on a change, in the order of the expression. Unset fields are
        // skipped along with their separator: "A", unset, "C" gives "A_C".
        field->second->setFieldValueChangeBlock([weakSelf, weakMap, ids] {
            auto self = weakSelf.lock();
            auto map = weakMap.lock();
            if (!self || !map)
                return;
            std::string title;
            for (auto& id : ids) {
                auto found = map->find(id);
                if (found == map->end() || !QXCommonUtil::checkNotNull(found->second->value()))
                    continue;
                if (!title.empty())
                    title += "_";
                title += found->second->value().description();
            }
            self->setValue(Value(title));
        });
    }
    // Cleared last, once the ids have been copied into the rules and the blocks.
    setExpression(Value());
}

// MARK: - Option-list reset

void QXFormFieldCellModel::getDataSourceChangeWithMessage(const Message& message)
{
    applyInRuleOrder(weak_from_this(), &QXFormFieldCellModel::applyDataSourceChange, message);
}

// Empties the field because the choice it depended on has changed. The message and receiving flag
// are stored before setValue, so whatever setValue triggers can see that the change came from
// another field.
void QXFormFieldCellModel::applyDataSourceChange(const Message& message)
{
    clearRuleSlot(RuleSlot::dataSource);
    m_isReceiver = true;
    m_passiveMessageModel = message;
    setValue(Value());
    // setValue may already have ended the receiving state, hence the check before ending it. The
    // request callbacks do the same.
    if (m_isReceiver)
        endReceiving();
    // The property is also taken out of the number field's dictionary, or the next number look-up
    // would still search with the old option. If the number field is not known yet, it is sought
    // on the same line and remembered.
    if (m_isProductPropertyField) {
        auto number = productNumberFieldModel();
        if (!number) {
            if (auto line = sameLineFieldsDic()) {
                auto found = line->find(m_passiveValueController.stringValue());
                if (found != line->end())
                    number = found->second;
            }
            rules().productNumberFieldModel = number;
        }
        if (number)
            number->mutableProductPropertiesDic().remove(propertyIdOf(m_passiveValueRule));
    }
    setRealDataSource(Value());
}

// MARK: - Automatic values

void QXFormFieldCellModel::getAutoFillValueResultWithMessage(const Message& message)
{
    applyInRuleOrder(weak_from_this(), &QXFormFieldCellModel::applyAutoFillValue, message);
}

// Chooses the source by code: 13 asks for a server formula, 14 for a report summary, and 1 for
// list data or a name by value. Other codes just leave the receiving state.
void QXFormFieldCellModel::applyAutoFillValue(const Message& message)
{
    clearRuleSlot(RuleSlot::autoFillValue);
    m_isReceiver = true;
    m_passiveMessageModel = message;
    int code = codeOf(m_passiveValueType);
    if (code == 13) {
        requestServerFormulation();
        return;
    }
    if (code != 1 && code != 14) {
        endReceiving();
        return;
    }
    auto dropOptions = [this] {
        if (controlType() == QXControlTypeSelect || controlType() == QXControlTypeTextWithOptions)
            setRealDataSource(Value());
    };
    // The message already carries the product's properties, so the value is taken from it and no
    // request is sent.
    if (m_isProductPropertyField && message && message->hasAddition()) {
        applyProductProperties(message);
        dropOptions();
        return;
    }

    bool isList = controlType() == QXControlTypeList;
    std::string condition;
    // A flag rather than a test for empty text, so that a missing value keeps its place. Three
    // controllers with "A", nothing and "C" give "A;;C", and a missing first value gives ";B".
    bool first = true;
    for (auto& idValue : rules().formulationAutoFillFromValueControllersArray.items()) {
        if (!first)
            condition += ";";
        first = false;
        auto controller = findControllerField(idValue.stringValue());
        Value value = controller ? controller->value() : Value();
        if (QXCommonUtil::checkNotNull(value)) {
            condition += value.description();
        } else if (isList || code == 14) {
            // Nothing to ask with: the field keeps its value and leaves the receiving state.
            endReceiving();
            return;
        }
    }
    Value params;
    if (code == 14) {
        params = Value::dictionary({ { "action", "getReportColumnSummary" }, { "conditionValue", condition }, { "data", m_passiveValueRule } });
    } else if (isList) {
        params = Value::dictionary({ { "action", "getRefListData" }, { "conditionValue", condition }, { "rule", m_passiveValueRule },
            { "targetFormTplId", m_entityFormId }, { "targetFieldId", m_Id } });
        // With remote paging just the first 15 lines are asked for.
        if (m_remotePaging.boolValue()) {
            params.set("start", 0);
            params.set("limit", 15);
        }
    } else {
        params = Value::dictionary({ { "action", "getNameByValue" }, { "conditionValue", condition }, { "data", m_passiveValueRule } });
    }
    std::weak_ptr<QXFormFieldCellModel> weakSelf = weak_from_this();
    QXRuleQueue::shared().request(
        params,
        [weakSelf](const Value& data) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            self->setValue(data);
            if (self->m_isReceiver)
                self->endReceiving();
        },
        [weakSelf] {
            // A failed look-up sets nothing, and the field no longer counts as receiving.
            if (auto self = weakSelf.lock())
                self->endReceiving();
        });
    dropOptions();
}

// Sends each controller's id and value to the server for a formula. One missing controller or
// value ends the attempt, and the field keeps its value.
void QXFormFieldCellModel::requestServerFormulation()
{
    Value conditions = Value::array();
    for (auto& idValue : rules().complexFormulationControllers.items()) {
        auto controller = findControllerField(idValue.stringValue());
        if (!controller || !QXCommonUtil::checkNotNull(controller->value())) {
            endReceiving();
            return;
        }
        conditions.append(Value::dictionary({ { "Id", controller->Id() }, { "Value", controller->value() } }));
    }
    Value params = Value::dictionary({ { "action", "getDataRefference" }, { "formTplId", m_formTplId }, { "fieldId", m_Id },
        { "conditionValues", conditions.toJSON() } });
    std::weak_ptr<QXFormFieldCellModel> weakSelf = weak_from_this();
    QXRuleQueue::shared().request(
        params,
        [weakSelf](const Value& data) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // Kept before setValue and endReceiving, which may change the member, because the
            // list's summaries need it further down.
            auto message = self->m_passiveMessageModel;
            self->setValue(data);
            if (self->m_isReceiver)
                self->endReceiving();
            // The rest concerns fields that belong to a list: its listeners are told, the record
            // of the line is refreshed and the summaries are counted again.
            if (!QXCommonUtil::checkNotNull(self->m_listFieldId))
                return;
            auto map = self->formDicWithFieldId();
            auto list = map ? map->find(self->m_listFieldId.stringValue()) : QXFormFieldMap::iterator();
            auto notice = QXPassiveMessageModel::create();
            notice->setLastSenderlineNumber(self->m_lineNumber);
            notice->setMessageName(Value(QXFormNotifications::saveSubFormDone));
            // The list's id is part of the notification name, so listeners of other lists are not
            // reached.
            qx::NotificationCenter::defaultCenter().postValue(QXFormNotifications::saveSubFormDone + self->m_listFieldId.stringValue(), notice->dictionary());
            if (map && list != map->end()) {
                auto sameLine = self->sameLineFieldsDic();
                // The line is recognised by sharing this field's dictionary of same-line fields.
                // Matches are collected first, so refreshDataDic does not run while the list's own
                // container is being walked.
                std::vector<std::shared_ptr<QXSubFormCellModel>> ownLines;
                for (auto& line : list->second->subFormLinesInPlace()) {
                    if (line->sameLineFieldsDic() == sameLine)
                        ownLines.push_back(line);
                }
                // Must come before the count, so that the summaries work from lines that already
                // hold the new value.
                for (auto& line : ownLines)
                    line->refreshDataDic();
                list->second->countSubFormFieldsUsePassiveRule(true, message, false);
            }
        },
        [weakSelf] {
            if (auto self = weakSelf.lock())
                self->endReceiving();
        });
}

// MARK: - Product numbers and properties

void QXFormFieldCellModel::requestProductProperties()
{
    // One request serves all dependent fields: the reply is attached to a separate message for
    // each entry of autoFillFields, and applyProductProperties picks out the property the target
    // needs.
    Value params = Value::dictionary({ { "action", "getProductPropertiesByProductNumber" }, { "productNumber", m_value },
        { "productNumberFieldId", m_productNumberFieldId }, { "productFormId", m_productFormId } });
    std::weak_ptr<QXFormFieldCellModel> weakSelf = weak_from_this();
    QXRuleQueue::shared().request(params, [weakSelf](const Value& properties) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        std::string id = self->m_Id.stringValue();
        auto& r = self->rules();
        for (auto& entry : r.autoFillFields.items()) {
            std::string target = entry.get("Id").stringValue();
            std::shared_ptr<QXPassiveMessageModel> message;
            // A field that is not receiving starts a new chain with itself as first sender.
            // Otherwise the received chain is continued below.
            if (!self->m_isReceiver || !self->m_passiveMessageModel) {
                message = QXPassiveMessageModel::createWithSender(id, self->m_lineNumber, QXFormNotifications::passiveAutoFill);
            } else {
                auto field = self->findControllerField(target);
                auto received = self->m_passiveMessageModel;
                // Within a chain, a target that has a value or has already sent on this line is
                // skipped. This keeps values from being overwritten and stops messages from going
                // round in circles.
                if ((field && QXCommonUtil::checkNotNull(field->value())) || received->hasSender(QXPassiveMessageModel::senderKey(target, self->m_lineNumber)))
                    continue;
                // Each target gets its own copy, since the sender and the attached properties are
                // written into the message.
                message = received->passedOnCopy();
                message->addSender(QXPassiveMessageModel::senderKey(id, self->m_lineNumber));
                message->setLastSenderId(Value(id));
                message->setLastSenderlineNumber(self->m_lineNumber);
            }
            message->setAddition(self, properties);
            qx::NotificationCenter::defaultCenter().post(QXFormNotifications::passiveAutoFill + id + target, message);
        }
    });
}

// Takes this field's property from the message. If the product lacks it, the value is null, which
// clears the field and removes the key from the number field's dictionary. The number field and
// its dictionary are updated before setValue, so code run by setValue finds them current.
void QXFormFieldCellModel::applyProductProperties(const Message& message)
{
    std::string propertyId = propertyIdOf(m_passiveValueRule);
    Value value = message->productPropertiesDic().isDictionary() ? message->productPropertiesDic().get(propertyId) : Value();
    auto number = message->productNumberField();
    rules().productNumberFieldModel = number;
    if (number)
        setOrRemove(number->mutableProductPropertiesDic(), propertyId, value);
    setValue(value);
    setIsModify(true);
    endReceiving();
    postReloadTableView();
}

// Records this property with the number field, then announces the change so that the number can be
// looked up again. The dictionary is updated even when one of the returns below suppresses the
// announcement.
void QXFormFieldCellModel::sendProductProperty()
{
    std::string propertyId = propertyIdOf(m_passiveValueRule);
    auto number = productNumberFieldModel();
    if (!number) {
        // The controller is accepted only if it really is a product number field; otherwise number
        // stays null and the dictionary step is skipped.
        if (auto found = findControllerField(m_passiveValueController.stringValue()); found && found->isProductNumberField())
            number = found;
    }
    if (number)
        setOrRemove(number->mutableProductPropertiesDic(), propertyId, m_value);
    if (rules().isPassiveDataSourceControllerField)
        return;
    // The value was filled in from a product number, so announcing it would send the change
    // straight back to where it came from.
    if (m_isReceiver && m_passiveMessageModel && m_passiveMessageModel->messageName().stringValue() == QXFormNotifications::passiveAutoFill)
        return;
    auto message = QXPassiveMessageModel::createWithSender(m_Id.stringValue(), m_lineNumber, QXFormNotifications::productPropertyChange, !m_isReceiver);
    // Replaces the field id with the property id as last sender.
    message->setLastSenderId(Value(propertyId));
    if (!productNumberFieldModel()) {
        std::weak_ptr<QXFormFieldCellModel> weakSelf = weak_from_this();
        // The number field is not known yet, so the receiver hands itself over through this block,
        // which lookUpProductNumberWithMessage calls on arrival.
        message->setAfterReceiveBlock([weakSelf](const std::shared_ptr<QXFormFieldCellModel>& numberField) {
            if (auto self = weakSelf.lock())
                self->rules().productNumberFieldModel = numberField;
        });
    }
    qx::NotificationCenter::defaultCenter().post(QXFormNotifications::productPropertyChange + m_productFormId.stringValue(), message);
}

// Finds the product number that fits the properties gathered so far. The message must not be null,
// as it is used without a check.
void QXFormFieldCellModel::lookUpProductNumberWithMessage(const Message& message)
{
    m_isReceiver = true;
    m_passiveMessageModel = message;
    if (message->afterReceiveBlock())
        message->afterReceiveBlock()(shared_from_this());
    if (m_productPropertiesDic.isDictionary() && !m_productPropertiesDic.empty()) {
        // The dictionary is sent as a list of pairs: {A: 1, B: 2} becomes [{FieldId: A, Value: 1},
        // {FieldId: B, Value: 2}].
        Value properties = Value::array();
        for (auto& [key, value] : m_productPropertiesDic.entries())
            properties.append(Value::dictionary({ { "FieldId", key }, { "Value", value } }));
        Value params = Value::dictionary({ { "action", "getProductNumberByProductProperties" }, { "productProperties", properties.toJSON() },
            { "productNumberFieldId", m_productNumberFieldId }, { "productFormId", m_productFormId } });
        std::weak_ptr<QXFormFieldCellModel> weakSelf = weak_from_this();
        QXRuleQueue::shared().request(
            params,
            [weakSelf](const Value& numbers) {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                // Only a single match is taken as the number, and it goes through setValue so that
                // the usual follow-up runs.
                if (numbers.isArray() && numbers.count() == 1) {
                    self->setValue(numbers.at(0));
                    if (self->m_isReceiver)
                        self->endReceiving();
                    return;
                }
                // No product or several: the number is cleared without telling anyone.
                self->m_value = Value();
                // Writing m_value directly bypasses setValue, so the height and the table have to
                // be refreshed by hand.
                self->countHeight(false);
                self->endReceiving();
                postReloadTableView();
            },
            [weakSelf] {
                if (auto self = weakSelf.lock())
                    self->endReceiving();
            });
    } else if (QXCommonUtil::checkNotNull(m_value)) {
        // No properties are left to search with, so an existing number is cleared, this time
        // through setValue.
        setValue(Value());
    }
    // Ends the receiving state here only if no request was sent; otherwise the callbacks above do
    // it when the answer or failure arrives.
    if (m_isReceiver && !(m_productPropertiesDic.isDictionary() && !m_productPropertiesDic.empty()))
        endReceiving();
    // Cleared outside the callbacks, so the slot does not depend on a reply.
    clearRuleSlot(RuleSlot::productProperty);
}
