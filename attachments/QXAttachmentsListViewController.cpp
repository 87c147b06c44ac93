/*
 * Shows the attachments of a form field or an article in a table and lets the user open, download
 * and delete them, singly through a fold-out action row or several at once in batch mode. The
 * table is driven by m_rows, in which a null entry right below a record stands for the open action
 * row. A deletion goes to the server first; local copies are removed when its answer, or a later
 * reading of the list, shows that the files are gone. Answers may come after the screen has
 * closed, so the requests hold it weakly and the local cleanup does not depend on it.
 */
#include "attachments/QXAttachmentsListViewController.h"

#include "attachments/QXAttachmentFileNames.h"
#include "attachments/QXAttachmentsActionTableViewCell.h"
#include "attachments/QXAttachmentsContentViewController.h"
#include "attachments/QXAttachmentsListTableViewCell.h"
#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXDeletionRecheck.h"
#include "attachments/QXDownloadManagerViewController.h"
#include "attachments/QXFilesDownloadManage.h"
#include "attachments/QXFirstDownloadHint.h"
#include "form/model/QXFormFieldCellModel.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/FilePreviewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <algorithm>

using namespace qx;

namespace {

// A string is returned as it is; none and null become an empty text, and other values, such as a
// number, give their description.
std::string listText(const Value& value)
{
    return value.isString() ? value.asString() : value.isNone() || value.isNull() ? std::string() : value.description();
}

// Puts the ids into the one text that both deletion requests send: 12, 15 and 18 become 12|15|18.
// The bar goes in front of an id once there is text before it, so a single id is sent bare.
std::string joinedIds(const std::vector<std::shared_ptr<QXAttachmentsModel>>& records)
{
    std::string ids;
    for (auto& record : records) {
        if (!ids.empty())
            ids += "|";
        ids += listText(record->remoteFileName());
    }
    return ids;
}

// The local copies and queued downloads of deleted attachments go once the server has deleted
// them, never before: a refused delete keeps what the user had.
void forgetLocalFiles(const std::vector<std::shared_ptr<QXAttachmentsModel>>& records)
{
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    for (auto& record : records) {
        record->setIsSelected(false);
        // The queue goes first and the disk is looked at afterwards, so a copy the queue has
        // already removed is simply not found. A directory at the path is left alone.
        if (queue)
            queue->deleteFileWhileAttachmentDeleted(*record);
        // A copy the finished list does not know (the attachment cache keeps its files there too)
        // is of a file the server no longer has.
        if (auto path = QXFilesDownloadManage::attachmentTargetPath(*record); path && FileSystem::exists(*path) && !FileSystem::isDirectory(*path))
            FileSystem::remove(*path);
    }
}

// The field's list as the server holds it after a deletion: the field takes it and the screen, if it
// is still there, shows it.
void showListAfterDeleting(const std::shared_ptr<QXAttachmentsListViewController>& screen, const std::shared_ptr<QXFormFieldCellModel>& field, const Value& list)
{
    if (field)
        field->setValue(list);
    // A closed screen ends the work here, but the field has taken the new list by then.
    if (!screen)
        return;
    // setAttachments replaces the rows as a whole, the null marker included, so an open action row
    // disappears with the old records.
    if (field)
        screen->setAttachments(field->attachmentRecords());
    if (auto table = screen->table())
        table->reloadData();
}

// Reads the field's list after a deletion that the server answered.
void readListAfterDeleting(const std::weak_ptr<QXAttachmentsListViewController>& weakSelf, const std::shared_ptr<QXFormFieldCellModel>& field,
    const std::vector<std::shared_ptr<QXAttachmentsModel>>& records)
{
    // The deletion is already settled at this point, so the local copies go before the list is
    // asked for and do not depend on whether that request succeeds.
    forgetLocalFiles(records);
    QXDataService::getFormAttachmentsWithFormTplId(field->entityFormId(), field->formInstanceId(), field->fieldName(),
        qx::weakOrNull(weakSelf, std::weak_ptr<QXFormFieldCellModel>(field),
            [](const std::shared_ptr<QXAttachmentsListViewController>& screen, const std::shared_ptr<QXFormFieldCellModel>& field, const Value& list, const QXOutcome& outcome) {
                // Without a successful answer the list is not handed on, because it would
                // overwrite the field's value.
                if (!outcome.success()) {
                    QXProgressHUD::hudDismiss();
                    return;
                }
                showListAfterDeleting(screen, field, list);
                if (screen)
                    QXProgressHUD::hudCompleteWithTitle("删除成功！");
            }));
}

} // namespace

QXAttachmentsListViewController::QXAttachmentsListViewController() = default;
QXAttachmentsListViewController::~QXAttachmentsListViewController() = default;

void QXAttachmentsListViewController::setAttachments(std::vector<std::shared_ptr<QXAttachmentsModel>> records)
{
    // In m_rows null means the action row, so a null record let in here would be drawn as an
    // action row that belongs to no added file.
    std::erase(records, nullptr);
    // The files of the list get their names on disk in the list's order, so that of two attachments
    // named alike the first keeps the name, whichever the user opens first.
    QXAttachmentFileNames::nameAll(records);
    m_rows = std::move(records);
}

// Returns the records in row order without the action row's marker, so that callers need not check
// for null.
std::vector<std::shared_ptr<QXAttachmentsModel>> QXAttachmentsListViewController::attachments() const
{
    std::vector<std::shared_ptr<QXAttachmentsModel>> records;
    for (auto& row : m_rows) {
        if (row)
            records.push_back(row);
    }
    return records;
}

std::shared_ptr<TableView> QXAttachmentsListViewController::table() const
{
    return tableView(*this);
}

void QXAttachmentsListViewController::viewDidLoad()
{
    setAnimationForTabBar(*this, false);
    ViewController::viewDidLoad();
    // This comes before creatUI, which looks up the navigation bar and the table and passes over
    // whichever it does not find.
    auto bar = ownBarWithTable(*this);
    m_selectedListModelArray.clear();
    creatUI();
}

void QXAttachmentsListViewController::creatUI()
{
    double width = Screen::mainScreen().bounds().width();
    auto weakSelf = qx::weakFrom(this);
    // Makes a callback out of a method of this class. It holds the screen weakly because the
    // screen itself stores the menu items and the bar's buttons; a strong hold would keep it alive
    // through its own members.
    auto with = [weakSelf](void (QXAttachmentsListViewController::*step)()) {
        return qx::weakLambda(weakSelf, [step](QXAttachmentsListViewController& screen) {
            (screen.*step)();
        });
    };
    auto bar = customNavigationBar(*this);
    auto close = std::make_shared<Button>(Rect(0, 20, 44, 44), ButtonType::Custom);
    close->setImage(ImageCatalog::named("icon_close_filter"));
    // The bar gets this button as its left one, so the button's action holds the bar weakly;
    // otherwise the two would keep each other alive.
    std::weak_ptr<QXCustomNavigationBar> weakBar = bar;
    close->addAction(ControlEventTouchUpInside, qx::weakLambda(weakBar, [](QXCustomNavigationBar& bar, Control& sender) {
        bar.backAction(static_cast<Button&>(sender));
    }));
    m_moreButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_more" }, this,
        qx::weakLambda(this, [](QXAttachmentsListViewController& screen, Control& sender) { screen.showMoreActionMenu(static_cast<Button*>(&sender)); }));
    if (bar) {
        bar->setLeftButton(close);
        bar->setRightButton(m_moreButton);
    }

    // Emptied first, so that building the screen again does not list the entries twice.
    m_menuItems.clear();
    auto field = attachmentsFieldModel();
    // Batch deletion is offered just for a form field that is enabled. In the other cases no
    // control bar is built here, and beginDelete and endDelete stop when they find none.
    bool batch = m_attechmentsType == AttachmentsTypeFormField && field && field->isEnable();
    if (batch) {
        m_menuItems.push_back({ "批量删除", "icon_menu_delete", with(&QXAttachmentsListViewController::deleteAttachmentsList) });
        // The bar starts with no height and clips its content, which hides its two buttons until
        // beginDelete gives it 44 points.
        m_cellDeleteControlView = std::make_shared<View>(Rect(0, 20, width, 0));
        m_cellDeleteControlView->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
        m_cellDeleteControlView->setClipsToBounds(true);
        auto makeButton = [&](double x, const char* title, Color color, std::function<void()> action) {
            auto button = std::make_shared<Button>(Rect(x, 0, width / 2, 44));
            button->setTitle(title);
            button->titleLabel()->setFont(Font::systemFontOfSize(16));
            button->setTitleColor(color);
            button->setBorderWidth(0.5);
            button->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
            button->addAction(ControlEventTouchUpInside, [action](Control&) { action(); });
            m_cellDeleteControlView->addSubview(button);
            return button;
        };
        makeButton(0, "取消", QXColorMaker::gray171717WithAlpha(1), with(&QXAttachmentsListViewController::onCancelButtonClicked));
        m_deleteButton = makeButton(width / 2, "删除", QXColorMaker::redFF3B30WithAlpha(1), with(&QXAttachmentsListViewController::onDeleteButtonClicked));
        view()->addSubview(m_cellDeleteControlView);
    }
    m_menuItems.push_back({ "下载全部", "icon_menu_download_all", with(&QXAttachmentsListViewController::downloadAll) });
    m_menuItems.push_back({ "下载管理", "icon_menu_download_manager", with(&QXAttachmentsListViewController::showDownloadManager) });

    if (auto list = table()) {
        list->setSeparatorInset(EdgeInsets { 0, 60, 0, 0 });
        list->setAllowsMultipleSelection(true);
        list->setAllowsMultipleSelectionDuringEditing(true);
        list->reloadData();
    }
}

void QXAttachmentsListViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // The menu is shown in the key window and not in this screen's view, so it would not leave
    // together with the screen.
    qx::PopupMenu::dismissMenu();
}

long QXAttachmentsListViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_rows.size());
}

std::optional<double> QXAttachmentsListViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    // The action row is 40 points high and a file row 50; an index past the end counts as a file
    // row.
    return static_cast<size_t>(indexPath.row) < m_rows.size() && !m_rows[static_cast<size_t>(indexPath.row)] ? 40 : 50;
}

std::shared_ptr<TableViewCell> QXAttachmentsListViewController::tableViewCellForRow(TableView& list, const IndexPath& indexPath)
{
    size_t index = static_cast<size_t>(indexPath.row);
    auto self = qx::sharedFrom(this);
    if (index < m_rows.size() && !m_rows[index]) {
        auto cell = std::dynamic_pointer_cast<QXAttachmentsActionTableViewCell>(list.dequeueReusableCell(QXAttachmentsActionTableViewCell::reuseIdentifier));
        if (!cell)
            cell = std::make_shared<QXAttachmentsActionTableViewCell>(TableViewCellStyle::Default, QXAttachmentsActionTableViewCell::reuseIdentifier);
        cell->setDelegate(std::static_pointer_cast<QXAttachmentsActionTableViewCellDelegate>(self));
        // The action row belongs to the record directly above its marker.
        m_selectedModel = index > 0 ? m_rows[index - 1] : nullptr;
        cell->refreshWithAttachmentsModel(m_selectedModel);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<QXAttachmentsListTableViewCell>(list.dequeueReusableCell(QXAttachmentsListTableViewCell::reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXAttachmentsListTableViewCell>(TableViewCellStyle::Subtitle, QXAttachmentsListTableViewCell::reuseIdentifier);
    // Set before the refresh, which lays the row out by it. The table's own editing state decides,
    // which is why beginDelete and endDelete reload the table after changing that state.
    cell->setIsDeleting(list.isEditing());
    cell->setDelegate(std::static_pointer_cast<QXAttachmentsListTableViewCellDelegate>(self));
    cell->refreshWithAttachmentsModel(index < m_rows.size() ? m_rows[index] : nullptr);
    return cell;
}

// Shows how many files are ticked: three give 删除(3), none the bare word. There is no button to
// update when creatUI has built no batch bar.
void QXAttachmentsListViewController::updateDeleteButtonTitle()
{
    if (!m_deleteButton)
        return;
    m_deleteButton->setTitle(m_selectedListModelArray.empty() ? std::string("删除") : "删除(" + std::to_string(m_selectedListModelArray.size()) + ")");
}

void QXAttachmentsListViewController::tableViewDidSelectRow(TableView& list, const IndexPath& indexPath)
{
    size_t index = static_cast<size_t>(indexPath.row);
    auto record = index < m_rows.size() ? m_rows[index] : nullptr;
    if (list.isEditing()) {
        // A record is added once at most, so that the number in the title and in the question
        // matches the files, and no id is sent twice. A null marker is not added.
        if (record && std::find(m_selectedListModelArray.begin(), m_selectedListModelArray.end(), record) == m_selectedListModelArray.end())
            m_selectedListModelArray.push_back(record);
        updateDeleteButtonTitle();
        return;
    }
    // Outside batch mode a selection is just a tap, so the highlight is taken back at once.
    list.deselectRow(indexPath, false);
    if (record)
        openDocumentWithAttachmentsModel(record);
    // The record was looked up by its index above, so moving the later rows up now cannot open a
    // neighbour. A tap on the action row itself has no record and does nothing but fold it in.
    removeActionCell();
}

void QXAttachmentsListViewController::tableViewDidDeselectRow(TableView& list, const IndexPath& indexPath)
{
    // Ticks count in batch mode alone; a row deselected outside it must not touch the selection.
    if (!list.isEditing())
        return;
    size_t index = static_cast<size_t>(indexPath.row);
    if (index < m_rows.size())
        std::erase(m_selectedListModelArray, m_rows[index]);
    updateDeleteButtonTitle();
}

void QXAttachmentsListViewController::attachmentsCellShowActionCellWithAttachmentsModel(QXAttachmentsListTableViewCell&, const std::shared_ptr<QXAttachmentsModel>& record)
{
    // The cell has already flipped the flag: set means that this record's action row is wanted,
    // clear that the open one is just to be closed. Either way the old action row goes first, so
    // no two are open together.
    bool open = record && record->isSelected();
    removeActionCell();
    if (!open)
        return;
    // Looked up after the old action row is gone, because its removal moves the later records up.
    // With the rows A, null, B, C a tap on C finds it at 2 instead of 3, and the new marker goes
    // to 3.
    auto found = std::find(m_rows.begin(), m_rows.end(), record);
    if (found == m_rows.end())
        return;
    // The row number is taken before the insertion, which may invalidate the iterator.
    long row = static_cast<long>(found - m_rows.begin()) + 1;
    // The table takes its row count from m_rows, so the marker has to be in place before the table
    // is told of the new row.
    m_rows.insert(found + 1, nullptr);
    if (auto list = table()) {
        list->beginUpdates();
        list->insertRows({ IndexPath(row, 0) }, TableViewRowAnimation::Automatic);
        list->endUpdates();
    }
}

// Folds the open action row in and clears the flag of the record above it; without an open one it
// does nothing, so callers need not check first.
void QXAttachmentsListViewController::removeActionCell()
{
    auto marker = std::find(m_rows.begin(), m_rows.end(), nullptr);
    if (marker == m_rows.end())
        return;
    long row = static_cast<long>(marker - m_rows.begin());
    std::shared_ptr<QXAttachmentsModel> record = row > 0 ? m_rows[static_cast<size_t>(row - 1)] : nullptr;
    if (record)
        record->setIsSelected(false);
    m_rows.erase(marker);
    if (auto list = table()) {
        list->beginUpdates();
        list->deleteRows({ IndexPath(row, 0) }, TableViewRowAnimation::Automatic);
        list->endUpdates();
        // The file row above stays in the table, so its arrow is brought in line with the cleared
        // flag by hand. If the table has no cell for it, the next one made reads the flag anyway.
        if (auto cell = std::dynamic_pointer_cast<QXAttachmentsListTableViewCell>(list->cellForRow(IndexPath(row - 1, 0))))
            cell->refreshWithAttachmentsModel(record);
    }
}

void QXAttachmentsListViewController::showMoreActionMenu(Button* sender)
{
    if (sender)
        sender->setUserInteractionEnabled(false);
    // Batch mode ends first and its ticks are dropped, so that the chosen menu entry starts from
    // the plain list.
    endDelete();
    if (Window* window = Window::keyWindow(); window && m_moreButton) {
        // The menu points at a strip without width at the middle of the button, which ends at the
        // button's lower edge. For a button at 320, 20 with 50 by 44 points that is x 345 and y
        // 54, with a height of 10.
        Rect frame = m_moreButton->convertRectTo(m_moreButton->bounds(), nullptr);
        qx::PopupMenu::showMenuInView(*window, Rect(frame.x() + frame.width() / 2, frame.y() + frame.height() - 10, 0, 10), m_menuItems);
    }
    if (sender)
        sender->setUserInteractionEnabled(true);
}

// Lets the first-download hint run the queueing step and gives it a way to open the more menu,
// where the download manager is listed. The steps passed in hold their records and not the screen,
// so they do not need it to be alive.
void QXAttachmentsListViewController::queueWithHint(std::function<void()> queue)
{
    QXFirstDownloadHint::runDownload(std::move(queue), qx::weakLambda(this, [](QXAttachmentsListViewController& screen) { screen.showMoreActionMenu(nullptr); }));
}

void QXAttachmentsListViewController::openDocumentWithAttachmentsModel(const std::shared_ptr<QXAttachmentsModel>& record)
{
    // The name of the record's icon decides: one that contains document is opened in the viewer,
    // and a file with another icon goes to the download queue instead.
    if (record->imageName().find("document") != std::string::npos) {
        auto viewer = std::make_shared<QXAttachmentsContentViewController>();
        viewer->setTitle(QXAttachmentFileNames::shownName(*record));
        viewer->setAttachmentsModel(record);
        presentViewController(viewer, true);
        return;
    }
    queueWithHint([record] {
        if (auto queue = QXFilesDownloadManage::sharedFilesDownloadManage())
            queue->oneTaskWithModel(record, nullptr);
    });
}

void QXAttachmentsListViewController::downloadAll()
{
    removeActionCell();
    // Copied now, so that the files queued are those listed at this moment, even if the rows
    // change before the step runs.
    auto records = attachments();
    queueWithHint([records] {
        if (auto queue = QXFilesDownloadManage::sharedFilesDownloadManage())
            queue->batchTaskWithArray(records);
    });
}

void QXAttachmentsListViewController::showDownloadManager()
{
    // This is reached from the menu as well as from the action row, so a menu may still be open.
    qx::PopupMenu::dismissMenu();
    presentViewController(std::make_shared<QXDownloadManagerViewController>(), true);
}

void QXAttachmentsListViewController::openWithOtherInstalledApp()
{
    auto record = m_attachmentsModel.lock();
    if (!record)
        return;
    auto path = QXFilesDownloadManage::attachmentTargetPath(*record);
    // The path says where a copy belongs and not that one is there, so the download state is asked
    // as well; without a finished copy nothing opens.
    if (!path || !QXFilesDownloadManage::isDownloaded(*record))
        return;
    auto preview = std::make_shared<FilePreviewController>(*path);
    preview->setTitle(QXAttachmentFileNames::shownName(*record));
    presentViewController(preview, true);
}

// Asks the user and runs onConfirm for the confirming button, which has index 1. The always step
// may be empty; it follows either answer and comes after onConfirm, so onConfirm can still read
// state that always clears, as the batch deletion does with its ticks.
void QXAttachmentsListViewController::askThenRun(const std::string& title, const std::string& message, std::function<void()> onConfirm, std::function<void()> always)
{
    auto alert = QXAlertView::initWithTitle(Value(title), Value(message), "取消", Value::array({ "确定" }));
    alert->setClickedButtonAtIndexBlock([onConfirm = std::move(onConfirm), always = std::move(always)](int64_t index) {
        if (index == 1)
            onConfirm();
        if (always)
            always();
    });
    alert->show();
}

void QXAttachmentsListViewController::actionCellClickedButtonWithAttachmentsModel(QXAttachmentsActionTableViewCell&, Button& button, const std::shared_ptr<QXAttachmentsModel>& record)
{
    switch (button.tag()) {
    case QXAttachmentsActionTableViewCell::ActionOpenWith:
        // openWithOtherInstalledApp takes its file from this member, so it has to be set first.
        m_attachmentsModel = record;
        openWithOtherInstalledApp();
        break;
    case QXAttachmentsActionTableViewCell::ActionDownload:
        if (record) {
            queueWithHint([record] {
                if (auto queue = QXFilesDownloadManage::sharedFilesDownloadManage())
                    queue->oneTaskWithModel(record, nullptr);
            });
        }
        break;
    case QXAttachmentsActionTableViewCell::ActionDownloadManager:
        showDownloadManager();
        break;
    case QXAttachmentsActionTableViewCell::ActionDelete:
        if (record) {
            askThenRun("附件删除", "确定从表单中删除\"" + QXAttachmentFileNames::shownName(*record) + "\"吗？删除之后不可恢复哦！", qx::weakLambda(this, [record](QXAttachmentsListViewController& screen) {
                screen.m_selectedListModelArray = { record };
                // The deletion works on its own copy, because the member list is emptied again
                // before the call and so holds no leftover for a later batch.
                auto selection = screen.m_selectedListModelArray;
                screen.m_selectedListModelArray.clear();
                if (screen.m_attechmentsType == AttachmentsTypeArticle)
                    screen.deleteArticleAttachments(selection);
                else
                    screen.deleteFormAttachments(selection);
            }));
        }
        break;
    default:
        break;
    }
    // The action row closes after any of its buttons, even while a question is still open. The
    // steps above hold the record itself and not its row number, so the shift of the rows does not
    // affect them.
    removeActionCell();
}

void QXAttachmentsListViewController::deleteAttachmentsList()
{
    beginDelete();
}

void QXAttachmentsListViewController::beginDelete()
{
    // Goes first because its marker is no file and could not be ticked for deletion.
    removeActionCell();
    auto list = table();
    // A height above 1 means that the bar is already out. Without this check a second start would
    // push the table down by another 44 points.
    if (!m_cellDeleteControlView || !list || m_cellDeleteControlView->frame().height() > 1)
        return;
    double width = Screen::mainScreen().bounds().width();
    m_cellDeleteControlView->setFrame(Rect(0, 20, width, 44));
    auto bar = m_cellDeleteControlView;
    Rect tableFrame = list->frame();
    std::weak_ptr<TableView> weakTable = list;
    // The bar slides from 20 down to 64, and the table gives up the same 44 points at its top
    // while its lower edge stays: from y 64 and height 600 it goes to 108 and 556.
    View::animate(batchBarSeconds, [bar, list, width, tableFrame] {
        bar->setFrame(Rect(0, 64, width, 44));
        list->setFrame(Rect(tableFrame.x(), tableFrame.y() + 44, tableFrame.width(), tableFrame.height() - 44));
    }, qx::weakLambda(weakTable, [](TableView& list, bool) {
        // Editing is switched on before the reload, because the cells ask the table for it when
        // they are laid out.
        list.setEditing(true, true);
        list.reloadData();
    }));
}

// Takes back what beginDelete did, in reverse: the bar slides up, the table regains its 44 points,
// and editing ends after the slide. Outside batch mode it does nothing, so the more menu can call
// it without asking.
void QXAttachmentsListViewController::endDelete()
{
    auto list = table();
    if (!list || !list->isEditing() || !m_cellDeleteControlView)
        return;
    double width = Screen::mainScreen().bounds().width();
    auto bar = m_cellDeleteControlView;
    Rect tableFrame = list->frame();
    std::weak_ptr<TableView> weakTable = list;
    View::animate(
        batchBarSeconds, [bar, list, width, tableFrame] {
            bar->setFrame(Rect(0, 20, width, 44));
            list->setFrame(Rect(tableFrame.x(), tableFrame.y() - 44, tableFrame.width(), tableFrame.height() + 44));
        },
        qx::weakOrNull(weakTable, [bar, width](const std::shared_ptr<TableView>& list, bool) {
            // The height goes back to zero after the slide, so the buttons stay visible on the
            // way; zero is also what beginDelete takes as hidden. This happens even if the table
            // is gone.
            bar->setFrame(Rect(0, 20, width, 0));
            if (list) {
                list->setEditing(false, true);
                list->reloadData();
            }
        }));
    // The ticks are dropped at once and not after the slide. A deletion confirmed just before has
    // its own copy of them.
    m_selectedListModelArray.clear();
    updateDeleteButtonTitle();
}

void QXAttachmentsListViewController::onCancelButtonClicked()
{
    endDelete();
}

void QXAttachmentsListViewController::onDeleteButtonClicked()
{
    if (m_selectedListModelArray.empty())
        return;
    askThenRun("附件删除", "确定删除这" + std::to_string(m_selectedListModelArray.size()) + "个附件吗？删除之后不可恢复哦！",
        qx::weakLambda(this, [](QXAttachmentsListViewController& screen) {
            // Copied because endDelete, which runs right after this step, empties the member list
            // while the request is still waiting for its answer.
            auto selection = screen.m_selectedListModelArray;
            if (screen.m_attechmentsType == AttachmentsTypeArticle)
                screen.deleteArticleAttachments(selection);
            else
                screen.deleteFormAttachments(selection);
            auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
            if (screen.m_moreButton && queue && queue->finishedList().empty())
                screen.m_moreButton->setEnabled(false);
        }),
        qx::weakLambda(this, [](QXAttachmentsListViewController& screen) { screen.endDelete(); }));
}

// Deletes the records from the form field on the server. After a success the field's list is read
// again instead of being patched here; after a failure the rows stay, unless the deletion may have
// been carried out, in which case the list is checked.
void QXAttachmentsListViewController::deleteFormAttachments(const std::vector<std::shared_ptr<QXAttachmentsModel>>& records)
{
    auto field = attachmentsFieldModel();
    if (records.empty() || !field)
        return;
    for (auto& record : records)
        record->setIsSelected(false);
    QXProgressHUD::hudExecutingWithTitle("正在删除", true);
    auto weakSelf = qx::weakFrom(this);
    // Held weakly, because the form may close while the request is under way.
    std::weak_ptr<QXFormFieldCellModel> weakField = field;
    QXDataService::deleteFormAttachmentsWithFormTplId(field->entityFormId(), Value(joinedIds(records)),
        qx::weakOrNull(weakField, [weakSelf, records](const std::shared_ptr<QXFormFieldCellModel>& field, const std::shared_ptr<QXNetDataModel>&, const QXOutcome& outcome) {
            // The data service has told of every failure, the server's refusal with its message.
            if (!outcome.success()) {
                QXProgressHUD::hudDismiss();
                // An answer lost on the way may follow a deletion the server carried out: the list
                // is read again, so that what the server deleted leaves the screen, with no message
                // beside the sender's.
                // Of the files chosen, those the server no longer lists were deleted: their local
                // copies go, as after a deletion it answered.
                if (outcome.mayHaveBeenStored() && field) {
                    QXDeletionRecheck::readFieldListAgain(field, records,
                        qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXAttachmentsListViewController>& screen, const std::shared_ptr<QXFormFieldCellModel>& field, const Value& list, const std::vector<std::shared_ptr<QXAttachmentsModel>>& gone) {
                            forgetLocalFiles(gone);
                            showListAfterDeleting(screen, field, list);
                        }));
                }
                return;
            }
            // Without the field there is no list to read or show, but the server has deleted the
            // files, so their local copies still go.
            if (field)
                readListAfterDeleting(weakSelf, field, records);
            else
                forgetLocalFiles(records);
        }));
}

// Deletes the records from their article. Unlike the form's deletion it does not read the list
// again after a success: the rows are taken out directly, and the article's page is told through
// its callback.
void QXAttachmentsListViewController::deleteArticleAttachments(const std::vector<std::shared_ptr<QXAttachmentsModel>>& records)
{
    if (records.empty())
        return;
    for (auto& record : records)
        record->setIsSelected(false);
    // The rows stay until the server has answered; the reload just turns the arrows back after
    // their flags were cleared.
    if (auto list = table())
        list->reloadData();
    auto weakSelf = qx::weakFrom(this);
    // The article's page hears of what the server deleted even when this screen has closed by the
    // time the answer comes, so that it never offers those files again.
    auto deleted = m_articleAttachmentsDeleted;
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::dataEndpoint(QXSessionState::shared().baseUrlText()),
        Value::dictionary({ { "action", "deleteAttachmentOfArticleById" }, { "ids", joinedIds(records) } }),
        qx::weakOrNull(weakSelf, [weakSelf, records, deleted](const std::shared_ptr<QXAttachmentsListViewController>& screen, const QXEnvelopeAnswer&, const QXOutcome& outcome) {
            if (!outcome.success()) {
                // A refusal is told here with the server's own message; for other failures this
                // screen adds none.
                if (outcome.wasRefused())
                    QXProgressHUD::alertWithTitle("删除失败", outcome.message());
                // An answer lost on the way may follow a deletion the server carried out: the
                // article, read again, tells which files it still has, and those it no longer has
                // leave, with no message beside the sender's.
                if (outcome.mayHaveBeenStored()) {
                    QXDeletionRecheck::readArticleListAgain(records,
                        qx::weakOrNull(weakSelf, [deleted](const std::shared_ptr<QXAttachmentsListViewController>& screen, const std::vector<std::shared_ptr<QXAttachmentsModel>>& gone) {
                            // When no file turns out to be gone, the local copies, the article's
                            // page and the rows are left as they are.
                            if (gone.empty())
                                return;
                            forgetLocalFiles(gone);
                            if (deleted)
                                deleted(gone);
                            if (screen)
                                screen->removeRows(gone);
                        }));
                }
                return;
            }
            forgetLocalFiles(records);
            if (deleted)
                deleted(records);
            // Local copies and the article's page come before this check, so a closed screen skips
            // nothing but its own rows and the message.
            if (!screen)
                return;
            screen->removeRows(records);
            QXProgressHUD::hudCompleteWithTitle("已删除");
        }));
}

void QXAttachmentsListViewController::removeRows(const std::vector<std::shared_ptr<QXAttachmentsModel>>& records)
{
    // Rows are matched by the record object and not by name or id, so the records passed in must
    // be the very ones the list holds.
    std::erase_if(m_rows, [&](const std::shared_ptr<QXAttachmentsModel>& row) {
        return row && std::find(records.begin(), records.end(), row) != records.end();
    });
    // The removed rows may lie anywhere in the list, so the table is reloaded as a whole instead
    // of being told of single rows.
    if (auto list = table())
        list->reloadData();
}
