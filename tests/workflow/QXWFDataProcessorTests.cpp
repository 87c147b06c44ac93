#include "WorkflowTestSupport.h"

#include "net/QXUserModel.h"
#include "platform/base/Regex.h"
#include "workflow/QXWFReportQueryState.h"
#include "workflow/QXWFTplModel.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>

using qx::Value;
using namespace workflowdemo;

namespace {

class FakeReportQuery : public QXWFReportQueryState {
public:
    bool isModify() const override { return modified; }
    std::string queryString() const override { return query; }

    bool modified { false };
    std::string query;
};

size_t indexOf(const std::vector<std::string>& names, const std::string& name, size_t from = 0)
{
    auto found = std::find(names.begin() + static_cast<std::ptrdiff_t>(std::min(from, names.size())), names.end(), name);
    return static_cast<size_t>(found - names.begin());
}

}

TEST_F(WorkflowServerTest, ListPagesSearchesAndSendsTheFixedConditionsFirst)
{
    logOnAs("zhangwei");
    Value handled = Value::array({ Value::dictionary({ { "id", "iHandled" }, { "value1", session->currentUser()->userId() }, { "value2", "" } }) });
    auto processor = listProcessor(expenseTpl, handled);

    auto nodes = server.requestsForAction("getWFNodeList");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].field("wfTplId"), expenseTpl);
    EXPECT_EQ(processor->nodeListDic().get("部门经理审批"), Value("expense-manager")) << "the braces' group is not part of the name";
    EXPECT_EQ(processor->nodeListDic().get("总经理审批"), Value("expense-gm"));

    auto page = last("getListWorkflowData");
    EXPECT_EQ(page.field("queryKey"), handled.toJSON());
    EXPECT_EQ(page.field("sort"), "CreateTime");
    EXPECT_EQ(page.field("dir"), "DESC");
    EXPECT_EQ(page.field("start"), "0");
    EXPECT_EQ(page.field("limit"), "15");
    // The four claims of the engine's own that Zhang Wei handled, and the completed one of his to-do rows.
    ASSERT_EQ(processor->listModelArray().size(), 5u);
    EXPECT_EQ(processor->listModelArray()[0]->Id(), Value("wfi-expense-1")) << "newest first";
    EXPECT_EQ(processor->listTotalNum(), 5);
    EXPECT_EQ(processor->listDataCount(), 5);
    auto rights = processor->roleActionModel();
    ASSERT_TRUE(rights);
    EXPECT_TRUE(rights->myC());

    // A search puts the fixed condition first, asks for every match at once and leaves the pages alone.
    Value byTitle = Value::array({ Value::dictionary({ { "id", "title" }, { "value1", "差旅" }, { "value2", "" } }) });
    Completion searched;
    processor->searchWFInstanceListDataWithQueryKeys(byTitle, searched.block());
    ASSERT_TRUE(run(searched));
    EXPECT_TRUE(searched.success);
    auto search = last("getListWorkflowData");
    EXPECT_EQ(search.field("queryKey"), Value::array({ handled.at(0), byTitle.at(0) }).toJSON());
    EXPECT_FALSE(search.hasField("start"));
    EXPECT_FALSE(search.hasField("limit"));
    ASSERT_EQ(processor->listSearchResultArray().size(), 2u);
    EXPECT_EQ(processor->listSearchResultArray()[0]->title(), Value("北京出差差旅费"));
    EXPECT_EQ(processor->listSearchResultArray()[1]->title(), Value("4月差旅费报销"));
    EXPECT_EQ(processor->listModelArray().size(), 5u);
    EXPECT_EQ(processor->listDataCount(), 5);

    // Empty conditions send nothing.
    server.clearRequests();
    Completion empty;
    processor->searchWFInstanceListDataWithQueryKeys(Value::array(), empty.block());
    EXPECT_TRUE(empty.called);
    EXPECT_FALSE(empty.success);
    EXPECT_TRUE(empty.message.isNone());

    // The next page starts after the items held; a reload starts again at 0 and keeps the rights.
    Completion appended;
    processor->appendWFInstanceListDataWithFinishedBlock(appended.block());
    ASSERT_TRUE(run(appended));
    EXPECT_EQ(last("getListWorkflowData").field("start"), "5");
    EXPECT_EQ(processor->listModelArray().size(), 5u);
    Completion reloaded;
    processor->reloadWFInstanceListDataWithFinishedBlock(reloaded.block());
    ASSERT_TRUE(run(reloaded));
    EXPECT_EQ(last("getListWorkflowData").field("start"), "0");
    EXPECT_EQ(processor->roleActionModel(), rights) << "the template rights are built once";

    // Without fixed conditions and without a search the query key is empty.
    auto plain = listProcessor(expenseTpl);
    EXPECT_EQ(last("getListWorkflowData").field("queryKey"), "");
    EXPECT_EQ(plain->listModelArray().size(), 13u);
}

TEST_F(WorkflowServerTest, NodeNamesLoseEveryGroupInBraces)
{
    logOnAs("zhangwei");
    server.setCannedAnswer({ "getWFNodeList", 1, 200, "application/json; charset=utf-8",
        R"({"dto":{"success":true,"message":"","data":[{"Id":"a","Name":"审批{x}{y}"},{"Id":"b","Name":"{only}"},{"Id":"c","Name":"审批"}]}})" });
    auto processor = listProcessor(leaveTpl);
    EXPECT_EQ(processor->nodeListDic().toJSON(), R"({"审批":"c","":"b"})");
}

TEST_F(WorkflowServerTest, DeletionPostsThenReloadsAndARefusalChangesNothing)
{
    logOnAs("liuyang");
    auto processor = listProcessor(purchaseTpl);
    ASSERT_EQ(processor->listModelArray().size(), 2u);
    WorkflowNotices notices;

    server.clearRequests();
    Completion nothing;
    processor->deleteWFInstanceListDataWithIds(Value(""), nothing.block());
    EXPECT_TRUE(nothing.called);
    EXPECT_FALSE(nothing.success);
    EXPECT_TRUE(server.requests().empty());

    // The other user's instance may not be deleted: the list stays as it was.
    Completion refused;
    processor->deleteWFInstanceListDataWithIds(Value("wfi-purchase-3|wfi-purchase-1"), refused.block());
    ASSERT_TRUE(run(refused));
    EXPECT_FALSE(refused.success);
    EXPECT_FALSE(refused.message.stringValue().empty());
    EXPECT_TRUE(notices.posted.empty());
    EXPECT_EQ(processor->listModelArray().size(), 2u);

    Completion deleted;
    processor->deleteWFInstanceListDataWithIds(Value("wfi-purchase-3"), deleted.block());
    ASSERT_TRUE(run(deleted));
    EXPECT_TRUE(deleted.success);
    EXPECT_EQ(last("deleteWFInstance").field("ids"), "wfi-purchase-3");
    EXPECT_EQ(notices.posted, std::vector<std::string> { "deleteWFInstance" });
    EXPECT_EQ(actions().back(), "getListWorkflowData");
    ASSERT_EQ(processor->listModelArray().size(), 1u);
    EXPECT_EQ(processor->listTotalNum(), 1);
}

TEST_F(WorkflowServerTest, InstanceLoadsInDisplayOrderWithNodeRightsAndWarnings)
{
    logOnAs("lina");
    auto list = listProcessor(expenseTpl);
    auto row = item(*list, "wfi-expense-1");
    ASSERT_TRUE(row);
    server.clearRequests();
    auto processor = openInstance(expenseTpl, row);

    auto load = last("getWFDataInstances");
    EXPECT_EQ(load.field("wfInstanceId"), "wfi-expense-1");
    EXPECT_EQ(load.field("currentNodeId"), "expense-finance");
    EXPECT_EQ(last("getWFTemplate").field("wfInstanceId"), "wfi-expense-1");

    // The template lists the report, then the second form, then the main form.
    std::vector<std::string> order;
    for (auto& object : processor->dataInstanceObjs())
        order.push_back(object->WFDataTplId().stringValue());
    EXPECT_EQ(order, (std::vector<std::string> { "wfd-expense-form", "wfd-expense-visit", "wfd-expense-report" }));
    EXPECT_EQ(processor->mainFormDataInstance(), processor->dataInstanceObjs()[0]);
    EXPECT_EQ(processor->dataInstanceObjs()[1]->objTplName(), Value("客户拜访"));
    EXPECT_EQ(processor->unSetedDataObjectDic().toJSON(),
        R"({"fd9f16f2-f097-5a67-8414-237fb2a90896":"您还未给 [销售业绩统计] 设置查询条件","tpl-visits":"您还未指定一张 [客户拜访]"})");
    ASSERT_TRUE(processor->currentNodeRoleActionModel());
    EXPECT_EQ(processor->currentNodeRoleActionModel()->nodeId(), Value("expense-finance"));
    EXPECT_EQ(processor->currentNodeRoleActionModel()->U().integerValue(), 1);
    EXPECT_EQ(processor->nodeRoleActionDic().size(), 4u);
    EXPECT_TRUE(processor->wfTplModel()->WFDataObjects().isArray());
    EXPECT_NE(processor->wfTplData().find("\"chart\""), std::string::npos) << "the chart page gets nodes and edges";

    // The approval history, and none without an instance.
    Completion history;
    processor->getWFRunResultWithFinishedBlock(history.block());
    ASSERT_TRUE(run(history));
    ASSERT_EQ(processor->wfRunHistory().count(), 2u);
    EXPECT_EQ(processor->wfRunHistory().at(1).get("ActionMemo"), Value("情况属实"));
    auto fresh = QXWFDataProcessor::create();
    Completion none;
    fresh->getWFRunResultWithFinishedBlock(none.block());
    EXPECT_TRUE(none.called);
    EXPECT_FALSE(none.success);

    // A current node that the main form's rights do not list leaves no node rights.
    processor->setCurrentNodeId(Value("expense-end"));
    Completion again;
    processor->loadWFDataWithFinishedBlock(again.block());
    ASSERT_TRUE(run(again));
    EXPECT_FALSE(processor->currentNodeRoleActionModel());
}

TEST_F(WorkflowServerTest, TemplateTextKeepsItsBackslashesDoubledForTheChartPage)
{
    logOnAs("lina");
    std::string body = R"({"dto":{"success":true,"message":"","data":{"Id":"t","name":"a\\b","WFDataObjects":[]}}})";
    server.setCannedAnswer({ "getWFTemplate", 1, 200, "application/json; charset=utf-8", body });
    auto processor = QXWFDataProcessor::create();
    processor->setWFTplId(expenseTpl);
    Completion done;
    processor->loadWFDataWithFinishedBlock(done.block());
    ASSERT_TRUE(run(done));
    std::string doubled = R"({"dto":{"success":true,"message":"","data":{"Id":"t","name":"a\\\\b","WFDataObjects":[]}}})";
    EXPECT_EQ(processor->wfTplData(), doubled);
    EXPECT_TRUE(processor->dataInstanceObjs().empty()) << "a template data object without a row is not shown";
}

TEST_F(WorkflowServerTest, FirstSaveCreatesThenReloadsFreshAndSubmissionPostsInOrder)
{
    logOnAs("liuyang");
    auto processor = listProcessor(leaveTpl);
    openInstance(leaveTpl, nullptr, processor);
    EXPECT_EQ(last("getWFDataInstances").field("wfInstanceId"), "");
    EXPECT_EQ(last("getWFDataInstances").field("currentNodeId"), "");
    auto main = processor->mainFormDataInstance();
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->hasRecord());
    setField(*processor, "Title", "婚假申请（5天）");
    setField(*processor, "Days", "5");

    WorkflowNotices notices;
    server.clearRequests();
    Completion saved;
    processor->saveWFWithStatus(QXWFDataProcessor::SaveMode::Save, false, false, saved.block());
    ASSERT_TRUE(run(saved));
    ASSERT_TRUE(saved.success) << saved.message.description();

    auto save = server.requestsForAction("saveWorkflowInstance").at(0);
    EXPECT_EQ(save.field("wfTplId"), leaveTpl);
    EXPECT_EQ(save.field("wfInstanceId"), "");
    EXPECT_EQ(save.field("title"), "婚假申请（5天）");
    EXPECT_EQ(save.field("isImportant"), "false");
    EXPECT_EQ(save.field("isUrgent"), "false");
    EXPECT_EQ(save.field("isSubmit"), "false");
    Value objects = json(save.field("wfDataObjectInstance"));
    ASSERT_EQ(objects.count(), 1u);
    EXPECT_EQ(objects.at(0).toJSON(),
        R"({"Id":"","ObjTplId":"wf-form-leave","WFDataTplId":"wfd-leave-form","Action":"create","ObjName":"婚假申请（5天）","ObjDataInstanceId":""})");
    Value forms = json(save.field("jsonForms"));
    ASSERT_EQ(forms.count(), 1u);
    Value entry = forms.at(0);
    EXPECT_EQ(entry.keys(), (std::vector<std::string> { "formTplId", "isSubmit", "formInstanceId", "wfInstanceId", "JsonFormData", "panelId" }));
    EXPECT_EQ(entry.get("formTplId"), Value("wf-form-leave"));
    EXPECT_EQ(entry.get("isSubmit"), Value("false"));
    EXPECT_EQ(entry.get("formInstanceId"), Value(""));
    EXPECT_EQ(entry.get("wfInstanceId"), Value(""));
    EXPECT_EQ(entry.get("panelId"), Value(""));
    ASSERT_TRUE(entry.get("JsonFormData").isString()) << "the changes travel as JSON text inside the JSON";
    Value changes = json(entry.get("JsonFormData").asString());
    EXPECT_EQ(changes.get("Title"), Value("婚假申请（5天）"));
    EXPECT_EQ(changes.get("Days"), Value("5"));

    // The save, a fresh reload of the data objects, the main form's reload, then the list's first page.
    auto names = actions();
    size_t fresh = indexOf(names, "getWFDataInstances");
    size_t form = indexOf(names, "getFormData", fresh);
    ASSERT_LT(form, names.size());
    EXPECT_EQ(names.front(), "saveWorkflowInstance");
    EXPECT_EQ(names.back(), "getListWorkflowData");
    EXPECT_EQ(server.requestsForAction("getWFTemplate").size(), 0u) << "a fresh reload does not repackage";
    std::string instanceId = processor->wfInstanceId().stringValue();
    EXPECT_EQ(instanceId.rfind("wfi-new-", 0), 0u) << instanceId;
    EXPECT_EQ(last("getWFDataInstances").field("wfInstanceId"), instanceId);
    EXPECT_TRUE(main->hasRecord()) << "the same record got the new record id in place";
    EXPECT_EQ(main->objFormData()->formInstanceId(), main->objDataInstanceId());
    EXPECT_EQ(last("getFormData").field("formInstanceId"), main->objDataInstanceId().stringValue());
    EXPECT_EQ(notices.posted, std::vector<std::string> { "WFDataSavedDone" });
    ASSERT_TRUE(item(*processor, instanceId));
    EXPECT_EQ(item(*processor, instanceId)->status(), Value(4));

    // The submission sends what the check kept (nothing changed since the save) and posts in order.
    ASSERT_TRUE(processor->checkDataPrepared());
    server.clearRequests();
    Completion submitted;
    processor->saveWFWithStatus(QXWFDataProcessor::SaveMode::Submit, true, false, submitted.block());
    ASSERT_TRUE(run(submitted));
    ASSERT_TRUE(submitted.success) << submitted.message.description();
    auto submit = last("saveWorkflowInstance");
    EXPECT_EQ(submit.field("wfInstanceId"), instanceId);
    EXPECT_EQ(submit.field("isSubmit"), "true");
    EXPECT_EQ(submit.field("isImportant"), "true");
    EXPECT_EQ(submit.field("jsonForms"), "[]");
    Value submittedObjects = json(submit.field("wfDataObjectInstance"));
    EXPECT_EQ(submittedObjects.at(0).get("ObjDataInstanceId"), main->objDataInstanceId());
    // A main form with a record sends the action the server gave it; a fresh reload keeps the first one.
    EXPECT_EQ(submittedObjects.at(0).get("Action"), main->action());
    EXPECT_EQ(notices.posted, (std::vector<std::string> { "WFDataSavedDone", "WFDataSavedDone", "WFDataSubmitDone" }));
    EXPECT_EQ(notices.objects.back(), Value(instanceId));
    EXPECT_EQ(actions(), (std::vector<std::string> { "saveWorkflowInstance", "getListWorkflowData" }));
    EXPECT_EQ(item(*processor, instanceId)->status(), Value(5));
    EXPECT_EQ(item(*processor, instanceId)->currentNodeName(), Value("部门经理审批{经理}"));
}

// A new instance's save or submission whose answer was lost: the next write finds out what the
// server holds first. Where it started the instance, the processor becomes that instance, sends
// nothing again for a submission (which would move the instance on a second time) or the same
// save, and sends a later submission as one of that instance; where it started none, the instance
// is started once.
TEST_F(WorkflowServerTest, AWriteAfterANewInstancesLostAnswerStartsTheInstanceOnce)
{
    using Mode = QXWFDataProcessor::SaveMode;
    struct Case {
        const char* name;
        devserver::FaultKind fault;
        Mode lost;
        Mode retry;
        size_t writesSent;
        bool retryNamesTheInstance;
    };
    const Case cases[] = {
        { "暂存 stored, 暂存 again", devserver::FaultKind::DropAfterStoring, Mode::Save, Mode::Save, 1, false },
        { "提交 stored, 提交 again", devserver::FaultKind::DropAfterStoring, Mode::Submit, Mode::Submit, 1, false },
        { "暂存 stored, 提交 then", devserver::FaultKind::DropAfterStoring, Mode::Save, Mode::Submit, 2, true },
        { "提交 not stored, 提交 again", devserver::FaultKind::DropConnection, Mode::Submit, Mode::Submit, 2, false },
    };
    logOnAs("liuyang");
    int number = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title = "丢失应答的请假" + std::to_string(++number);
        auto processor = listProcessor(leaveTpl);
        openInstance(leaveTpl, nullptr, processor);
        setField(*processor, "Title", title.c_str());
        setField(*processor, "Days", "2");
        if (c.lost == Mode::Submit) {
            ASSERT_TRUE(processor->checkDataPrepared());
        }

        server.setFault(c.fault, { "saveWorkflowInstance", 1 });
        server.clearRequests();
        Completion lost;
        processor->saveWFWithStatus(c.lost, false, false, lost.block());
        ASSERT_TRUE(run(lost));
        ASSERT_FALSE(lost.success);
        EXPECT_TRUE(processor->awaitsLostInstance());
        server.clearFaults();

        if (c.retry == Mode::Submit && c.lost != Mode::Submit) {
            ASSERT_TRUE(processor->checkDataPrepared());
        }
        Completion retried;
        processor->saveWFWithStatus(c.retry, false, false, retried.block());
        ASSERT_TRUE(run(retried));
        EXPECT_TRUE(retried.success) << retried.message.description();
        auto writes = server.requestsForAction("saveWorkflowInstance");
        ASSERT_EQ(writes.size(), c.writesSent);
        EXPECT_FALSE(processor->awaitsLostInstance());
        std::string instanceId = processor->wfInstanceId().stringValue();
        EXPECT_FALSE(instanceId.empty()) << "the processor is the instance now";
        if (c.retryNamesTheInstance) {
            EXPECT_EQ(writes.back().field("wfInstanceId"), instanceId);
        }

        auto fresh = listProcessor(leaveTpl);
        size_t titled = 0;
        for (auto& row : fresh->listModelArray())
            titled += row->title() == Value(title) ? 1 : 0;
        EXPECT_EQ(titled, 1u) << "one instance, however the retry went";
        if (c.retry == Mode::Submit) {
            auto row = item(*fresh, instanceId);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->status(), Value(5));
            EXPECT_EQ(row->currentNodeName(), Value("部门经理审批{经理}")) << "submitted once: at its first approval";
        }
    }
}

// A new leave request whose start lost its answer, after another of the same title started just
// before: the instances are told apart by their main form's values, not taken for each other by
// their title. Two of the same values started in one second cannot be told apart: nothing is sent
// unless the user, asked, chooses to send again. An instance the list shows under another title
// than the one the request carried is not the request's, whatever its values.
TEST_F(WorkflowServerTest, ALostStartsLookupTellsRequestsOfOneTitleApartByTheirValues)
{
    using Mode = QXWFDataProcessor::SaveMode;
    struct Case {
        const char* name;
        const char* earlierDays;
        devserver::FaultKind fault;
        bool sameSecond;
        size_t writesSent;
        size_t instances;
        bool asked;
        // The list shows the earlier instance under this title instead of the one it was sent.
        const char* earlierListedAs;
    };
    const Case cases[] = {
        { "5 days not started, after 2 days", "2", devserver::FaultKind::DropConnection, false, 2, 2, false, nullptr },
        { "5 days started, after 2 days", "2", devserver::FaultKind::DropAfterStoring, false, 1, 2, false, nullptr },
        { "5 days started, after 5 days in the same second", "5", devserver::FaultKind::DropAfterStoring, true, 1, 2, true, nullptr },
        { "5 days not started, after 5 days listed under another title", "5", devserver::FaultKind::DropConnection, true, 2, 2, false, "另一份年假申请" },
    };
    logOnAs("liuyang");
    auto start = [&](const std::string& title, const char* days, Completion& done) {
        // Started from the template, as the menu starts a request: no list is loaded.
        auto processor = openInstance(leaveTpl, nullptr);
        setField(*processor, "Title", title.c_str());
        setField(*processor, "Days", days);
        EXPECT_TRUE(processor->checkDataPrepared());
        processor->saveWFWithStatus(Mode::Submit, false, false, done.block());
        EXPECT_TRUE(run(done));
        return processor;
    };
    int number = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title = "年假申请（例" + std::to_string(++number) + "）";
        if (c.sameSecond)
            server.setServerTime(devserver::DevServer::clockText(std::time(nullptr)));
        Completion earlierStarted;
        auto earlier = start(title, c.earlierDays, earlierStarted);
        ASSERT_TRUE(earlierStarted.success);

        server.setFault(c.fault, { "saveWorkflowInstance", 1 });
        server.clearRequests();
        Completion lost;
        auto processor = start(title, "5", lost);
        ASSERT_FALSE(lost.success);
        ASSERT_TRUE(processor->awaitsLostInstance());
        server.clearFaults();
        if (c.earlierListedAs) {
            std::optional<Value> rows;
            QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::dataEndpoint(server.baseUrl()),
                Value::dictionary({ { "action", "getListWorkflowData" }, { "wfTplId", leaveTpl }, { "queryKey", "" }, { "sort", "CreateTime" }, { "dir", "DESC" },
                    { "start", "0" }, { "limit", "15" } }),
                [&](const QXEnvelopeAnswer& answer, const QXOutcome&) { rows = answer.envelope->data(); });
            ASSERT_TRUE(waitFor([&] { return rows.has_value(); }));
            bool renamed = false;
            // Rows are shared containers: a copy changes the answer.
            for (Value row : rows->items()) {
                if (row.get("Id") == earlier->wfInstanceId()) {
                    row.set("title", c.earlierListedAs);
                    renamed = true;
                }
            }
            ASSERT_TRUE(renamed);
            std::string body = Value::dictionary({ { "dto", Value::dictionary({ { "success", true }, { "message", "" }, { "data", *rows } }) } }).toJSON();
            server.setCannedAnswer({ "getListWorkflowData", 1, 200, "application/json; charset=utf-8", body, {} });
        }

        shown = {};
        Completion retried;
        processor->saveWFWithStatus(Mode::Submit, false, false, retried.block());
        ASSERT_TRUE(waitFor([&] { return retried.called || !shown.openQuestions.empty(); }));
        EXPECT_EQ(shown.questions.size(), c.asked ? 1u : 0u);
        if (!shown.openQuestions.empty())
            shown.openQuestions.front()(0);
        ASSERT_TRUE(run(retried));
        EXPECT_EQ(retried.success, !c.asked) << retried.message.description();
        EXPECT_EQ(server.requestsForAction("saveWorkflowInstance").size(), c.writesSent);
        if (!c.asked) {
            EXPECT_FALSE(processor->wfInstanceId().isNoneOrNull());
            EXPECT_NE(processor->wfInstanceId(), earlier->wfInstanceId()) << "the earlier request was taken for this one";
        }
        auto fresh = listProcessor(leaveTpl);
        size_t titled = 0;
        for (auto& row : fresh->listModelArray())
            titled += row->title() == Value(title) ? 1 : 0;
        EXPECT_EQ(titled, c.instances);
        server.setServerTime(std::nullopt);
        server.clearCannedAnswers();
    }
}

TEST_F(WorkflowServerTest, RequiredFieldCheckStopsTheSubmissionBeforeAnything)
{
    logOnAs("liuyang");
    auto processor = openInstance(leaveTpl, nullptr);
    EXPECT_FALSE(processor->checkDataPrepared()) << "the number of days is required";
    EXPECT_TRUE(processor->modifiedFormData().isNoneOrNull());
    EXPECT_EQ(shown.alerts.size(), 1u);
    auto withoutMain = QXWFDataProcessor::create();
    EXPECT_FALSE(withoutMain->checkDataPrepared());
}

TEST_F(WorkflowServerTest, SplitApprovalAndActionsSendTheirTextsAndPostUpdates)
{
    logOnAs("wangqiang");
    auto list = listProcessor(purchaseTpl);
    auto row = item(*list, "wfi-purchase-1");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->canSplitFormData().boolValue());
    auto processor = openInstance(purchaseTpl, row, list);
    auto main = processor->mainFormDataInstance();
    setField(*processor, "Supplier", "苏州家具厂");
    // Changes kept by an earlier check are not what an action sends: it collects afresh.
    processor->setModifiedFormData(Value::dictionary({ { "Stale", "1" } }));

    std::string splitText = Value::dictionary({ { "wfInstanceId", "wfi-purchase-1" }, { "FormTplId", main->objTplId() },
                                                    { "InstanceId", main->objDataInstanceId() },
                                                    { "FormItemListDatas", Value::array({ Value::dictionary({ { "ItemListFieldId", "wp-items" }, { "ItemListSubFields", Value::array({ "pl-2", "pl-3" }) } }) }) } })
                                .toJSON();
    std::string actors = Value::array({ Value::dictionary({ { "CompositeId", generalManagerPosition }, { "ActorType", 6 } }) }).toJSON();
    WorkflowNotices notices;
    server.clearRequests();
    Completion split;
    processor->splitAndUpdateWFStatusWithActionResult("1", "会议桌和文件柜先批", Value(splitText), Value(actors), split.block());
    ASSERT_TRUE(run(split));
    ASSERT_TRUE(split.success) << split.message.description();

    auto request = last("splitAndUpdateWFStatus");
    EXPECT_EQ(request.field("wfInstanceId"), "wfi-purchase-1");
    EXPECT_EQ(request.field("nodeId"), "purchase-manager");
    EXPECT_EQ(request.field("actionResult"), "1");
    EXPECT_EQ(request.field("actionMemo"), "会议桌和文件柜先批");
    EXPECT_EQ(request.field("splitFormData"), splitText);
    EXPECT_EQ(request.field("actorList"), actors);
    EXPECT_EQ(request.field("title"), "办公家具采购");
    std::vector<std::string> order;
    for (auto& [key, value] : request.fields)
        order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string> { "wfTplId", "wfInstanceId", "title", "wfDataObjectInstance", "jsonForms", "nodeId", "actionResult", "actionMemo", "splitFormData", "actorList" }));
    Value forms = json(request.field("jsonForms"));
    EXPECT_EQ(forms.at(0).get("isSubmit"), Value("false"));
    EXPECT_EQ(json(forms.at(0).get("JsonFormData").asString()).toJSON(), R"({"Supplier":"苏州家具厂"})");
    EXPECT_EQ(forms.at(0).get("formInstanceId"), main->objDataInstanceId());
    EXPECT_EQ(forms.at(0).get("wfInstanceId"), Value("wfi-purchase-1"));
    // Unchanged objects besides the main form send only their ids.
    EXPECT_EQ(json(request.field("wfDataObjectInstance")).at(1).toJSON(), R"({"Id":"wfi-purchase-1-wfd-purchase-doc","ObjTplId":"doc-quotation","WFDataTplId":"wfd-purchase-doc"})");
    EXPECT_EQ(notices.posted, std::vector<std::string> { "updateWorkFlow" });
    EXPECT_EQ(notices.objects[0], Value("wfi-purchase-1"));
    EXPECT_EQ(actions().back(), "getListWorkflowData");
    ASSERT_EQ(processor->listModelArray().size(), 2u) << "the split lines became an instance of their own";
    EXPECT_EQ(processor->listModelArray()[0]->title(), Value("办公家具采购（分拆）"));
    EXPECT_EQ(processor->listModelArray()[0]->currentNodeId(), Value("purchase-gm"));

    // An approval without next actors sends "[]"; none of the split texts go with it.
    server.clearRequests();
    Completion approved;
    processor->updateWFStatusWithActionResult("1", "", Value(), approved.block());
    ASSERT_TRUE(run(approved));
    ASSERT_TRUE(approved.success) << approved.message.description();
    auto approve = last("saveAndUpdateWFStatus");
    EXPECT_EQ(approve.field("actorList"), "[]");
    // An action does not reload the main form (its sheet closes the instance), so the form's edits go again.
    EXPECT_EQ(approve.field("jsonForms"), request.field("jsonForms"));
    EXPECT_EQ(approve.field("actionMemo"), "");
    EXPECT_FALSE(approve.hasField("splitFormData"));
    EXPECT_EQ(item(*processor, "wfi-purchase-1")->currentNodeId(), Value("purchase-gm"));

    // The server refuses an action the user may no longer take: NO with its message, nothing posted.
    Completion refused;
    processor->updateWFStatusWithActionResult("2", "", Value(""), refused.block());
    ASSERT_TRUE(run(refused));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, Value("流程已不在该节点，请刷新后再试"));
    EXPECT_EQ(notices.posted.size(), 2u);
}

TEST_F(WorkflowServerTest, ChangedReportsAndFormsDescribeTheirRecords)
{
    logOnAs("lina");
    auto list = listProcessor(expenseTpl);
    auto processor = openInstance(expenseTpl, item(*list, "wfi-expense-1"));
    auto& objects = processor->dataInstanceObjs();
    auto visit = objects[1];
    auto report = objects[2];
    auto query = std::make_shared<FakeReportQuery>();
    report->setObjData(query);

    auto entryOf = [&](size_t index) { return json(processor->getModifiedWFDataObjectInstance()).at(index); };
    EXPECT_EQ(entryOf(2).toJSON(), R"({"Id":"wfi-expense-1-wfd-expense-report","ObjTplId":"fd9f16f2-f097-5a67-8414-237fb2a90896","WFDataTplId":"wfd-expense-report"})");

    query->modified = true;
    Value changed = entryOf(2);
    EXPECT_EQ(changed.get("Action"), Value("create"));
    EXPECT_TRUE(qx::Regex("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").matchesWhole(changed.get("ObjDataInstanceId").stringValue()))
        << changed.toJSON();
    EXPECT_EQ(changed.get("ObjName"), Value("销售业绩统计"));
    EXPECT_EQ(changed.get("reportData"), Value("")) << "an empty query goes as small-r reportData";
    EXPECT_FALSE(changed.contains("ReportData"));

    query->query = R"([{"Id":"region","Operator":"eq","DestValue":"华东"}])";
    report->setObjDataInstanceId(Value("00000000-0000-0000-0000-000000000000"));
    changed = entryOf(2);
    EXPECT_EQ(changed.get("Action"), Value("create")) << "the all-zero id is no record";
    EXPECT_EQ(changed.get("ReportData"), Value(query->query));
    EXPECT_FALSE(changed.contains("reportData"));
    report->setObjDataInstanceId(Value("saved-query-1"));
    EXPECT_EQ(entryOf(2).get("Action"), Value("update"));
    EXPECT_EQ(entryOf(2).get("ObjDataInstanceId"), Value("saved-query-1"));

    // A second form: nothing more while unchanged, even with a record; its own record id once changed.
    visit->setObjDataInstanceId(Value("visit-3"));
    EXPECT_EQ(entryOf(1).count(), 3u);
    auto visitForm = linkMainForm(*visit);
    visitForm->setIsModify(true);
    Value form = entryOf(1);
    EXPECT_EQ(form.get("Action"), Value("update"));
    EXPECT_EQ(form.get("ObjDataInstanceId"), Value("visit-3"));
    EXPECT_EQ(form.get("ObjName"), visitForm->formTitle());

    // The server keeps what the action sends of them.
    Completion approved;
    processor->updateWFStatusWithActionResult("1", "票据齐全", Value(), approved.block());
    ASSERT_TRUE(run(approved));
    ASSERT_TRUE(approved.success) << approved.message.description();
    auto reopened = QXWFDataProcessor::create();
    reopened->setWFTplId(expenseTpl);
    reopened->setWfInstanceId(Value("wfi-expense-1"));
    Completion loaded;
    reopened->loadWFDataWithFinishedBlock(loaded.block());
    ASSERT_TRUE(run(loaded));
    EXPECT_EQ(reopened->dataInstanceObjs()[1]->objDataInstanceId(), Value("visit-3"));
    EXPECT_EQ(reopened->dataInstanceObjs()[2]->objDataInstanceId(), Value("saved-query-1"));
    EXPECT_EQ(reopened->dataInstanceObjs()[2]->reportData(), Value(query->query));
    EXPECT_TRUE(reopened->unSetedDataObjectDic().empty());
}

TEST_F(WorkflowServerTest, TransportFailureOfAWriteReachesTheCompletion)
{
    logOnAs("wangqiang");
    auto list = listProcessor(purchaseTpl);
    auto processor = openInstance(purchaseTpl, item(*list, "wfi-purchase-1"));
    for (const char* action : { "saveAndUpdateWFStatus", "splitAndUpdateWFStatus", "saveWorkflowInstance" }) {
        server.setFault(devserver::FaultKind::DropConnection, { action });
        WorkflowNotices notices;
        Completion done;
        if (std::string(action) == "saveAndUpdateWFStatus")
            processor->updateWFStatusWithActionResult("11", "", Value(), done.block());
        else if (std::string(action) == "splitAndUpdateWFStatus")
            processor->splitAndUpdateWFStatusWithActionResult("1", "", Value(), Value(), done.block());
        else
            processor->saveWFWithStatus(QXWFDataProcessor::SaveMode::Save, false, false, done.block());
        ASSERT_TRUE(run(done)) << action << ": the sheet would wait for ever";
        EXPECT_FALSE(done.success) << action;
        EXPECT_TRUE(done.message.isNone()) << action;
        EXPECT_TRUE(notices.posted.empty()) << action;
        server.clearFaults();
    }
}

// The answer of an action is lost after the server acted: the list that opened the instance is read
// again before the sheet may offer the action once more.
TEST_F(WorkflowServerTest, ActionWhoseAnswerIsLostRefreshesTheListBeforeItEnds)
{
    logOnAs("wangqiang");
    auto list = listProcessor(purchaseTpl);
    auto processor = openInstance(purchaseTpl, item(*list, "wfi-purchase-1"), list);
    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveAndUpdateWFStatus", 1 });
    server.clearRequests();
    Completion done;
    processor->updateWFStatusWithActionResult("11", "", Value(), done.block());
    ASSERT_TRUE(run(done));
    EXPECT_FALSE(done.success);
    EXPECT_EQ(server.requestsForAction("saveAndUpdateWFStatus").size(), 1u) << "sent once";
    auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().action, "getListWorkflowData") << "the list was read before the action ended";
}

// The answer of an action on an instance opened without its list is lost after the server acted:
// the instance's records and history are read again before the sheet may offer the action once
// more, and the main form keeps what the user typed.
TEST_F(WorkflowServerTest, ActionWhoseAnswerIsLostReadsTheOpenInstanceAgainAndKeepsTheEdits)
{
    // The finance step's rights let its actor change the main form.
    logOnAs("lina");
    auto list = listProcessor(expenseTpl);
    auto processor = openInstance(expenseTpl, item(*list, "wfi-expense-1"));
    Completion history;
    processor->getWFRunResultWithFinishedBlock(history.block());
    ASSERT_TRUE(run(history));
    size_t steps = processor->wfRunHistory().count();
    setField(*processor, "Category", "会议费");

    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveAndUpdateWFStatus", 1 });
    server.clearRequests();
    Completion done;
    processor->updateWFStatusWithActionResult("2", "票据不全", Value(), done.block());
    ASSERT_TRUE(run(done));
    EXPECT_FALSE(done.success);
    EXPECT_EQ(server.requestsForAction("saveAndUpdateWFStatus").size(), 1u) << "sent once";
    EXPECT_EQ(server.requestsForAction("getWFDataInstances").size(), 1u) << "the records were read before the action ended";
    EXPECT_EQ(server.requestsForAction("getWFRunResult").size(), 1u);
    EXPECT_EQ(processor->wfRunHistory().count(), steps + 1) << "the history shows that the action went through";
    auto form = processor->mainFormDataInstance()->objFormData();
    auto category = form->formDicWithFieldName()->find("Category")->second;
    EXPECT_EQ(category->value(), Value("会议费"));
    EXPECT_TRUE(category->isModify());
}

namespace {

// How an action ended, as its completion heard it.
struct ActionEnd {
    bool called { false };
    std::optional<QXOutcome> outcome;
    QXWFDataProcessor::InstanceReading reading;

    QXWFDataProcessor::WFActionFinishedBlock block()
    {
        return [this](const QXOutcome& ended, const QXWFDataProcessor::InstanceReading& read) {
            called = true;
            outcome = ended;
            reading = read;
        };
    }
};

} // namespace

// An action whose answer is lost may have been carried out. Before its completion the instance is
// read again, and the history with the row the lists show tells whether the user's own step was
// taken: for every kind of action stored before its answer was lost, for none that the server never
// saw, and never for the same step that an earlier round through the node left there while the
// instance waits at that node again. The rows follow one another on the server, each acting on the
// instance where the row before left it; a row without a fault is a step that goes through.
TEST_F(WorkflowServerTest, ALostActionIsReadAgainAndFindsOnlyItsOwnStep)
{
    using Code = WorkflowActionCode;
    using Fault = devserver::FaultKind;
    const std::string toHR = Value::array({ Value::dictionary({ { "CompositeId", hrPosition }, { "ActorType", 6 } }) }).toJSON();
    struct Case {
        const char* name;
        const char* user;
        const char* tpl;
        const char* instance;
        Code code;
        const char* memo;
        std::string actors;
        std::optional<Fault> fault;
        bool taken;
        // Where the server holds the instance afterwards.
        WorkflowStatus status;
        const char* node;
    } cases[] = {
        { "退回 stored, its answer lost", "zhaomin", leaveTpl, "wfi-leave-1", Code::Reject, "请补充请假事由", "", Fault::DropAfterStoring, true,
            WorkflowStatus::Running, "leave-manager" },
        // Zhang Wei approved at his node once with this memo; HR returned the request to him, and his
        // second approval never reached the server: the old step is not this one.
        { "批准 again after the return, dropped", "zhangwei", leaveTpl, "wfi-leave-1", Code::Approve, "同意，注意交接工作", toHR, Fault::DropConnection, false,
            WorkflowStatus::Running, "leave-manager" },
        { "批准 stored, its answer lost", "zhangwei", leaveTpl, "wfi-leave-1", Code::Approve, "同意，注意交接工作", toHR, Fault::DropAfterStoring, true,
            WorkflowStatus::Running, "leave-hr" },
        { "撤回 by the sender, stored", "zhangwei", leaveTpl, "wfi-leave-1", Code::Recall, "撤回", "", Fault::DropAfterStoring, true, WorkflowStatus::Running,
            "leave-manager" },
        { "批准", "zhangwei", leaveTpl, "wfi-leave-1", Code::Approve, "同意", toHR, std::nullopt, false, WorkflowStatus::Running, "leave-hr" },
        { "备案 dropped before the server saw it", "zhaomin", leaveTpl, "wfi-leave-1", Code::Approve, "备案", "", Fault::DropConnection, false,
            WorkflowStatus::Running, "leave-hr" },
        { "备案 stored, its answer lost", "zhaomin", leaveTpl, "wfi-leave-1", Code::Approve, "备案", "", Fault::DropAfterStoring, true,
            WorkflowStatus::Completed, "leave-end" },
        { "挂起 stored", "chenjing", expenseTpl, "wfi-expense-2", Code::Suspend, "挂起", "", Fault::DropAfterStoring, true, WorkflowStatus::Suspended,
            "expense-gm" },
        { "继续 stored", "chenjing", expenseTpl, "wfi-expense-2", Code::Resume, "继续", "", Fault::DropAfterStoring, true, WorkflowStatus::Running,
            "expense-gm" },
        { "否决 stored", "chenjing", expenseTpl, "wfi-expense-2", Code::Veto, "超出预算", "", Fault::DropAfterStoring, true, WorkflowStatus::Terminated,
            "expense-gm" },
        { "同意 the purchase", "wangqiang", purchaseTpl, "wfi-purchase-1", Code::Approve, "同意", "", std::nullopt, false, WorkflowStatus::Running,
            "purchase-gm" },
        { "终止 stored", "chenjing", purchaseTpl, "wfi-purchase-1", Code::Terminate, "终止", "", Fault::DropAfterStoring, true, WorkflowStatus::Terminated,
            "purchase-gm" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        logOnAs(c.user);
        auto list = listProcessor(c.tpl);
        auto row = item(*list, c.instance);
        ASSERT_TRUE(row);
        auto processor = openInstance(c.tpl, row, list);
        if (c.fault)
            server.setFault(*c.fault, { "saveAndUpdateWFStatus", 1 });
        server.clearRequests();
        WorkflowNotices notices;
        ActionEnd end;
        processor->updateWFStatusWithActionResult(workflowActionCodeText(c.code), c.memo, c.actors.empty() ? Value() : Value(c.actors), end.block());
        ASSERT_TRUE(waitFor([&] { return end.called; }));
        settle();
        server.clearFaults();
        if (!c.fault) {
            ASSERT_TRUE(end.outcome->success()) << end.outcome->message().description();
        } else {
            EXPECT_TRUE(end.outcome->mayHaveBeenStored());
            EXPECT_EQ(server.requestsForAction("saveAndUpdateWFStatus").size(), 1u) << "sent once";
            EXPECT_EQ(end.reading.ownStepTaken, c.taken ? std::optional<Code>(c.code) : std::nullopt);
            EXPECT_EQ(processor->awaitsLostAction(), !c.taken);
            EXPECT_EQ(notices.posted, c.taken ? std::vector<std::string> { "updateWorkFlow" } : std::vector<std::string> {});
            ASSERT_TRUE(end.reading.standing) << "the instance was not read again";
            EXPECT_EQ(end.reading.standing->Id(), Value(c.instance));
            EXPECT_EQ(end.reading.standing->workflowStatus(), c.status);
            EXPECT_EQ(end.reading.standing->currentNodeId(), Value(c.node));
        }
        // The reading shows what the server holds, and so does the list the instance was opened from.
        auto now = item(*listProcessor(c.tpl), c.instance);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->workflowStatus(), c.status);
        EXPECT_EQ(now->currentNodeId(), Value(c.node));
        EXPECT_EQ(item(*processor, c.instance)->workflowStatus(), c.status);
    }
}

// An action whose outcome stayed unknown (its answer lost, and the history that would have told
// could not be read) is offered again. The server refuses the retry, since the first went through:
// the instance is read again, and the user's own step is found, not a failure. The action was carried
// out once.
TEST_F(WorkflowServerTest, ARefusedRetryOfALostActionFindsTheStepTaken)
{
    logOnAs("zhaomin");
    auto list = listProcessor(leaveTpl);
    auto processor = openInstance(leaveTpl, item(*list, "wfi-leave-1"), list);
    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveAndUpdateWFStatus", 1 });
    server.setFault(devserver::FaultKind::ServerError, { "getWFRunResult", 1 });
    ActionEnd first;
    processor->updateWFStatusWithActionResult("1", "备案", Value(), first.block());
    ASSERT_TRUE(waitFor([&] { return first.called; }));
    settle();
    EXPECT_TRUE(first.outcome->answerWasLost());
    EXPECT_FALSE(first.reading.ownStepTaken) << "no history, no step";
    EXPECT_TRUE(processor->awaitsLostAction());

    WorkflowNotices notices;
    ActionEnd retry;
    processor->updateWFStatusWithActionResult("1", "备案", Value(), retry.block());
    ASSERT_TRUE(waitFor([&] { return retry.called; }));
    settle();
    EXPECT_TRUE(retry.outcome->wasRefused());
    EXPECT_EQ(retry.outcome->message(), Value("流程已结束"));
    EXPECT_EQ(retry.reading.ownStepTaken, WorkflowActionCode::Approve);
    ASSERT_TRUE(retry.reading.standing);
    EXPECT_EQ(retry.reading.standing->workflowStatus(), WorkflowStatus::Completed);
    EXPECT_FALSE(processor->awaitsLostAction());
    EXPECT_EQ(notices.posted, std::vector<std::string> { "updateWorkFlow" });
    size_t filed = 0;
    for (auto& step : processor->wfRunHistory().items())
        filed += step.get("NodeId") == Value("leave-hr") ? 1 : 0;
    EXPECT_EQ(filed, 1u) << "filed once";

    // A refusal with no action of unknown outcome is a refusal: nothing is read.
    server.clearRequests();
    ActionEnd refused;
    processor->updateWFStatusWithActionResult("2", "", Value(), refused.block());
    ASSERT_TRUE(waitFor([&] { return refused.called; }));
    settle();
    EXPECT_TRUE(refused.outcome->wasRefused());
    EXPECT_FALSE(refused.reading.ownStepTaken);
    EXPECT_FALSE(refused.reading.standing);
    EXPECT_EQ(actions(), std::vector<std::string> { "saveAndUpdateWFStatus" });
}

// A page or a search of the instance list answered with null rows, or none, has no rows; one
// answered with a text, a number or a dictionary where the rows belong cannot be read, and the rows
// held stay.
TEST_F(WorkflowServerTest, ANullListHasNoRowsAndAWrongShapedOneKeepsTheRows)
{
    logOnAs("zhangwei");
    struct Case {
        const char* data;
        bool rows;
    } cases[] = {
        { R"(,"data":null)", false },
        { "", false },
        { R"(,"data":"oops")", true },
        { R"(,"data":7)", true },
        { R"(,"data":{"rows":[]})", true },
    };
    Value title = Value::array({ Value::dictionary({ { "id", "title" }, { "value1", "申请" }, { "value2", "" } }) });
    for (bool search : { false, true }) {
        for (auto& c : cases) {
            SCOPED_TRACE(std::string(search ? "search" : "first page") + " answered " + (*c.data ? c.data : "no data"));
            auto list = listProcessor(leaveTpl);
            Completion found;
            list->searchWFInstanceListDataWithQueryKeys(title, found.block());
            ASSERT_TRUE(run(found));
            size_t held = search ? list->listSearchResultArray().size() : list->listModelArray().size();
            ASSERT_GT(held, 0u);
            shown = {};
            server.setCannedAnswer({ "getListWorkflowData", 1, 200, "application/json; charset=utf-8",
                std::string(R"({"dto":{"success":true,"total":0)") + c.data + "}}", {} });
            Completion done;
            if (search)
                list->searchWFInstanceListDataWithQueryKeys(title, done.block());
            else
                list->reloadWFInstanceListDataWithFinishedBlock(done.block());
            ASSERT_TRUE(run(done));
            EXPECT_EQ(done.success, !c.rows);
            EXPECT_EQ(search ? list->listSearchResultArray().size() : list->listModelArray().size(), c.rows ? held : 0u);
            EXPECT_EQ(shown.alerts, c.rows ? std::vector<std::string> { QXInternetConnecter::unreadableAnswerTitle } : std::vector<std::string> {});
            server.clearCannedAnswers();
        }
    }
}
