/*
 * Keeps the session's category, active flag and activation count in one process-wide object, each
 * access under its mutex. The output route is not stored but worked out from the category when
 * asked for, so the two cannot disagree.
 */
#include "platform/media/AudioSession.h"

namespace qx {

AudioSession& AudioSession::sharedInstance()
{
    static AudioSession session;
    return session;
}

AudioSession::Category AudioSession::category() const
{
    std::lock_guard lock(m_mutex);
    return m_category;
}

bool AudioSession::setCategory(Category category, std::string*)
{
    std::lock_guard lock(m_mutex);
    m_category = category;
    return true;
}

bool AudioSession::isActive() const
{
    std::lock_guard lock(m_mutex);
    return m_active;
}

bool AudioSession::setActive(bool active, std::string*)
{
    std::lock_guard lock(m_mutex);
    m_active = active;
    // Activating an active session counts too, and deactivating takes nothing off: on, on, off
    // gives 2.
    if (active)
        ++m_activations;
    return true;
}

int AudioSession::activationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_activations;
}

AudioSession::OutputRoute AudioSession::currentOutputRoute() const
{
    std::lock_guard lock(m_mutex);
    return m_category == Category::PlayAndRecord ? OutputRoute::Receiver : OutputRoute::Speaker;
}

void AudioSession::reset()
{
    std::lock_guard lock(m_mutex);
    m_category = Category::SoloAmbient;
    m_active = false;
    m_activations = 0;
}

} // namespace qx
