#include "DownloadScreenTestSupport.h"

#include "attachments/QXAttachmentsActionTableViewCell.h"
#include "attachments/QXAttachmentsContentViewController.h"
#include "attachments/QXAttachmentsListTableViewCell.h"
#include "attachments/QXAttachmentsListViewController.h"
#include "attachments/QXDownloadManagerViewController.h"
#include "attachments/QXFirstDownloadHint.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXLabel.h"
#include "foundation/ViewControllerNewProperties.h"
#include "form/model/QXFormFieldCellModel.h"
#include "net/QXDataService.h"
#include "platform/services/FilePreviewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "tests/platform/ui/DrawnRows.h"

#include <algorithm>
#include <filesystem>
#include <map>

using qx::IndexPath;
using qx::Value;

namespace {

// The attachment field "附件" of a demonstration travel instance: a PDF, a Word and an Excel file, a
// PowerPoint file, a text, pictures, a video and an archive.
constexpr const char* listTravelFormId = "wf-form-expense";
constexpr const char* listTravelInstanceId = "e8198948-702b-55f6-9429-161547ef9629";

} // namespace

class AttachmentListTest : public DownloadScreenTest {
protected:
    void SetUp() override
    {
        DownloadScreenTest::SetUp();
        QXAttachmentsModel::installAsFieldRecords();
    }
    void TearDown() override
    {
        QXFormFieldCellModel::setAttachmentRecordFactory({});
        DownloadScreenTest::TearDown();
    }

    std::shared_ptr<QXFormFieldCellModel> travelField(bool editable = true)
    {
        logOn();
        auto field = std::make_shared<QXFormFieldCellModel>();
        field->setControlTypes(Value(QXControlTypeAttachments));
        field->setEntityFormId(Value(listTravelFormId));
        field->setFormInstanceId(Value(listTravelInstanceId));
        field->setFieldName(Value("附件"));
        field->setCaption(Value("附件"));
        field->setIsEnable(editable);
        bool done = false;
        QXDataService::getFormAttachmentsWithFormTplId(Value(listTravelFormId), Value(listTravelInstanceId), Value("附件"), [&](const Value& list, const QXOutcome& outcome) {
            EXPECT_TRUE(outcome.success());
            field->setValue(list);
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return field;
    }

    std::shared_ptr<QXAttachmentsListViewController> openList(const std::shared_ptr<QXFormFieldCellModel>& field)
    {
        auto screen = std::make_shared<QXAttachmentsListViewController>();
        screen->setTitle(field->caption().stringValue());
        screen->setAttechmentsType(QXAttachmentsListViewController::AttachmentsTypeFormField);
        screen->setAttachmentsFieldModel(field);
        screen->setAttachments(field->attachmentRecords());
        return present(screen);
    }

    // Writes a downloaded copy of the row's file where the download queue keeps it; its path, or
    // nothing when it could not be written.
    std::string placeDownloadedCopy(const QXAttachmentsListViewController& screen, const std::string& name, const std::string& bytes)
    {
        auto record = screen.rows()[static_cast<size_t>(indexOf(screen, name))];
        std::string local = positionPath("Attachments/" + QXFilesDownloadManage::attachmentSubpath(record->formId(), record->instanceId(), record->fileName()));
        qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(local));
        return qx::FileSystem::writeAtomically(local, bytes) ? local : std::string();
    }

    long indexOf(const QXAttachmentsListViewController& screen, const std::string& name)
    {
        for (size_t i = 0; i < screen.rows().size(); ++i) {
            if (screen.rows()[i] && screen.rows()[i]->fileName().stringValue() == name)
                return static_cast<long>(i);
        }
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    static std::vector<std::string> titles(const std::vector<qx::PopupMenuItem>& items)
    {
        std::vector<std::string> result;
        for (auto& item : items)
            result.push_back(item.title);
        return result;
    }
    static bool alertTitled(const std::string& title)
    {
        for (auto& alert : qx::AlertView::visibleAlerts()) {
            if (alert->title() == title)
                return true;
        }
        return false;
    }
};

TEST_F(AttachmentListTest, RowsMenusAndTheActionRowThatWorksOnACopyOfTheFieldsFiles)
{
    auto field = travelField();
    size_t files = field->attachmentRecords().size();
    ASSERT_GE(files, 5u);
    auto screen = openList(field);
    EXPECT_EQ(titles(screen->menuItems()), (std::vector<std::string> { "批量删除", "下载全部", "下载管理" }));
    auto table = screen->table();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfRowsInSection(0), static_cast<long>(files));
    auto first = std::dynamic_pointer_cast<QXAttachmentsListTableViewCell>(row(*table, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLabel()->text(), field->attachmentRecords()[0]->fileName().stringValue());
    EXPECT_EQ(first->fileSizeLabel()->text().rfind("大小：", 0), 0u);

    // Unfolding one row and then another leaves one action row, under the second.
    first->showActionButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle();
    ASSERT_EQ(table->numberOfRowsInSection(0), static_cast<long>(files) + 1);
    auto action = std::dynamic_pointer_cast<QXAttachmentsActionTableViewCell>(row(*table, 1));
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->buttonsArray()[QXAttachmentsActionTableViewCell::ActionOpenWith]->isEnabled()) << "not downloaded";
    auto second = std::dynamic_pointer_cast<QXAttachmentsListTableViewCell>(row(*table, 2));
    second->showActionButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle();
    EXPECT_FALSE(field->attachmentRecords()[0]->isSelected());
    EXPECT_TRUE(std::dynamic_pointer_cast<QXAttachmentsListTableViewCell>(row(*table, 1)));
    EXPECT_TRUE(std::dynamic_pointer_cast<QXAttachmentsActionTableViewCell>(row(*table, 2)));
    // The field's own value never holds the action row's entry.
    EXPECT_EQ(field->value().count(), files);
    EXPECT_EQ(field->attachmentRecords().size(), files);

    // Its own arrow folds it.
    second = std::dynamic_pointer_cast<QXAttachmentsListTableViewCell>(row(*table, 1));
    second->showActionButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle();
    EXPECT_EQ(table->numberOfRowsInSection(0), static_cast<long>(files));

    // "下载管理" on the action row presents the manager and folds the row.
    first = std::dynamic_pointer_cast<QXAttachmentsListTableViewCell>(row(*table, 0));
    first->showActionButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle();
    action = std::dynamic_pointer_cast<QXAttachmentsActionTableViewCell>(row(*table, 1));
    action->buttonsArray()[QXAttachmentsActionTableViewCell::ActionDownloadManager]->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    qx::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QXDownloadManagerViewController>(screen->presentedViewController()));
    EXPECT_EQ(table->numberOfRowsInSection(0), static_cast<long>(files));
}

// A record row's name, its size and the separator under the row each keep their own band: the size's
// text, in a label lower than its font's line, lies below the name's text and clear of the row's
// bottom edge, where the table draws the separator, in batch mode too.
TEST_F(AttachmentListTest, TheSizeLineStandsBetweenTheNameAndTheSeparator)
{
    auto screen = openList(travelField());
    auto table = screen->table();
    ASSERT_TRUE(table);
    for (bool deleting : { false, true }) {
        SCOPED_TRACE(deleting ? "batch mode" : "plain list");
        auto first = std::dynamic_pointer_cast<QXAttachmentsListTableViewCell>(row(*table, 0));
        ASSERT_TRUE(first);
        first->setIsDeleting(deleting);
        first->refreshWithAttachmentsModel(first->model());
        ASSERT_DOUBLE_EQ(first->bounds().height(), 50);
        auto name = qx::rowsDrawnBy(*first, *first->titleLabel());
        auto size = qx::rowsDrawnBy(*first, *first->fileSizeLabel());
        ASSERT_GE(name.first, 0);
        ASSERT_GE(size.first, 0);
        EXPECT_LE(name.second, size.first) << "the size is drawn over the name";
        EXPECT_LE(size.second, 48) << "the size is drawn on the separator";
    }
}

TEST_F(AttachmentListTest, ArticlesAndFieldsThatCannotBeEditedHaveNoBatchDelete)
{
    auto field = travelField(false);
    auto screen = openList(field);
    EXPECT_EQ(titles(screen->menuItems()), (std::vector<std::string> { "下载全部", "下载管理" }));
    EXPECT_FALSE(screen->cellDeleteControlView());
    m_root->dismissViewControllerAnimated(false);
    qx::RunLoop::main().runUntilIdle();

    auto article = std::make_shared<QXAttachmentsListViewController>();
    article->setTitle("附件");
    article->setAttechmentsType(QXAttachmentsListViewController::AttachmentsTypeArticle);
    article->setAttachments({ QXAttachmentsModel::articleAttachmentWithDicData(Value::dictionary({ { "Id", "x" }, { "FileName", "通知.pdf" }, { "ArticleId", "A1" } })) });
    present(article);
    EXPECT_EQ(titles(article->menuItems()), (std::vector<std::string> { "下载全部", "下载管理" }));
    auto rowView = std::dynamic_pointer_cast<QXAttachmentsListTableViewCell>(row(*article->table(), 0));
    rowView->showActionButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle();
    auto action = std::dynamic_pointer_cast<QXAttachmentsActionTableViewCell>(row(*article->table(), 1));
    ASSERT_TRUE(action);
    EXPECT_EQ(action->buttonsArray()[QXAttachmentsActionTableViewCell::ActionDelete]->currentTitle(), "删除");
}

TEST_F(AttachmentListTest, DocumentsOpenInTheViewerAndOtherFilesAreQueuedAfterTheHintShownOnce)
{
    auto field = travelField();
    auto screen = openList(field);
    auto table = screen->table();
    m_window->tapView(*row(*table, indexOf(*screen, "差旅行程单.pdf")));
    qx::RunLoop::main().runUntilIdle();
    auto viewer = std::dynamic_pointer_cast<QXAttachmentsContentViewController>(screen->presentedViewController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->title(), "差旅行程单.pdf");
    // Closing the viewer with its own button shows the list's rows again.
    auto close = customNavigationBar(*viewer)->leftButton();
    ASSERT_TRUE(close);
    close->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settle(1);
    EXPECT_FALSE(screen->presentedViewController());
    auto first = row(*table, 0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->superview()) << "the list's rows are gone after the viewer closed";

    // A video is queued, after the hint.
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    m_window->tapView(*row(*table, indexOf(*screen, "会议录像.mp4")));
    ASSERT_TRUE(alertShown(QXFirstDownloadHint::message));
    EXPECT_FALSE(screen->presentedViewController());
    ASSERT_TRUE(answerAlert(QXFirstDownloadHint::message, 0));
    ASSERT_TRUE(waitFor([&] { return !queue->fileList().empty() || !queue->finishedList().empty(); }, 120));
    qx::PopupMenu::dismissMenu();

    // "下载全部" starts at once now.
    screen->moreButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    auto menu = qx::PopupMenu::visibleMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->chooseItemWithTitle("下载全部"));
    EXPECT_FALSE(alertShown(QXFirstDownloadHint::message));
}

// Two attachments of the list named alike (the Word file renamed as the PDF beside it): each is
// downloaded from its row into a file of its own, "打开方式" on each row opens that file, and the
// row shows that file's name, the second of the name with its mark.
TEST_F(AttachmentListTest, AttachmentsNamedAlikeAreDownloadedAndOpenedEachAsItself)
{
    auto field = travelField();
    std::shared_ptr<QXAttachmentsModel> pdf;
    std::shared_ptr<QXAttachmentsModel> word;
    for (auto& record : field->attachmentRecords()) {
        if (record->fileName() == Value("差旅行程单.pdf"))
            pdf = record;
        if (record->fileName() == Value("报销说明.docx"))
            word = record;
    }
    ASSERT_TRUE(pdf && word);
    word->setFileName(Value("差旅行程单.pdf"));
    auto screen = openList(field);
    auto table = screen->table();
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    auto rowOf = [&](const std::shared_ptr<QXAttachmentsModel>& record) {
        auto found = std::find(screen->rows().begin(), screen->rows().end(), record);
        return static_cast<long>(found - screen->rows().begin());
    };
    // Unfolds the record's action row and taps one of its buttons.
    auto tapAction = [&](const std::shared_ptr<QXAttachmentsModel>& record, int button) {
        auto recordRow = std::dynamic_pointer_cast<QXAttachmentsListTableViewCell>(row(*table, rowOf(record)));
        recordRow->showActionButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
        settle();
        auto action = std::dynamic_pointer_cast<QXAttachmentsActionTableViewCell>(row(*table, rowOf(record) + 1));
        if (!action || !action->buttonsArray()[button]->isEnabled())
            return false;
        action->buttonsArray()[button]->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
        qx::RunLoop::main().runUntilIdle();
        return true;
    };
    size_t finished = 0;
    for (auto& record : { word, pdf }) {
        ASSERT_TRUE(tapAction(record, QXAttachmentsActionTableViewCell::ActionDownload));
        answerAlert(QXFirstDownloadHint::message, 0);
        ASSERT_TRUE(waitForFinished(*queue, ++finished));
    }
    std::map<std::string, std::string> opened;
    for (auto& record : { pdf, word }) {
        ASSERT_TRUE(tapAction(record, QXAttachmentsActionTableViewCell::ActionOpenWith)) << "downloaded, it opens";
        auto preview = std::dynamic_pointer_cast<qx::FilePreviewController>(screen->presentedViewController());
        ASSERT_TRUE(preview);
        opened[record->remoteFileName().stringValue()] = preview->path();
        // The row and the preview show the name of the file that opens.
        auto recordRow = std::dynamic_pointer_cast<QXAttachmentsListTableViewCell>(row(*table, rowOf(record)));
        ASSERT_TRUE(recordRow);
        EXPECT_EQ(recordRow->titleLabel()->text(), qx::FileSystem::lastPathComponent(preview->path()));
        EXPECT_EQ(preview->title(), qx::FileSystem::lastPathComponent(preview->path()));
        screen->dismissViewControllerAnimated(false);
        settle();
    }
    // The list's first of the name keeps it, whichever was downloaded first.
    EXPECT_EQ(qx::FileSystem::lastPathComponent(opened[pdf->remoteFileName().stringValue()]), "差旅行程单.pdf");
    std::string wordPath = opened[word->remoteFileName().stringValue()];
    EXPECT_TRUE(qx::FileSystem::lastPathComponent(wordPath).ends_with(").pdf")) << wordPath;
    EXPECT_EQ(qx::FileSystem::read(opened[pdf->remoteFileName().stringValue()]).value_or("").rfind("%PDF", 0), 0u);
    EXPECT_EQ(qx::FileSystem::read(wordPath).value_or("").rfind("PK", 0), 0u) << "the Word file, a zip";
}

// The server refuses the delete: the downloaded copy and the rows stay. Accepted: the copy goes and
// the rows are the field's new list.
TEST_F(AttachmentListTest, BatchDeleteKeepsLocalCopiesUntilTheServerHasDeleted)
{
    auto field = travelField();
    auto screen = openList(field);
    auto table = screen->table();
    size_t files = field->attachmentRecords().size();
    std::string local = placeDownloadedCopy(*screen, "差旅行程单.pdf", "%PDF-1.4");
    ASSERT_FALSE(local.empty());

    screen->moreButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    ASSERT_TRUE(qx::PopupMenu::visibleMenu());
    EXPECT_TRUE(qx::PopupMenu::visibleMenu()->chooseItemWithTitle("批量删除"));
    settle(QXAttachmentsListViewController::batchBarSeconds + 0.1);
    ASSERT_TRUE(table->isEditing());
    m_window->tapView(*row(*table, indexOf(*screen, "差旅行程单.pdf")));
    m_window->tapView(*row(*table, indexOf(*screen, "报销说明.docx")));
    EXPECT_EQ(screen->deleteButton()->currentTitle(), "删除(2)");

    // Refused, failed on the server or dropped: the copy and the rows stay, and the user reads one
    // message, the data service's (the server's refusal with its message) or the sender's. (The
    // screen added its own "删除失败" to each.)
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::vector<std::string> alerts;
    } cases[] = {
        { "refused", [&] { server.setCannedAnswer({ "deleteFileAttatchments", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"附件已归档"}})", {} }); },
            { "删除附件失败|附件已归档" } },
        { "server error", [&] { server.setFault(devserver::FaultKind::ServerError, devserver::FaultRule { "deleteFileAttatchments", 1, {} }); },
            { "服务器错误，HTTP状态码：500" } },
        { "connection dropped", [&] { server.setFault(devserver::FaultKind::DropConnection, devserver::FaultRule { "deleteFileAttatchments", 1, {} }); },
            { QXInternetConnecter::unknownOutcomeTitle } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!table->isEditing()) {
            screen->beginDelete();
            settle(QXAttachmentsListViewController::batchBarSeconds + 0.1);
            m_window->tapView(*row(*table, indexOf(*screen, "差旅行程单.pdf")));
            m_window->tapView(*row(*table, indexOf(*screen, "报销说明.docx")));
        }
        shown = {};
        auto rowsBefore = screen->attachments();
        c.fail();
        screen->deleteButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
        ASSERT_TRUE(answerAlert("确定删除这2个附件吗？删除之后不可恢复哦！", 1));
        ASSERT_TRUE(waitFor([&] { return !shown.alerts.empty(); }, 120));
        // A dropped connection may have followed a deletion the server carried out: the list is read
        // again, and its rows, which end delete mode, must come before the next case begins.
        if (c.alerts == std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle }) {
            ASSERT_TRUE(waitFor([&] { return screen->attachments() != rowsBefore; }, 120)) << "the list was not read again";
        }
        settle(0.5);
        EXPECT_EQ(shown.alerts, c.alerts);
        for (auto& alert : qx::AlertView::visibleAlerts())
            EXPECT_EQ(alert->message(), "确定删除这2个附件吗？删除之后不可恢复哦！") << "the screen added an alert of its own: " << alert->title();
        EXPECT_TRUE(qx::FileSystem::exists(local)) << "a failed delete keeps the downloaded copy";
        EXPECT_EQ(screen->attachments().size(), files);
        EXPECT_TRUE(screen->selectedListModelArray().empty());
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearFaults();
        server.clearCannedAnswers();
        settle(QXAttachmentsListViewController::batchBarSeconds + 0.1);
        EXPECT_FALSE(table->isEditing());
    }

    // Accepted: the copy goes and the rows are the field's new list.
    screen->beginDelete();
    settle(QXAttachmentsListViewController::batchBarSeconds + 0.1);
    m_window->tapView(*row(*table, indexOf(*screen, "差旅行程单.pdf")));
    m_window->tapView(*row(*table, indexOf(*screen, "报销说明.docx")));
    screen->deleteButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    ASSERT_TRUE(answerAlert("确定删除这2个附件吗？删除之后不可恢复哦！", 1));
    ASSERT_TRUE(waitFor([&] { return screen->attachments().size() == files - 2; }, 120));
    EXPECT_FALSE(qx::FileSystem::exists(local));
    EXPECT_EQ(field->value().count(), files - 2);
    std::string ids;
    for (auto& request : server.requests()) {
        if (request.action != "deleteFileAttatchments")
            continue;
        for (auto& [name, value] : request.fields) {
            if (name == "ids")
                ids = value;
        }
    }
    EXPECT_EQ(std::count(ids.begin(), ids.end(), '|'), 1) << ids;
}

// A deletion whose answer is lost after the server deleted the files: the list is read again, so the
// rows the server deleted leave the screen and the field, and their downloaded copy goes; the user
// reads the sender's unknown-result message alone, and delete mode ends. (The list read nothing
// again and kept showing the deleted rows.)
TEST_F(AttachmentListTest, ADeletionWhoseAnswerIsLostReadsTheListAgainWithOneMessage)
{
    auto field = travelField();
    auto screen = openList(field);
    auto table = screen->table();
    size_t files = field->attachmentRecords().size();
    std::string local = placeDownloadedCopy(*screen, "差旅行程单.pdf", "%PDF-1.4");
    ASSERT_FALSE(local.empty());

    screen->beginDelete();
    settle(QXAttachmentsListViewController::batchBarSeconds + 0.1);
    m_window->tapView(*row(*table, indexOf(*screen, "差旅行程单.pdf")));
    m_window->tapView(*row(*table, indexOf(*screen, "报销说明.docx")));
    ASSERT_EQ(screen->deleteButton()->currentTitle(), "删除(2)");
    server.setFault(devserver::FaultKind::DropAfterStoring, devserver::FaultRule { "deleteFileAttatchments", 1, {} });
    shown = {};
    screen->deleteButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    ASSERT_TRUE(answerAlert("确定删除这2个附件吗？删除之后不可恢复哦！", 1));
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("deleteFileAttatchments").empty(); }, 120));
    ASSERT_TRUE(waitFor([&] { return screen->attachments().size() == files - 2; }, 120)) << "the list was not read again";
    settle(QXAttachmentsListViewController::batchBarSeconds + 0.1);

    EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
    EXPECT_TRUE(shown.checkmarks.empty()) << "a lost answer is no success";
    EXPECT_TRUE(qx::AlertView::visibleAlerts().empty()) << "the screen added an alert of its own";
    for (auto& record : screen->attachments()) {
        EXPECT_NE(record->fileName().stringValue(), "差旅行程单.pdf");
        EXPECT_NE(record->fileName().stringValue(), "报销说明.docx");
    }
    EXPECT_EQ(field->value().count(), files - 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), static_cast<long>(files - 2));
    EXPECT_FALSE(qx::FileSystem::exists(local)) << "the copy of a file the server deleted stays";
    EXPECT_FALSE(table->isEditing());
    EXPECT_TRUE(screen->selectedListModelArray().empty());
    m_window->layoutNow();
    std::filesystem::create_directories("snapshots");
    EXPECT_TRUE(qx::Renderer::writeSnapshot(*m_window, "snapshots/attachment-list-lost-delete.png"));
}
