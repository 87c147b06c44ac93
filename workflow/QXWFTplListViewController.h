#pragma once

#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QXMenuCellModel;

// The workflow templates of the instances the user started ("true") or handled (anything else),
// each with a red mark when the server has new messages for it. A tap opens the instance list of
// the template, narrowed to the instances the user started or handled. Its opener sets the title
// and `isStart` before showing it.
class QXWFTplListViewController : public qx::ViewController {
public:
    static constexpr const char* reuseIdentifier = "reuseMenuCell";

    QXWFTplListViewController();
    ~QXWFTplListViewController() override;

    std::string className() const override { return "QXWFTplListViewController"; }

    void viewDidLoad() override;

    const qx::Value& isStart() const { return m_isStart; }
    void setIsStart(qx::Value value) { m_isStart = std::move(value); }
    bool loadDone() const { return m_loadDone; }
    const std::vector<std::shared_ptr<QXMenuCellModel>>& rows() const { return m_rows; }

    void getWFTplListData();
    void addRefeshHeader();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    // Ends the progress indicator and the pull-down, whatever the answer.
    void endLoading();

    qx::Value m_isStart;
    bool m_loadDone { false };
    std::vector<std::shared_ptr<QXMenuCellModel>> m_rows;
    qx::Subscription m_commentObserver;
};
