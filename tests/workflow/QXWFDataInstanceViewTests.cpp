// A data object tab of the instance screen against the development server: what it shows for each
// kind of object and stage, the rights its form gets, and choosing a record.

#include "WorkflowTestSupport.h"

#include "foundation/QXNavigationController.h"
#include "form/ui/QXFormListCellModel.h"
#include "form/ui/QXFormListViewController.h"
#include "form/ui/screen/QXFormDataRender.h"
#include "platform/runtime/BackgroundBuild.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "workflow/QXWFDataInstanceView.h"
#include "workflow/QXWFDocumentView.h"
#include "workflow/QXWFReportLinesView.h"

using namespace qx;

namespace {

constexpr const char* zeroId = "00000000-0000-0000-0000-000000000000";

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
        window->setRootViewController(nullptr);
        window.reset();
        WorkflowServerTest::TearDown();
    }

    // A tab for the object described in JSON, shown once, its loads settled.
    std::shared_ptr<QXWFDataInstanceView> show(const char* objectJSON, bool isValid, const char* listItemJSON = nullptr)
    {
        object = QXBaseModel::modelWithDicData<QXWFDataInstanceModel>(Value::fromJSON(objectJSON));
        if (listItemJSON)
            listItem = QXBaseModel::modelWithDicData<QXWFListCellModel>(Value::fromJSON(listItemJSON));
        auto tab = std::make_shared<QXWFDataInstanceView>();
        tab->setFrame(Rect(0, 0, 320, 400));
        tab->setIsValid(isValid);
        tab->setWfDataProcessor(wfProcessor);
        tab->setDataInstanceModel(object);
        tab->setListModel(listItem);
        tab->setViewController(screen);
        screen->view()->addSubview(tab);
        tab->viewDidAppear();
        settle();
        // A form is built off the main queue after its answers have come.
        EXPECT_TRUE(waitFor([] { return qx::BackgroundBuild::unpublishedCount() == 0; }));
        settle();
        return tab;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> screen;
    std::shared_ptr<QXWFDataProcessor> wfProcessor;
    std::shared_ptr<QXWFDataInstanceModel> object;
    std::shared_ptr<QXWFListCellModel> listItem;
};

std::string buttonTitle(QXWFDataInstanceView& tab)
{
    return tab.hasChooseFormButton() ? tab.chooseFormButton()->titleForState(ControlStateNormal).value_or("") : std::string();
}

} // namespace

TEST_F(WorkflowDataTabTest, EachKindAndStageShowsItsViews)
{
    struct Case {
        const char* name;
        const char* object;
        bool isValid;
        const char* button; // "" for none
        bool buttonEnabled;
        bool form;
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
        EXPECT_EQ(buttonTitle(*tab), c.button);
        if (tab->hasChooseFormButton()) {
            EXPECT_EQ(tab->chooseFormButton()->isEnabled(), c.buttonEnabled);
            EXPECT_EQ(tab->chooseFormButton()->frame(), Rect(0, 0, 320, 40));
            EXPECT_EQ(tab->chooseFormButton()->superview().get(), tab.get());
            // The title starts 20 points in and is shown whole.
            auto button = tab->chooseFormButton();
            button->layoutSubviews();
            auto label = button->titleLabel();
            EXPECT_EQ(label->frame().x(), 20);
            EXPECT_GE(label->frame().width(), label->sizeThatFits(Size(1000, 40)).width);
        }
        EXPECT_EQ(tab->hasFormDataRender(), c.form);
        if (c.form) {
            EXPECT_EQ(tab->formDataRender()->frame(), Rect(0, c.formTop, 320, 400 - c.formTop));
            EXPECT_EQ(tab->contentView(), std::static_pointer_cast<QXViewLifecycle>(tab->formDataRender()));
            EXPECT_TRUE(waitFor([&] { return !tab->formDataRender()->dataSourceArray().empty(); }, 10)) << "the form's fields are shown";
            EXPECT_EQ(object->objFormData(), tab->formDataProcessor()) << "saves read the form through the object";
        }
        EXPECT_EQ(tab->hasReportDataRender(), false);
        bool document = object->objType().integerValue() == 2;
        EXPECT_EQ(std::dynamic_pointer_cast<QXWFDocumentView>(tab->contentView()) != nullptr, document);
        tab->removeFromSuperview();
    }
}

TEST_F(WorkflowDataTabTest, TheFormsRightsCombineTheObjectsAndTheCurrentNodes)
{
    struct Case {
        const char* name;
        const char* object;
        const char* nodeRights; // none: no current node
        const char* listItem;
        bool isValid;
        bool formU, myU, myR, mySU;
    };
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

TEST_F(WorkflowDataTabTest, ChoosingARecordShowsItsFormAndSettlesTheReminder)
{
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
    EXPECT_EQ(list->defaultQueryKey().toJSON(), Value::fromJSON(R"([{"id": "status", "value1": "1", "value2": ""}])").toJSON());
    EXPECT_TRUE(tab->chooseFormButton()->isEnabled());
    EXPECT_FALSE(object->isModify());

    auto row = QXBaseModel::modelWithDicData<QXFormListCellModel>(Value::fromJSON(R"({"Id": "inst-1001"})"));
    list->chooseDoneBlock()(row);
    ASSERT_TRUE(waitFor([&] { return object->isModify(); }, 10)) << "the chosen record makes the instance changed";
    settle();
    EXPECT_EQ(buttonTitle(*tab), "重选 [拜访]");
    EXPECT_EQ(tab->formDataProcessor()->formInstanceId(), Value("inst-1001"));
    ASSERT_TRUE(tab->hasFormDataRender());
    EXPECT_EQ(tab->formDataRender()->frame().y(), 40) << "the form shows under the button";
    EXPECT_FALSE(tab->formDataRender()->dataSourceArray().empty());
    EXPECT_EQ(wfProcessor->unSetedDataObjectDic().toJSON(), Value::dictionary({ { "other", "x" } }).toJSON());
}

TEST_F(WorkflowDataTabTest, AReportWithASavedQueryShowsItsLinesAndAnswersWithTheQuery)
{
    const char* query = R"([{"Id":"q-amount","Operator":">=","DestValue":"1"}])";
    Value description = Value::dictionary({ { "objType", 3 }, { "objTplId", "fd9f16f2-f097-5a67-8414-237fb2a90896" }, { "objTplName", "销售" }, { "objDataInstanceId", "query-1" },
        { "reportData", query } });
    auto tab = show(description.toJSON().c_str(), true);
    EXPECT_FALSE(tab->hasChooseFormButton());
    ASSERT_TRUE(tab->hasReportDataRender());
    auto report = tab->reportDataRender();
    ASSERT_TRUE(waitFor([&] { return report->lineCount() > 0 || report->messageLabel(); }, 10));
    settle();
    EXPECT_FALSE(report->messageLabel()) << (report->messageLabel() ? report->messageLabel()->text() : "");
    EXPECT_NE(report->lineText(0).find("："), std::string::npos) << report->lineText(0);
    auto sent = server.requestsForAction("doReportQuery");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().field("reportTplId"), "fd9f16f2-f097-5a67-8414-237fb2a90896");
    EXPECT_NE(sent.back().field("queryString").find(R"({"Id":"q-amount","Operator":">=","DestValue":"1"})"), std::string::npos) << "the saved query is run, not the template's default";
    EXPECT_EQ(object->objReportData(), std::static_pointer_cast<QXWFReportQueryState>(report));
    EXPECT_FALSE(object->objReportData()->isModify());
    // Coming back passes the appearance on; nothing loads again.
    auto queries = sent.size();
    tab->viewDidAppear();
    settle();
    EXPECT_EQ(server.requestsForAction("doReportQuery").size(), queries);
}
