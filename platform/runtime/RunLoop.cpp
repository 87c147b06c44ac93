#include "platform/runtime/RunLoop.h"

#include "platform/runtime/BackgroundBuild.h"
#include "platform/runtime/Clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <string>

namespace qx {

namespace {

// What a block is: the type of its callable, whose name says the function that wrote it
// ("qx::Animator::scheduleTick()::{lambda()#1}").
std::string describe(const Task& task)
{
    const char* mangled = task.target_type().name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? demangled.get() : mangled;
}

// Exceptions do not cross from a block into the code that runs the loop (the host, a test's wait),
// which would carry on as if the block had done its work. The block has left it half done, so the
// program ends, saying what was running and what it threw. The log of the layers above is not
// reachable from here; the message goes to the standard error.
void runBlock(const Task& task, const char* kind)
{
    try {
        task();
    } catch (...) {
        std::string what = "an exception of an unknown type";
        try {
            throw;
        } catch (const std::exception& exception) {
            what = exception.what();
        } catch (...) {
        }
        std::fprintf(stderr, "qxbpm: the %s %s of the main run loop threw: %s; the program ends\n", kind, describe(task).c_str(), what.c_str());
        std::fflush(stderr);
        std::abort();
    }
}

} // namespace

RunLoop::RunLoop()
    : m_thread(std::this_thread::get_id())
{
}

RunLoop& RunLoop::main()
{
    static RunLoop* loop = new RunLoop;
    return *loop;
}

void RunLoop::post(Task task)
{
    // A thread that builds objects in a BackgroundBuild has its tasks held until the publication.
    if (auto* build = BackgroundBuild::holding()) {
        build->hold([this, task = std::move(task)]() mutable { post(std::move(task)); });
        return;
    }
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        wakeUp = m_wakeUp;
    }
    m_condition.notify_all();
    if (wakeUp)
        wakeUp();
}

RunLoop::TimerId RunLoop::postAfter(double seconds, Task task)
{
    auto schedule = [this](TimerId id, double seconds, Task task) {
        double due = Clock::current().now() + (seconds > 0 ? seconds : 0);
        std::function<void()> wakeUp;
        {
            std::lock_guard lock(m_mutex);
            auto key = std::make_pair(due, id);
            m_timers.emplace(key, Timer { id, std::move(task) });
            m_timerKeys.emplace(id, key);
            wakeUp = m_wakeUp;
        }
        m_condition.notify_all();
        if (wakeUp)
            wakeUp();
    };
    TimerId id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextSequence++;
    }
    // A thread that builds objects in a BackgroundBuild has its timers held until the publication,
    // from which their delay counts; the id stays the same.
    if (auto* build = BackgroundBuild::holding())
        build->holdTimer(id, [schedule, id, seconds, task = std::move(task)]() mutable { schedule(id, seconds, std::move(task)); });
    else
        schedule(id, seconds, std::move(task));
    return id;
}

void RunLoop::cancel(TimerId id)
{
    {
        std::lock_guard lock(m_mutex);
        auto it = m_timerKeys.find(id);
        if (it != m_timerKeys.end()) {
            m_timers.erase(it->second);
            m_timerKeys.erase(it);
            return;
        }
    }
    // A timer that a background build still holds is never scheduled.
    BackgroundBuild::cancelHeldTimer(id);
}

bool RunLoop::runOneDueTimer(double now)
{
    Task task;
    {
        std::lock_guard lock(m_mutex);
        if (m_timers.empty() || m_timers.begin()->first.first > now)
            return false;
        auto it = m_timers.begin();
        task = std::move(it->second.task);
        m_timerKeys.erase(it->second.id);
        m_timers.erase(it);
    }
    runBlock(task, "timer");
    return true;
}

size_t RunLoop::runUntilIdle()
{
    size_t ran = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(m_mutex);
            if (!m_tasks.empty()) {
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
        }
        if (task) {
            runBlock(task, "posted block");
            ++ran;
            continue;
        }
        if (runOneDueTimer(Clock::current().now())) {
            ++ran;
            continue;
        }
        return ran;
    }
}

void RunLoop::advance(double seconds)
{
    auto clockHolder = Clock::currentShared();
    auto* clock = dynamic_cast<VirtualClock*>(clockHolder.get());
    if (!clock) {
        runFor(seconds);
        return;
    }
    double end = clock->now() + (seconds > 0 ? seconds : 0);
    runUntilIdle();
    for (;;) {
        double due;
        {
            std::lock_guard lock(m_mutex);
            if (m_timers.empty() || m_timers.begin()->first.first > end)
                break;
            due = m_timers.begin()->first.first;
        }
        if (due > clock->now())
            clock->setNow(due);
        runUntilIdle();
    }
    clock->setNow(end);
    runUntilIdle();
}

void RunLoop::runFor(double seconds)
{
    if (Clock::current().isVirtual()) {
        advance(seconds);
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    runUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, seconds + 1);
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double realTimeoutSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realTimeoutSeconds);
    for (;;) {
        runUntilIdle();
        if (predicate())
            return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::unique_lock lock(m_mutex);
        if (!m_tasks.empty())
            continue;
        auto wait = deadline - now;
        if (!Clock::current().isVirtual() && !m_timers.empty()) {
            double untilTimer = m_timers.begin()->first.first - Clock::current().now();
            auto timerWait = std::chrono::duration<double>(untilTimer > 0 ? untilTimer : 0);
            if (timerWait < wait)
                wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(timerWait);
        }
        // Wake at least every 10 ms so predicates that watch other threads' state are seen soon.
        auto slice = std::chrono::milliseconds(10);
        m_condition.wait_for(lock, wait < slice ? wait : std::chrono::steady_clock::duration(slice));
    }
}

void RunLoop::run()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = false;
    }
    runUntil([this] {
        std::lock_guard lock(m_mutex);
        return m_quit;
    }, 1e9);
}

void RunLoop::quit()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_condition.notify_all();
}

double RunLoop::secondsUntilNextTimer() const
{
    std::lock_guard lock(m_mutex);
    if (m_timers.empty())
        return -1;
    double wait = m_timers.begin()->first.first - Clock::current().now();
    return wait > 0 ? wait : 0;
}

void RunLoop::setWakeUpHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_wakeUp = std::move(handler);
}

bool RunLoop::hasPendingTasks() const
{
    std::lock_guard lock(m_mutex);
    return !m_tasks.empty();
}

void RunLoop::hold()
{
    ++m_holds;
}

void RunLoop::release()
{
    if (m_holds <= 0 || --m_holds > 0)
        return;
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(m_mutex);
        wakeUp = m_wakeUp;
    }
    if (wakeUp)
        wakeUp();
}

void RunLoop::reset()
{
    std::lock_guard lock(m_mutex);
    m_tasks.clear();
    m_timers.clear();
    m_timerKeys.clear();
    m_quit = false;
}

} // namespace qx
