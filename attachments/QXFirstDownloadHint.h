#pragma once

#include <functional>

// The hint before the first download a user starts from an attachment screen: "温馨提示" with where
// to watch the downloads. The per-user key "isFirstUseDownloader" is written at once, so the hint
// shows once per user.
class QXFirstDownloadHint {
public:
    static constexpr const char* configurationKey = "isFirstUseDownloader";
    static constexpr const char* title = "温馨提示";
    static constexpr const char* message = "这是您第一次使用下载功能，您可以通过点击[下载管理]查看下载进度";
    static constexpr const char* button = "我知道了";

    QXFirstDownloadHint() = delete;

    // Whether the user has seen the hint.
    static bool hasShown();
    // Runs the download at once when the hint has been shown before; otherwise runs beforeHint,
    // shows the hint, writes the key, and runs the download when the hint is answered.
    static void runDownload(std::function<void()> download, std::function<void()> beforeHint = nullptr);
};
