// The comment thread's main-queue work against the development server's comment engine:
//
// - BM_OpenCachedThread: a thread of 10,000 cached messages opens, from the store read (a new
//   store, as after a start of the application) to the first shown list;
// - BM_PollOf300Rows: a poll's 300 new rows, from the answer's bytes to stored messages in the
//   shown list (the parse of the answer, then the rows turned into messages);
// - "bytesPer1000Messages": the memory that 1,000 cached messages take once read;
// - BM_ThreadScreenDrawn/N: the thread screen of N cached messages (360 and 10,000) opened in a
//   window: from the moment the thread hands the screen its list (the cache read) to the window laid
//   out and drawn into a bitmap, scrolled to the newest message. The goal is 100 ms. Each iteration
//   opens a new store and a new screen, so no message comes with its bubble already measured; the
//   benchmark fails when the list is not whole or the newest message is not on screen. The counter
//   "everyBubbleMs" is what laying out the bubbles not shown adds, as a list that lays out every
//   row before it shows any did.
//   QX_BENCH_SNAPSHOT=DIR keeps the last frame of each size as DIR/comment-thread-N.png.

#include "bench/BenchSession.h"
#include "comment/QXCommentMessage.h"
#include "comment/QXCommentThread.h"
#include "comment/QXCommentViewController.h"
#include "devserver/DevServer.h"
#include "form/model/QXFormModelRecordFactories.h"
#include "foundation/QXCoreDataStack.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "foundation/QXProgressHUD.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

using qx::Value;

namespace {

constexpr int cachedMessages = 10000;
// The thread the screen benchmark opens with 360 messages; the one of 10,000 is the empty thread.
constexpr const char* shortThreadInstanceId = "wfi-bench-360";

// The thread's steps and polls run on the virtual clock, which the benchmark never moves: nothing but
// the answers it awaits runs beside what it times.
bool useVirtualClock()
{
    qx::Clock::setCurrent(std::make_shared<qx::VirtualClock>());
    qx::RunLoop::main().reset();
    qx::RunLoop::main().adoptCurrentThread();
    return true;
}

struct Fixture {
    bool virtualClock { useVirtualClock() };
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

    std::shared_ptr<QXCommentThread> startThread(const char* instanceId = devserver::DevServer::emptyThreadInstanceId)
    {
        auto started = QXCommentThread::create(devserver::DevServer::emptyThreadTplId, instanceId, stack->managedObjectContext());
        bool running = false;
        started->start([&](QXCommentThread::StartOutcome outcome) { running = outcome == QXCommentThread::StartOutcome::Running; });
        qx::RunLoop::main().runUntil([&] { return running; }, 30);
        settle();
        // The benchmark drives the rows itself: no clock, no further polls.
        started->stop();
        return started;
    }

    // An answer of `count` rows newest first, as the comment report writes them. Every fifth
    // message is a long one that wraps over several lines of its bubble.
    std::string answerBody(int count, const char* instanceId = devserver::DevServer::emptyThreadInstanceId)
    {
        std::string rows;
        for (int i = count - 1; i >= 0; --i) {
            int64_t index = nextIndex + i;
            if (!rows.empty())
                rows += ",";
            rows += R"({"OrderIndex":)" + std::to_string(index) + R"(,"CmtUserId":"8f5e6b1c-lina","CmtUserName":"销售专员-李娜","CmtPositionId":"p-lina",)"
                + R"("CmtObjType":"流程","CmtObjTplId":")" + devserver::DevServer::emptyThreadTplId + R"(","CmtObjInstanceId":")"
                + instanceId + R"(","CmtMessageType":1,"CmtMessageContent":"第 )" + std::to_string(index)
                + R"( 条消息 😄 @张伟 请看一下报价)" + (index % 5 == 0 ? "，客户要求在月底前完成交付并确认合同条款 the delivery date and terms" : "")
                + R"(","CmtAttachment":"","CmtVideoThumbnail":"","CmtFileId":"","CmtRecordDuration":0,"CmtBeAtedActors":"|u,p",)"
                + R"("CmtSendingTime":"2026-12-13 09:00:00","dataObjs":"{\"formInstances\":[{\"tplId\":\"48a3d2a6-9626-50f5-afa6-cdb6ca1615be\",\"instanceId\":\"cmt-)"
                + std::to_string(index) + R"(\"}]}"})";
        }
        nextIndex += count;
        return R"({"dto":{"success":true,"message":"","total":)" + std::to_string(count) + R"(,"data":[)" + rows + "]}}";
    }

    // Fills the thread's cache up to `count` messages and writes them to the store.
    void fillCache(int count) { fillCache(*thread, count, devserver::DevServer::emptyThreadInstanceId); }

    void fillCache(QXCommentThread& target, int count, const char* instanceId)
    {
        while (target.dataSourceArray().size() < static_cast<size_t>(count)) {
            int batch = std::min<int>(300, count - static_cast<int>(target.dataSourceArray().size()));
            if (target.storeRows(Value::fromJSON(answerBody(batch, instanceId)).get("dto").get("data")) == 0)
                throw std::runtime_error("the thread stored none of the rows");
        }
        stack->saveContext();
    }

    // The thread of `count` cached messages the screen benchmark opens.
    const char* threadWithMessages(int count)
    {
        if (count == cachedMessages) {
            fillCache(cachedMessages);
            return devserver::DevServer::emptyThreadInstanceId;
        }
        if (!shortThread) {
            shortThread = startThread(shortThreadInstanceId);
        }
        if (shortThread->dataSourceArray().size() != static_cast<size_t>(count)) {
            if (shortThread->dataSourceArray().size() > static_cast<size_t>(count))
                throw std::runtime_error("the short thread holds more messages than asked for");
            fillCache(*shortThread, count, shortThreadInstanceId);
        }
        return shortThreadInstanceId;
    }

    std::shared_ptr<QXCommentThread> shortThread;
};

// A window as the application has it, over whose root the thread screen is presented.
struct ScreenHost {
    ScreenHost()
    {
        qx::Screen::mainScreen().setSize({ 320, 568 });
        window = std::make_shared<qx::Window>(qx::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        root = std::make_shared<qx::ViewController>();
        window->setRootViewController(root);
        QXProgressHUD::setCurrentViewControllerSource([this]() -> std::shared_ptr<qx::ViewController> {
            auto presented = root->presentedViewController();
            return presented ? presented : root;
        });
    }

    ~ScreenHost()
    {
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        window->setRootViewController(nullptr);
        root.reset();
        window.reset();
    }

    std::shared_ptr<qx::Window> window;
    std::shared_ptr<qx::ViewController> root;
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

void BM_ThreadScreenDrawn(benchmark::State& state)
{
    auto& fixture = Fixture::shared();
    int count = static_cast<int>(state.range(0));
    const char* instanceId = fixture.threadWithMessages(count);
    fixture.stack->saveContext();
    ScreenHost host;
    qx::BitmapContext bitmap(host.window->bounds().size, qx::Screen::mainScreen().scale(), true);
    size_t shown = 0;
    long newestShown = -1;
    int64_t iteration = 0;
    double everyBubble = 0;
    for (auto _ : state) {
        auto store = std::make_unique<QXCoreDataStack>();
        auto screen = std::make_shared<QXCommentViewController>();
        screen->setTitle("沟通");
        screen->setObjTplId(Value(devserver::DevServer::emptyThreadTplId));
        screen->setObjInstanceId(Value(instanceId));
        screen->setManagedObjectContext(store->managedObjectContext());
        host.root->presentViewController(screen, false);
        screen->loadViewIfNeeded();
        // The thread hands its list over once the store is read; the time runs from there.
        std::chrono::steady_clock::time_point listed;
        bool handed = false;
        std::weak_ptr<QXCommentViewController> weakScreen = screen;
        screen->thread()->setListChangedBlock([&, weakScreen](bool animated) {
            if (!handed)
                listed = std::chrono::steady_clock::now();
            handed = true;
            if (auto shownScreen = weakScreen.lock())
                shownScreen->fitChatListVisibleAnimated(animated);
        });
        if (!qx::RunLoop::main().runUntil([&] { return handed; }, 120)) {
            state.SkipWithError("the thread did not start");
            break;
        }
        host.window->layoutNow();
        qx::Renderer::renderContents(*host.window, bitmap.context());
        benchmark::ClobberMemory();
        auto drawn = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(drawn - listed).count());

        shown = screen->thread()->dataSourceArray().size();
        auto visible = screen->chatListTableView()->indexPathsForVisibleRows();
        newestShown = visible.empty() ? -1 : std::max_element(visible.begin(), visible.end(), [](auto& a, auto& b) { return a.row < b.row; })->row;
        if (shown != static_cast<size_t>(count) || newestShown != count - 1) {
            state.SkipWithError("the screen did not show the whole thread down to its newest message");
            break;
        }
        // What laying out every bubble costs on top, as a table that measures all its rows did:
        // the counter "everyBubbleMs".
        auto before = std::chrono::steady_clock::now();
        for (auto& message : screen->thread()->dataSourceArray())
            benchmark::DoNotOptimize(message->chatMessageSize());
        everyBubble += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        ++iteration;
        if (const char* folder = std::getenv("QX_BENCH_SNAPSHOT"); folder && *folder && iteration == state.max_iterations)
            qx::Renderer::writeSnapshot(*host.window, std::filesystem::path(folder) / ("comment-thread-" + std::to_string(count) + ".png"));

        screen->thread()->stop();
        host.root->dismissViewControllerAnimated(false);
        qx::RunLoop::main().runUntil([] { return qx::HTTPClient::shared().operationCount() == 0; }, 60);
        qx::RunLoop::main().runUntilIdle();
        screen.reset();
        store.reset();
    }
    state.counters["messages"] = static_cast<double>(shown);
    state.counters["newestRowShown"] = static_cast<double>(newestShown);
    state.counters["everyBubbleMs"] = iteration ? everyBubble / static_cast<double>(iteration) : 0;
}
BENCHMARK(BM_ThreadScreenDrawn)->Arg(360)->Arg(cachedMessages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

