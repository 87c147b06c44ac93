#include "form/model/QXFieldRuleEngine.h"

#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXRuleField.h"

#include "form/model/QXFieldRuleSupport.h"
#include "form/model/QXFieldRules.h"
#include "form/model/QXFormNotifications.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXPassiveMessageModel.h"
#include "form/model/QXRuleQueue.h"
#include "form/model/QXSummaryModel.h"
#include "foundation/QXCommonUtil.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Regex.h"
#include "platform/runtime/WeakCallback.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

// The rule engine's bindings and its network of rule messages between the field models of one form.
// A controlling field whose value changes posts one notification per dependent field, named by the
// kind, its own id and the dependant's id; the dependant takes the message, coalesces bursts per
// sender, and applies its rule. Everything here runs on the main queue; the works hand their
// computations to the rule queue.

using qx::Value;
using namespace QXFieldRuleSupport;
using Message = QXFieldRuleEngine::Message;

namespace {

using Handler = void (QXFieldRuleEngine::*)(const qx::Notification&);

void observe(QXFieldRuleEngine& engine, QXRuleField& field, const std::string& name, Handler handler)
{
    // A formula that names a field twice still hears it once.
    auto& rules = engine.rules();
    if (rules.observers.count(name))
        return;
    std::weak_ptr<QXFormFieldCellModel> weakField = field.weak_from_this();
    rules.observe(name, qx::weakLambda(weakField, [handler](QXFormFieldCellModel& field, const qx::Notification& notification) {
        (field.ruleEngine().*handler)(notification);
    }));
}

// Names the formulas use: "[name]", "{name}" and "{name#filter#}".
const qx::Regex& localReferencePattern()
{
    static const qx::Regex pattern("\\[[^\\[\\]\\{\\}]+\\]|\\{[^\\[\\]\\{\\}]+\\}|\\{[^\\[\\]\\{\\}]+#(.*?)#\\}");
    return pattern;
}

const qx::Regex& serverReferencePattern()
{
    static const qx::Regex pattern("\\[当前录入单据.(.*?)\\]");
    return pattern;
}

// The normal form of a formula or filter: quotes restored, blanks and underscores gone, the
// connectives as operators.
std::string normaliseFormula(const std::string& text)
{
    // Every cell of a list column normalises the same formula, so each thread remembers the texts.
    thread_local std::unordered_map<std::string, std::string> normalised;
    auto found = normalised.find(text);
    if (found != normalised.end())
        return found->second;
    static const qx::Regex blanks("[\\s_]+");
    std::string result = replaceAll(text, "/'", "\"");
    result = blanks.replaceAll(result, "");
    result = replaceAll(result, "并且", "&&");
    result = replaceAll(result, "或者", "||");
    result = replaceAll(result, "否则", "else");
    if (normalised.size() >= 1024)
        normalised.clear();
    normalised.emplace(text, result);
    return result;
}

} // namespace

void QXFieldRules::observe(const std::string& name, qx::NotificationCenter::Handler handler)
{
    observers.emplace(name, qx::NotificationCenter::defaultCenter().subscribe(name, std::move(handler)));
}

void QXFieldRules::stopObserving(const std::string& name)
{
    auto [first, last] = observers.equal_range(name);
    observers.erase(first, last);
}

QXFieldRules& QXFieldRuleEngine::rules()
{
    if (!m_rules)
        m_rules = std::make_shared<QXFieldRules>();
    return *m_rules;
}

void QXFieldRuleEngine::reset()
{
    m_rules.reset();
    m_summaries.clear();
    m_lookUps.forgetProductNumberField();
}

// MARK: - Observers of the field's own definition

void QXFieldRuleEngine::passiveRuleCheckToAddObserver()
{
    auto& r = rules();
    std::string id = m_field.Id().stringValue();
    if (followsCondition(m_field.appearanceMode()))
        observe(*this, m_field, QXFormNotifications::passiveAppearance + m_field.passiveAppearanceController().stringValue() + id, &QXFieldRuleEngine::onReceivePassiveAppearanceNotification);

    auto sourceType = m_field.dataSourceKind();
    bool hasControllers = sourceType == QXDataSourceType::FilteredList || sourceType == QXDataSourceType::EntityFields
        || sourceType == QXDataSourceType::ReportRows || sourceType == QXDataSourceType::ReportCharts;
    if (hasControllers && QXCommonUtil::checkNotNull(m_field.passiveDataSourceController())) {
        Value controllers = Value::array();
        for (auto& controller : split(m_field.passiveDataSourceController().stringValue(), ';')) {
            controllers.append(controller);
            observe(*this, m_field, QXFormNotifications::passiveDataSource + controller + id, &QXFieldRuleEngine::onReceivePassiveDataSourceNotification);
        }
        m_field.setDataSourceControllersArray(std::move(controllers));
    }

    if (m_field.isProductNumberField())
        observe(*this, m_field, QXFormNotifications::productPropertyChange + m_field.productFormId().stringValue(), &QXFieldRuleEngine::onReceiveProductPropertyChangeNotification);

    if (m_field.passiveValueType().isNull())
        return;
    auto valueType = m_field.passiveValueKind();
    if (valueType == QXPassiveValueType::LookedUp || valueType == QXPassiveValueType::ReportColumnSummary) {
        r.formulationAutoFillFromValueControllersArray = Value::array();
        if (QXCommonUtil::checkNotNull(m_field.passiveValueController())) {
            for (auto& controller : split(m_field.passiveValueController().stringValue(), ';')) {
                r.formulationAutoFillFromValueControllersArray.append(controller);
                observe(*this, m_field, QXFormNotifications::passiveAutoFill + controller + id, &QXFieldRuleEngine::onReceivePassiveAutoFillNotifiction);
            }
        }
    } else if (valueType == QXPassiveValueType::LocalFormula || valueType == QXPassiveValueType::ServerFormula) {
        m_field.storeDisabled();
        if (QXCommonUtil::checkNotNull(m_field.formulation())) {
            // Every line of a list builds its computed cells from the same column formula, so each
            // thread remembers the decoded formulas and the names they reference.
            struct Read {
                std::string decoded;
                std::vector<std::string> names;
            };
            thread_local std::unordered_map<std::string, Read> readFormulas;
            bool isLocal = valueType == QXPassiveValueType::LocalFormula;
            std::string key = std::string(isLocal ? "local" : "server") + '\x1f' + m_field.formulation().stringValue();
            auto found = readFormulas.find(key);
            if (found == readFormulas.end()) {
                Read read;
                read.decoded = QXFieldFormulas::decodeFormulation(m_field.formulation().stringValue());
                for (auto& match : (isLocal ? localReferencePattern() : serverReferencePattern()).allMatches(read.decoded)) {
                    if (std::find(read.names.begin(), read.names.end(), match.text()) == read.names.end())
                        read.names.push_back(match.text());
                }
                if (readFormulas.size() >= 1024)
                    readFormulas.clear();
                found = readFormulas.emplace(std::move(key), std::move(read)).first;
            }
            r.formulationWithFieldGroupNameAndCaption = Value(found->second.decoded);
            Value names = Value::array();
            for (auto& name : found->second.names)
                names.append(name);
            r.formulationAutoFillContrllersNameArray = names;
        }
        std::lock_guard lock(r.resultCacheLock);
        r.reuseFormulationResult.clear();
    }

    if (QXCommonUtil::checkNotNull(m_field.emptyText()))
        return;
    if (m_field.fieldName().stringValue() == "Title")
        m_field.setEmptyText(Value("自动生成用于单据标识及搜索的标题，也可以手动输入"));
    else if (valueType == QXPassiveValueType::LookedUp)
        m_field.setEmptyText(Value("此项受其他项影响，将自动填写，也可以手动填写修改"));
    else if (valueType == QXPassiveValueType::LocalFormula || valueType == QXPassiveValueType::ServerFormula)
        m_field.setEmptyText(Value("此项受其他项影响，将自动填写"));
    else if (valueType == QXPassiveValueType::ServerCode)
        m_field.setEmptyText(Value("提交时自动生成编码"));
    else if (valueType != QXPassiveValueType::ReportColumnSummary && !m_field.Nullable().isNoneOrNull() && !m_field.Nullable().boolValue())
        m_field.setEmptyText(Value("此项必填"));
}

// MARK: - Bindings from the template's rule tables

void QXFieldRuleEngine::bindAppearanceHash()
{
    auto& r = rules();
    r.appearanceFields = entriesFor(m_field.appearanceHash(), m_field.Id().stringValue());
    r.isPassiveAppearanceControllerField = !r.appearanceFields.empty();
}

void QXFieldRuleEngine::bindDataSourceHash()
{
    auto& r = rules();
    Value entries = entriesFor(m_field.dataSourceHash(), m_field.Id().stringValue());
    if (!entries.empty()) {
        if (!m_dataSourceFields.isArray())
            m_dataSourceFields = Value::array();
        for (auto& entry : entries.items())
            m_dataSourceFields.append(entry);
        r.isPassiveDataSourceControllerField = true;
    } else {
        r.isPassiveDataSourceControllerField = false;
    }
    removePassiveDataSourceField();
}

void QXFieldRuleEngine::bindAutoFillHash()
{
    auto& r = rules();
    r.autoFillFields = entriesFor(m_field.autoFillHash(), m_field.Id().stringValue());
    r.isPassiveAutoFillControllerField = !r.autoFillFields.empty();
    removePassiveDataSourceField();
}

void QXFieldRuleEngine::addDataSourceField(const Value& entry)
{
    if (!m_dataSourceFields.isArray())
        m_dataSourceFields = Value::array();
    m_dataSourceFields.append(entry);
    rules().isPassiveDataSourceControllerField = true;
}

void QXFieldRuleEngine::removePassiveDataSourceField()
{
    // A field that a controller fills is not also reset by it.
    auto& r = rules();
    if (!m_dataSourceFields.isArray() || m_dataSourceFields.empty() || r.autoFillFields.empty())
        return;
    Value kept = Value::array();
    for (auto& entry : m_dataSourceFields.items()) {
        bool filled = std::any_of(r.autoFillFields.items().begin(), r.autoFillFields.items().end(),
            [&](const Value& autoFill) { return autoFill.get("Id").stringValue() == entry.get("Id").stringValue(); });
        if (!filled)
            kept.append(entry);
    }
    m_dataSourceFields = kept;
}

void QXFieldRuleEngine::bindControlNameHash()
{
    if (!m_field.isUsePassiveRules() || !m_field.controlNameHash().isDictionary())
        return;
    auto& r = rules();
    if (!r.formulationAutoFillContrllersNameArray.isArray() || r.formulationAutoFillContrllersNameArray.empty())
        return;
    auto valueType = m_field.passiveValueKind();
    std::string id = m_field.Id().stringValue();
    if (valueType == QXPassiveValueType::ServerFormula)
        r.complexFormulationControllers = Value::array();
    r.formulationAutoFillFromValueControllersArray = Value::array();
    r.formulationAutoFillFromSummaryControllersArray = Value::array();
    std::string formula = r.formulationWithFieldGroupNameAndCaption.stringValue();

    static const qx::Regex filtered("#(.*?)#\\}");
    static const qx::Regex filterPart("#(.*?)#");
    static const qx::Regex namePart("[^\\[\\]\\{\\}]+");
    static const qx::Regex innerReference("(\\[(.*?)\\])|(\\{(.*?)\\})");

    // Filtered aggregates are bound first: a plain reference that also stands inside a filter would
    // otherwise be replaced there and the filtered reference no longer found.
    std::vector<std::string> references;
    for (auto& name : r.formulationAutoFillContrllersNameArray.items())
        references.push_back(name.stringValue());
    // Every cell of a list column binds its formula, so a long list runs this per line: a reference
    // without '#' holds no filter and needs no pattern search.
    auto isFiltered = [](const std::string& reference) { return reference.find('#') != std::string::npos && filtered.matchesAnywhere(reference); };
    std::stable_partition(references.begin(), references.end(), isFiltered);

    for (auto& reference : references) {
        std::string text = reference;
        std::string controller;
        if (isFiltered(reference)) {
            auto filters = filterPart.allMatches(reference);
            std::string filter = filters.back().text();
            text = replaceAll(reference, filter, "");
            auto name = namePart.firstMatch(text);
            Value controllerId = name ? m_field.controlNameHash().get(name->text()) : Value();
            if (!QXCommonUtil::checkNotNull(controllerId))
                continue;
            controller = controllerId.stringValue();
            if (!r.formulationConditionDic.isDictionary())
                r.formulationConditionDic = Value::dictionary();
            std::string condition = filter.substr(1, filter.size() - 2);
            Value conditionControllers = Value::array();
            for (auto& inner : innerReference.allMatches(condition)) {
                std::string innerName = inner.range(2).found ? inner.text(2) : inner.text(4);
                Value innerId = m_field.controlNameHash().get(innerName);
                if (!QXCommonUtil::checkNotNull(innerId))
                    continue;
                condition = replaceAll(condition, inner.text(), innerId.stringValue());
                conditionControllers.append(innerId);
            }
            r.formulationConditionDic.set(controller,
                Value::dictionary({ { "conditionControllers", conditionControllers }, { "condition", normaliseFormula(condition) } }));
            // The filter is kept in the condition record; the formula keeps the plain aggregate.
            formula = replaceAll(formula, reference, text);
        } else {
            // The first run of characters that are no brackets or braces, as namePart finds it.
            std::string plainName;
            if (size_t start = reference.find_first_not_of("[]{}"); start != std::string::npos) {
                size_t end = reference.find_first_of("[]{}", start);
                plainName = replaceAll(reference.substr(start, end == std::string::npos ? std::string::npos : end - start), "当前录入单据.", "");
            }
            Value controllerId = m_field.controlNameHash().get(plainName);
            if (!QXCommonUtil::checkNotNull(controllerId))
                continue;
            controller = controllerId.stringValue();
        }
        if (text.find('{') != std::string::npos) {
            // A line's formula reads its own line; sub-form summaries are bound on the main form only.
            if (m_field.lineNumber() != 0)
                continue;
            r.formulationAutoFillFromSummaryControllersArray.append(controller);
            formula = replaceAll(formula, text, controller);
            observe(*this, m_field, QXFormNotifications::passiveAutoFillSummary + controller + id, &QXFieldRuleEngine::onReceivePassiveAutoFillNotifiction);
        } else {
            r.formulationAutoFillFromValueControllersArray.append(controller);
            formula = replaceAll(formula, text, controller);
            if (m_field.lineNumber() == 0 || checkFieldInList(controller) || valueType == QXPassiveValueType::ServerFormula)
                observe(*this, m_field, QXFormNotifications::passiveAutoFill + controller + id, &QXFieldRuleEngine::onReceivePassiveAutoFillNotifiction);
        }
        if (valueType == QXPassiveValueType::ServerFormula)
            r.complexFormulationControllers.append(controller);
    }

    if (valueType == QXPassiveValueType::LocalFormula) {
        r.formulationWithFieldId = Value(normaliseFormula(formula));
    } else {
        r.formulationWithFieldId = Value();
        r.formulationWithFieldGroupNameAndCaption = Value();
        r.formulationAutoFillContrllersNameArray = Value();
        r.formulationAutoFillFromValueControllersArray = Value::array();
        r.formulationAutoFillFromSummaryControllersArray = Value::array();
    }
}

bool QXFieldRuleEngine::checkFieldInList(const std::string& fieldId)
{
    auto map = m_field.formDicWithFieldId();
    if (!map)
        return false;
    auto list = map->find(m_field.controlNameHash().get(m_field.groupName().stringValue()).stringValue());
    if (list == map->end() || !list->second->subEntityFormDic())
        return false;
    return list->second->subEntityFormDic()->subFormFieldsDic->count(fieldId) > 0;
}

void QXFieldRuleEngine::bindSameLineFields()
{
    if (m_field.lineNumber() != 0 || !m_field.isUsePassiveRules())
        return;
    // A column model applies only the rules that concern the whole column; the lines take the rest.
    auto& r = rules();
    std::string id = m_field.Id().stringValue();
    for (auto& controller : m_field.dataSourceControllersArray().items())
        r.stopObserving(QXFormNotifications::passiveDataSource + controller.stringValue() + id);
    if (m_field.isProductNumberField())
        r.stopObserving(QXFormNotifications::productPropertyChange + m_field.productFormId().stringValue());
    for (auto& controller : r.complexFormulationControllers.items())
        r.stopObserving(QXFormNotifications::passiveAutoFill + controller.stringValue() + id);
}

void QXFieldRuleEngine::bindFormTable()
{
    if (hasDataSourceController())
        registerWithDataSourceController(m_field.findControllerField(m_field.passiveDataSourceController().stringValue()));
}

bool QXFieldRuleEngine::hasDataSourceController() const
{
    // A field of sub-entity forms names its controller too, but does not register with it.
    auto sourceType = m_field.dataSourceKind();
    return (sourceType == QXDataSourceType::ReportCharts || sourceType == QXDataSourceType::EntityFields || sourceType == QXDataSourceType::ReportRows)
        && QXCommonUtil::checkNotNull(m_field.passiveDataSourceController());
}

void QXFieldRuleEngine::joinFormTable(const QXFormFieldMapPointer& map)
{
    // The field was made before its line's table: the controller is looked up in the form's table
    // alone, as it was for a field of a line made in place.
    std::shared_ptr<QXFormFieldCellModel> controller;
    if (map && hasDataSourceController()) {
        auto found = map->find(m_field.passiveDataSourceController().stringValue());
        if (found != map->end())
            controller = found->second;
    }
    registerWithDataSourceController(controller);
    if (m_field.fieldName().stringValue() == "Title" && QXCommonUtil::checkNotNull(m_field.expression()))
        m_autoValues.checkAutoFillTitel();
}

void QXFieldRuleEngine::registerWithDataSourceController(const std::shared_ptr<QXFormFieldCellModel>& controller)
{
    if (!hasDataSourceController())
        return;
    std::string controllerId = m_field.passiveDataSourceController().stringValue();
    Value entry = Value::dictionary({ { "Id", m_field.Id() } });
    if (controller) {
        controller->ruleEngine().addDataSourceField(entry);
        return;
    }
    // The controller is built later: it finds this field in the shared table.
    if (!m_field.dataSourceHash().isDictionary())
        return;
    Value entries = entriesFor(m_field.dataSourceHash(), controllerId);
    for (auto& existing : entries.items()) {
        if (existing.get("Id").stringValue() == m_field.Id().stringValue())
            return;
    }
    entries.append(entry);
    m_field.dataSourceHashInPlace().set(controllerId, entries);
}

// MARK: - Sending

namespace {

void postMessage(const std::string& name, const Message& message)
{
    qx::NotificationCenter::defaultCenter().post(name, message);
}

// The id a rule table's entry {"Id": field id} names, read in place when it is a text: every cell of
// a list column reads its dependants' ids whenever its value changes.
const std::string& entryId(const Value& entry, std::string& scratch)
{
    size_t place = 0;
    const Value* id = entry.find("Id", place);
    if (id && id->isString())
        return id->asString();
    scratch = entry.get("Id").stringValue();
    return scratch;
}

// Whether the field of the form's table that `target` names takes a message of a line, where `map`
// is the table of a line's cell (none for a field of the main form, whose messages every field takes).
bool hearsLineMessage(const QXFormFieldMapPointer& map, const std::string& target)
{
    if (!map)
        return true;
    auto found = map->find(target);
    if (found == map->end() || !found->second)
        return true;
    auto& field = found->second;
    return field->lineNumber() != 0 || (field->sameLineFieldsDic() && !field->sameLineFieldsDic()->empty());
}

} // namespace

const Value* QXFieldRuleEngine::valueDependantsOnly() const
{
    if (!m_rules || m_field.isReceiver() || m_field.isProductNumberField() || m_field.isProductPropertyField())
        return nullptr;
    const auto& r = *m_rules;
    if (r.isPassiveAppearanceControllerField && !r.appearanceFields.empty())
        return nullptr;
    if (r.isPassiveDataSourceControllerField && !m_dataSourceFields.empty())
        return nullptr;
    return &r.autoFillFields;
}

bool QXFieldRuleEngine::hearsLine(const Value& dependants) const
{
    QXFormFieldMapPointer map = m_field.lineNumber() != 0 ? m_field.formDicWithFieldId() : nullptr;
    std::string scratch;
    for (auto& entry : dependants.items()) {
        if (hearsLineMessage(map, entryId(entry, scratch)))
            return true;
    }
    return false;
}

void QXFieldRuleEngine::sendPassiveMessage()
{
    auto& r = rules();
    std::string id = m_field.Id().stringValue();
    int depth = r.sendDepth;
    auto newMessage = [&](const char* kind) {
        auto message = QXPassiveMessageModel::createWithSender(id, m_field.lineNumber(), kind);
        message->setChainDepth(depth);
        return message;
    };
    // A cell of a line speaks only to fields of its own line number: a field of the main form
    // (line 0, with no lines of its own) drops such a message unread, so none is made for it. A
    // list of many lines otherwise makes and posts one message per line for every such field.
    QXFormFieldMapPointer map = m_field.lineNumber() != 0 ? m_field.formDicWithFieldId() : nullptr;
    auto reaches = [&](const std::string& target) { return hearsLineMessage(map, target); };
    auto passOn = [&](const char* kind, const Value& dependants) {
        auto received = m_passiveMessageModel;
        if (!received)
            return;
        std::string ownKey = QXPassiveMessageModel::senderKey(id, m_field.lineNumber());
        for (auto& entry : dependants.items()) {
            std::string target = entry.get("Id").stringValue();
            if (!reaches(target))
                continue;
            if (received->hasSender(QXPassiveMessageModel::senderKey(target, m_field.lineNumber())))
                continue;
            auto copy = received->passedOnCopy();
            if (!copy->hasSender(ownKey))
                copy->addSender(ownKey);
            copy->setLastSenderId(Value(id));
            copy->setLastSenderlineNumber(m_field.lineNumber());
            postMessage(kind + id + target, copy);
        }
    };

    if (r.isPassiveAppearanceControllerField) {
        for (auto& entry : r.appearanceFields.items()) {
            auto message = QXPassiveMessageModel::createWithSender(id, m_field.lineNumber(), QXFormNotifications::passiveAppearance, false);
            message->setChainDepth(depth);
            postMessage(QXFormNotifications::passiveAppearance + id + entry.get("Id").stringValue(), message);
        }
    }

    if (r.isPassiveDataSourceControllerField) {
        if (m_field.isReceiver()) {
            if (m_passiveMessageModel && m_passiveMessageModel->messageName().stringValue() != QXFormNotifications::passiveAutoFill)
                passOn(QXFormNotifications::passiveDataSource, m_dataSourceFields);
        } else {
            for (auto& entry : m_dataSourceFields.items())
                postMessage(QXFormNotifications::passiveDataSource + id + entry.get("Id").stringValue(), newMessage(QXFormNotifications::passiveDataSource));
        }
    }

    if (!m_field.isProductNumberField()) {
        if (r.isPassiveAutoFillControllerField) {
            if (m_field.isReceiver()) {
                passOn(QXFormNotifications::passiveAutoFill, r.autoFillFields);
            } else {
                // The dependants get one message between them: a receiver never changes the message
                // it is given (it passes on a copy), and a field may drive hundreds of formulas.
                std::string scratch;
                Message message;
                for (auto& entry : r.autoFillFields.items()) {
                    const std::string& target = entryId(entry, scratch);
                    if (!reaches(target))
                        continue;
                    if (!message)
                        message = newMessage(QXFormNotifications::passiveAutoFill);
                    postMessage(QXFormNotifications::passiveAutoFill + id + target, message);
                }
            }
        }
    } else if (QXCommonUtil::checkNotNull(m_field.value())) {
        m_lookUps.requestProductProperties();
    } else if (!m_field.isReceiver()) {
        for (auto& entry : r.autoFillFields.items()) {
            auto message = newMessage(QXFormNotifications::passiveAutoFill);
            message->setAddition(m_field.shared_from_this(), Value());
            postMessage(QXFormNotifications::passiveAutoFill + id + entry.get("Id").stringValue(), message);
        }
    }

    if (m_field.isProductPropertyField())
        m_lookUps.sendProductProperty();

    if (m_field.isReceiver()) {
        m_field.setIsReceiver(false);
        m_passiveMessageModel = nullptr;
        QXFormFieldCellModel::postReloadTableView();
    }
}

// MARK: - Receiving

QXFieldRules::Slot& QXFieldRules::slot(QXFieldRuleEngine::RuleSlot which)
{
    switch (which) {
    case QXFieldRuleEngine::RuleSlot::dataSource:
        return dataSource;
    case QXFieldRuleEngine::RuleSlot::autoFillValue:
        return autoFillValue;
    case QXFieldRuleEngine::RuleSlot::autoFillFormulation:
        return autoFillFormulation;
    case QXFieldRuleEngine::RuleSlot::productProperty:
        break;
    }
    return productProperty;
}

void QXFieldRuleEngine::clearRuleSlot(RuleSlot which)
{
    auto& slot = rules().slot(which);
    slot.messageId.reset();
    slot.pending.clear();
}

bool QXFieldRuleEngine::acceptsRuleMessage(const Message& message) const
{
    if (!message || !m_field.isUsePassiveRules())
        return false;
    int64_t line = message->lastSenderlineNumber();
    if (line != 0 && line != m_field.lineNumber())
        return false;
    // The depth guard: a cascade of formula results that keeps feeding itself stops here.
    return message->chainDepth() <= QXPassiveMessageModel::maximumChainDepth;
}

void QXFieldRuleEngine::receiveRuleMessage(RuleSlot which, const Message& message, double delay, bool isController)
{
    auto& slot = rules().slot(which);
    std::string sender = message->lastSenderId().stringValue();
    if (slot.messageId && *slot.messageId == sender)
        return;
    slot.messageId = sender;
    if (isController) {
        runRuleWork(which, message);
        return;
    }
    if (slot.pending.count(sender))
        return;
    slot.pending[sender] = message;
    std::weak_ptr<QXFormFieldCellModel> weakSelf = m_field.weak_from_this();
    auto fire = qx::weakLambda(weakSelf, [which, message, sender](QXFormFieldCellModel& self) {
        if (!self.ruleEngine().m_rules)
            return;
        auto& slot = self.ruleEngine().rules().slot(which);
        if (slot.messageId && *slot.messageId == sender) {
            self.ruleEngine().runRuleWork(which, message);
            return;
        }
        // Another sender took over: this entry is stale. Removing it lets the next message from
        // this sender schedule a run of its own instead of waiting behind an entry nobody runs.
        auto found = slot.pending.find(sender);
        if (found != slot.pending.end() && found->second == message)
            slot.pending.erase(found);
    });
    QXRuleQueue::shared().runOnMainAfter(delay, std::move(fire));
}

void QXFieldRuleEngine::onReceivePassiveAppearanceNotification(const qx::Notification& notification)
{
    auto message = notification.objectAs<QXPassiveMessageModel>();
    if (!acceptsRuleMessage(message))
        return;
    m_appearance.runAppearanceWork(message);
}

void QXFieldRuleEngine::onReceivePassiveDataSourceNotification(const qx::Notification& notification)
{
    auto message = notification.objectAs<QXPassiveMessageModel>();
    if (!acceptsRuleMessage(message))
        return;
    receiveRuleMessage(RuleSlot::dataSource, message, 0.01, rules().isPassiveDataSourceControllerField);
}

void QXFieldRuleEngine::onReceivePassiveAutoFillNotifiction(const qx::Notification& notification)
{
    auto message = notification.objectAs<QXPassiveMessageModel>();
    if (!acceptsRuleMessage(message))
        return;
    bool isController = rules().isPassiveAutoFillControllerField;
    if (m_field.passiveValueKind() == QXPassiveValueType::LocalFormula)
        receiveRuleMessage(RuleSlot::autoFillFormulation, message, 0.01, isController);
    else
        receiveRuleMessage(RuleSlot::autoFillValue, message, 0.01, isController);
}

void QXFieldRuleEngine::onReceiveProductPropertyChangeNotification(const qx::Notification& notification)
{
    auto message = notification.objectAs<QXPassiveMessageModel>();
    if (!acceptsRuleMessage(message))
        return;
    receiveRuleMessage(RuleSlot::productProperty, message, 0.2, false);
}

void QXFieldRuleEngine::endReceiving()
{
    m_field.setIsReceiver(false);
    m_passiveMessageModel = nullptr;
}

void QXFieldRuleEngine::beginReceiving(const Message& message)
{
    m_field.setIsReceiver(true);
    m_passiveMessageModel = message;
}

void QXFieldRuleEngine::runRuleWork(RuleSlot which, const Message& message)
{
    switch (which) {
    case RuleSlot::dataSource:
        m_lookUps.getDataSourceChangeWithMessage(message);
        return;
    case RuleSlot::autoFillValue:
        m_lookUps.getAutoFillValueResultWithMessage(message);
        return;
    case RuleSlot::autoFillFormulation:
        m_formulas.getAutoFillFormulationResultWithMessage(message);
        return;
    case RuleSlot::productProperty:
        m_lookUps.lookUpProductNumberWithMessage(message);
        return;
    }
}
