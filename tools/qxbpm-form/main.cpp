// Loads a form from a BPM server and prints its groups and fields as text; with --set and --save or
// --submit it also stores edited values and prints the server's answer.
//
//   qxbpm-form --server URL --tenant T --user U --password P --tpl ID [--instance ID]
//              [--set FIELD=VALUE ...] [--save | --submit]
//   qxbpm-form --server URL --tenant T --user U --password P --tpl ID --list
//              prints the first page of the template's instances, one "Id<TAB>title" line each
//
// FIELD is a field id or a field name. Each value set runs the form's field rules to their end before
// the form is printed, so the printed fields show what the rules showed, hid, locked and computed; a
// list field also prints its lines' count and its column summaries. Alerts the form model raises are
// printed to standard error.

#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormModelRecordFactories.h"
#include "form/model/QXRuleQueue.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/model/QXSummaryModel.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXRoleActionModel.h"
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

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using qx::Value;

namespace {

struct Options {
    qxtools::LogOnOptions logOn;
    std::string tpl;
    std::string instance;
    std::vector<std::pair<std::string, std::string>> assignments;
    bool save { false };
    bool submit { false };
    bool list { false };
};

constexpr const char* usage = "usage: qxbpm-form --server URL --tenant T --user U --password P --tpl ID [--instance ID]\n"
                              "                  [--set FIELD=VALUE ...] [--save | --submit]\n"
                              "       qxbpm-form --server URL --tenant T --user U --password P --tpl ID --list\n";

qxtools::CommandLine commandLine(Options& options)
{
    qxtools::CommandLine line;
    line.option("--tpl", options.tpl)
        .option("--instance", options.instance)
        .option("--set", 1,
            [&options](std::span<const std::string> values) {
                auto equals = values[0].find('=');
                if (equals == std::string::npos || equals == 0)
                    return false;
                options.assignments.emplace_back(values[0].substr(0, equals), values[0].substr(equals + 1));
                return true;
            })
        .flag("--save", options.save)
        .flag("--submit", options.submit)
        .flag("--list", options.list)
        .check([&options] {
            return !options.tpl.empty() && !(options.save && options.submit)
                && !(options.list && (options.save || options.submit || !options.instance.empty()));
        });
    return line;
}

// One line per value, server text escaped as every tool prints it (platform/base/TerminalText.h), so that
// every field stays on one line and nothing of it reaches the terminal as a control.
std::string oneLine(const Value& value)
{
    return qx::terminalText(value.isNone() ? std::string() : (value.isContainer() ? value.toJSON() : value.description()));
}

void printForm(const QXFormDataProcessor& processor)
{
    std::cout << "form: " << oneLine(processor.formTitle()) << "\n";
    for (auto& group : processor.packagedFields()) {
        std::cout << "group: " << (group->groupName().stringValue().empty() ? "(untitled)" : oneLine(group->groupName()))
                  << (group->isHidde() ? " hidden" : "") << "\n";
        for (auto& field : group->fieldsArray()) {
            bool required = !field->Nullable().isNoneOrNull() && !field->Nullable().boolValue();
            std::printf("  %s | %s | type %d | value %s | height %.1f | hidden %d | enabled %d | required %d | error %d\n",
                oneLine(field->Id()).c_str(), oneLine(field->realCaption()).c_str(), field->controlTypes().intValue(), oneLine(field->value()).c_str(),
                field->height(), field->isHidde(), field->isEnable(), required, field->errorValue());
            if (field->controlType() == QXControlTypeList) {
                std::printf("    lines %zu\n", field->subFormLines().size());
                for (auto& summary : field->countResultArray())
                    std::printf("    summary %s | %s | %s\n", oneLine(summary->Id()).c_str(), oneLine(summary->caption()).c_str(),
                        oneLine(summary->countResult()).c_str());
            }
        }
    }
    std::fflush(stdout);
}

std::shared_ptr<QXFormFieldCellModel> findField(const QXFormDataProcessor& processor, const std::string& key)
{
    if (auto field = processor.fieldWithId(key))
        return field;
    auto byName = processor.formDicWithFieldName()->find(key);
    return byName == processor.formDicWithFieldName()->end() ? nullptr : byName->second;
}

// Loads the form, or its list, sets and stores the values given, and prints what the tool prints.
int run(const Options& options)
{
    int status = 1;
    bool finished = false;
    bool printWhenSettled = false;
    bool loaded = false;
    // What ended the run, printed last, after the notices the sender shows of the same failure.
    std::string failure;
    // Every completion of the run writes into this function's locals: none runs once the run has
    // given up on them.
    qxtools::ToolWait answers;
    auto finish = [&](int code) {
        status = code;
        finished = true;
    };

    auto processor = QXFormDataProcessor::create();
    auto storeAndSave = [&] {
        for (auto& [key, text] : options.assignments) {
            auto field = findField(*processor, key);
            if (!field) {
                std::cerr << "no field " << key << "\n";
                finish(1);
                return;
            }
            field->setValue(Value(text));
            // Each edit's rules run to their end, look-ups included, before the next value is set.
            QXRuleQueue::shared().waitUntilIdle(60);
        }
        if (!options.save && !options.submit) {
            printWhenSettled = true;
            finish(0);
            return;
        }
        processor->saveFormDataWithStatus(options.submit ? QXSaveMode::Submit : QXSaveMode::Save, false, answers.completion([&](const QXOutcome& outcome, const Value& answer) {
            if (outcome.isStoppedByCheck())
                std::cout << "not saved: a required field is empty\n";
            else
                std::cout << (outcome.success() ? "saved: " + oneLine(answer) : "save failed: " + oneLine(Value(qxtools::failureText(outcome)))) << "\n";
            finish(outcome.success() ? 0 : 1);
        }));
    };

    installFormModelRecordFactories();
    if (!options.list) {
        // Product definitions first, as the app loads them at log-on: they give fields their product
        // roles, so a form printed without them would not be the form the app shows.
        QXOutcome outcome = QXOutcome::transportFailed(QXOutcome::Transport::NoAnswerInTime);
        qxtools::ToolWait products;
        QXDataService::getProductsInfo(products.completion([&outcome](const QXOutcome& read) { outcome = read; }));
        products.wait(qxtools::ToolWait::operationSeconds);
        if (!outcome.success()) {
            // The sender's own notice comes first: the last line says what ended the run.
            qx::RunLoop::main().runUntilIdle();
            std::cerr << "the product definitions could not be read: " << qx::terminalText(qxtools::failureText(outcome)) << "\n";
            return 1;
        }
    }
    processor->setFormTplId(options.tpl);
    if (options.list) {
        processor->instanceList().loadFormInstanceListDataWithFinishedBlock(answers.completion([&](const QXOutcome& outcome) {
            if (!outcome.success()) {
                failure = "the form's instances could not be listed: " + qxtools::failureText(outcome);
                finish(1);
                return;
            }
            for (auto& row : processor->instanceList().listModelArray().items()) {
                Value title = row.get("Title").isNone() ? row.get("title") : row.get("Title");
                std::cout << oneLine(row.get("Id")) << "\t" << oneLine(title) << "\n";
            }
            finish(0);
        }));
    } else if (!options.instance.empty()) {
        processor->setFormInstanceId(options.instance);
    }
    // The tool edits the form it loads, as the form screen does for a user who may change it.
    auto rights = std::make_shared<QXRoleActionModel>();
    rights->setFormU(true);
    processor->setObjRoleActionModel(rights);
    if (!options.list) {
        processor->loadFormDataWithFinishedBlock(answers.completion([&](const QXOutcome& outcome) {
            if (!outcome.success()) {
                failure = "the form could not be loaded: " + qxtools::failureText(outcome);
                finish(1);
                return;
            }
            loaded = true;
        }));
    }
    answers.waitUntil([&] { return finished || loaded; }, qxtools::ToolWait::operationSeconds);
    if (loaded && !finished) {
        // The defaults of a new form send to their dependants: those rules settle first.
        QXRuleQueue::shared().waitUntilIdle(60);
        storeAndSave();
    }
    answers.waitUntil([&] { return finished; }, qxtools::ToolWait::operationSeconds);
    // The attachment lists of a stored instance and the folder clearing after a save arrive after the
    // completion: the form is printed once they are in.
    qx::RunLoop::main().runUntil([] { return qx::HTTPClient::shared().operationCount() == 0; }, 30);
    qx::RunLoop::main().runUntilIdle();
    if (printWhenSettled)
        printForm(*processor);
    std::cout.flush();
    if (!finished)
        failure = std::string(loaded ? "the form's rules or its save did not end" : "the form got no answer") + " within "
            + std::to_string(static_cast<int>(qxtools::ToolWait::operationSeconds)) + " s";
    if (!failure.empty())
        std::cerr << qx::terminalText(failure) << "\n";
    return finished ? status : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    return qxtools::runLoggedOn(argc, argv, commandLine(options), options.logOn, { .name = "qxbpm-form", .usage = usage, .announce = true },
        [&options](const std::shared_ptr<QXSessionState>&) { return run(options); });
}
