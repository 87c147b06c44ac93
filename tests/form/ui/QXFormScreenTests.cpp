// The form screen, its table and cells, and the shared input panel, against the development server
// on the virtual clock.

#include "../../home/CodePictures.h"
#include "../../net/ServerTestFixture.h"

#include <atomic>
#include <thread>

#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/ui/QXFormListCellModel.h"
#include "form/ui/cells/QXFormAttachmentsFieldCell.h"
#include "form/ui/cells/QXFormChooseFieldCell.h"
#include "attachments/QXPhotoAlbumView.h"
#include "form/ui/cells/QXFormImageFieldCell.h"
#include "form/ui/cells/QXFormInputFieldCell.h"
#include "form/ui/cells/QXFormLabelFieldCell.h"
#include "form/ui/panel/QXTalkerView.h"
#include "form/ui/screen/QXFormDataRender.h"
#include "form/ui/screen/QXFormDataViewController.h"
#include "form/ui/screen/QXFormFieldCellRegistry.h"
#include "form/ui/screen/QXFormHeadView.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXLabel.h"
#include "foundation/QXImageView.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXScreenRegistry.h"
#include "form/ui/QXFormListViewController.h"
#include "foundation/QXCheckBox.h"
#include "foundation/QXThinProgressBar.h"
#include "net/QXRoleActionModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/PinyinInitials.h"
#include "attachments/QXImageBrowseViewController.h"
#include "attachments/QXCameraCheck.h"
#include "attachments/QXUploadImageViewController.h"
#include "platform/base/UserDefaults.h"
#include "platform/runtime/BackgroundBuild.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/HookRegistry.h"
#include "platform/media/CameraDevice.h"
#include "platform/media/ZBarReaderDelegate.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/PopupView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <filesystem>

using namespace qx;

namespace {

// The application's answers that the cells use: the screen on top and the window.
class FormTestSession : public TestSession {
public:
    // Climbs the chain of presented screens to its end and decides there. With the form alone the
    // climb stops where it began, at the form's navigation controller, and the form is the answer;
    // with the picture browser presented over it, the browser is. A test can thus ask the session
    // which screen a cell has just opened.
    std::shared_ptr<ViewController> currentViewController() const override
    {
        // The screen on top, or what its navigation controller presents over it.
        auto current = top.lock();
        // Empty before the first screen is opened, and again once a test has let its screen go.
        if (!current)
            return nullptr;
        // The climb starts at the navigation controller where there is one, because a presentation
        // may hang on it instead of on the form. The cast gives both arms of the choice the same
        // pointer type.
        std::shared_ptr<ViewController> presenter = current->navigationController()
            ? std::static_pointer_cast<ViewController>(current->navigationController()->shared_from_this())
            : current;
        while (presenter->presentedViewController())
            presenter = presenter->presentedViewController();
        // A chain that ends in a navigation controller, the form's own or a presented one, is
        // answered with the form, so a container is not returned.
        return presenter == current || std::dynamic_pointer_cast<NavigationController>(presenter) ? current : presenter;
    }
    std::shared_ptr<Window> window() const override { return shownWindow.lock(); }

    // Held weakly so that the session, which lives as long as the fixture, keeps no screen alive.
    // The test that leaves a half-built form counts on the screen expiring once the window and the
    // fixture have dropped it.
    std::weak_ptr<ViewController> top;
    std::weak_ptr<Window> shownWindow;
};

// Gives each test a key window, an installed session and a logged-on user; the form itself comes
// from open(). Several things used here are process-wide (the HUD's source, the guide flags, the
// input panel, the keyboard), so what SetUp() installs, TearDown() must take back.
class FormScreenTest : public ServerTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before the server's address is read for the session.
        ServerTest::SetUp();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        formSession = std::make_shared<FormTestSession>();
        formSession->setBaseUrl(server.baseUrl());
        formSession->shownWindow = window;
        // One session object under two names: formSession gives the tests the fields declared
        // here, session is the handle of the base fixture.
        session = formSession;
        QXSessionState::install(session);
        // Reads the screen member at each call, so the HUD follows whichever form open() made
        // last. The lambda captures the fixture, which is why TearDown() clears the source.
        QXProgressHUD::setCurrentViewControllerSource([this] { return std::static_pointer_cast<ViewController>(screen); });
        // The user has seen the one-time guide of the more button, so it covers no snapshot.
        m_firstShowFlags = Value::dictionary({ { "HaveShowMoreButtonGuide", 1 } });
        // The flags are captured by value, so the lambda needs nothing of the fixture to answer.
        QXCustomNavigationBar::setFirstShowFlagsSource([flags = m_firstShowFlags] { return flags; });
        // Comes last, so that the logon already runs on the installed session and its server
        // address.
        logOn();
    }

    // Takes down what floats over the window first, then the shared sources, then the screen and
    // window, and the base fixture last, so that the session and server are still there while the
    // screens go.
    void TearDown() override
    {
        PopupMenu::dismissMenu();
        // An alert left open would show in the next test.
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        auto panel = QXTalkerView::sharedTalkerView();
        // Hiding is a slide on the virtual clock. The second that follows lets it end before the
        // panel, shared by the tests, is handed on.
        panel->hideTalkerView();
        run(1);
        // A panel left busy would refuse to show in the next test.
        panel->setIsBusy(false);
        // Drops the lambda that points into this fixture before the fixture is gone.
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        QXCustomNavigationBar::setFirstShowFlagsSource(nullptr);
        Keyboard::shared().reset();
        // The window lets go of the screen first and the member after it, so the screen is
        // released while its window still exists.
        window->setRootViewController(nullptr);
        screen.reset();
        window.reset();
        ServerTest::TearDown();
    }

    // Lets answers arrive and the clock run on, so slides, reloads and HUDs end.
    void run(double seconds = 1)
    {
        // Answers already on their way are handled before the clock moves; a reload they schedule
        // then falls inside the time that is advanced.
        settle();
        // A fill of the shown form ends on the main queue once its lines are built on another thread.
        waitFor([] { return BackgroundBuild::unpublishedCount() == 0; });
        // Timed work, such as the table's reload 0.2 s after a change, happens only as the clock
        // is advanced. The settle() after it takes in what those timers started.
        RunLoop::main().advance(seconds);
        settle();
    }

    // Opens the form and returns when it has loaded. A null instanceId means a new form, a null
    // row means that no list row opened it, and formU false is the read-only open. The result is
    // also kept in screen, where cellOfField() and table() look for it, so a second call replaces
    // the form that they work on.
    std::shared_ptr<QXFormDataViewController> open(const Value& instanceId, std::shared_ptr<QXFormListCellModel> row = nullptr,
        std::shared_ptr<QXRoleActionModel> rights = nullptr, bool formU = true)
    {
        screen = std::make_shared<QXFormDataViewController>();
        screen->setTitle("全部控件演示");
        screen->setFormTplId(Value("tpl-controls"));
        screen->setFormInstanceId(instanceId);
        screen->setFormListModel(std::move(row));
        screen->setRoleActionModel(std::move(rights));
        screen->setFormU(formU);
        // The screen gets its template, instance, row and rights before the window takes it, so
        // that the load finds them set.
        window->setRootViewController(NavigationController::create(screen));
        formSession->top = screen;
        // Set again here because one test replaces the window between two openings.
        formSession->shownWindow = window;
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function that
        // returns the screen does not allow.
        EXPECT_TRUE(waitFor([&] { return !screen->isLoading(); }));
        run();
        return screen;
    }

    // Stands for the list row that opened the form. row(false, false) is a draft, row(true, false)
    // a submitted record and row(true, true) a submitted and locked one.
    static std::shared_ptr<QXFormListCellModel> row(bool isValid, bool isBlock)
    {
        auto model = std::make_shared<QXFormListCellModel>();
        model->setIsValid(Value(isValid));
        model->setIsBlock(Value(isBlock));
        return model;
    }

    // An object with both flags false is not the same as passing null to open(). With an object
    // the rights are known; with null on a submitted row the screen asks the server for them.
    static std::shared_ptr<QXRoleActionModel> rights(bool su, bool u)
    {
        auto model = std::make_shared<QXRoleActionModel>();
        model->setMySU(su);
        model->setMyU(u);
        return model;
    }

    std::shared_ptr<TableView> table() { return screen->dataRender()->tableView(); }

    // Finds the row of a field by comparing field pointers across the groups, scrolls it to the
    // middle and returns its cell. The result is null when the field is in no group or when its
    // cell is of another class than Cell. The call moves the table, so a test that measures
    // offsets must set the offset again afterwards.
    template<typename Cell>
    std::shared_ptr<Cell> cellOfField(const std::string& fieldId)
    {
        auto field = screen->dataProcessor()->fieldWithId(fieldId);
        auto& groups = screen->dataProcessor()->packagedFields();
        for (size_t section = 0; section < groups.size(); ++section) {
            auto& fields = groups[section]->fieldsArray();
            for (size_t index = 0; index < fields.size(); ++index) {
                if (fields[index] != field)
                    continue;
                IndexPath path(static_cast<long>(index), static_cast<long>(section));
                table()->scrollToRow(path, TableViewScrollPosition::Middle, false);
                // The layout runs between the scroll and the question for the cell, so that the
                // row scrolled to has its cell in place.
                window->layoutNow();
                return std::dynamic_pointer_cast<Cell>(table()->cellForRow(path));
            }
        }
        return nullptr;
    }

    // Looks through the whole window, so texts of HUDs, sheets and the navigation bar count as
    // well as those of the form.
    bool windowShows(const std::string& text) { return !window->findViewsWithText(text).empty(); }

    // Presses a button of the newest alert by a touch in the window, so the alert must really be
    // reachable there. A failing ASSERT leaves this helper but not the test that called it.
    void tapAlertButton(long index)
    {
        auto alerts = AlertView::visibleAlerts();
        ASSERT_FALSE(alerts.empty());
        // Gives the buttons their places before the touch is aimed at one of them.
        window->layoutNow();
        window->tapView(*alerts.back()->buttonAtIndex(index));
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<QXFormDataViewController> screen;
    std::shared_ptr<FormTestSession> formSession;

private:
    Value m_firstShowFlags;
};

// The form is built and filled off the main queue; the user may leave the screen before that ends.
// The screen, its processor and the half-built form go without anything reaching them afterwards.
TEST_F(FormScreenTest, LeavingWhileTheFormIsBuiltOrFilledIsSafe)
{
    // The two names are the steps at which the worker is stopped: while the fields are built and
    // while the values are filled in.
    for (const char* stage : { "packageFields", "fillValueToFieldsWithData" }) {
        SCOPED_TRACE(stage);
        // Atomic because the hook sets and reads these flags on the worker thread while the test
        // does so on the main thread.
        std::atomic<bool> entered { false };
        std::atomic<bool> release { false };
        // Runs at the start of the stage, on the thread that executes it, and keeps it there until
        // release is set. That makes the moment of leaving exact instead of a matter of timing.
        // The hook refers to the two flags of this round, so it is removed before the round ends.
        auto hook = HookRegistry::shared().addBefore("QXFormDataProcessor", stage, [&](HookRegistry::Invocation&) {
            entered = true;
            while (!release)
                std::this_thread::yield();
        });
        screen = std::make_shared<QXFormDataViewController>();
        screen->setTitle("全部控件演示");
        screen->setFormTplId(Value("tpl-controls"));
        screen->setFormInstanceId(Value("inst-1001"));
        screen->setRoleActionModel(rights(false, true));
        window->setRootViewController(NavigationController::create(screen));
        formSession->top = screen;
        // From here on the worker is known to stand inside the stage, so the form is certainly
        // unfinished when the user leaves.
        ASSERT_TRUE(waitFor([&] { return entered.load(); }));
        EXPECT_TRUE(screen->isLoading());
        // Weak pointers watch the screen and its processor without keeping them alive; they must
        // be taken before the screen is dropped.
        std::weak_ptr<QXFormDataViewController> left = screen;
        std::weak_ptr<QXFormDataProcessor> processor = screen->dataProcessor();
        // The window and the fixture are the owners the test knows of. Both let go while the
        // worker still waits, and only then may the stage go on.
        window->setRootViewController(nullptr);
        formSession->top.reset();
        screen.reset();
        release = true;
        // First the workers finish, then run() handles what they queued for the main thread. Only
        // after both can an expired pointer show that nothing held on to the screen.
        DispatchQueue::waitForWorkers();
        run(1);
        EXPECT_TRUE(left.expired());
        EXPECT_TRUE(processor.expired());
        HookRegistry::shared().remove(hook);
    }
}

TEST_F(FormScreenTest, MenuFollowsTheRightsOfTheOpenerAndTheRow)
{
    // The first four inputs go to open() as they are; menu is the expected list of titles, in
    // order.
    struct Case {
        const char* name;
        Value instanceId;
        std::shared_ptr<QXFormListCellModel> row;
        std::shared_ptr<QXRoleActionModel> rights;
        bool formU;
        std::vector<std::string> menu;
    };
    // The full menu in its order, as a draft shows it. It is also the measure for the shorter
    // lists of the other cases.
    std::vector<std::string> all { "从其他单据复制", "暂存", "提交", "重新加载", "添加关注" };
    // Read against each other, the cases give the rules. Without an instance there is nothing to
    // reload or follow. A submitted record loses 暂存 and keeps copying and 提交 only with a right to
    // change it. A lock takes those away even from a user with the update right. The read-only
    // open leaves just 重新加载 and 添加关注.
    std::vector<Case> cases {
        { "new instance", Value(), nullptr, nullptr, true, { "从其他单据复制", "暂存", "提交" } },
        { "draft", Value("inst-1001"), row(false, false), rights(false, false), true, all },
        { "submitted without rights", Value("inst-1001"), row(true, false), rights(false, false), true, { "重新加载", "添加关注" } },
        { "submitted, update right, locked", Value("inst-1001"), row(true, true), rights(false, true), true, { "重新加载", "添加关注" } },
        { "submitted with SU", Value("inst-1001"), row(true, false), rights(true, false), true, { "从其他单据复制", "提交", "重新加载", "添加关注" } },
        { "read-only open", Value("inst-1001"), nullptr, nullptr, false, { "重新加载", "添加关注" } },
        // The template's rights are fetched first; the demonstration user has the update right.
        { "submitted, rights fetched", Value("inst-1001"), row(true, false), nullptr, true, { "从其他单据复制", "提交", "重新加载", "添加关注" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.instanceId, c.row, c.rights, c.formU);
        auto menu = screen->menuTitles();
        // The follow item may come back under another wording. It is brought to one title here,
        // because these cases are about which items appear and not about how that one is spelled.
        for (auto& title : menu)
            if (title == "addFocus" || title == "关注")
                title = "添加关注";
        EXPECT_EQ(menu, c.menu);
        // The more button shows the same items in the window.
        screen->moreAction();
        // Checked before the titles are counted, since without an open menu there is no object to
        // ask.
        ASSERT_TRUE(PopupMenu::visibleMenu());
        EXPECT_EQ(PopupMenu::visibleMenu()->titles().size(), c.menu.size());
        PopupMenu::dismissMenu();
    }
    // One request over the seven openings. Three cases pass null rights, but a new instance and a
    // read-only open need no answer from the server, so only the submitted row leads to a fetch.
    EXPECT_EQ(server.requestsForAction("getRoleAction").size(), 1u);
    // The read-only open hands the processor rights without the update right: no field is editable.
    open(Value("inst-1001"), nullptr, nullptr, false);
    EXPECT_FALSE(screen->dataProcessor()->fieldWithId("f-title")->isEnable());
}

TEST_F(FormScreenTest, GroupHeadersFoldAndUnfoldTheirRows)
{
    open(Value("inst-1001"), row(false, false), rights(false, false));
    auto render = screen->dataRender();
    EXPECT_FALSE(table()->isHidden());
    ASSERT_GE(table()->numberOfSections(), 2);
    // Taken before the first tap, as the number that must return when the group is unfolded.
    long rows = table()->numberOfRowsInSection(0);
    EXPECT_GT(rows, 0);
    window->layoutNow();
    // Asked for after the layout, so that the table has already made the header of section 0.
    auto head = render->headViewForSection(0);
    ASSERT_TRUE(head);
    // The header's text is the glyph, two blanks and the group's name, so a tap changes only the
    // glyph in front.
    EXPECT_EQ(head->groupNameLabel()->text(), std::string(QXFormHeadView::openGlyph) + "  基本信息");

    // Sends the event of a finished tap straight to the header. Folding leaves the section in
    // place and reports 0 rows for it; the second tap brings back the count taken before.
    head->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(head->groupNameLabel()->text(), std::string(QXFormHeadView::foldedGlyph) + "  基本信息");
    head->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(table()->numberOfRowsInSection(0), rows);

    // A group without a name has no header.
    auto& groups = screen->dataProcessor()->packagedFields();
    for (size_t section = 0; section < groups.size(); ++section)
        if (groups[section]->groupName().stringValue().empty()) {
            // The group stays a section of the table and its rows stay reachable; a height of 0 is
            // what makes its header disappear.
            EXPECT_EQ(render->tableViewHeightForHeaderInSection(*table(), static_cast<long>(section)), 0.0);
        }
}

TEST_F(FormScreenTest, ControlTypesOutsideTheMappingShowTheReadOnlyLabelCell)
{
    struct Case {
        int type;
        const char* cell;
    };
    // Types 0 and 1 share the input cell, and 8 and 12 the choice cell. 5, 14 and -1 lead to the
    // label cell, so a type that the application does not know is still shown, but cannot be
    // edited.
    for (auto c : std::vector<Case> { { 0, "QXFormInputFieldCell" }, { 1, "QXFormInputFieldCell" }, { 6, "QXFormLabelFieldCell" },
             { 7, "QXFormImageFieldCell" }, { 8, "QXFormChooseFieldCell" }, { 11, "QXFormAttachmentsFieldCell" }, { 12, "QXFormChooseFieldCell" },
             { 5, "QXFormLabelFieldCell" }, { 14, "QXFormLabelFieldCell" }, { -1, "QXFormLabelFieldCell" } })
        EXPECT_EQ(QXFormFieldCellRegistry::fieldCellClassForControlType(c.type), c.cell) << c.type;
    // Whatever row came before it, an unknown type is made as a label cell.
    auto cell = QXFormFieldCellRegistry::makeCell(QXFormFieldCellRegistry::fieldCellClassForControlType(14), TableViewCellStyle::Subtitle);
    // The cast proves the class of the object made, where the loop before compared only the class
    // names.
    EXPECT_TRUE(std::dynamic_pointer_cast<QXFormLabelFieldCell>(cell));
}

TEST_F(FormScreenTest, TextCellEditsThroughThePanelAndSaveReachesTheServer)
{
    open(Value("inst-1001"), row(false, false), rights(false, false));
    auto cell = cellOfField<QXFormInputFieldCell>("f-code");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->valueLabel()->text(), "HN0001");
    // Calls the cell directly, as a tap on the row would, and the run after it lets the panel
    // slide in.
    cell->showTalkerViewInput();
    run();
    auto panel = QXTalkerView::sharedTalkerView();
    EXPECT_TRUE(panel->isShown());
    EXPECT_TRUE(cell->isEditing());
    EXPECT_EQ(panel->inputTextField()->text(), "HN0001");
    // The hint is 请输入 followed by the field's caption, here 编号.
    EXPECT_EQ(panel->inputTextField()->placeholder(), "请输入编号");
    // The text goes in at the end of what the panel already holds: HN0001 becomes HN0001-7.
    panel->inputTextField()->insertText("-7");
    // Confirming hands the text to the cell, which writes it to the field; the panel hides and the
    // cell stops editing.
    panel->sureButtonClicked();
    run();
    EXPECT_FALSE(panel->isShown());
    EXPECT_FALSE(cell->isEditing());
    auto field = screen->dataProcessor()->fieldWithId("f-code");
    EXPECT_EQ(field->value(), Value("HN0001-7"));
    // The mark that makes leaving the form ask about unsaved edits.
    EXPECT_TRUE(field->isModify());

    screen->saveFormButtonClicked();
    // Half a second is enough for the answer and short enough to find the success notice still on
    // the screen.
    run(0.5);
    EXPECT_TRUE(windowShows("保存成功"));
    auto saves = server.requestsForAction("saveFormData");
    ASSERT_EQ(saves.size(), 1u);
    // The field values travel together as one JSON text in a single form parameter, so the new
    // value is looked for inside that text.
    EXPECT_NE(saves[0].field("JsonFormData").find("HN0001-7"), std::string::npos);
}

// A save that fails gets one message: the server's refusal under "保存失败", and nothing beside
// what the sender has shown (the mobile-data question answered 取消, a session that cannot be
// renewed, an error page after which the fields show what the server holds).
TEST_F(FormScreenTest, AFailedSaveGetsOneMessage)
{
    // Each case says how the save fails and which of two channels reports it: the screen's own
    // alert or the notice of the sender. A null means that the channel stays silent.
    struct Case {
        const char* name;
        std::function<void()> fail;
        // The screen's alert as "title|message", none where it adds nothing.
        const char* screenAlert;
        const char* senderNotice;
    } cases[] = {
        { "refused by the server",
            [this] {
                // The refusal is a normal answer with status 200 whose body says success false.
                // For the sender nothing went wrong, so the screen has to pass the message on.
                server.setCannedAnswer({ "saveFormData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"单据已归档"}})", {} });
            },
            "保存失败|单据已归档", nullptr },
        { "not sent: mobile data refused", [this] { Reachability::setDeviceStatus(NetworkStatus::ReachableViaWWAN); }, nullptr, nullptr },
        { "answered with an error page", [this] { server.setFault(devserver::FaultKind::ServerError, { "saveFormData", 1 }); }, nullptr,
            "服务器错误，HTTP状态码：500" },
        { "a session that cannot be renewed", [this] { server.setFault(devserver::FaultKind::SessionRefused, { "saveFormData", 2 }); }, nullptr,
            QXInternetConnecter::sessionExpiredMessage },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(Value("inst-1001"), row(false, false), rights(false, false));
        screen->dataProcessor()->fieldWithId("f-code")->setValue(Value("HN0001-7"));
        run();
        // Forgets what was recorded while the form opened, so the comparison below sees only the
        // failed save.
        shown.alerts.clear();
        c.fail();
        screen->saveFormButtonClicked();
        // True only in the mobile-data case. The save waits for the user's answer there; 0 is 取消.
        // The device then goes back to WiFi, or the next case would be asked the same question.
        if (Reachability::isInternetReachableViaWWAN()) {
            ASSERT_TRUE(waitFor([&] { return !shown.openQuestions.empty(); }));
            answerQuestion(0);
            Reachability::setDeviceStatus(NetworkStatus::ReachableViaWiFi);
        }
        run(0.5);
        // A re-logon replays the save after a pause.
        run(QXInternetConnecter::relogonReplayDelay);
        // Both lists are compared whole, so a second message in either channel fails as well as a
        // missing one.
        EXPECT_EQ(screenAlertTexts(), c.screenAlert ? std::vector<std::string> { c.screenAlert } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, c.senderNotice ? std::vector<std::string> { c.senderNotice } : std::vector<std::string> {});
        EXPECT_FALSE(windowShows("正在保存"));
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // Whatever fault or canned answer is left must not meet the requests of the next opening.
        server.clearFaults();
        server.clearCannedAnswers();
        run();
    }
}

// Opens a new form and submits it untouched, so the required 编号 is still empty.
TEST_F(FormScreenTest, SubmitWithARequiredFieldEmptySendsNothing)
{
    open(Value());
    // The count before the tap is the measure, so saves made earlier in the session would not
    // disturb the result.
    auto submits = server.requestsForAction("saveFormData").size();
    screen->submitFormButtonClicked();
    run(0.5);
    EXPECT_EQ(server.requestsForAction("saveFormData").size(), submits);
    EXPECT_TRUE(std::any_of(shown.alerts.begin(), shown.alerts.end(),
        [](auto& alert) { return alert.find("必填项[编号]未填写，字段名称前包含红色[*]为必填字段") != std::string::npos; }));
    // The check's alert says it all: the busy notice goes and no failure is alerted after it.
    EXPECT_FALSE(windowShows("正在提交"));
    // rfind with position 0 asks whether the alert begins with the text; a mention further inside
    // would not count.
    EXPECT_TRUE(std::none_of(shown.alerts.begin(), shown.alerts.end(), [](auto& alert) { return alert.rfind("提交失败", 0) == 0; }));
}

TEST_F(FormScreenTest, LeavingWithUnsavedEditsAsks)
{
    open(Value("inst-1001"), row(false, false), rights(false, false));
    // The value is set on the field itself and not through the panel; that already counts as an
    // edit.
    screen->dataProcessor()->fieldWithId("f-title")->setValue(Value("改过的标题"));
    run();
    screen->backAction();
    run(0.5);
    ASSERT_FALSE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(AlertView::visibleAlerts().back()->message(), "您当前有未保存的修改，继续返回将丢失编辑好的信息，确定退出编辑吗？");
    // Button 0 stays on the form, so its view must still be in the window afterwards.
    tapAlertButton(0);
    run();
    EXPECT_TRUE(screen->view()->window());
}

TEST_F(FormScreenTest, RadioTapReplacesAValueThatDiffersOnlyInBlanks)
{
    open(Value("inst-1001"), row(false, false), rights(false, false));
    auto field = screen->dataProcessor()->fieldWithId("f-result");
    // The stored value has a blank that the option title 不通过 does not have. The two do not match,
    // so the box of that option starts unchecked.
    field->setValue(Value("不 通过"));
    run();
    auto cell = cellOfField<QXFormChooseFieldCell>("f-result");
    ASSERT_TRUE(cell);
    ASSERT_GE(cell->checkBoxArray().size(), 2u);
    EXPECT_FALSE(cell->checkBoxArray()[1]->isChecked());
    // A tap flips the box first and then reports it, and the test keeps that order: the handler
    // reads the new state of the box. The field then holds the option's title exactly, without the
    // blank.
    cell->checkBoxArray()[1]->setChecked(true);
    cell->onCheckValueChange(*cell->checkBoxArray()[1]);
    EXPECT_EQ(field->value(), Value("不通过"));

    // Check boxes: the checked titles in option order; a disabled field undoes the tap.
    auto tags = screen->dataProcessor()->fieldWithId("f-tags");
    auto boxes = cellOfField<QXFormChooseFieldCell>("f-tags");
    ASSERT_TRUE(boxes);
    // Checking the third box gives 重要|紧急|一般, so the first two were checked when the form opened.
    // The titles are joined with | in the order of the options.
    boxes->checkBoxArray()[2]->setChecked(true);
    boxes->onCheckValueChange(*boxes->checkBoxArray()[2]);
    EXPECT_EQ(tags->value(), Value("重要|紧急|一般"));
    // With the field disabled the box has already flipped when the handler runs. The handler
    // therefore has to set it back, or the cell would show a choice that the field does not hold.
    tags->setIsEnable(false);
    boxes->checkBoxArray()[0]->setChecked(false);
    boxes->onCheckValueChange(*boxes->checkBoxArray()[0]);
    EXPECT_TRUE(boxes->checkBoxArray()[0]->isChecked());
    EXPECT_EQ(tags->value(), Value("重要|紧急|一般"));
}

TEST_F(FormScreenTest, ADisabledFieldTakesNoScannedCode)
{
    open(Value("inst-1001"), row(false, false), rights(false, false));
    auto cell = cellOfField<QXFormInputFieldCell>("f-code");
    ASSERT_TRUE(cell);
    auto field = screen->dataProcessor()->fieldWithId("f-code");
    field->setIsEnable(false);
    // Hands over a code as a reader would, here without a reader. While the field is disabled the
    // value stays HN0001; once enabled, the same code replaces the whole value and is not appended
    // to it.
    cell->didReadCode("SCAN-1", nullptr);
    EXPECT_EQ(field->value(), Value("HN0001"));
    field->setIsEnable(true);
    cell->didReadCode("SCAN-1", nullptr);
    EXPECT_EQ(field->value(), Value("SCAN-1"));
}

// The same guard as the user meets it: the scan button of a disabled field opens no reader, and a
// code read by a reader that was opened before the field was disabled closes the reader and is not
// taken.
TEST_F(FormScreenTest, TheScanButtonReadsCodesOnlyIntoAnEnabledField)
{
    int readerOpens = 0;
    std::shared_ptr<ViewController> reader;
    std::weak_ptr<ZBarReaderDelegate> readerDelegate;
    // Replaces the real reader by an empty screen. The delegate is kept so that the test can play
    // the scan at a moment of its choice, for example after the field was disabled.
    QXScreenRegistry::setCodeReaderOpener(
        [&](ViewController& from, bool animated, std::weak_ptr<ZBarReaderDelegate> delegate) {
            ++readerOpens;
            reader = std::make_shared<ViewController>();
            readerDelegate = std::move(delegate);
            from.presentViewController(reader, animated);
        },
        [] {});
    // Unregisters the opener when the test ends, also when an ASSERT ends it early. It is declared
    // after the variables that the opener refers to and is therefore destroyed before them.
    struct RegistryReset {
        ~RegistryReset() { QXScreenRegistry::unregisterAll(); }
    } registryReset;

    open(Value("inst-1001"), row(false, false), rights(false, false));
    auto field = screen->dataProcessor()->fieldWithId("f-code");
    field->setEnableCodeScan(Value(true));
    // Taps the scan button as it stands after a reload. The reload brings the cell up to date with
    // the field, and run() covers the 0.2 s that it waits; the cell is fetched only then, since a
    // reload may exchange it.
    auto tapScan = [&] {
        NotificationCenter::defaultCenter().post("ReloadTableView");
        run();
        auto cell = cellOfField<QXFormInputFieldCell>("f-code");
        ASSERT_TRUE(cell);
        // The button is in the window for the disabled field too, so the first tap really reaches
        // it and it is the guard that keeps the reader closed.
        ASSERT_TRUE(cell->openScanImage()->window());
        window->tapView(*cell->openScanImage());
        run();
    };
    // Plays a finished scan: the code goes to the delegate as a picture, the way a camera shot
    // would arrive, and not as text.
    auto read = [&](const std::string& code) {
        auto delegate = readerDelegate.lock();
        ASSERT_TRUE(delegate);
        ZBarReaderInfo info;
        info.originalImage = qrCode(code);
        delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*reader, info);
        run();
    };

    // First guard: with the field disabled, the tap must not open a reader at all.
    field->setIsEnable(false);
    tapScan();
    EXPECT_EQ(readerOpens, 0);

    field->setIsEnable(true);
    tapScan();
    ASSERT_EQ(readerOpens, 1);
    EXPECT_TRUE(reader->presentingViewController());
    // Second guard: the reader is already open when the field is disabled. The code is dropped,
    // yet the reader must still close, or the user would be left in front of it.
    field->setIsEnable(false);
    read("SCAN-1");
    EXPECT_EQ(field->value(), Value("HN0001"));
    EXPECT_FALSE(reader->presentingViewController());

    // The control: with the field enabled throughout, the same steps do take the code.
    field->setIsEnable(true);
    tapScan();
    ASSERT_EQ(readerOpens, 2);
    read("SCAN-2");
    EXPECT_EQ(field->value(), Value("SCAN-2"));
    EXPECT_FALSE(reader->presentingViewController());
}

TEST_F(FormScreenTest, AttachmentCellCountsFilesAndANewInstanceCannotUpload)
{
    open(Value());
    auto cell = cellOfField<QXFormAttachmentsFieldCell>("f-files");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->valueLabel()->text(), "共 0 个文件");
    auto render = screen->dataRender();
    auto& groups = screen->dataProcessor()->packagedFields();
    // Looks up the row by the field's Id and selects it through the table's delegate method, the
    // path that a tap on the row takes.
    for (size_t section = 0; section < groups.size(); ++section)
        for (size_t index = 0; index < groups[section]->fieldsArray().size(); ++index)
            if (groups[section]->fieldsArray()[index]->Id() == Value("f-files"))
                render->tableViewDidSelectRow(*table(), IndexPath(static_cast<long>(index), static_cast<long>(section)));
    run(0.5);
    ASSERT_FALSE(AlertView::visibleAlerts().empty());
    // The whole message stands in the alert's title, with a line break after the first words.
    EXPECT_EQ(AlertView::visibleAlerts().back()->title(), "对不起！\n手机版本不支持文件上传");
}

TEST_F(FormScreenTest, SnapshotsOfTheScreenWithItsMenuAndThePanel)
{
    // The pictures stay in the build folder for a person to look at; the test checks they were made.
    std::filesystem::create_directories("snapshots");
    // Opened as a draft, so that the menu in the second picture has its full set of items.
    open(Value("inst-1001"), row(false, false), rights(false, false));
    window->layoutNow();
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/form-320.png"));
    screen->moreAction();
    window->layoutNow();
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/form-menu-320.png"));
    // Closed before the third picture, which is to show the panel and not the menu.
    PopupMenu::dismissMenu();
    auto cell = cellOfField<QXFormInputFieldCell>("f-remark");
    ASSERT_TRUE(cell);
    cell->showTalkerViewInput();
    run();
    window->layoutNow();
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/form-panel-320.png"));
}

TEST_F(FormScreenTest, CellsLayOutTheirColumnsAt320And375)
{
    std::filesystem::create_directories("snapshots");
    // Both widths go through the same formulas, so a column with a fixed position would fail at
    // one of them.
    for (double width : { 320.0, 375.0 }) {
        SCOPED_TRACE(width);
        // The size is set before the window is made, since the window takes its frame from the
        // screen's bounds.
        Screen::mainScreen().setSize(Size(width, width == 320 ? 568 : 667));
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        open(Value("inst-1001"), row(false, false), rights(false, false));
        double w = width;

        auto text = cellOfField<QXFormInputFieldCell>("f-title");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->captionLabel()->frame().x(), 10);
        EXPECT_EQ(text->captionLabel()->frame().width(), w / 4);
        // At a width of 320 the caption takes 80, the value starts at 80 + 25 = 105 and is 240 -
        // 35 = 205 wide, so it ends at 310 and leaves a margin of 10. At 375 the same sum ends at
        // 365.
        EXPECT_EQ(text->valueLabel()->frame(), Rect(w / 4 + 25, 10, w * 3 / 4 - 35, text->frame().height() - 20));
        EXPECT_TRUE(text->nullLabel()->superview());

        auto choice = cellOfField<QXFormChooseFieldCell>("f-tags");
        ASSERT_TRUE(choice);
        // A choice cell shows its boxes in place of the value text, so the value label is not in
        // the cell at all.
        EXPECT_FALSE(choice->valueLabel()->superview());
        EXPECT_EQ(choice->checkBoxArray()[0]->frame().x(), w / 4 + 25);
        EXPECT_EQ(choice->checkBoxArray()[0]->frame().y(), 5);
        // The boxes fill the same column as the value text of an input cell: 320 - 80 - 35 = 205.
        // They stand below each other, the second one starting under the end of the first.
        EXPECT_EQ(choice->checkBoxArray()[0]->frame().width(), w - w / 4 - 35);
        EXPECT_GT(choice->checkBoxArray()[1]->frame().y(), choice->checkBoxArray()[0]->frame().maxY());

        auto picture = cellOfField<QXFormImageFieldCell>("f-photo");
        ASSERT_TRUE(picture);
        double height = picture->frame().height();
        // Button and album are centred in the row's height. At 320 the button covers 105 to 160
        // and the album starts at 162 with a width of 148, so it ends at 310 like the other value
        // columns.
        EXPECT_EQ(picture->addImageButton()->frame(), Rect(w / 4 + 25, (height - 55) / 2, 55, 55));
        EXPECT_EQ(picture->photoAlbumView()->frame(), Rect(w / 4 + 82, (height - 50) / 2, w * 3 / 4 - 92, 50));

        auto files = cellOfField<QXFormAttachmentsFieldCell>("f-files");
        ASSERT_TRUE(files);
        EXPECT_EQ(files->filesLabel()->frame().x(), w - 35);
        // The value is 35 narrower than in an input cell, 170 at a width of 320, which leaves room
        // for the label at the right edge.
        EXPECT_EQ(files->valueLabel()->frame().width(), w * 3 / 4 - 70);

        auto label = cellOfField<QXFormLabelFieldCell>("f-label");
        ASSERT_TRUE(label);
        EXPECT_EQ(label->valueLabel()->frame().x(), w / 4 + 25);

        // cellOfField() has scrolled the table several times; back at the top, the pictures of
        // both widths show the same rows.
        table()->setContentOffset(Point(0, 0));
        window->layoutNow();
        EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/form-" + std::to_string(static_cast<int>(w)) + "-cells.png"));
        window->setRootViewController(nullptr);
        screen.reset();
    }
    // The screen's size is shared by the whole process, so the usual 320 by 568 is put back for
    // the tests that follow.
    Screen::mainScreen().setSize(Size(320, 568));
}

TEST_F(FormScreenTest, AnEditingCellStaysAboveThePanelAndGoesBackAfterIt)
{
    open(Value("inst-1001"), row(false, false), rights(false, false));
    auto cell = cellOfField<QXFormInputFieldCell>("f-remark");
    ASSERT_TRUE(cell);
    auto other = cellOfField<QXFormInputFieldCell>("f-title");
    // Fetching the two cells moved the table, so it goes back to the top before the starting
    // offset is measured.
    table()->setContentOffset(Point(0, 0));
    window->layoutNow();
    double start = table()->contentOffset().y;
    // The cell's lower edge in the window's coordinates, the same coordinates in which the panel
    // reports its top edge.
    double bottom = cell->convertRectTo(cell->bounds(), window.get()).maxY();
    cell->setIsEditing(true);
    // Posts the notification by hand with a panel top 40 above the cell's lower edge. The panel
    // would cover 40 of the cell, so the table has to move up by just that.
    NotificationCenter::defaultCenter().postValue("TalkerViewDidShow", Value(bottom - 40));
    // Stops the clock in the middle of the slide: the offset has left its start and not yet
    // reached start + 40, so the move is animated.
    RunLoop::main().advance(0.1);
    EXPECT_GT(table()->contentOffset().y, start);
    EXPECT_LT(table()->contentOffset().y, start + 40);
    run(0.5);
    EXPECT_DOUBLE_EQ(table()->contentOffset().y, start + 40);
    // The cell remembers how far it moved the table, because that is the distance to go back when
    // the panel hides.
    EXPECT_DOUBLE_EQ(cell->oldOffset(), 40);
    EXPECT_FALSE(other->isEditing());
    NotificationCenter::defaultCenter().postValue("TalkerViewDidHide", Value());
    // Editing ends with the notification itself, before the clock moves; the way back of the table
    // takes the half second after it.
    EXPECT_FALSE(cell->isEditing());
    run(0.5);
    EXPECT_DOUBLE_EQ(table()->contentOffset().y, start);
    EXPECT_DOUBLE_EQ(cell->oldOffset(), 0);
}

// A new form that is saved is that record from then on: it is titled as the list titles the record,
// and each later save keeps the title with the record's. 返回 while the save is on its way says that
// the screen waits for it, never that the edits will be lost, and goes back once the save succeeded.
TEST_F(FormScreenTest, ASavedNewFormIsTitledAsItsRecordAndBackWaitsForASaveOnItsWay)
{
    open(Value(), nullptr, rights(false, true));
    screen->setTitle("新建全部控件演示");
    screen->dataProcessor()->fieldWithId("f-title")->setValue(Value("新的拜访"));
    screen->dataProcessor()->fieldWithId("f-code")->setValue(Value("QX0001"));
    run();
    // Two submits of one screen. The first creates the record, the second must change that record,
    // and the title has to follow both times.
    for (const char* title : { "新的拜访", "改过的拜访" }) {
        SCOPED_TRACE(title);
        screen->dataProcessor()->fieldWithId("f-title")->setValue(Value(title));
        run();
        screen->submitFormButtonClicked();
        run(0.5);
        ASSERT_TRUE(windowShows("提交成功"));
        EXPECT_EQ(screen->title(), title);
        EXPECT_TRUE(windowShows(title)) << "the bar shows the record's title";
        // Lets the success notice go away, so that the next round cannot take the old notice for
        // its own.
        run(3);
    }
    // The last save carried the id of the record that the first one created, so no second record
    // came into being.
    EXPECT_EQ(server.requestsForAction("saveFormData").back().field("formInstanceId"), screen->formInstanceId().stringValue());

    // For the second part the form is pushed onto another screen; with the form as root, as open()
    // makes it, going back would have no screen to return to.
    auto root = std::make_shared<ViewController>();
    auto navigation = NavigationController::create(root);
    window->setRootViewController(navigation);
    // The HUD now follows the top of the stack, since the success notice is expected after the
    // form has been left. The weak pointer keeps the source from holding the navigation controller
    // alive.
    QXProgressHUD::setCurrentViewControllerSource([weakNavigation = std::weak_ptr<NavigationController>(navigation)] {
        auto shown = weakNavigation.lock();
        return shown ? shown->topViewController() : nullptr;
    });
    screen = std::make_shared<QXFormDataViewController>();
    screen->setTitle("新建全部控件演示");
    screen->setFormTplId(Value("tpl-controls"));
    screen->setRoleActionModel(rights(false, true));
    navigation->pushViewController(screen, false);
    formSession->top = screen;
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }));
    run();
    screen->dataProcessor()->fieldWithId("f-title")->setValue(Value("返回时的拜访"));
    screen->dataProcessor()->fieldWithId("f-code")->setValue(Value("QX0002"));
    run();
    // Emptied so that the counts below are those of this one submit.
    server.clearRequests();
    // The delay is far longer than the test waits, so the answer comes when releaseHeldAnswers()
    // is called and not before.
    server.setFault(devserver::FaultKind::Delay, { "saveFormData", 1, std::chrono::minutes(10) });
    // Tells the fixture how many answers the server is holding: one here, two in the picture test,
    // and 0 again once they are released.
    answersHeldBack = 1;
    screen->submitFormButtonClicked();
    // Going back is tried only when the request has reached the server, so the save is truly on
    // its way.
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("saveFormData").size() == 1; }));
    EXPECT_TRUE(screen->isSaving());
    screen->backAction();
    run(0.5);
    EXPECT_TRUE(AlertView::visibleAlerts().empty()) << "nothing is said to be lost";
    EXPECT_TRUE(windowShows("正在提交，完成后返回"));
    // Two controllers mean that the form is still on the stack. After the release there is one:
    // the form went back by itself, without a second tap.
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the screen waits for the submit";
    server.releaseHeldAnswers();
    answersHeldBack = 0;
    run(0.5);
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "back once the submit succeeded";
    EXPECT_TRUE(windowShows("提交成功"));
    EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u);
    run(3);
}

// A new form whose 提交 lost its answer after the server had stored the record: the next tap, 提交 or
// 暂存, finds the record and the screen is that submitted record, told 提交成功 and offering no 暂存
// (which would turn it back into a draft), and X closes it without a word of edits to be lost.
TEST_F(FormScreenTest, AFormWhoseLostSubmissionIsFoundStoredIsThatSubmittedRecord)
{
    for (bool retrySubmits : { true, false }) {
        SCOPED_TRACE(retrySubmits ? "提交 again" : "暂存 then");
        open(Value(), nullptr, rights(false, true));
        screen->setTitle("新建全部控件演示");
        // The two rounds use different titles, so the records that they leave on the server can be
        // told apart.
        screen->dataProcessor()->fieldWithId("f-title")->setValue(Value(retrySubmits ? "丢了应答的拜访" : "丢了应答后暂存的拜访"));
        screen->dataProcessor()->fieldWithId("f-code")->setValue(Value("QX0003"));
        run();
        // The server stores the record and then drops the connection, so the screen cannot know
        // whether the submit succeeded.
        server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", 1 });
        screen->submitFormButtonClicked();
        ASSERT_TRUE(waitFor([&] { return !screen->isSaving(); }));
        run(3);
        // The sender says that the outcome is unknown; it claims neither success nor failure.
        ASSERT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
        // Cleared so that the check for no further save looks at the second tap alone.
        server.clearRequests();

        if (retrySubmits)
            screen->submitFormButtonClicked();
        else
            screen->saveFormButtonClicked();
        ASSERT_TRUE(waitFor([&] { return !screen->isSaving(); }));
        run(0.5);
        EXPECT_TRUE(windowShows("提交成功"));
        EXPECT_FALSE(windowShows("保存成功"));
        EXPECT_TRUE(server.requestsForAction("saveFormData").empty()) << "the record was found, and nothing sent again";
        // The processor's own rights object now says submitted, and the menu without 暂存 follows
        // from that state.
        EXPECT_TRUE(screen->dataProcessor()->objRoleActionModel()->isValid());
        auto menu = screen->menuTitles();
        EXPECT_EQ(std::count(menu.begin(), menu.end(), std::string("暂存")), 0) << "a 暂存 would make the submitted record a draft";
        // The found record counts as saved, so the form has no edits left, and this is why
        // backAction() asks nothing below.
        EXPECT_FALSE(screen->dataProcessor()->isModify());
        run(3);
        screen->backAction();
        run(0.5);
        EXPECT_TRUE(AlertView::visibleAlerts().empty()) << "nothing is said to be lost";
        // The recorder lives as long as the fixture; emptied here, it lets the second round
        // compare its alerts from the start.
        shown = {};
        window->setRootViewController(nullptr);
        run();
    }
}

// A save whose answer was lost after the server stored it may have stored the edits: X does not call
// them unsaved, it says that the save may have succeeded, until the user edits again.
TEST_F(FormScreenTest, BackAfterALostSaveSaysItMayHaveBeenStoredUntilTheFormIsEditedAgain)
{
    // Title and message joined by |, the form in which screenAlertTexts() returns an alert.
    const std::string unsaved = "温馨提示|您当前有未保存的修改，继续返回将丢失编辑好的信息，确定退出编辑吗？";
    struct Case {
        const char* name;
        bool newForm;
        bool submit;
        // Whether the user changes a field after the lost save. That alone decides between the two
        // warnings, whichever button was used before.
        bool editedSince;
        std::string says;
    } cases[] = {
        { "a new form's 提交", true, true, false,
            std::string(QXInternetConnecter::unknownOutcomeTitle) + "|上次的提交可能已经成功，但无法确认；如果没有成功，继续返回将丢失编辑好的信息。确定退出编辑吗？" },
        { "a draft's 暂存", false, false, false,
            std::string(QXInternetConnecter::unknownOutcomeTitle) + "|上次的保存可能已经成功，但无法确认；如果没有成功，继续返回将丢失编辑好的信息。确定退出编辑吗？" },
        { "a new form's 提交, then an edit", true, true, true, unsaved },
        { "a draft's 暂存, then an edit", false, false, true, unsaved },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.newForm)
            open(Value(), nullptr, rights(false, true));
        else
            open(Value("inst-1001"), row(false, false), rights(false, false));
        // The case's name goes into the title, so each round saves a record of its own.
        screen->dataProcessor()->fieldWithId("f-title")->setValue(Value(std::string("丢了应答：") + c.name));
        screen->dataProcessor()->fieldWithId("f-code")->setValue(Value("QX0004"));
        run();
        server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", 1 });
        if (c.submit)
            screen->submitFormButtonClicked();
        else
            screen->saveFormButtonClicked();
        ASSERT_TRUE(waitFor([&] { return !screen->isSaving(); }));
        run(3);
        ASSERT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
        // A lost answer does not clear the edits: they count as modified, which is why going back
        // asks at all.
        ASSERT_TRUE(screen->dataProcessor()->isModify());
        if (c.editedSince) {
            // The field goes from QX0004 to QX0005, a value that the lost save cannot have stored.
            // From here on the plain warning is right again.
            screen->dataProcessor()->fieldWithId("f-code")->setValue(Value("QX0005"));
            run();
        }

        screen->backAction();
        run(0.5);
        EXPECT_EQ(screenAlertTexts(), std::vector<std::string> { c.says });
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearFaults();
        shown = {};
        window->setRootViewController(nullptr);
        run();
    }
}

TEST_F(FormScreenTest, SubmitReloadAndCopyReportTheirOutcomes)
{
    open(Value(), nullptr, rights(false, false));
    screen->dataProcessor()->fieldWithId("f-title")->setValue(Value("新的拜访"));
    // 编号 is the required field, so without a value here the submit further down would stop at the
    // check.
    screen->dataProcessor()->fieldWithId("f-code")->setValue(Value("QX0001"));
    run();
    // Copying into a new instance opens the list at once.
    screen->fillFromOtherForm();
    run();
    // Depending on where the list was presented, the form or its navigation controller knows it,
    // so both are asked. The local named shown hides the fixture's recorder of the same name
    // inside this lambda.
    auto presented = [&] {
        auto shown = screen->presentedViewController();
        return shown ? shown : screen->navigationController()->presentedViewController();
    };
    auto list = std::dynamic_pointer_cast<QXFormListViewController>(presented());
    ASSERT_TRUE(list);
    // The list's title is 选择 followed by the title of the form.
    EXPECT_EQ(list->title(), "选择全部控件演示");
    EXPECT_TRUE(list->isForChoose());
    list->dismissViewControllerAnimated(false);
    run();

    screen->submitFormButtonClicked();
    run(0.5);
    EXPECT_TRUE(windowShows("提交成功"));
    // A new id given by the server. Screen and processor must agree on it, or a later save and a
    // later reload would speak of different records.
    EXPECT_EQ(screen->formInstanceId().stringValue().rfind("inst-new-", 0), 0u);
    EXPECT_EQ(screen->formInstanceId(), screen->dataProcessor()->formInstanceId());
    auto menu = screen->menuTitles();
    // After the submit the record is no longer a draft, and these rights do not allow a change, so
    // only reloading and following remain.
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0], "重新加载");
    run(3);

    screen->refreshFormData();
    run(0.5);
    EXPECT_TRUE(windowShows("数据更新成功"));
    run(3);

    // With an instance, copying asks first.
    screen->fillFromOtherForm();
    run(0.5);
    ASSERT_FALSE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(AlertView::visibleAlerts().back()->message(), "当前表单已经存在数据，引用其他表单将覆盖当前表单的数据，您确定要丢弃当前数据吗？");
    // Button 0 refuses, and no list may be presented after it; confirming is button 1, as other
    // tests use it.
    tapAlertButton(0);
    run();
    EXPECT_FALSE(presented());
}

// A record whose values are refused, or whose connection drops, as the screen opens: the progress
// ends and the user reads why (a refusal in the screen's alert, a dropped connection in the sender's
// alone) instead of taking the fields without values for the record.
TEST_F(FormScreenTest, AFailedOpeningLoadEndsTheProgressAndSaysWhy)
{
    for (bool refused : { true, false }) {
        SCOPED_TRACE(refused ? "refused" : "connection dropped");
        // Emptied before the opening, because the failure happens while open() is still waiting.
        shown = {};
        if (refused)
            server.setCannedAnswer({ "getFormData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"单据已被删除"}})", {} });
        else
            server.setFault(devserver::FaultKind::DropConnection, { "getFormData", -1 });
        // open() itself checks that loading comes to an end, so a load that hangs after a failure
        // already fails there.
        open(Value("inst-1001"), row(false, false), rights(false, false));
        EXPECT_EQ(QXThinProgressBar::shared()->superview(), nullptr) << "the progress bar still runs";
        // The two channels exclude each other: a refusal appears in the screen's alert and leaves
        // the sender's list empty, a dropped connection the other way round.
        EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "加载失败|单据已被删除" } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
        if (refused) {
            // The alert fades in after it is shown.
            run();
            window->layoutNow();
            std::filesystem::create_directories("snapshots");
            EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/form-record-refused.png"));
        }
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearCannedAnswers();
        server.clearFaults();
        window->setRootViewController(nullptr);
        run();
    }
}

// A draft record, opened by a user who may change it, whose values are refused or lost on their way:
// its fields show without the record's values, and a save or submit of what the user then types into
// them writes blanks over what the server holds. The screen offers nothing that writes the record and
// lets no field be edited until a reload brings the values; a save or submit reached anyway sends
// nothing. Once the reload brings them, the screen is as after an opening that loaded them.
TEST_F(FormScreenTest, ARecordWhoseValuesDidNotComeIsNotWrittenUntilAReloadBringsThem)
{
    // Two ways to lose the values, each tried with both ways to write the record.
    struct Case {
        const char* name;
        bool refused;
        bool submit;
    };
    std::vector<Case> cases {
        { "refused, save", true, false },
        { "refused, submit", true, true },
        { "connection dropped, save", false, false },
        { "connection dropped, submit", false, true },
    };
    // Brings the follow item to one wording, so that the lists can be compared whole.
    auto menu = [&] {
        auto titles = screen->menuTitles();
        for (auto& title : titles)
            if (title == "addFocus" || title == "关注")
                title = "添加关注";
        return titles;
    };
    auto dismissAlerts = [] {
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
    };
    std::filesystem::create_directories("snapshots");
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused)
            server.setCannedAnswer({ "getFormData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"单据已被删除"}})", {} });
        else
            server.setFault(devserver::FaultKind::DropConnection, { "getFormData", -1 });
        open(Value("inst-1001"), row(false, false), rights(false, false));
        // The fault is meant for the opening alone; the reload at the end of the round must reach
        // the stored values.
        server.clearCannedAnswers();
        server.clearFaults();
        dismissAlerts();
        run();

        // The same row and rights give a draft its full menu. What is missing here are the items
        // that would write the record or replace its values.
        EXPECT_EQ(menu(), (std::vector<std::string> { "重新加载", "添加关注" }));
        auto code = screen->dataProcessor()->fieldWithId("f-code");
        auto remark = screen->dataProcessor()->fieldWithId("f-remark");
        ASSERT_TRUE(code && remark);
        auto cell = cellOfField<QXFormInputFieldCell>("f-code");
        ASSERT_TRUE(cell);
        // The field is disabled, so the call must leave the panel hidden.
        cell->showTalkerViewInput();
        run();
        EXPECT_FALSE(QXTalkerView::sharedTalkerView()->isShown()) << "an empty field of the record takes input";
        EXPECT_FALSE(remark->isEnable());
        // The menu looks the same in all four cases, so the picture is taken for a refusal only.
        if (c.refused) {
            table()->setContentOffset(Point(0, 0));
            screen->moreAction();
            window->layoutNow();
            EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/form-record-not-loaded-menu.png"));
            PopupMenu::dismissMenu();
        }

        // Reached anyway, after edits that fill the code the submit check asks for (corrected once)
        // and empty the remark.
        code->setValue(Value("QX0002"));
        code->setValue(Value("QX0003"));
        remark->setValue(Value("x"));
        remark->setValue(Value(""));
        run();
        server.clearRequests();
        if (c.submit)
            screen->submitFormButtonClicked();
        else
            screen->saveFormButtonClicked();
        run(0.5);
        auto saves = server.requestsForAction("saveFormData");
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(saves.empty()) << saves.front().field("JsonFormData");
        EXPECT_FALSE(windowShows(c.submit ? "提交成功" : "保存成功"));
        EXPECT_FALSE(windowShows(c.submit ? "正在提交" : "正在保存"));
        dismissAlerts();
        run(3);

        // The reload brings the stored values, as they were, and the menu and fields of an opening.
        screen->refreshFormData();
        run(0.5);
        // The direct edits made the form modified, so the reload asks first; button 1 confirms.
        tapAlertButton(1);
        run();
        // The same field objects are read as before the reload. It fills the existing fields with
        // new values instead of replacing them, and makes them editable again.
        EXPECT_EQ(code->value(), Value("HN0001"));
        EXPECT_EQ(remark->value(), Value("讨论了新一季度的订货计划。"));
        EXPECT_TRUE(code->isEnable());
        EXPECT_TRUE(remark->isEnable());
        EXPECT_EQ(menu(), (std::vector<std::string> { "从其他单据复制", "暂存", "提交", "重新加载", "添加关注" }));
        dismissAlerts();
        run(3);
        window->setRootViewController(nullptr);
        run();
    }
}

// A reload, or a copy of another instance, that fails says so once and never that the data were
// updated: a refusal in the screen's alert with the server's message, a dropped connection in the
// sender's alert alone. (A dropped connection brought "加载失败" beside the sender's alert.)
TEST_F(FormScreenTest, FailedReloadOrCopyShowsTheFailure)
{
    // message is what the server says in a refusal; it stays empty where no answer comes.
    struct Case {
        const char* name;
        bool copy;
        bool refused;
        std::string message;
    };
    std::vector<Case> cases {
        { "reload refused", false, true, "单据已被删除" },
        { "reload without an answer", false, false, "" },
        { "copy refused", true, true, "单据已被删除" },
        { "copy without an answer", true, false, "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(Value("inst-1001"), row(false, false), rights(false, false));
        // The opening here succeeds; only what the reload or the copy reports is to be compared.
        shown = {};
        std::shared_ptr<QXFormListViewController> list;
        if (c.copy) {
            screen->fillFromOtherForm();
            run(0.5);
            tapAlertButton(1);
            run();
            // Hides the fixture's recorder of the same name within this block.
            auto shown = screen->presentedViewController();
            list = std::dynamic_pointer_cast<QXFormListViewController>(shown ? shown : screen->navigationController()->presentedViewController());
            ASSERT_TRUE(list);
        }
        // Set only after the form has opened and the list has been reached, so that the failure
        // meets the reload or the copy and not the opening.
        if (c.refused)
            server.setCannedAnswer({ "getFormData", 1, 200, "application/json; charset=utf-8",
                R"({"dto":{"success":false,"message":")" + c.message + R"("}})" });
        else
            server.setFault(devserver::FaultKind::DropConnection, { "getFormData", -1 });
        if (c.copy) {
            // Stands for the tapped row of the list; only its id is filled in. Calling the block
            // is what the list does when a row is chosen.
            auto chosen = std::make_shared<QXFormListCellModel>();
            chosen->setId(Value("inst-1001"));
            list->chooseDoneBlock()(chosen);
        } else {
            // The form has no unsaved edits, so the reload starts at once and no alert has to be
            // answered.
            screen->refreshFormData();
        }
        run(0.5);
        EXPECT_FALSE(windowShows("数据更新成功"));
        EXPECT_EQ(screenAlertTexts(), c.refused ? std::vector<std::string> { "加载失败|" + c.message } : std::vector<std::string> {});
        // A refusal must leave the sender's list empty, and a dropped connection must appear there
        // once.
        EXPECT_EQ(shown.alerts, c.refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearCannedAnswers();
        server.clearFaults();
        run(3);
        // The list belongs to the form of this round, so it is closed before the next one opens.
        if (list)
            list->dismissViewControllerAnimated(false);
        run();
    }
}

TEST_F(FormScreenTest, PictureCellOpensTheBrowserAndAsksOnceForThePlaceOfWatermarkedShots)
{
    // The setting is stored outside the test and would outlast it. It is false at the start, so
    // that the notice appears, and is put back at the end.
    UserDefaults::standardUserDefaults().set("SkipWaterMarkAlert", Value(false));
    open(Value("inst-1001"), row(false, false), rights(false, false));
    auto picture = cellOfField<QXFormImageFieldCell>("f-photo");
    ASSERT_TRUE(picture);
    // The stored record holds one picture, so index 0 is the only one to open.
    ASSERT_EQ(picture->numberOfColumnsInPhotoAlbumView(*picture->photoAlbumView()), 1);
    picture->photoAlbumViewDidSelectedCellAtIndex(*picture->photoAlbumView(), 0);
    run();
    auto browser = std::dynamic_pointer_cast<QXImageBrowseViewController>(formSession->currentViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->firstIndex(), 0);
    EXPECT_EQ(browser->dataSourceArray().count(), 1u);
    // Closed so that the session's answer is the form again, which the check after 取消 relies on.
    browser->dismissViewControllerAnimated(false);
    run();

    // Not camera-only: the camera or album sheet; "取消" opens nothing.
    picture->addImage();
    run(0.5);
    auto sheets = PopupView::visiblePopups();
    ASSERT_FALSE(sheets.empty());
    EXPECT_TRUE(windowShows("从手机相册选择"));
    // Of several views with this text the last found is taken, the one of the sheet that came up
    // last.
    window->tapView(*window->findViewsWithText("取消").back());
    run();
    EXPECT_EQ(formSession->currentViewController(), screen);

    // Camera-only with a watermark: the notice first, then the upload screen; declined notices stay declined.
    auto lens = std::filesystem::temp_directory_path() / ("qx-form-lens-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(Image::solidColor(Color::whiteColor(), Size(64, 48)).writePNG(lens));
    // A picture file plays the camera. The process id in its name keeps test programs that run at
    // the same time from sharing the file.
    ASSERT_TRUE(CameraDevice::shared().setSource(lens.string()));
    auto field = screen->dataProcessor()->fieldWithId("f-photo");
    // With cameraOnly there is nothing to choose, so addImage() skips the sheet and goes straight
    // to the notice about the place.
    field->setCameraOnly(Value(true));
    field->setAddWaterMark(Value(true));
    picture->addImage();
    run(0.5);
    ASSERT_FALSE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(AlertView::visibleAlerts().back()->message(), "需要添加有水印的照片，需要您提供您的当前位置");
    tapAlertButton(0);
    run();
    auto upload = std::dynamic_pointer_cast<QXUploadImageViewController>(formSession->currentViewController());
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->openType(), "camera");
    EXPECT_EQ(upload->title(), "添加 现场照片");
    // The upload screen works on the very field object of the form, not on a copy.
    EXPECT_EQ(upload->pictureFieldModel(), field);
    upload->dismissViewControllerAnimated(false);
    run();
    // The second press brings no notice and leads directly to the upload screen, since the first
    // answer was remembered.
    picture->addImage();
    run(0.5);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<QXUploadImageViewController>(formSession->currentViewController()));
    UserDefaults::standardUserDefaults().set("SkipWaterMarkAlert", Value(false));
    CameraDevice::shared().setSource({});
    std::filesystem::remove(lens);
}

// A device without a camera (as a desktop started without --camera): the picture cell says so at
// once, naming the camera, and opens no upload screen over a camera that cannot open. The sheet
// still offers the album, and the alert points there; a field of camera shots with a watermark
// asks for no place and shows no notice first. (The camera opened on a black screen whose shutter
// did nothing, with no word.)
TEST_F(FormScreenTest, WithoutACameraThePictureCellSaysSoAndOpensNothing)
{
    // An empty source leaves the device without a camera.
    CameraDevice::shared().setSource({});
    UserDefaults::standardUserDefaults().set("SkipWaterMarkAlert", Value(false));
    open(Value("inst-1001"), row(false, false), rights(false, false));
    auto picture = cellOfField<QXFormImageFieldCell>("f-photo");
    ASSERT_TRUE(picture);
    auto field = screen->dataProcessor()->fieldWithId("f-photo");
    struct Case {
        const char* name;
        bool cameraOnly;
        const char* message;
    } cases[] = {
        { "the camera of the sheet", false, QXCameraCheck::noCameraAlbumMessage },
        { "a field of camera shots with a watermark", true, QXCameraCheck::noCameraMessage },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->setCameraOnly(Value(c.cameraOnly));
        // The watermark goes along with cameraOnly, so the second case is the one that would ask
        // for the place if a camera were there.
        field->setAddWaterMark(Value(c.cameraOnly));
        picture->addImage();
        run(0.5);
        if (!c.cameraOnly) {
            EXPECT_TRUE(windowShows("从手机相册选择"));
            window->layoutNow();
            // In the sheet's case the camera has to be chosen first; a camera-only field reports
            // its absence as soon as the button is pressed.
            window->tapView(*window->findViewsWithText("拍照").back());
            run();
        }
        auto alerts = AlertView::visibleAlerts();
        // Exactly one alert: a notice about the watermark or the place beside it would make two.
        ASSERT_EQ(alerts.size(), 1u) << "only the camera's word, no place and no notice";
        EXPECT_EQ(alerts.back()->title(), QXCameraCheck::noCameraTitle);
        EXPECT_EQ(alerts.back()->message(), c.message);
        window->layoutNow();
        std::filesystem::create_directories("snapshots");
        EXPECT_TRUE(Renderer::writeSnapshot(*window, std::string("snapshots/picture-cell-without-camera-") + (c.cameraOnly ? "camera-only" : "sheet") + ".png"));
        tapAlertButton(0);
        run();
        EXPECT_EQ(formSession->currentViewController(), screen) << "a screen opened over the form";
        EXPECT_TRUE(AlertView::visibleAlerts().empty());
    }
    // The album stays offered: the sheet's album opens the upload screen on it.
    field->setCameraOnly(Value(false));
    field->setAddWaterMark(Value(false));
    picture->addImage();
    run(0.5);
    window->layoutNow();
    window->tapView(*window->findViewsWithText("从手机相册选择").back());
    run();
    std::shared_ptr<QXUploadImageViewController> upload;
    // Walks down from the window's root by hand, because the album lies over the upload screen and
    // the session answers with the end of the chain.
    for (auto shown = window->rootViewController(); shown && !upload; shown = shown->presentedViewController())
        upload = std::dynamic_pointer_cast<QXUploadImageViewController>(shown);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->openType(), "album");
    // The form closes the upload screen and the album over it.
    if (auto* presenting = upload->presentingViewController())
        presenting->dismissViewControllerAnimated(false);
    run();
}

// A save or a submit reads the stored instance back, its picture list on a request of its own that
// may answer after the form says "保存成功" or "提交成功". Until then the picture cell shows the
// pictures it held, which the server holds as well, not an empty field: the server holds the list's
// answer here until the screen has been looked at. A refused list leaves the field empty.
TEST_F(FormScreenTest, PicturesStayShownWhileASaveOrSubmitReadsThemBack)
{
    // listRefused makes the server answer the picture list with an error after the save itself has
    // succeeded.
    struct Case {
        const char* name;
        bool submit;
        bool listRefused;
    };
    for (const Case& c : { Case { "save", false, false }, Case { "submit", true, false }, Case { "submit, list refused", true, true } }) {
        SCOPED_TRACE(c.name);
        open(Value("inst-1001"), row(false, false), rights(false, false));
        auto field = screen->dataProcessor()->fieldWithId("f-photo");
        // Returns the caption with its count and the number of pictures in the album, so both are
        // compared at once. The cell is looked up anew each time, since a reload may exchange it;
        // without a cell the -1 cannot match the stored state.
        auto shownPictures = [&] {
            auto picture = cellOfField<QXFormImageFieldCell>("f-photo");
            return picture ? std::make_pair(picture->captionLabel()->text(), picture->numberOfColumnsInPhotoAlbumView(*picture->photoAlbumView()))
                           : std::make_pair(std::string(), -1L);
        };
        auto stored = shownPictures();
        ASSERT_EQ(stored, std::make_pair(std::string("现场照片\n(共1张)"), 1L));

        // The opening has already asked for lists, so the test waits for two more than this count.
        size_t listsBefore = server.requestsForAction("getFileAttachments").size();
        // The delay holds the lists back in every case. For the refused list an error is set as
        // well, so that its answer is both late and a failure.
        server.setFault(devserver::FaultKind::Delay, { "getFileAttachments", -1, std::chrono::minutes(10) });
        if (c.listRefused)
            server.setFault(devserver::FaultKind::ServerError, { "getFileAttachments", -1 });
        answersHeldBack = 2;
        c.submit ? screen->submitFormButtonClicked() : screen->saveFormButtonClicked();
        // The success message has to appear while the lists are still held; that moment is the one
        // under test.
        ASSERT_TRUE(waitFor([&] { return windowShows(c.submit ? "提交成功" : "保存成功"); }));
        ASSERT_TRUE(waitFor([&] { return server.requestsForAction("getFileAttachments").size() == listsBefore + 2; }));
        EXPECT_EQ(shownPictures(), stored) << "while the list is on its way";
        // Keeping the old pictures on show must not count as an edit, or leaving right after a
        // save would warn of unsaved changes.
        EXPECT_FALSE(field->isModify());

        // The server's list replaces what was shown.
        server.releaseHeldAnswers();
        // Only the delay is lifted here. The error stays until the run is over, so the refused
        // list is still refused when its answer arrives.
        server.clearFault(devserver::FaultKind::Delay);
        answersHeldBack = 0;
        run(3);
        server.clearFaults();
        // One picture as before, or none after a refusal; the caption's count changes along with
        // it.
        EXPECT_EQ(field->value().count(), c.listRefused ? 0u : 1u);
        EXPECT_EQ(shownPictures(), c.listRefused ? std::make_pair(std::string("现场照片\n(共0张)"), 0L) : stored) << "once the list has come";
        EXPECT_FALSE(field->isModify());
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        run();
    }
}

TEST_F(FormScreenTest, FollowingTurnsTheMenuItemAndEveryModelChangeReloadsTheTable)
{
    open(Value("inst-1001"), row(false, false), rights(false, false));
    // The follow item is the last one of the menu, and its title tells whether the record is
    // followed at the start.
    std::string follow = screen->menuTitles().back();
    auto item = std::find_if(screen->menuItems().begin(), screen->menuItems().end(), [&](auto& entry) { return entry.title == follow; });
    ASSERT_NE(item, screen->menuItems().end());
    // The server decides the starting state, so the test goes the other way from whatever it finds
    // and then expects the matching request.
    if (follow == "取消关注")
        screen->removeFocus();
    else
        screen->addFocus();
    run();
    EXPECT_NE(screen->menuTitles().back(), follow);
    EXPECT_EQ(server.requestsForAction(follow == "取消关注" ? "cancelPositionFocus" : "addPositionFocus").size(), 1u);

    // Every post schedules its own reload 0.2 s later.
    int reloads = 0;
    // Counts the table's scrolling notices, despite its name. The three posts add none, as the
    // clock has not moved; changing the offset afterwards gives the single one that is expected.
    auto token = NotificationCenter::defaultCenter().addObserver("tableViewScrolling", [&](const Notification&) { ++reloads; });
    for (int i = 0; i < 3; ++i)
        NotificationCenter::defaultCenter().post("ReloadTableView");
    table()->setContentOffset(Point(0, 10));
    EXPECT_EQ(reloads, 1);
    // Removed before the cell lookups below, which scroll the table too.
    NotificationCenter::defaultCenter().removeObserver(token);
    auto field = screen->dataProcessor()->fieldWithId("f-code");
    field->setValue(Value("QX0002"));
    auto cell = cellOfField<QXFormInputFieldCell>("f-code");
    ASSERT_TRUE(cell);
    // The clock is moved in small steps because run() would pass over the moment in question.
    // After 0.1 s the cell still shows the old value; after 0.25 s in total the reload, due at 0.2
    // s, has happened.
    RunLoop::main().advance(0.1);
    EXPECT_EQ(cell->valueLabel()->text(), "HN0001");
    RunLoop::main().advance(0.15);
    RunLoop::main().runUntilIdle();
    window->layoutNow();
    // The cell is fetched again, since the reload may have given the row another one.
    EXPECT_EQ(cellOfField<QXFormInputFieldCell>("f-code")->valueLabel()->text(), "QX0002");
}

// Tests the shared panel on its own over an empty screen, without a form that would react to its
// notifications. It records each show with the reported value and counts the hides.
class TalkerViewTest : public FormScreenTest {
protected:
    void SetUp() override
    {
        // First, because the window used here is made by the base fixture.
        FormScreenTest::SetUp();
        m_shows = NotificationCenter::defaultCenter().addObserver("TalkerViewDidShow", [this](const Notification& n) { shows.push_back(n.value.doubleValue()); });
        m_hides = NotificationCenter::defaultCenter().addObserver("TalkerViewDidHide", [this](const Notification&) { ++hides; });
        window->setRootViewController(std::make_shared<ViewController>());
        panel = QXTalkerView::sharedTalkerView();
    }
    void TearDown() override
    {
        // The observers go first: the base fixture hides the panel as it tears down, and its
        // notice would otherwise still reach this object.
        NotificationCenter::defaultCenter().removeObserver(m_shows);
        NotificationCenter::defaultCenter().removeObserver(m_hides);
        FormScreenTest::TearDown();
    }

    std::shared_ptr<QXTalkerView> panel;
    // The values sent with the show notice: the panel's top edge in the window. A further entry
    // comes when the panel grows while shown.
    std::vector<double> shows;
    int hides { 0 };

private:
    uint64_t m_shows { 0 };
    uint64_t m_hides { 0 };
};

TEST_F(TalkerViewTest, TextFieldKeepsItsLimitForEveryEditThatAddsText)
{
    std::string done;
    panel->setTalkerType(talkerTypeTextField);
    panel->setInputLength(5);
    panel->setInputedString("abcde");
    panel->setInputDoneBlock([&](const std::string& text) { done = text; });
    panel->showTalkerView();
    run();
    auto field = panel->inputTextField();
    // The counter shows used and allowed length. The prefilled text already takes up all 5.
    EXPECT_EQ(panel->textNumLabel()->text(), "5/5");
    field->insertText("f");
    EXPECT_EQ(field->text(), "abcde");
    // A paste over one character may not carry the text past the limit.
    field->replaceRange({ 4, 1 }, "xyz");
    // The replaced e makes room for one character: abcd keeps 4, so of xyz only the x fits.
    EXPECT_EQ(field->text(), "abcdx");
    field->deleteBackward();
    field->deleteBackward();
    field->deleteBackward();
    EXPECT_EQ(field->text(), "ab");
    // With ab in the field there is room for 3 more, so the paste is cut to 012.
    field->replaceRange({ 2, 0 }, "0123456789");
    EXPECT_EQ(field->text(), "ab012");
    EXPECT_EQ(panel->textNumLabel()->text(), "5/5");
    // A line break is turned down, as the field has a single line; false tells the caller that
    // nothing was changed.
    EXPECT_FALSE(field->replaceRange({ 5, 0 }, "\n"));
    panel->sureButtonClicked();
    run();
    EXPECT_EQ(done, "ab012");
    EXPECT_EQ(hides, 1);
    // The hide restores the defaults and drops the blocks.
    EXPECT_EQ(panel->inputLength(), 1024);
    // Shows and confirms once more without setting a block. If the first block had survived the
    // hide, done would not stay empty.
    done.clear();
    panel->showTalkerView();
    run();
    panel->sureButtonClicked();
    run();
    EXPECT_EQ(done, "");
}

TEST_F(TalkerViewTest, ModesHandTheirResults)
{
    // Mode 0: the wheel opens on the first real entry; row 0 is the empty entry.
    Value picked;
    panel->setTalkerType(talkerTypePicker);
    panel->setDataSource(Value::array({ Value("北京"), Value("B"), Value("C") }));
    panel->setPickerViewSelectedBlock([&](const Value& value) { picked = value; });
    panel->showTalkerView();
    run();
    // The hint shows the initials of an entry, BJ for 北京.
    EXPECT_EQ(panel->searchBar()->placeholder(), "查询如:BJ");
    EXPECT_EQ(panel->pickerView()->selectedRowInComponent(0), 1);
    EXPECT_FALSE(shows.empty());
    // The panel is 260 high at the bottom of the screen, and the notice carries its top edge.
    EXPECT_DOUBLE_EQ(shows.back(), Screen::mainScreen().bounds().height() - 260);
    // Moves the wheel without telling the panel. The confirmation still gives the empty entry, so
    // it reads the row from the wheel at that moment.
    panel->pickerView()->selectRow(0, 0, false);
    panel->sureButtonClicked();
    run();
    EXPECT_EQ(picked, Value(""));

    // Mode 1: the chosen entries in list order.
    panel->setTalkerType(talkerTypeSearchList);
    // The text is split at the commas to find the entries chosen beforehand. Type, list and block
    // are set anew for each part, because a hide resets them.
    panel->setInputedString("A,C");
    panel->setDataSource(Value::array({ Value("A"), Value("B"), Value("C") }));
    panel->setPickerViewSelectedBlock([&](const Value& value) { picked = value; });
    panel->showTalkerView();
    run();
    EXPECT_TRUE(panel->isSelectedValue("A"));
    EXPECT_TRUE(panel->isSelectedValue("C"));
    // Row 1 is B. Though tapped last, it comes back between A and C, since the result follows the
    // list and not the order of the taps.
    panel->tableViewDidSelectRow(IndexPath(1, 0));
    panel->sureButtonClicked();
    run();
    EXPECT_EQ(picked, Value("A,B,C"));

    // A chosen entry that a search took out of the list is not handed back.
    panel->setTalkerType(talkerTypeSearchList);
    panel->setInputedString("A,C");
    panel->setDataSource(Value::array({ Value("A"), Value("B"), Value("C") }));
    panel->setPickerViewSelectedBlock([&](const Value& value) { picked = value; });
    panel->showTalkerView();
    run();
    // The list is exchanged while A and C are chosen, as a search does. A is no longer in it, so
    // only C is handed back.
    panel->setDataSource(Value::array({ Value("B"), Value("C") }));
    panel->sureButtonClicked();
    run();
    EXPECT_EQ(picked, Value("C"));

    // Mode 3: the wheels of the time step, joined by ":".
    std::string time;
    panel->setTalkerType(talkerTypeTime);
    panel->setTimeZone("hour");
    // The start is 9:07, but with the step hour there is no wheel for the minutes; they come out
    // as 00, giving 09:00:00.
    panel->setDatePickerStartDate(Date::fromComponents(2026, 12, 1, 9, 7, 0));
    panel->setDatePickerSelectedBlock([&](const std::string& text) { time = text; });
    panel->showTalkerView();
    run();
    panel->sureButtonClicked();
    run();
    EXPECT_EQ(time, "09:00:00");

    // Mode 2: today without a start date; a touch outside hides without a result.
    std::string date;
    panel->setTalkerType(talkerTypeDate);
    panel->setDatePickerSelectedBlock([&](const std::string& text) { date = text; });
    panel->showTalkerView();
    run();
    panel->sureButtonClicked();
    run();
    EXPECT_EQ(date, Date::now().format("yyyy-MM-dd"));
    date.clear();
    panel->setTalkerType(talkerTypeDate);
    panel->setDatePickerSelectedBlock([&](const std::string& text) { date = text; });
    panel->showTalkerView();
    run();
    // The point lies near the top left corner, well above the panel.
    window->tap(Point(10, 10));
    run();
    EXPECT_EQ(date, "");
    EXPECT_FALSE(panel->isShown());

    // Busy: nothing shows.
    panel->setIsBusy(true);
    panel->showTalkerView();
    run();
    EXPECT_FALSE(panel->isShown());
    // The panel is shared, and left busy it would show nothing in later tests.
    panel->setIsBusy(false);
}

TEST_F(TalkerViewTest, TextViewRowGrowsWithItsTextOnTheKeyboard)
{
    panel->setTalkerType(talkerTypeTextView);
    panel->setPlaceholder("请输入备注");
    panel->showTalkerView();
    run();
    EXPECT_EQ(panel->inputViewHeight(), 44);
    EXPECT_EQ(panel->placeholderLabel()->text(), "请输入备注");
    // In this mode the keyboard is up, so the panel stands on its upper edge instead of on the
    // bottom of the screen.
    double keyboardTop = Screen::mainScreen().bounds().height() - Keyboard::shared().height();
    EXPECT_DOUBLE_EQ(panel->customTalkerView()->frame().maxY(), keyboardTop);
    // Remembered to see that growing posts the show notice again; the form needs the new top edge
    // to keep its cell in sight.
    size_t posted = shows.size();
    // Each piece ends in a line break, so the text runs over several lines, more than the first
    // height of 44 holds.
    for (int i = 0; i < 6; ++i)
        panel->inputTextView()->insertText("第一行文字\n");
    EXPECT_EQ(panel->inputViewHeight(), 74);
    EXPECT_GT(shows.size(), posted);
    // The panel is 94 high now, the row of 74 and 20 more, and it grew upwards: its lower edge
    // stays on the keyboard.
    EXPECT_DOUBLE_EQ(shows.back(), keyboardTop - 94);
    EXPECT_DOUBLE_EQ(panel->customTalkerView()->frame().maxY(), keyboardTop);
    EXPECT_EQ(panel->placeholderLabel()->text(), "");
    // A touch outside keeps the text for the caller without committing it.
    std::string kept;
    bool committed = false;
    panel->setInputFaildBlock([&](const std::string& text) { kept = text; });
    panel->setInputDoneBlock([&](const std::string&) { committed = true; });
    window->tap(Point(10, 10));
    run();
    EXPECT_FALSE(committed);
    // The first 15 bytes are the five characters 第一行文字, at three bytes each in UTF-8.
    EXPECT_EQ(kept.substr(0, 15), "第一行文字");
}

TEST_F(TalkerViewTest, WheelShowsLongEntriesWholeAndSearchesThroughItsCaller)
{
    std::string longEntry;
    // Six times eleven characters, far too many for one line of the wheel.
    for (int i = 0; i < 6; ++i)
        longEntry += "一个很长很长的选项名称";
    Value full = Value::array({ Value("短"), Value(longEntry), Value("张三") });
    std::vector<std::string> searched;
    int cleaned = 0;
    panel->setTalkerType(talkerTypePicker);
    panel->setDataSource(full);
    // Counts in the data source, where 2 is 张三. The wheel has the empty entry in front, so it
    // opens on its row 3.
    panel->setPickerViewSelectedRow(2);
    // The panel does not search by itself: it hands the text over, and the caller answers by
    // setting a shorter list, here during the call.
    panel->setSearchBlock([&](const std::string& text) {
        searched.push_back(text);
        panel->setDataSource(Value::array({ Value("张三") }));
    });
    panel->setSearchBarCleanBlock([&] {
        ++cleaned;
        panel->setDataSource(full);
    });
    panel->showTalkerView();
    run();
    EXPECT_EQ(panel->pickerView()->selectedRowInComponent(0), 3);
    EXPECT_EQ(panel->searchBar()->placeholder(), "查询如:ZS");
    EXPECT_FALSE(panel->selectedCellShadowView()->superview());
    double height = Screen::mainScreen().bounds().height();
    EXPECT_DOUBLE_EQ(panel->customTalkerView()->frame().y(), height - 260);

    // A long entry brings the strip above the wheel; a short one takes it away.
    panel->pickerView()->selectRow(2, 0, false);
    // Selecting a row from code does not report it, so the report that a turning finger would
    // cause is made by hand.
    panel->pickerViewDidSelectRow(*panel->pickerView(), 2, 0);
    run();
    ASSERT_TRUE(panel->selectedCellShadowView()->superview());
    // The strip's view is half a point higher than the strip itself. The panel grows by the strip
    // and not by that half point, so 0.5 is taken off before the heights are compared.
    double strip = panel->selectedCellShadowView()->frame().height() - 0.5;
    EXPECT_GT(strip, 0);
    EXPECT_LE(strip, 60);
    EXPECT_DOUBLE_EQ(panel->customTalkerView()->frame().height(), 260 + strip);
    // Row 1 is 短, which fits the wheel, so the strip has to go.
    panel->pickerViewDidSelectRow(*panel->pickerView(), 1, 0);
    run();
    EXPECT_FALSE(panel->selectedCellShadowView()->superview());

    // Searching: the bar asks for the full list, "查询" hands the text over, "返回" asks again.
    panel->searchBar()->becomeFirstResponder();
    run();
    EXPECT_EQ(cleaned, 1);
    EXPECT_EQ(panel->sureButton()->currentTitle(), "查询");
    panel->searchBar()->insertText("zs");
    // The same button has two duties: while the search bar is in use it sends the text off, and
    // afterwards it is 确定 again and would confirm the choice.
    panel->sureButtonClicked();
    run();
    EXPECT_EQ(searched, std::vector<std::string> { "zs" });
    EXPECT_EQ(panel->cancelButton()->currentTitle(), "返回");
    EXPECT_EQ(panel->sureButton()->currentTitle(), "确定");
    // The cancel button also works in two steps. The first press leaves the result for the full
    // list and keeps the panel open; the second one closes it.
    panel->cancelButtonClicked();
    EXPECT_EQ(cleaned, 2);
    EXPECT_EQ(panel->cancelButton()->currentTitle(), "取消");
    panel->cancelButtonClicked();
    run();
    EXPECT_FALSE(panel->isShown());
}

TEST(PinyinInitialsTest, LettersDigitsChineseAndOthers)
{
    // 华南 gives HN, Trade is put in capitals, the digit stays, 号 gives H, and the blank and the
    // exclamation mark each become #. Each character yields exactly one, so positions match those
    // of the text.
    EXPECT_EQ(pinyinInitials("华南Trade 1号!"), "HNTRADE#1H#");
    EXPECT_EQ(pinyinInitials(""), "");
}

} // namespace
