// Logs on to a BPM server, loads a report template, runs its query and prints the columns, the query
// string that was sent, the total, every row of the page with each cell's display text and look,
// and the statistics.
//
//   qxbpm-report --server URL --tenant T --user U --password P --tpl REPORT_TPL_ID
//                [--condition "FIELD_ID OPERATOR VALUE"]... [--page N] [--sort FIELD_ID asc|desc]
//
// FIELD_ID names a query condition by id or caption; OPERATOR is an operator code ("=", "like",
// "range", ...) or its label ("等于", "包含", ...); a range takes its VALUE as "START~END". Pages
// count from 1. A failure prints the server's message and exits with status 1.

#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXServerNotices.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TerminalText.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/RunLoop.h"
#include "tools/ToolSandbox.h"
#include "tools/ToolSession.h"
#include "tools/ToolWait.h"
#include "report/model/QXReportColumnCellModel.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportQueryModel.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportOperator.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

using qx::Value;

namespace {

struct Condition {
    std::string field;
    std::string op;
    std::string value;
};

struct Options {
    qxtools::LogOnOptions logOn;
    std::string tpl;
    std::vector<Condition> conditions;
    int64_t page { 1 };
    std::string sortField;
    std::string sortDirection;
};

constexpr const char* usage = "usage: qxbpm-report --server URL --tenant T --user U --password P --tpl REPORT_TPL_ID\n"
                              "                    [--condition \"FIELD_ID OPERATOR VALUE\"]... [--page N] [--sort FIELD_ID asc|desc]\n";

bool parseCondition(const std::string& text, Condition& condition)
{
    auto first = text.find(' ');
    if (first == std::string::npos || first == 0)
        return false;
    condition.field = text.substr(0, first);
    std::string rest = text.substr(first + 1);
    // "not like" is the one operator with a blank inside.
    if (rest.rfind("not like", 0) == 0) {
        condition.op = "not like";
        rest = rest.size() > 8 ? rest.substr(9) : std::string();
    } else {
        auto second = rest.find(' ');
        condition.op = rest.substr(0, second);
        rest = second == std::string::npos ? std::string() : rest.substr(second + 1);
    }
    condition.value = rest;
    return !condition.op.empty();
}

qxtools::CommandLine commandLine(Options& options)
{
    qxtools::CommandLine line;
    line.option("--tpl", options.tpl)
        .option("--condition", 1,
            [&options](std::span<const std::string> values) {
                Condition condition;
                if (!parseCondition(values[0], condition))
                    return false;
                options.conditions.push_back(condition);
                return true;
            })
        .option("--page", 1, [&options](std::span<const std::string> values) { return qxtools::readPositive(values[0], options.page); })
        .option("--sort", 2,
            [&options](std::span<const std::string> values) {
                options.sortField = values[0];
                options.sortDirection = values[1];
                return options.sortDirection == "asc" || options.sortDirection == "desc";
            })
        .check([&options] { return !options.tpl.empty(); });
    return line;
}

// Server text on one line, as every tool prints it (platform/base/TerminalText.h).
std::string oneLine(const std::string& text)
{
    return qx::terminalText(text);
}

std::string text(const Value& value)
{
    if (value.isNone())
        return {};
    return oneLine(value.isContainer() ? value.toJSON() : value.stringValue());
}

std::shared_ptr<QXReportQueryModel> findCondition(const QXReportDataProcessor& processor, const std::string& key)
{
    for (auto& condition : processor.reportQueryColumns()) {
        if (condition->Id().stringValue() == key || condition->header().stringValue() == key)
            return condition;
    }
    return nullptr;
}

bool applyCondition(QXReportDataProcessor& processor, const Condition& wanted)
{
    auto condition = findCondition(processor, wanted.field);
    if (!condition) {
        std::cerr << "no query condition " << wanted.field << "\n";
        return false;
    }
    Value code = ReportOperator::codeForLabel(wanted.op);
    if (code.isNone())
        code = Value(wanted.op);
    Value label = ReportOperator::labelForCode(code.stringValue(), condition->queryDataType());
    if (label.isNone()) {
        std::cerr << "no operator " << wanted.op << "\n";
        return false;
    }
    condition->setOperator(label);
    condition->setOperatorName(code);
    condition->setDestValue(Value());
    condition->setStartValue(Value());
    condition->setEndValue(Value());
    if (code.stringValue() == ReportOperator::range) {
        auto tilde = wanted.value.find('~');
        condition->setStartValue(Value(wanted.value.substr(0, tilde)));
        condition->setEndValue(Value(tilde == std::string::npos ? std::string() : wanted.value.substr(tilde + 1)));
    } else
        condition->setDestValue(Value(wanted.value));
    return true;
}

void printReport(const QXReportDataProcessor& processor, size_t firstRow)
{
    auto tpl = processor.reportTplModel();
    std::cout << "report: " << text(tpl->name()) << "\n";
    for (auto& column : tpl->columns().items()) {
        std::string fieldMap = column.get("FieldMap").stringValue();
        bool hidden = column.get("Hidden").boolValue() || processor.hiddenFields().contains(fieldMap);
        std::cout << "column: " << text(column.get("Header")) << " | " << oneLine(fieldMap) << " | format " << text(column.get("DataFormat"))
                  << " | hidden " << hidden << " | highlighted " << processor.highlightedFields().contains(fieldMap) << "\n";
    }
    std::cout << "query: " << text(processor.queryString()) << "\n";
    std::cout << "total: " << processor.totalReportDataCount() << "\n";
    auto& rows = processor.reportDataArray();
    for (size_t i = firstRow; i < rows.size(); ++i) {
        std::cout << "row " << i + 1 << ":\n";
        for (auto& field : rows[i]->reportFields()) {
            std::cout << "  " << text(field->header()) << " = " << oneLine(field->displayText()) << " | color " << text(field->fontColor())
                      << " | italic " << field->italic() << " | underline " << field->fontUnderline();
            if (field->enableDataLink())
                std::cout << " | link " << field->linkTargetObj().toJSON();
            std::cout << "\n";
        }
    }
    for (auto& column : processor.summaryReportColumns())
        std::cout << "statistic: " << text(column->header()) << " (" << text(column->summary()) << ") = " << text(column->summaryResult()) << "\n";
    std::cout.flush();
}

// Loads the report, runs its query with the conditions, sort and page given, and prints it.
int run(const Options& options)
{
    bool finished = false;
    int status = 1;
    auto finish = [&](int code) {
        status = code;
        finished = true;
    };
    auto processor = QXReportDataProcessor::create();
    // The outcome of the last step.
    QXOutcome last = QXOutcome::succeeded();
    auto failed = [&](const char* what) {
        if (last.success())
            return false;
        std::cerr << what << ": " << qx::terminalText(qxtools::failureText(last)) << "\n";
        finish(1);
        return true;
    };

    size_t firstRow = 0;
    // One step at a time; a step given up reaches nothing when it ends later.
    auto step = [&](auto action) {
        if (finished)
            return;
        qxtools::ToolWait step;
        action(step.completion([&last](const QXOutcome& outcome) { last = outcome; }));
        if (!step.wait(qxtools::ToolWait::operationSeconds)) {
            std::cerr << "no answer within " << qxtools::ToolWait::operationSeconds << " s\n";
            finish(1);
        }
    };
    processor->setReportTplId(Value(options.tpl));
    step([&](auto done) { processor->loadDataWithFinishedBlock(done); });
    // A report with a required condition refuses the first query, which runs without
    // conditions; once its template is loaded, the conditions given run the query again.
    bool templateLoaded = processor->reportTplModel() != nullptr;
    bool queryAgain = !options.conditions.empty() || !options.sortField.empty();
    if (!finished && !last.success() && queryAgain && templateLoaded)
        last = QXOutcome::succeeded();
    if (!failed("the report could not be loaded") && queryAgain) {
        for (auto& condition : options.conditions) {
            if (!applyCondition(*processor, condition))
                finish(1);
        }
        if (!options.sortField.empty()) {
            processor->setCurrentSort(Value(options.sortField));
            processor->setCurrentDir(Value(options.sortDirection == "asc" ? "ASC" : "DESC"));
        }
        step([&](auto done) { processor->startFilterWithFinishedBlock(done); });
        failed("the query failed");
    }
    if (!finished && options.page > 1) {
        firstRow = processor->reportDataArray().size();
        processor->setReportDataCount((options.page - 1) * processor->limit().integerValue());
        step([&](auto done) { processor->appendDataWithFinishedBlock(done); });
        failed("the page could not be loaded");
    }
    if (!finished) {
        printReport(*processor, firstRow);
        finish(0);
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    return qxtools::runLoggedOn(argc, argv, commandLine(options), options.logOn, { .name = "qxbpm-report", .usage = usage, .closeSeconds = 10 },
        [&options](const std::shared_ptr<QXSessionState>&) { return run(options); });
}
