#pragma once

#include <optional>
#include <vector>
#include <string>

namespace qx {

// A one-line notice over the status bar, as the platform's status-bar notice kind shows it. A new
// notice replaces the one shown. A notice with a duration hides itself after that many seconds on
// the current clock; one without stays until the next replaces it or it is dismissed. It may carry
// an activity indicator in its grey style.
//
// The notice is a view on top of the key window when there is one; its text can be read back
// without a window, so that tools and tests see what a user would.
class StatusBarNotice {
public:
    StatusBarNotice() = delete;

    static void showWithStatus(const std::string& text, std::optional<double> dismissAfterSeconds = std::nullopt,
        bool showsActivityIndicator = false);
    static void dismiss();

    // The text shown now; none while no notice is shown.
    static std::optional<std::string> currentText();
    static bool showsActivityIndicator();
    // Every notice shown since the last reset, oldest first (tests and tools).
    static const std::vector<std::string>& history();
    static void resetHistory();
};

} // namespace qx
