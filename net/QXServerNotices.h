#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What the server layer shows the user: one-button alerts, the checkmark notice, the end of the
// activity HUD and the two-way question. It goes to the HUD and alert facade (QXProgressHUD and
// QXAlertView); a presenter can be installed in its place (tests that count what was shown). While
// a QXServerAlertHold lives, the alerts go to it instead, for its owner to tell once.
class QXServerNotices {
public:
    struct Presenter {
        std::function<void(const std::string& title, const std::string& details)> alert;
        std::function<void(const std::string& title)> hudComplete;
        // The activity HUD; isDim darkens the screen behind it. No title is the null title, which
        // puts no HUD up but takes down the one that was.
        std::function<void(const std::optional<std::string>& title, bool isDim)> hudExecuting;
        std::function<void()> hudDismiss;
        // Buttons are numbered from 0, the cancel button first.
        std::function<void(const std::string& title, const std::string& message, const std::string& cancelTitle,
            const std::string& otherTitle, std::function<void(int64_t index)> clicked)>
            ask;
    };

    QXServerNotices() = delete;

    static void alertWithTitle(const std::string& title, const std::string& details = {});
    static void hudCompleteWithTitle(const std::string& title);
    static void hudExecutingWithTitle(const std::optional<std::string>& title, bool isDim);
    static void hudDismiss();
    static void ask(const std::string& title, const std::string& message, const std::string& cancelTitle,
        const std::string& otherTitle, std::function<void(int64_t index)> clicked);

    // Installs a presenter; one without handlers puts the facade back.
    static void setPresenter(Presenter);

    // The facade: what a notice does while the installed presenter has no handler for it. It is
    // defined alone in QXServerNoticesOnScreen.cpp, so that a program without a window (the
    // command-line tools) can define it itself and the linker then takes none of the screen code.
    static const Presenter& onScreen();
};
