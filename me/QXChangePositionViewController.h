#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

class QXFileModel;

// The positions of the logged-on user (the screen's shared list, set by its opener), one of which
// the user switches to. A switch the server accepts renames the session user's unit and position,
// so the downloads follow the new position's folder, tells the other screens and shows the first tab.
class QXChangePositionViewController : public qx::ViewController {
public:
    static constexpr const char* switchingTitle = "正在进行岗位切换";
    static constexpr const char* switchedTitle = "岗位切换完成";
    static constexpr double switchedNoticeDelay = 0.3;

    QXChangePositionViewController();
    ~QXChangePositionViewController() override;

    std::string className() const override { return "QXChangePositionViewController"; }

    // The unit and the position of a "PositionName": the text before the first "-" and the text
    // between it and the next. A name without "-" is the position's name alone, with no unit (the
    // switch then keeps the unit the user works in).
    static std::pair<std::string, std::string> unitAndPosition(const std::string& positionName);

    void viewDidLoad() override;
    void changePosition();
    const qx::Value& positionDic() const { return m_positionDic; }

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    void positionChanged();
    void positionRefused(const qx::Value& message);

    qx::Value m_positionDic;
    // The downloads that ran before the switch paused them, to run again when the switch fails.
    std::vector<std::shared_ptr<QXFileModel>> m_pausedDownloads;
};
