// The workflow instance screen against the development server: its menu for every status and
// rights case, the quick approval window, the comment entry and the history under it, load failures
// and closing.

#include "WorkflowTestSupport.h"

#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXFirstUseGuide.h"
#include "foundation/QXHeadScrollView.h"
#include "foundation/QXLabel.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXPopMenu.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/QXThinProgressBar.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/FocusTplType.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/TableView.h"
#include "report/QXReportDataRender.h"
#include "report/model/QXReportDataProcessor.h"
#include "workflow/QXWFActionViewController.h"
#include "workflow/QXWFDataInstanceView.h"
#include "workflow/QXWFDataViewController.h"
#include "workflow/QXWFHistoryView.h"

#include <filesystem>
#include <functional>
#include <optional>

using namespace qx;
using namespace workflowdemo;

namespace {

class WorkflowInstanceScreenTest : public WorkflowServerTest {
protected:
    void SetUp() override
    {
        WorkflowServerTest::SetUp();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        // The guide has been seen on this device.
        session->setPageFirstShowDic(Value::dictionary({ { "HaveShowWorkFlowGuide", 1 } }));
        root = std::make_shared<ViewController>();
        navigation = QXNavigationController::create(root);
        window->setRootViewController(navigation);
        settle();
    }

    void TearDown() override
    {
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        QXScreenRegistry::unregisterAll();
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        window->setRootViewController(nullptr);
        window.reset();
        WorkflowServerTest::TearDown();
    }

    std::shared_ptr<QXWFDataViewController> open(const Value& listItem, const char* instanceId = "wfi-expense-1")
    {
        auto screen = std::make_shared<QXWFDataViewController>();
        screen->setTitle("实例");
        screen->setWfTplId(Value(expenseTpl));
        if (listItem.isDictionary()) {
            Value item = listItem.copy();
            item.set("Id", instanceId);
            item.set("WFTplId", expenseTpl);
            screen->setWfInstanceId(Value(instanceId));
            screen->setWfListModel(QXBaseModel::modelWithDicData<QXWFListCellModel>(item));
        }
        navigation->pushViewController(screen, false);
        EXPECT_TRUE(waitFor([&] { return !screen->menuItems().empty() || !AlertView::visibleAlerts().empty() || !shown.alerts.empty(); }, 120));
        settle();
        RunLoop::main().advance(1);
        settle();
        return screen;
    }

    // A leave request of Liu Yang's, approved by Zhang Wei on to HR, where it waits for Zhao Min.
    std::string leaveRequestAtHR(const char* title)
    {
        logOnAs("liuyang");
        auto request = openInstance(leaveTpl, nullptr);
        setField(*request, "Title", title);
        setField(*request, "Days", "2");
        EXPECT_TRUE(request->checkDataPrepared());
        Completion submitted;
        request->saveWFWithStatus(QXWFDataProcessor::SaveMode::Submit, false, false, submitted.block());
        EXPECT_TRUE(run(submitted));
        EXPECT_TRUE(submitted.success) << submitted.message.description();
        std::string id = request->wfInstanceId().stringValue();
        logOnAs("zhangwei");
        auto list = listProcessor(leaveTpl);
        auto approval = openInstance(leaveTpl, item(*list, id), list);
        Completion approved;
        approval->updateWFStatusWithActionResult("1", "同意", Value(Value::array({ Value::dictionary({ { "CompositeId", hrPosition }, { "ActorType", 6 } }) }).toJSON()),
            approved.block());
        EXPECT_TRUE(run(approved));
        EXPECT_TRUE(approved.success) << approved.message.description();
        return id;
    }

    static std::vector<std::string> titles(const QXWFDataViewController& screen)
    {
        std::vector<std::string> names;
        for (auto& item : screen.menuItems())
            names.push_back(item->title);
        return names;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<NavigationController> navigation;
};

} // namespace

TEST_F(WorkflowInstanceScreenTest, MenuFollowsTheStatusAndTheRights)
{
    logOnAs("zhangwei");
    const std::string follow = QXCommonUtil::getLocalizedStringWithKey("addFocus");
    struct Case {
        const char* name;
        const char* item; // none: a new instance
        std::vector<std::string> menu;
        bool quickWindow;
        bool comment;
        bool valid;
    };
    const Case cases[] = {
        { "new instance", nullptr, { "暂存", "提交", follow }, false, false, false },
        { "created", R"({"status": 4, "createdByMyself": true, "isStartNode": true, "control": true})", { "暂存", "提交", follow }, false, false, false },
        { "running at the start node, created by the user", R"({"status": 5, "createdByMyself": true, "isStartNode": true})",
            { "暂存", "提交", "挂起", "终止", follow }, false, true, false },
        { "task at a later node with split, veto and control", R"({"status": 5, "isTask": true, "canSplitFormData": true, "veto": true, "control": true})",
            { "分拆审批", "否决", "挂起", "终止", follow }, true, true, true },
        { "created by the user at a later node, no task", R"({"status": 5, "createdByMyself": true})", { "撤回", follow }, false, true, true },
        { "suspended with control", R"({"status": 2, "control": true})", { "继续", "终止", follow }, false, true, true },
        { "completed with control", R"({"status": 1, "control": true, "veto": true})", { follow }, false, true, true },
        { "terminated with control", R"({"status": 3, "control": true})", { follow }, false, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = open(c.item ? Value::fromJSON(c.item) : Value());
        auto menu = titles(*screen);
        // Saving past the initiator stage depends on the node's rights, which the server decides.
        std::erase(menu, std::string("保存"));
        EXPECT_EQ(menu, c.menu);
        EXPECT_EQ(screen->quickExamineWindow()->superview() != nullptr, c.quickWindow);
        EXPECT_EQ(screen->commentEntranceButton()->superview() != nullptr, c.comment);
        EXPECT_EQ(screen->isValid(), c.valid);
        navigation->popToRootViewControllerAnimated(false);
        settle();
    }
    // The follow check is made only for an existing instance.
    auto checks = server.requestsForAction("checkIsFocus");
    for (auto& check : checks)
        EXPECT_EQ(check.field("instanceId"), "wfi-expense-1");
}

TEST_F(WorkflowInstanceScreenTest, QuickButtonsAndActionItemsPushTheSheetWithTheirCode)
{
    logOnAs("zhangwei");
    auto screen = open(Value::fromJSON(R"({"status": 5, "isTask": true, "approveText": "同意", "rejectText": "退回", "veto": true})"));
    EXPECT_EQ(screen->approveButton()->titleForState(ControlStateNormal).value_or(""), "同意");
    EXPECT_EQ(screen->rejectButton()->titleForState(ControlStateNormal).value_or(""), "退回");
    EXPECT_DOUBLE_EQ(screen->rejectButton()->frame().width(), screen->approveButton()->frame().width() - 35);
    screen->approveButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
    settle();
    auto sheet = std::dynamic_pointer_cast<QXWFActionViewController>(navigation->topViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->actionType(), "1");
    EXPECT_EQ(sheet->dataProcessor(), screen->dataProcessor());
    EXPECT_EQ(sheet->listModel(), screen->wfListModel());
    navigation->popViewControllerAnimated(false);
    settle();

    auto more = std::dynamic_pointer_cast<Button>(customNavigationBar(*screen)->rightButtonView());
    ASSERT_TRUE(more);
    screen->moreAction(*more);
    ASSERT_TRUE(QXPopMenu::visibleMenu());
    EXPECT_TRUE(QXPopMenu::visibleMenu()->tapItemWithTitle("否决"));
    settle();
    sheet = std::dynamic_pointer_cast<QXWFActionViewController>(navigation->topViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->actionType(), "3");
}

TEST_F(WorkflowInstanceScreenTest, CommentEntryOpensTheThreadThroughTheRegistry)
{
    logOnAs("zhangwei");
    std::vector<std::string> opened;
    QXScreenRegistry::setCommentThreadOpener([&](ViewController&, const Value& title, const Value& tplId, const Value& instanceId) {
        opened.push_back(title.stringValue() + "|" + tplId.stringValue() + "|" + instanceId.stringValue());
    });
    auto screen = open(Value::fromJSON(R"({"status": 5})"));
    screen->commentEntranceButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(opened, std::vector<std::string> { std::string("沟通|") + expenseTpl + "|wfi-expense-1" });
    EXPECT_TRUE(screen->commentEntranceButton()->isEnabled());
}

// The first-use guide lies over the screen once it is on show. A screen whose data came before it was
// in the window (pushed after its load started) keeps the guide for when it appears, instead of
// marking it seen without showing it.
TEST_F(WorkflowInstanceScreenTest, TheFirstUseGuideWaitsForTheScreenToAppear)
{
    logOnAs("zhangwei");
    session->setPageFirstShowDic(Value::dictionary());
    auto seen = [&] { return QXFirstUseGuide::hasShown(session->pageFirstShowDic(), "HaveShowWorkFlowGuide"); };
    auto screen = std::make_shared<QXWFDataViewController>();
    screen->setTitle("实例");
    screen->setWfTplId(Value(expenseTpl));
    screen->view();
    ASSERT_TRUE(waitFor([&] { return !screen->menuItems().empty(); }, 120)) << "the instance's data never came";
    settle();
    EXPECT_EQ(screen->guidePage(), nullptr);
    EXPECT_FALSE(seen()) << "the guide was marked seen before it was shown";

    navigation->pushViewController(screen, false);
    settle();
    ASSERT_NE(screen->guidePage(), nullptr) << "the screen appeared without its guide";
    EXPECT_EQ(screen->guidePage()->window(), window.get());
    EXPECT_TRUE(seen());
}

// A failed load ends the progress, builds nothing and says why once: a refusal in the screen's alert
// with the server's message, a dropped connection in the sender's alert alone. (A dropped connection
// brought "加载失败" beside the sender's alert.)
TEST_F(WorkflowInstanceScreenTest, LoadFailureEndsTheProgressAndSaysWhy)
{
    logOnAs("zhangwei");
    for (bool refused : { true, false }) {
        SCOPED_TRACE(refused ? "refused" : "connection dropped");
        shown = {};
        if (refused)
            server.setCannedAnswer({ "getWFDataInstances", 1, 200, "application/json; charset=utf-8",
                R"({"dto":{"success":false,"message":"流程实例不存在","data":null}})" });
        else
            server.setFault(devserver::FaultKind::DropConnection, { "getWFDataInstances", -1 });
        auto screen = open(Value::fromJSON(R"({"status": 5})"));
        EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "加载失败|流程实例不存在" } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
        EXPECT_FALSE(QXThinProgressBar::shared()->superview()) << "the progress ends";
        EXPECT_TRUE(screen->menuItems().empty()) << "nothing is built";
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // The back button still leaves.
        auto back = customNavigationBar(*screen)->leftButton();
        ASSERT_TRUE(back);
        back->sendActionsForControlEvents(ControlEventTouchUpInside);
        settle();
        RunLoop::main().advance(1);
        settle();
        EXPECT_EQ(navigation->topViewController(), root);
        server.clearFaults();
    }
}

// A 暂存 that fails gets one message: the server's refusal under "保存失败", and nothing beside what
// the sender has shown (the mobile-data question answered 取消, an error page after which the save
// may have been stored); the busy notice goes whatever the outcome.
TEST_F(WorkflowInstanceScreenTest, AFailedSaveGetsOneMessage)
{
    logOnAs("zhangwei");
    struct Case {
        const char* name;
        std::function<void()> fail;
        // The screen's alert as "title|message", none where it adds nothing.
        const char* screenAlert;
        const char* senderNotice;
    } cases[] = {
        { "refused by the server",
            [this] {
                server.setCannedAnswer({ "saveWorkflowInstance", 1, 200, "application/json; charset=utf-8",
                    R"({"dto":{"success":false,"message":"流程已提交，不能再保存"}})" });
            },
            "保存失败|流程已提交，不能再保存", nullptr },
        { "not sent: mobile data refused", [] { Reachability::setDeviceStatus(NetworkStatus::ReachableViaWWAN); }, nullptr, nullptr },
        { "answered with an error page", [this] { server.setFault(devserver::FaultKind::ServerError, { "saveWorkflowInstance", 1 }); }, nullptr,
            "服务器错误，HTTP状态码：500" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = open(Value::fromJSON(R"({"status": 4, "createdByMyself": true, "isStartNode": true})"));
        shown.alerts.clear();
        server.clearRequests();
        c.fail();
        screen->saveWFData(WorkflowActionCode::Save);
        if (Reachability::isInternetReachableViaWWAN()) {
            ASSERT_TRUE(waitFor([&] { return !shown.openQuestions.empty(); }, 120));
            answerQuestion(0);
            Reachability::setDeviceStatus(NetworkStatus::ReachableViaWiFi);
        }
        settle();
        EXPECT_EQ(screenAlertTexts(), c.screenAlert ? std::vector<std::string> { c.screenAlert } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, c.senderNotice ? std::vector<std::string> { c.senderNotice } : std::vector<std::string> {});
        EXPECT_TRUE(window->findViewsWithText("正在保存").empty());
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearFaults();
        server.clearCannedAnswers();
        navigation->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(WorkflowInstanceScreenTest, PresentedAsTheRootOfItsOwnStackItClosesByDismissal)
{
    logOnAs("zhangwei");
    auto screen = std::make_shared<QXWFDataViewController>();
    screen->setWfTplId(Value(expenseTpl));
    screen->setWfInstanceId(Value("wfi-expense-1"));
    screen->setWfListModel(QXBaseModel::modelWithDicData<QXWFListCellModel>(Value::fromJSON(R"({"Id": "wfi-expense-1", "status": 5})")));
    root->presentViewController(QXNavigationController::create(screen), false);
    ASSERT_TRUE(waitFor([&] { return !screen->menuItems().empty(); }, 120));
    settle();
    ASSERT_TRUE(navigation->presentedViewController());
    screen->backAction(*customNavigationBar(*screen)->leftButton());
    settle();
    RunLoop::main().advance(1);
    settle();
    EXPECT_FALSE(navigation->presentedViewController());
}

// A new leave request whose 提交 lost its answer after the server had started it; the user taps 暂存.
// The 暂存 finds the submitted request: the screen closes as after a 提交 and says 提交成功, where it
// said 已保存 for a save that sent nothing and stayed editable for a later 暂存 that the server
// refuses ("流程已提交，不能再保存"), and X warned of edits to be lost.
TEST_F(WorkflowInstanceScreenTest, ASaveThatFindsALostSubmissionStoredClosesAsAfterASubmission)
{
    logOnAs("liuyang");
    QXProgressHUD::setCurrentViewControllerSource([this] { return navigation->topViewController(); });
    auto screen = std::make_shared<QXWFDataViewController>();
    screen->setTitle("新建请假审批");
    screen->setWfTplId(Value(leaveTpl));
    navigation->pushViewController(screen, false);
    auto mainForm = [&]() -> std::shared_ptr<QXFormDataProcessor> {
        auto main = screen->dataProcessor()->mainFormDataInstance();
        auto form = main ? main->objFormData() : nullptr;
        return form && !form->packagedFields().empty() ? form : nullptr;
    };
    // The screen builds its tabs once its bar has grown, and the first tab shows the main form.
    auto mainFormShown = [&] {
        RunLoop::main().advance(0.5);
        window->layoutNow();
        return mainForm() != nullptr;
    };
    ASSERT_TRUE(waitFor(mainFormShown, 120)) << "the main form is not shown";
    settle();
    for (auto [name, value] : { std::pair { "Title", "丢了应答的年假" }, std::pair { "Days", "3" } }) {
        auto field = mainForm()->formDicWithFieldName()->find(name);
        ASSERT_NE(field, mainForm()->formDicWithFieldName()->end()) << name;
        field->second->setValue(Value(value));
    }
    EXPECT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
    auto processor = screen->dataProcessor();
    // The submission as the action sheet sends it; its answer is lost after the server started it.
    ASSERT_TRUE(processor->checkDataPrepared());
    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveWorkflowInstance", 1 });
    Completion lost;
    processor->saveWFWithStatus(QXWFDataProcessor::SaveMode::Submit, false, false, lost.block());
    ASSERT_TRUE(run(lost));
    ASSERT_FALSE(lost.success);
    server.clearFaults();
    server.clearRequests();

    screen->saveWFData(WorkflowActionCode::Save);
    // The message shows once the screen has slid off, on the screen under it.
    auto told = [&] {
        RunLoop::main().advance(0.1);
        return !window->findViewsWithText("提交成功").empty() || !window->findViewsWithText("已保存").empty();
    };
    ASSERT_TRUE(waitFor(told, 120));
    EXPECT_FALSE(window->findViewsWithText("提交成功").empty());
    EXPECT_TRUE(window->findViewsWithText("已保存").empty());
    EXPECT_TRUE(server.requestsForAction("saveWorkflowInstance").empty()) << "the request was found, and nothing sent again";
    EXPECT_EQ(navigation->topViewController(), root) << "the screen closed as after a 提交";
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

// A new leave request whose 提交 lost its answer after the server had started it: X does not call the
// form's edits unsaved but says that the 提交 may have succeeded; once the form is edited again, it
// warns of the unsaved edits.
TEST_F(WorkflowInstanceScreenTest, BackAfterALostSubmissionSaysItMayHaveSucceededUntilTheFormIsEdited)
{
    logOnAs("liuyang");
    auto screen = std::make_shared<QXWFDataViewController>();
    screen->setTitle("新建请假审批");
    screen->setWfTplId(Value(leaveTpl));
    navigation->pushViewController(screen, false);
    auto mainForm = [&]() -> std::shared_ptr<QXFormDataProcessor> {
        auto main = screen->dataProcessor()->mainFormDataInstance();
        auto form = main ? main->objFormData() : nullptr;
        return form && !form->packagedFields().empty() ? form : nullptr;
    };
    auto mainFormShown = [&] {
        RunLoop::main().advance(0.5);
        window->layoutNow();
        return mainForm() != nullptr;
    };
    ASSERT_TRUE(waitFor(mainFormShown, 120)) << "the main form is not shown";
    settle();
    auto setField = [&](const char* name, const char* value) {
        auto field = mainForm()->formDicWithFieldName()->find(name);
        ASSERT_NE(field, mainForm()->formDicWithFieldName()->end()) << name;
        field->second->setValue(Value(value));
        EXPECT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        settle();
    };
    setField("Title", "丢了应答后返回的年假");
    setField("Days", "2");
    auto processor = screen->dataProcessor();
    ASSERT_TRUE(processor->checkDataPrepared());
    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveWorkflowInstance", 1 });
    Completion lost;
    processor->saveWFWithStatus(QXWFDataProcessor::SaveMode::Submit, false, false, lost.block());
    ASSERT_TRUE(run(lost));
    ASSERT_FALSE(lost.success);
    server.clearFaults();
    settle();
    ASSERT_TRUE(screen->isModify());
    auto back = customNavigationBar(*screen)->leftButton();
    ASSERT_TRUE(back);

    screen->backAction(*back);
    settle();
    EXPECT_EQ(screenAlertTexts(),
        std::vector<std::string> { std::string(QXInternetConnecter::unknownOutcomeTitle)
            + "|上次的提交可能已经成功，但无法确认；如果没有成功，继续返回将丢失编辑好的信息。确定退出编辑吗？" });
    for (auto& alert : AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(navigation->topViewController(), screen) << "取消 keeps the screen";
    EXPECT_TRUE(back->isEnabled());

    setField("Days", "4");
    screen->backAction(*back);
    settle();
    EXPECT_EQ(screenAlertTexts(), std::vector<std::string> { "温馨提示|您当前有未保存的修改，继续返回将丢失编辑好的信息，确定退出编辑吗？" });
    for (auto& alert : AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(WorkflowInstanceScreenTest, AReportTabShowsTheRowsOfTheQueryTheInitiatorSaved)
{
    logOnAs("chenjing");
    auto screen = open(Value::fromJSON(R"({"status": 5, "isTask": true})"), "wfi-expense-2");
    ASSERT_TRUE(screen->isValid());
    // Main form, visit form, report; then the history and the chart.
    auto tab = std::dynamic_pointer_cast<QXWFDataInstanceView>(screen->headScrollViewContentCellViewForContentAtIndex(*screen->headScrollView(), 2));
    ASSERT_TRUE(tab);
    screen->headScrollView(*screen->headScrollView(), 2);
    EXPECT_EQ(screen->title(), "销售业绩统计");
    ASSERT_TRUE(tab->hasReportDataRender());
    auto grid = tab->reportDataRender();
    ASSERT_TRUE(waitFor([&] { return grid->reportTableView()->superview() != nullptr; }, 120));
    settle();
    EXPECT_FALSE(tab->reportFailureLabel());
    auto queries = server.requestsForAction("doReportQuery");
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_NE(queries[0].field("queryString").find("北辰物流"), std::string::npos) << queries[0].field("queryString");
    ASSERT_FALSE(grid->dataProcessor()->reportDataArray().empty());
    EXPECT_EQ(grid->reportTableView()->numberOfRowsInSection(0), static_cast<long>(grid->dataProcessor()->reportDataArray().size()));
    EXPECT_EQ(grid->viewController(), screen) << "the grid's sheets are presented from the instance screen";
    EXPECT_FALSE(screen->isModify()) << "showing the saved query is no change";
}

// The comment button floats over the right of the approval history. Wherever the timeline is
// scrolled, no text of an entry may lie under it, and no text that wraps in the narrower bubbles
// may be cut.
TEST_F(WorkflowInstanceScreenTest, NoTextOfTheHistoryLiesUnderTheCommentButton)
{
    logOnAs("zhangwei");
    Size phone = Screen::mainScreen().size();
    for (Size size : { Size(320, 568), Size(375, 667), Size(414, 736) }) {
        SCOPED_TRACE(size.width);
        Screen::mainScreen().setSize(size);
        window->setFrame(Screen::mainScreen().bounds());
        // Four steps, the last a veto with a memo of its own.
        auto screen = open(Value::fromJSON(R"({"status": 3, "control": true})"), "wfi-expense-4");
        auto button = screen->commentEntranceButton();
        ASSERT_TRUE(button->superview());
        Rect buttonFrame = button->convertRectTo(button->bounds(), window.get());

        auto tabs = screen->headScrollView();
        int64_t historyIndex = tabs->numberOfTabs() - 2;
        tabs->didSelectedAtIndex(historyIndex);
        auto history = std::dynamic_pointer_cast<QXWFHistoryView>(tabs->contentCellViewAtIndex(historyIndex));
        ASSERT_TRUE(history);
        ASSERT_TRUE(waitFor([&] { return !history->contentScrollView()->subviews().empty() && history->contentScrollView()->contentSize().height > 0; }, 120));
        RunLoop::main().advance(1);
        settle();
        ASSERT_TRUE(window->bounds().intersects(history->convertRectTo(history->bounds(), window.get()))) << "the history tab is in sight";

        // Every label of the timeline; and, bubble by bubble, every line of its text is shown, above
        // the next row of its column and inside the bubble, however many lines it wraps onto.
        std::vector<std::shared_ptr<QXLabel>> labels;
        bool vetoShown = false;
        for (auto& view : history->contentScrollView()->subviews()) {
            for (auto& part : view->subviews()) {
                if (auto label = std::dynamic_pointer_cast<QXLabel>(part))
                    labels.push_back(label);
                if (part->className() != "ImageView")
                    continue;
                auto& rows = part->subviews();
                for (size_t index = 0; index < rows.size(); ++index) {
                    auto label = std::dynamic_pointer_cast<QXLabel>(rows[index]);
                    ASSERT_TRUE(label);
                    labels.push_back(label);
                    vetoShown = vetoShown || label->text().starts_with("已否决");
                    double needed = QXCommonUtil::countSizeWithText(Value(label->text()), Size(label->frame().width(), 10000), label->font()).height;
                    double room = index + 2 < rows.size() ? rows[index + 2]->frame().y() : part->bounds().height();
                    EXPECT_LE(label->frame().y() + needed, room + 0.5) << label->text();
                    // The result's row keeps the fixed height of one line while its text fits on one;
                    // text that wraps must be given all its lines.
                    double oneLine = QXCommonUtil::countSizeWithText(Value(std::string()), Size(label->frame().width(), 10000), label->font()).height;
                    if (needed > oneLine + 0.5) {
                        EXPECT_GE(label->textRectForBounds(label->bounds(), 0).height(), needed - 0.5) << "\"" << label->text() << "\" is cut";
                    }
                }
            }
        }
        ASSERT_GE(labels.size(), 4u * 10);
        EXPECT_TRUE(vetoShown);

        auto scroll = history->contentScrollView();
        double bottom = scroll->contentSize().height + scroll->contentInset().bottom - scroll->bounds().height();
        for (double offset = 0; offset <= std::max(0.0, bottom); offset += 10) {
            scroll->setContentOffset(Point(0, offset));
            for (auto& label : labels) {
                Rect shown = label->convertRectTo(label->bounds(), window.get());
                EXPECT_FALSE(shown.intersects(buttonFrame)) << "\"" << label->text() << "\" at offset " << offset;
            }
        }
        navigation->popToRootViewControllerAnimated(false);
        settle();
    }
    Screen::mainScreen().setSize(phone);
    window->setFrame(Screen::mainScreen().bounds());
}

// 赵敏 files 年假申请（3天） from its screen (备案, then 备案 on the memo card) and the answer is lost.
// The screen reads the instance again and shows where the server holds it: where the filing was
// stored, it says "备案已执行" in place of a failure and offers 备案 and 退回 no more, and its history
// holds the filing; where the server never saw it, 备案 is still offered. Where the reading could not
// tell (the rows could not be read), 备案 is offered again, and the server's refusal of the second
// tap ("流程已结束") is told as the filing it is, not as a failure. (The screen offered 备案/退回 for
// ever, and the second tap said "执行失败 / 流程已结束".)
TEST_F(WorkflowInstanceScreenTest, ALostFilingShowsWhereTheServerHoldsTheInstance)
{
    const std::string follow = QXCommonUtil::getLocalizedStringWithKey("addFocus");
    struct Case {
        const char* name;
        // The request filed: the demonstration's, or a new one of that title made for the case.
        const char* instance;
        const char* title;
        std::function<void()> lose;
        bool stored;
        // The reading after the loss could not tell, so 备案 is still offered and is tapped again.
        bool again;
        const char* snapshot;
    } cases[] = {
        { "stored, its answer lost", "wfi-leave-1", nullptr,
            [this] { server.setFault(devserver::FaultKind::DropAfterStoring, { "saveAndUpdateWFStatus", 1 }); }, true, false, "workflow-lost-filing" },
        { "stored, its answer lost, the rows unread; 备案 again", nullptr, "调休申请（2天）",
            [this] {
                server.setFault(devserver::FaultKind::DropAfterStoring, { "saveAndUpdateWFStatus", 1 });
                server.setFault(devserver::FaultKind::ServerError, { "getListWorkflowData", 2 });
            },
            true, true, "workflow-lost-filing-again" },
        { "dropped before the server saw it", nullptr, "婚假申请（2天）",
            [this] { server.setFault(devserver::FaultKind::DropConnection, { "saveAndUpdateWFStatus", 1 }); }, false, false,
            "workflow-lost-filing-unstored" },
    };
    auto offersFiling = [](QXWFDataViewController& screen) {
        return screen.quickExamineWindow()->superview() && screen.approveButton()->titleForState(ControlStateNormal).value_or("") == "备案";
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string instance = c.instance ? std::string(c.instance) : leaveRequestAtHR(c.title);
        logOnAs("zhaomin");
        auto list = listProcessor(leaveTpl);
        auto row = item(*list, instance);
        ASSERT_TRUE(row);
        // Opened from the template's list, as the list screen opens it.
        auto screen = std::make_shared<QXWFDataViewController>();
        screen->setTitle(row->title().stringValue());
        screen->setWfListModel(row);
        screen->setWfTplId(row->WFTplId());
        screen->setWfInstanceId(row->Id());
        screen->setDataProcessor(list);
        navigation->pushViewController(screen, false);
        ASSERT_TRUE(waitFor([&] { return !screen->menuItems().empty(); }, 120));
        settle();
        RunLoop::main().advance(1);
        settle();
        ASSERT_TRUE(offersFiling(*screen));

        auto file = [&] {
            screen->approveButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
            settle();
            RunLoop::main().advance(1);
            settle();
            auto sheet = std::dynamic_pointer_cast<QXWFActionViewController>(navigation->topViewController());
            ASSERT_TRUE(sheet);
            EXPECT_EQ(sheet->memoTextView()->text(), "备案");
            size_t sent = server.requestsForAction("saveAndUpdateWFStatus").size();
            sheet->actionButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
            RunLoop::main().advance(1);
            ASSERT_TRUE(waitFor([&] { return server.requestsForAction("saveAndUpdateWFStatus").size() > sent; }));
            for (int step = 0; step < 20 && navigation->topViewController() != screen; ++step) {
                settle();
                RunLoop::main().advance(0.5);
            }
            settle();
            ASSERT_EQ(navigation->topViewController(), screen) << "the sheet went back to the instance screen";
            // The screen builds itself anew where the instance moved on.
            RunLoop::main().advance(1);
            settle();
        };
        shown = {};
        c.lose();
        file();
        if (c.again) {
            EXPECT_TRUE(screenAlertTexts().empty()) << "nothing was found yet";
            EXPECT_TRUE(offersFiling(*screen)) << "the screen shows the instance as it knew it";
            for (auto& alert : AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            file();
        }
        if (c.stored && !c.again) {
            // The step found taken is the one message of the tap: the sender's "unknown" is not shown.
            EXPECT_EQ(shown.alerts, std::vector<std::string> {});
        } else {
            ASSERT_FALSE(shown.alerts.empty());
            EXPECT_EQ(shown.alerts.front(), QXInternetConnecter::unknownOutcomeTitle);
            for (size_t index = 1; index < shown.alerts.size(); ++index)
                EXPECT_EQ(shown.alerts[index], "服务器错误，HTTP状态码：500") << "only the rows that could not be read";
        }
        EXPECT_EQ(screenAlertTexts(), c.stored ? std::vector<std::string> { "备案已执行|" } : std::vector<std::string> {});
        std::filesystem::create_directories("snapshots");
        EXPECT_TRUE(Renderer::writeSnapshot(*window, std::string("snapshots/") + c.snapshot + ".png"));
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        settle();

        // The server holds the request filed once, or not at all; the screen and the list show it so.
        auto now = item(*listProcessor(leaveTpl), instance);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->workflowStatus(), c.stored ? WorkflowStatus::Completed : WorkflowStatus::Running);
        EXPECT_EQ(item(*list, instance)->workflowStatus(), now->workflowStatus()) << "the list shows it";
        EXPECT_EQ(screen->wfListModel()->workflowStatus(), now->workflowStatus());
        EXPECT_EQ(offersFiling(*screen), !c.stored);
        EXPECT_EQ(titles(*screen), std::vector<std::string> { follow });
        size_t filings = 0;
        for (auto& request : server.requestsForAction("saveAndUpdateWFStatus"))
            filings += request.field("wfInstanceId") == instance ? 1 : 0;
        EXPECT_EQ(filings, c.again ? 2u : 1u);

        auto tabs = screen->headScrollView();
        int64_t historyIndex = tabs->numberOfTabs() - 2;
        tabs->didSelectedAtIndex(historyIndex);
        auto history = std::dynamic_pointer_cast<QXWFHistoryView>(tabs->contentCellViewAtIndex(historyIndex));
        ASSERT_TRUE(history);
        ASSERT_TRUE(waitFor([&] { return !history->contentScrollView()->subviews().empty(); }, 120));
        RunLoop::main().advance(1);
        settle();
        EXPECT_EQ(history->findViewsWithText("人事备案").size(), c.stored ? 1u : 0u) << "the filing in the history";
        EXPECT_TRUE(Renderer::writeSnapshot(*window, std::string("snapshots/") + c.snapshot + "-history.png"));
        server.clearFaults();
        navigation->popToRootViewControllerAnimated(false);
        settle();
    }
}

// A follow tapped in the instance screen's menu whose answer is lost: the menu then offers what the
// server holds. (It went on offering 关注 while the server held the follow.)
TEST_F(WorkflowInstanceScreenTest, ALostFollowLeavesTheMenuAsTheServerHoldsIt)
{
    logOnAs("zhangwei");
    struct Case {
        const char* name;
        const char* action;
        devserver::FaultKind fault;
        // Whether the server holds the follow afterwards, and the menu item then offered.
        bool followed;
        const char* offered;
    } cases[] = {
        { "关注 stored, its answer lost", "addPositionFocus", devserver::FaultKind::DropAfterStoring, true, "取消关注" },
        { "取消关注 stored, its answer lost", "cancelPositionFocus", devserver::FaultKind::DropAfterStoring, false, "添加关注" },
        { "关注 dropped before the server saw it", "addPositionFocus", devserver::FaultKind::DropConnection, false, "添加关注" },
    };
    auto screen = open(Value::fromJSON(R"({"status": 5})"));
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setFault(c.fault, { c.action, 1 });
        size_t sent = server.requestsForAction(c.action).size();
        screen->focusItem()->action();
        ASSERT_TRUE(waitFor([&] { return server.requestsForAction(c.action).size() > sent; }));
        settle();
        EXPECT_EQ(screen->focusItem()->title, c.offered);
        std::optional<bool> followed;
        QXInternetConnecter::checkIsFocusWithTplType(focusTplTypeValue(FocusTplType::Workflow), Value(expenseTpl), Value("wfi-expense-1"), Value(),
            [&](bool answer, const QXOutcome&) { followed = answer; });
        ASSERT_TRUE(waitFor([&] { return followed.has_value(); }));
        EXPECT_EQ(*followed, c.followed) << "what the server holds";
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearFaults();
    }
}
