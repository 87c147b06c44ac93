#include "form/model/QXFieldFormulas.h"
#include "form/model/QXFieldSummaries.h"

#include "form/model/QXFieldRuleEngine.h"
#include "form/model/QXRuleField.h"

#include "form/model/QXFormFieldCellModel.h"

#include "form/expression/FormulaEngine.h"
#include "form/expression/FormulaError.h"
#include "form/expression/FormulaPlan.h"
#include "form/model/QXFieldRuleSupport.h"
#include "form/model/QXFieldRules.h"
#include "form/model/QXFormNotifications.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXLinePrefetcher.h"
#include "form/model/QXPassiveMessageModel.h"
#include "form/model/QXRuleQueue.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/model/QXSummaryModel.h"
#include "foundation/QXCommonUtil.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/WeakCallback.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>

// Formulas of computed fields. A computation has two halves: reading the values the formula needs
// into a snapshot, which happens on the main queue where the field models live, and putting them in
// place and evaluating, which the formula work does on the rule queue. The operations that callers
// use directly run both halves on the calling thread. (QXFieldFormulas; the summaries of a list
// field, QXFieldSummaries, at the end.)

using qx::Value;
using namespace QXFieldRuleSupport;
using Message = QXFieldRuleEngine::Message;
using FieldPointer = std::shared_ptr<QXFormFieldCellModel>;

namespace {

std::string printed(double number)
{
    return fixedText(number, 6);
}

// How a field's value stands in a formula.
std::string valueForm(const FieldPointer& field)
{
    if (!field || !QXCommonUtil::checkNotNull(field->value()))
        return "0";
    if (field->isNumberField()) {
        if (codeOf(field->numType()) == 3)
            return printed(field->value().doubleValue() / 100);
        return field->value().description();
    }
    return quotedFieldValue(field->value());
}

FieldPointer lookUp(const QXFormFieldMapPointer& map, const std::string& id)
{
    if (!map)
        return nullptr;
    auto found = map->find(id);
    return found == map->end() ? nullptr : found->second;
}

// What a formula reads, taken on the main queue.
struct FormulaSnapshot {
    // A value the formula reads; it stands in for the id at the same place in `valueIds`.
    struct Reference {
        std::string text;
        // A filter that must hold for the value to count, with its values in place; empty when none.
        std::string filter;
    };
    struct AggregateLine {
        Value value;
        // The line's filter, as its place among the aggregate's filters.
        size_t filter { 0 };
    };
    struct Aggregate {
        std::string id;
        bool computed { false };
        Value summaryText;
        std::string kind;
        bool filtered { false };
        size_t lineCount { 0 };
        std::vector<AggregateLine> lines;
        // The lines' filters, each filled text once as the lines met it.
        std::vector<std::string> filters;
    };
    // The formula, the ids it reads and the formula parsed once for the values of every line:
    // one for all the snapshots of a field, as all lines of a column read the same.
    using Form = QXFieldRules::PreparedFormula;
    std::shared_ptr<const Form> form;
    std::vector<Reference> values;
    std::vector<Aggregate> aggregates;
};

bool isLiveLine(const std::shared_ptr<QXSubFormCellModel>& line)
{
    return !line->isDeleted();
}

Value evaluateChain(QXFieldRules&, const std::string& text);

bool filterHolds(QXFieldRules& rules, const std::string& filter)
{
    return FormulaEngine::truthOf(evaluateChain(rules, filter));
}

// Whether a filter holds, evaluated once for each distinct text: the lines of a long list put the
// same few values into a filter.
class FilterTruths {
public:
    FilterTruths(QXFieldRules& rules, const std::vector<std::string>& filters)
        : m_rules(rules)
        , m_filters(filters)
        , m_truths(filters.size(), unknown)
    {
    }
    bool holds(size_t filter)
    {
        if (m_truths[filter] == unknown)
            m_truths[filter] = filterHolds(m_rules, m_filters[filter]) ? 1 : 0;
        return m_truths[filter] == 1;
    }

private:
    static constexpr signed char unknown = -1;
    QXFieldRules& m_rules;
    const std::vector<std::string>& m_filters;
    std::vector<signed char> m_truths;
};

Value aggregateOf(QXFieldRules& rules, const FormulaSnapshot::Aggregate& aggregate)
{
    const auto& kind = aggregate.kind;
    FilterTruths truths(rules, aggregate.filters);
    if (kind == "count")
        return Value(std::to_string(aggregate.lineCount));
    if (kind == "vand" || kind == "vor") {
        bool anyPassing = false;
        for (auto& line : aggregate.lines) {
            if (aggregate.filtered && !truths.holds(line.filter))
                continue;
            anyPassing = true;
            bool truth = QXCommonUtil::checkNotNull(line.value) && line.value.boolValue();
            if (kind == "vand" && !truth)
                return Value("0");
            if (kind == "vor" && truth)
                return Value("1");
        }
        return Value(kind == "vand" && anyPassing ? "1" : "0");
    }
    // Counted in double precision; a column without a counted value gives 0 for every kind.
    double sum = 0;
    double largest = -std::numeric_limits<double>::infinity();
    double smallest = std::numeric_limits<double>::infinity();
    size_t counted = 0;
    for (auto& line : aggregate.lines) {
        if (!QXCommonUtil::checkNotNull(line.value))
            continue;
        if (aggregate.filtered && !truths.holds(line.filter))
            continue;
        double number = line.value.doubleValue();
        sum += number;
        largest = std::max(largest, number);
        smallest = std::min(smallest, number);
        ++counted;
    }
    if (kind == "sum")
        return Value(printed(sum));
    if (kind == "average")
        return Value(printed(aggregate.lineCount ? sum / static_cast<double>(aggregate.lineCount) : 0));
    if (kind == "max")
        return Value(printed(counted ? largest : 0));
    if (kind == "min")
        return Value(printed(counted ? smallest : 0));
    return Value();
}

// The texts that stand in the formula in place of the values' ids, then of the summaries' ids, written
// over `texts`: the lines of a column fill one list in turn, each text keeping its room.
void fillOperandTexts(QXFieldRules& rules, const FormulaSnapshot& snapshot, std::vector<std::string>& texts)
{
    texts.resize(snapshot.values.size() + snapshot.aggregates.size());
    size_t i = 0;
    for (auto& reference : snapshot.values) {
        bool holds = reference.filter.empty() || filterHolds(rules, reference.filter);
        texts[i++].assign(holds ? std::string_view(reference.text) : std::string_view("0"));
    }
    for (auto& aggregate : snapshot.aggregates) {
        Value result = aggregate.computed ? aggregateOf(rules, aggregate) : aggregate.summaryText;
        texts[i++] = QXCommonUtil::checkNotNull(result) ? result.description() : "0";
    }
}

std::vector<std::string> operandTexts(QXFieldRules& rules, const FormulaSnapshot& snapshot)
{
    std::vector<std::string> texts;
    fillOperandTexts(rules, snapshot, texts);
    return texts;
}

// The formula with the texts in place of the ids it reads: the values' ids, then the summaries'.
std::string render(const FormulaSnapshot::Form* form, const std::vector<FormulaSnapshot::Aggregate>& aggregates, const std::vector<std::string>& texts)
{
    std::string text = form && form->formula ? *form->formula : std::string();
    size_t i = 0;
    if (form && form->valueIds) {
        for (auto& id : *form->valueIds)
            text = replaceAll(std::move(text), id, texts[i++]);
    }
    for (auto& aggregate : aggregates)
        text = replaceAll(std::move(text), aggregate.id, texts[i++]);
    return text;
}

std::string render(const FormulaSnapshot& snapshot, const std::vector<std::string>& texts)
{
    return render(snapshot.form.get(), snapshot.aggregates, texts);
}

std::string render(QXFieldRules& rules, const FormulaSnapshot& snapshot)
{
    return render(snapshot, operandTexts(rules, snapshot));
}

Value evaluateChain(QXFieldRules& rules, const std::string& text)
{
    {
        std::lock_guard lock(rules.resultCacheLock);
        auto found = rules.reuseFormulationResult.find(text);
        if (found != rules.reuseFormulationResult.end())
            return found->second;
    }
    Value result;
    auto colons = std::count(text.begin(), text.end(), ':');
    bool hasSemicolon = text.find(';') != std::string::npos;
    if ((colons && hasSemicolon) || colons == 1) {
        auto colon = text.find(':');
        std::string head = text.substr(0, colon);
        std::string rest = text.substr(colon + 1);
        auto semicolon = rest.find(';');
        if (head == "else")
            result = FormulaEngine::eval(rest);
        else if (FormulaEngine::truthOf(FormulaEngine::eval(head)))
            result = FormulaEngine::eval(rest.substr(0, semicolon));
        else
            result = semicolon == std::string::npos ? Value("0") : evaluateChain(rules, rest.substr(semicolon + 1));
    } else {
        result = FormulaEngine::eval(text);
    }
    if (QXCommonUtil::checkNotNull(result)) {
        std::lock_guard lock(rules.resultCacheLock);
        if (rules.reuseFormulationResult.size() >= QXFieldRules::resultCacheLimit)
            rules.reuseFormulationResult.clear();
        rules.reuseFormulationResult.emplace(text, result);
    }
    return result;
}

// The formula's result for a snapshot. The plan gives it without rendering the text when it can; it
// yields exactly what evaluating the rendered text yields.
Value evaluateSnapshot(QXFieldRules& rules, const FormulaSnapshot& snapshot, std::vector<std::string>& texts)
{
    fillOperandTexts(rules, snapshot, texts);
    if (snapshot.form && snapshot.form->plan) {
        if (std::optional<Value> result = snapshot.form->plan->evaluate(texts))
            return *result;
    }
    return evaluateChain(rules, render(snapshot, texts));
}

// The result of a formula that reads values only, with their texts given.
Value evaluateValues(QXFieldRules& rules, const FormulaSnapshot::Form& form, const std::vector<std::string>& texts)
{
    if (form.plan) {
        if (std::optional<Value> result = form.plan->evaluate(texts))
            return *result;
    }
    static const std::vector<FormulaSnapshot::Aggregate> none;
    return evaluateChain(rules, render(&form, none, texts));
}

// Whether the cells of a column send their changes on, asked of the first cell and kept for the
// others that send to the same fields: every cell of a column is bound to the same rule tables, so
// a batch of results looks up the fields a cell sends to once instead of in every line.
class LineSends {
public:
    bool of(const QXFieldRuleEngine& engine)
    {
        const Value* dependants = engine.valueDependantsOnly();
        if (!dependants)
            return true;
        if (dependants->empty())
            return false;
        if (!m_known || !m_dependants.isSameObject(*dependants)) {
            m_dependants = *dependants;
            m_hears = engine.hearsLine(*dependants);
            m_known = true;
        }
        return m_hears;
    }

private:
    bool m_known { false };
    bool m_hears { false };
    Value m_dependants;
};

// How a computed result is written into a field: what resultValue() and setComputedValue() make of
// it. A column reads it once from its column model, and its lines' results are written on the rule
// queue: every cell of a column has its column's definition.
struct ColumnResultForm {
    bool percent { false };
    bool number { false };
    int digits { 0 };

    static ColumnResultForm of(const QXFormFieldCellModel& field)
    {
        ColumnResultForm form;
        form.number = field.isNumberField();
        form.percent = form.number && codeOf(field.numType()) == 3;
        form.digits = form.number ? digitsOf(field.tailDigits()) : 0;
        return form;
    }
    static int digitsOf(const Value& tailDigits) { return std::clamp(tailDigits.intValue(), 0, 15); }

    // The result as the field takes it: a percentage as its hundredfold, a text decoded.
    Value decoded(const Value& result) const
    {
        if (percent)
            return Value(printed(result.doubleValue() * 100));
        // A text without the encoded marks decodes to itself; a column's results are mostly such
        // numbers and are written line after line, so they keep their text instead of a decoded copy.
        if (result.isString() && result.asString().find_first_of("@\\") == std::string::npos)
            return result;
        // A number is written in plain digits, as the evaluator prints the numbers it computes:
        // where the platform's printing takes the exponent form (1e+16), the evaluator's text
        // form (10000000000000000) stands instead.
        if (result.isDouble()) {
            std::string text = result.description();
            return Value(text.find('e') == std::string::npos ? std::move(text) : FormulaEngine::textForm(result));
        }
        return QXCommonUtil::decodeFieldValueWithValue(result);
    }
    // A number as a number field stores it: with the field's fraction digits.
    static Value storedNumber(const Value& value, int digits)
    {
        double number = value.doubleValue();
        return Value(fixedText(std::isfinite(number) ? number : 0.0, digits));
    }
    Value apply(const Value& result) const
    {
        Value value = decoded(result);
        if (!number || !QXCommonUtil::checkNotNull(value))
            return value;
        return storedNumber(value, digits);
    }
};

// The value a computed result is written as.
Value resultValue(const FieldPointer& field, const Value& result)
{
    return ColumnResultForm::of(*field).decoded(result);
}

// The texts a column's lines put into its formula, one after another in one buffer that the main
// queue fills and the rule queue reads: no value is shared between the two, and no text is a memory
// block of its own.
class LineTexts {
public:
    void reserve(size_t count)
    {
        m_ends.reserve(count);
        m_bytes.reserve(count * 8);
    }
    void append(std::string_view text)
    {
        m_bytes.append(text);
        m_ends.push_back(m_bytes.size());
    }
    std::string_view at(size_t index) const
    {
        size_t start = index ? m_ends[index - 1] : 0;
        return std::string_view(m_bytes).substr(start, m_ends[index] - start);
    }

private:
    std::string m_bytes;
    std::vector<size_t> m_ends;
};

} // namespace

// MARK: - Reading the values

namespace {

class SnapshotBuilder {
public:
    SnapshotBuilder(const QXRuleField& owner, QXFieldRules& rules)
        : m_owner(owner)
        , m_rules(rules)
        , m_map(owner.formDicWithFieldId())
    {
    }

    // A filter record read once: its condition text and the ids whose values go into it.
    struct Condition {
        std::string text;
        std::vector<std::string> ids;
        // The ids' cells in the lines of a list, the filters filled in so far, and their places
        // there by the texts that went into them.
        std::vector<QXLineColumn> columns;
        std::vector<std::string> texts;
        std::unordered_map<std::string, size_t> filled;
        // For a filter of one text cell, the places by the cell's text as it holds it.
        std::unordered_map<std::string, size_t> filledByText;
    };

    static Condition conditionOf(const Value& record)
    {
        Condition condition;
        condition.text = record.get("condition").stringValue();
        for (auto& idValue : record.get("conditionControllers").items()) {
            condition.ids.push_back(idValue.stringValue());
            condition.columns.emplace_back(condition.ids.back());
        }
        return condition;
    }

    // The filter with the values in place, reading the counted line, then the affected field's
    // line, then the form.
    std::string filterText(const Condition& condition, const FieldPointer& controller, const FieldPointer& affected)
    {
        std::string text = condition.text;
        auto controllerLine = controller ? controller->sameLineFieldsDic() : nullptr;
        auto affectedLine = affected ? affected->sameLineFieldsDic() : nullptr;
        for (auto& id : condition.ids) {
            FieldPointer field = lookUp(controllerLine, id);
            if (!field)
                field = lookUp(affectedLine, id);
            if (field) {
                text = replaceAll(std::move(text), id, lineValueText(field));
                continue;
            }
            text = replaceAll(std::move(text), id, formField(id).text);
        }
        return text;
    }

    std::string filterText(const Value& record, const FieldPointer& controller, const FieldPointer& affected)
    {
        return filterText(conditionOf(record), controller, affected);
    }

    // The filter of a counted cell of the line, as filterText gives it for that cell, as its place
    // among the condition's texts; a filter filled by the same texts is put together once.
    size_t filterTextInLine(Condition& condition, const QXSubFormCellModel& line, const FieldPointer& affected)
    {
        // A filter of one text cell is filled by that cell's text alone, quoted as every line quotes
        // it: a line finds the filter its text filled before without quoting it again.
        if (condition.ids.size() == 1) {
            const FieldPointer& cell = condition.columns[0].cellIn(line);
            if (cell && cell->value().isString() && !cell->isNumberField()) {
                const std::string& text = cell->value().asString();
                auto found = condition.filledByText.find(text);
                if (found != condition.filledByText.end())
                    return found->second;
                size_t place = fillFilterInLine(condition, line, affected);
                condition.filledByText.emplace(text, place);
                return place;
            }
        }
        return fillFilterInLine(condition, line, affected);
    }

    FieldPointer listOfColumn(const std::string& columnId)
    {
        auto column = lookUp(m_map, columnId);
        if (!column)
            return nullptr;
        return lookUp(m_map, m_owner.controlNameHash().get(column->groupName().stringValue()).stringValue());
    }

    FormulaSnapshot::Aggregate aggregate(const std::string& columnId, const FieldPointer& affected)
    {
        FormulaSnapshot::Aggregate result;
        result.id = columnId;
        result.computed = true;
        Value record = m_rules.formulationConditionDic.get(columnId);
        result.filtered = record.isDictionary();
        auto column = lookUp(m_map, columnId);
        auto list = listOfColumn(columnId);
        if (!column || !list)
            return result;
        result.kind = column->summary().stringValue();
        Condition condition = result.filtered ? conditionOf(record) : Condition();
        const auto& lines = list->subFormLinesInPlace();
        result.lines.reserve(lines.size());
        QXLineColumn counted(columnId);
        QXLinePrefetcher prefetcher(lines);
        prefetcher.addColumn(counted);
        for (auto& column : condition.columns)
            prefetcher.addColumn(column);
        for (size_t index = 0; index < lines.size(); ++index) {
            prefetcher.ahead(index);
            const auto& line = lines[index];
            if (!isLiveLine(line))
                continue;
            ++result.lineCount;
            if (line->fieldsArray().empty())
                continue;
            const auto& cell = counted.cellIn(*line);
            FormulaSnapshot::AggregateLine entry;
            entry.value = cell ? cell->value() : Value();
            if (result.filtered) {
                if (cell) {
                    entry.filter = filterTextInLine(condition, *line, affected);
                } else {
                    condition.texts.push_back(filterText(condition, cell, affected));
                    entry.filter = condition.texts.size() - 1;
                }
            }
            result.lines.push_back(std::move(entry));
        }
        result.filters = std::move(condition.texts);
        return result;
    }

    // The formula and the ids it reads, the same for every line of a column: read once.
    const std::shared_ptr<const FormulaSnapshot::Form>& form()
    {
        if (m_form)
            return m_form;
        for (auto& idValue : m_rules.formulationAutoFillFromValueControllersArray.items()) {
            ValueController controller { idValue.stringValue() };
            Value record = m_rules.formulationConditionDic.get(controller.id);
            if (record.isDictionary())
                controller.condition = conditionOf(record);
            m_valueControllers.push_back(std::move(controller));
        }
        const Value& formulaValue = m_rules.formulationWithFieldId;
        std::string formulaText = formulaValue.isString() ? std::string() : formulaValue.stringValue();
        const std::string& formula = formulaValue.isString() ? formulaValue.asString() : formulaText;
        const auto& summaryIds = m_rules.formulationAutoFillFromSummaryControllersArray.items();
        size_t valueCount = m_valueControllers.size();
        auto readsTheSame = [&](const FormulaSnapshot::Form& prepared) {
            if (*prepared.formula != formula || prepared.names.size() != valueCount + summaryIds.size() || prepared.valueIds->size() != valueCount)
                return false;
            for (size_t i = 0; i < valueCount; ++i) {
                if (prepared.names[i] != m_valueControllers[i].id)
                    return false;
            }
            for (size_t i = 0; i < summaryIds.size(); ++i) {
                const Value& id = summaryIds[i];
                if (id.isString() ? prepared.names[valueCount + i] != id.asString() : prepared.names[valueCount + i] != id.stringValue())
                    return false;
            }
            return true;
        };
        if (!m_rules.preparedFormula || !readsTheSame(*m_rules.preparedFormula)) {
            auto prepared = std::make_shared<FormulaSnapshot::Form>();
            prepared->formula = std::make_shared<const std::string>(formula);
            for (auto& controller : m_valueControllers)
                prepared->names.push_back(controller.id);
            for (auto& id : summaryIds)
                prepared->names.push_back(id.stringValue());
            prepared->valueIds = std::make_shared<const std::vector<std::string>>(prepared->names.begin(), prepared->names.begin() + static_cast<long>(valueCount));
            prepared->plan = FormulaPlan::shared(formula, prepared->names);
            m_rules.preparedFormula = std::move(prepared);
        }
        m_form = m_rules.preparedFormula;
        return m_form;
    }

    // Whether the formula reads values only, none of them under a filter: a line's operands are then
    // its cells' texts (lineTexts()).
    bool readsPlainValues()
    {
        form();
        if (!m_rules.formulationAutoFillFromSummaryControllersArray.empty())
            return false;
        return std::none_of(m_valueControllers.begin(), m_valueControllers.end(), [](const ValueController& controller) { return controller.condition.has_value(); });
    }

    // The texts build() reads for a line's cell, for a formula that reads plain values, one for each
    // value the formula reads: a number cell holding a text holds the text the formula reads.
    void lineTexts(const QXSubFormCellModel& line, LineTexts& texts)
    {
        for (auto& controller : m_valueControllers) {
            const FieldPointer& cell = controller.column.cellIn(line);
            if (!cell) {
                if (!controller.formValue)
                    controller.formValue = &formField(controller.id);
                texts.append(controller.formValue->text);
                continue;
            }
            // Every cell of a column has the column's definition: read from the first.
            if (!controller.plainNumber)
                controller.plainNumber = cell->isNumberField() && codeOf(cell->numType()) != 3;
            const Value& value = cell->value();
            if (*controller.plainNumber && value.isString())
                texts.append(value.asString().empty() ? std::string_view("0") : std::string_view(value.asString()));
            else
                texts.append(valueForm(cell));
        }
    }

    // What the formula reads for the affected field; `line`, when given, is the line the affected
    // cell belongs to.
    FormulaSnapshot build(const FieldPointer& affected, const QXSubFormCellModel* line = nullptr)
    {
        FormulaSnapshot snapshot;
        snapshot.form = form();
        auto affectedLine = affected && !line ? affected->sameLineFieldsDic() : nullptr;
        snapshot.values.reserve(m_valueControllers.size());
        for (auto& controller : m_valueControllers) {
            FieldPointer found = line ? nullptr : lookUp(affectedLine, controller.id);
            const FieldPointer* field = line ? &controller.column.cellIn(*line) : &found;
            // Filled in place: a column's lines make thousands of them.
            FormulaSnapshot::Reference& reference = snapshot.values.emplace_back();
            if (*field) {
                reference.text = valueForm(*field);
            } else {
                // A field of the form reads the same for every line: looked up for the first.
                if (!controller.formValue)
                    controller.formValue = &formField(controller.id);
                field = &controller.formValue->field;
                reference.text = controller.formValue->text;
            }
            if (controller.condition && *field && QXCommonUtil::checkNotNull((*field)->value()))
                reference.filter = filterText(*controller.condition, *field, affected);
        }
        for (auto& idValue : m_rules.formulationAutoFillFromSummaryControllersArray.items()) {
            std::string id = idValue.stringValue();
            if (m_rules.formulationConditionDic.get(id).isDictionary()) {
                snapshot.aggregates.push_back(aggregate(id, affected));
                continue;
            }
            FormulaSnapshot::Aggregate summary;
            summary.id = id;
            if (auto list = listOfColumn(id)) {
                if (auto model = list->summaryForColumn(id))
                    summary.summaryText = model->countResult();
            }
            snapshot.aggregates.push_back(std::move(summary));
        }
        return snapshot;
    }

    // The columns that build() reads in each line, once it has read the first.
    void addColumnsTo(QXLinePrefetcher& prefetcher) const
    {
        for (auto& controller : m_valueControllers)
            prefetcher.addColumn(controller.column);
    }

private:
    // The filter of a counted cell of the line filled, or found among those filled before by the same
    // texts of its cells.
    size_t fillFilterInLine(Condition& condition, const QXSubFormCellModel& line, const FieldPointer& affected)
    {
        m_texts.resize(condition.ids.size());
        std::string key;
        for (size_t i = 0; i < condition.ids.size(); ++i) {
            const FieldPointer& cell = condition.columns[i].cellIn(line);
            FieldPointer other = cell ? nullptr : lookUp(affected ? affected->sameLineFieldsDic() : nullptr, condition.ids[i]);
            const FieldPointer& field = cell ? cell : other;
            m_texts[i] = field ? lineValueText(field) : formField(condition.ids[i]).text;
            if (condition.ids.size() == 1) {
                key = m_texts[i];
                break;
            }
            // Each text with its length before it: no two lists of texts give one key.
            key.append(std::to_string(m_texts[i].size()));
            key.push_back(':');
            key.append(m_texts[i]);
        }
        auto found = condition.filled.find(key);
        if (found != condition.filled.end())
            return found->second;
        std::string text = condition.text;
        for (size_t i = 0; i < condition.ids.size(); ++i)
            text = replaceAll(std::move(text), condition.ids[i], m_texts[i]);
        condition.texts.push_back(std::move(text));
        return condition.filled.emplace(std::move(key), condition.texts.size() - 1).first->second;
    }

    struct FormValue {
        FieldPointer field;
        std::string text;
    };
    struct ValueController {
        explicit ValueController(std::string name)
            : id(std::move(name))
            , column(id)
        {
        }
        std::string id;
        QXLineColumn column;
        std::optional<Condition> condition;
        // Whether the column's cells are numbers that stand in the formula as their texts (not
        // percentages), once a line had the cell.
        std::optional<bool> plainNumber;
        // The form's field of that id, once a line did not have it (an entry of m_formValues).
        const FormValue* formValue { nullptr };
    };

    // A text cell's value as a formula reads it, quoted once per text for all lines: a filter over a
    // column of a long list meets the same few texts again and again.
    std::string lineValueText(const FieldPointer& field)
    {
        if (field->isNumberField() || !field->value().isString())
            return valueForm(field);
        const std::string& value = field->value().asString();
        auto found = m_quotedTexts.find(value);
        if (found == m_quotedTexts.end())
            found = m_quotedTexts.emplace(value, valueForm(field)).first;
        return found->second;
    }

    // A field of the form and its value as a formula reads it, looked up once per builder: the
    // builder lives within one task on the main queue, where the values do not change meanwhile.
    const FormValue& formField(const std::string& id)
    {
        auto found = m_formValues.find(id);
        if (found != m_formValues.end())
            return found->second;
        FieldPointer field = lookUp(m_map, id);
        return m_formValues.emplace(id, FormValue { field, valueForm(field) }).first->second;
    }

    const QXRuleField& m_owner;
    QXFieldRules& m_rules;
    QXFormFieldMapPointer m_map;
    std::shared_ptr<const FormulaSnapshot::Form> m_form;
    std::vector<ValueController> m_valueControllers;
    std::unordered_map<std::string, FormValue> m_formValues;
    std::unordered_map<std::string, std::string> m_quotedTexts;
    std::vector<std::string> m_texts;
};

} // namespace

std::string QXFieldFormulas::decodeFormulation(const std::string& text)
{
    std::string decoded = QXCommonUtil::unicode2Ansi(text);
    decoded = QXCommonUtil::htmlDecode(decoded);
    decoded = QXCommonUtil::htmlQxDecode(decoded);
    return QXCommonUtil::qxReductionFomulation(decoded);
}

std::string QXFieldFormulas::getRealFormulationForField(const FieldPointer& field)
{
    auto& r = m_engine.rules();
    return render(r, SnapshotBuilder(m_field, r).build(field));
}

bool QXFieldFormulas::checkFormulationCondition(const Value& condition, const FieldPointer& controllerField, const FieldPointer& beAffectedField)
{
    auto& r = m_engine.rules();
    return filterHolds(r, SnapshotBuilder(m_field, r).filterText(condition, controllerField, beAffectedField));
}

Value QXFieldFormulas::countListFieldWithFieldId(const std::string& columnId, const FieldPointer& beAffectedField)
{
    auto& r = m_engine.rules();
    return aggregateOf(r, SnapshotBuilder(m_field, r).aggregate(columnId, beAffectedField));
}

Value QXFieldFormulas::countFormulation(const std::string& text)
{
    return evaluateChain(m_engine.rules(), text);
}

// MARK: - The formula work

bool QXFieldFormulas::setComputedValue(const Value& result, int depth, const bool* lineSends)
{
    // A computed value equal to the one the field holds is not set again, so it sends nothing: two
    // formulas that read each other settle as soon as their results stop changing.
    // A number is stored with the field's fraction digits; formatted once, for the comparison and
    // for the setter.
    bool formatsNumber = QXCommonUtil::checkNotNull(result) && m_field.isNumberField();
    std::optional<Value> formatted;
    if (formatsNumber)
        formatted = ColumnResultForm::storedNumber(result, ColumnResultForm::digitsOf(m_field.tailDigits()));
    return setStoredValue(result, formatted ? *formatted : result, depth, lineSends);
}

bool QXFieldFormulas::setStoredValue(const Value& result, const Value& stored, int depth, const bool* lineSends)
{
    auto type = m_field.controlType();
    if (m_field.isHaveSetValue()) {
        const Value& held = m_field.value();
        bool unchanged = stored.isString() && held.isString() ? stored.asString() == held.asString() : stored.description() == held.description();
        if (unchanged)
            return false;
    }
    auto& r = m_engine.rules();
    r.sendDepth = depth;
    // The setter takes a field's first value as a loaded one and sends nothing; a line's first
    // computed result is no loaded value: the columns read from it follow it at once.
    bool firstInLine = !m_field.isHaveSetValue() && m_field.lineNumber() != 0;
    if (type == QXControlTypeList || type == QXControlTypePictures || type == QXControlTypeAttachments)
        m_field.setValue(result);
    else if (!lineSends || !m_field.storeColumnResult(stored, *lineSends))
        m_field.setStoredFormValue(stored);
    if (firstInLine && m_field.isHaveSetValue())
        m_engine.sendPassiveMessage();
    r.sendDepth = 0;
    return true;
}

namespace {
std::atomic<int64_t> evaluationCount { 0 };
}

int64_t QXFieldFormulas::evaluations()
{
    return evaluationCount.load(std::memory_order_relaxed);
}

void QXFieldFormulas::getAutoFillFormulationResultWithMessage(const Message& message)
{
    auto self = m_field.shared_from_this();
    auto rulesState = m_engine.sharedRules();
    if (!rulesState) {
        m_engine.clearRuleSlot(QXFieldRuleEngine::RuleSlot::autoFillFormulation);
        return;
    }
    struct Job {
        std::weak_ptr<QXFormFieldCellModel> target;
        std::weak_ptr<QXSubFormCellModel> line;
        FormulaSnapshot snapshot;
        // Where the cell and its line were when the job was made: asked for ahead of setting the
        // results, and only while `target` and `line` have not expired, since a line removed
        // meanwhile is gone with its cells.
        const QXFormFieldCellModel* cellAddress { nullptr };
        const QXSubFormCellModel* lineAddress { nullptr };
    };
    // A column's lines are read, computed and set in batches: while the rule queue computes one
    // batch, the main queue reads the next or sets the results of the one before, in line order.
    // The summaries follow once, after the last batch.
    struct Batch {
        std::vector<Job> jobs;
        std::vector<Value> results;
        // A column whose formula reads plain values hands the rule queue its lines' texts instead of
        // snapshots, `operandsPerJob` per line, and has the results written there as its cells store
        // them (`resultForm`); `form` is then the formula.
        std::shared_ptr<const FormulaSnapshot::Form> form;
        LineTexts operands;
        size_t operandsPerJob { 0 };
        ColumnResultForm resultForm;
    };
    static constexpr size_t batchSize = 256;
    auto evaluate = [](QXFieldRules& rules, Batch& batch) {
        batch.results.reserve(batch.jobs.size());
        std::vector<std::string> texts;
        for (size_t k = 0; k < batch.jobs.size(); ++k) {
            try {
                evaluationCount.fetch_add(1, std::memory_order_relaxed);
                if (!batch.form) {
                    batch.results.push_back(evaluateSnapshot(rules, batch.jobs[k].snapshot, texts));
                    continue;
                }
                texts.resize(batch.operandsPerJob);
                for (size_t i = 0; i < batch.operandsPerJob; ++i)
                    texts[i].assign(batch.operands.at(k * batch.operandsPerJob + i));
                Value result = evaluateValues(rules, *batch.form, texts);
                batch.results.push_back(QXCommonUtil::checkNotNull(result) ? batch.resultForm.apply(result) : result);
            } catch (...) {
                // A formula that fails leaves its field as it was.
                qx::Log::caughtException("a formula");
                batch.results.push_back(Value());
            }
        }
        batch.operands = {};
    };
    int depth = message ? message->chainDepth() + 1 : 1;
    std::weak_ptr<QXFormFieldCellModel> weakSelf = self;
    // Whether a batch set a value, and whether a line stored its whole record for it (the other
    // columns' keys then written too); read by the last batch's task. Main queue only.
    auto changedAny = std::make_shared<bool>(false);
    auto storedWholeLines = std::make_shared<bool>(false);
    // Each job is let go of once its result is set, while its cell and line are still in the cache:
    // letting go of thousands of them later reads every cell's and line's counts once more.
    auto setResults = qx::weakLambda(weakSelf, [changedAny, storedWholeLines, depth](QXFormFieldCellModel&, Batch& batch) {
        QXFormFieldCellModel::ReloadsHeld reloadOnce;
        LineSends lineSends;
        for (size_t i = 0; i < batch.jobs.size(); ++i) {
            if (i + 4 < batch.jobs.size()) {
                const Job& ahead = batch.jobs[i + 4];
                if (ahead.cellAddress && !ahead.target.expired())
                    QXLinePrefetcher::cell(ahead.cellAddress);
                if (ahead.lineAddress && !ahead.line.expired())
                    QXLinePrefetcher::line(ahead.lineAddress);
            }
            // The record that storing the result writes into and the value it is compared with,
            // once the line and the cell are at hand.
            if (i + 2 < batch.jobs.size()) {
                const Job& ahead = batch.jobs[i + 2];
                if (ahead.lineAddress && !ahead.line.expired() && ahead.lineAddress->dataDic().isDictionary())
                    QXLinePrefetcher::entries(ahead.lineAddress->dataDic());
                if (ahead.cellAddress && !ahead.target.expired())
                    QXLinePrefetcher::value(ahead.cellAddress->value());
            }
            Job job = std::move(batch.jobs[i]);
            Value result = std::move(batch.results[i]);
            auto target = job.target.lock();
            if (!target || !QXCommonUtil::checkNotNull(result))
                continue;
            auto line = job.line.lock();
            if (!line) {
                if (target->ruleEngine().formulas().setComputedValue(resultValue(target, result), depth))
                    *changedAny = true;
                continue;
            }
            // The cell leaves marking its line to storing it there.
            bool sends = lineSends.of(target->ruleEngine());
            auto& formulas = target->ruleEngine().formulas();
            if (!(batch.form ? formulas.setStoredValue(result, result, depth, &sends) : formulas.setComputedValue(resultValue(target, result), depth, &sends)))
                continue;
            *changedAny = true;
            if (!line->storeComputedCell(target))
                *storedWholeLines = true;
        }
    });
    // The values are read now, so the slot is free again now: a message that arrives while the
    // computation is under way schedules a run of its own with the newer values instead of being lost.
    m_engine.clearRuleSlot(QXFieldRuleEngine::RuleSlot::autoFillFormulation);
    auto batch = std::make_shared<Batch>();
    SnapshotBuilder builder(m_field, *rulesState);
    auto sameLine = m_field.sameLineFieldsDic();
    bool isColumnModel = m_field.lineNumber() == 0 && sameLine && !sameLine->empty();
    std::shared_ptr<QXFormFieldCellModel> list = isColumnModel || (sameLine && !sameLine->empty()) ? m_field.listFieldOfColumn() : nullptr;
    if (isColumnModel) {
        if (list) {
            const auto& lines = list->subFormLinesInPlace();
            // A list, picture or attachment column takes its results unformatted: they go by snapshots.
            auto type = self->controlType();
            bool plainValues = builder.readsPlainValues() && type != QXControlTypeList && type != QXControlTypePictures && type != QXControlTypeAttachments;
            auto startBatch = [&] {
                batch->jobs.reserve(std::min(batchSize, lines.size()));
                if (!plainValues)
                    return;
                batch->form = builder.form();
                batch->operandsPerJob = builder.form()->valueIds ? builder.form()->valueIds->size() : 0;
                batch->operands.reserve(batch->jobs.capacity() * batch->operandsPerJob);
                batch->resultForm = ColumnResultForm::of(*self);
            };
            startBatch();
            QXLineColumn column(m_field.Id().stringValue());
            QXLinePrefetcher prefetcher(lines);
            prefetcher.addColumn(column);
            bool prefetchesOperands = false;
            for (size_t index = 0; index < lines.size(); ++index) {
                prefetcher.ahead(index);
                const auto& line = lines[index];
                if (line->fieldsArray().empty() || !isLiveLine(line))
                    continue;
                const auto& cell = column.cellIn(*line);
                if (!cell)
                    continue;
                if (plainValues) {
                    batch->jobs.push_back({ cell, line, {}, cell.get(), line.get() });
                    builder.lineTexts(*line, batch->operands);
                } else {
                    batch->jobs.push_back({ cell, line, builder.build(cell, line.get()), cell.get(), line.get() });
                }
                if (!prefetchesOperands) {
                    builder.addColumnsTo(prefetcher);
                    prefetchesOperands = true;
                }
                if (batch->jobs.size() == batchSize) {
                    QXRuleQueue::shared().run([rulesState, batch, evaluate, setResults]() -> qx::Task {
                        evaluate(*rulesState, *batch);
                        return [batch, setResults] { setResults(*batch); };
                    });
                    batch = std::make_shared<Batch>();
                    startBatch();
                }
            }
        }
    } else {
        batch->jobs.push_back({ self, {}, builder.build(self), nullptr, nullptr });
    }

    std::weak_ptr<QXFormFieldCellModel> weakList = list;
    // Once the last results are set, the list the field belongs to hears of a change while both live.
    auto announceChange = qx::weakLambda(weakSelf, weakList, [changedAny, storedWholeLines, message, isColumnModel](QXFormFieldCellModel& self, QXFormFieldCellModel& list) {
        if (!*changedAny)
            return;
        if (!isColumnModel) {
            auto notice = QXPassiveMessageModel::create();
            notice->setLastSenderlineNumber(self.lineNumber());
            notice->setMessageName(Value(QXFormNotifications::saveSubFormDone));
            qx::NotificationCenter::defaultCenter().postValue(QXFormNotifications::saveSubFormDone + list.Id().stringValue(), notice->dictionary());
            auto sameLine = self.sameLineFieldsDic();
            std::vector<std::shared_ptr<QXSubFormCellModel>> ownLines;
            for (auto& line : list.subFormLinesInPlace()) {
                if (line->sameLineFieldsDic() == sameLine)
                    ownLines.push_back(line);
            }
            for (auto& line : ownLines)
                line->refreshDataDic();
        }
        // The lines' sums, averages and the formulas reading them follow the new results. A
        // column's results wrote only its own key into the lines' records, unless a line
        // stored its whole record: then every column is counted again.
        if (isColumnModel && !*storedWholeLines)
            list.countSubFormColumnUsePassiveRule(self.Id().stringValue(), true, message);
        else
            list.countSubFormFieldsUsePassiveRule(true, message, false);
    });
    QXRuleQueue::shared().run([rulesState, batch, evaluate, setResults, announceChange]() -> qx::Task {
        evaluate(*rulesState, *batch);
        return [batch, setResults, announceChange] {
            setResults(*batch);
            announceChange();
        };
    });
}

// MARK: - Sub-form summaries

void QXFieldSummaries::bind()
{
    if (!m_field.subEntityFormDic() || !m_field.subEntityFormDic()->subFormTemplate)
        return;
    clear();
    for (auto& definition : m_field.subEntityFormDic()->subFormTemplate->fields().items()) {
        if (!QXCommonUtil::checkNotNull(definition.get("Summary")))
            continue;
        auto summary = std::make_shared<QXSummaryModel>();
        summary->setFiledName(definition.get("FieldName"));
        summary->setCaption(definition.get("Caption"));
        summary->setId(definition.get("Id"));
        summary->setDataType(definition.get("DataType"));
        summary->setTailDigits(definition.get("TailDigits"));
        summary->setCountType(definition.get("Summary"));
        Value autoFill = definition.get("autoFillHash");
        if (!autoFill.isNull())
            summary->setAutoFillFields(entriesFor(autoFill, definition.get("Id").stringValue()));
        m_listFieldCountResultDic[definition.get("Id").stringValue()] = summary;
        m_countResultArray.push_back(summary);
    }
}

void QXFieldSummaries::clear()
{
    m_countResultArray.clear();
    m_listFieldCountResultDic.clear();
}

std::shared_ptr<QXSummaryModel> QXFieldSummaries::summaryForColumn(const std::string& columnId) const
{
    auto found = m_listFieldCountResultDic.find(columnId);
    return found == m_listFieldCountResultDic.end() ? nullptr : found->second;
}

void QXFieldSummaries::count(bool usePassiveRule, const Message& message, bool isCopy)
{
    std::vector<size_t> every(m_countResultArray.size());
    for (size_t i = 0; i < every.size(); ++i)
        every[i] = i;
    countSummaries(every, usePassiveRule, message, isCopy);
}

void QXFieldSummaries::countColumn(const std::string& columnId, bool usePassiveRule, const Message& message)
{
    std::vector<size_t> own;
    for (size_t i = 0; i < m_countResultArray.size(); ++i) {
        const Value& id = m_countResultArray[i]->Id();
        if (id.isString() ? id.asString() == columnId : id.stringValue() == columnId)
            own.push_back(i);
    }
    countSummaries(own, usePassiveRule, message, false);
}

void QXFieldSummaries::countSummaries(const std::vector<size_t>& which, bool usePassiveRule, const Message& message, bool isCopy)
{
    if (which.empty())
        return;
    auto map = m_field.formDicWithFieldId();
    const auto& lines = m_field.subFormLinesInPlace();
    // The summaries are held for the count: a receiver told of a result may bind them again.
    std::vector<std::shared_ptr<QXSummaryModel>> summaries;
    summaries.reserve(which.size());
    for (size_t i : which)
        summaries.push_back(m_countResultArray[i]);
    // The columns are read in one pass over the lines. The lines' records list their keys in the
    // same order, so each column remembers where it found its key and looks there first. The values
    // are read where the records hold them: most columns are as they were, and their summaries
    // compare them in place without copying a value of every line.
    std::vector<std::string> keys;
    std::vector<size_t> positions(summaries.size(), 0);
    std::vector<std::vector<const Value*>> columns(summaries.size());
    for (auto& summary : summaries) {
        keys.push_back(summary->filedName().stringValue());
        columns[keys.size() - 1].reserve(lines.size());
    }
    QXLinePrefetcher prefetcher(lines);
    prefetcher.addRecords();
    for (size_t index = 0; index < lines.size(); ++index) {
        prefetcher.ahead(index);
        const auto& line = lines[index];
        if (!isLiveLine(line))
            continue;
        const auto& entries = line->dataDic().entries();
        for (size_t i = 0; i < keys.size(); ++i) {
            size_t& position = positions[i];
            if (position >= entries.size() || entries[position].first != keys[i]) {
                auto found = std::find_if(entries.begin(), entries.end(), [&](const Value::Entry& entry) { return entry.first == keys[i]; });
                if (found == entries.end()) {
                    columns[i].push_back(nullptr);
                    continue;
                }
                position = static_cast<size_t>(found - entries.begin());
            }
            columns[i].push_back(&entries[position].second);
        }
    }
    // Every column is counted before any result is told on: a receiver may change the records.
    std::vector<Value> results;
    results.reserve(summaries.size());
    for (size_t i = 0; i < summaries.size(); ++i)
        results.push_back(summaries[i]->countColumn(columns[i]));
    for (size_t i = 0; i < summaries.size(); ++i) {
        auto& summary = summaries[i];
        summary->setFormDicWithFieldId(map);
        if (results[i].isNone())
            continue;
        summary->setCountResult(results[i], usePassiveRule, message, isCopy);
    }
}
