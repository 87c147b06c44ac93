// A data object tab of the instance screen against the development server: what it shows for each
// kind of object and stage, the rights its form gets, and choosing a record.

#include "WorkflowTestSupport.h"

#include "foundation/QXNavigationController.h"
#include "foundation/QXThinProgressBar.h"
#include "form/ui/QXFormListCellModel.h"
#include "form/ui/QXFormListViewController.h"
#include "form/ui/screen/QXFormDataRender.h"
#include "platform/runtime/BackgroundBuild.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "workflow/QXWFDataInstanceView.h"
#include "workflow/QXWFDocumentView.h"
#include "report/QXReportDataRender.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "workflow/QXWFReportQueryState.h"

using namespace qx;

namespace {

constexpr const char* zeroId = "00000000-0000-0000-0000-000000000000";

// Gives the tests a key window with a navigation controller whose root is the bare controller in
// screen. Tabs are placed straight into that controller's view, while the record list is looked
// for on its navigation controller. The members outlive TearDown and go with the fixture object,
// so TearDown takes the window apart itself.
class WorkflowDataTabTest : public WorkflowServerTest {
protected:
    void SetUp() override
    {
        WorkflowServerTest::SetUp();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        screen = std::make_shared<ViewController>();
        window->setRootViewController(QXNavigationController::create(screen));
        wfProcessor = QXWFDataProcessor::create();
        settle();
        logOnAs("zhangwei");
    }

    void TearDown() override
    {
        // The controller tree leaves the window while the window still exists, and both steps come
        // before the base class ends its own state.
        window->setRootViewController(nullptr);
        window.reset();
        WorkflowServerTest::TearDown();
    }

    // A tab for the object described in JSON, shown once, its loads settled.
    std::shared_ptr<QXWFDataInstanceView> show(const char* objectJSON, bool isValid, const char* listItemJSON = nullptr)
    {
        // The object stays in a member because the tests check afterwards what the tab changed on
        // it. Each call replaces it, so a check after show concerns the latest tab.
        object = QXBaseModel::modelWithDicData<QXWFDataInstanceModel>(Value::fromJSON(objectJSON));
        // Without list JSON the member keeps what it held, which is null in the tests that call
        // show, since none of them sets it.
        if (listItemJSON)
            listItem = QXBaseModel::modelWithDicData<QXWFListCellModel>(Value::fromJSON(listItemJSON));
        auto tab = std::make_shared<QXWFDataInstanceView>();
        // The frames expected in the tests derive from this 320 by 400 size.
        tab->setFrame(Rect(0, 0, 320, 400));
        // False stands for the initiator stage, true for a later one.
        tab->setIsValid(isValid);
        tab->setWfDataProcessor(wfProcessor);
        tab->setDataInstanceModel(object);
        tab->setListModel(listItem);
        tab->setViewController(screen);
        screen->view()->addSubview(tab);
        // The appearance is passed on by hand, after the tab has its model, its host and a place
        // in the window.
        tab->viewDidAppear();
        // The answers must come first: before them no build has begun, and a count of zero in the
        // wait below would prove nothing.
        settle();
        // A form is built off the main queue after its answers have come.
        EXPECT_TRUE(waitFor([] { return qx::BackgroundBuild::unpublishedCount() == 0; }));
        // Lets the main queue take up what the finished build left for it. The wait above is an
        // EXPECT because gtest's fatal assertions cannot be used in a function that returns a
        // value, so after a timeout the tab is still returned and the test goes on.
        settle();
        return tab;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> screen;
    std::shared_ptr<QXWFDataProcessor> wfProcessor;
    std::shared_ptr<QXWFDataInstanceModel> object;
    std::shared_ptr<QXWFListCellModel> listItem;
};

// A tab without the button and a button without a title both give an empty string, so a caller
// that must tell them apart has to ask hasChooseFormButton as well.
std::string buttonTitle(QXWFDataInstanceView& tab)
{
    return tab.hasChooseFormButton() ? tab.chooseFormButton()->titleForState(ControlStateNormal).value_or("") : std::string();
}

} // namespace

// Walks a table of objects, opening a fresh tab for each row. A row's stage and record id decide
// between a button, a form, both or neither; for example, a record at the initiator stage gives
// both, with the button on top.
TEST_F(WorkflowDataTabTest, EachKindAndStageShowsItsViews)
{
    struct Case {
        const char* name;
        const char* object;
        bool isValid;
        const char* button; // "" for none
        // Compared only when the tab has a button, so its value has no effect in rows with an
        // empty title.
        bool buttonEnabled;
        bool form;
        // The form's upper edge: 40 when the button stands above it, otherwise 0. Rows without a
        // form do not use it.
        double formTop;
    };
    const Case cases[] = {
        { "a new main form", R"({"objType": 1, "mustBeNew": true, "objTplId": "tpl-controls", "objTplName": "全部控件演示"})", false, "", false, true, 0 },
        { "another form at the initiator stage without a record", R"({"objType": 1, "objTplId": "tpl-controls", "objTplName": "拜访"})", false,
            "请选择一张 [拜访]", true, false, 0 },
        { "another form at the initiator stage with a record", R"({"objType": 1, "objTplId": "tpl-controls", "objTplName": "拜访", "objDataInstanceId": "inst-1001"})",
            false, "重选 [拜访]", true, true, 40 },
        { "another form later with a record", R"({"objType": 1, "objTplId": "tpl-controls", "objTplName": "拜访", "objDataInstanceId": "inst-1001"})", true, "",
            false, true, 0 },
        { "another form later without a record", R"({"objType": 1, "objTplId": "tpl-controls", "objTplName": "拜访"})", true, "发起者未指定 [拜访]", false,
            false, 0 },
        // The all-zero id is no record: no form is loaded, and there is nothing to re-choose.
        { "an all-zero record at the initiator stage", R"({"objType": 1, "objTplId": "tpl-controls", "objTplName": "拜访", "objDataInstanceId": "00000000-0000-0000-0000-000000000000"})",
            false, "请选择一张 [拜访]", true, false, 0 },
        { "an all-zero record later", R"({"objType": 1, "objTplId": "tpl-controls", "objTplName": "拜访", "objDataInstanceId": "00000000-0000-0000-0000-000000000000"})",
            true, "发起者未指定 [拜访]", false, false, 0 },
        { "a report later without a saved query", R"({"objType": 3, "objTplId": "fd9f16f2-f097-5a67-8414-237fb2a90896", "objTplName": "销售"})", true, "发起者未设置查询条件", false, false, 0 },
        { "a document", R"({"objType": 2, "objTplName": "合同"})", true, "", false, false, 0 },
        { "an unknown kind", R"({"objType": 9, "objTplName": "?"})", true, "", false, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tab = show(c.object, c.isValid);
        // An empty expected title also covers the rows that should have no button at all.
        EXPECT_EQ(buttonTitle(*tab), c.button);
        if (tab->hasChooseFormButton()) {
            EXPECT_EQ(tab->chooseFormButton()->isEnabled(), c.buttonEnabled);
            EXPECT_EQ(tab->chooseFormButton()->frame(), Rect(0, 0, 320, 40));
            EXPECT_EQ(tab->chooseFormButton()->superview().get(), tab.get());
            // The title starts 20 points in and is shown whole.
            auto button = tab->chooseFormButton();
            // The label gets its place during layout, so layout is forced before its frame is
            // read.
            button->layoutSubviews();
            auto label = button->titleLabel();
            EXPECT_EQ(label->frame().x(), 20);
            // The title is measured with 1000 points of room, far more than the button has, which
            // gives its natural width. A label narrower than that would cut the text off.
            EXPECT_GE(label->frame().width(), label->sizeThatFits(Size(1000, 40)).width);
        }
        EXPECT_EQ(tab->hasFormDataRender(), c.form);
        if (c.form) {
            // Under the button the form gets what is left of the height: a top of 40 gives Rect(0,
            // 40, 320, 360), and a top of 0 gives the full 320 by 400.
            EXPECT_EQ(tab->formDataRender()->frame(), Rect(0, c.formTop, 320, 400 - c.formTop));
            // The render is cast to the interface contentView is compared as, so that both sides
            // are pointers of one type to the same object.
            EXPECT_EQ(tab->contentView(), std::static_pointer_cast<QXViewLifecycle>(tab->formDataRender()));
            EXPECT_TRUE(waitFor([&] { return !tab->formDataRender()->dataSourceArray().empty(); }, 120)) << "the form's fields are shown";
            EXPECT_EQ(object->objFormData(), tab->formDataProcessor()) << "saves read the form through the object";
        }
        // Holds for the report row too: past the initiator stage and without a saved query it gets
        // the disabled button instead of a grid.
        EXPECT_EQ(tab->hasReportDataRender(), false);
        // The cast of an empty content view gives null, so rows that show no content pass here as
        // well as those that show a form.
        bool document = object->objType().integerValue() == 2;
        EXPECT_EQ(std::dynamic_pointer_cast<QXWFDocumentView>(tab->contentView()) != nullptr, document);
        // Leaves the shared screen without this tab before the next row adds its own.
        tab->removeFromSuperview();
    }
}

// Checks the rights alone: the tabs here are never put into a view and never appear, so the result
// has to be ready as soon as the setters have run.
TEST_F(WorkflowDataTabTest, TheFormsRightsCombineTheObjectsAndTheCurrentNodes)
{
    struct Case {
        const char* name;
        const char* object;
        // The node's rights sit in the processor that all rows share, so a null here must actively
        // clear those of the row before.
        const char* nodeRights; // none: no current node
        const char* listItem;
        bool isValid;
        // The rights expected on the form processor's role model. There are no columns for myC and
        // myD, which are expected to equal myU in each row.
        bool formU, myU, myR, mySU;
    };
    // Read together, the rows give the rule. Updating later needs the node's consent, as the third
    // row loses it to a node with U 0. R is granted by either side: by the object in the second
    // row, where the node has R 0, and by the node in the third. Status 1 marks the completed
    // instance, where the node's zeros no longer count. In the last row SU alone brings formU, myU
    // and myR with it.
    const Case cases[] = {
        { "main form at the initiator stage, no rights at all", R"({"objType": 1, "mustBeNew": true})", nullptr, nullptr, false, true, false, false, false },
        { "main form later, object and node may update", R"({"objType": 1, "mustBeNew": true, "U": true, "R": true})", R"({"U": 1, "R": 0})",
            R"({"status": 5})", true, true, true, true, false },
        { "main form later, the node takes the update right away", R"({"objType": 1, "mustBeNew": true, "formU": true})", R"({"U": 0, "R": 1})",
            R"({"status": 5})", true, false, false, true, false },
        { "a completed instance ignores the node", R"({"objType": 1, "mustBeNew": true, "formU": true})", R"({"U": 0, "R": 0})", R"({"status": 1})", true,
            true, true, false, false },
        { "another form is never editable as a whole", R"({"objType": 1, "U": true, "objDataInstanceId": "inst-1001"})", R"({"U": 1})", R"({"status": 5})",
            true, false, true, false, false },
        { "the super-user right holds for the main form only", R"({"objType": 1, "mustBeNew": true, "SU": true})", R"({"U": 1})", R"({"status": 5})", true,
            true, true, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wfProcessor->setCurrentNodeRoleActionModel(
            c.nodeRights ? QXBaseModel::modelWithDicData<QXRoleActionModel>(Value::fromJSON(c.nodeRights)) : nullptr);
        // Drops the list item of the row before, so that its status cannot decide this row's
        // rights.
        listItem = nullptr;
        object = QXBaseModel::modelWithDicData<QXWFDataInstanceModel>(Value::fromJSON(c.object));
        auto tab = std::make_shared<QXWFDataInstanceView>();
        tab->setIsValid(c.isValid);
        tab->setWfDataProcessor(wfProcessor);
        tab->setDataInstanceModel(object);
        if (c.listItem)
            listItem = QXBaseModel::modelWithDicData<QXWFListCellModel>(Value::fromJSON(c.listItem));
        tab->setListModel(listItem);
        auto rights = tab->formDataProcessor()->objRoleActionModel();
        // Fatal, because the pointer is dereferenced below; a missing model ends the test along
        // with its remaining rows.
        ASSERT_TRUE(rights);
        EXPECT_EQ(rights->isValid(), c.isValid);
        EXPECT_EQ(rights->formU(), c.formU);
        EXPECT_EQ(rights->myU(), c.myU);
        EXPECT_EQ(rights->myC(), c.myU);
        EXPECT_EQ(rights->myD(), c.myU);
        EXPECT_EQ(rights->myR(), c.myR);
        EXPECT_EQ(rights->mySU(), c.mySU);
    }
}

// Follows one choice from the tap to the loaded form: the button presents the list, the list's
// done block delivers a row, and the tab then loads that record, marks the object changed and
// removes its reminder.
TEST_F(WorkflowDataTabTest, ChoosingARecordShowsItsFormAndSettlesTheReminder)
{
    // Reminders are keyed by template id. The second entry belongs to no object of this test and
    // must survive, which shows that the tab removes its own entry and does not empty the
    // dictionary.
    wfProcessor->unSetedDataObjectDic() = Value::dictionary({ { "tpl-controls", "您还未指定一张 [拜访]" }, { "other", "x" } });
    auto tab = show(R"({"objType": 1, "objTplId": "tpl-controls", "objTplName": "拜访"})", false);
    ASSERT_EQ(buttonTitle(*tab), "请选择一张 [拜访]");
    tab->chooseFormButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
    settle();
    auto list = std::dynamic_pointer_cast<QXFormListViewController>(screen->navigationController()->presentedViewController());
    ASSERT_TRUE(list) << "the record list is presented";
    EXPECT_EQ(list->title(), "选择 [拜访]");
    EXPECT_TRUE(list->isForChoose());
    EXPECT_EQ(list->formTplId(), Value("tpl-controls"));
    // The expected text is parsed and written out again, so spacing in the literal cannot cause a
    // difference.
    EXPECT_EQ(list->defaultQueryKey().toJSON(), Value::fromJSON(R"([{"id": "status", "value1": "1", "value2": ""}])").toJSON());
    EXPECT_TRUE(tab->chooseFormButton()->isEnabled());
    // Opening the list is not yet a choice, so the instance must still count as unchanged.
    EXPECT_FALSE(object->isModify());

    auto row = QXBaseModel::modelWithDicData<QXFormListCellModel>(Value::fromJSON(R"({"Id": "inst-1001"})"));
    // Calls the block directly instead of tapping a row. The row carries nothing but its Id, so
    // that must be enough for the tab to load the record.
    list->chooseDoneBlock()(row);
    ASSERT_TRUE(waitFor([&] { return object->isModify(); }, 120)) << "the chosen record makes the instance changed";
    settle();
    EXPECT_EQ(buttonTitle(*tab), "重选 [拜访]");
    EXPECT_EQ(tab->formDataProcessor()->formInstanceId(), Value("inst-1001"));
    ASSERT_TRUE(tab->hasFormDataRender());
    EXPECT_EQ(tab->formDataRender()->frame().y(), 40) << "the form shows under the button";
    EXPECT_FALSE(tab->formDataRender()->dataSourceArray().empty());
    // The reminder for this template is gone and the unrelated one is untouched.
    EXPECT_EQ(wfProcessor->unSetedDataObjectDic().toJSON(), Value::dictionary({ { "other", "x" } }).toJSON());
}

// A record of the tab's form whose values are refused, or whose connection drops, as the tab opens
// or when the user has chosen it: the progress ends and the user reads why (a refusal in the tab's
// alert, a dropped connection in the sender's alone) instead of taking the fields without values
// for the record.
TEST_F(WorkflowDataTabTest, AFormRecordThatFailsToLoadEndsTheProgressAndSaysWhy)
{
    // Each way of loading receives the failure as a function, because the right moment to switch
    // it on differs between the two.
    struct Case {
        const char* name;
        // Fails the record's load by `fail` and asks for it.
        std::function<void(const std::function<void()>& fail)> load;
    } cases[] = {
        { "opening the tab", [&](const std::function<void()>& fail) {
             // Switched on before show, since opening the tab already loads the record.
             fail();
             show(R"({"objType": 1, "objTplId": "tpl-controls", "objTplName": "拜访", "objDataInstanceId": "inst-1001"})", true);
         } },
        { "choosing a record", [&](const std::function<void()>& fail) {
             // The tab opens without a record and without a failure. The failure is switched on
             // after the list is up, so it meets the load of the chosen record and not the
             // requests that lead there.
             auto tab = show(R"({"objType": 1, "objTplId": "tpl-controls", "objTplName": "拜访"})", false);
             tab->chooseFormButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
             settle();
             auto list = std::dynamic_pointer_cast<QXFormListViewController>(screen->navigationController()->presentedViewController());
             // A fatal assertion leaves only this lambda. The loop below goes on to its own wait.
             ASSERT_TRUE(list);
             fail();
             list->chooseDoneBlock()(QXBaseModel::modelWithDicData<QXFormListCellModel>(Value::fromJSON(R"({"Id": "inst-1001"})")));
             // With the block called by hand, the list is closed by hand too, so that it does not
             // stay up into the next round.
             list->dismissViewControllerAnimated(false);
         } },
    };
    for (auto& c : cases) {
        // Two ways of loading and two kinds of failure make four rounds on the same screen, which
        // is why each round has to clear up after itself.
        for (bool refused : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (refused ? ", refused" : ", connection dropped"));
            // Alerts recorded in an earlier round would end the wait below at once.
            shown = {};
            c.load([&] {
                if (refused)
                    server.setCannedAnswer({ "getFormData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"单据已被删除"}})", {} });
                else
                    server.setFault(devserver::FaultKind::DropConnection, { "getFormData", -1 });
            });
            // The two failures are reported in different places: a refusal as a visible alert, a
            // dropped connection in the recorded ones. Either ends the wait, and the checks below
            // then demand the right one and the absence of the other.
            ASSERT_TRUE(waitFor([&] { return !AlertView::visibleAlerts().empty() || !shown.alerts.empty(); }));
            settle();
            // The bar is one shared object, so having no superview means that no load still shows
            // progress.
            EXPECT_EQ(QXThinProgressBar::shared()->superview(), nullptr) << "the progress bar still runs";
            EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "加载失败|单据已被删除" } : std::vector<std::string> {});
            EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
            // A refusal's alert left open would satisfy the next round's wait before its own load
            // had failed.
            for (auto& alert : AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            // The failures are withdrawn before the next round, whose tab may have to open
            // normally first.
            server.clearCannedAnswers();
            server.clearFaults();
            // The tabs were made inside the lambdas and are out of reach here, so they are removed
            // through the screen's view.
            for (auto& view : screen->view()->subviews())
                view->removeFromSuperview();
            settle();
        }
    }
}

namespace {

// Serves as the object's template id, as the key of its reminder and as the id expected in the
// request to the server.
constexpr const char* salesReport = "fd9f16f2-f097-5a67-8414-237fb2a90896";

// A report data object of the sales report with a saved query (none: without one).
std::string reportObject(const char* query, const char* record = "query-1")
{
    // Built as a value and not as a literal because the query is itself JSON text stored as a
    // string; writing the whole out escapes its quotes. A null record or query leaves its key out
    // altogether.
    Value description = Value::dictionary({ { "objType", 3 }, { "objTplId", salesReport }, { "objTplName", "销售" } });
    if (record)
        description.set("objDataInstanceId", record);
    if (query)
        description.set("reportData", query);
    return description.toJSON();
}

// The text of one column of a loaded report line.
std::string columnText(const QXReportLineModel& line, const char* header)
{
    // The first field with the header wins. Strings come back as they are and other values as
    // their description. A missing column gives an empty text, which fails a comparison with a
    // real name.
    for (auto& field : line.reportFields()) {
        if (field->header() == Value(header))
            return field->value().isString() ? field->value().stringValue() : field->value().description();
    }
    return {};
}

} // namespace

// Follows a saved query from the object to the server and back into the grid's rows, then checks
// what the grid offers past the initiator stage and what a save would read.
TEST_F(WorkflowDataTabTest, AReportShowsThePortraitGridWithTheSavedQuerysRows)
{
    const char* query = R"([{"Id":"q-customer","Operator":"like","DestValue":"北辰物流"}])";
    // The temporary JSON string lives until the end of this statement, and show has parsed it by
    // then.
    auto tab = show(reportObject(query).c_str(), true);
    EXPECT_FALSE(tab->hasChooseFormButton());
    ASSERT_TRUE(tab->hasReportDataRender());
    auto grid = tab->reportDataRender();
    // The table joins the view when the first load is over, whether or not it brought rows. The
    // report tests wait for this and not for rows, which may rightly be missing.
    ASSERT_TRUE(waitFor([&] { return grid->reportTableView()->superview() != nullptr; }, 120)) << "the grid's first load completes";
    settle();
    EXPECT_EQ(grid->frame(), Rect(0, 0, 320, 400));
    EXPECT_EQ(grid->superview().get(), tab.get());
    EXPECT_EQ(tab->contentView(), std::static_pointer_cast<QXViewLifecycle>(grid));
    EXPECT_FALSE(tab->reportFailureLabel());

    // The saved query is what the server ran, and every row shown is one of its rows.
    auto sent = server.requestsForAction("doReportQuery");
    // Exactly one request also rules out a first load without the saved query followed by a second
    // one with it.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.back().field("reportTplId"), salesReport);
    EXPECT_NE(sent.back().field("queryString").find(R"("DestValue":"北辰物流")"), std::string::npos) << sent.back().field("queryString");
    auto& lines = grid->dataProcessor()->reportDataArray();
    ASSERT_EQ(lines.size(), 15u) << "a full first page";
    for (auto& line : lines)
        EXPECT_EQ(columnText(*line, "客户"), "北辰物流");
    EXPECT_EQ(grid->reportTableView()->numberOfRowsInSection(0), 15);
    EXPECT_FALSE(grid->reportTableView()->visibleCells().empty()) << "the rows are drawn";
    // More matches than the 15 rows of the first page are what makes the footer checked next
    // necessary.
    EXPECT_GT(grid->total(), 15);
    EXPECT_TRUE(grid->reportTableView()->refreshFooter()) << "the next page is offered";
    EXPECT_EQ(screen->title(), "销售业绩统计") << "an untitled host takes the report's name";

    // Past the initiator stage: no query, no landscape, no picking rows.
    std::vector<int> tags;
    for (auto& entry : grid->menuEntries())
        tags.push_back(entry.tag);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), QXReportDataRender::ActionQuery), 0);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), QXReportDataRender::ActionLandscape), 0);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), QXReportDataRender::ActionQueryHistory), 1);
    EXPECT_FALSE(grid->enableDataPicker());

    // A save reads the grid's query through the object; nothing changed yet.
    ASSERT_TRUE(object->objReportData());
    EXPECT_FALSE(object->objReportData()->isModify());
    EXPECT_NE(object->objReportData()->queryString().find("北辰物流"), std::string::npos);
    // Coming back passes the appearance on; nothing loads again.
    tab->viewDidAppear();
    settle();
    // The count is still one after the second appearance, so the grid kept its rows without asking
    // again.
    EXPECT_EQ(server.requestsForAction("doReportQuery").size(), 1u);
}

// A refusal and a failed request put a label over the empty grid, while a query without matches
// leaves the grid empty with no label.
TEST_F(WorkflowDataTabTest, AReportThatFailsOrFindsNothingSaysSoOnTheTab)
{
    struct Case {
        const char* name;
        // None stands for a query on the amount that the loop fills in; in those rows the canned
        // answer decides the outcome.
        const char* query;
        int status; // 0: the server's own answer
        const char* body;
        const char* label; // "" for none
    };
    const Case cases[] = {
        { "the server refuses", nullptr, 200, R"({"dto":{"success":false,"message":"报表数据源连接失败"}})", "加载失败\n报表数据源连接失败" },
        { "the request fails", nullptr, 500, "oops", "加载失败" },
        { "nothing matches", R"([{"Id":"q-customer","Operator":"like","DestValue":"没有这个客户"}])", 0, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the count anew for each row, so that two requests further down mean the first
        // load and the pull.
        server.clearRequests();
        if (c.status)
            server.setCannedAnswer({ "doReportQuery", 1, c.status, "application/json; charset=utf-8", c.body, {} });
        auto tab = show(reportObject(c.query ? c.query : R"([{"Id":"q-amount","Operator":">=","DestValue":"1"}])").c_str(), true);
        auto grid = tab->reportDataRender();
        ASSERT_TRUE(waitFor([&] { return grid->reportTableView()->superview() != nullptr; }, 120));
        settle();
        EXPECT_EQ(grid->reportTableView()->numberOfRowsInSection(0), 0);
        EXPECT_FALSE(grid->reportTableView()->refreshFooter());
        EXPECT_TRUE(grid->reportTableView()->refreshHeader()) << "pulling down asks again";
        EXPECT_FALSE(screen->presentedViewController()) << "only a demand for conditions opens the query sheet";
        // This local name hides the fixture's record of shown alerts for the rest of the loop
        // body.
        std::string shown = tab->reportFailureLabel() ? tab->reportFailureLabel()->text() : std::string();
        EXPECT_EQ(shown, c.label);
        if (auto label = tab->reportFailureLabel()) {
            EXPECT_EQ(label->superview().get(), tab.get());
            // The last subview is drawn on top, so the text is not covered by the grid.
            EXPECT_EQ(tab->subviews().back(), label) << "over the grid";
            // A margin of 20 on both sides of the 320 wide tab leaves 280.
            EXPECT_EQ(label->frame(), Rect(20, 20, 280, 60));
            // Pulled down once the server answers again, the reason goes with the next appearance.
            grid->reportTableView()->refreshHeader()->sendActionsForControlEvents(ControlEventValueChanged);
            ASSERT_TRUE(waitFor([&] { return server.requestsForAction("doReportQuery").size() == 2; }, 120));
            settle();
            EXPECT_TRUE(grid->lastLoadSucceeded());
            // The label is checked after this call and not straight after the pull, because it is
            // the appearance that takes the outcome of the last load into account.
            tab->viewDidAppear();
            EXPECT_FALSE(tab->reportFailureLabel());
        }
        tab->removeFromSuperview();
    }
}

// Separates the grid's own first load, which must leave the object unchanged, from a query the
// user runs, which must mark it changed and settle its reminder.
TEST_F(WorkflowDataTabTest, AQueryRunInTheGridAtTheInitiatorStageIsTheObjectsChange)
{
    wfProcessor->unSetedDataObjectDic() = Value::dictionary({ { salesReport, "您还未设置 [销售]" }, { "other", "x" } });
    // Neither a record nor a query, which past the initiator stage would give a disabled button
    // instead of a grid.
    auto tab = show(reportObject(nullptr, nullptr).c_str(), false);
    auto grid = tab->reportDataRender();
    ASSERT_TRUE(waitFor([&] { return grid->reportTableView()->superview() != nullptr; }, 120));
    settle();
    EXPECT_FALSE(tab->hasChooseFormButton()) << "at the initiator stage the report loads without a saved query";
    EXPECT_EQ(grid->reportTableView()->numberOfRowsInSection(0), 15);
    std::vector<int> tags;
    for (auto& entry : grid->menuEntries())
        tags.push_back(entry.tag);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), QXReportDataRender::ActionQuery), 1) << "the query is offered";
    EXPECT_EQ(std::count(tags.begin(), tags.end(), QXReportDataRender::ActionLandscape), 0);
    EXPECT_FALSE(object->isModify()) << "the first load is no change";
    EXPECT_FALSE(object->objReportData()->isModify());

    // The query sheet runs the user's conditions through the processor.
    grid->dataProcessor()->setQueryString(Value(R"([{"Id":"q-customer","Operator":"like","DestValue":"北辰物流"}])"));
    grid->dataProcessor()->startFilterWithFinishedBlock(nullptr);
    // Checked before the wait for the server: the change and the removed reminder follow from
    // starting the query, not from its answer.
    EXPECT_TRUE(object->isModify());
    EXPECT_TRUE(object->objReportData()->isModify());
    EXPECT_EQ(wfProcessor->unSetedDataObjectDic().toJSON(), Value::dictionary({ { "other", "x" } }).toJSON());
    // The first load and the user's query make two requests.
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("doReportQuery").size() == 2; }, 120));
    settle();
    EXPECT_NE(object->objReportData()->queryString().find("北辰物流"), std::string::npos) << "the next save sends the new query";
}
