#include "attachments/QXFilesDownloadManage.h"
#include "foundation/QXSessionFolders.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/base/PropertyList.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

// Feeds arbitrary bytes to the download queue's two readers: as a partial file's sidecar and as the
// finished list, through the files the queue reads them from. Whatever they read must give records
// whose paths stay inside the position folder, and whose dictionary form writes and reads back.
namespace {

std::string s_position;

void checkRecord(const QXFileModel& record)
{
    for (auto* path : { &record.targetPath(), &record.tempPath() }) {
        std::string text = QXFileModel::text(*path);
        if (!text.empty() && text.rfind(s_position + "/", 0) != 0)
            std::abort();
    }
    auto xml = qx::PropertyList::toXML(record.dictionary());
    if (xml && !qx::PropertyList::fromXML(*xml).isDictionary())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string documents = "/tmp/qx-fuzz-download-lists-" + std::to_string(::getpid());
    qx::FileSystem::createDirectories(documents);
    qx::FileSystem::setDocumentsDirectory(documents);
    QXSessionFolders::setNames(qx::Value("tenant"), qx::Value("user"), qx::Value("unit"), qx::Value("position"));
    s_position = *QXSessionFolders::positionFolder();
    qx::Log::setLevel(qx::Log::Level::Off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    QXFilesDownloadManage queue;

    std::string sidecar = s_position + "/Temp/F/I/file.pdf.download";
    qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(sidecar));
    qx::FileSystem::writeAtomically(sidecar, bytes);
    auto record = queue.getTempfile(sidecar);
    if (!record || record->downloadState() != DownloadState::Paused || record->error())
        std::abort();
    checkRecord(*record);

    qx::FileSystem::writeAtomically(s_position + "/FinishPlist", bytes);
    queue.loadFinishedFiles();
    for (auto& group : queue.finishedList()) {
        if (group.empty())
            std::abort();
        for (auto& finished : group)
            checkRecord(*finished);
    }
    return 0;
}
