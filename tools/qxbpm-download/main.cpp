// Downloads the attachments of a form instance through the download queue, as the attachment list's
// "download all" does, into the position folder under a Documents folder of the caller's choice.
//
//   qxbpm-download --server URL --tenant T --user U --password P --form FORM_TPL_ID
//                  --instance INSTANCE_ID [--field FIELD_NAME] [--max N] --documents DIR
//
// Prints a line per change of a record ("<name> <state> <received>/<total>", the name as the screens
// show it) and exits 0 once every file is finished and listed, naming the files kept under a name of
// their own (one of two named alike, or a name too long for the file system) and the folders the
// files are in (those the server's records name); 1 with a line for each
// file that failed, once the others have ended, and when the list of finished files could not be
// written, each saying what made it fail. Run again with the same Documents folder after the process
// was killed, it reads the queue back and resumes every partial file. One run at a time writes into a
// Documents folder: a second run into it says so at once and exits 1.

#include "attachments/QXAttachmentFileNames.h"
#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXDownloadQueueNotices.h"
#include "attachments/QXFilesDownloadManage.h"
#include "form/model/QXFormFieldCellModel.h"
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using qx::Value;

namespace {

struct Options {
    qxtools::LogOnOptions logOn;
    std::string form;
    std::string instance;
    std::string field { "附件" };
    int64_t maxCount { 1 };
    std::string documents;
};

constexpr const char* usage = "usage: qxbpm-download --server URL --tenant T --user U --password P --form FORM_TPL_ID\n"
                              "                      --instance INSTANCE_ID [--field FIELD_NAME] [--max N] --documents DIR\n";

qxtools::CommandLine commandLine(Options& options)
{
    qxtools::CommandLine line;
    line.option("--form", options.form)
        .option("--instance", options.instance)
        .option("--field", options.field)
        .option("--max", 1, [&options](std::span<const std::string> values) { return qxtools::readPositive(values[0], options.maxCount); })
        .option("--documents", options.documents)
        .check([&options] { return !options.form.empty() && !options.instance.empty() && !options.documents.empty(); });
    return line;
}

const char* stateName(const QXFileModel& record)
{
    if (record.error())
        return "error";
    switch (record.downloadState()) {
    case DownloadState::Running:
        return "running";
    case DownloadState::Waiting:
        return "waiting";
    case DownloadState::Paused:
        return "paused";
    }
    return "paused";
}

std::string sizeText(const Value& value)
{
    std::string text = QXFileModel::text(value);
    return text.empty() ? "0" : text;
}

// Prints a record's line whenever it reads differently.
class Printer final : public QXFilesDownloadDelegate {
public:
    void updateCellProgress(const qx::HTTPRequest::Pointer& request) override
    {
        if (auto record = QXFilesDownloadManage::recordOf(request))
            print(*record, stateName(*record));
    }

    void finishedDownload() override
    {
        // A finished file joins the head of its group: a group is read up to the first record
        // already printed, so that a run of many files does not read the whole list per file.
        auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
        for (auto& group : queue->finishedList()) {
            for (auto& record : group) {
                if (!record)
                    continue;
                if (!m_finished.insert(record.get()).second)
                    break;
                print(*record, "finished");
            }
        }
    }

    void print(const QXFileModel& record, const char* state)
    {
        std::string line = qx::terminalText(record.shownName()) + " " + state + " " + sizeText(record.fileReceivedSize()) + "/" + sizeText(record.fileLength());
        auto& last = m_lines[&record];
        if (last == line)
            return;
        last = line;
        std::cout << line << std::endl;
    }

private:
    std::unordered_map<const QXFileModel*, std::string> m_lines;
    std::unordered_set<const QXFileModel*> m_finished;
};

// Lists the instance's attachments, queues them and waits until every file is finished or one failed.
int run(const Options& options, QXSessionState& session)
{
    std::vector<std::shared_ptr<QXAttachmentsModel>> attachments;
    bool listed = false;
    std::string failure;
    qxtools::ToolWait listing;
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "getFileAttachments" }, { "formTplId", options.form }, { "instanceId", options.instance }, { "conditionField", options.field } }),
        listing.completion([&](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                failure = "the attachments could not be listed: " + qxtools::failureText(outcome);
                return;
            }
            // The records of an attachment field, linked to it as the form model links them.
            auto field = std::make_shared<QXFormFieldCellModel>();
            field->setControlTypes(Value(QXControlTypeAttachments));
            field->setCaption(Value(options.field));
            Value list = answer.envelope->data();
            if (list.isArray()) {
                for (auto& item : list.items()) {
                    auto attachment = QXBaseModel::modelWithDicData<QXAttachmentsModel>(item);
                    attachment->setAttachmentsFieldModel(field);
                    attachment->setCaption(Value(options.field));
                    attachments.push_back(attachment);
                }
            }
            listed = true;
        }));
    listing.wait(qxtools::ToolWait::requestSeconds);
    if (!listed) {
        std::cerr << qx::terminalText(failure.empty() ? std::string("the attachments could not be listed: no answer came") : failure) << "\n";
        return 1;
    }
    std::cout << attachments.size() << " attachments" << std::endl;

    // The user's settings: the limit given, and downloads on any network without asking.
    Value configuration = Value::dictionary({ { "maxDownloadingCount", Value(options.maxCount) }, { "stillDownloadIn3G", Value(true) } });
    session.setUserConfigurationDic(configuration);
    auto printer = std::make_shared<Printer>();
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    queue->setDownloadDelegate(printer);
    queue->setMaxCount(options.maxCount);

    // Partial files of an earlier run come back paused; they resume first, each from where it stopped.
    queue->downloadAllTempFiles();
    queue->batchTaskWithArray(attachments);

    // Asked after every task of the run loop, progress reports included: the queue's own list is
    // looked at first, so that the files on disk are looked for only once the queue has nothing left
    // to do.
    auto allDownloaded = [&] {
        if (!queue->fileList().empty())
            return false;
        for (auto& attachment : attachments) {
            if (!QXFilesDownloadManage::isDownloaded(*attachment))
                return false;
        }
        return true;
    };
    // Nothing runs and nothing is asked: every file that could be had is here.
    auto settled = [&] { return qx::HTTPClient::shared().operationCount() == 0 && !queue->isExitDownloadingTask(); };
    auto anyFailed = [&] {
        return std::any_of(queue->fileList().begin(), queue->fileList().end(), [](const auto& record) { return record->error(); });
    };
    // A failed file ends the run once the others have ended too, so that every file that can be
    // had is stored. Settled without a failure and with files missing is an address the server did
    // not give, given a moment for the queue's own restarts.
    std::optional<std::chrono::steady_clock::time_point> stalledSince;
    qx::RunLoop::main().runUntil([&] {
        if (allDownloaded())
            return true;
        if (!settled()) {
            stalledSince.reset();
            return false;
        }
        if (anyFailed())
            return true;
        if (!stalledSince)
            stalledSince = std::chrono::steady_clock::now();
        return std::chrono::steady_clock::now() - *stalledSince > std::chrono::seconds(3);
    }, 24 * 3600);
    qx::RunLoop::main().runUntilIdle();

    std::vector<std::string> failures;
    for (auto& record : queue->fileList()) {
        if (record->error())
            failures.push_back(record->shownName() + ": " + (record->failureReason().empty() ? std::string("the download failed") : record->failureReason()));
    }
    bool downloaded = allDownloaded();
    if (!downloaded && failures.empty()) {
        for (auto& attachment : attachments) {
            if (QXFilesDownloadManage::isDownloaded(*attachment) || QXFilesDownloadManage::isQueued(*attachment))
                continue;
            // A request that failed is told as its failure, never as a server that named no address.
            auto failure = queue->addressFailure(*attachment);
            failures.push_back(QXAttachmentFileNames::shownName(*attachment) + ": "
                + (failure ? "the request for the file's address failed: " + qxtools::failureText(*failure) : std::string("the server named no address for the file")));
        }
        if (failures.empty())
            failures.push_back(QXDownloadQueueNotices::statusText().value_or("a download did not finish"));
    }
    // The queue ends before the program does: its requests stop and its finished list is written.
    queue = nullptr;
    if (auto error = QXFilesDownloadManage::resetShared())
        failures.push_back(*error);

    if (!failures.empty()) {
        for (auto& failure : failures)
            std::cerr << "failed: " << qx::terminalText(failure) << std::endl;
        return 1;
    }
    // The files whose name on disk is not the attachment's own: one of two named alike, or a name
    // too long for the file system.
    for (auto& attachment : attachments) {
        std::string own = QXFileModel::text(attachment->fileName());
        std::string onDisk = QXAttachmentFileNames::name(*attachment);
        if (onDisk != own)
            std::cout << qx::terminalText(own) << " is kept as " << qx::terminalText(onDisk) << std::endl;
    }
    // The folders the files are in, which the server's records name (their form and instance), not
    // the command line's ids.
    std::vector<std::string> folders;
    for (auto& attachment : attachments) {
        auto target = QXFilesDownloadManage::attachmentTargetPath(*attachment);
        std::string folder = target ? qx::FileSystem::deletingLastPathComponent(*target) : std::string();
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    if (folders.size() == 1)
        std::cout << "all " << attachments.size() << " files are in " << qx::terminalText(folders.front()) << std::endl;
    else if (!folders.empty()) {
        std::cout << "all " << attachments.size() << " files are in " << folders.size() << " folders:" << std::endl;
        for (auto& folder : folders)
            std::cout << "  " << qx::terminalText(folder) << std::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    qxtools::ToolStart start { .name = "qxbpm-download", .usage = usage, .announce = true, .documents = &options.documents };
    return qxtools::runLoggedOn(argc, argv, commandLine(options), options.logOn, start,
        [&options](const std::shared_ptr<QXSessionState>& session) { return run(options, *session); });
}
