/*
 * Drives the download manager screen the way a user would, with row taps, buttons, menu entries
 * and alert answers, and checks the tables, the labels and the files on disk. A test first lays
 * out a queue or a finished list, then opens the screen and switches to the tab it needs. The
 * screen and the tests share one download manager object, so a list rewritten later has to be
 * loaded and the table reloaded before it shows. Row views are looked up again after the table
 * changes, because an action row shifts the rows below it. Steps that animate or finish on the run
 * loop are followed by a settle or a run until idle.
 */
#include "DownloadScreenTestSupport.h"

#include "attachments/QXAttachmentsContentViewController.h"
#include "attachments/QXDownloadManagerViewController.h"
#include "attachments/QXFileDownloadingTableViewCell.h"
#include "attachments/QXFileFinishedDownTableViewCell.h"
#include "attachments/QXFinishedActionTableViewCell.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXHeadScrollView.h"
#include "platform/services/FilePreviewController.h"
#include "foundation/QXLabel.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cstdio>
#include <utility>

using qx::IndexPath;
using qx::Value;

// Adds to the shared fixture the steps for this screen: opening it, changing tabs and using its
// popup menu.
class DownloadManagerTest : public DownloadScreenTest {
protected:
    // The tab count is checked with EXPECT because gtest's ASSERT macros return without a value
    // and cannot be used in a function that returns one.
    std::shared_ptr<QXDownloadManagerViewController> openManager()
    {
        auto screen = present(std::make_shared<QXDownloadManagerViewController>());
        EXPECT_EQ(screen->headScrollView()->numberOfTabs(), 2);
        return screen;
    }
    // Calls the tab view's selection method directly instead of tapping, then lets the switch
    // finish.
    void selectTab(QXDownloadManagerViewController& screen, int64_t tab)
    {
        screen.headScrollView()->didSelectedAtIndex(tab);
        settle();
    }
    // A failure here ends only this helper, not the test that called it, so the lines after the
    // call still run.
    void tapMenuEntry(const std::string& title)
    {
        auto menu = qx::PopupMenu::visibleMenu();
        ASSERT_TRUE(menu);
        if (menu->chooseItemWithTitle(title))
            return;
        FAIL() << "no menu entry " << title;
    }
    // Gives an empty list when no menu is visible, so comparing it with the expected titles fails
    // instead of crashing.
    std::vector<std::string> menuTitles()
    {
        std::vector<std::string> titles;
        if (auto menu = qx::PopupMenu::visibleMenu())
            for (auto& item : menu->items())
                titles.push_back(item.title);
        return titles;
    }
};

TEST_F(DownloadManagerTest, DiskBarShowsTheRealFreeSpaceAndTheSpeedOnlyWhileADownloadRuns)
{
    auto queue = queueOf({ "a.pdf" }, 1);
    // Other programs write to the same disk meanwhile, so the free space shown lies between the
    // figures read before and after the screen was made (they are shown to 10 MB).
    auto gigabytes = [](const std::string& text) {
        // Both figures stay at -1 if the text does not have the expected form, which the later
        // check that the total is above 0 turns into a failure.
        double free = -1, total = -1;
        std::sscanf(text.c_str(), "剩余%lfGB/总共%lf GB", &free, &total);
        return std::make_pair(free, total);
    };
    auto before = QXFilesManager::getDiskSpaceInfo();
    auto screen = openManager();
    auto after = QXFilesManager::getDiskSpaceInfo();
    EXPECT_EQ(screen->title(), "下载管理");
    ASSERT_TRUE(before && after);
    auto shown = gigabytes(screen->diskSpaceInfoLabel()->text());
    auto [freeBefore, total] = gigabytes(*before);
    double freeAfter = gigabytes(*after).first;
    ASSERT_GT(total, 0) << *before;
    // Only the free space moves between the readings, so the total can be compared exactly.
    EXPECT_EQ(shown.second, total) << screen->diskSpaceInfoLabel()->text();
    // Free space may have grown or shrunk between the two readings, so the bounds are taken with
    // min and max instead of assuming an order.
    EXPECT_GE(shown.first, std::min(freeBefore, freeAfter)) << screen->diskSpaceInfoLabel()->text() << " " << *before << " " << *after;
    EXPECT_LE(shown.first, std::max(freeBefore, freeAfter)) << screen->diskSpaceInfoLabel()->text() << " " << *before << " " << *after;
    // The bar fills the used share of the screen's width: at a width of 320 and a rate of 0.5 it
    // would be 160 wide. One point of difference is allowed.
    double width = qx::Screen::mainScreen().bounds().width();
    double used = QXFilesManager::getHaveUsedDiskRate();
    EXPECT_GT(used, 0);
    // Other programs write to the same disk meanwhile.
    EXPECT_NEAR(screen->diskProgressView()->frame().width(), width * used, 1.0);
    // No download has been started yet, so the speed stands at zero.
    EXPECT_EQ(screen->bandLabel()->text(), "0.00K/S");

    // The queue reports through the screen while it is on screen.
    EXPECT_EQ(queue->downloadDelegate().get(), static_cast<QXFilesDownloadDelegate*>(screen.get()));
    queue->downloadAllTempFiles();
    auto request = requestFor(*queue, "a.pdf");
    ASSERT_TRUE(request && request->isExecuting());
    // The progress report is made by hand, so the label and the row are updated without waiting
    // for the server to send data.
    screen->updateCellProgress(request);
    std::string speed = screen->bandLabel()->text();
    // The length is tested first because size() - 2 would wrap around on a shorter text and substr
    // would throw. The figure itself depends on timing, so only its unit is checked.
    EXPECT_TRUE(speed.size() > 2 && speed.substr(speed.size() - 2) == "/S") << speed;
    auto cell = std::dynamic_pointer_cast<QXFileDownloadingTableViewCell>(row(*screen->downloadingTableView(), 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->statusLabel()->text(), "正在下载");

    m_root->dismissViewControllerAnimated(false);
    // The screen gives up its place as the queue's delegate in the course of the dismissal, so the
    // run loop has to finish that before the check.
    qx::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(queue->downloadDelegate());
}

// The two tabs split the screen's width in halves.
TEST_F(DownloadManagerTest, EachTabTakesHalfTheScreen)
{
    double width = qx::Screen::mainScreen().bounds().width();
    auto screen = openManager();
    for (int64_t tab = 0; tab < 2; ++tab) {
        auto button = screen->headScrollView()->tabButtonAtIndex(tab);
        ASSERT_TRUE(button);
        qx::Rect shown = button->convertRectTo(button->bounds(), nullptr);
        // On a screen 320 wide each tab is 160 wide, the first starting at 0 and the second at
        // 160.
        EXPECT_DOUBLE_EQ(shown.width(), width / 2) << tab;
        EXPECT_DOUBLE_EQ(shown.x(), tab * width / 2) << tab;
    }
}

TEST_F(DownloadManagerTest, EmptyTabsDisableTheMenuAndFinishedGroupsAreSpacedApart)
{
    logOn();
    // Files are grouped by their instance: I1 gives a section of two rows and I2 a section of one.
    writeFinished({ finished("a.pdf", "I1"), finished("b.docx", "I1"), finished("c.amr", "I2") });
    auto screen = openManager();
    auto downloading = screen->downloadingTableView();
    auto finishedTable = screen->finishedTableView();
    ASSERT_TRUE(downloading && finishedTable);
    EXPECT_EQ(downloading->numberOfRowsInSection(0), 0);
    EXPECT_EQ(downloading->backgroundColor(), qx::Color::clearColor()) << "the empty picture shows";
    EXPECT_FALSE(screen->moreButton()->isEnabled());
    // Compares addresses: the menu in use is the very object that belongs to the downloading tab,
    // not a copy with the same entries.
    EXPECT_EQ(screen->menuItems(), &screen->downloadingMenuItem());

    selectTab(*screen, QXDownloadManagerViewController::TabFinished);
    // The button's state follows the tab on show; the queue is still empty, but there are finished
    // files.
    EXPECT_TRUE(screen->moreButton()->isEnabled());
    ASSERT_EQ(finishedTable->numberOfSections(), 2);
    EXPECT_EQ(finishedTable->numberOfRowsInSection(0), 2);
    // The gap above a section exists only to keep groups apart, so it is 30 with two groups and 0
    // with the single group below.
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(*finishedTable, 1), 30);
    auto first = std::dynamic_pointer_cast<QXFileFinishedDownTableViewCell>(row(*finishedTable, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLabel()->text(), "a.pdf");

    // One group: no gaps.
    writeFinished({ finished("a.pdf", "I1") });
    // The list was rewritten on disk behind the manager's back. It has to read the list again
    // before the table asks for its rows, or the table would still show two groups.
    QXFilesDownloadManage::sharedFilesDownloadManage()->loadFinishedFiles();
    finishedTable->reloadData();
    EXPECT_EQ(finishedTable->numberOfSections(), 1);
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(*finishedTable, 0), 0);
}

TEST_F(DownloadManagerTest, ActionRowMovesBetweenFilesAndItsButtonsOpenTheSourceOrDelete)
{
    logOn();
    // The first two files share the section of I1; the notice belongs to ART and stands alone in
    // section 1.
    writeFinished({ finished("a.pdf", "I1"), finished("b.docx", "I1"), finished("notice.pdf", "ART", "") });
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    auto screen = openManager();
    selectTab(*screen, QXDownloadManagerViewController::TabFinished);
    auto table = screen->finishedTableView();
    auto rowA = std::dynamic_pointer_cast<QXFileFinishedDownTableViewCell>(row(*table, 0));
    ASSERT_TRUE(rowA);
    // The record is kept apart from its row, since the row at this place may show something else
    // after the table changes.
    auto recordA = rowA->fileModel();
    rowA->showActionButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle();
    // Two files and one action row make three. The action row stands directly under a.pdf at index
    // 1 and pushes b.docx to index 2.
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXFinishedActionTableViewCell>(row(*table, 1)));

    // B's arrow moves the action row under B and turns A's arrow back.
    auto rowB = std::dynamic_pointer_cast<QXFileFinishedDownTableViewCell>(row(*table, 2));
    ASSERT_TRUE(rowB);
    EXPECT_EQ(QXFileModel::text(rowB->fileModel()->fileName()), "b.docx");
    rowB->showActionButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle();
    // Only one file can have its action row open, so opening b.docx clears the mark on a.pdf.
    EXPECT_FALSE(recordA->isSelected());
    // The count stays at three because the old action row goes as the new one comes: a.pdf at 0,
    // b.docx at 1, the action row at 2.
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXFileFinishedDownTableViewCell>(row(*table, 1)));
    auto action = std::dynamic_pointer_cast<QXFinishedActionTableViewCell>(row(*table, 2));
    ASSERT_TRUE(action);
    EXPECT_EQ(QXFileModel::text(action->fileModel()->fileName()), "b.docx");

    // "查看来源" on a form's file opens the instance read-only and closes the row.
    action->buttons()[QXFinishedActionTableViewCell::ActionShowSource]->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle();
    // The whole list is compared, which also proves that the source was opened exactly once.
    EXPECT_EQ(opened, std::vector<std::string> { "form b.docx F I1 read-only" });
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_FALSE(QXFileModel::text(queue->finishedList()[0][1]->fileName()).empty()) << "no marker is left";

    // An article's file opens the article.
    auto rowArticle = std::dynamic_pointer_cast<QXFileFinishedDownTableViewCell>(row(*table, 0, 1));
    ASSERT_TRUE(rowArticle);
    rowArticle->showActionButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle();
    // Row 1 of section 1 is the action row below the article's only file.
    auto articleAction = std::dynamic_pointer_cast<QXFinishedActionTableViewCell>(row(*table, 1, 1));
    ASSERT_TRUE(articleAction);
    articleAction->buttons()[QXFinishedActionTableViewCell::ActionShowSource]->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    // The list still holds the form opened before, so only its last entry is looked at.
    EXPECT_EQ(opened.back(), "article notice.pdf ART");

    // Without an article page in the build the user is told so.
    QXScreenRegistry::setArticleOpener(nullptr);
    settle();
    // The row is fetched again because the action row has been opened and closed since it was last
    // looked up.
    rowArticle = std::dynamic_pointer_cast<QXFileFinishedDownTableViewCell>(row(*table, 0, 1));
    rowArticle->showActionButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle();
    articleAction = std::dynamic_pointer_cast<QXFinishedActionTableViewCell>(row(*table, 1, 1));
    ASSERT_TRUE(articleAction);
    articleAction->buttons()[QXFinishedActionTableViewCell::ActionShowSource]->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    // With no opener registered, the button answers with an alert instead of a page.
    EXPECT_TRUE(alertShown(QXDownloadManagerViewController::sourceNotAvailableText));
    for (auto& alert : qx::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);

    // "删除" asks first; "确定" deletes the file from the disk and the list.
    settle();
    // Looked up afresh, as the table has been rebuilt around this file several times by now.
    rowA = std::dynamic_pointer_cast<QXFileFinishedDownTableViewCell>(row(*table, 0));
    rowA->showActionButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle();
    action = std::dynamic_pointer_cast<QXFinishedActionTableViewCell>(row(*table, 1));
    ASSERT_TRUE(action);
    // The button only raises the question. The action row closes at once, which is why two rows
    // remain, but the file stays until the answer.
    action->buttons()[QXFinishedActionTableViewCell::ActionDelete]->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle();
    std::string question = "您确定删除已下载的\"a.pdf\"文件吗？删除之后不可恢复哦！";
    ASSERT_TRUE(alertShown(question));
    EXPECT_EQ(table->numberOfRowsInSection(0), 2) << "the row closed before the answer";
    // Button 1 is the confirming one; the deletion happens on this answer.
    ASSERT_TRUE(answerAlert(question, 1));
    settle();
    // The file on disk, its row and the screen's reference to it must all go together; a selected
    // file left behind would point to a record that is no longer listed.
    EXPECT_FALSE(qx::FileSystem::exists(positionPath("Attachments/F/I1/a.pdf")));
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_FALSE(screen->selectedFile());
}

TEST_F(DownloadManagerTest, BatchDeleteTicksFilesAndDeletesThemAfterTheQuestion)
{
    logOn();
    writeFinished({ finished("a.pdf", "I1"), finished("b.docx", "I1"), finished("c.txt", "I1") });
    auto screen = openManager();
    selectTab(*screen, QXDownloadManagerViewController::TabFinished);
    auto table = screen->finishedTableView();
    screen->moreButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    // The finished tab offers its own entries, unlike the three for the queue on the other tab.
    EXPECT_EQ(menuTitles(), (std::vector<std::string> { "批量删除", "删除所有" }));
    tapMenuEntry("批量删除");
    EXPECT_FALSE(table->isEditing()) << "the bar slides in first";
    // Waits a little longer than the bar's slide, since the table enters editing only when the
    // slide has ended.
    settle(QXDownloadManagerViewController::batchBarSeconds + 0.1);
    ASSERT_TRUE(table->isEditing());
    // The bar spans the screen's width, starts 64 points from the top and is 44 high.
    EXPECT_EQ(screen->deleteContentView()->frame(), qx::Rect(0, 64, qx::Screen::mainScreen().bounds().width(), 44));
    auto rowA = std::dynamic_pointer_cast<QXFileFinishedDownTableViewCell>(row(*table, 0));
    // Rows that are already on screen have to switch to their ticking look as well.
    ASSERT_TRUE(rowA && rowA->isDeleting());

    // Nothing ticked: the delete button does nothing.
    screen->deleteButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    EXPECT_TRUE(qx::AlertView::visibleAlerts().empty());

    // In this mode a tap ticks the row instead of opening the file, and a second tap takes the
    // tick away. With a.pdf and c.txt ticked the button counts 2, without a.pdf it counts 1, and
    // ticking it again brings back 2.
    m_window->tapView(*row(*table, 0));
    m_window->tapView(*row(*table, 2));
    EXPECT_EQ(screen->deleteButton()->currentTitle(), "删除2");
    m_window->tapView(*row(*table, 0));
    EXPECT_EQ(screen->deleteButton()->currentTitle(), "删除1");
    m_window->tapView(*row(*table, 0));
    EXPECT_EQ(screen->deleteButton()->currentTitle(), "删除2");
    screen->deleteButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    // The question names the number of ticked files, so finding this exact text also checks the
    // count.
    ASSERT_TRUE(answerAlert("确定删除这2个文件吗？删除之后不可恢复哦！", 1));
    EXPECT_FALSE(qx::FileSystem::exists(positionPath("Attachments/F/I1/a.pdf")));
    EXPECT_FALSE(qx::FileSystem::exists(positionPath("Attachments/F/I1/c.txt")));
    // The unticked file between the two deleted ones must survive, which shows that deletion goes
    // by the ticked files and not by a range of rows.
    EXPECT_TRUE(qx::FileSystem::exists(positionPath("Attachments/F/I1/b.docx")));
    // The count leaves the title as soon as the files are deleted, before the bar has slid away.
    EXPECT_EQ(screen->deleteButton()->currentTitle(), "删除");
    // Leaving the mode is animated too, so the closed bar and the end of editing are checked only
    // after the slide's time.
    settle(QXDownloadManagerViewController::batchBarSeconds + 0.1);
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(screen->deleteContentView()->frame().height(), 0);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);

    // Switching tabs in the mode leaves it and forgets the ticks.
    screen->batchDelete();
    settle(QXDownloadManagerViewController::batchBarSeconds + 0.1);
    ASSERT_TRUE(table->isEditing());
    m_window->tapView(*row(*table, 0));
    // One file is left by now, so a single tick is all there is to forget.
    EXPECT_EQ(screen->selectedListModelArray().size(), 1u);
    selectTab(*screen, QXDownloadManagerViewController::TabDownloading);
    // The ticks are gone before the wait for the bar. If they outlived the mode, the next batch
    // deletion would start with files the user had not ticked.
    EXPECT_TRUE(screen->selectedListModelArray().empty());
    settle(QXDownloadManagerViewController::batchBarSeconds + 0.1);
    EXPECT_FALSE(table->isEditing());
}

TEST_F(DownloadManagerTest, DeleteAllOfTheQueueKeepsTheFinishedFilesAndStartAndPauseAllActAtOnce)
{
    // The test needs a queue and a finished list side by side, to show that emptying the first
    // leaves the second alone.
    auto queue = queueOf({ "a.pdf", "b.pdf" }, 2);
    writeFinished({ finished("done.pdf", "I1") });
    queue->loadFinishedFiles();
    auto screen = openManager();
    EXPECT_TRUE(screen->moreButton()->isEnabled());
    screen->moreButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    // The queue's entries begin with deleting all and add starting and pausing, which have no
    // meaning for finished files.
    EXPECT_EQ(menuTitles(), (std::vector<std::string> { "删除所有", "开始所有", "暂停所有" }));
    tapMenuEntry("开始所有");
    // The request is checked for null before it is asked whether it runs, as the entry acts at
    // once without a question.
    ASSERT_TRUE(requestFor(*queue, "a.pdf") && requestFor(*queue, "a.pdf")->isExecuting());
    screen->moreButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    tapMenuEntry("暂停所有");
    // Every record of the queue must be paused, not just the one whose request was seen running.
    for (auto& record : queue->fileList())
        EXPECT_EQ(record->downloadState(), DownloadState::Paused);

    screen->moreButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    tapMenuEntry("删除所有");
    // Unlike starting and pausing, deleting everything waits for a confirming answer.
    ASSERT_TRUE(answerAlert("确定删除所有正在下载的任务吗？这将会同时删除本地的临时文件。", 1));
    EXPECT_TRUE(queue->downingList().empty());
    // The partly loaded temporary file goes with the queue, while the finished file below stays on
    // disk.
    EXPECT_FALSE(qx::FileSystem::exists(positionPath("Temp/F/I/a.pdf.download")));
    EXPECT_TRUE(qx::FileSystem::exists(positionPath("Attachments/F/I1/done.pdf")));
    // With the queue empty the menu has nothing to act on, so the button is disabled although
    // there is still a finished file on the other tab.
    EXPECT_FALSE(screen->moreButton()->isEnabled());
    EXPECT_EQ(screen->downloadingTableView()->numberOfRowsInSection(0), 0);
}

TEST_F(DownloadManagerTest, DocumentsOpenInTheViewerAndOtherFilesInThePreview)
{
    logOn();
    // One file of each kind: the PDF is for the attachment viewer, the sound for the general
    // preview.
    writeFinished({ finished("a.pdf", "I1"), finished("voice.amr", "I1") });
    auto screen = openManager();
    selectTab(*screen, QXDownloadManagerViewController::TabFinished);
    auto table = screen->finishedTableView();
    m_window->tapView(*row(*table, 0));
    qx::RunLoop::main().runUntilIdle();
    auto viewer = std::dynamic_pointer_cast<QXAttachmentsContentViewController>(screen->presentedViewController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->title(), "a.pdf");
    // The viewer works on the same record object the screen has selected, not on a copy.
    EXPECT_EQ(viewer->fileModel(), screen->selectedFile());
    // The viewer must recognise the file as already downloaded, so that it shows the local copy.
    EXPECT_TRUE(viewer->fileHaveDownload());
    // The viewer has to go before the next tap, because the screen's presented controller is what
    // the following checks read.
    screen->dismissViewControllerAnimated(false);
    settle();

    m_window->tapView(*row(*table, 1));
    qx::RunLoop::main().runUntilIdle();
    // Casting a null pointer gives null, so the cast can come first. The two checks below then
    // tell apart a screen that never appeared and one of the wrong type.
    auto preview = std::dynamic_pointer_cast<qx::FilePreviewController>(screen->presentedViewController());
    ASSERT_TRUE(screen->selectedFile());
    EXPECT_EQ(QXFileModel::text(screen->selectedFile()->fileName()), "voice.amr");
    ASSERT_TRUE(screen->presentedViewController()) << "nothing presented";
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->path(), positionPath("Attachments/F/I1/voice.amr"));
    // The preview opens for the sound file even though it cannot show the contents and reports the
    // kind as unsupported.
    EXPECT_EQ(preview->shownKind(), qx::FilePreviewController::Kind::Unsupported);
}

// Files named alike, as the queue keeps them (the second of a name under a name of its own, marked
// with its id): each row and the screen it opens show that name, the second of a name with its
// mark, and open its own file, in the viewer or the preview.
TEST_F(DownloadManagerTest, FilesNamedAlikeShowTheirOwnNameAndOpenTheirOwnFile)
{
    logOn();
    // Pairs the name a file had with the name it is stored under. The first of a name keeps it;
    // the second gets a mark in brackets before the extension, as in "同名 (0000000b).pdf".
    struct Kept {
        const char* name;
        const char* onDisk;
    } kept[] = { { "同名.pdf", "同名.pdf" }, { "同名.pdf", "同名 (0000000b).pdf" }, { "录音.amr", "录音.amr" }, { "录音.amr", "录音 (0000000d).amr" } };
    Value list = Value::array();
    for (size_t index = 0; index < std::size(kept); ++index) {
        Value record = finished(kept[index].name, "I1");
        // The stored name is set on the record itself, since the plain file name is the same for
        // both files of a pair.
        record.set("localFileName", kept[index].onDisk);
        // Each record gets an id of its own, id-0 to id-3, so files named alike still differ in
        // more than their stored name.
        record.set("remoteFileName", "id-" + std::to_string(index));
        list.append(record);
        std::string path = positionPath(std::string("Attachments/F/I1/") + kept[index].onDisk);
        // The folder has to exist before the file is written into it.
        qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(path));
        ASSERT_TRUE(qx::FileSystem::writeAtomically(path, "file " + std::to_string(index)));
    }
    // The list is written straight to its place because these records carry fields of their own,
    // and before the screen opens, so that the screen finds it there.
    ASSERT_TRUE(qx::PropertyList::writeFile(positionPath("FinishPlist"), list));
    auto screen = openManager();
    selectTab(*screen, QXDownloadManagerViewController::TabFinished);
    auto table = screen->finishedTableView();
    // All four belong to I1 and stand in one section, so two records with the same file name are
    // not merged into one row.
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);
    for (long index = 0; index < 4; ++index) {
        SCOPED_TRACE(kept[index].onDisk);
        auto rowView = std::dynamic_pointer_cast<QXFileFinishedDownTableViewCell>(row(*table, index));
        ASSERT_TRUE(rowView);
        // The row shows the stored name; with the plain one the two files of a pair could not be
        // told apart.
        EXPECT_EQ(rowView->titleLabel()->text(), kept[index].onDisk);
        m_window->tapView(*rowView);
        qx::RunLoop::main().runUntilIdle();
        std::string own = positionPath(std::string("Attachments/F/I1/") + kept[index].onDisk);
        ASSERT_TRUE(screen->presentedViewController()) << "nothing presented";
        EXPECT_EQ(screen->presentedViewController()->title(), kept[index].onDisk);
        // The type of the presented screen decides which checks apply: the PDFs open in the
        // viewer, the sounds in the preview. In both cases the path must be the row's own file and
        // not that of its namesake.
        if (auto viewer = std::dynamic_pointer_cast<QXAttachmentsContentViewController>(screen->presentedViewController())) {
            EXPECT_EQ(viewer->localCopyPath(), own);
            EXPECT_TRUE(viewer->fileHaveDownload());
        } else {
            auto preview = std::dynamic_pointer_cast<qx::FilePreviewController>(screen->presentedViewController());
            ASSERT_TRUE(preview);
            EXPECT_EQ(preview->path(), own);
        }
        // Each round closes what it opened, so the next tap starts from the list again.
        screen->dismissViewControllerAnimated(false);
        settle();
    }
}

// The pictures stay in the build folder for a person to look at; the test checks they were made.
TEST_F(DownloadManagerTest, SnapshotsOfBothTabsAndTheActionRow)
{
    auto queue = queueOf({ "季度报告.pdf", "现场录像.mp4" }, 1);
    writeFinished({ finished("差旅行程单.pdf", "I1"), finished("报销说明.docx", "I1"), finished("语音留言.amr", "I2") });
    queue->loadFinishedFiles();
    queue->downloadAllTempFiles();
    auto screen = openManager();
    // The path is relative to the working directory; creating a folder that already exists is no
    // error.
    std::filesystem::create_directories("snapshots");
    settle();
    EXPECT_TRUE(qx::Renderer::writeSnapshot(*m_window, "snapshots/downloads-queued.png"));
    selectTab(*screen, QXDownloadManagerViewController::TabFinished);
    auto rowA = std::dynamic_pointer_cast<QXFileFinishedDownTableViewCell>(row(*screen->finishedTableView(), 0));
    ASSERT_TRUE(rowA);
    // Opens the action row first, so that the second picture shows it under the first file.
    rowA->showActionButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle();
    EXPECT_TRUE(qx::Renderer::writeSnapshot(*m_window, "snapshots/downloads-finished.png"));
}
