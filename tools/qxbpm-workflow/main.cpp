// Lists, opens and acts on workflow instances of a BPM server through the workflow processor, as the
// workflow screens do.
//
//   qxbpm-workflow --server URL --tenant T --user U --password P COMMAND
//
//   list WF_TPL_ID [--search TEXT] [--page N]
//       the rows of one page (15 a page, newest first) or of a title search: id, title, status, node,
//       creator
//   open WF_INSTANCE_ID [--tpl WF_TPL_ID]
//       the data objects in display order, the rights of every node and the approval history
//   act WF_INSTANCE_ID ACTION_CODE [--memo TEXT] [--actors POSITION_IDS] [--lines LINE_IDS] [--tpl WF_TPL_ID]
//       carries out one action (0 split approval, 1 approve, 2 reject, 3 veto, 4 recall, 10 resume,
//       11 suspend, 12 terminate, 100 save, 101 submit), then prints the server's answer and the
//       instance's new node and status; POSITION_IDS and LINE_IDS are separated by ","
//
// An instance is found among the user's to-do rows, then among the instances of the templates the
// user started or handled; --tpl names its template directly. Exit 1 with the server's message when
// anything fails, 2 for bad arguments.

#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormModelRecordFactories.h"
#include "form/model/QXRuleQueue.h"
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
#include "tools/WorkflowInstanceFinder.h"
#include "workflow/QXWFDataInstanceModel.h"
#include "workflow/QXWFDataProcessor.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/QXWFRunHistoryEntry.h"
#include "workflow/WFDataObjectType.h"
#include "workflow/WorkflowActionCode.h"
#include "workflow/WorkflowStatus.h"

#include <filesystem>
#include <optional>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using qx::Value;

namespace {

struct Options {
    qxtools::LogOnOptions logOn;
    std::string command;
    std::string target;
    std::string code;
    std::string search;
    int page { 1 };
    std::string memo;
    std::string actors;
    std::string lines;
    std::string tpl;
    std::vector<std::string> words;
};

constexpr const char* usage = "usage: qxbpm-workflow --server URL --tenant T --user U --password P COMMAND\n"
                              "  list WF_TPL_ID [--search TEXT] [--page N]\n"
                              "  open WF_INSTANCE_ID [--tpl WF_TPL_ID]\n"
                              "  act WF_INSTANCE_ID ACTION_CODE [--memo TEXT] [--actors POSITION_IDS] [--lines LINE_IDS] [--tpl WF_TPL_ID]\n";

// The command and its instance or template are words; an action's code is a third.
bool readCommand(Options& options)
{
    auto& words = options.words;
    if (words.size() < 2)
        return false;
    options.command = words[0];
    options.target = words[1];
    if (options.command == "act") {
        if (words.size() != 3 || !workflowActionCodeFromText(words[2]))
            return false;
        options.code = words[2];
        return true;
    }
    return (options.command == "list" || options.command == "open") && words.size() == 2;
}

qxtools::CommandLine commandLine(Options& options)
{
    qxtools::CommandLine line;
    line.option("--search", options.search)
        .option("--memo", options.memo)
        .option("--actors", options.actors)
        .option("--lines", options.lines)
        .option("--tpl", options.tpl)
        .option("--page", 1, [&options](std::span<const std::string> values) { return qxtools::readPositive(values[0], options.page); })
        .words(options.words)
        .check([&options] { return readCommand(options); });
    return line;
}

std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ',')) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

// A text of the client's own laid out on lines (a history step's date and time) on one line.
std::string oneLine(const std::string& text)
{
    std::string result;
    for (char c : text)
        result += c == '\n' ? std::string(" ") : std::string(1, c);
    return qx::terminalText(result);
}

// Server text as every tool prints it (platform/base/TerminalText.h).
std::string text(const Value& value)
{
    return value.isNoneOrNull() ? std::string() : qx::terminalText(value.stringValue());
}

void printRow(const QXWFListCellModel& item)
{
    std::cout << text(item.Id()) << " | " << text(item.title()) << " | " << workflowStatusText(item.status()) << " | "
              << text(item.currentNodeName()) << " | " << text(item.creatorName()) << "\n";
}

class Tool {
public:
    explicit Tool(Options options)
        : m_options(std::move(options))
    {
    }

    int run()
    {
        if (m_options.command == "list")
            return list();
        auto found = qxtools::WorkflowInstanceFinder(m_options.target).find(m_options.tpl);
        if (found.failure) {
            std::cerr << qx::terminalText(*found.failure) << "\n";
            return 1;
        }
        auto item = found.item;
        if (!item) {
            std::cerr << "no instance " << qx::terminalText(m_options.target) << " among the user's workflows\n";
            return 1;
        }
        m_tplId = found.tplId;
        auto processor = open(item);
        if (!processor)
            return 1;
        if (m_options.command == "open")
            return printInstance(*processor, *item) ? 0 : 1;
        return act(*processor, item);
    }

private:
    // Runs one processor operation to its completion. One that does not end in time is given up:
    // what it does later reaches nothing.
    template<typename Start>
    bool call(Start start, const char* what)
    {
        std::optional<QXOutcome> ended;
        qxtools::ToolWait operation;
        start(operation.completion([&ended](const QXOutcome& outcome) { ended = outcome; }));
        if (!operation.wait(qxtools::ToolWait::operationSeconds)) {
            std::cerr << what << ": no answer within " << qxtools::ToolWait::operationSeconds << " s\n";
            return false;
        }
        if (!ended->success())
            std::cerr << what << " failed: " << qx::terminalText(qxtools::failureText(*ended)) << "\n";
        return ended->success();
    }

    int list()
    {
        auto processor = QXWFDataProcessor::create();
        processor->setWFTplId(m_options.target);
        if (!call([&](auto block) { processor->loadWFInstanceListDataWithFinishedBlock(block); }, "list"))
            return 1;
        if (!m_options.search.empty()) {
            Value conditions = Value::array({ Value::dictionary({ { "id", "title" }, { "value1", m_options.search }, { "value2", "" } }) });
            if (!call([&](auto block) { processor->searchWFInstanceListDataWithQueryKeys(conditions, block); }, "search"))
                return 1;
            std::cout << "found: " << processor->listSearchResultArray().size() << "\n";
            for (auto& item : processor->listSearchResultArray())
                printRow(*item);
            return 0;
        }
        for (int page = 1; page < m_options.page && processor->listDataCount() < processor->listTotalNum(); ++page) {
            if (!call([&](auto block) { processor->appendWFInstanceListDataWithFinishedBlock(block); }, "page"))
                return 1;
        }
        size_t first = static_cast<size_t>(m_options.page - 1) * QXWFDataProcessor::listPageSize;
        std::cout << "total: " << processor->listTotalNum() << " page: " << m_options.page << "\n";
        for (size_t i = first; i < processor->listModelArray().size(); ++i)
            printRow(*processor->listModelArray()[i]);
        return 0;
    }

    std::shared_ptr<QXWFDataProcessor> open(const std::shared_ptr<QXWFListCellModel>& item)
    {
        auto processor = QXWFDataProcessor::create();
        processor->setWFTplId(Value(m_tplId));
        processor->setWfTitle(item->title());
        processor->setCurrentNodeId(item->currentNodeId());
        processor->setWfInstanceId(item->Id());
        if (!call([&](auto block) { processor->loadWFDataWithFinishedBlock(block); }, "open"))
            return nullptr;
        // The main form is edited in a form processor of its own, as the instance's form tab does.
        if (auto main = processor->mainFormDataInstance()) {
            auto form = QXFormDataProcessor::create();
            form->setFormTplId(main->objTplId());
            if (main->hasRecord())
                form->setFormInstanceId(main->objDataInstanceId());
            auto rights = std::make_shared<QXRoleActionModel>();
            rights->setFormU(main->U().boolValue());
            form->setObjRoleActionModel(rights);
            if (!call([&](auto block) { form->loadFormDataWithFinishedBlock(block); }, "main form"))
                return nullptr;
            QXRuleQueue::shared().waitUntilIdle(30);
            main->setObjData(form);
            m_mainForm = form;
        }
        return processor;
    }

    // Prints the instance; false when its history could not be read, which is then said last.
    bool printInstance(QXWFDataProcessor& processor, const QXWFListCellModel& item)
    {
        std::cout << "instance: " << text(item.Id()) << " | " << text(item.title()) << " | " << text(item.WFTplName()) << "\n";
        std::cout << "status: " << workflowStatusText(item.status()) << " | node: " << text(item.currentNodeName()) << " | actors: "
                  << text(item.currentActors()) << "\n";
        static const char* typeNames[] = { "", "form", "document", "report" };
        for (auto& object : processor.dataInstanceObjs()) {
            int64_t type = object->objType().integerValue();
            std::cout << "object: " << (type >= 1 && type <= 3 ? typeNames[type] : "other") << (object->isMainForm() ? " (main)" : "") << " | "
                      << text(object->objTplName()) << " | record " << (object->hasRecord() ? text(object->objDataInstanceId()) : "-") << " | R "
                      << object->R().boolValue() << " U " << object->U().boolValue() << "\n";
        }
        for (auto& [key, warning] : processor.unSetedDataObjectDic().entries())
            std::cout << "warning: " << text(warning) << "\n";
        for (auto& [nodeId, rights] : processor.nodeRoleActionDic()) {
            std::cout << "node: " << qx::terminalText(nodeId) << " | " << text(rights->nodeName()) << " | C " << rights->C().integerValue() << " R "
                      << rights->R().integerValue() << " U " << rights->U().integerValue() << " D " << rights->D().integerValue() << " control "
                      << rights->control().integerValue() << " veto " << rights->veto().integerValue()
                      << (rights == processor.currentNodeRoleActionModel() ? " (current)" : "") << "\n";
        }
        if (!call([&](auto block) { processor.getWFRunResultWithFinishedBlock(block); }, "history"))
            return false;
        for (auto& row : processor.wfRunHistory().items()) {
            QXWFRunHistoryEntry entry(row);
            std::cout << "step: " << oneLine(entry.timeLabelText()) << " | " << qx::terminalText(entry.nodeName()) << " | "
                      << qx::terminalText(entry.actorName()) << " | " << entry.actionResult() << " | "
                      << qx::terminalText(entry.actionMemo()) << "\n";
        }
        return true;
    }

    std::string actorList() const
    {
        Value actors = Value::array();
        for (auto& id : splitList(m_options.actors))
            actors.append(Value::dictionary({ { "CompositeId", id }, { "ActorType", 6 } }));
        return actors.empty() ? std::string() : actors.toJSON();
    }

    // The split lines by list field, in the form the split choice sends them.
    std::string splitData(QXWFDataProcessor& processor, const QXWFListCellModel& item) const
    {
        auto main = processor.mainFormDataInstance();
        auto chosen = splitList(m_options.lines);
        Value fields = Value::array();
        for (auto& fieldId : item.splitItemListFields().items()) {
            Value picked = Value::array();
            if (m_mainForm) {
                if (auto field = m_mainForm->fieldWithId(fieldId.stringValue())) {
                    for (auto& line : field->value().items()) {
                        std::string lineId = text(line.get("Id"));
                        if (std::find(chosen.begin(), chosen.end(), lineId) != chosen.end())
                            picked.append(lineId);
                    }
                }
            }
            fields.append(Value::dictionary({ { "ItemListFieldId", fieldId }, { "ItemListSubFields", picked.empty() ? Value("[]") : picked } }));
        }
        return Value::dictionary({ { "wfInstanceId", item.Id() }, { "FormTplId", main ? main->objTplId() : Value("") },
                                     { "InstanceId", main ? main->objDataInstanceId() : Value("") }, { "FormItemListDatas", fields } })
            .toJSON();
    }

    int act(QXWFDataProcessor& processor, const std::shared_ptr<QXWFListCellModel>& item)
    {
        auto code = *workflowActionCodeFromText(m_options.code);
        QXOutcome outcome = QXOutcome::failed();
        qxtools::ToolWait action;
        auto block = action.completion([&outcome](const QXOutcome& ended) { outcome = ended; });
        switch (code) {
        case WorkflowActionCode::Save:
            processor.saveWFWithStatus(QXWFDataProcessor::SaveMode::Save, false, false, block);
            break;
        case WorkflowActionCode::Submit:
            if (!processor.checkDataPrepared()) {
                std::cerr << "not submitted: the main form is incomplete\n";
                return 1;
            }
            processor.saveWFWithStatus(QXWFDataProcessor::SaveMode::Submit, text(item->isImportant()) == "1", text(item->isUrgent()) == "1", block);
            break;
        case WorkflowActionCode::SplitApproval:
            processor.splitAndUpdateWFStatusWithActionResult(workflowActionCodeText(WorkflowActionCode::Approve), m_options.memo,
                Value(splitData(processor, *item)), Value(actorList()), block);
            break;
        default:
            processor.updateWFStatusWithActionResult(m_options.code, m_options.memo, Value(actorList()), block);
            break;
        }
        if (!action.wait(qxtools::ToolWait::operationSeconds)) {
            // The action went out: the server may have carried it out all the same.
            std::cerr << "no answer within " << qxtools::ToolWait::operationSeconds
                      << " s: the action may have been carried out; open the instance to see where it stands\n";
            return 1;
        }
        if (!outcome.success()) {
            std::cout << "answer: " << qx::terminalText(qxtools::failureText(outcome)) << "\n";
            return 1;
        }
        std::cout << "answer: 成功\n";
        // The instance as the user's lists show it now; one that left them has ended for this user.
        auto now = qxtools::WorkflowInstanceFinder(m_options.target).findInTemplate(m_tplId);
        if (now.item)
            std::cout << "node: " << text(now.item->currentNodeName()) << " | status: " << workflowStatusText(now.item->status()) << "\n";
        else if (now.failure)
            std::cerr << "the instance's new node could not be read: " << qx::terminalText(*now.failure) << "\n";
        else
            std::cout << "node: - | status: -\n";
        return 0;
    }

    Options m_options;
    // The workflow template of the instance opened, as the search found it.
    std::string m_tplId;
    std::shared_ptr<QXFormDataProcessor> m_mainForm;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    return qxtools::runLoggedOn(argc, argv, commandLine(options), options.logOn, { .name = "qxbpm-workflow", .usage = usage, .announce = true },
        [&options](const std::shared_ptr<QXSessionState>&) {
            installFormModelRecordFactories();
            return Tool(options).run();
        });
}
