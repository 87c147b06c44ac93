#pragma once

#include "platform/runtime/RunLoop.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <functional>
#include <memory>

namespace qx {
class DispatchQueue;
class Value;
}
class QXNetDataModel;

// The one serial queue on which the field rules of every form compute: appearance conditions,
// formulas and the automatic-value and option-list works. Field models belong to the main queue, so
// a rule work reads what it needs there, computes on the rule queue, and hands its result back to the
// main queue, which sets the values; no model is touched from two threads.
//
// Rule work that a form starts while it is built off the main queue (qx::BackgroundBuild) is held by
// the build and starts when the form is published.
//
// The queue also counts the rule work that is still to come: computations on the queue, coalescing
// timers and server look-ups of the rules. When the count is zero a form's rules have settled.
class QXRuleQueue {
public:
    static QXRuleQueue& shared();

    const std::shared_ptr<qx::DispatchQueue>& queue() const { return m_queue; }

    // Runs `compute` on the rule queue; the task it returns (if any) then runs on the main queue.
    // A compute that throws publishes nothing.
    void run(std::function<qx::Task()> compute);
    // Runs the task on the main queue after the delay (a coalescing timer of the rules).
    void runOnMainAfter(double seconds, qx::Task);
    // Posts a rule's server request; exactly one of the blocks runs on the main queue, the failure
    // block when the request fails in any way.
    void request(const qx::Value& params, std::function<void(const qx::Value& data)> success, std::function<void()> failure = {});

    // Other rule work on its way, such as the server's clock a date default waits for: each begin is
    // matched by one end.
    void beginWork()
    {
        begin();
        ++m_inFlight;
    }
    void endWork()
    {
        --m_inFlight;
        end();
    }

    // Work that is not finished yet; the rules are idle when it is zero.
    bool isIdle() const { return m_outstanding.load() == 0; }
    int64_t outstanding() const { return m_outstanding.load(); }
    // Runs the main loop until the rules are idle: on a virtual clock by moving it from timer to timer,
    // on the system clock by waiting. Answers whether they settled within the real time given.
    bool waitUntilIdle(double realTimeoutSeconds = 10);

    // Forgets the work of an earlier test whose run loop was reset: waits for the queue's running
    // computations, then counts nothing outstanding. For tests, between two runs of the loop.
    void resetForTesting();

private:
    QXRuleQueue();
    void publishReady();
    void begin() { ++m_outstanding; }
    void end() { --m_outstanding; }

    std::shared_ptr<qx::DispatchQueue> m_queue;
    std::atomic<int64_t> m_outstanding { 0 };
    // Computations on the queue and requests on the network, which a virtual clock must wait for.
    std::atomic<int64_t> m_inFlight { 0 };
    std::mutex m_readyLock;
    std::deque<qx::Task> m_ready;
};
