// Reads and writes the comment thread of a workflow instance on a BPM server, through the comment
// thread model the comment screen runs on.
//
//   qxbpm-comment --server URL --tenant T --user U --password P --instance WF_INSTANCE_ID [--tpl WF_TPL_ID] COMMAND
//
//   list              the thread's messages as the cache and a poll give them: time, sender, kind,
//                     and the text or the file (a picture's size, a voice's length and the size of
//                     the WAV it was turned into)
//   send TEXT         sends a text message
//   send-image FILE   sends a picture (JPEG or PNG)
//   send-voice FILE   sends a voice message from a WAV of 8 kHz mono 16-bit samples
//
// The instance's workflow template is found among the user's to-do rows and workflows unless --tpl
// names it. Exit 1 with the server's message when anything fails, 2 for bad arguments.

#include "comment/QXCommentMessage.h"
#include "comment/QXCommentThread.h"
#include "comment/QXSendingConmmentMessage.h"
#include "form/model/QXFormModelRecordFactories.h"
#include "form/model/QXRuleQueue.h"
#include "foundation/QXCoreDataStack.h"
#include "net/QXDataService.h"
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
#include "tools/WorkflowInstanceFinder.h"
#include "workflow/QXWFListCellModel.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using qx::Value;

namespace {

struct Options {
    qxtools::LogOnOptions logOn;
    std::string instance;
    std::string tpl;
    std::string command;
    std::string argument;
    std::vector<std::string> words;
};

constexpr const char* usage = "usage: qxbpm-comment --server URL --tenant T --user U --password P --instance WF_INSTANCE_ID [--tpl WF_TPL_ID] COMMAND\n"
                              "  list\n"
                              "  send TEXT\n"
                              "  send-image FILE.jpg\n"
                              "  send-voice FILE.wav\n";

// The command is a word; what it sends is a second.
bool readCommand(Options& options)
{
    auto& words = options.words;
    if (options.instance.empty() || words.empty())
        return false;
    options.command = words[0];
    if (options.command == "list")
        return words.size() == 1;
    if (options.command == "send" || options.command == "send-image" || options.command == "send-voice") {
        if (words.size() != 2)
            return false;
        options.argument = words[1];
        return true;
    }
    return false;
}

qxtools::CommandLine commandLine(Options& options)
{
    qxtools::CommandLine line;
    line.option("--instance", options.instance).option("--tpl", options.tpl).words(options.words).check([&options] { return readCommand(options); });
    return line;
}

bool await(const std::function<bool()>& done, double seconds = 60)
{
    return qx::RunLoop::main().runUntil(done, seconds);
}

void settle()
{
    await([] { return qx::HTTPClient::shared().operationCount() == 0; }, 60);
    qx::RunLoop::main().runUntilIdle();
}

const char* kindName(MessageType type)
{
    switch (type) {
    case MessageType::Text:
        return "text";
    case MessageType::Image:
        return "image";
    case MessageType::Voice:
        return "voice";
    case MessageType::Video:
        return "video";
    case MessageType::Unknown:
        break;
    }
    return "unknown";
}

// Why a message was not sent: the step that failed and the cause its request ended with (the
// transport's, an answer that could not be read, the server's refusal), as far as they are known.
std::string failureOf(const QXSendingConmmentMessage& message)
{
    std::string reason = message.failureReason();
    const std::optional<QXOutcome>& outcome = message.failureOutcome();
    // A refusal's reason is the server's message itself.
    if (outcome && outcome->wasRefused())
        return reason.empty() ? qxtools::failureText(*outcome) : reason;
    std::string cause = outcome ? qxtools::failureText(*outcome) : std::string();
    if (reason.empty() || cause.empty())
        return reason.empty() && cause.empty() ? std::string("the reason is unknown") : reason + cause;
    return reason + ": " + cause;
}

class Tool {
public:
    explicit Tool(Options options)
        : m_options(std::move(options))
    {
    }

    int run()
    {
        std::string tpl = m_options.tpl;
        if (tpl.empty()) {
            auto found = qxtools::WorkflowInstanceFinder(m_options.instance).find();
            if (found.failure) {
                std::cerr << qx::terminalText(*found.failure) << "\n";
                return 1;
            }
            if (!found.item) {
                std::cerr << "no instance " << qx::terminalText(m_options.instance) << " among the user's workflows (name its template with --tpl)\n";
                return 1;
            }
            tpl = found.tplId;
        }
        // A configuration that could not be read is told as that, never as one the server lacks.
        QXDataService::createClientConfigCache();
        QXOutcome configOutcome = QXOutcome::transportFailed(QXOutcome::Transport::NoAnswerInTime);
        qxtools::ToolWait configRead;
        QXDataService::getClientConfigWithFunctionName(QXCommentThread::configName,
            configRead.completion([&configOutcome](const QXOutcome& outcome) { configOutcome = outcome; }));
        configRead.wait(qxtools::ToolWait::operationSeconds);
        settle();
        if (!configOutcome.success()) {
            std::cerr << "the comment configuration could not be read: " << qx::terminalText(qxtools::failureText(configOutcome)) << "\n";
            return 1;
        }

        m_stack = std::make_unique<QXCoreDataStack>();
        m_thread = QXCommentThread::create(Value(tpl), Value(m_options.instance), m_stack->managedObjectContext());
        // The thread keeps its blocks: they hear it only while this function waits for them.
        bool polled = false;
        QXOutcome pollOutcome = QXOutcome::succeeded();
        qxtools::ToolWait poll;
        m_thread->setPollFinishedBlock(poll.completion([&](const QXOutcome& outcome, size_t) {
            polled = true;
            pollOutcome = outcome;
        }));
        QXCommentThread::StartOutcome outcome {};
        qxtools::ToolWait start;
        m_thread->start(start.completion([&outcome](QXCommentThread::StartOutcome result) { outcome = result; }));
        if (!start.wait(qxtools::ToolWait::operationSeconds) || outcome != QXCommentThread::StartOutcome::Running) {
            std::cerr << (outcome == QXCommentThread::StartOutcome::NotConfigured ? QXCommentThread::notConfiguredMessage : QXCommentThread::formLoadFailedTitle)
                      << "\n";
            return 1;
        }
        // Without its report the thread has nothing to read its messages from: no poll would ever
        // start, and the wait for one would end as a report that did not answer.
        if (!m_thread->reportDataProcessor()) {
            std::cerr << "the comment configuration names no report of the thread's messages (" << QXCommentThread::reportIdKey << ")\n";
            return 1;
        }
        // The first poll runs at once, or on the next idle second.
        if (!poll.waitUntil([&] {
                if (!polled && qx::HTTPClient::shared().operationCount() == 0)
                    m_thread->poll();
                return polled;
            }, qxtools::ToolWait::operationSeconds)) {
            std::cerr << "the thread's report did not answer\n";
            return 1;
        }
        settle();
        if (!pollOutcome.success()) {
            std::cerr << "the thread could not be read: " << qx::terminalText(qxtools::failureText(pollOutcome)) << "\n";
            return 1;
        }

        int status = m_options.command == "list" ? list() : send();
        m_thread->close();
        return status;
    }

private:
    // Fetches a message's file, so that the list shows what the thread would.
    std::string fileOf(CommentChatMessage& message)
    {
        bool ok = false;
        CommentChatMessage::File file;
        qxtools::ToolWait fetched;
        message.getFileForWidth(0, nullptr, fetched.completion([&](const CommentChatMessage::File& got, const QXOutcome& outcome) {
            file = got;
            ok = outcome.success();
        }));
        if (!fetched.wait(qxtools::ToolWait::requestSeconds) || !ok)
            return "(file not available)";
        if (message.messageType() == MessageType::Image)
            return std::to_string(file.pixelWidth) + "x" + std::to_string(file.pixelHeight) + " picture";
        auto size = qx::FileSystem::fileSize(file.path).value_or(0);
        // The WAV lies in the run's private folder, which is gone when the tool ends: its size is
        // told, not its path.
        return std::to_string(message.recordDuration()) + " s voice, " + std::to_string(size) + " bytes of WAV";
    }

    int list()
    {
        for (auto& message : m_thread->dataSourceArray()) {
            std::string content = message->messageType() == MessageType::Text ? message->messageContent() : fileOf(*message);
            std::cout << qx::terminalText(message->sendingTime()) << " | " << qx::terminalText(message->userName()) << " | " << kindName(message->messageType())
                      << " | " << qx::terminalText(content) << "\n";
        }
        std::cout << m_thread->dataSourceArray().size() << " messages\n";
        return 0;
    }

    int send()
    {
        std::shared_ptr<QXSendingConmmentMessage> sent;
        std::shared_ptr<QXSendingConmmentMessage> message;
        qxtools::ToolWait sending;
        m_thread->setSendingFinishedBlock(sending.completion([&](const std::shared_ptr<QXSendingConmmentMessage>& finished) {
            if (finished == message)
                sent = finished;
        }));
        std::string error;
        if (m_options.command == "send")
            message = m_thread->sendTextMessage(m_options.argument, &error);
        else {
            auto bytes = qx::FileSystem::read(m_options.argument, &error);
            if (!bytes) {
                std::cerr << "cannot read " << m_options.argument << ": " << error << "\n";
                return 1;
            }
            message = m_options.command == "send-image" ? m_thread->sendImageMessage(*bytes, &error) : m_thread->sendVoiceMessage(*bytes, &error);
        }
        if (!message) {
            std::cerr << error << "\n";
            return 1;
        }
        if (!sending.waitUntil([&] { return sent != nullptr; }, qxtools::ToolWait::operationSeconds)) {
            std::cerr << "the message got no answer within " << qxtools::ToolWait::operationSeconds << " s: it may have been stored; list the thread to see whether it is there "
                         "before sending it again\n";
            return 1;
        }
        settle();
        // The save went out and its answer was lost: the server may have stored the message, and
        // sending it again could store it twice.
        if (sent->status() == QXSendingConmmentMessage::Status::Unknown) {
            std::cerr << "the message may have been stored: its answer was lost after it was sent; list the thread to see "
                         "whether it is there before sending it again\n";
            return 1;
        }
        if (sent->status() != QXSendingConmmentMessage::Status::Sent) {
            std::cerr << "the message was not sent: " << qx::terminalText(failureOf(*sent)) << "\n";
            return 1;
        }
        std::cout << "sent " << kindName(message->messageType()) << " message " << qx::terminalText(message->fileId()) << "\n";
        return 0;
    }

    Options m_options;
    std::unique_ptr<QXCoreDataStack> m_stack;
    std::shared_ptr<QXCommentThread> m_thread;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    return qxtools::runLoggedOn(argc, argv, commandLine(options), options.logOn, { .name = "qxbpm-comment", .usage = usage },
        [&options](const std::shared_ptr<QXSessionState>&) {
            installFormModelRecordFactories();
            int status = Tool(options).run();
            QXRuleQueue::shared().waitUntilIdle(30);
            return status;
        });
}
