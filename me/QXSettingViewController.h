#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace qx {
class Button;
class Control;
}

// The settings of the personal tab: the version notes, the download settings (the manager, the
// number of downloads at once, downloads on mobile data and in the background), the cache size with
// its cleaning, the password change, one page per item of the server's extended information, and
// the log-out button below the table. Every setting lives in the session's per-user settings and is
// written to "Configuration" at once.
//
// The rows are the shared list: sections of row dictionaries ("title", "type", "details", "value",
// "selectorName"), built at the first appearance.
class QXSettingViewController : public qx::ViewController, public qx::ActionSheetDelegate {
public:
    static constexpr int stillDownloadIn3GTag = 101;
    static constexpr int downloadInBackgroundTag = 102;
    static constexpr const char* cleanQuestion = "确定要清空本所有的缓存数据吗？";
    // A cleaning the cache refused, having deleted nothing: no user folder of its own was found.
    static constexpr const char* cleanRefusedTitle = "清理失败";
    static constexpr const char* cleanRefusedMessage = "未找到当前用户的缓存目录，没有删除任何文件";
    static constexpr const char* logOutQuestion = "确定要退出本次登录吗？";

    QXSettingViewController();
    ~QXSettingViewController() override;

    std::string className() const override { return "QXSettingViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void initData();
    void createUI();

    void showVersionMessage();
    void showDownloadManager();
    void onStepperValueChange(qx::Control&);
    void onSwitchValueChange(qx::Control&);
    void showExtendInfo(const qx::Value& index);
    void cleanCache();
    void modifyPassword();
    void logOutButtonClicked();

    const std::shared_ptr<qx::Button>& logOutButton() const { return m_logOutButton; }

    long numberOfSectionsInTableView(qx::TableView&) override;
    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::optional<double> tableViewHeightForHeaderInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::View> tableViewViewForHeaderInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;
    void actionSheetClickedButtonAtIndex(qx::ActionSheet&, long buttonIndex) override;

private:
    qx::Value rowAt(const qx::IndexPath&) const;
    void push(std::shared_ptr<qx::ViewController>);

    std::shared_ptr<qx::Button> m_logOutButton;
};
