#pragma once

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {
class Button;
class ImageView;
class Label;
class View;
}
class QXWFListCellModel;

// The first page, root of the first tab: a head picture drawn at random from a numbered set, four
// entrances (reminders, news, workflows the user started, workflows the user handled) with the
// unread counts and new-comment marks, and the user's workflow to-do list, 15 rows a page. The two
// unread counts make the tab's badge. It shows a three-picture guide once per installation and
// refreshes on a pull and on notifications of the workflow, comment and personal pages.
class QXMyJobsViewController : public qx::ViewController {
public:
    static constexpr const char* todoListCellIdentifier = "todoListCell";
    static constexpr int todoPageSize = 15;
    static constexpr const char* headImageCountParameter = "FirstPageHeadImageCount";
    static constexpr const char* headImageFolder = "PublicTempFiles";
    static constexpr const char* guideShownKey = "HaveShowFirstPageGuide";

    QXMyJobsViewController();
    ~QXMyJobsViewController() override;

    std::string className() const override { return "QXMyJobsViewController"; }

    // Where head pictures are fetched from: the object-storage endpoint, to which the picture's path
    // "images/logion/logionNN.jpg" is appended. Development runs point it at their own server.
    static std::string headImageBaseUrl();
    static void setHeadImageBaseUrl(std::string);
    // The picture number for a random number and the count parameter, or none when the count gives
    // no pictures (missing, zero, negative or not a number).
    static std::optional<int64_t> headImageNumber(uint32_t random, const qx::Value& count);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void createUI();
    void showHeadImage();
    void reloadTableView();
    void endRefreshing();
    void refreshPushObject();
    void refreshTodoList(const qx::Notification&);
    void addRefeshHeader();
    void addRefreshFooter();
    void showPage(qx::Button&);
    void showReminder();
    void showArticle();
    void getMyMessageCount();
    void getToDoList();
    void getCommentStatus();
    void updateMessageStatus();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForHeaderInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::View> tableViewViewForHeaderInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

    std::shared_ptr<qx::ImageView> guidePage() const { return m_guidePage; }
    std::shared_ptr<qx::ImageView> headBackImageView();
    std::shared_ptr<qx::Label> remindNumLabel();
    std::shared_ptr<qx::Label> articleNumLabel();
    std::shared_ptr<qx::View> iStartNewMsgMark();
    std::shared_ptr<qx::View> iHandledNewMsgMark();
    const std::vector<std::shared_ptr<QXWFListCellModel>>& todoRows() const { return m_todoRows; }
    int64_t pushNum() const { return m_pushNum; }
    bool getToDoListDone() const { return m_getToDoListDone; }
    bool getMessageCountDone() const { return m_getMessageCountDone; }
    int64_t currentTodoCount() const { return m_currentTodoCount; }
    int64_t totalTodoCount() const { return m_totalTodoCount; }
    const std::vector<std::shared_ptr<qx::Button>>& entranceButtons() const { return m_entranceButtons; }

private:
    void showCount(const std::shared_ptr<qx::Label>&, int64_t count);
    void openFromEntrance(const std::shared_ptr<qx::Label>& countLabel, std::shared_ptr<qx::ViewController> page);
    void showHeadImageData(const std::string& bytes);

    std::shared_ptr<qx::ImageView> m_guidePage;
    std::shared_ptr<qx::ImageView> m_headBackImageView;
    std::shared_ptr<qx::Label> m_remindNumLabel;
    std::shared_ptr<qx::Label> m_articleNumLabel;
    std::shared_ptr<qx::View> m_iStartNewMsgMark;
    std::shared_ptr<qx::View> m_iHandledNewMsgMark;
    std::map<std::string, std::shared_ptr<QXWFListCellModel>> m_todoListDic;
    std::vector<std::shared_ptr<QXWFListCellModel>> m_todoRows;
    int64_t m_pushNum { 0 };
    bool m_getToDoListDone { false };
    // Whether a first page of the to-do list has arrived: only then can the list be empty.
    bool m_todoListArrived { false };
    bool m_getMessageCountDone { false };
    int64_t m_currentTodoCount { 0 };
    int64_t m_totalTodoCount { 0 };
    std::shared_ptr<qx::View> m_tableHeader;
    std::vector<std::shared_ptr<qx::Button>> m_entranceButtons;
    std::vector<qx::Subscription> m_observers;
};
