// The workflow action sheet on the virtual clock against the development server: its steps, the
// memo that defaults to the action's name, the next-actor picks and their Done rule, and how it
// closes after a success or a failure.

#include "WorkflowTestSupport.h"

#include "foundation/QXNavigationController.h"
#include "platform/ui/AlertView.h"
#include "form/model/QXSubFormCellModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "workflow/QXPositionModel.h"
#include "workflow/QXRoleModel.h"
#include "workflow/QXTreeTableViewCell.h"
#include "workflow/QXWFActionViewController.h"

#include <filesystem>
#include <functional>

using namespace qx;
using namespace workflowdemo;

namespace {

// Opens the sheet over two plain screens and tells how it ended by which of them is on top: below
// after a success, instanceScreen after a failure or a cancel. Each test goes through openSheet,
// which loads the purchase request and pushes a sheet whose action code and list item fields
// decide its steps. One Done button serves the steps that need it; its tag names the current step,
// and pressDone goes on to the next step or sends the request. The tests advance the run loop
// themselves to let animations and the closing delay pass, and read what was sent from the
// server's record of requests.
class WorkflowActionSheetTest : public WorkflowServerTest {
protected:
    // The two screens are pushed in this order so that a sheet pushed later has instanceScreen
    // directly beneath it and below at the bottom of the stack. Both are plain view controllers,
    // since just their place in the stack is checked.
    void SetUp() override
    {
        WorkflowServerTest::SetUp();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        below = std::make_shared<ViewController>();
        instanceScreen = std::make_shared<ViewController>();
        navigation = QXNavigationController::create(below);
        window->setRootViewController(navigation);
        settle();
        navigation->pushViewController(instanceScreen, false);
        settle();
    }

    void TearDown() override
    {
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        window->setRootViewController(nullptr);
        window.reset();
        // The keyboard is shared by the whole process, and one test changes its height and raises
        // it, so it is reset before another test can meet it.
        Keyboard::shared().reset();
        WorkflowServerTest::TearDown();
    }

    // The purchase request waiting for Wang Qiang, opened as the instance screen opens it, with
    // the list item the sheet reads made from the fields given.
    std::shared_ptr<QXWFActionViewController> openSheet(const std::string& code, const Value& itemFields)
    {
        logOnAs("wangqiang");
        list = listProcessor(purchaseTpl);
        auto row = item(*list, "wfi-purchase-1");
        // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns one.
        EXPECT_TRUE(row);
        processor = openInstance(purchaseTpl, row, list);
        // Works on a copy, so that setting the Id does not reach the caller's Value: a Value can
        // share its contents, as the split test shows when it marks a line deleted.
        Value fields = itemFields.copy();
        fields.set("Id", "wfi-purchase-1");
        listItem = QXBaseModel::modelWithDicData<QXWFListCellModel>(fields);
        auto sheet = std::make_shared<QXWFActionViewController>();
        // The code, the processor and the list item are set before the push, so that the sheet has
        // them when it builds its first step.
        sheet->setActionType(code);
        sheet->setDataProcessor(processor);
        sheet->setListModel(listItem);
        navigation->pushViewController(sheet, false);
        settle();
        // Lets the opening animation finish, so that the frames the tests read are the final ones.
        RunLoop::main().advance(1);
        settle();
        return sheet;
    }

    // Waits for the action's request to be answered, then lets the closing animations run.
    bool closedAfterRequest()
    {
        // A request recorded earlier would satisfy this wait at once, so a test that opens several
        // sheets clears the requests before it presses Done.
        bool sent = waitFor([&] { return !server.requestsForAction("saveAndUpdateWFStatus").empty(); }, 120);
        // Up to 20 steps of half a second, 10 seconds in all, ending early once the bottom screen
        // is on top. A sheet that does not close therefore gives false and not an endless loop.
        for (int step = 0; step < 20 && navigation->topViewController() != below; ++step) {
            settle();
            RunLoop::main().advance(0.5);
        }
        settle();
        return sent && navigation->topViewController() == below;
    }

    // Searches depth first in list order. A unit is not returned but its sub-items are searched;
    // an empty list, or one that holds nothing but units, gives null.
    static std::shared_ptr<QXPositionModel> firstPosition(const std::vector<std::shared_ptr<QXPositionModel>>& records)
    {
        for (auto& record : records) {
            if (!record->isUnit())
                return record;
            if (auto found = firstPosition(record->subItems()))
                return found;
        }
        return nullptr;
    }

    // Sends the touch event to the button itself, without a hit test in the window, then lets the
    // change to the next step run to its end. The typing test taps through the window instead,
    // because there the hit test matters.
    void pressDone(QXWFActionViewController& sheet)
    {
        sheet.actionButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
        RunLoop::main().advance(1);
        settle();
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> below;
    std::shared_ptr<ViewController> instanceScreen;
    std::shared_ptr<NavigationController> navigation;
    // Each call of openSheet replaces this processor, the next one and the list item; the fixture
    // holds them while the sheet is up.
    std::shared_ptr<QXWFDataProcessor> list;
    std::shared_ptr<QXWFDataProcessor> processor;
    std::shared_ptr<QXWFListCellModel> listItem;
};

} // namespace

TEST_F(WorkflowActionSheetTest, ApprovalWithoutAChoiceSendsTheDefaultMemoAndClosesBothScreens)
{
    auto sheet = openSheet("1", Value::dictionary({ { "approveText", "批准" } }));
    Size screen = Screen::mainScreen().bounds().size;
    // The height of the memo card grows with the screen width: 185 at 320 wide, about 216.8 at
    // 375. On a 320 by 568 screen the card starts at (568 - 185) * 0.382, about 146.3.
    double M = screen.width / 320 * 185;
    Rect card = sheet->contentView()->frame();
    EXPECT_NEAR(card.y(), (screen.height - M) * 0.382, 0.01) << "the first memo card";
    EXPECT_NEAR(card.width(), screen.width - 30, 0.01);
    EXPECT_NEAR(card.height(), M, 0.01);
    EXPECT_EQ(sheet->titleLabel()->text(), "批准 - 请输入您的意见");
    EXPECT_EQ(sheet->memoTextView()->text(), "批准") << "the memo defaults to the action's name";
    EXPECT_EQ(sheet->actionButton()->tag(), QXWFActionViewController::DoneMemo);
    // No value means that the sheet did not ask for actors; "[]" would mean that it asked and
    // nobody is picked. The request below carries "[]" in both cases.
    EXPECT_FALSE(sheet->getNextActors()) << "no choice asked for";

    server.clearRequests();
    pressDone(*sheet);
    ASSERT_TRUE(closedAfterRequest()) << "success closes the sheet and the instance screen";
    auto request = last("saveAndUpdateWFStatus");
    EXPECT_EQ(request.field("actionResult"), "1");
    EXPECT_EQ(request.field("actionMemo"), "批准");
    EXPECT_EQ(request.field("actorList"), "[]");
}

TEST_F(WorkflowActionSheetTest, ForcedChoiceKeepsDoneOffUntilAPickAndSendsThePicks)
{
    auto sheet = openSheet("1", Value::dictionary({ { "chooseNextNodeActors", true }, { "forceChooseNextNodeActors", true } }));
    Size screen = Screen::mainScreen().bounds().size;
    // The step that picks actors fills the screen below the top 20 points, unlike the small memo
    // card.
    EXPECT_EQ(sheet->contentView()->frame(), Rect(0, 20, screen.width, screen.height - 20));
    EXPECT_EQ(sheet->titleLabel()->text(), "请指定下一节点执行者");
    EXPECT_FALSE(sheet->actionButton()->isEnabled());
    // The sheet offers positions and roles in separate lists, so the wait needs both to be filled
    // before either is used.
    ASSERT_TRUE(waitFor([&] { return !sheet->positionDataSource().empty() && !sheet->rolesDataSource().empty(); }, 120));

    // A role in the roles tab is type 7, a position under it 6; the same id picked again replaces it.
    auto role = std::dynamic_pointer_cast<QXRoleModel>(sheet->rolesDataSource()[0]);
    ASSERT_TRUE(role);
    // One loose cell serves for all the picks; the expected list is made from the Id of the record
    // passed beside it.
    auto cell = std::make_shared<QXTreeTableViewCell>(TableViewCellStyle::Subtitle, "row");
    sheet->didSelectCell(*cell, role);
    EXPECT_TRUE(sheet->actionButton()->isEnabled());
    EXPECT_EQ(*sheet->getNextActors(), Value::array({ Value::dictionary({ { "CompositeId", role->Id() }, { "ActorType", 7 } }) }).toJSON());
    sheet->didDeselectCell(*cell, role);
    EXPECT_FALSE(sheet->actionButton()->isEnabled()) << "forced: off again after the last unpick";
    // After the last unpick the list is empty but present, since the choice was asked for.
    EXPECT_EQ(*sheet->getNextActors(), "[]");

    // Goes to the tab at index 1 before a position is picked. The role was unpicked above, so the
    // request at the end must list the position alone.
    sheet->headScrollView(*sheet->inviteHeadScrollView(), 1);
    std::vector<std::shared_ptr<QXPositionModel>> tops;
    // The list is typed by the base model while firstPosition needs position models. The static
    // cast is unchecked, so it relies on the list holding nothing but QXPositionModel records.
    for (auto& record : sheet->positionDataSource())
        tops.push_back(std::static_pointer_cast<QXPositionModel>(record));
    auto position = firstPosition(tops);
    ASSERT_TRUE(position);
    sheet->didSelectCell(*cell, position);
    pressDone(*sheet);
    EXPECT_EQ(sheet->actionButton()->tag(), QXWFActionViewController::DoneMemo);
    // After a choice the memo card stands at a fixed 110 and not at the height worked out for a
    // first memo.
    EXPECT_DOUBLE_EQ(sheet->contentView()->frame().y(), 110) << "a memo after a choice";
    EXPECT_EQ(sheet->memoTextView()->text(), "同意") << "no approve text on the item";

    sheet->memoTextView()->setText("");
    pressDone(*sheet);
    ASSERT_TRUE(closedAfterRequest());
    auto request = last("saveAndUpdateWFStatus");
    EXPECT_EQ(request.field("actionMemo"), "") << "a cleared memo stays empty";
    EXPECT_EQ(request.field("actorList"), Value::array({ Value::dictionary({ { "CompositeId", position->Id() }, { "ActorType", 6 } }) }).toJSON());
}

// An action that fails returns to the instance screen after four seconds, with one message: the
// server's refusal under "执行失败", and nothing beside what the sender has shown (the mobile-data
// question answered 取消, an error page after which the action may have been carried out).
TEST_F(WorkflowActionSheetTest, FailureSaysItOnceAndReturnsToTheInstanceScreenAfterFourSeconds)
{
    // One way for the action to fail and the messages it must leave. The two alert fields are kept
    // apart because the sheet's alert is on the screen, while the sender's notice is collected in
    // shown.alerts.
    struct Case {
        const char* name;
        // Run once the sheet is open, so that the requests openSheet makes still succeed and only
        // the action fails.
        std::function<void()> fail;
        // The sheet's alert as "title|message", none where it adds nothing.
        const char* sheetAlert;
        // Null where the sender shows no alert. The mobile-data question does not count as one: it
        // is collected in openQuestions.
        const char* senderNotice;
    } cases[] = {
        { "refused by the server",
            [this] {
                server.setCannedAnswer({ "saveAndUpdateWFStatus", 1, 200, "application/json; charset=utf-8",
                    R"({"dto":{"success":false,"message":"节点已变更","data":null}})" });
            },
            "执行失败|节点已变更", nullptr },
        { "not sent: mobile data refused", [] { Reachability::setDeviceStatus(NetworkStatus::ReachableViaWWAN); }, nullptr, nullptr },
        { "answered with an error page", [this] { server.setFault(devserver::FaultKind::ServerError, { "saveAndUpdateWFStatus", 1 }); }, nullptr,
            "服务器错误，HTTP状态码：500" },
    };
    // Each case ends with instanceScreen on top, which is where the next openSheet needs the stack
    // to be.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = openSheet("2", Value::dictionary());
        EXPECT_EQ(sheet->memoTextView()->text(), "反对");
        // Drops whatever was shown while the sheet opened, so that the comparison below sees the
        // messages of the failure alone.
        shown.alerts.clear();
        c.fail();
        pressDone(*sheet);
        // Only the mobile-data case gets here, since its fail step is the one that changes the
        // network. Wi-Fi is put back at once, or the next case could be asked the question while
        // it opens its sheet.
        if (Reachability::isInternetReachableViaWWAN()) {
            ASSERT_TRUE(waitFor([&] { return !shown.openQuestions.empty(); }, 120));
            answerQuestion(0);
            Reachability::setDeviceStatus(NetworkStatus::ReachableViaWiFi);
        }
        settle();
        // Compares the whole list, so a second alert fails the test just as a missing one does.
        EXPECT_EQ(screenAlertTexts(), c.sheetAlert ? std::vector<std::string> { c.sheetAlert } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, c.senderNotice ? std::vector<std::string> { c.senderNotice } : std::vector<std::string> {});
        // The two advances bracket the delay: after 3 seconds the sheet must still be up, and
        // after 1.5 more, 4.5 in all, it must be gone.
        RunLoop::main().advance(3);
        settle();
        EXPECT_EQ(navigation->topViewController(), sheet) << "still up before four seconds";
        RunLoop::main().advance(1.5);
        settle();
        EXPECT_EQ(navigation->topViewController(), instanceScreen);
        // The alert outlives the sheet, so it is dismissed here; otherwise the next case would
        // find it among its own.
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearFaults();
        server.clearCannedAnswers();
    }
}

TEST_F(WorkflowActionSheetTest, CancelAndOutsideTapsReturnWithoutSending)
{
    auto sheet = openSheet("11", Value::dictionary());
    EXPECT_EQ(sheet->titleLabel()->text(), "挂起 - 请输入您的意见");
    server.clearRequests();
    // This point is outside the card, whose top is far lower, at about 146 on a 320 by 568 screen.
    sheet->tapAt(Point(5, 5));
    RunLoop::main().advance(1);
    settle();
    EXPECT_EQ(navigation->topViewController(), instanceScreen);
    EXPECT_TRUE(server.requestsForAction("saveAndUpdateWFStatus").empty());
}

// While the memo is being typed, a tap on Done or on the cancel button acts at once, on the card
// where the user sees it, although a tall keyboard has lifted the card and its going down would move
// the card back; a tap beside the card only ends the editing.
TEST_F(WorkflowActionSheetTest, WhileTypingTheMemoItsButtonsActOnTheFirstTap)
{
    // What a single tap leads to: the sheet stays with the keyboard down, it returns to the
    // instance screen, or it sends the action and closes both screens.
    enum class Outcome {
        EditingEnds,
        Cancelled,
        Sent,
    };
    struct Case {
        const char* what;
        // A function and not a fixed point, because the keyboard moves the card: the place is
        // worked out just before the tap, in the window's coordinates.
        std::function<Point(QXWFActionViewController&)> where;
        Outcome outcome;
    } cases[] = {
        { "beside the card", [](QXWFActionViewController& sheet) { return Point(160, sheet.contentView()->frame().maxY() + 8); }, Outcome::EditingEnds },
        { "the cancel button", [&](QXWFActionViewController& sheet) { return sheet.cancelButton()->convertPointTo(sheet.cancelButton()->bounds().center(), window.get()); },
            Outcome::Cancelled },
        { "Done", [&](QXWFActionViewController& sheet) { return sheet.actionButton()->convertPointTo(sheet.actionButton()->bounds().center(), window.get()); },
            Outcome::Sent },
    };
    Size screen = Screen::mainScreen().bounds().size;
    double M = screen.width / 320 * 185;
    // On a 320 by 568 screen the card reaches from about 146.3 to 331.3, which leaves some 236.7
    // points below it, less than the keyboard set next.
    double firstMemoY = (screen.height - M) * 0.382;
    // Taller than the room below the card.
    Keyboard::shared().setHeight(300);
    // The order of the cases matters. Sending closes the instance screen too, so Done comes last;
    // a case after it would open its sheet directly on the bottom screen and could not return to
    // instanceScreen.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        auto sheet = openSheet("1", Value::dictionary({ { "approveText", "批准" } }));
        ASSERT_EQ(sheet->actionButton()->currentTitle(), "批准");
        ASSERT_TRUE(sheet->memoTextView()->becomeFirstResponder());
        RunLoop::main().advance(0.5);
        settle();
        ASSERT_TRUE(Keyboard::shared().isVisible());
        // Makes sure the case is the one meant: if the card had not moved, a tap would land on its
        // button whether or not the editing ended first.
        ASSERT_LT(sheet->contentView()->frame().y(), firstMemoY - 1) << "the keyboard did not lift the card";
        server.clearRequests();
        // Goes through the window, so that finding the view under the point and ending the editing
        // both take part, as pressDone would not have them do.
        window->tap(test.where(*sheet));
        RunLoop::main().advance(1);
        settle();
        switch (test.outcome) {
        case Outcome::Sent: {
            ASSERT_TRUE(closedAfterRequest()) << "the first tap on Done did not act";
            EXPECT_EQ(last("saveAndUpdateWFStatus").field("actionMemo"), "批准");
            break;
        }
        case Outcome::Cancelled:
            EXPECT_EQ(navigation->topViewController(), instanceScreen) << "the first tap on the cancel button did not act";
            break;
        case Outcome::EditingEnds:
            EXPECT_EQ(navigation->topViewController(), sheet);
            EXPECT_NEAR(sheet->contentView()->frame().y(), firstMemoY, 0.01) << "the card is not back where the first memo stands";
            // This tap leaves the sheet open, so the test takes it off itself to give the next
            // case the same stack.
            navigation->popViewControllerAnimated(false);
            settle();
            break;
        }
        EXPECT_FALSE(Keyboard::shared().isVisible());
        if (test.outcome != Outcome::Sent) {
            EXPECT_TRUE(server.requestsForAction("saveAndUpdateWFStatus").empty());
        }
    }
}

TEST_F(WorkflowActionSheetTest, SplitApprovalPicksLinesInOrderAndSendsThemAsAnApproval)
{
    // The second field is not in the form, so the test covers both a list with lines and one that
    // cannot be found.
    auto sheet = openSheet("0", Value::fromJSON(R"({"splitItemListFields": ["wp-items", "no-such-field"], "canSplitFormData": true})"));
    Size screen = Screen::mainScreen().bounds().size;
    EXPECT_EQ(sheet->contentView()->frame(), Rect(0, 20, screen.width, screen.height - 20));
    EXPECT_EQ(sheet->titleLabel()->text(), "请选择数据进行分拆");
    EXPECT_EQ(sheet->actionButton()->titleForState(ControlStateNormal).value_or(""), "完成");
    EXPECT_EQ(sheet->actionButton()->tag(), QXWFActionViewController::DoneSplit);
    EXPECT_FALSE(sheet->actionButton()->isEnabled());

    auto table = sheet->splitTableView();
    ASSERT_EQ(table->superview(), sheet->contentView());
    // There is one section for each listed field, also for the one that is missing, so section
    // numbers match positions in splitItemListFields.
    ASSERT_EQ(sheet->numberOfSectionsInTableView(*table), 2);
    // The listed field that the form lacks: a bare 25-high section without rows.
    EXPECT_EQ(sheet->tableViewHeightForHeaderInSection(*table, 1), 25.0);
    EXPECT_FALSE(sheet->tableViewViewForHeaderInSection(*table, 1));
    EXPECT_EQ(sheet->tableViewNumberOfRowsInSection(*table, 1), 0);
    auto header = std::dynamic_pointer_cast<Label>(sheet->tableViewViewForHeaderInSection(*table, 0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), "  采购明细");
    ASSERT_EQ(sheet->tableViewNumberOfRowsInSection(*table, 0), 3);

    // A line the user deleted takes no room and cannot be picked.
    auto form = processor->mainFormDataInstance()->objFormData();
    auto field = form->formDicWithFieldId()->at("wp-items");
    auto lines = field->subFormLines();
    ASSERT_EQ(lines.size(), 3u);
    // The Value shares its contents with the line, so setting Action here marks the line in the
    // form itself; the row height of 0 below depends on that.
    Value deleted = lines[2]->dataDic();
    deleted.set("Action", "delete");
    EXPECT_EQ(sheet->tableViewHeightForRow(*table, IndexPath(2, 0)), 0.0);
    // A row is the line's own height plus 8 points.
    EXPECT_EQ(sheet->tableViewHeightForRow(*table, IndexPath(0, 0)), lines[0]->height() + 8);
    sheet->tableViewDidSelectRow(*table, IndexPath(2, 0));
    EXPECT_FALSE(sheet->actionButton()->isEnabled());

    // Done follows whether any line is picked; unpicked lines are not sent.
    sheet->tableViewDidSelectRow(*table, IndexPath(1, 0));
    EXPECT_TRUE(sheet->actionButton()->isEnabled());
    sheet->tableViewDidSelectRow(*table, IndexPath(0, 0));
    sheet->tableViewDidDeselectRow(*table, IndexPath(1, 0));
    EXPECT_TRUE(sheet->actionButton()->isEnabled());
    sheet->tableViewDidDeselectRow(*table, IndexPath(0, 0));
    EXPECT_FALSE(sheet->actionButton()->isEnabled());
    EXPECT_EQ(sheet->selectedSplitData().count(), 0u);
    // Row 1 is picked before row 0, so that the order of the picks differs from the order of the
    // rows.
    sheet->tableViewDidSelectRow(*table, IndexPath(1, 0));
    sheet->tableViewDidSelectRow(*table, IndexPath(0, 0));

    Value expected = Value::dictionary({ { "wfInstanceId", "wfi-purchase-1" }, { "FormTplId", processor->mainFormDataInstance()->objTplId() },
        { "InstanceId", processor->mainFormDataInstance()->objDataInstanceId() },
        { "FormItemListDatas",
            Value::array({ Value::dictionary({ { "ItemListFieldId", "wp-items" }, { "ItemListSubFields", Value::array({ lines[1]->Id(), lines[0]->Id() }) } }),
                Value::dictionary({ { "ItemListFieldId", "no-such-field" }, { "ItemListSubFields", "[]" } }) }) } });
    // Parsed first and compared as values, so that the spacing of the JSON text does not matter.
    EXPECT_EQ(Value::fromJSON(sheet->getSplitData()), expected);

    // Without a choice of actors the memo follows, named after the approval.
    pressDone(*sheet);
    EXPECT_FALSE(sheet->splitTableView()->superview());
    EXPECT_EQ(sheet->titleLabel()->text(), "同意 - 请输入您的意见");
    pressDone(*sheet);
    // A split goes out under an action name of its own, so closedAfterRequest, which waits for
    // saveAndUpdateWFStatus, would not see it.
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("splitAndUpdateWFStatus").empty(); }, 120));
    auto sent = server.requestsForAction("splitAndUpdateWFStatus").back();
    // The sheet was opened with code "0", yet the request carries "1", the result an ordinary
    // approval sends.
    EXPECT_EQ(sent.field("actionResult"), "1");
    EXPECT_EQ(sent.field("actionMemo"), "同意");
    EXPECT_EQ(Value::fromJSON(sent.field("splitFormData")), expected);
}

TEST_F(WorkflowActionSheetTest, SplitApprovalGoesOnToTheNextActorsWhenTheItemAsksForThem)
{
    // The choice of actors is asked for but not forced, so Done works further down without a pick.
    auto sheet = openSheet("0", Value::fromJSON(R"({"splitItemListFields": ["wp-items"], "chooseNextNodeActors": true})"));
    auto table = sheet->splitTableView();
    sheet->tableViewDidSelectRow(*table, IndexPath(0, 0));
    pressDone(*sheet);
    EXPECT_EQ(sheet->titleLabel()->text(), "请指定下一节点执行者");
    EXPECT_EQ(sheet->actionButton()->tag(), QXWFActionViewController::DoneActors);
    // The table pointer was taken in the first step and is still held here, so the test can ask
    // the same table whether it has left the card.
    EXPECT_FALSE(table->superview()) << "the split table leaves the card";
    pressDone(*sheet);
    EXPECT_EQ(sheet->titleLabel()->text(), "同意 - 请输入您的意见");
}

TEST_F(WorkflowActionSheetTest, PriorityButtonsShowTheirMarkBeforeTheirTitle)
{
    auto sheet = openSheet("101", Value::dictionary());
    // The frames are set by layout, so it must run before the snapshot is drawn and before they
    // are read.
    window->layoutNow();
    // The path is relative to the working directory. A folder that already exists is no error, and
    // the snapshot needs it to be there.
    std::filesystem::create_directories("snapshots");
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/workflow-priority.png"));
    for (const auto& button : { sheet->importantButton(), sheet->urgentButton() }) {
        SCOPED_TRACE(button->currentTitle());
        ASSERT_TRUE(button->superview());
        button->layoutIfNeeded();
        Rect mark = button->imageView()->frame();
        Rect title = button->titleLabel()->frame();
        EXPECT_EQ(mark.size, Size(20, 20)) << "the whole mark shows";
        EXPECT_NEAR(mark.midY(), button->bounds().midY(), 0.5);
        EXPECT_GT(title.width(), 0);
        EXPECT_GE(title.minX(), mark.maxX() + 10) << "the mark stands clear before the title";
        // Compares the free space on both sides: in a button 140 wide, a mark starting at 30 and a
        // title ending at 100 leave 30 on the left and 40 on the right, which passes; a centred
        // pair does not.
        EXPECT_LT(mark.minX(), button->bounds().maxX() - title.maxX()) << "the pair leans left of the middle";
        EXPECT_GT(mark.minX(), 0);
    }
}
