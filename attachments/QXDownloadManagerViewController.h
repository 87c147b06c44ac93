#pragma once

#include "attachments/QXFileDownloadingTableViewCellDelegate.h"
#include "attachments/QXFileFinishedDownTableViewCellDelegate.h"
#include "attachments/QXFilesDownloadDelegate.h"
#include "attachments/QXFinishedActionTableViewCellDelegate.h"
#include "foundation/QXHeadScrollViewDataSource.h"
#include "foundation/QXHeadScrollViewDelegate.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {
class Button;
class Label;
class TableView;
}
class QXFileModel;
class QXFilesDownloadManage;
class QXHeadScrollView;

// The download manager: the queued downloads ("下载中") and the finished files grouped by the form
// instance or article they belong to ("已完成") on two tabs, the disk space and the download speed
// in a bar below, and a menu per tab to start, pause or delete all, or delete finished files in a
// batch. A finished file opens in the attachment viewer (documents) or the file preview, and its
// action row opens it elsewhere, shows where it comes from or deletes it.
//
// It owns no data: it reads the queue's lists and is the queue's delegate while it is on screen.
// While a finished file's action row is open, a null marker entry stands after the file in its
// group of the queue's finished list; the queue passes over it.
class QXDownloadManagerViewController : public qx::ViewController,
                                        public QXFilesDownloadDelegate,
                                        public QXHeadScrollViewDataSource,
                                        public QXHeadScrollViewDelegate,
                                        public QXFileDownloadingTableViewCellDelegate,
                                        public QXFileFinishedDownTableViewCellDelegate,
                                        public QXFinishedActionTableViewCellDelegate {
public:
    enum Tab : int64_t {
        TabDownloading = 0,
        TabFinished = 1,
    };
    static constexpr double batchBarSeconds = 0.4;
    static constexpr const char* sourceNotAvailableText = "暂时无法查看该文件的来源";

    QXDownloadManagerViewController();
    ~QXDownloadManagerViewController() override;

    std::string className() const override { return "QXDownloadManagerViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // What the queue tells the screen.
    void updateCellProgress(const qx::HTTPRequest::Pointer&) override;
    void finishedDownload() override;

    // The tab strip.
    int64_t numberOfTabsForHeadScrollView(QXHeadScrollView&) override { return 2; }
    std::shared_ptr<qx::View> headScrollViewHeadCellViewForHeadAtIndex(QXHeadScrollView&, int64_t index) override;
    std::shared_ptr<qx::View> headScrollViewContentCellViewForContentAtIndex(QXHeadScrollView&, int64_t index) override;
    std::optional<double> headHeightForHeadScrollView(QXHeadScrollView&) override { return 44; }
    std::optional<double> headScrollViewWidthForHeadCellAtIndex(QXHeadScrollView&, int64_t) override;
    void headScrollView(QXHeadScrollView&, int64_t didSeletTabAtIndex) override;
    void headScrollViewScrolling(QXHeadScrollView&) override;

    // The tables.
    long numberOfSectionsInTableView(qx::TableView&) override;
    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::optional<double> tableViewHeightForHeaderInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::View> tableViewViewForHeaderInSection(qx::TableView&, long section) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidDeselectRow(qx::TableView&, const qx::IndexPath&) override;

    // The rows.
    void downloadingCellCancelRequest(QXFileDownloadingTableViewCell&) override;
    void finishedCellShowActionButtonWithFileModel(QXFileFinishedDownTableViewCell&, const std::shared_ptr<QXFileModel>&) override;
    void actionCellClickedButtonWithFileModel(QXFinishedActionTableViewCell&, qx::Button&, const std::shared_ptr<QXFileModel>&) override;

    void refreshDiskInfo();
    void removeActionCell();
    void showMoreActionMenu(qx::Button&);
    void deleteAllDownloading();
    void startAll();
    void stopAll();
    void batchDelete();
    void deleteAllFinished();
    void onDeleteButtonClicked();
    void onCancelButtonClicked();
    void tableViewBeginEditing(qx::TableView&);
    void tableViewEndEditing(qx::TableView&);
    void openDocumentWithFileModel(const std::shared_ptr<QXFileModel>&);
    void openForm();
    void loadArticle();
    void openWithOtherInstalledApp();
    // The finished file's path in the current user's position folder.
    static std::string finishedFilePath(const QXFileModel&);

    const std::vector<qx::PopupMenuItem>& downloadingMenuItem() const { return m_downloadingMenuItem; }
    const std::vector<qx::PopupMenuItem>& finishedMenuItem() const { return m_finishedMenuItem; }
    const std::vector<qx::PopupMenuItem>* menuItems() const { return m_menuItems; }
    const std::vector<std::shared_ptr<QXFileModel>>& selectedListModelArray() const { return m_selectedListModelArray; }
    const std::shared_ptr<QXFileModel>& selectedFile() const { return m_selectedFile; }
    const std::shared_ptr<QXHeadScrollView>& headScrollView() const { return m_headScrollView; }
    const std::shared_ptr<qx::TableView>& downloadingTableView() const { return m_downloadingTableView; }
    const std::shared_ptr<qx::TableView>& finishedTableView() const { return m_finishedTableView; }
    const std::shared_ptr<qx::Label>& bandLabel() const { return m_bandLabel; }
    const std::shared_ptr<qx::Label>& diskSpaceInfoLabel() const { return m_diskSpaceInfoLabel; }
    const std::shared_ptr<qx::View>& diskProgressView() const { return m_diskProgressView; }
    const std::shared_ptr<qx::View>& deleteContentView() const { return m_deleteContentView; }
    const std::shared_ptr<qx::Button>& deleteButton() const { return m_deleteButton; }
    const std::shared_ptr<qx::Button>& moreButton() const { return m_moreButton; }

private:
    void createUI();
    std::shared_ptr<QXDownloadManagerViewController> self();
    std::shared_ptr<QXFilesDownloadManage> queue() const;
    // The record a row of "已完成" shows; null for an action row or a row outside the list.
    std::shared_ptr<QXFileModel> finishedRecordAt(const qx::IndexPath&) const;
    bool isActionRow(const qx::IndexPath&) const;
    void updateDeleteButtonTitle();
    void askThenRun(const std::string& message, std::function<void()> onConfirm);
    void sourceNotAvailable();

    std::vector<qx::PopupMenuItem> m_downloadingMenuItem;
    std::vector<qx::PopupMenuItem> m_finishedMenuItem;
    const std::vector<qx::PopupMenuItem>* m_menuItems { nullptr };
    std::vector<std::shared_ptr<QXFileModel>> m_selectedListModelArray;
    std::shared_ptr<QXFileModel> m_selectedFile;
    std::shared_ptr<QXHeadScrollView> m_headScrollView;
    std::shared_ptr<qx::TableView> m_downloadingTableView;
    std::shared_ptr<qx::TableView> m_finishedTableView;
    std::shared_ptr<qx::Label> m_bandLabel;
    std::shared_ptr<qx::Label> m_diskSpaceInfoLabel;
    std::shared_ptr<qx::View> m_diskProgressView;
    std::shared_ptr<qx::View> m_deleteContentView;
    std::shared_ptr<qx::Button> m_deleteButton;
    std::shared_ptr<qx::Button> m_moreButton;
};
