#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What the download queue shows the user: the one-line notice over the status bar and its two-way
// questions. QXDownloadQueueNoticesOnScreen.cpp, the only file that defines these, puts them on the
// window; a program without a window (the download tool) defines them itself, so that the linker
// takes none of the view toolkit into it.
class QXDownloadQueueNotices {
public:
    QXDownloadQueueNotices() = delete;

    // A notice replaces the one shown; with a duration it hides itself after that many seconds.
    static void showStatus(const std::string& text, std::optional<double> dismissAfterSeconds = std::nullopt,
        bool showsActivityIndicator = false);
    static void dismissStatus();
    // The notice shown now; none while none is shown.
    static std::optional<std::string> statusText();

    // A question with a cancel button (index 0) and one other (index 1); the block gets the button.
    static void ask(const std::string& title, const std::string& message, const std::string& cancelTitle,
        const std::string& otherTitle, std::function<void(int64_t index)> clicked);
};
