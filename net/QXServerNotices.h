#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the server layer shows the user: one-button alerts, the checkmark notice, the end of the
// activity HUD and the two-way question. It goes to the HUD and alert facade (QXProgressHUD and
// QXAlertView); a presenter can be installed in its place (tools without a window, and tests that
// count what was shown).
class QXServerNotices {
public:
    struct Presenter {
        std::function<void(const std::string& title, const std::string& details)> alert;
        std::function<void(const std::string& title)> hudComplete;
        std::function<void()> hudDismiss;
        // Buttons are numbered from 0, the cancel button first.
        std::function<void(const std::string& title, const std::string& message, const std::string& cancelTitle,
            const std::string& otherTitle, std::function<void(int64_t index)> clicked)>
            ask;
    };

    QXServerNotices() = delete;

    static void alertWithTitle(const std::string& title, const std::string& details = {});
    static void hudCompleteWithTitle(const std::string& title);
    static void hudDismiss();
    static void ask(const std::string& title, const std::string& message, const std::string& cancelTitle,
        const std::string& otherTitle, std::function<void(int64_t index)> clicked);

    // Installs a presenter; one without handlers puts the facade back.
    static void setPresenter(Presenter);
};
