#include "form/model/QXRuleQueue.h"

#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "platform/base/Log.h"
#include "platform/base/Value.h"
#include "platform/runtime/BackgroundBuild.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/DispatchQueue.h"

#include <chrono>
#include <thread>

using qx::Value;

QXRuleQueue::QXRuleQueue()
    : m_queue(qx::DispatchQueue::createSerial("form.rules"))
{
}

QXRuleQueue& QXRuleQueue::shared()
{
    static QXRuleQueue* queue = new QXRuleQueue;
    return *queue;
}

void QXRuleQueue::run(std::function<qx::Task()> compute)
{
    // Rule work that a form starts while it is built off the main queue starts, and is counted, when
    // the form is published; a form dropped unpublished leaves nothing counted.
    if (auto* build = qx::BackgroundBuild::holding()) {
        build->hold([this, compute = std::move(compute)]() mutable { run(std::move(compute)); });
        return;
    }
    begin();
    ++m_inFlight;
    m_queue->async([this, compute = std::move(compute)] {
        qx::Task publish;
        try {
            publish = compute();
        } catch (...) {
            // A rule never stops the form: a failed computation leaves every field as it was.
            qx::Log::caughtException("a field rule's computation");
            publish = nullptr;
        }
        // Results wait in order for the main queue; the first main task takes all that are ready, so
        // a burst of computations is published in one go and the later tasks find nothing left.
        {
            std::lock_guard lock(m_readyLock);
            m_ready.push_back(std::move(publish));
        }
        qx::DispatchQueue::main()->async([this] { publishReady(); });
    });
}

void QXRuleQueue::publishReady()
{
    std::deque<qx::Task> ready;
    {
        std::lock_guard lock(m_readyLock);
        ready.swap(m_ready);
    }
    for (auto& publish : ready) {
        --m_inFlight;
        if (publish)
            publish();
        end();
    }
}

void QXRuleQueue::runOnMainAfter(double seconds, qx::Task task)
{
    if (auto* build = qx::BackgroundBuild::holding()) {
        build->hold([this, seconds, task = std::move(task)]() mutable { runOnMainAfter(seconds, std::move(task)); });
        return;
    }
    begin();
    qx::RunLoop::main().postAfter(seconds, [this, task = std::move(task)] {
        task();
        end();
    });
}

void QXRuleQueue::request(const Value& params, std::function<void(const Value&)> success, std::function<void()> failure)
{
    if (auto* build = qx::BackgroundBuild::holding()) {
        build->hold([this, params, success = std::move(success), failure = std::move(failure)]() mutable {
            request(params, std::move(success), std::move(failure));
        });
        return;
    }
    begin();
    ++m_inFlight;
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        [this, success, failure](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            --m_inFlight;
            if (!outcome.success()) {
                if (failure)
                    failure();
            } else
                success(answer.envelope->data());
            end();
        });
}

bool QXRuleQueue::waitUntilIdle(double realTimeoutSeconds)
{
    auto& loop = qx::RunLoop::main();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realTimeoutSeconds);
    auto remaining = [&] { return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count(); };
    if (!qx::Clock::current().isVirtual()) {
        bool settled = loop.runUntil([this] { return isIdle(); }, realTimeoutSeconds);
        loop.runUntilIdle();
        return settled;
    }
    // On a virtual clock time moves only when nothing else can happen first: no computation or
    // request in flight and no task waiting, so the coalescing timers fire exactly as they would.
    auto quiet = [this, &loop] { return m_inFlight.load() == 0 && !loop.hasPendingTasks(); };
    while (!isIdle()) {
        if (remaining() <= 0)
            return false;
        loop.runUntil([this, &quiet] { return isIdle() || quiet(); }, remaining());
        if (isIdle())
            break;
        if (quiet()) {
            double next = loop.secondsUntilNextTimer();
            if (next < 0)
                return false;
            loop.advance(next);
        }
    }
    loop.runUntilIdle();
    return true;
}

void QXRuleQueue::resetForTesting()
{
    qx::DispatchQueue::waitForWorkers();
    {
        std::lock_guard lock(m_readyLock);
        m_ready.clear();
    }
    m_outstanding = 0;
    m_inFlight = 0;
}
