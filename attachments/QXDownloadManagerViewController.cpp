/*
 * Shows the download queue in two tabs, running and finished, and lets the user pause, resume,
 * open and delete files. The lists belong to the shared queue and the tables read them directly,
 * so a change to a list must be followed by a matching row update or a reload. An open action row
 * is a null entry placed in a finished group, and code that walks the groups has to expect it.
 * Batch deletion collects its records in a separate selection while the finished table is editing.
 * The screen registers for queue reports when it appears and gives them up when it disappears.
 */
#include "attachments/QXDownloadManagerViewController.h"

#include "attachments/QXAttachmentsContentViewController.h"
#include "attachments/QXFileDownloadingTableViewCell.h"
#include "attachments/QXFileFinishedDownTableViewCell.h"
#include "attachments/QXFileModel.h"
#include "attachments/QXFilesDownloadManage.h"
#include "attachments/QXFinishedActionTableViewCell.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXHeadScrollView.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/QXSessionFolders.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/FilePreviewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <algorithm>

using namespace qx;

namespace {

Size managerScreenSize()
{
    return Screen::mainScreen().bounds().size;
}

// Splits 0xRRGGBB into its three bytes: 0x7DB488 gives 125, 180 and 136.
Color hexColor(uint32_t rgb)
{
    return Color::fromRGB255(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

// The number is added only when something is ticked: 3 gives "删除3", and 0 gives the bare word.
std::string countedTitle(size_t count)
{
    return count ? "删除" + std::to_string(count) : std::string("删除");
}

} // namespace

QXDownloadManagerViewController::QXDownloadManagerViewController() = default;
QXDownloadManagerViewController::~QXDownloadManagerViewController() = default;

std::shared_ptr<QXDownloadManagerViewController> QXDownloadManagerViewController::self()
{
    return qx::sharedFrom(this);
}

std::shared_ptr<QXFilesDownloadManage> QXDownloadManagerViewController::queue() const
{
    return QXFilesDownloadManage::sharedFilesDownloadManage();
}

void QXDownloadManagerViewController::viewDidLoad()
{
    setIsNeedTableView(*this, false);
    setAnimationForTabBar(*this, false);
    setForbidNavSlideBack(*this, true);
    ViewController::viewDidLoad();
    // A bar set beforehand is kept. It has to be there before createUI, which puts the close and
    // more buttons on it.
    if (!customNavigationBar(*this))
        setCustomNavigationBar(*this, QXUIFactory::addCustomNavigationBarFormViewController(*this));
    setTitle("下载管理");
    createUI();
    // Comes after createUI, because without the labels made there it returns at once.
    refreshDiskInfo();
}

void QXDownloadManagerViewController::createUI()
{
    Size size = managerScreenSize();
    double width = size.width;
    double height = size.height;
    view()->setBackgroundColor(Color::whiteColor());
    auto weakSelf = qx::weakFrom(this);
    // Wraps one of the screen's own methods as a callback that holds the screen weakly. The screen
    // stores the menu items made with it, so a strong pointer would form a cycle and keep the
    // screen alive.
    auto with = [weakSelf](void (QXDownloadManagerViewController::*step)()) {
        return qx::weakLambda(weakSelf, [step](QXDownloadManagerViewController& screen) {
            (screen.*step)();
        });
    };

    auto bar = customNavigationBar(*this);
    auto close = std::make_shared<Button>(Rect(0, 20, 44, 44), ButtonType::Custom);
    close->setImage(ImageCatalog::named("icon_close_filter"));
    // The bar is about to own this button, so the button's action holds the bar weakly to avoid a
    // cycle.
    std::weak_ptr<QXCustomNavigationBar> weakBar = bar;
    close->addAction(ControlEventTouchUpInside, qx::weakLambda(weakBar, [](QXCustomNavigationBar& bar, Control& sender) {
        bar.backAction(static_cast<Button&>(sender));
    }));
    m_moreButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_more" }, this,
        qx::weakLambda(this, [](QXDownloadManagerViewController& screen, Control& sender) { screen.showMoreActionMenu(static_cast<Button&>(sender)); }));
    if (bar) {
        bar->setLeftButton(close);
        bar->setRightButton(m_moreButton);
    }

    // Both menus are members because headScrollView points `m_menuItems` at one of them and
    // showMoreActionMenu reads through that pointer later; a local list would be gone by then.
    m_downloadingMenuItem = {
        { "删除所有", "icon_menu_delete_all", with(&QXDownloadManagerViewController::deleteAllDownloading) },
        { "开始所有", "icon_menu_start", with(&QXDownloadManagerViewController::startAll) },
        { "暂停所有", "icon_menu_pause", with(&QXDownloadManagerViewController::stopAll) },
    };
    m_finishedMenuItem = {
        { "批量删除", "icon_menu_delete", with(&QXDownloadManagerViewController::batchDelete) },
        { "删除所有", "icon_menu_delete_all", with(&QXDownloadManagerViewController::deleteAllFinished) },
    };

    // The strip begins 64 points down and leaves 20 at the bottom for the disk bar: a screen 568
    // high gives it 484.
    m_headScrollView = std::make_shared<QXHeadScrollView>(Rect(0, 64, width, height - 64 - 20));
    m_headScrollView->setSelectedMarkViewColor(hexColor(0x7DB488));
    m_headScrollView->setHeadBckgroundColor(hexColor(0xEFEFF4));
    m_headScrollView->setDataSource(std::static_pointer_cast<QXHeadScrollViewDataSource>(self()));
    m_headScrollView->setDelegate(std::static_pointer_cast<QXHeadScrollViewDelegate>(self()));
    view()->addSubview(m_headScrollView);

    auto diskBar = std::make_shared<View>(Rect(0, height - 20, width, 20));
    diskBar->setBackgroundColor(hexColor(0x009C63));
    // Starts with no width; refreshDiskInfo widens it to the used share of the disk, so the red
    // grows over the green bar.
    m_diskProgressView = std::make_shared<View>(Rect(0, 0, 0, 20));
    m_diskProgressView->setBackgroundColor(hexColor(0xFF3B30));
    diskBar->addSubview(m_diskProgressView);
    auto smallWhite = [](const Rect& frame) {
        auto label = std::make_shared<Label>(frame);
        label->setBackgroundColor(Color::clearColor());
        label->setFont(Font::systemFontOfSize(11));
        label->setTextColor(Color::whiteColor());
        return label;
    };
    m_diskSpaceInfoLabel = smallWhite(Rect(10, 0, width - 100, 20));
    diskBar->addSubview(m_diskSpaceInfoLabel);
    m_bandLabel = smallWhite(Rect(width - 100, 0, 90, 20));
    m_bandLabel->setTextAlignment(TextAlignment::Right);
    diskBar->addSubview(m_bandLabel);
    view()->addSubview(diskBar);

    // The batch-delete bar waits with no height under the status bar and slides over the tabs.
    m_deleteContentView = std::make_shared<View>(Rect(0, 20, width, 0));
    m_deleteContentView->setBackgroundColor(hexColor(0xEFEFF4));
    // Without clipping, the 44-point buttons would show even while the bar has no height.
    m_deleteContentView->setClipsToBounds(true);
    auto line = [](const Rect& frame) {
        auto view = std::make_shared<View>(frame);
        view->setBackgroundColor(hexColor(0xD9D9D9));
        return view;
    };
    m_deleteContentView->addSubview(line(Rect(0, 0, width, 0.5)));
    auto cancel = std::make_shared<Button>(Rect(0, 0, width / 2, 44));
    cancel->setBackgroundColor(Color::clearColor());
    cancel->setTitle("取消");
    cancel->titleLabel()->setFont(Font::systemFontOfSize(16));
    cancel->setTitleColor(QXColorMaker::gray171717WithAlpha(1));
    cancel->addAction(ControlEventTouchUpInside, [run = with(&QXDownloadManagerViewController::onCancelButtonClicked)](Control&) { run(); });
    m_deleteContentView->addSubview(cancel);
    m_deleteContentView->addSubview(line(Rect(width / 2, 0, 0.5, 44)));
    m_deleteButton = std::make_shared<Button>(Rect(width / 2, 0, width / 2 + 1, 44));
    m_deleteButton->setBackgroundColor(Color::clearColor());
    m_deleteButton->setTitle("删除");
    m_deleteButton->titleLabel()->setFont(Font::systemFontOfSize(16));
    m_deleteButton->setTitleColor(hexColor(0xFF3B30));
    m_deleteButton->addAction(ControlEventTouchUpInside, [run = with(&QXDownloadManagerViewController::onDeleteButtonClicked)](Control&) { run(); });
    m_deleteContentView->addSubview(m_deleteButton);
    // Added after the strip, so that it lies above the tabs when it slides down.
    view()->addSubview(m_deleteContentView);
}

void QXDownloadManagerViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Registering at each appearance, rather than once on loading, wins the reports back after
    // another screen has taken them or this one has given them up.
    if (auto downloads = queue())
        downloads->setDownloadDelegate(std::static_pointer_cast<QXFilesDownloadDelegate>(self()));
}

void QXDownloadManagerViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // The queue and its lists outlive this screen, so the null entry of an open action row is
    // taken out before leaving.
    removeActionCell();
    qx::PopupMenu::dismissMenu();
    // Gives up the reports only while they still come here: if another screen has already
    // registered, its registration stays.
    if (auto downloads = queue(); downloads && downloads->downloadDelegate().get() == static_cast<QXFilesDownloadDelegate*>(this))
        downloads->setDownloadDelegate(nullptr);
}

std::shared_ptr<View> QXDownloadManagerViewController::headScrollViewHeadCellViewForHeadAtIndex(QXHeadScrollView&, int64_t index)
{
    double width = managerScreenSize().width;
    auto label = std::make_shared<Label>(Rect(0, 0, width / 2, 44));
    label->setBackgroundColor(Color::clearColor());
    label->setFont(Font::systemFontOfSize(width > 380 ? 16 : 14));
    label->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    label->setTextAlignment(TextAlignment::Center);
    label->setText(index == TabDownloading ? "下载中" : "已完成");
    return label;
}

std::optional<double> QXDownloadManagerViewController::headScrollViewWidthForHeadCellAtIndex(QXHeadScrollView&, int64_t)
{
    // Each tab takes half the screen: the strip centres the row with its margins, which then fall
    // outside the screen on both sides, so the two tabs meet in the middle and fill the width.
    return managerScreenSize().width / 2;
}

// Builds the page of one tab, with the empty-list picture behind the table. The table is also kept
// in the member for its tab, and the data source and delegate methods tell the two tables apart by
// comparing with those members.
std::shared_ptr<View> QXDownloadManagerViewController::headScrollViewContentCellViewForContentAtIndex(QXHeadScrollView& strip, int64_t index)
{
    // The tab heads take 44 points of the strip, so a strip 484 high leaves a page of 440.
    Size page = Size(managerScreenSize().width, strip.frame().height() - 44);
    auto holder = std::make_shared<View>(Rect(0, 0, page.width, page.height));
    holder->setBackgroundColor(Color::whiteColor());
    Image empty = ImageCatalog::named("icon_empty");
    // Fills the width and keeps the picture's proportions: a 400 by 300 picture on a page 320 wide
    // becomes 240 high. A picture without a width gets height 0 instead of a division by zero.
    double pictureHeight = empty.size().width > 0 ? page.width * empty.size().height / empty.size().width : 0;
    auto picture = std::make_shared<ImageView>(Rect(0, (page.height - pictureHeight) / 2, page.width, pictureHeight));
    picture->setImage(empty);
    holder->addSubview(picture);

    auto table = std::make_shared<TableView>(Rect(0, 0, page.width, page.height));
    table->setBackgroundColor(Color::whiteColor());
    table->setSeparatorInset(EdgeInsets { 0, 50, 0, 0 });
    table->setTableFooterView(std::make_shared<View>());
    table->setAllowsMultipleSelection(true);
    table->setAllowsMultipleSelectionDuringEditing(true);
    table->setDataSource(qx::sharedFrom(this));
    table->setTableDelegate(qx::sharedFrom(this));
    holder->addSubview(table);
    (index == TabDownloading ? m_downloadingTableView : m_finishedTableView) = table;
    return holder;
}

// Makes the tab at `index` the current one: its menu, a fresh reload of its table, and the state
// of the more button. The button is enabled first and switched off again when the tab's list is
// empty or there is no queue, as the menu would have nothing to act on.
void QXDownloadManagerViewController::headScrollView(QXHeadScrollView&, int64_t index)
{
    auto downloads = queue();
    if (m_moreButton)
        m_moreButton->setEnabled(true);
    m_menuItems = index == TabDownloading ? &m_downloadingMenuItem : &m_finishedMenuItem;
    auto& table = index == TabDownloading ? m_downloadingTableView : m_finishedTableView;
    if (table)
        table->reloadData();
    bool empty = !downloads || (index == TabDownloading ? downloads->downingList().empty() : downloads->finishedList().empty());
    if (empty && m_moreButton)
        m_moreButton->setEnabled(false);
}

// Sliding between the tabs ends batch deletion, so its bar does not stay over a tab it has nothing
// to do with. A table that is not editing is left alone.
void QXDownloadManagerViewController::headScrollViewScrolling(QXHeadScrollView&)
{
    if (m_downloadingTableView)
        tableViewEndEditing(*m_downloadingTableView);
    if (m_finishedTableView)
        tableViewEndEditing(*m_finishedTableView);
}

void QXDownloadManagerViewController::showMoreActionMenu(Button& button)
{
    if (!m_menuItems)
        return;
    button.setUserInteractionEnabled(false);
    Window* window = Window::keyWindow();
    if (window) {
        // The menu is laid out in the window, so the button's frame is converted to window
        // coordinates first. The anchor has no width and sits at the button's middle: a button at
        // x 270 and 50 wide gives 295.
        Rect frame = button.convertRectTo(button.bounds(), nullptr);
        qx::PopupMenu::showMenuInView(*window, Rect(frame.x() + frame.width() / 2, 34, 0, 30), *m_menuItems);
    }
    button.setUserInteractionEnabled(true);
}

void QXDownloadManagerViewController::refreshDiskInfo()
{
    // Before createUI has run there is nothing to refresh, and the views used further down do not
    // exist either.
    if (!m_diskSpaceInfoLabel)
        return;
    m_diskSpaceInfoLabel->setText(QXFilesManager::getDiskSpaceInfo().value_or(std::string()));
    std::string speed = "0.00K/S";
    auto downloads = queue();
    if (downloads) {
        // The speed comes from the shared HTTP client, not from the single request, so finding one
        // running request is enough and the loop stops there. With none running the text stays at
        // zero.
        for (auto& request : downloads->downingList()) {
            if (request->isExecuting()) {
                uint64_t bytes = HTTPClient::shared().averageBandwidthUsedPerSecond();
                speed = QXCommonUtil::getFileSizeString(Value(std::to_string(bytes))) + "/S";
                break;
            }
        }
    }
    m_bandLabel->setText(speed);
    // The rate is used as a fraction of the screen's width: 0.75 on a screen 320 wide gives 240.
    m_diskProgressView->setFrame(Rect(0, 0, managerScreenSize().width * QXFilesManager::getHaveUsedDiskRate(), 20));
}

void QXDownloadManagerViewController::updateCellProgress(const HTTPRequest::Pointer& request)
{
    // The queue reports on the main thread already, so the rows are refreshed before it goes on.
    refreshDiskInfo();
    if (!m_downloadingTableView)
        return;
    // Rows are matched by their file record, not by the request object, so a row still holding an
    // earlier request for the same file is found and given the new one. Rows out of sight are
    // skipped; they are filled from the queue's list when the table asks for their cells.
    auto record = QXFilesDownloadManage::recordOf(request);
    for (auto& cell : m_downloadingTableView->visibleCells()) {
        auto row = std::dynamic_pointer_cast<QXFileDownloadingTableViewCell>(cell);
        if (row && record && QXFilesDownloadManage::recordOf(row->request()) == record)
            row->refreshWithModel(request);
    }
}

// Reloads both tables, so that each reads its list again once a download has ended, and then the
// disk figures, which a new file changes.
void QXDownloadManagerViewController::finishedDownload()
{
    if (m_downloadingTableView)
        m_downloadingTableView->reloadData();
    if (m_finishedTableView)
        m_finishedTableView->reloadData();
    refreshDiskInfo();
}

// The finished table has one section for each group, but never fewer than one. With no groups the
// single section has no rows, and asking for its row count is what clears the table's background.
long QXDownloadManagerViewController::numberOfSectionsInTableView(TableView& table)
{
    if (&table != m_finishedTableView.get())
        return 1;
    auto downloads = queue();
    return downloads ? std::max<long>(1, static_cast<long>(downloads->finishedList().size())) : 1;
}

long QXDownloadManagerViewController::tableViewNumberOfRowsInSection(TableView& table, long section)
{
    auto downloads = queue();
    // In a finished group the count includes the null entry of an open action row; that is how the
    // row gets its place in the table.
    long count = 0;
    if (downloads && &table == m_downloadingTableView.get())
        count = static_cast<long>(downloads->downingList().size());
    else if (downloads && section >= 0 && static_cast<size_t>(section) < downloads->finishedList().size())
        count = static_cast<long>(downloads->finishedList()[static_cast<size_t>(section)].size());
    // An empty list lets the picture behind the table show.
    table.setBackgroundColor(count ? Color::whiteColor() : Color::clearColor());
    return count;
}

// Gives null for a path outside the list and also for an action row, whose entry is null. Callers
// have to check the result; isActionRow tells the two cases apart.
std::shared_ptr<QXFileModel> QXDownloadManagerViewController::finishedRecordAt(const IndexPath& indexPath) const
{
    auto downloads = queue();
    if (!downloads || indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= downloads->finishedList().size())
        return nullptr;
    auto& group = downloads->finishedList()[static_cast<size_t>(indexPath.section)];
    return indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < group.size() ? group[static_cast<size_t>(indexPath.row)] : nullptr;
}

// An action row is a null entry below the first row: in a group of A, null, B only row 1 is one.
// Row 0 cannot be, because an action row belongs to the record just above it.
bool QXDownloadManagerViewController::isActionRow(const IndexPath& indexPath) const
{
    auto downloads = queue();
    if (!downloads || indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= downloads->finishedList().size())
        return false;
    auto& group = downloads->finishedList()[static_cast<size_t>(indexPath.section)];
    return indexPath.row > 0 && static_cast<size_t>(indexPath.row) < group.size() && !group[static_cast<size_t>(indexPath.row)];
}

std::shared_ptr<TableViewCell> QXDownloadManagerViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto downloads = queue();
    if (&table == m_downloadingTableView.get()) {
        auto cell = std::dynamic_pointer_cast<QXFileDownloadingTableViewCell>(table.dequeueReusableCell(QXFileDownloadingTableViewCell::reuseIdentifier));
        if (!cell)
            cell = std::make_shared<QXFileDownloadingTableViewCell>(TableViewCellStyle::Subtitle, QXFileDownloadingTableViewCell::reuseIdentifier);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->setDelegate(std::static_pointer_cast<QXFileDownloadingTableViewCellDelegate>(self()));
        // The list belongs to the queue, not to the table, so the index is checked against its
        // present size before use.
        if (downloads && static_cast<size_t>(indexPath.row) < downloads->downingList().size())
            cell->refreshWithModel(downloads->downingList()[static_cast<size_t>(indexPath.row)]);
        return cell;
    }
    if (isActionRow(indexPath)) {
        auto cell = std::dynamic_pointer_cast<QXFinishedActionTableViewCell>(table.dequeueReusableCell(QXFinishedActionTableViewCell::reuseIdentifier));
        if (!cell)
            cell = std::make_shared<QXFinishedActionTableViewCell>(TableViewCellStyle::Default, QXFinishedActionTableViewCell::reuseIdentifier);
        cell->setDelegate(std::static_pointer_cast<QXFinishedActionTableViewCellDelegate>(self()));
        // The null entry carries no file, so the cell is given the record one row up: an action
        // row at 3 acts on the record at 2.
        cell->setFileModel(finishedRecordAt(IndexPath(indexPath.row - 1, indexPath.section)));
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<QXFileFinishedDownTableViewCell>(table.dequeueReusableCell(QXFileFinishedDownTableViewCell::reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXFileFinishedDownTableViewCell>(TableViewCellStyle::Subtitle, QXFileFinishedDownTableViewCell::reuseIdentifier);
    cell->setDelegate(std::static_pointer_cast<QXFileFinishedDownTableViewCellDelegate>(self()));
    // The cell learns of batch mode only here, which is why the methods that switch editing on or
    // off reload the table afterwards.
    cell->setIsDeleting(table.isEditing());
    cell->refreshWithModel(finishedRecordAt(indexPath));
    return cell;
}

std::optional<double> QXDownloadManagerViewController::tableViewHeightForRow(TableView& table, const IndexPath& indexPath)
{
    return &table == m_finishedTableView.get() && isActionRow(indexPath) ? 40 : 50;
}

// Header gaps serve to separate groups, so they appear only from two groups on; a single group
// starts at the top without one.
std::optional<double> QXDownloadManagerViewController::tableViewHeightForHeaderInSection(TableView& table, long)
{
    auto downloads = queue();
    if (&table == m_finishedTableView.get() && downloads && downloads->finishedList().size() >= 2)
        return 30;
    return 0;
}

std::shared_ptr<View> QXDownloadManagerViewController::tableViewViewForHeaderInSection(TableView& table, long section)
{
    // Asks the height method instead of testing the groups again, so that the view and its height
    // follow the same rule.
    if (tableViewHeightForHeaderInSection(table, section).value_or(0) == 0)
        return nullptr;
    auto gap = std::make_shared<View>();
    gap->setBackgroundColor(Color::clearColor());
    return gap;
}

void QXDownloadManagerViewController::updateDeleteButtonTitle()
{
    m_deleteButton->setTitle(countedTitle(m_selectedListModelArray.size()));
}

// A tap in the finished table ticks the record in batch mode and opens it otherwise. Taps in the
// downloading table do nothing here.
void QXDownloadManagerViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    if (&table != m_finishedTableView.get())
        return;
    auto record = finishedRecordAt(indexPath);
    if (table.isEditing()) {
        // A record is added only once, so the number on the delete button stays the number of
        // files.
        if (record && std::find(m_selectedListModelArray.begin(), m_selectedListModelArray.end(), record) == m_selectedListModelArray.end())
            m_selectedListModelArray.push_back(record);
        updateDeleteButtonTitle();
        return;
    }
    if (record) {
        table.deselectRow(indexPath, false);
        openDocumentWithFileModel(record);
    } else
        table.deselectRow(indexPath, false);
    // Comes last because it can shift the rows: with an action row open at 1, the row tapped at 3
    // becomes row 2, and `indexPath` would no longer fit. A tap on the action row itself has no
    // record and simply closes it.
    removeActionCell();
}

void QXDownloadManagerViewController::tableViewDidDeselectRow(TableView& table, const IndexPath& indexPath)
{
    if (&table != m_finishedTableView.get() || !table.isEditing())
        return;
    auto record = finishedRecordAt(indexPath);
    // The selection is kept by record and not by row, so unticking needs no index; a null record
    // matches nothing in it.
    std::erase(m_selectedListModelArray, record);
    updateDeleteButtonTitle();
}

// Only draws the list again; the request itself is not touched here.
void QXDownloadManagerViewController::downloadingCellCancelRequest(QXFileDownloadingTableViewCell&)
{
    if (m_downloadingTableView)
        m_downloadingTableView->reloadData();
}

// Opens the action row below a record, or just closes the open one when the record's selected flag
// is off. The flag is read before removeActionCell, because that call can clear it.
void QXDownloadManagerViewController::finishedCellShowActionButtonWithFileModel(QXFileFinishedDownTableViewCell&, const std::shared_ptr<QXFileModel>& record)
{
    bool open = record && record->isSelected();
    removeActionCell();
    auto downloads = queue();
    if (!open || !downloads || !m_finishedTableView)
        return;
    std::vector<IndexPath> inserted;
    auto& groups = downloads->finishedList();
    for (size_t section = 0; section < groups.size(); ++section) {
        auto& group = groups[section];
        auto found = std::find(group.begin(), group.end(), record);
        if (found == group.end())
            continue;
        // The new entry goes directly below its record: a record at row 2 gets its action row at
        // 3. The row number is worked out before the insertion, which can invalidate `found`.
        long row = static_cast<long>(found - group.begin()) + 1;
        group.insert(found + 1, nullptr);
        inserted.push_back(IndexPath(row, static_cast<long>(section)));
    }
    // The list already holds the new entry at this point, so the row counts the table asks for
    // agree with the insertion it is told of.
    m_finishedTableView->beginUpdates();
    m_finishedTableView->insertRows(inserted, TableViewRowAnimation::Middle);
    m_finishedTableView->endUpdates();
}

// Closes the open action row by removing the first null entry found in the groups, and does
// nothing when there is none. Callers use it before the list is edited or the screen is left, so
// that no null entry stays behind.
void QXDownloadManagerViewController::removeActionCell()
{
    auto downloads = queue();
    if (!downloads)
        return;
    auto& groups = downloads->finishedList();
    for (size_t section = 0; section < groups.size(); ++section) {
        auto& group = groups[section];
        auto marker = std::find(group.begin(), group.end(), nullptr);
        if (marker == group.end())
            continue;
        long row = static_cast<long>(marker - group.begin());
        std::shared_ptr<QXFileModel> record = row > 0 ? group[static_cast<size_t>(row - 1)] : nullptr;
        // The flag is what marks the record as open, so it goes off together with the row.
        if (record)
            record->setIsSelected(false);
        // The entry leaves the list before the table deletes the row; in the other order the table
        // would still count the old row.
        group.erase(marker);
        if (m_finishedTableView) {
            m_finishedTableView->beginUpdates();
            m_finishedTableView->deleteRows({ IndexPath(row, static_cast<long>(section)) }, TableViewRowAnimation::Middle);
            m_finishedTableView->endUpdates();
            if (row > 0) {
                // The record's own row is drawn again because its flag has changed. If the table
                // has no cell for it, there is nothing to draw.
                if (auto cell = std::dynamic_pointer_cast<QXFileFinishedDownTableViewCell>(m_finishedTableView->cellForRow(IndexPath(row - 1, static_cast<long>(section)))))
                    cell->refreshWithModel(record);
            }
        }
        return;
    }
}

void QXDownloadManagerViewController::actionCellClickedButtonWithFileModel(QXFinishedActionTableViewCell&, Button& button, const std::shared_ptr<QXFileModel>& record)
{
    // The opening methods called below take no argument and read the record from here, so it has
    // to be set first.
    m_selectedFile = record;
    switch (button.tag()) {
    case QXFinishedActionTableViewCell::ActionOpenWith:
        openWithOtherInstalledApp();
        break;
    case QXFinishedActionTableViewCell::ActionShowSource:
        // A record with a form id came from a form; one without is looked up as an article.
        if (record && !QXFileModel::text(record->formId()).empty())
            openForm();
        else
            loadArticle();
        break;
    case QXFinishedActionTableViewCell::ActionDelete: {
        std::string name = record ? record->shownName() : std::string();
        // Deletion waits for the user's answer and then takes the record from `m_selectedFile`, so
        // nothing may replace that while the question is open.
        askThenRun("您确定删除已下载的\"" + name + "\"文件吗？删除之后不可恢复哦！", qx::weakLambda(this, [](QXDownloadManagerViewController& screen) {
            if (auto downloads = screen.queue(); downloads && screen.m_selectedFile)
                downloads->deleteFinishFile(screen.m_selectedFile);
            screen.m_selectedFile = nullptr;
            if (screen.m_finishedTableView)
                screen.m_finishedTableView->reloadData();
        }));
        break;
    }
    default:
        break;
    }
    // Each choice closes the action row, deletion too, even before the user has confirmed it. The
    // reload after a deletion therefore works on a list without the null entry.
    removeActionCell();
}

// Asks first and runs `onConfirm` only on the confirming button. The callers here pass callbacks
// that hold the screen weakly, so an answer given after the screen has gone does nothing.
void QXDownloadManagerViewController::askThenRun(const std::string& message, std::function<void()> onConfirm)
{
    auto alert = QXAlertView::initWithTitle("温馨提示", Value(message), "取消", Value::array({ "确定" }));
    alert->setClickedButtonAtIndexBlock([onConfirm = std::move(onConfirm)](int64_t index) {
        // Index 0 is the cancel button, so the single other button, "确定", has index 1.
        if (index == 1)
            onConfirm();
    });
    alert->show();
}

void QXDownloadManagerViewController::deleteAllDownloading()
{
    askThenRun("确定删除所有正在下载的任务吗？这将会同时删除本地的临时文件。", qx::weakLambda(this, [](QXDownloadManagerViewController& screen) {
        if (auto downloads = screen.queue())
            downloads->clearAllRquests();
        if (screen.m_downloadingTableView)
            screen.m_downloadingTableView->reloadData();
        // The list has just been emptied without a change of tab, so headScrollView does not run
        // to switch the button off.
        if (screen.m_moreButton)
            screen.m_moreButton->setEnabled(false);
    }));
}

void QXDownloadManagerViewController::startAll()
{
    if (auto downloads = queue())
        downloads->downloadAllTempFiles();
}

void QXDownloadManagerViewController::stopAll()
{
    if (auto downloads = queue())
        downloads->stopAllTempFiles();
}

void QXDownloadManagerViewController::deleteAllFinished()
{
    askThenRun("确定从磁盘中删除所有已下载完成的文件吗？删除之后不可恢复哦！", qx::weakLambda(this, [](QXDownloadManagerViewController& screen) {
        if (auto downloads = screen.queue())
            downloads->clearAllFinished();
        if (screen.m_finishedTableView)
            screen.m_finishedTableView->reloadData();
        if (screen.m_moreButton)
            screen.m_moreButton->setEnabled(false);
    }));
}

// Only enters batch mode; the files are deleted from onDeleteButtonClicked, after a question of
// its own.
void QXDownloadManagerViewController::batchDelete()
{
    auto downloads = queue();
    if (!downloads || downloads->finishedList().empty() || !m_finishedTableView)
        return;
    tableViewBeginEditing(*m_finishedTableView);
}

void QXDownloadManagerViewController::tableViewBeginEditing(TableView& table)
{
    // An action row has no file to tick, so it is closed before the rows become selectable.
    removeActionCell();
    double width = managerScreenSize().width;
    // The bar gets its full height of 44 at y 20 first and then slides down to 64, so it moves
    // into place instead of growing.
    m_deleteContentView->setFrame(Rect(0, 20, width, 44));
    std::weak_ptr<TableView> weakTable = qx::sharedFrom(&table);
    auto bar = m_deleteContentView;
    // The animation holds the bar through its own pointer and the table weakly, so it needs
    // nothing from the screen. The table starts editing only when the bar has arrived, and the
    // reload passes the mode to the cells.
    View::animate(batchBarSeconds, [bar, width] { bar->setFrame(Rect(0, 64, width, 44)); }, qx::weakLambda(weakTable, [](TableView& table, bool) {
        table.setEditing(true, true);
        table.reloadData();
    }));
}

// Undoes tableViewBeginEditing: the bar slides back and loses its height, then the table leaves
// editing and reloads. The selection is cleared at once, not at the end of the animation.
void QXDownloadManagerViewController::tableViewEndEditing(TableView& table)
{
    if (!table.isEditing())
        return;
    double width = managerScreenSize().width;
    std::weak_ptr<TableView> weakTable = qx::sharedFrom(&table);
    auto bar = m_deleteContentView;
    // Runs even when the table has gone in the meantime, so the bar is folded up in either case.
    View::animate(batchBarSeconds, [bar, width] { bar->setFrame(Rect(0, 20, width, 44)); }, qx::weakOrNull(weakTable, [bar, width](const std::shared_ptr<TableView>& table, bool) {
        bar->setFrame(Rect(0, 20, width, 0));
        if (table) {
            table->setEditing(false, true);
            table->reloadData();
        }
    }));
    m_selectedListModelArray.clear();
    updateDeleteButtonTitle();
}

void QXDownloadManagerViewController::onDeleteButtonClicked()
{
    // With nothing ticked the tap is ignored and batch mode goes on.
    if (m_selectedListModelArray.empty())
        return;
    askThenRun("确定删除这" + std::to_string(m_selectedListModelArray.size()) + "个文件吗？删除之后不可恢复哦！", qx::weakLambda(this, [](QXDownloadManagerViewController& screen) {
        // A copy: ending the mode empties the selection.
        auto ticked = screen.m_selectedListModelArray;
        if (auto downloads = screen.queue()) {
            for (auto& record : ticked)
                downloads->deleteFinishFile(record);
        }
        // Ends the mode after the files are gone. The reload at the end of its animation shows the
        // shortened list, so none is made here.
        if (screen.m_finishedTableView)
            screen.tableViewEndEditing(*screen.m_finishedTableView);
    }));
}

void QXDownloadManagerViewController::onCancelButtonClicked()
{
    // Only the finished table is put into batch mode by this screen; the call for the other one
    // returns at once when it is not editing.
    if (m_downloadingTableView)
        tableViewEndEditing(*m_downloadingTableView);
    if (m_finishedTableView)
        tableViewEndEditing(*m_finishedTableView);
}

// The record's image name decides how the file opens: one containing "document" goes to the
// attachment viewer, any other to the file preview.
void QXDownloadManagerViewController::openDocumentWithFileModel(const std::shared_ptr<QXFileModel>& record)
{
    m_selectedFile = record;
    if (!record)
        return;
    if (QXFileModel::text(record->imageName()).find("document") != std::string::npos) {
        auto viewer = std::make_shared<QXAttachmentsContentViewController>();
        viewer->setTitle(record->shownName());
        viewer->setFileModel(record);
        presentViewController(viewer, true);
        return;
    }
    openWithOtherInstalledApp();
}

// Builds the path from the queue's own folder name and subpath rule, so it leads to where the
// queue's naming puts the file. The result is empty when there is no attachments folder; whether
// the file exists is not checked.
std::string QXDownloadManagerViewController::finishedFilePath(const QXFileModel& record)
{
    auto attachments = QXSessionFolders::positionSubfolder(QXFilesDownloadManage::attachmentsFolderName);
    if (!attachments)
        return {};
    return FileSystem::join(*attachments, QXFilesDownloadManage::attachmentSubpath(record.formId(), record.instanceId(), record.nameOnDisk()));
}

void QXDownloadManagerViewController::openWithOtherInstalledApp()
{
    if (!m_selectedFile)
        return;
    std::string path = finishedFilePath(*m_selectedFile);
    if (path.empty())
        return;
    auto preview = std::make_shared<FilePreviewController>(path);
    preview->setTitle(m_selectedFile->shownName());
    presentViewController(preview, true);
}

void QXDownloadManagerViewController::openForm()
{
    if (!m_selectedFile)
        return;
    // Only the NotAvailable result is told to the user here; any other result ends the method
    // without a message.
    if (QXScreenRegistry::openFormInstance(*this, m_selectedFile->fileName(), m_selectedFile->formId(), m_selectedFile->instanceId(), false)
        == QXScreenRegistry::OpenResult::NotAvailable)
        sourceNotAvailable();
}

void QXDownloadManagerViewController::loadArticle()
{
    if (!m_selectedFile)
        return;
    // An article is opened by the record's instance id alone, without a form id.
    if (QXScreenRegistry::openArticle(*this, m_selectedFile->fileName(), m_selectedFile->instanceId()) == QXScreenRegistry::OpenResult::NotAvailable)
        sourceNotAvailable();
}

void QXDownloadManagerViewController::sourceNotAvailable()
{
    // No screen of this build shows the source: the user hears so rather than waiting for one.
    QXAlertView::initWithTitle("温馨提示", Value(sourceNotAvailableText), "确定", Value())->show();
}
