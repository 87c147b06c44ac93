/*
 * Loads a report and keeps its state: template, columns, query conditions, rows, charts, saved
 * queries, temporary folder and follow state. A first load runs template, conditions, query
 * string, rows and then charts, each step started by the answer before it; later loads start at
 * the query string or the rows. The query string and the condition models mirror each other and
 * are converted both ways. Saving, deleting and following share one pattern for a lost answer:
 * read the server's state again, then decide. Follow requests wait for running saves, since a save
 * changes the saved query they name.
 */
#include "report/model/QXReportDataProcessor.h"

#include "foundation/QXJavaScriptString.h"
#include "net/FocusTplType.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXNetNotifications.h"
#include "net/QXServerAlertHold.h"
#include "net/QXServerNotices.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Regex.h"
#include "platform/base/TextSplit.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "report/model/QXReportColumnCellModel.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportListCellModel.h"
#include "report/model/QXReportNotifications.h"
#include "report/model/QXReportQueryModel.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportOperator.h"
#include "report/model/ReportPageGroups.h"
#include "report/model/ReportPieSlices.h"
#include "report/model/ReportText.h"

#include <optional>
#include <set>
#include <unicode/utf8.h>

using qx::Value;

namespace {

// The text the grid and chart pages receive: the whole answer body escaped for a page script.
Value pageText(const std::string& body)
{
    // The result is already escaped, so whoever puts it into a script call must insert it
    // unchanged.
    return Value(QXJavaScriptString::escape(body));
}

// The first characters of a UTF-8 text, at most `count` of them.
std::string firstCharacters(const std::string& text, size_t count)
{
    // U8_FWD_1 moves i over one whole code point at a time, so the cut cannot split a multi-byte
    // character. With a count of 1, "查询" gives its first three bytes; a text shorter than the
    // count comes back whole.
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    for (size_t n = 0; n < count && i < length; ++n)
        U8_FWD_1(text.data(), i, length);
    return text.substr(0, static_cast<size_t>(i));
}

// A graph id as the chart page reads it and names it back: a text as it is, a number as its text.
std::string graphIdText(const Value& graphId)
{
    // Both graphIdsOf() and holdsGraph() go through here, so an id that came as a number matches
    // the same id given as text.
    return graphId.isString() ? graphId.stringValue() : graphId.description();
}

// The ids of the graphs a chart answer holds, as the chart page reads them: the objects of the
// answer's list that carry an id (a graph without one is drawn but never named).
std::vector<std::string> graphIdsOf(const Value& data)
{
    std::vector<std::string> ids;
    if (!data.isArray())
        return ids;
    for (auto& graph : data.items()) {
        if (!graph.isDictionary() || !ReportText::isPresent(graph.get("graphId")))
            continue;
        ids.push_back(graphIdText(graph.get("graphId")));
    }
    return ids;
}

} // namespace

// The processor has to live in a shared_ptr: its callbacks hold it weakly through weakLambda and
// weakOrNull, and the latter hands the callback a shared_ptr to it.
std::shared_ptr<QXReportDataProcessor> QXReportDataProcessor::create()
{
    return std::make_shared<QXReportDataProcessor>();
}

// The choice maps and the follow map start as empty dictionaries rather than none: the first two
// are handed to the rows as they are built, and the follow map gets its entries set in place.
QXReportDataProcessor::QXReportDataProcessor()
    : m_hiddenFields(Value::dictionary())
    , m_highlightedFields(Value::dictionary())
    , m_operatorsMap(ReportOperator::operatorsMap())
    , m_limit(defaultLimit)
    , m_focusedDic(Value::dictionary())
{
}

QXReportDataProcessor::~QXReportDataProcessor()
{
}

void QXReportDataProcessor::observeColumnChoices()
{
    // packageReportData() calls this for each page, so a second subscription has to be prevented
    // here; with two, the rows would handle each choice twice.
    if (!m_observers.empty())
        return;
    auto& center = qx::NotificationCenter::defaultCenter();
    // Only this processor's posts reach its rows: another open report's choices leave them alone.
    m_observers.push_back(center.subscribe(
        QXReportNotifications::hideReportField, qx::weakLambda(this, [](QXReportDataProcessor& self, const qx::Notification& note) {
            // The rows are held weakly: a row that the report and its screens have let go is
            // skipped, and this list does not keep it alive.
            for (auto& weakRow : self.m_builtRows) {
                if (auto row = weakRow.lock())
                    row->hideStatusChange(note.value);
            }
        }),
        this));
    m_observers.push_back(center.subscribe(
        QXReportNotifications::highlightReportField, qx::weakLambda(this, [](QXReportDataProcessor& self, const qx::Notification& note) {
            for (auto& weakRow : self.m_builtRows) {
                if (auto row = weakRow.lock())
                    row->highlightStatusChange(note.value);
            }
        }),
        this));
}

// MARK: - Requests

void QXReportDataProcessor::send(const Value& params, FinishedBlock block, AnswerBlock onAnswer)
{
    // On success the block is not called here: onAnswer takes that duty over and must call it, or
    // pass it on, on each of its paths. A failure goes straight to the block and onAnswer does not
    // run.
    sendHearingEveryEnd(params, [block, onAnswer](QXReportDataProcessor& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
        if (outcome.success())
            onAnswer(self, answer);
        else if (block)
            block(outcome);
    });
}

void QXReportDataProcessor::sendHearingEveryEnd(const Value& params, CompletionBlock completion)
{
    // The completion needs a live processor. When the processor is gone before the answer comes,
    // neither the completion nor the caller's block inside it runs; callers that must hear in that
    // case wrap their step in weakOrNull instead.
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakLambda(this, [completion](QXReportDataProcessor& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            completion(self, answer, outcome);
        }));
}

// MARK: - Loading and paging

void QXReportDataProcessor::loadDataWithFinishedBlock(FinishedBlock block)
{
    // m_reportData is set by the first successful rows query, not by the template. If the template
    // came but the rows failed, the next load therefore starts from the template again.
    if (!m_reportData.isNone())
        startFilterWithFinishedBlock(std::move(block));
    else
        getReportTplDataWithFinishBlock(std::move(block));
}

// Runs the query string as it was last packed; edits made to the conditions since then are not
// picked up. With the count at 0 the answer replaces the rows instead of adding to them.
void QXReportDataProcessor::reloadDataWithFinishedBlock(FinishedBlock block)
{
    m_reportDataCount = 0;
    getReportInstanceDataWhithFinishBlock(std::move(block));
}

// The count is left alone: it is both the start sent to the server and the sign, when not 0, that
// the answer is to be added to the rows already held.
void QXReportDataProcessor::appendDataWithFinishedBlock(FinishedBlock block)
{
    getReportInstanceDataWhithFinishBlock(std::move(block));
}

// Unlike a reload, this packs the conditions into the query string first, so edits take effect.
// The started block runs once the request has been handed over, without waiting for its answer.
void QXReportDataProcessor::startFilterWithFinishedBlock(FinishedBlock block)
{
    m_reportDataCount = 0;
    packageReportQueryString();
    getReportInstanceDataWhithFinishBlock(std::move(block));
    // A copy: the block may replace itself.
    if (auto started = m_filterStartedBlock)
        started();
}

void QXReportDataProcessor::getReportTplDataWithFinishBlock(FinishedBlock block)
{
    Value params = Value::dictionary({ { "action", "getReportTemplate" }, { "reportTplId", m_reportTplId } });
    send(
        params, block,
        [block](QXReportDataProcessor& self, const QXEnvelopeAnswer& answer) {
            self.m_reportTplData = pageText(answer.bytes);
            self.m_reportTplModel = QXBaseModel::modelWithDicData<QXReportTplModel>(answer.envelope->data());
            // Sort, direction and grouping are set from the template before the rows are asked
            // for, because the rows query sends them. A repeated template load puts the template's
            // defaults back over later choices.
            self.m_currentSort = self.m_reportTplModel->sortField();
            self.m_currentDir = self.m_reportTplModel->sortDirection();
            self.m_currentGroupField = self.m_reportTplModel->defaultGroupField();
            self.prepareReportColumnsWithData(self.m_reportTplModel->columns());
            // This must come before the packing below: it reads the conditions recorded in
            // m_queryString into the new models, and packing then overwrites m_queryString from
            // those models. The other way round, a query set before the template arrived would be
            // lost.
            self.prepareReportQueryColunmsWithData(self.m_reportTplModel->queryColumns());
            self.packageReportQueryString();
            // The history is read alongside the rows without a block, so its failure neither
            // delays nor fails the load. m_historyRead then stays false, which a later save takes
            // into account.
            self.getFilterHistoryListDataWithFinishedBlock(nullptr);
            self.getReportInstanceDataWhithFinishBlock(block);
        });
}

void QXReportDataProcessor::getReportInstanceDataWhithFinishBlock(FinishedBlock block)
{
    // The hook is copied before the call because it may replace the hooks. It runs before the
    // parameters are built, so what it changes in the processor still goes into this query.
    if (auto hook = m_stepHooks.beforeGetReportInstanceData)
        hook(*this);
    Value params = Value::dictionary({ { "action", "doReportQuery" }, { "reportTplId", m_reportTplId },
        { "queryString", ReportText::isPresent(m_queryString) ? m_queryString : Value("[]") }, { "start", m_reportDataCount } });
    if (ReportText::isPresent(m_limit))
        params.set("limit", m_limit);
    if (ReportText::isPresent(m_currentSort))
        params.set("sort", m_currentSort);
    // One direction serves both orders: the groups are sorted the same way as the rows within
    // them.
    if (ReportText::isPresent(m_currentDir)) {
        params.set("dir", m_currentDir);
        params.set("groupDir", m_currentDir);
    }
    if (ReportText::isPresent(m_currentGroupField))
        params.set("groupBy", m_currentGroupField);
    // Sending a query outdates those sent before it. If query 4 is still running when query 5 goes
    // out, the answer to 4 finds m_queryGeneration at 5 and is dropped, whichever arrives first.
    uint64_t generation = ++m_queryGeneration;
    // The page's place in the result and its grouping are those the query was sent with.
    int64_t start = m_reportDataCount;
    Value groupField = m_currentGroupField;
    // Every end is heard here rather than through send(), because a failure must pass the
    // generation check too. A failed answer to an outdated query ends as a success for its caller,
    // so no error is told about a query that has been replaced.
    sendHearingEveryEnd(params,
        [block, generation, start, groupField](QXReportDataProcessor& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (generation != self.m_queryGeneration) {
                // A newer query has been sent: this answer is out of date and changes nothing.
                if (block)
                    block(QXOutcome::succeeded());
                return;
            }
            if (!outcome.success()) {
                // When the sender has already shown the message, the conditions are not marked
                // from it. The block gets the outcome in either case.
                if (!outcome.shownBySender())
                    self.markRequiredConditionsWithMessage(outcome.message().stringValue());
                if (block)
                    block(outcome);
                return;
            }
            self.m_reportData = pageText(answer.bytes);
            // The first extend entry holds the summaries, keyed by field map. The columns in
            // m_summaryReportColumns are the same objects as in m_reportColumns, so the results
            // appear there as well; a column the entry does not name has its result cleared.
            Value summary = answer.envelope->extendData().at(0);
            for (auto& column : self.m_summaryReportColumns)
                column->setSummaryResult(summary.get(column->fieldMap().stringValue()));
            self.m_totalReportDataCount = answer.envelope->total().integerValue();
            auto rows = self.packageReportData(answer.envelope->data());
            // m_pageRows and m_pageGroups describe just the page that arrived, while
            // m_reportDataArray gathers the pages loaded so far. They are set before the branch
            // because a first page and a further one both need them.
            self.m_pageRows = rows;
            self.m_pageGroups = ReportPageGroups::groups(answer.envelope->data(), groupField, start, self.m_totalReportDataCount);
            if (self.m_reportDataCount != 0) {
                self.m_reportDataArray.insert(self.m_reportDataArray.end(), rows.begin(), rows.end());
                // The count moves on by the page size, not by the rows received: with a limit of
                // 20 and 20 rows held, a further page of 7 rows leaves 27 rows and a count of 40.
                self.m_reportDataCount += self.m_limit.integerValue();
                if (block)
                    block(QXOutcome::succeeded());
                return;
            }
            self.m_reportDataArray = std::move(rows);
            // A first page sets the count from the rows built. If there were none, it stays 0 and
            // the next append is handled as a first page again.
            self.m_reportDataCount = static_cast<int64_t>(self.m_reportDataArray.size());
            // Charts belong to the whole query, so they are fetched with its first page and not
            // with further ones. The block is then handed on and runs after the chart answer; a
            // chart failure reaches it although the rows are already in place.
            if (self.m_reportTplModel && self.m_reportTplModel->hasGraphs())
                self.getGraphDataWithFinishedDoneBlock(block);
            else if (block)
                block(QXOutcome::succeeded());
        });
}

// Reads the names of the missing conditions out of the server's message and marks those conditions
// as required. A message without the known phrase changes nothing, so brackets in other messages
// are not taken for condition names.
void QXReportDataProcessor::markRequiredConditionsWithMessage(const std::string& message)
{
    if (message.find(requiredConditionsMessage) == std::string::npos)
        return;
    // The group is non-greedy, so "[A][B]" gives the two matches "[A]" and "[B]" instead of one
    // long one. The matched text keeps its brackets, which is why the header is wrapped in them
    // before comparing; conditions that share a header are all marked.
    static const qx::Regex brackets("\\[(.*?)\\]");
    for (auto& match : brackets.allMatches(message)) {
        for (auto& condition : m_reportQueryColumns) {
            std::string bracketed(1, '[');
            bracketed += condition->header().stringValue();
            bracketed += ']';
            if (match.text() == bracketed)
                condition->setNullabel(false);
        }
    }
}

// Looks for the same phrase as markRequiredConditionsWithMessage(), so a caller can tell an
// outcome that asks for conditions from other failures. A success is answered with false whatever
// its message holds.
bool QXReportDataProcessor::asksForConditions(const QXOutcome& outcome)
{
    const Value& message = outcome.message();
    return !outcome.success() && message.isString() && message.stringValue().find(requiredConditionsMessage) != std::string::npos;
}

// Answers from the ids of the last chart answer that changed the page text. Before any chart has
// arrived, or for a missing id, the result is false.
bool QXReportDataProcessor::holdsGraph(const Value& graphId) const
{
    if (!ReportText::isPresent(graphId))
        return false;
    std::string id = graphIdText(graphId);
    return std::find(m_graphIds.begin(), m_graphIds.end(), id) != m_graphIds.end();
}

void QXReportDataProcessor::getGraphDataWithFinishedDoneBlock(FinishedBlock block)
{
    Value params = Value::dictionary({ { "action", "getGraphData" }, { "reportTplId", m_reportTplId },
        { "queryString", ReportText::isPresent(m_queryString) ? m_queryString : Value("") } });
    send(
        params, block,
        [block](QXReportDataProcessor& self, const QXEnvelopeAnswer& answer) {
            // The answer is the chart data of the query it was asked for, whatever it holds: a query
            // that matches no row has no charts, and the page shows that rather than the charts of
            // the query before it. A pie of too many slices goes to the page as a reader can see it;
            // the rest of the answer as it came.
            Value configurations = self.m_reportTplModel ? self.m_reportTplModel->graphConfigurations() : Value();
            Value graphData;
            // groupedGraphs() gives a new list when it grouped a pie. The page expects the whole
            // answer body, so the body is parsed, its "dto" taken out, given the new "data" and
            // set back, and the result written as JSON and escaped again. Without a grouped pie
            // the body goes in as received.
            if (auto graphs = ReportPieSlices::groupedGraphs(answer.envelope->data(), configurations)) {
                Value grouped = Value::fromJSON(answer.bytes).copy();
                Value dto = grouped.get("dto").copy();
                dto.set("data", *graphs);
                grouped.set("dto", dto);
                graphData = Value(QXJavaScriptString::escape(grouped.toJSON()));
            } else {
                graphData = pageText(answer.bytes);
            }
            // Equal text means equal charts, so listeners are not made to redraw after a reload
            // that changed nothing. The ids are replaced before the signal goes out, so a listener
            // that calls holdsGraph() gets an answer that fits the new charts.
            if (graphData != self.m_graphData) {
                self.m_graphData = std::move(graphData);
                self.m_graphIds = graphIdsOf(answer.envelope->data());
                self.m_graphDataChanged.emit();
            }
            if (block)
                block(QXOutcome::succeeded());
        });
}

// MARK: - Columns, conditions and the query string

void QXReportDataProcessor::prepareReportColumnsWithData(const Value& columns)
{
    if (auto hook = m_stepHooks.beforePrepareReportColumns)
        hook(*this);
    // The three collections share the same column models and are emptied together; a leftover
    // entry in one would point to a column of the previous template.
    m_reportColumns.clear();
    m_summaryReportColumns.clear();
    m_columnsDicWithHeader.clear();
    for (auto& column : columns.items()) {
        // "Hidden" is the template's own setting: such a column gets no model and so cannot be
        // offered in a chooser. It is separate from isHidden, the user's choice, which keeps the
        // model.
        if (!column.isDictionary() || column.get("Hidden").boolValue())
            continue;
        auto model = QXBaseModel::modelWithDicData<QXReportColumnCellModel>(column);
        m_reportColumns.push_back(model);
        // Columns are also found by caption; when two share one, the later column takes the entry,
        // while both stay in m_reportColumns.
        if (ReportText::isPresent(model->header()))
            m_columnsDicWithHeader[model->header().stringValue()] = model;
        if (ReportText::isPresent(model->summary()))
            m_summaryReportColumns.push_back(model);
    }
    if (auto hook = m_stepHooks.afterPrepareReportColumns)
        hook(*this);
}

// Reads a query string back into its conditions, keyed by "Id". A value that is not a string, or
// an entry without an id, adds nothing, so the result is a dictionary in any case and may be
// empty.
Value QXReportDataProcessor::conditionsById(const Value& queryString) const
{
    Value recorded = Value::dictionary();
    std::string text = queryString.isString() ? queryString.asString() : std::string();
    // A list with a condition in it is longer than the two characters of "[]", so shorter texts
    // are not parsed.
    if (text.size() < 3)
        return recorded;
    Value parsed = Value::fromJSON(text);
    for (auto& condition : parsed.items()) {
        if (condition.isDictionary() && ReportText::isPresent(condition.get("Id")))
            recorded.set(condition.get("Id").stringValue(), condition);
    }
    return recorded;
}

// Describes the recorded conditions that match no query column of the present template, so the
// user can be told what the query no longer filters by. It compares with m_reportQueryColumns,
// which must be filled before the call.
std::vector<std::string> QXReportDataProcessor::conditionsLeftOut(const Value& recorded) const
{
    std::set<std::string> known;
    for (auto& model : m_reportQueryColumns)
        known.insert(model->Id().stringValue());
    std::vector<std::string> leftOut;
    for (auto& entry : recorded.entries()) {
        const std::string& id = entry.first;
        const Value& condition = entry.second;
        if (known.count(id))
            continue;
        auto member = [&](const char* key) {
            Value value = condition.get(key);
            return ReportText::isPresent(value) ? ReportText::cleanedText(value) : std::string();
        };
        std::string code = member("Operator");
        std::string dest = member("DestValue");
        std::string start = member("StartValue");
        std::string end = member("EndValue");
        // A condition without a value lets every row through (unless it names a period), so the
        // query is the same without it.
        if (dest.empty() && start.empty() && end.empty() && !ReportOperator::isPeriod(code))
            continue;
        // The report no longer says of what type the condition was, so a range is told by its two
        // ends alone rather than as a number range or a period of time.
        std::string text = "[";
        text += id;
        Value label = ReportOperator::labelForCode(code, std::nullopt);
        // The label is left out for a range, whose two ends speak for themselves. Id "f1" with
        // label L and value 5 gives "[f1 L 5]"; a range from 1 to 9 gives "[f1 1~9]", and one with
        // a start alone "[f1 1~]".
        if (code != ReportOperator::range && label.isString()) {
            text += ' ';
            text += label.stringValue();
        }
        // A single value takes precedence: if it is there, recorded ends are not shown.
        if (!dest.empty()) {
            text += ' ';
            text += dest;
        } else if (!start.empty() || !end.empty()) {
            text += ' ';
            text += start;
            text += '~';
            text += end;
        }
        text += ']';
        leftOut.push_back(std::move(text));
    }
    return leftOut;
}

// Hands the message out once: the list is emptied with it, so a second call gives none until
// another load or setQueryString() finds conditions left out.
std::optional<std::string> QXReportDataProcessor::takeLeftOutConditionsMessage()
{
    if (m_leftOutConditions.empty())
        return std::nullopt;
    std::string message = leftOutConditionsMessage;
    for (auto& condition : m_leftOutConditions)
        message += condition;
    m_leftOutConditions.clear();
    return message;
}

// Sets each editable part of the condition, also when nothing was recorded: the members are then
// empty texts, which clears what the model held before. A query put in this way leaves no value of
// the previous query behind.
void QXReportDataProcessor::restoreCondition(QXReportQueryModel& model, const Value& condition)
{
    Value code = condition.get("Operator");
    if (ReportText::isPresent(code)) {
        // The names are easily mixed up: setOperator() takes the label the user sees,
        // setOperatorName() the code the query string carries. An empty code makes
        // packageReportQueryString() fall back to the default operator.
        model.setOperator(ReportOperator::labelForCode(code.stringValue(), model.queryDataType()));
        model.setOperatorName(code);
    } else {
        model.setOperator(Value(""));
        model.setOperatorName(Value(""));
    }
    auto member = [&](const char* key) {
        Value value = condition.get(key);
        return value.isNoneOrNull() ? Value("") : value;
    };
    model.setDestValue(member("DestValue"));
    model.setStartValue(member("StartValue"));
    model.setEndValue(member("EndValue"));
}

// Builds the condition models and fills them from the query string held at that time, so a query
// set before the template came takes effect here.
void QXReportDataProcessor::prepareReportQueryColunmsWithData(const Value& queryColumns)
{
    m_reportQueryColumns.clear();
    Value recorded = conditionsById(m_queryString);
    // Popular conditions come first; within both groups the template's order is kept. The packed
    // query string and the default title follow this combined order too.
    std::vector<std::shared_ptr<QXReportQueryModel>> popular;
    std::vector<std::shared_ptr<QXReportQueryModel>> others;
    for (auto& column : queryColumns.items()) {
        if (!column.isDictionary())
            continue;
        auto model = QXBaseModel::modelWithDicData<QXReportQueryModel>(column);
        (model->isPopular().boolValue() ? popular : others).push_back(model);
        restoreCondition(*model, recorded.get(model->Id().stringValue()));
    }
    m_reportQueryColumns = std::move(popular);
    m_reportQueryColumns.insert(m_reportQueryColumns.end(), others.begin(), others.end());
    // A load after the first packs the query string from the conditions, which leaves out what the
    // first found missing: what is still untold stays.
    if (auto leftOut = conditionsLeftOut(recorded); !leftOut.empty())
        m_leftOutConditions = std::move(leftOut);
    if (auto hook = m_stepHooks.afterPrepareReportQueryColumns)
        hook(*this);
}

// Turns the condition models into the JSON query string and a readable title in one pass.
// Conditions without a value are packed too, with empty texts, so the string is "[]" just when the
// report has no query columns.
void QXReportDataProcessor::packageReportQueryString()
{
    if (auto hook = m_stepHooks.beforePackageReportQueryString)
        hook(*this);
    Value conditions = Value::array();
    std::string title;
    for (auto& model : m_reportQueryColumns) {
        Value condition = Value::dictionary({ { "Id", model->Id() } });
        // The operator the user or a recorded query chose wins; otherwise the template's default
        // is used. The default is given as a label and has to be translated into its code first.
        Value code = ReportText::isPresent(model->operatorName()) ? model->operatorName() : ReportOperator::codeForLabel(model->defaultOperator().stringValue());
        if (ReportText::isPresent(code))
            condition.set("Operator", code);
        auto present = [](const Value& value) { return ReportText::isPresent(value) ? value : Value(""); };
        condition.set("DestValue", present(model->destValue()));
        // The two ends are written for a range operator and for date conditions; for others they
        // are absent from the entry, so the title below finds none either.
        if (model->operatorName().stringValue() == ReportOperator::range || model->isDate()) {
            condition.set("StartValue", present(model->startValue()));
            condition.set("EndValue", present(model->endValue()));
        }
        conditions.append(condition);

        std::string header = model->header().stringValue();
        // With header H, label L and value 5 the title part is "[HL5]"; with ends 1 and 9 instead
        // it is "[H在(1~9)之间]". A missing end stays blank, and a condition without values adds
        // nothing.
        if (ReportText::isPresent(condition.get("DestValue"))) {
            Value label = ReportOperator::labelForCode(code.stringValue(), model->queryDataType());
            title += "[" + header + label.stringValue() + condition.get("DestValue").stringValue() + "]";
        } else if (ReportText::isPresent(condition.get("StartValue")) || ReportText::isPresent(condition.get("EndValue")))
            title += "[" + header + "在(" + condition.get("StartValue").stringValue() + "~" + condition.get("EndValue").stringValue() + ")之间]";
    }
    // The cut counts characters, not bytes, and may fall inside a bracketed part.
    m_defaultTitle = Value(firstCharacters(title, defaultTitleLength));
    std::string text = conditions.toJSON();
    // Compared before the new text is stored: packing unchanged conditions again does not mark the
    // query as modified, while a first packing, with no string held yet, does.
    if (!m_queryString.isString() || m_queryString.asString() != text)
        m_isModify = true;
    m_queryString = Value(text);
}

// Takes over a recorded query: the string is kept and the condition models are reset to match it.
// A missing or empty string is ignored and the present query stays. No request is sent from here;
// the rows change with the next load.
void QXReportDataProcessor::setQueryString(const Value& queryString)
{
    if (!ReportText::isPresent(queryString))
        return;
    m_queryString = queryString;
    Value recorded = conditionsById(queryString);
    for (auto& model : m_reportQueryColumns)
        restoreCondition(*model, recorded.get(model->Id().stringValue()));
    // Before the template has come there are no conditions to compare with: the load finds them.
    m_leftOutConditions = m_reportTplModel ? conditionsLeftOut(recorded) : std::vector<std::string> {};
}

bool QXReportDataProcessor::checkCanSave()
{
    // Packed first, so that the check and a save that follows work on the conditions as they are
    // now. The two characters of "[]" mean there is no condition to save.
    packageReportQueryString();
    if (m_queryString.stringValue().size() > 2)
        return true;
    QXServerNotices::alertWithTitle("请先编辑查询条件");
    return false;
}

// Builds the line models for one page of rows and registers them for later column choices and
// folder changes. A hook may take over entirely; rows it makes are not added to m_builtRows by
// this method.
std::vector<std::shared_ptr<QXReportLineModel>> QXReportDataProcessor::packageReportData(const Value& rows)
{
    // A copy: the hook may replace the hooks.
    if (auto hook = m_stepHooks.insteadOfPackageReportData)
        return hook(*this, rows);
    observeColumnChoices();
    std::vector<std::shared_ptr<QXReportLineModel>> lines;
    // The field prototypes depend on the template's columns alone, so they are made once per
    // template and reused for each page. Comparing the pointers is enough, since a template load
    // stores a new model object.
    if (m_prototypesTemplate != m_reportTplModel || m_fieldPrototypes.empty()) {
        m_prototypesTemplate = m_reportTplModel;
        m_fieldPrototypes = QXReportLineModel::fieldPrototypesWithColumns(m_reportTplModel ? m_reportTplModel->columns() : Value::array());
    }
    lines.reserve(rows.count());
    // Rows that nobody holds any more are dropped here, or the list would grow with each reload.
    // Rows of earlier pages that are still held stay, because they must keep hearing about column
    // choices.
    std::erase_if(m_builtRows, [](const std::weak_ptr<QXReportLineModel>& row) { return row.expired(); });
    for (auto& row : rows.items()) {
        if (!row.isDictionary())
            continue;
        // The current choices go in at creation: the notifications reach rows that already exist,
        // so a page loaded later would otherwise ignore columns hidden or highlighted before.
        auto line = QXReportLineModel::initWithFieldPrototypes(m_fieldPrototypes, row, m_hiddenFields, m_highlightedFields);
        if (m_reportTplModel) {
            line->setIsForPick(m_reportTplModel->isForPick());
            line->setTempFolderName(m_reportTplModel->tempFolderText());
        }
        // The weak entry is made before the move below, which leaves the local pointer empty.
        m_builtRows.push_back(line);
        lines.push_back(std::move(line));
    }
    return lines;
}

// MARK: - Hidden and highlighted columns

void QXReportDataProcessor::postColumnChoice(const char* name, const Value& map)
{
    qx::Notification notification { name };
    // The subscriptions in observeColumnChoices() are bound to this sender; a post without it
    // would not be told apart from those of other processors.
    notification.sender = this;
    notification.value = map;
    qx::NotificationCenter::defaultCenter().post(std::move(notification));
}

void QXReportDataProcessor::applyHiddenFields()
{
    postColumnChoice(QXReportNotifications::hideReportField, m_hiddenFields);
}

void QXReportDataProcessor::applyHighlightedFields()
{
    postColumnChoice(QXReportNotifications::highlightReportField, m_highlightedFields);
}

// Turns the marks set on the column models into the hide or highlight map and sends it to the
// rows. Other setting types carry no such choice and change nothing.
void QXReportDataProcessor::applyColumnChoicesForSettingType(ReportSettingType type)
{
    if (type != ReportSettingType::Hide && type != ReportSettingType::Highlight)
        return;
    bool hide = type == ReportSettingType::Hide;
    // The map is built anew from the columns, so a column whose mark was taken away drops out. Key
    // and value are both the column's field map.
    Value map = Value::dictionary();
    for (auto& column : m_reportColumns) {
        if (hide ? column->isHidden() : column->isHighlighted())
            map.set(column->fieldMap().stringValue(), column->fieldMap());
    }
    if (hide) {
        // The map is stored before it is announced, because rows built from now on read it from
        // the member while existing rows get it from the notification.
        m_hiddenFields = map;
        applyHiddenFields();
    } else {
        m_highlightedFields = map;
        applyHighlightedFields();
    }
}

// MARK: - Query history

void QXReportDataProcessor::saveReportDataWithTitle(const Value& title, FinishedBlock block)
{
    // Counted before the attempt starts, so that a follow request made meanwhile waits. Each path
    // of saveAttempt() has to call its block while the processor lives: a path that did not would
    // leave the count above 0 and the waiting steps would not run.
    ++m_savesUnderWay;
    saveAttempt(title, qx::weakOrNull(this, [block](const std::shared_ptr<QXReportDataProcessor>& self, const QXOutcome& outcome) {
        // The caller hears of the save before the steps that waited for it act on what it left.
        if (block)
            block(outcome);
        if (self)
            self->saveEnded();
    }),
        false);
}

// Runs the step at once when no save is running, otherwise after the last one has ended. Follow
// requests need this because a save changes m_reportInstanceId, which they send; asked too early,
// they would name the previous saved query or none.
void QXReportDataProcessor::afterSaves(std::function<void()> step)
{
    if (m_savesUnderWay > 0) {
        m_stepsAfterSaves.push_back(std::move(step));
        return;
    }
    step();
}

void QXReportDataProcessor::saveEnded()
{
    // With two saves running, the first to end lowers the count to 1 and returns; the waiting
    // steps run when the second brings it to 0.
    if (--m_savesUnderWay > 0)
        return;
    // The steps are moved out before they run: one of them may call afterSaves() or start a save,
    // and adding to the vector being walked would invalidate the loop.
    auto steps = std::move(m_stepsAfterSaves);
    m_stepsAfterSaves.clear();
    for (auto& step : steps)
        step();
}

// Makes a save replace an earlier entry with the same query text: that entry is deleted first,
// then the method calls itself with retried set and stores the new one. The block gets one outcome
// for both requests together.
void QXReportDataProcessor::saveAttempt(const Value& title, FinishedBlock block, bool retried)
{
    auto found = m_saveHistoryDic.find(m_queryString.stringValue());
    // The older entry with the same query is deleted once; should the server keep it, the save goes
    // ahead rather than asking again and again.
    if (found == m_saveHistoryDic.end() || retried) {
        realSaveReportDataWithTitle(title, std::move(block));
        return;
    }
    // Ends when the history has been read again after the deletion. If the deletion or that
    // reading fails, the save stops with this outcome and nothing new is stored.
    deleteFilterHistoryDatasWithIds(found->second->Id(), qx::weakLambda(this, [title, block](QXReportDataProcessor& self, const QXOutcome& outcome) {
        if (!outcome.success()) {
            if (block)
                block(outcome);
            return;
        }
        self.saveAttempt(title, block, true);
    }));
}

void QXReportDataProcessor::realSaveReportDataWithTitle(const Value& title, FinishedBlock block)
{
    Value data = ReportText::isPresent(m_queryString) ? m_queryString : Value("[]");
    Value params = Value::dictionary({ { "action", "saveReportInstance" }, { "reportTplId", m_reportTplId }, { "id", "" },
        { "name", title }, { "data", data } });
    // Runs when the server confirms the save, with the new entry's id. The notification goes out
    // without waiting for the history, while the block is passed on and runs when the list has
    // been read again.
    auto saved = [block](QXReportDataProcessor& self, const Value& id) {
        self.m_reportInstanceId = id;
        self.getFilterHistoryListDataWithFinishedBlock(block);
        qx::NotificationCenter::defaultCenter().postValue(QXReportNotifications::reportDataSaveDone, id);
    };
    // The entries known before the save went out: after a lost answer, only an entry that is none of
    // them can be the one this save stored. Without a history read before, nothing tells an earlier
    // entry of the same query and title from this save's.
    std::optional<std::set<std::string>> known;
    if (m_historyRead) {
        known.emplace();
        for (auto& entry : m_historyListData)
            known->insert(entry->Id().stringValue());
    }
    // After a lost answer the history read again shows the entry that this save stored, if it did.
    sendHistoryChange(
        params, [saved](QXReportDataProcessor& self, const QXEnvelopeAnswer& answer) { saved(self, answer.envelope->data()); },
        [known, title, data](QXReportDataProcessor& self) {
            // A null set means the history was not known before the save, so nothing can be proved
            // and the lost outcome stands. This differs from an empty set, which says that there
            // were no entries and lets a match count as new.
            if (!known)
                return false;
            for (auto& entry : self.m_historyListData) {
                // The entry must be new and carry the same query and the same title. An entry that
                // another device stored in between with a different title is therefore not
                // mistaken for this one.
                if (!known->count(entry->Id().stringValue()) && entry->data() == data && entry->name() == title) {
                    // Does what a confirmed save does, except for reading the history, which has
                    // just been read to get here.
                    self.m_reportInstanceId = entry->Id();
                    qx::NotificationCenter::defaultCenter().postValue(QXReportNotifications::reportDataSaveDone, entry->Id());
                    return true;
                }
            }
            return false;
        },
        block);
}

// Sends a save or a deletion and sorts its end into three: confirmed, where succeeded runs and
// takes care of the block; certainly not made, where the block gets the failure; and unknown,
// where the history is read again and madeThen decides by looking at it.
void QXReportDataProcessor::sendHistoryChange(const Value& params, AnswerBlock succeeded, std::function<bool(QXReportDataProcessor&)> madeThen, FinishedBlock block)
{
    // A change found made is told as made, the one message of the tap: the sender's "提交结果未知"
    // waits until the history is read again, and is left out then.
    auto alerts = std::make_shared<QXServerAlertHold>();
    sendHearingEveryEnd(params, [succeeded, madeThen, block, alerts](QXReportDataProcessor& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
        // The held alerts are let go as soon as the result is certain, so an ordinary failure is
        // shown without delay.
        if (!outcome.mayHaveBeenStored())
            alerts->release();
        if (outcome.success()) {
            succeeded(self, answer);
            return;
        }
        if (!outcome.mayHaveBeenStored()) {
            if (block)
                block(outcome);
            return;
        }
        // The history is read again, so that the list shows what the server holds (a second save of
        // the query then replaces its entry rather than adding one beside it).
        self.readHistoryAfterLostAnswer(outcome, alerts, madeThen, block);
    });
}

// Settles a change whose answer was lost. The block hears success if madeThen finds the change in
// the fresh history, and the original lost outcome otherwise, also when the reading fails or the
// processor is gone.
void QXReportDataProcessor::readHistoryAfterLostAnswer(const QXOutcome& lost, const std::shared_ptr<QXServerAlertHold>& alerts,
    std::function<bool(QXReportDataProcessor&)> madeThen, FinishedBlock block)
{
    // On the next turn: the sender cancels every running request once the lost answer's block has
    // returned.
    qx::RunLoop::main().post(qx::weakOrNull(this, [lost, alerts, madeThen, block](const std::shared_ptr<QXReportDataProcessor>& self) {
        // weakOrNull still runs the step without a processor, so the held alerts are released and
        // the caller gets an answer in that case too.
        if (!self) {
            alerts->release();
            if (block)
                block(lost);
            return;
        }
        self->getFilterHistoryListDataWithFinishedBlock(qx::weakOrNull(self, [lost, alerts, madeThen, block](const std::shared_ptr<QXReportDataProcessor>& self, const QXOutcome& read) {
            // The order of the tests matters: madeThen looks at m_historyListData, which is fresh
            // only after a successful reading, and it also changes state, such as the saved
            // query's id, once it finds the change made.
            bool made = self && read.success() && madeThen(*self);
            // Taking the alerts must come before the release: taken ones are left out, while those
            // still held are shown when released.
            if (made)
                alerts->takeAlerts();
            alerts->release();
            if (block)
                block(made ? QXOutcome::succeeded() : lost);
        }));
    }));
}

// Deletes one or more saved queries; several ids are joined with "|". When the deletion is
// confirmed, the history is read again before the block hears, which also refreshes the lookup
// that saveAttempt() uses.
void QXReportDataProcessor::deleteFilterHistoryDatasWithIds(const Value& ids, FinishedBlock block)
{
    Value params = Value::dictionary({ { "action", "deleteReportInstance" }, { "ids", ids } });
    auto deleted = [ids](QXReportDataProcessor& self) {
        // The saved query the report stands under is gone: nothing may name it any more (a follow
        // would name a query that no longer exists).
        if (ReportText::isPresent(self.m_reportInstanceId)) {
            // The ids are compared one by one after splitting; looking for the id inside the
            // joined text would also find 1 in "12|30".
            for (auto& id : qx::splitText(ids.stringValue(), "|")) {
                if (id == self.m_reportInstanceId.stringValue())
                    self.m_reportInstanceId = Value();
            }
        }
    };
    // After a lost answer, a deletion whose entries are all gone from the history read again ends as
    // one that succeeded.
    sendHistoryChange(
        params,
        [block, deleted](QXReportDataProcessor& self, const QXEnvelopeAnswer&) {
            deleted(self);
            self.getFilterHistoryListDataWithFinishedBlock(block);
        },
        [ids, deleted](QXReportDataProcessor& self) {
            // One id still listed is enough to say the deletion was not made: for "a|b" with b
            // still there, the lost outcome stands and the saved query's id is kept.
            for (auto& id : qx::splitText(ids.stringValue(), "|")) {
                for (auto& entry : self.m_historyListData) {
                    if (entry->Id().stringValue() == id)
                        return false;
                }
            }
            deleted(self);
            return true;
        },
        block);
}

// Deletes the entries of the last history read, as "a|b|c" for three of them. Entries stored
// elsewhere since that reading are not in the list and stay.
void QXReportDataProcessor::clearFilterHistoryDataWithFinishedBlock(FinishedBlock block)
{
    std::string ids;
    for (size_t i = 0; i < m_historyListData.size(); ++i) {
        if (i)
            ids += '|';
        ids += m_historyListData[i]->Id().stringValue();
    }
    deleteFilterHistoryDatasWithIds(Value(ids), std::move(block));
}

// Asks for the saved queries of this report, newest first. A failure leaves the previous list and
// its lookup as they were.
void QXReportDataProcessor::getFilterHistoryListDataWithFinishedBlock(FinishedBlock block)
{
    Value params = Value::dictionary({ { "action", "getListReportData" }, { "reportTplId", m_reportTplId }, { "queryKey", "" },
        { "sort", "CreateTime" }, { "dir", "DESC" } });
    send(
        params, block,
        [block](QXReportDataProcessor& self, const QXEnvelopeAnswer& answer) {
            self.m_historyListData = self.getFilterHistoryListCellModelWithArry(answer.envelope->data());
            self.m_historyRead = true;
            if (block)
                block(QXOutcome::succeeded());
        });
}

std::vector<std::shared_ptr<QXReportListCellModel>> QXReportDataProcessor::getFilterHistoryListCellModelWithArry(const Value& rows)
{
    // The lookup by query text is rebuilt with the list, so it holds no entry that the server has
    // since dropped. That makes this method more than a conversion: calling it replaces what
    // saveAttempt() searches.
    m_saveHistoryDic.clear();
    std::vector<std::shared_ptr<QXReportListCellModel>> entries;
    for (auto& row : rows.items()) {
        if (!row.isDictionary())
            continue;
        auto entry = QXBaseModel::modelWithDicData<QXReportListCellModel>(row);
        entries.push_back(entry);
        // When two entries hold the same query the later row takes the place; in the order asked
        // for, that is the older entry.
        if (ReportText::isPresent(entry->data()))
            m_saveHistoryDic[entry->data().stringValue()] = entry;
    }
    return entries;
}

// MARK: - Temporary folder

Value QXReportDataProcessor::tempFolderItemObject(const QXReportLineModel& row)
{
    // The folder's objects are keyed by column caption, not by field map, so a field without a
    // caption cannot be stored. A missing value is written as an empty text, which keeps the key
    // in the object.
    Value item = Value::dictionary();
    for (auto& field : row.reportFields()) {
        if (!ReportText::isPresent(field->header()))
            continue;
        // The folder keeps the values as the report gave them, and a row read back from it formats
        // them again; the shown text of a number or a workflow status would not read back.
        const Value& kept = field->isFileColumn() ? field->value() : field->rawValue();
        item.set(field->header().stringValue(), ReportText::isPresent(kept) ? kept : Value(""));
    }
    if (ReportText::isPresent(row.dataObjs()))
        item.set("dataObjs", row.dataObjs());
    return item;
}

void QXReportDataProcessor::getReportTempFolderItemsCountWithFinishedBlock(FinishedBlock block)
{
    send(
        Value::dictionary({ { "action", "getReportTempFolderItemsCount" }, { "reportTplId", m_reportTplId } }), block,
        [block](QXReportDataProcessor& self, const QXEnvelopeAnswer& answer) {
            self.m_tempFolderCount = answer.envelope->data().integerValue();
            if (block)
                block(QXOutcome::succeeded());
        });
}

// Loads the folder's items and brings the marks on the report's rows in line with them. The mark
// is the row's Id, which holds the folder item's id while the row is in the folder.
void QXReportDataProcessor::getReportTempFolderItemsWithFinishedBlock(FinishedBlock block)
{
    send(
        Value::dictionary({ { "action", "getReportTempFolderItems" }, { "reportTplId", m_reportTplId } }), block,
        [block](QXReportDataProcessor& self, const QXEnvelopeAnswer& answer) {
            self.m_tempFolderData = answer.envelope->data();
            // The rows' marks follow the folder: an item that has left it (a form made from the
            // folder cleared it, or another screen took it out) marks no row any more.
            std::set<std::string> held;
            for (auto& item : self.m_tempFolderData.items()) {
                if (ReportText::isPresent(item.get("Id")))
                    held.insert(item.get("Id").stringValue());
            }
            self.forgetTempFolderItems([&held](const Value& id) { return !held.contains(id.stringValue()); });
            if (block)
                block(QXOutcome::succeeded());
        });
}

void QXReportDataProcessor::addReportTempFolderItemWithData(const std::shared_ptr<QXReportLineModel>& row, FinishedBlock block)
{
    Value params = Value::dictionary({ { "action", "addReportTempFolderItem" }, { "reportTplId", m_reportTplId },
        { "data", row ? tempFolderItemObject(*row).toJSON() : std::string("{}") } });
    // The request holds the row weakly. If the row is gone when the answer comes, the block below
    // still runs with a null line, so the count, the notification and the caller's block do not
    // depend on it.
    std::weak_ptr<QXReportLineModel> weakRow = row;
    send(
        params, block,
        qx::weakOrNull(weakRow, [block](const std::shared_ptr<QXReportLineModel>& line, QXReportDataProcessor& self, const QXEnvelopeAnswer& answer) {
            // The answer's data is the new item's id; storing it marks the row as being in the
            // folder and gives a later deletion the id to send. The folder's new size comes in the
            // answer's total.
            if (line)
                line->setId(answer.envelope->data());
            self.m_tempFolderCount = answer.envelope->total().integerValue();
            qx::NotificationCenter::defaultCenter().postValue(QXReportNotifications::reportTempFolderChange, Value("add"));
            if (block)
                block(QXOutcome::succeeded());
        }));
}

void QXReportDataProcessor::deleteReportTempFolderItemsWithData(const std::shared_ptr<QXReportLineModel>& row, FinishedBlock block)
{
    Value params = Value::dictionary({ { "action", "deleteReportTempFolderItems" }, { "reportTplId", m_reportTplId },
        { "ids", row ? row->Id() : Value() } });
    std::weak_ptr<QXReportLineModel> weakRow = row;
    send(
        params, block,
        qx::weakOrNull(weakRow, [block, params](const std::shared_ptr<QXReportLineModel>& line, QXReportDataProcessor& self, const QXEnvelopeAnswer& answer) {
            // The row's id is cleared here and the row may already be gone, so the id to look for
            // among the report's rows is read back from the request parameters.
            if (line)
                line->setId(Value());
            // The folder screen's rows are not the report's own: the report's row of that item
            // leaves the folder too.
            Value removed = params.get("ids");
            self.forgetTempFolderItems([&removed](const Value& id) { return id == removed; });
            self.m_tempFolderCount = answer.envelope->total().integerValue();
            qx::NotificationCenter::defaultCenter().postValue(QXReportNotifications::reportTempFolderChange, Value("remove"));
            if (block)
                block(QXOutcome::succeeded());
        }));
}

void QXReportDataProcessor::clearReportTempFolderItemsWithFinishedBlock(FinishedBlock block)
{
    send(
        Value::dictionary({ { "action", "clearReportTempFolderItems" }, { "reportTplId", m_reportTplId } }), block,
        [block](QXReportDataProcessor& self, const QXEnvelopeAnswer&) {
            // The answer is not read: after a confirmed clearing the folder is empty, so the count
            // is 0 and no row keeps its mark.
            self.m_tempFolderCount = 0;
            self.forgetTempFolderItems([](const Value&) { return true; });
            if (block)
                block(QXOutcome::succeeded());
        });
}

// Clears the folder id of the built rows for which the test says it is gone. Rows without an id
// are not in the folder and are not tested, so the callers' tests get a present id.
void QXReportDataProcessor::forgetTempFolderItems(const std::function<bool(const Value& id)>& gone)
{
    for (auto& weakRow : m_builtRows) {
        auto row = weakRow.lock();
        if (row && ReportText::isPresent(row->Id()) && gone(row->Id()))
            row->setId(Value());
    }
}

// MARK: - Follow state

std::string QXReportDataProcessor::focusKeyForGraphId(const Value& graphId) const
{
    // Follow states are kept per saved query and graph. Without a saved query, graph "g1" has the
    // key "(null)g1"; the report as a whole under saved query "7" has "7(null)".
    auto part = [](const Value& id) { return ReportText::isPresent(id) ? id.stringValue() : std::string("(null)"); };
    return part(m_reportInstanceId) + part(graphId);
}

// Check, follow and unfollow name their target in the same way. A graph id makes the target that
// graph, otherwise it is the report; the saved query is added when the report stands under one.
Value QXReportDataProcessor::focusParams(const char* action, const Value& graphId) const
{
    bool graph = ReportText::isPresent(graphId);
    Value params = Value::dictionary({ { "action", action },
        { "tplType", focusTplTypeValue(graph ? FocusTplType::ReportGraph : FocusTplType::Report) }, { "tplId", m_reportTplId } });
    if (ReportText::isPresent(m_reportInstanceId))
        params.set("instanceId", m_reportInstanceId);
    if (graph)
        params.set("graphId", graphId);
    return params;
}

void QXReportDataProcessor::checkIsFocusWithGraphId(const Value& graphId, FinishedBlock block)
{
    // The parameters are built when the step runs, not now, so they carry the id that a save just
    // under way leaves behind.
    afterSaves(qx::weakLambda(this, [graphId, block](QXReportDataProcessor& self) { self.sendCheckIsFocus(graphId, block); }));
}

// Asks at once, without waiting for saves; the callers inside the follow steps have already
// waited. The result is kept twice: m_isFocused holds the last check, m_focusedDic the state of
// each target.
void QXReportDataProcessor::sendCheckIsFocus(const Value& graphId, FinishedBlock block)
{
    // Reset before asking, so a failed check leaves "not followed" and not the state of the target
    // checked before.
    m_isFocused = false;
    send(
        focusParams("checkIsFocus", graphId), block,
        [block, graphId](QXReportDataProcessor& self, const QXEnvelopeAnswer& answer) {
            self.m_isFocused = answer.envelope->data().boolValue();
            self.m_focusedDic.set(self.focusKeyForGraphId(graphId), answer.envelope->data());
            if (block)
                block(QXOutcome::succeeded());
        });
}

// Sends the follow or unfollow itself; followed is the state the target should have afterwards. It
// is used to record the result and, after a lost answer, to compare with what the server reports.
void QXReportDataProcessor::sendFocusAction(const char* action, const Value& graphId, bool followed, FinishedBlock block)
{
    // A change found made is told as made: the sender's "提交结果未知" waits until the state is read
    // again, and is left out then.
    auto alerts = std::make_shared<QXServerAlertHold>();
    sendHearingEveryEnd(focusParams(action, graphId), [block, graphId, followed, alerts](QXReportDataProcessor& self, const QXEnvelopeAnswer&, const QXOutcome& outcome) {
        if (!outcome.mayHaveBeenStored())
            alerts->release();
        // Shared by the confirmed change and the one found made later, so both announce it, record
        // the state and end with success in the same way.
        auto changed = [block, graphId, followed](QXReportDataProcessor& self) {
            qx::NotificationCenter::defaultCenter().post(QXNetNotifications::positionFocusChange);
            self.m_focusedDic.set(self.focusKeyForGraphId(graphId), followed);
            if (block)
                block(QXOutcome::succeeded());
        };
        if (outcome.success()) {
            changed(self);
            return;
        }
        if (!outcome.mayHaveBeenStored()) {
            if (block)
                block(outcome);
            return;
        }
        // The answer was lost and the change may have been made: the state is read again (on the
        // next turn, since the sender cancels every running request once this block has returned),
        // and a change found made ends as one that succeeded, so the screen shows what the server
        // holds.
        auto checkAgain = qx::weakOrNull(&self, [changed, block, followed, outcome, graphId, alerts](const std::shared_ptr<QXReportDataProcessor>& self) {
            if (!self) {
                alerts->release();
                if (block)
                    block(outcome);
                return;
            }
            self->sendCheckIsFocus(graphId, qx::weakOrNull(self, [changed, block, followed, outcome, alerts](const std::shared_ptr<QXReportDataProcessor>& self, const QXOutcome& checked) {
                // The change counts as made when the state read again equals the one wanted. A
                // failed check does not count: m_isFocused is then false from the reset, which
                // would otherwise look like a successful unfollow.
                if (self && checked.success() && self->m_isFocused == followed) {
                    alerts->takeAlerts();
                    alerts->release();
                    changed(*self);
                    return;
                }
                alerts->release();
                if (block)
                    block(outcome);
            }));
        });
        // The posted step holds the processor weakly, so a closed report is not kept alive by it;
        // the step then ends with the lost outcome.
        qx::RunLoop::main().post(checkAgain);
    });
}

void QXReportDataProcessor::addPositionFocusWithGraphId(const Value& graphId, FinishedBlock block)
{
    // Waits for running saves, so that the follow is attached to the saved query the report ends
    // up under.
    afterSaves(qx::weakLambda(this, [graphId, block](QXReportDataProcessor& self) { self.changeFocus(graphId, true, block); }));
}

void QXReportDataProcessor::removePositionFocusWithGraphId(const Value& graphId, FinishedBlock block)
{
    afterSaves(qx::weakLambda(this, [graphId, block](QXReportDataProcessor& self) { self.changeFocus(graphId, false, block); }));
}

// Reads the present state first and sends a change when it differs from the one asked for. A
// second tap on "follow" thus ends as a success without another change, and a failed check ends
// the attempt with its own outcome.
void QXReportDataProcessor::changeFocus(const Value& graphId, bool follow, FinishedBlock block)
{
    sendCheckIsFocus(graphId, qx::weakLambda(this, [graphId, follow, block](QXReportDataProcessor& self, const QXOutcome& outcome) {
        // Already as asked: nothing to change.
        if (!outcome.success() || self.m_isFocused == follow) {
            if (block)
                block(outcome);
            return;
        }
        self.sendFocusAction(follow ? "addPositionFocus" : "cancelPositionFocus", graphId, follow, block);
    }));
}

