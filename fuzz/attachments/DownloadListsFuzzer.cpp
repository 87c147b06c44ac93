#include "attachments/QXFilesDownloadManage.h"
#include "foundation/QXSessionFolders.h"
#include "fuzz/FuzzScratchFolder.h"
#include "net/QXSessionState.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/base/PropertyList.h"

#include <cstdlib>
#include <fstream>
#include <string>

// Feeds arbitrary bytes to the download queue's two readers: as a partial file's sidecar and as the
// finished list, through the files the queue reads them from. Whatever they read must give records
// whose paths stay inside the position folder, and whose dictionary form writes and reads back; a
// sidecar that gives no record has been set aside. The files lie in memory (the scratch folder is in
// /dev/shm where there is one), so that flushing them to disk costs nothing and the target runs
// thousands of times a second.
namespace {

std::string s_position;

void writePlainly(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What the readers set aside would pile up over millions of runs.
void removeSetAside(const std::string& folder)
{
    for (auto& name : qx::FileSystem::contentsOfDirectory(folder)) {
        if (name.find(".damaged-") != std::string::npos)
            qx::FileSystem::remove(qx::FileSystem::join(folder, name));
    }
}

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
    qx::FileSystem::setDocumentsDirectory(qxfuzz::scratchFolder("download-lists"));
    // The session, made on first use, names the folders of its user: made first, it does not name
    // them afresh as nobody's when the queue first asks it for the server.
    QXSessionState::shared();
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
    writePlainly(sidecar, bytes);
    auto record = queue.getTempfile(sidecar);
    if (!record) {
        if (qx::FileSystem::exists(sidecar))
            std::abort();
    } else {
        if (record->downloadState() != DownloadState::Paused || record->error())
            std::abort();
        checkRecord(*record);
    }
    removeSetAside(qx::FileSystem::deletingLastPathComponent(sidecar));

    writePlainly(s_position + "/FinishPlist", bytes);
    queue.loadFinishedFiles();
    removeSetAside(s_position);
    for (auto& group : queue.finishedList()) {
        if (group.empty())
            std::abort();
        for (auto& finished : group)
            checkRecord(*finished);
    }
    return 0;
}
