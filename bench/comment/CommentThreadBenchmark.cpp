// The comment thread's main-queue work against the development server's comment engine:
//
// - BM_OpenCachedThread: a thread of 10,000 cached messages opens, from the store read (a new
//   store, as after a start of the application) to the first shown list;
// - BM_PollOf300Rows: a poll's 300 new rows, from the answer's bytes to stored messages in the
//   shown list (the parse of the answer, then the rows turned into messages);
// - "bytesPer1000Messages": the memory that 1,000 cached messages take once read.

#include "bench/BenchSession.h"
#include "comment/QXCommentMessage.h"
#include "comment/QXCommentThread.h"
#include "devserver/DevServer.h"
#include "form/model/QXFormModelRecordFactories.h"
#include "foundation/QXCoreDataStack.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/RunLoop.h"
#include "platform/store/ManagedObjectContext.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

using qx::Value;

namespace {

constexpr int cachedMessages = 10000;

struct Fixture {
    BenchSession bench { "qx-comment-bench" };
    std::unique_ptr<QXCoreDataStack> stack;
    std::shared_ptr<QXCommentThread> thread;
    int64_t nextIndex { 1000000 };

    static Fixture& shared()
    {
        static Fixture fixture;
        return fixture;
    }

    Fixture()
    {
        installFormModelRecordFactories();
        bench.logOn();
        QXDataService::createClientConfigCache();
        QXDataService::getClientConfigWithFunctionName(QXCommentThread::configName);
        settle();
        stack = std::make_unique<QXCoreDataStack>();
        thread = startThread();
    }

    void settle()
    {
        qx::RunLoop::main().runUntil([] { return qx::HTTPClient::shared().operationCount() == 0; }, 60);
        qx::RunLoop::main().runUntilIdle();
    }

    std::shared_ptr<QXCommentThread> startThread()
    {
        auto started = QXCommentThread::create(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId, stack->managedObjectContext());
        bool running = false;
        started->start([&](QXCommentThread::StartOutcome outcome) { running = outcome == QXCommentThread::StartOutcome::Running; });
        qx::RunLoop::main().runUntil([&] { return running; }, 30);
        settle();
        // The benchmark drives the rows itself: no clock, no further polls.
        started->stop();
        return started;
    }

    // An answer of `count` rows newest first, as the comment report writes them.
    std::string answerBody(int count)
    {
        std::string rows;
        for (int i = count - 1; i >= 0; --i) {
            int64_t index = nextIndex + i;
            if (!rows.empty())
                rows += ",";
            rows += R"({"OrderIndex":)" + std::to_string(index) + R"(,"CmtUserId":"8f5e6b1c-lina","CmtUserName":"销售专员-李娜","CmtPositionId":"p-lina",)"
                + R"("CmtObjType":"流程","CmtObjTplId":")" + devserver::DevServer::emptyThreadTplId + R"(","CmtObjInstanceId":")"
                + devserver::DevServer::emptyThreadInstanceId + R"(","CmtMessageType":1,"CmtMessageContent":"第 )" + std::to_string(index)
                + R"( 条消息 😄 @张伟 请看一下报价","CmtAttachment":"","CmtVideoThumbnail":"","CmtFileId":"","CmtRecordDuration":0,"CmtBeAtedActors":"|u,p",)"
                + R"("CmtSendingTime":"2026-12-13 09:00:00","dataObjs":"{\"formInstances\":[{\"tplId\":\"48a3d2a6-9626-50f5-afa6-cdb6ca1615be\",\"instanceId\":\"cmt-)"
                + std::to_string(index) + R"(\"}]}"})";
        }
        nextIndex += count;
        return R"({"dto":{"success":true,"message":"","total":)" + std::to_string(count) + R"(,"data":[)" + rows + "]}}";
    }

    // Fills the thread's cache up to `count` messages and writes them to the store.
    void fillCache(int count)
    {
        while (thread->dataSourceArray().size() < static_cast<size_t>(count)) {
            int batch = std::min<int>(300, count - static_cast<int>(thread->dataSourceArray().size()));
            thread->storeRows(Value::fromJSON(answerBody(batch)).get("dto").get("data"));
        }
        stack->saveContext();
    }
};

void BM_OpenCachedThread(benchmark::State& state)
{
    auto& fixture = Fixture::shared();
    fixture.fillCache(cachedMessages);
    size_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<QXCoreDataStack>();
        state.ResumeTiming();
        auto thread = QXCommentThread::create(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId, store->managedObjectContext());
        thread->setListChangedBlock([&](bool) { shown = thread->dataSourceArray().size(); });
        thread->getLocalChatMessage();
        benchmark::DoNotOptimize(shown);
        state.PauseTiming();
        thread.reset();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["messages"] = static_cast<double>(shown);
}
BENCHMARK(BM_OpenCachedThread)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PollOf300Rows(benchmark::State& state)
{
    auto& fixture = Fixture::shared();
    size_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string body = fixture.answerBody(300);
        state.ResumeTiming();
        Value rows = Value::fromJSON(body).get("dto").get("data");
        added = fixture.thread->storeRows(rows);
        benchmark::DoNotOptimize(added);
    }
    state.counters["newMessages"] = static_cast<double>(added);
}
BENCHMARK(BM_PollOf300Rows)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MemoryOfCachedMessages(benchmark::State& state)
{
    auto& fixture = Fixture::shared();
    fixture.fillCache(cachedMessages);
    fixture.stack->saveContext();
    double perThousand = 0;
    for (auto _ : state) {
        malloc_trim(0);
        size_t before = mallinfo2().uordblks;
        auto store = std::make_unique<QXCoreDataStack>();
        auto thread = QXCommentThread::create(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId, store->managedObjectContext());
        thread->getLocalChatMessage();
        size_t after = mallinfo2().uordblks;
        size_t count = thread->dataSourceArray().size();
        perThousand = count ? static_cast<double>(after - before) * 1000.0 / static_cast<double>(count) : 0;
        benchmark::DoNotOptimize(thread);
    }
    state.counters["bytesPer1000Messages"] = perThousand;
}
BENCHMARK(BM_MemoryOfCachedMessages)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
