// Downloads the development server's large demonstration file (256 MB) through the download queue on
// loopback and, in the same iteration, with the curl program from the same address. The counters
// give both rates, their ratio, how many progress reports reached the main thread and how much of
// its time they took, and the process's peak resident memory after a 16 MB and a 256 MB file.

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXFilesDownloadManage.h"
#include "bench/BenchSession.h"
#include "devserver/DevServer.h"
#include "form/model/QXFormFieldCellModel.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXServerNotices.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/RunLoop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using qx::Value;

namespace {

struct DemoFile {
    const char* formId;
    const char* instanceId;
    const char* fileId;
    const char* fileName;
};

constexpr DemoFile largeFile { "fd9f16f2-f097-5a67-8414-237fb2a90896", "3de953ab-ff71-584b-adf7-371b5e818df6", "c27eeb8b-f4a3-590b-b7ea-9593eae80bdb",
    "业绩数据 全量备份.dat" };
constexpr DemoFile mediumFile { "0af182eb-5fc9-5753-b019-5d6cb3107e33", "17f3cb62-cb1a-55c1-baa8-3a3952c37c93", "9bb2a163-4ecc-5f0c-b198-8412b201eabd",
    "采购清单 扫描件.dat" };

// Counts what the queue tells the screen: every progress report is one main-thread task.
class Counter final : public QXFilesDownloadDelegate {
public:
    void updateCellProgress(const qx::HTTPRequest::Pointer&) override { ++reports; }
    void finishedDownload() override { finished = true; }
    size_t reports { 0 };
    bool finished { false };
};

// A logged-on session against an in-process development server, in a Documents folder of its own.
class Setup {
public:
    Setup()
    {
        QXServerNotices::setPresenter({});
        m_bench.logOn();
        m_bench.session()->setUserConfigurationDic(Value::dictionary({ { "maxDownloadingCount", 1 }, { "stillDownloadIn3G", true } }));
    }
    ~Setup()
    {
        QXFilesDownloadManage::resetShared();
    }

    std::string scratchPath() const { return (m_bench.documents() / "curl-download").string(); }

    std::string fileAddress(const DemoFile& file) const
    {
        return m_bench.server().baseUrl() + "/BPMService/Files/" + file.fileId + "/x";
    }

private:
    BenchSession m_bench { "qx-download-bench" };
};

Setup& setup()
{
    static Setup shared;
    return shared;
}

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double peakResidentMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The curl program writes its file into the same folder as the queue does, so both pay for the disk.
bool curlProgramDownload(const std::string& url, const std::string& path)
{
    const char* arguments[] = { "curl", "-s", "-o", path.c_str(), url.c_str(), nullptr };
    pid_t child = 0;
    if (posix_spawnp(&child, "curl", nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One download through the queue, as the attachment list starts it: the address asked of the server,
// then the file into the position folder. Answers the seconds it took and adds up the reports.
std::optional<double> queueDownload(const DemoFile& file, Counter& counter, double& mainThreadSeconds)
{
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    queue->clearAllFinished();
    auto field = std::make_shared<QXFormFieldCellModel>();
    field->setControlTypes(Value(QXControlTypeAttachments));
    auto attachment = QXBaseModel::modelWithDicData<QXAttachmentsModel>(
        Value::dictionary({ { "Id", file.fileId }, { "FileName", file.fileName }, { "FormId", file.formId }, { "InstanceId", file.instanceId } }));
    attachment->setAttachmentsFieldModel(field);
    counter.finished = false;
    queue->setDownloadDelegate(std::shared_ptr<QXFilesDownloadDelegate>(&counter, [](QXFilesDownloadDelegate*) { }));
    double threadStart = threadSeconds();
    auto start = std::chrono::steady_clock::now();
    queue->downloadFileWithAttachment(attachment);
    bool done = qx::RunLoop::main().runUntil([&] { return counter.finished; }, 600);
    auto end = std::chrono::steady_clock::now();
    mainThreadSeconds += threadSeconds() - threadStart;
    queue->setDownloadDelegate(nullptr);
    if (!done)
        return std::nullopt;
    return std::chrono::duration<double>(end - start).count();
}

void queueAgainstCurl(benchmark::State& state, const DemoFile& file, uint64_t size)
{
    auto& environment = setup();
    Counter counter;
    double mainThreadSeconds = 0;
    double queueSeconds = 0;
    double curlSeconds = 0;
    for (auto _ : state) {
        auto seconds = queueDownload(file, counter, mainThreadSeconds);
        auto middle = std::chrono::steady_clock::now();
        bool curlOk = curlProgramDownload(environment.fileAddress(file), environment.scratchPath());
        double curlTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - middle).count();
        if (!seconds || !curlOk) {
            state.SkipWithError("a download failed");
            break;
        }
        state.SetIterationTime(*seconds);
        queueSeconds += *seconds;
        curlSeconds += curlTime;
    }
    double iterations = static_cast<double>(state.iterations());
    double megabytes = static_cast<double>(size) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<int64_t>(size) * state.iterations());
    state.counters["queue_MBps"] = queueSeconds > 0 ? megabytes * iterations / queueSeconds : 0;
    state.counters["curl_MBps"] = curlSeconds > 0 ? megabytes * iterations / curlSeconds : 0;
    state.counters["rate_ratio"] = queueSeconds > 0 ? curlSeconds / queueSeconds : 0;
    state.counters["main_tasks_per_20MB"] = static_cast<double>(counter.reports) / iterations / megabytes * 20;
    state.counters["main_ms_per_20MB"] = mainThreadSeconds * 1000 / iterations / megabytes * 20;
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
}

void medium(benchmark::State& state)
{
    queueAgainstCurl(state, mediumFile, 16ull * 1024 * 1024);
}

void large(benchmark::State& state)
{
    queueAgainstCurl(state, largeFile, 256ull * 1024 * 1024 + 12345);
}

} // namespace

// The 16 MB file first: the peak memory it leaves is the base that the 256 MB file must not raise.
BENCHMARK(medium)->Name("DownloadQueue/16MB")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(large)->Name("DownloadQueue/256MB")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
