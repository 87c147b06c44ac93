/*
 * Declares a table screen whose methods load, mark and clear reminders and whose table overrides
 * answer for rows, heights and cells. A list of shared row models, a count and a flag form its
 * state, which other code can read through const accessors but not assign.
 */
#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class Button;
}
class QXRemindCellDataModel;

// The user's personal reminders, 15 a page, numbered, unread ones marked. Each first-page load
// tells the server the reminders have been read; the bar's button clears them all after a
// confirmation.
class QXRemindViewController : public qx::ViewController {
public:
    static constexpr const char* reuseIdentifier = "reuseId";
    static constexpr int pageSize = 15;

    QXRemindViewController();
    ~QXRemindViewController() override;

    std::string className() const override { return "QXRemindViewController"; }

    void viewDidLoad() override;
    void clearMessageButtonClicked(qx::Button&);
    void getAllMyMessage();
    void updateMessageStatus();
    void clearAllMessage();
    // Static, so it sees only the data passed in and cannot touch m_reminders; the caller has to
    // store the list it returns.
    static std::vector<std::shared_ptr<QXRemindCellDataModel>> packageModelWithData(const qx::Value& data);
    void createUI();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;

    // Hands out the member itself, not a copy, so a caller that keeps the rows across a reload
    // must copy the vector.
    const std::vector<std::shared_ptr<QXRemindCellDataModel>>& reminders() const { return m_reminders; }
    int64_t messageCount() const { return m_messageCount; }
    bool loadDataDone() const { return m_loadDataDone; }

private:
    void endLoading();

    std::vector<std::shared_ptr<QXRemindCellDataModel>> m_reminders;
    int64_t m_messageCount { 0 };
    bool m_loadDataDone { false };
};
