/*
 * Records loads and scripts instead of performing them. Loads and reloads pass through beginLoad,
 * which either leaves the stages to the caller or posts playLoad to the main run loop. playLoad
 * then runs navigate, startLoad and finishLoad in that order, and each may call the client.
 * Scripts are answered from the tables and the handler that the setters fill.
 */
#include "platform/web/RecordingWebEngine.h"

#include "platform/web/WebEngineClient.h"
#include "platform/web/WebRequest.h"

#include "platform/runtime/RunLoop.h"

namespace qx {

static RecordingWebEngine* s_lastCreated = nullptr;

RecordingWebEngine::RecordingWebEngine()
{
    s_lastCreated = this;
}

RecordingWebEngine::~RecordingWebEngine()
{
    // A newer engine may have taken the pointer, and the end of an older one must not clear it.
    if (s_lastCreated == this)
        s_lastCreated = nullptr;
}

RecordingWebEngine* RecordingWebEngine::lastCreated()
{
    return s_lastCreated;
}

void RecordingWebEngine::loadData(const std::vector<uint8_t>& data, const std::string& mimeType,
    const std::string& textEncodingName, const std::string& baseURL)
{
    m_loads.push_back({ LoadKind::Data, data, mimeType, textEncodingName, baseURL });
    beginLoad(baseURL.empty() ? std::string("about:blank") : baseURL);
}

void RecordingWebEngine::loadURL(const std::string& url)
{
    m_loads.push_back({ LoadKind::URL, {}, {}, {}, url });
    beginLoad(url);
}

void RecordingWebEngine::reload()
{
    m_loads.push_back({ LoadKind::Reload, {}, {}, {}, m_currentURL });
    beginLoad(m_currentURL);
}

void RecordingWebEngine::stopLoading()
{
    m_loading = false;
}

void RecordingWebEngine::beginLoad(const std::string& url)
{
    m_loading = true;
    if (!m_completesAutomatically) {
        // The address changes at once here, without asking the client; on the automatic path it
        // waits until navigate is allowed.
        m_currentURL = url;
        return;
    }
    // The engine may be gone when the posted task runs, so the task checks this before it touches
    // the engine.
    std::weak_ptr<bool> alive = m_alive;
    RunLoop::main().post([this, alive, url] {
        if (!alive.expired())
            playLoad(url);
    });
}

void RecordingWebEngine::playLoad(const std::string& url)
{
    std::weak_ptr<bool> alive = m_alive;
    if (!navigate(url, WebNavigationType::Other)) {
        if (!alive.expired())
            m_loading = false;
        return;
    }
    if (alive.expired())
        return;
    startLoad();
    if (alive.expired())
        return;
    finishLoad();
}

std::string RecordingWebEngine::evaluateScript(std::string_view script)
{
    m_scripts.emplace_back(script);
    if (auto exact = m_answers.find(script); exact != m_answers.end())
        return exact->second;
    const std::string* best = nullptr;
    size_t bestLength = 0;
    for (auto& [prefix, answer] : m_prefixAnswers) {
        // With prefixes "a" and "ab", the script "abc" matches both, and length 2 beats 1. The
        // test for no best yet lets an empty prefix match, since its length 0 is not above the
        // initial 0.
        if (script.starts_with(prefix) && (!best || prefix.size() > bestLength)) {
            best = &answer;
            bestLength = prefix.size();
        }
    }
    if (best)
        return *best;
    if (m_answerHandler) {
        if (auto answer = m_answerHandler(std::string(script)))
            return *answer;
    }
    return {};
}

void RecordingWebEngine::clearRecords()
{
    m_loads.clear();
    m_scripts.clear();
}

void RecordingWebEngine::setAnswer(std::string script, std::string answer)
{
    m_answers[std::move(script)] = std::move(answer);
}

void RecordingWebEngine::setAnswerForPrefix(std::string prefix, std::string answer)
{
    m_prefixAnswers[std::move(prefix)] = std::move(answer);
}

void RecordingWebEngine::setAnswerHandler(std::function<std::optional<std::string>(const std::string&)> handler)
{
    m_answerHandler = std::move(handler);
}

bool RecordingWebEngine::navigate(const std::string& url, WebNavigationType type)
{
    std::weak_ptr<bool> alive = m_alive;
    auto* client = this->client();
    if (client && !client->engineShouldStartLoad(WebRequest(url), type))
        return false;
    // The client may have destroyed the engine while answering. The result is still true then, so
    // playLoad checks again before startLoad.
    if (!alive.expired())
        m_currentURL = url;
    return true;
}

void RecordingWebEngine::startLoad()
{
    m_loading = true;
    if (auto* client = this->client())
        client->engineDidStartLoad();
}

void RecordingWebEngine::finishLoad()
{
    // Cleared before the callback, so a client that asks isLoading there gets false and no member
    // is touched afterwards.
    m_loading = false;
    if (auto* client = this->client())
        client->engineDidFinishLoad();
}

void RecordingWebEngine::failLoad(const WebError& error)
{
    m_loading = false;
    if (auto* client = this->client())
        client->engineDidFailLoad(error);
}

} // namespace qx
