/*
 * Each recorder hooks into shared state when constructed and unhooks when destroyed, so a test
 * keeps it in scope around the code it watches.
 */
#pragma once

// Counting of "ReloadTableView" posts and of the alerts the form model shows, for the model tests.

#include "net/QXServerNotices.h"
#include "platform/base/NotificationCenter.h"

#include <ostream>
#include <string>
#include <vector>

// The observer captures this, so a copy would not count, and its destructor would remove the
// original's observer.
class ReloadCounter {
public:
    ReloadCounter()
    {
        m_token = qx::NotificationCenter::defaultCenter().addObserver("ReloadTableView", [this](const qx::Notification&) { ++count; });
    }
    ~ReloadCounter() { qx::NotificationCenter::defaultCenter().removeObserver(m_token); }

    int count { 0 };

private:
    uint64_t m_token { 0 };
};

class AlertRecorder {
public:
    AlertRecorder()
    {
        QXServerNotices::Presenter presenter;
        presenter.alert = [this](const std::string& title, const std::string& details) {
            // Title "A" with details "b" is stored as "A|b".
            alerts.push_back(details.empty() ? title : title + "|" + details);
        };
        presenter.hudComplete = [](const std::string&) { };
        presenter.hudDismiss = [] { };
        // The answer callback is never called, so code that asks gets no reply.
        presenter.ask = [](const std::string&, const std::string&, const std::string&, const std::string&, std::function<void(int64_t)>) { };
        QXServerNotices::setPresenter(presenter);
    }
    // Installs an empty presenter, not the one set before.
    ~AlertRecorder() { QXServerNotices::setPresenter({}); }

    std::vector<std::string> alerts;
};

namespace qx {
// Declared in the value's own namespace, where googletest finds it by argument-dependent lookup.
inline void PrintTo(const Value& value, std::ostream* out) { *out << value.toJSON(); }
}
