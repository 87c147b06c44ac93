/*
 * Holds back work that belongs to a build until the build is published, then runs it in the order
 * it was held. A Scope makes a build current for its thread, holding() returns it while it is
 * unpublished, and hold, holdOnce and holdTimer queue tasks that publish() runs on its caller's
 * thread. Once m_released is set, the same calls run their task at once.
 */
#include "platform/runtime/BackgroundBuild.h"

namespace qx {

namespace {

thread_local BackgroundBuild* t_build = nullptr;
std::atomic<size_t> s_unpublished { 0 };

// Builds that hold timers, so that RunLoop::cancel reaches a timer not yet scheduled.
std::mutex s_registryMutex;
std::set<BackgroundBuild*>& buildsWithTimers()
{
    static auto* builds = new std::set<BackgroundBuild*>;
    return *builds;
}

} // namespace

BackgroundBuild::BackgroundBuild()
    : m_published(std::make_shared<std::atomic<bool>>(false))
{
    ++s_unpublished;
}

BackgroundBuild::~BackgroundBuild()
{
    // A build dropped without publish() is still in the count; its held tasks are destroyed
    // without running.
    if (!m_published->load())
        --s_unpublished;
    std::lock_guard lock(s_registryMutex);
    buildsWithTimers().erase(this);
}

BackgroundBuild::Scope::Scope(const std::shared_ptr<BackgroundBuild>& build)
    : m_previous(t_build)
{
    t_build = build.get();
}

BackgroundBuild::Scope::~Scope()
{
    // Restoring the previous build instead of null lets scopes nest.
    t_build = m_previous;
}

BackgroundBuild::Suspension::Suspension()
    : m_previous(t_build)
{
    t_build = nullptr;
}

BackgroundBuild::Suspension::~Suspension()
{
    t_build = m_previous;
}

BackgroundBuild* BackgroundBuild::holding()
{
    return t_build && !t_build->isPublished() ? t_build : nullptr;
}

BackgroundBuild::Gate BackgroundBuild::currentGate()
{
    auto* build = holding();
    return build ? build->m_published : nullptr;
}

// A thread may find the build unpublished and hold its work just as the main thread publishes it:
// work that comes after the publication has taken what was held starts at once, so none is lost.
void BackgroundBuild::hold(Task release)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_released) {
            m_held.push_back(std::move(release));
            return;
        }
    }
    release();
}

void BackgroundBuild::holdOnce(const std::string& key, Task release)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_released) {
            // The first task held under a key is kept; later ones with that key are dropped.
            if (m_heldKeys.insert(key).second)
                m_held.push_back(std::move(release));
            return;
        }
    }
    release();
}

void BackgroundBuild::holdTimer(RunLoop::TimerId id, Task release)
{
    {
        // This lock ends before m_mutex is taken. Code that needs both must take the registry's
        // first, as cancelHeldTimer does, or the two could deadlock.
        std::lock_guard lock(s_registryMutex);
        buildsWithTimers().insert(this);
    }
    {
        std::lock_guard lock(m_mutex);
        if (!m_released) {
            m_heldTimers.insert(id);
            m_held.push_back([this, id, release = std::move(release)] {
                {
                    std::lock_guard lock(m_mutex);
                    // A cancelled timer's task stays in m_held and still counts in heldCount();
                    // the missing id makes it do nothing here.
                    if (!m_heldTimers.erase(id))
                        return;
                }
                release();
            });
            return;
        }
    }
    release();
}

bool BackgroundBuild::cancelHeldTimer(RunLoop::TimerId id)
{
    std::lock_guard registry(s_registryMutex);
    for (auto* build : buildsWithTimers()) {
        std::lock_guard lock(build->m_mutex);
        if (build->m_heldTimers.erase(id))
            return true;
    }
    return false;
}

size_t BackgroundBuild::heldCount() const
{
    std::lock_guard lock(m_mutex);
    return m_held.size();
}

size_t BackgroundBuild::unpublishedCount()
{
    return s_unpublished.load();
}

void BackgroundBuild::publish()
{
    // Only the first call goes on, so the count drops once.
    if (m_published->exchange(true))
        return;
    --s_unpublished;
    std::vector<Task> held;
    {
        // Taking the tasks and setting m_released under one lock leaves no gap in which a task
        // could be queued and never run. The tasks run after the unlock, since a timer's task
        // locks m_mutex itself.
        std::lock_guard lock(m_mutex);
        held.swap(m_held);
        m_heldKeys.clear();
        m_released = true;
    }
    for (auto& release : held)
        release();
    std::lock_guard lock(s_registryMutex);
    buildsWithTimers().erase(this);
}

} // namespace qx
