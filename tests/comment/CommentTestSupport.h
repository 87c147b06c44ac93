/*
 * Supplies the comment tests with a logged-on fixture, the ids of the demonstration data and
 * generated WAV recordings. A test gets a thread from startThread(), which waits for the start to
 * report its outcome, then moves time with step() and counts requests with sent(). The fixture
 * holds both the store and the threads that work on it, so the threads are let go first and the
 * store last.
 */
#pragma once

// A comment thread against the development server's comment engine: the demonstration user logged
// on with the whole session user, the client configuration loaded, a local store in the test's
// Documents folder, and the steps of the thread's clock on the virtual clock.

#include "comment/QXCommentMessage.h"
#include "comment/QXCommentThread.h"
#include "comment/QXSendingConmmentMessage.h"
#include "form/model/QXFormModelRecordFactories.h"
#include "form/model/QXRuleQueue.h"
#include "foundation/QXCoreDataStack.h"
#include "net/QXDataService.h"
#include "tests/net/ServerTestFixture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace commentdemo {

constexpr const char* zhangweiId = "626e5d46-04ea-5c63-a530-2b98e96739fd";
constexpr const char* zhangweiPosition = "f133d0eb-4b06-5939-bdbd-dce9ed353f9c";
constexpr const char* storageFormId = "48a3d2a6-9626-50f5-afa6-cdb6ca1615be";
constexpr const char* attachmentField = "CmtAttachment";

// A WAV of `seconds` seconds of a tone, at the rate and layout given.
inline std::string toneWav(double seconds, uint32_t rate = 8000, uint16_t channels = 1)
{
    // Counts the values of all channels together: 2 seconds at 8000 with two channels make 32000.
    size_t samples = static_cast<size_t>(seconds * rate) * channels;
    std::string wav;
    // Writes the lowest byte first, as WAV requires: 36 in four bytes becomes 36, 0, 0, 0.
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.push_back(static_cast<char>(value >> (8 * i)));
    };
    uint32_t dataLength = static_cast<uint32_t>(samples * 2);
    wav += "RIFF";
    // The RIFF length leaves out its own first 8 bytes. Four seconds of mono at 8000 hold 64000
    // bytes of data, so 64036 is written and the file has 64044 bytes.
    put(36 + dataLength, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 2, 4);
    put(static_cast<uint32_t>(channels * 2), 2);
    put(16, 2);
    wav += "data";
    put(dataLength, 4);
    for (size_t i = 0; i < samples; ++i)
        put(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.2))), 2);
    return wav;
}

} // namespace commentdemo

class CommentThreadTest : public ServerTest {
protected:
    // The caches are reset before the log-on so that no configuration from an earlier test is
    // used. The position and name are set before a thread exists because saved comments carry the
    // user's name. The log is cleared last, leaving tests an empty one.
    void SetUp() override
    {
        ServerTest::SetUp();
        installFormModelRecordFactories();
        QXDataService::resetClientConfigCache();
        logOn();
        auto user = session->currentUser();
        user->setPositionId(commentdemo::zhangweiPosition);
        user->setUserRealName("张伟");
        QXDataService::createClientConfigCache();
        QXDataService::getClientConfigWithFunctionName(QXCommentThread::configName);
        settle();
        m_stack = std::make_unique<QXCoreDataStack>();
        server.clearRequests();
    }

    void TearDown() override
    {
        m_threads.clear();
        // Field rules may still be running after the threads are gone, so the store is closed only
        // after this wait. Being an EXPECT, a timeout is reported and the rest is still torn down.
        EXPECT_TRUE(QXRuleQueue::shared().waitUntilIdle(120)) << "the field rules were still at work after 120 s";
        m_stack.reset();
        QXDataService::resetClientConfigCache();
        ServerTest::TearDown();
    }

    std::shared_ptr<qx::ManagedObjectContext> context() { return m_stack->managedObjectContext(); }

    // A new store on the same file, as after a restart of the application.
    void restartStore() { m_stack = std::make_unique<QXCoreDataStack>(); }

    std::shared_ptr<QXCommentThread> startThread(const char* tplId = devserver::DevServer::emptyThreadTplId,
        const char* instanceId = devserver::DevServer::emptyThreadInstanceId, QXCommentThread::StartOutcome expected = QXCommentThread::StartOutcome::Running)
    {
        auto thread = QXCommentThread::create(tplId, instanceId, context());
        thread->setListChangedBlock([this](bool) { ++listChanges; });
        bool started = false;
        QXCommentThread::StartOutcome outcome {};
        // The list block is set before this call, so changes made during the start are counted
        // too.
        thread->start([&](QXCommentThread::StartOutcome result) {
            started = true;
            outcome = result;
        });
        EXPECT_TRUE(waitFor([&] { return started; }, 120));
        EXPECT_EQ(static_cast<int>(expected), static_cast<int>(outcome));
        settle();
        m_threads.push_back(thread);
        return thread;
    }

    // One step of the thread's clock, and whatever it sends answered.
    void step(int seconds = 1)
    {
        // Settling after each second means that answers are handled before the next tick, which
        // one long advance would not allow.
        for (int i = 0; i < seconds; ++i) {
            qx::RunLoop::main().advance(1);
            settle();
        }
    }

    size_t sent(const char* action) const { return server.requestsForAction(action).size(); }

    static std::vector<int64_t> orderIndexes(const QXCommentThread& thread)
    {
        std::vector<int64_t> indexes;
        for (auto& message : thread.dataSourceArray()) {
            // Messages still being sent are not QXCommentMessage objects, so the cast skips them.
            if (auto stored = std::dynamic_pointer_cast<QXCommentMessage>(message))
                indexes.push_back(stored->orderIndex());
        }
        return indexes;
    }

    // Shared by all threads of a test and never reset, so compare it with an earlier reading.
    int listChanges { 0 };

private:
    std::unique_ptr<QXCoreDataStack> m_stack;
    std::vector<std::shared_ptr<QXCommentThread>> m_threads;
};
