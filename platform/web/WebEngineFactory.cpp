/*
 * Makes engines through a replaceable maker, falling back to the recording engine when the maker
 * is empty or returns null.
 */
#include "platform/web/WebEngineFactory.h"

#include "platform/web/RecordingWebEngine.h"

#include <mutex>

namespace qx {

static std::mutex s_mutex;

static WebEngineFactory::Maker& maker()
{
    static WebEngineFactory::Maker* maker = new WebEngineFactory::Maker;
    return *maker;
}

std::unique_ptr<WebEngine> WebEngineFactory::create()
{
    Maker current;
    {
        // Copied under the lock but called outside it, so a maker may itself use the factory
        // without deadlock.
        std::lock_guard lock(s_mutex);
        current = maker();
    }
    if (current) {
        if (auto engine = current())
            return engine;
    }
    return std::make_unique<RecordingWebEngine>();
}

void WebEngineFactory::setMaker(Maker newMaker)
{
    std::lock_guard lock(s_mutex);
    maker() = std::move(newMaker);
}

} // namespace qx
