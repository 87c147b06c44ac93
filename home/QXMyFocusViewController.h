#pragma once

#include "platform/base/NotificationCenter.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QXPositionFocusModel;

// The things the user's position follows, root of the second tab, ten a page. A tap opens the
// thing's screen; a swipe offers "取消关注". The list reloads from its start whenever something it
// shows may have changed.
class QXMyFocusViewController : public qx::ViewController {
public:
    static constexpr const char* reuseIdentifier = "focusCell";
    static constexpr int pageSize = 10;

    QXMyFocusViewController();
    ~QXMyFocusViewController() override;

    std::string className() const override { return "QXMyFocusViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void freshPositionFocusData();
    void getPositionFocus();
    static std::vector<std::shared_ptr<QXPositionFocusModel>> getFocusListData(const qx::Value& rows);
    void reloadTableView();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;
    qx::TableViewCellEditingStyle tableViewEditingStyleForRow(qx::TableView&, const qx::IndexPath&) override;
    bool tableViewCanEditRow(qx::TableView&, const qx::IndexPath&) override { return true; }
    bool implementsCommitEditingStyle() const override { return true; }
    void tableViewCommitEditingStyle(qx::TableView&, qx::TableViewCellEditingStyle, const qx::IndexPath&) override;
    std::string tableViewTitleForDeleteConfirmationButton(qx::TableView&, const qx::IndexPath&) override;

    const std::vector<std::shared_ptr<QXPositionFocusModel>>& focusItems() const { return m_focusItems; }
    bool getPositionFocusDone() const { return m_getPositionFocusDone; }
    int64_t positionFocusCont() const { return m_positionFocusCont; }

private:
    void openFollowed(const QXPositionFocusModel&);

    std::vector<std::shared_ptr<QXPositionFocusModel>> m_focusItems;
    bool m_getPositionFocusDone { false };
    // Whether a first page of the followed items has arrived: only then can the list be empty.
    bool m_focusListArrived { false };
    int64_t m_positionFocusCont { 0 };
    std::vector<qx::Subscription> m_observers;
};
