#pragma once

#include "platform/web/WebEngine.h"
#include "platform/web/WebError.h"
#include "platform/web/WebNavigationType.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

// An engine that shows nothing and runs no script: it records every load and every script, answers
// scripts from a table the test fills, and lets the test play the page's part (navigations, the end
// of a load, a failure). Unit tests of screens assert the exact scripts a screen sends through it.
class RecordingWebEngine final : public WebEngine {
public:
    enum class LoadKind {
        Data,
        URL,
        Reload,
    };

    struct Load {
        LoadKind kind;
        std::vector<uint8_t> data;
        std::string mimeType;
        std::string textEncodingName;
        // The base address of a data load, the address of a URL load.
        std::string url;

        std::string text() const { return std::string(data.begin(), data.end()); }
    };

    RecordingWebEngine();
    ~RecordingWebEngine() override;

    // The engine made last in this process, while it lives: how a test reaches the engine of a web
    // view that a screen created.
    static RecordingWebEngine* lastCreated();

    void loadData(const std::vector<uint8_t>&, const std::string& mimeType, const std::string& textEncodingName,
        const std::string& baseURL) override;
    void loadURL(const std::string& url) override;
    void stopLoading() override;
    void reload() override;
    bool isLoading() const override { return m_loading; }
    std::string currentURL() const override { return m_currentURL; }
    std::string evaluateScript(std::string_view script) override;
    void setViewSize(double width, double height, double) override { m_viewSize = { width, height }; }

    const std::vector<Load>& loads() const { return m_loads; }
    const std::vector<std::string>& scripts() const { return m_scripts; }
    void clearRecords();
    // The size in points the page is laid out at, as the web view last gave it.
    std::pair<double, double> viewSize() const { return m_viewSize; }

    // Answers. An exact script wins over a prefix; among prefixes the longest wins; the handler is
    // asked last; anything else is answered with the empty text.
    void setAnswer(std::string script, std::string answer);
    void setAnswerForPrefix(std::string prefix, std::string answer);
    void setAnswerHandler(std::function<std::optional<std::string>(const std::string& script)>);

    // Playing the page. navigate() asks the client as a real navigation would and answers whether it
    // may go ahead; an allowed navigation becomes the page on show. startLoad(), finishLoad() and
    // failLoad() report the stages of the current load.
    bool navigate(const std::string& url, WebNavigationType = WebNavigationType::LinkClicked);
    void startLoad();
    void finishLoad();
    void failLoad(const WebError& = WebError("WebKitNetworkError", -1, "The page could not be loaded."));

    // When on, every load plays itself out on the main run loop, as a real page would: the navigation
    // is asked for, then the start and the end of the load are reported (a refused navigation stops
    // there). Off by default, so a test can look at a screen while its page is still loading.
    void setCompletesLoadsAutomatically(bool value) { m_completesAutomatically = value; }
    bool completesLoadsAutomatically() const { return m_completesAutomatically; }

private:
    void beginLoad(const std::string& url);
    void playLoad(const std::string& url);

    // Cleared when the engine goes: a client may drop its web view, and this engine with it, from any
    // callback, so nothing touches the engine after a callback without looking here first.
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };

    std::vector<Load> m_loads;
    std::vector<std::string> m_scripts;
    std::map<std::string, std::string, std::less<>> m_answers;
    std::map<std::string, std::string, std::less<>> m_prefixAnswers;
    std::function<std::optional<std::string>(const std::string&)> m_answerHandler;
    std::string m_currentURL;
    std::pair<double, double> m_viewSize;
    bool m_loading { false };
    bool m_completesAutomatically { false };
};

} // namespace qx
