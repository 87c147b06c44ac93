#include "FormModelTestSupport.h"
#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormModelRecordFactories.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXProductDetailModel.h"
#include "form/model/QXRuleQueue.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/ui/QXFormListCellModel.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXDataService.h"
#include "net/QXRoleActionModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UUID.h"
#include "platform/runtime/BackgroundBuild.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/HookRegistry.h"
#include "report/model/QXReportLineModel.h"
#include "tests/net/ServerTestFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

using qx::Value;

namespace {

std::shared_ptr<QXRoleActionModel> rights(bool formU, bool isValid = false)
{
    auto model = std::make_shared<QXRoleActionModel>();
    model->setFormU(formU);
    model->setIsValid(isValid);
    return model;
}

// Records a completion: extra is the server's message after a failure, a save's answer after success.
struct Completion {
    bool called { false };
    int calls { 0 };
    bool success { false };
    bool stoppedByCheck { false };
    Value extra;

    struct Block {
        Completion* completion;
        void operator()(const QXOutcome& outcome) const { (*this)(outcome, Value()); }
        void operator()(const QXOutcome& outcome, const Value& answer) const
        {
            completion->called = true;
            ++completion->calls;
            completion->success = outcome.success();
            completion->stoppedByCheck = outcome.isStoppedByCheck();
            completion->extra = outcome.success() ? answer : outcome.message();
        }
    };
    Block block() { return Block { this }; }
};

} // namespace

class QXFormDataProcessorServerTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        logOn();
    }

    std::shared_ptr<QXFormDataProcessor> load(const char* tplId, Value instanceId = Value(), bool formU = true)
    {
        auto processor = QXFormDataProcessor::create();
        processor->setFormTplId(tplId);
        processor->setFormInstanceId(instanceId);
        processor->setObjRoleActionModel(rights(formU));
        Completion done;
        processor->loadFormDataWithFinishedBlock(done.block());
        EXPECT_TRUE(waitFor([&] { return done.called; }));
        EXPECT_TRUE(done.success) << done.extra.description();
        settle();
        return processor;
    }

    std::shared_ptr<QXFormFieldCellModel> field(const std::shared_ptr<QXFormDataProcessor>& processor, const char* id)
    {
        auto found = processor->fieldWithId(id);
        EXPECT_TRUE(found) << id;
        return found;
    }

    Value sentFormData()
    {
        auto saves = server.requestsForAction("saveFormData");
        EXPECT_FALSE(saves.empty());
        return saves.empty() ? Value() : Value::fromJSON(saves.back().field("JsonFormData"));
    }

    bool save(const std::shared_ptr<QXFormDataProcessor>& processor, QXSaveMode mode, bool refresh = false, Value* extra = nullptr)
    {
        Completion done;
        processor->saveFormDataWithStatus(mode, refresh, done.block());
        EXPECT_TRUE(waitFor([&] { return done.called; }));
        settle();
        if (extra)
            *extra = done.extra;
        return done.success;
    }
    // How many records of the template carry the title, as the server's list answers them.
    size_t recordsTitled(const char* tplId, const std::string& title)
    {
        std::optional<size_t> count;
        Value condition = Value::array({ Value::dictionary({ { "id", "title" }, { "value1", title }, { "value2", "" } }) });
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(),
            Value::dictionary({ { "action", "getListFormData" }, { "formTplId", tplId }, { "sort", "CreateTime" }, { "dir", "DESC" }, { "queryKey", condition.toJSON() } }),
            [&](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
                size_t titled = 0;
                if (outcome.success()) {
                    for (auto& row : answer.envelope->data().items())
                        titled += row.get("Title") == Value(title) ? 1 : 0;
                }
                count = outcome.success() ? titled : 9999;
            });
        EXPECT_TRUE(waitFor([&] { return count.has_value(); }));
        return count.value_or(9999);
    }
    // How many records of the template the server's list holds.
    size_t recordCount(const char* tplId)
    {
        std::optional<size_t> total;
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(),
            Value::dictionary({ { "action", "getListFormData" }, { "formTplId", tplId }, { "queryKey", "" }, { "sort", "CreateTime" }, { "dir", "DESC" } }),
            [&](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) { total = outcome.success() ? answer.envelope->data().count() : 9999; });
        EXPECT_TRUE(waitFor([&] { return total.has_value(); }));
        return total.value_or(9999);
    }

    // A 暂存 of the new record whose answer the fault takes away; the requests are counted from it
    // on. Call it under ASSERT_NO_FATAL_FAILURE.
    void loseSave(const std::shared_ptr<QXFormDataProcessor>& processor, devserver::FaultKind fault)
    {
        server.setFault(fault, { "saveFormData", 1 });
        server.clearRequests();
        Completion lost;
        processor->saveFormDataWithStatus(QXSaveMode::Save, false, lost.block());
        ASSERT_TRUE(waitFor([&] { return lost.called; }, 120));
        settle();
        ASSERT_FALSE(lost.success);
        ASSERT_TRUE(processor->awaitsLostRecord());
        server.clearFaults();
    }

    // The 暂存 after a lost one: when `asked`, the user is told that the earlier save may be stored
    // and answers 取消, and the save ends without success; otherwise it ends with success, unasked.
    // Call it under ASSERT_NO_FATAL_FAILURE.
    void saveAgainAfterLoss(const std::shared_ptr<QXFormDataProcessor>& processor, bool asked)
    {
        shown = {};
        Completion retried;
        processor->saveFormDataWithStatus(QXSaveMode::Save, false, retried.block());
        ASSERT_TRUE(waitFor([&] { return retried.called || !shown.openQuestions.empty(); }));
        if (asked) {
            EXPECT_EQ(shown.questions, std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle }) << "told that the earlier save may be stored";
            if (!shown.openQuestions.empty())
                shown.openQuestions.front()(0);
        } else {
            EXPECT_TRUE(shown.questions.empty());
        }
        ASSERT_TRUE(waitFor([&] { return retried.called; }));
        settle();
        EXPECT_EQ(retried.success, !asked);
    }
};

TEST_F(QXFormDataProcessorServerTest, TemplateIsCachedOnlyForARememberedUserAndUsedOffline)
{
    auto first = load("tpl-controls");
    std::string path = first->templateStore().templateCachePath();
    EXPECT_FALSE(qx::FileSystem::exists(path)) << "written for a user without remember-me";
    auto requests = server.requestsForAction("getFormTemplate");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].field("version"), "-1");

    session->currentUser()->setIsRememberMe(true);
    server.clearRequests();
    load("tpl-controls");
    ASSERT_TRUE(qx::FileSystem::exists(path));
    EXPECT_NE(qx::FileSystem::read(path)->find("\"tpl-controls\""), std::string::npos);

    // A current cache is answered with null data and left as it is.
    server.clearRequests();
    auto before = qx::FileSystem::modificationDate(path);
    auto cached = load("tpl-controls");
    requests = server.requestsForAction("getFormTemplate");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].field("version"), "2");
    EXPECT_EQ(qx::FileSystem::modificationDate(path), before);
    EXPECT_FALSE(cached->packagedFields().empty());

    server.clearRequests();
    qx::Reachability::setDeviceStatus(qx::NetworkStatus::NotReachable);
    auto offline = load("tpl-controls");
    EXPECT_TRUE(server.requestsForAction("getFormTemplate").empty());
    EXPECT_EQ(offline->packagedFields().size(), cached->packagedFields().size());

    // Offline without a cache there is no template: the load fails instead of waiting forever.
    auto missing = QXFormDataProcessor::create();
    missing->setFormTplId("tpl-visits");
    Completion done;
    missing->loadFormDataWithFinishedBlock(done.block());
    ASSERT_TRUE(waitFor([&] { return done.called; }));
    EXPECT_FALSE(done.success);
}

TEST_F(QXFormDataProcessorServerTest, TemplateIdCannotLeadTheCacheOutOfItsFolder)
{
    session->currentUser()->setIsRememberMe(true);
    auto processor = QXFormDataProcessor::create();
    processor->setFormTplId("../../escape");
    std::string path = processor->templateStore().templateCachePath();
    std::string folder = qx::FileSystem::join(qx::FileSystem::join(qx::FileSystem::documentsDirectory(), "qxdemo"), "FormTemplate");
    EXPECT_EQ(qx::FileSystem::deletingLastPathComponent(path), folder);
    Completion done;
    processor->loadFormDataWithFinishedBlock(done.block());
    ASSERT_TRUE(waitFor([&] { return done.called; }));
    EXPECT_FALSE(done.success);
}

TEST_F(QXFormDataProcessorServerTest, PackagingGroupsFieldsAndLeavesOutSpareHiddenAndTypeFive)
{
    auto processor = load("tpl-controls");
    std::vector<std::pair<std::string, size_t>> groups;
    for (auto& group : processor->packagedFields())
        groups.emplace_back(group->groupName().stringValue(), group->fieldsArray().size());
    std::vector<std::pair<std::string, size_t>> expected { { "基本信息", 9 }, { "现场", 3 }, { "明细信息", 2 }, { "", 3 }, { "", 2 } };
    EXPECT_EQ(groups, expected);
    for (const char* absent : { "f-never", "f-spare", "f-secret" })
        EXPECT_FALSE(processor->fieldWithId(absent)) << absent;
    // Column models exist for plain columns only; the picture column is still in the line template.
    EXPECT_TRUE(processor->fieldWithId("c-name"));
    EXPECT_FALSE(processor->fieldWithId("c-photo"));
    auto items = field(processor, "f-items");
    ASSERT_TRUE(items->subEntityFormDic());
    EXPECT_EQ(items->subEntityFormDic()->subFormTemplate->fields().count(), 4u);
    EXPECT_EQ(processor->listFields().count("sub-items"), 1u);
    EXPECT_EQ(processor->formTitle(), Value("新建全部控件演示"));
    EXPECT_FALSE(processor->isModify());
    // A new form asks for no values.
    EXPECT_TRUE(server.requestsForAction("getFormData").empty());
    EXPECT_TRUE(field(processor, "f-title")->formInstanceId().isNone());
}

TEST_F(QXFormDataProcessorServerTest, StoredInstanceLoadsValuesLinesAndRights)
{
    auto processor = QXFormDataProcessor::create();
    processor->setFormTplId("tpl-controls");
    processor->setFormInstanceId("inst-1001");
    auto instanceRights = rights(true, true);
    instanceRights->setMyR(false);
    processor->setObjRoleActionModel(instanceRights);
    Completion done;
    processor->loadFormDataWithFinishedBlock(done.block());
    ASSERT_TRUE(waitFor([&] { return done.called; }));
    ASSERT_TRUE(done.success);
    settle();

    EXPECT_EQ(processor->formTitle(), Value("华南贸易季度拜访"));
    EXPECT_EQ(field(processor, "f-date")->value(), Value("2026-11-20"));
    EXPECT_EQ(field(processor, "f-amount")->value(), Value("5000.00"));
    EXPECT_FALSE(field(processor, "f-amount")->myU());
    EXPECT_TRUE(field(processor, "f-title")->myU());
    EXPECT_EQ(field(processor, "f-phone")->value(), Value("13800138000"));
    EXPECT_FALSE(field(processor, "f-code")->errorValue());
    auto address = field(processor, "f-address");
    EXPECT_EQ(address->realDataSource().at(6).get("text"), Value("22.54"));

    auto items = field(processor, "f-items");
    auto lines = items->subFormLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(items->totalSubFormLines(), 3);
    EXPECT_EQ(lines[1]->dataDic().get("Action"), Value("ignore"));
    EXPECT_EQ(lines[1]->dataDic().get("Quantity"), Value("2"));
    auto price = lines[0]->sameLineFieldsDic()->at("c-price");
    EXPECT_FALSE(price->myU());
    EXPECT_TRUE(lines[0]->sameLineFieldsDic()->at("c-name")->myU());
    double lineSum = 60 + 20;
    for (auto& line : lines)
        lineSum += line->height() + 10;
    EXPECT_DOUBLE_EQ(items->height(), lineSum);

    for (auto& group : processor->packagedFields()) {
        for (auto& each : group->fieldsArray())
            EXPECT_FALSE(each->isModify()) << each->Id().stringValue();
    }
    EXPECT_FALSE(processor->isModify());
    std::set<std::string> asked;
    for (auto& request : server.requestsForAction("getFileAttachments")) {
        if (request.field("instanceId") == "inst-1001")
            asked.insert(request.field("conditionField"));
    }
    EXPECT_EQ(asked, (std::set<std::string> { "Photos", "Files" }));
    // The file lists came after the completion and still landed in their fields.
    auto photo = field(processor, "f-photo");
    ASSERT_EQ(photo->value().count(), 1u);
    EXPECT_EQ(photo->realCaption(), Value("现场照片\n(共1张)"));
    EXPECT_EQ(field(processor, "f-files")->value().count(), 4u);
    EXPECT_FALSE(photo->isModify());
    // A stored line's pictures are asked for when something shows the line, not as the form loads.
    for (auto& request : server.requestsForAction("getFileAttachments"))
        EXPECT_EQ(request.field("instanceId"), "inst-1001");
    std::optional<QXOutcome> arrived;
    ASSERT_TRUE(lines[0]->loadFileColumns([&](const QXOutcome& outcome) { arrived = outcome; }));
    ASSERT_TRUE(waitFor([&] { return arrived.has_value(); }));
    EXPECT_TRUE(arrived->success());
    // Once they have come they are not asked for again.
    EXPECT_FALSE(lines[0]->loadFileColumns(nullptr));
    // They belong to the line: its record names the line as their instance and its card shows the
    // first of them.
    EXPECT_EQ(lines[0]->dataDic().get("ItemPhoto"), Value("line-1"));
    ASSERT_EQ(lines[0]->allImages().count(), 2u);
    EXPECT_EQ(lines[0]->firstImage().get("FileName"), Value("办公椅正面.png"));
    EXPECT_FALSE(lines[0]->isModify());
    EXPECT_EQ(lines[1]->dataDic().get("ItemPhoto"), Value(""));
}

TEST_F(QXFormDataProcessorServerTest, CopyingAnotherInstanceMarksValuesAndDropsFiles)
{
    auto processor = load("tpl-controls");
    Completion done;
    processor->refreshDataWithFormInstanceId("inst-1001", done.block());
    ASSERT_TRUE(waitFor([&] { return done.called; }));
    settle();
    EXPECT_TRUE(processor->isModify());
    EXPECT_TRUE(field(processor, "f-title")->isModify());
    EXPECT_EQ(field(processor, "f-title")->value(), Value("华南贸易季度拜访"));
    EXPECT_FALSE(field(processor, "f-photo")->isModify());
    EXPECT_EQ(field(processor, "f-photo")->value().count(), 0u);
    auto lines = field(processor, "f-items")->subFormLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->dataDic().get("Action"), Value("create"));
    EXPECT_NE(lines[0]->dataDic().get("Id"), Value("line-1"));

    ASSERT_TRUE(save(processor, QXSaveMode::Save));
    Value sent = sentFormData();
    EXPECT_EQ(sent.get("Title"), Value("华南贸易季度拜访"));
    EXPECT_EQ(sent.get("sub-items").count(), 3u);
    EXPECT_FALSE(sent.contains("Items"));
}

TEST_F(QXFormDataProcessorServerTest, SaveSendsExactlyTheEditedFields)
{
    auto processor = load("tpl-controls", "inst-1001");
    ASSERT_TRUE(save(processor, QXSaveMode::Save));
    EXPECT_EQ(server.requestsForAction("saveFormData").back().field("JsonFormData"), "{}");

    server.clearRequests();
    field(processor, "f-remark")->setValue("");
    field(processor, "f-amount")->setValue("1234.5");
    auto lines = field(processor, "f-items")->subFormLines();
    lines[1]->sameLineFieldsDic()->at("c-qty")->setValue("5");
    lines[1]->changeSubFormAction(0);
    Value extra;
    ASSERT_TRUE(save(processor, QXSaveMode::Save, false, &extra));
    auto request = server.requestsForAction("saveFormData").back();
    EXPECT_EQ(request.field("isSubmit"), "false");
    EXPECT_EQ(request.field("forceFill"), "forceempty");
    EXPECT_EQ(request.field("formInstanceId"), "inst-1001");
    EXPECT_EQ(extra, Value("inst-1001"));
    Value sent = sentFormData();
    EXPECT_EQ(sent.keys(), (std::vector<std::string> { "Remark", "sub-items", "Amount" }));
    EXPECT_EQ(sent.get("Remark"), Value(""));
    EXPECT_EQ(sent.get("Amount"), Value("1234.50"));
    ASSERT_EQ(sent.get("sub-items").count(), 1u);
    EXPECT_EQ(sent.get("sub-items").at(0).get("Action"), Value("update"));
    EXPECT_EQ(sent.get("sub-items").at(0).get("Quantity"), Value("5"));
    EXPECT_EQ(sent.get("sub-items").at(0).get("ItemName"), Value("办公桌"));
    EXPECT_EQ(sent.get("sub-items").at(0).get("ItemPhoto"), Value(""));
}

TEST_F(QXFormDataProcessorServerTest, SubmitStopsAtAnEmptyRequiredFieldAndReportsInvalidValues)
{
    auto processor = load("tpl-controls");
    Completion done;
    processor->saveFormDataWithStatus(QXSaveMode::Submit, false, done.block());
    settle();
    // Nothing is sent, and the caller hears once that the check stopped it.
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.success);
    EXPECT_TRUE(done.stoppedByCheck);
    EXPECT_TRUE(server.requestsForAction("saveFormData").empty());
    ASSERT_EQ(shown.alerts.size(), 1u);
    EXPECT_EQ(shown.alerts[0], "温馨提示|必填项[编号]未填写，字段名称前包含红色[*]为必填字段");

    shown.alerts.clear();
    field(processor, "f-code")->setValue("bad");
    field(processor, "f-idcard")->setValue("110105194912310021");
    shown.alerts.clear();
    int submits = 0;
    auto token = qx::NotificationCenter::defaultCenter().addObserver("formDataSubmitDone", [&](const qx::Notification&) { ++submits; });
    // Photos uploaded to an unsaved form travel under its provisional instance id.
    auto photo = field(processor, "f-photo");
    photo->setFormInstanceId("temp_5A1C");
    photo->setIsModify(true);
    Value newId;
    ASSERT_TRUE(save(processor, QXSaveMode::Submit, true, &newId));
    qx::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(sentFormData().get("Photos"), Value("temp_5A1C"));
    EXPECT_EQ(shown.alerts, (std::vector<std::string> { "温馨提示|字段[编号]数据输入不合法，编号为两个大写字母加四位数字",
                                "温馨提示|字段[身份证号]数据输入不合法，身份证号码不正确" }));
    EXPECT_EQ(submits, 1);
    EXPECT_TRUE(processor->objRoleActionModel()->isValid());
    // Saved with reloading: the processor now holds the new instance, loaded as its own.
    EXPECT_EQ(processor->formInstanceId().stringValue().rfind("inst-new-", 0), 0u);
    EXPECT_EQ(field(processor, "f-code")->value(), Value("bad"));
    EXPECT_FALSE(field(processor, "f-code")->isModify());
    EXPECT_FALSE(processor->isModify());
}

TEST_F(QXFormDataProcessorServerTest, FailedSaveAndFailedInstanceLoadReachTheirCompletions)
{
    auto processor = load("tpl-controls", "inst-1001");
    field(processor, "f-title")->setValue("新标题");
    server.setFault(devserver::FaultKind::DropConnection, { "saveFormData", -1 });
    Completion saved;
    processor->saveFormDataWithStatus(QXSaveMode::Save, false, saved.block());
    ASSERT_TRUE(waitFor([&] { return saved.called; }, 120));
    EXPECT_FALSE(saved.success);
    server.clearFaults();

    Completion loaded;
    processor->refreshDataWithFormInstanceId("no-such-instance", loaded.block());
    ASSERT_TRUE(waitFor([&] { return loaded.called; }));
    EXPECT_FALSE(loaded.success);
    EXPECT_EQ(loaded.extra, Value("表单实例不存在"));
    EXPECT_EQ(field(processor, "f-title")->value(), Value("新标题"));

    server.setFault(devserver::FaultKind::DropConnection, { "getFormData", -1 });
    Completion dropped;
    processor->refreshDataWithFormInstanceId("inst-1001", dropped.block());
    ASSERT_TRUE(waitFor([&] { return dropped.called; }, 120));
    EXPECT_FALSE(dropped.success);
    EXPECT_EQ(field(processor, "f-title")->value(), Value("新标题"));
    server.clearFaults();

    // A refused save hands the server's message to the caller and tells nobody else of a save.
    int saves = 0;
    auto token = qx::NotificationCenter::defaultCenter().addObserver("formDataSaveDone", [&](const qx::Notification&) { ++saves; });
    server.setCannedAnswer({ "saveFormData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"实例已被锁定"}})", {} });
    Completion refused;
    processor->saveFormDataWithStatus(QXSaveMode::Submit, false, refused.block());
    ASSERT_TRUE(waitFor([&] { return refused.called; }));
    qx::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.extra, Value("实例已被锁定"));
    EXPECT_EQ(saves, 0);
    server.clearCannedAnswers();

    // A password changed elsewhere during a save: the user is told once by the sender, and the
    // save's completion still runs, so the screen stops waiting.
    session->setUserActive(true);
    ASSERT_TRUE(server.changePassword(devserver::DevServer::demoUser, "changed-elsewhere"));
    Completion passwordChanged;
    processor->saveFormDataWithStatus(QXSaveMode::Save, false, passwordChanged.block());
    ASSERT_TRUE(waitFor([&] { return passwordChanged.called; }));
    EXPECT_FALSE(passwordChanged.success);
    ASSERT_TRUE(server.changePassword(devserver::DevServer::demoUser, devserver::DevServer::demoPassword));
    logOn();

    // A template that never arrives, with none cached, fails the load.
    server.setFault(devserver::FaultKind::DropConnection, { "getFormTemplate", -1 });
    auto missing = QXFormDataProcessor::create();
    missing->setFormTplId("tpl-visits");
    Completion noTemplate;
    missing->loadFormDataWithFinishedBlock(noTemplate.block());
    ASSERT_TRUE(waitFor([&] { return noTemplate.called; }, 120));
    EXPECT_FALSE(noTemplate.success);
    EXPECT_TRUE(missing->packagedFields().empty());
}

// The list screen hands its one processor to every record it opens. A record whose values do not
// come leaves the fields with the values of the record shown before: they are not this record's, and
// a save would write them, edited, over it. Its fields take no edits and nothing is sent for it until
// its values are filled; then the fields are editable as after any opening.
TEST_F(QXFormDataProcessorServerTest, ARecordWhoseValuesDidNotComeIsNeitherEditedNorSaved)
{
    auto processor = load("tpl-controls", "inst-1001");
    auto code = field(processor, "f-code");
    processor->setFormInstanceId("no-such-instance");
    Completion failed;
    processor->loadFormDataWithFinishedBlock(failed.block());
    ASSERT_TRUE(waitFor([&] { return failed.called; }));
    EXPECT_FALSE(failed.success);
    EXPECT_FALSE(code->isEnable());
    EXPECT_FALSE(code->myU());

    code->setValue("HN0009");
    server.clearRequests();
    for (auto mode : { QXSaveMode::Save, QXSaveMode::Submit })
        EXPECT_FALSE(save(processor, mode));
    EXPECT_TRUE(server.requestsForAction("saveFormData").empty());
    EXPECT_TRUE(shown.alerts.empty()) << "a refused save runs no submit check";

    processor->setFormInstanceId("inst-1001");
    Completion loaded;
    processor->loadFormDataWithFinishedBlock(loaded.block());
    ASSERT_TRUE(waitFor([&] { return loaded.called; }));
    ASSERT_TRUE(loaded.success);
    settle();
    EXPECT_EQ(code->value(), Value("HN0001"));
    EXPECT_TRUE(code->isEnable());
    code->setValue("HN0002");
    ASSERT_TRUE(save(processor, QXSaveMode::Save));
    EXPECT_EQ(sentFormData().get("Code"), Value("HN0002"));
}

// The answer of a new record's save is lost after the server stored it: before the screen may
// offer the save again, the list is read again and shows the stored record.
// The list screen hands its processor to the forms it opens: a save through it reads the list's first
// page again once the list was loaded, and asks for no list otherwise.
TEST_F(QXFormDataProcessorServerTest, SaveReloadsTheFirstPageOfTheListOnlyOnceTheListWasLoaded)
{
    for (bool listLoaded : { false, true }) {
        SCOPED_TRACE(listLoaded ? "list loaded" : "no list");
        auto processor = QXFormDataProcessor::create();
        processor->setFormTplId("tpl-controls");
        int64_t before = 0;
        if (listLoaded) {
            Completion listed;
            processor->instanceList().loadFormInstanceListDataWithFinishedBlock(listed.block());
            ASSERT_TRUE(waitFor([&] { return listed.called; }));
            ASSERT_TRUE(listed.success);
            before = processor->instanceList().listTotalNum();
        }
        Completion loaded;
        processor->loadFormDataWithFinishedBlock(loaded.block());
        ASSERT_TRUE(waitFor([&] { return loaded.called; }));
        field(processor, "f-title")->setValue(listLoaded ? "列表中的新记录" : "没有列表的新记录");
        server.clearRequests();
        ASSERT_TRUE(save(processor, QXSaveMode::Save));
        auto lists = server.requestsForAction("getListFormData");
        if (!listLoaded) {
            EXPECT_TRUE(lists.empty());
            EXPECT_FALSE(processor->instanceList().haveLoadList());
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return processor->instanceList().listTotalNum() == before + 1; }));
        ASSERT_EQ(server.requestsForAction("getListFormData").size(), 1u);
        EXPECT_EQ(server.requestsForAction("getListFormData")[0].field("start"), "0");
        auto& rows = processor->instanceList().listModelArray();
        EXPECT_TRUE(std::any_of(rows.items().begin(), rows.items().end(), [](const Value& row) { return row.get("Title") == Value("列表中的新记录"); }))
            << "the saved record is among the rows";
    }
}

TEST_F(QXFormDataProcessorServerTest, SaveWhoseAnswerIsLostRefreshesTheListBeforeItEnds)
{
    auto processor = QXFormDataProcessor::create();
    processor->setFormTplId("tpl-controls");
    Completion listed;
    processor->instanceList().loadFormInstanceListDataWithFinishedBlock(listed.block());
    ASSERT_TRUE(waitFor([&] { return listed.called; }));
    ASSERT_TRUE(listed.success);
    auto before = processor->instanceList().listTotalNum();
    Completion loaded;
    processor->loadFormDataWithFinishedBlock(loaded.block());
    ASSERT_TRUE(waitFor([&] { return loaded.called; }));
    field(processor, "f-title")->setValue("新记录");

    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", 1 });
    server.clearRequests();
    Completion saved;
    processor->saveFormDataWithStatus(QXSaveMode::Save, false, saved.block());
    ASSERT_TRUE(waitFor([&] { return saved.called; }, 120));
    EXPECT_FALSE(saved.success);
    EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u);
    EXPECT_EQ(server.requestsForAction("getListFormData").size(), 1u) << "the list was read before the save ended";
    EXPECT_EQ(processor->instanceList().listTotalNum(), before + 1) << "and shows the stored record";
}

// The answer of an open instance's save is lost after the server stored it: before the screen may
// offer the save again the instance is read again. The fields the user did not change show what the
// server holds now; the user's edits stay, still marked, so that a second save sends them to the
// same instance.
TEST_F(QXFormDataProcessorServerTest, SaveWhoseAnswerIsLostReadsTheOpenInstanceAndKeepsTheEdits)
{
    auto processor = load("tpl-controls", "inst-1001");
    field(processor, "f-amount")->setValue("1234.5");
    // Someone else changes the remark meanwhile.
    bool otherSaved = false;
    QXInternetConnecter::requestWithBaseUrl(dataEndpoint(),
        Value::dictionary({ { "action", "saveFormData" }, { "formTplId", "tpl-controls" }, { "formInstanceId", "inst-1001" }, { "isSubmit", "false" },
            { "forceFill", "forceempty" }, { "JsonFormData", R"({"Remark":"他人的备注"})" } }),
        [&](const QXEnvelopeAnswer&, const QXOutcome& outcome) { otherSaved = outcome.success(); });
    ASSERT_TRUE(waitFor([&] { return otherSaved; }));

    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", 1 });
    server.clearRequests();
    Completion saved;
    processor->saveFormDataWithStatus(QXSaveMode::Save, false, saved.block());
    ASSERT_TRUE(waitFor([&] { return saved.called; }, 120));
    settle();
    EXPECT_FALSE(saved.success);
    EXPECT_EQ(server.requestsForAction("getFormData").size(), 1u) << "the instance was read before the save ended";
    EXPECT_EQ(field(processor, "f-remark")->value(), Value("他人的备注"));
    EXPECT_EQ(field(processor, "f-amount")->value(), Value("1234.50"));
    EXPECT_TRUE(field(processor, "f-amount")->isModify());
    EXPECT_FALSE(field(processor, "f-remark")->isModify());

    ASSERT_TRUE(save(processor, QXSaveMode::Save));
    auto again = server.requestsForAction("saveFormData").back();
    EXPECT_EQ(again.field("formInstanceId"), "inst-1001");
    EXPECT_EQ(sentFormData().keys(), std::vector<std::string> { "Amount" });
}

// A new record's save whose answer was lost: the next save finds out what the server holds before
// it sends anything. Where the server stored the record, the form becomes that record, as after a
// save that succeeded, and sends nothing when nothing changed since (a submitted record is not sent
// back to a draft either), or its changes as an update of that record; where the server did not
// store it, the record is sent again, once.
TEST_F(QXFormDataProcessorServerTest, ASaveAfterANewRecordsLostAnswerStoresTheRecordOnce)
{
    struct Case {
        const char* name;
        devserver::FaultKind fault;
        QXSaveMode lost;
        QXSaveMode retry;
        const char* changedRemark;
        size_t savesSent;
        bool retryUpdates;
    };
    const Case cases[] = {
        { "暂存 stored, 暂存 again", devserver::FaultKind::DropAfterStoring, QXSaveMode::Save, QXSaveMode::Save, nullptr, 1, false },
        { "提交 stored, 提交 again", devserver::FaultKind::DropAfterStoring, QXSaveMode::Submit, QXSaveMode::Submit, nullptr, 1, false },
        { "提交 stored, 暂存 then", devserver::FaultKind::DropAfterStoring, QXSaveMode::Submit, QXSaveMode::Save, nullptr, 1, false },
        { "暂存 stored, 提交 then", devserver::FaultKind::DropAfterStoring, QXSaveMode::Save, QXSaveMode::Submit, nullptr, 2, true },
        { "暂存 stored, edited, 暂存 again", devserver::FaultKind::DropAfterStoring, QXSaveMode::Save, QXSaveMode::Save, "后来的备注", 2, true },
        { "提交 not stored, 提交 again", devserver::FaultKind::DropConnection, QXSaveMode::Submit, QXSaveMode::Submit, nullptr, 2, false },
    };
    int number = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title = "丢失应答的新记录" + std::to_string(++number);
        auto processor = QXFormDataProcessor::create();
        processor->setFormTplId("tpl-controls");
        processor->setObjRoleActionModel(rights(true));
        Completion loaded;
        processor->loadFormDataWithFinishedBlock(loaded.block());
        ASSERT_TRUE(waitFor([&] { return loaded.called; }));
        settle();
        field(processor, "f-title")->setValue(title);
        field(processor, "f-remark")->setValue("第一次的备注");
        field(processor, "f-code")->setValue("QX0001");

        server.setFault(c.fault, { "saveFormData", 1 });
        server.clearRequests();
        Completion lost;
        processor->saveFormDataWithStatus(c.lost, false, lost.block());
        ASSERT_TRUE(waitFor([&] { return lost.called; }, 120));
        settle();
        ASSERT_FALSE(lost.success);
        EXPECT_TRUE(processor->awaitsLostRecord());
        if (c.changedRemark)
            field(processor, "f-remark")->setValue(c.changedRemark);

        Value answer;
        ASSERT_TRUE(save(processor, c.retry, false, &answer));
        auto saves = server.requestsForAction("saveFormData");
        ASSERT_EQ(saves.size(), c.savesSent);
        EXPECT_EQ(recordsTitled("tpl-controls", title), 1u) << "one record, however the retry went";
        EXPECT_FALSE(processor->awaitsLostRecord());
        EXPECT_TRUE(QXCommonUtil::checkNotNull(answer)) << "the retry answers the record's id";
        if (c.fault == devserver::FaultKind::DropAfterStoring) {
            EXPECT_EQ(processor->formInstanceId(), answer) << "the form is the stored record now";
        }
        if (c.retryUpdates) {
            EXPECT_EQ(saves.back().field("formInstanceId"), answer.stringValue());
            EXPECT_EQ(saves.back().field("isSubmit"), c.retry == QXSaveMode::Submit ? "true" : "false");
        }
        if (c.changedRemark) {
            auto reread = load("tpl-controls", answer);
            EXPECT_EQ(field(reread, "f-remark")->value(), Value(c.changedRemark));
        }
        server.clearFaults();
    }
}

// The list screen's processor serves every form it opens: a new form loaded after one whose save
// lost its answer is another record, sent as new without a look for the lost one, and the lost
// record keeps its values.
TEST_F(QXFormDataProcessorServerTest, AnotherNewFormLoadedIntoTheSameProcessorIsNotTakenForTheLostOne)
{
    auto processor = QXFormDataProcessor::create();
    processor->setFormTplId("tpl-controls");
    processor->setObjRoleActionModel(rights(true));
    auto newForm = [&](const char* title) {
        Completion loaded;
        processor->loadFormDataWithFinishedBlock(loaded.block());
        ASSERT_TRUE(waitFor([&] { return loaded.called; }));
        settle();
        field(processor, "f-title")->setValue(title);
        field(processor, "f-code")->setValue("QX0100");
    };
    newForm("先丢了应答的记录");
    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", 1 });
    Completion lost;
    processor->saveFormDataWithStatus(QXSaveMode::Save, false, lost.block());
    ASSERT_TRUE(waitFor([&] { return lost.called; }, 120));
    settle();
    ASSERT_TRUE(processor->awaitsLostRecord());

    newForm("后来的另一条记录");
    EXPECT_FALSE(processor->awaitsLostRecord());
    server.clearRequests();
    ASSERT_TRUE(save(processor, QXSaveMode::Save));
    EXPECT_TRUE(server.requestsForAction("getListFormData").empty()) << "nothing was looked for";
    EXPECT_EQ(server.requestsForAction("saveFormData").back().field("formInstanceId"), "");
    EXPECT_EQ(recordsTitled("tpl-controls", "先丢了应答的记录"), 1u);
    EXPECT_EQ(recordsTitled("tpl-controls", "后来的另一条记录"), 1u);
}

namespace {

// The development server's clock as it writes CreateTime and answers "getServerTime", that many
// seconds ago.
std::string serverClockText(int secondsAgo)
{
    return devserver::DevServer::clockText(std::time(nullptr) - secondsAgo);
}

} // namespace

// A new record's save whose answer was lost is looked for before anything is sent again, and a record
// that existed before that save went out is never taken for it, whatever list the processor knows:
// here none was loaded, as for a form opened from a report. The records are told apart by their
// CreateTime against the server's clock when the save went out, by the lines the save created, and by
// their values compared as values; where two records hold what was sent in the same second, nothing is
// sent unless the user, asked, chooses to send again.
TEST_F(QXFormDataProcessorServerTest, ALostSavesLookupNeverTakesAnEarlierRecordForIt)
{
    enum class Earlier {
        None,
        // A record of the user with the same values, made an hour before.
        HourBefore,
        // The same, made in the same second as the lost save (the server's clock stands still).
        SameSecond,
    };
    struct Case {
        const char* name;
        Earlier earlier;
        bool linesOnly;
        devserver::FaultKind fault;
        // The server answers the amount "100.50" as the number 100.5.
        bool amountAsNumber;
        // How the user answers the question, where one is asked: 1 sends again.
        int64_t answer;
        size_t recordsMade;
        size_t savesSent;
        bool asked;
        bool retrySucceeds;
    };
    using Fault = devserver::FaultKind;
    const Case cases[] = {
        { "an earlier record of the same values, not stored", Earlier::HourBefore, false, Fault::DropConnection, false, 0, 2, 2, false, true },
        { "lines only, an earlier record of the user, not stored", Earlier::HourBefore, true, Fault::DropConnection, false, 0, 2, 2, false, true },
        { "lines only, an earlier record of the user, stored", Earlier::HourBefore, true, Fault::DropAfterStoring, false, 0, 2, 1, false, true },
        { "an amount answered as a number, stored", Earlier::None, false, Fault::DropAfterStoring, true, 0, 1, 1, false, true },
        { "two records of the same values in one second, stored", Earlier::SameSecond, false, Fault::DropAfterStoring, false, 0, 2, 1, true, false },
        { "the same, and the user sends again", Earlier::SameSecond, false, Fault::DropAfterStoring, false, 1, 3, 2, true, true },
    };
    auto newForm = [&](const std::string& title, bool linesOnly) {
        auto processor = QXFormDataProcessor::create();
        processor->setFormTplId("tpl-controls");
        processor->setObjRoleActionModel(rights(true));
        Completion loaded;
        processor->loadFormDataWithFinishedBlock(loaded.block());
        EXPECT_TRUE(waitFor([&] { return loaded.called; }));
        settle();
        if (linesOnly) {
            auto line = QXSubFormCellModel::create(Value::dictionary({ { "Id", qx::UUID::createString() }, { "OrderIndex", 0 }, { "Action", "create" } }), Value(),
                field(processor, "f-items"), false, true);
            line->sameLineFieldsDic()->at("c-name")->setValue(title);
            line->changeSubFormAction(0);
        } else {
            field(processor, "f-title")->setValue(title);
            field(processor, "f-code")->setValue("QX0200");
            field(processor, "f-amount")->setValue("100.5");
        }
        return processor;
    };
    auto recordCount = [&] { return QXFormDataProcessorServerTest::recordCount("tpl-controls"); };
    // The server's answers of the newest rows and of the record, with the amount a number.
    auto answerAmountAsNumber = [&](const std::string& title) {
        std::optional<Value> rows;
        Value listParams = Value::dictionary({ { "action", "getListFormData" }, { "formTplId", "tpl-controls" }, { "queryKey", "" }, { "sort", "CreateTime" },
            { "dir", "DESC" }, { "start", "0" }, { "limit", "15" } });
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(), listParams, [&](const QXEnvelopeAnswer& answer, const QXOutcome&) { rows = answer.envelope->data(); });
        ASSERT_TRUE(waitFor([&] { return rows.has_value(); }));
        Value recordId;
        // Rows and cells are shared containers: a copy changes the answer.
        for (Value row : rows->items()) {
            if (row.get("Title") == Value(title)) {
                ASSERT_EQ(row.get("Amount"), Value("100.50"));
                row.set("Amount", 100.5);
                recordId = row.get("Id");
            }
        }
        ASSERT_TRUE(QXCommonUtil::checkNotNull(recordId));
        std::optional<Value> cells;
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(),
            Value::dictionary({ { "action", "getFormData" }, { "formTplId", "tpl-controls" }, { "formInstanceId", recordId } }),
            [&](const QXEnvelopeAnswer& answer, const QXOutcome&) { cells = answer.envelope->data(); });
        ASSERT_TRUE(waitFor([&] { return cells.has_value(); }));
        for (Value cell : cells->items()) {
            if (cell.get("fieldName") == Value("Amount"))
                cell.set("value", 100.5);
        }
        auto envelope = [](const Value& data) { return Value::dictionary({ { "dto", Value::dictionary({ { "success", true }, { "message", "" }, { "data", data }, { "total", static_cast<int64_t>(data.count()) } }) } }).toJSON(); };
        server.setCannedAnswer({ "getListFormData", 1, 200, "application/json; charset=utf-8", envelope(*rows), {} });
        server.setCannedAnswer({ "getFormData", 1, 200, "application/json; charset=utf-8", envelope(*cells), {} });
    };
    int number = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title = "先前已有的记录" + std::to_string(++number);
        size_t before = recordCount();
        if (c.earlier == Earlier::SameSecond)
            server.setServerTime(serverClockText(0));
        if (c.earlier != Earlier::None) {
            if (c.earlier == Earlier::HourBefore)
                server.setServerTime(serverClockText(3600));
            auto earlier = newForm(c.linesOnly ? "别的记录" : title, false);
            ASSERT_TRUE(save(earlier, QXSaveMode::Submit));
            if (c.earlier == Earlier::HourBefore)
                server.setServerTime(std::nullopt);
        }

        auto processor = newForm(title, c.linesOnly);
        // A submission needs the required fields; a 暂存 sends the lines alone.
        QXSaveMode mode = c.linesOnly ? QXSaveMode::Save : QXSaveMode::Submit;
        server.setFault(c.fault, { "saveFormData", 1 });
        server.clearRequests();
        Completion lost;
        processor->saveFormDataWithStatus(mode, false, lost.block());
        ASSERT_TRUE(waitFor([&] { return lost.called; }, 120));
        settle();
        ASSERT_FALSE(lost.success);
        ASSERT_TRUE(processor->awaitsLostRecord());
        server.clearFaults();
        if (c.amountAsNumber)
            answerAmountAsNumber(title);

        shown = {};
        Completion retried;
        processor->saveFormDataWithStatus(mode, false, retried.block());
        ASSERT_TRUE(waitFor([&] { return retried.called || !shown.openQuestions.empty(); }));
        EXPECT_EQ(shown.questions.size(), c.asked ? 1u : 0u);
        if (!shown.openQuestions.empty())
            shown.openQuestions.front()(c.answer);
        ASSERT_TRUE(waitFor([&] { return retried.called; }));
        settle();
        EXPECT_EQ(retried.success, c.retrySucceeds);
        EXPECT_EQ(retried.stoppedByCheck, !c.retrySucceeds) << "asked, the user was told; nothing else";
        EXPECT_TRUE(shown.alerts.empty());
        EXPECT_EQ(server.requestsForAction("saveFormData").size(), c.savesSent);
        EXPECT_EQ(recordCount() - before, c.recordsMade);
        EXPECT_EQ(processor->awaitsLostRecord(), !c.retrySucceeds) << "the next save looks again";
        server.setServerTime(std::nullopt);
        server.clearCannedAnswers();
    }
}

// What became of a new record's save whose answer was lost is told by evidence alone: the record is
// taken as stored only when exactly one record made since the save went out, by this user, holds
// every value sent, and taken as not stored only when every record that may be it was compared and
// differs. Anything else (a save that carried nothing to compare, a value or a time that cannot be
// read, a null list, a server whose clocks differ) is told to the user before anything is sent again.
// Each case runs a thousand seconds after the one before on the server's clock, so that records of
// the earlier cases are plainly older.
TEST_F(QXFormDataProcessorServerTest, ALostSavesLookupTakesNoLackOfEvidenceForAnAnswer)
{
    enum class Fill {
        // A title, a code, an amount of 100.5 and the day 2026-12-01.
        Values,
        Nothing,
        PicturesOnly,
    };
    enum class Meanwhile {
        Nothing,
        // The user saves another record of the form elsewhere, with a title of its own.
        UserSavesAnother,
        // The same processor stored a record of the same values before the lost save.
        SameProcessorStoredTheValues,
        // Another user saved a record of the same values since.
        OtherUserSavesTheValues,
        // Fifteen records of other users were made since: the rows read reach no older one.
        FifteenNewerRowsOfOthers,
        // The device sleeps ten minutes while the server's clock goes on.
        DeviceSleeps,
        // The server's records are stamped five seconds behind the time it answers.
        ClocksApart,
    };
    enum class Answer {
        AsStored,
        // The record's day as "2026-12-01T00:00:00".
        DayInIsoForm,
        // The record's amount as 1.005E2, and as "101", rounded to no places.
        AmountWithExponent,
        AmountRounded,
        // The newest rows as null.
        NullList,
    };
    struct Case {
        const char* name;
        Fill fill;
        devserver::FaultKind fault;
        Meanwhile meanwhile;
        Answer answer;
        // Asked, the user answers 取消.
        bool asked;
        // The saves of this form's record, and the records they made (another's record aside).
        size_t savesSent;
        size_t recordsMade;
    };
    using Fault = devserver::FaultKind;
    const Case cases[] = {
        { "nothing filled, not stored, nothing made since", Fill::Nothing, Fault::DropConnection, Meanwhile::Nothing, Answer::AsStored, false, 2, 1 },
        { "nothing filled, not stored, the user saved another record since", Fill::Nothing, Fault::DropConnection, Meanwhile::UserSavesAnother,
            Answer::AsStored, true, 1, 0 },
        { "pictures only, not stored, the user saved another record since", Fill::PicturesOnly, Fault::DropConnection, Meanwhile::UserSavesAnother,
            Answer::AsStored, true, 1, 0 },
        { "values, not stored, the user saved another record since", Fill::Values, Fault::DropConnection, Meanwhile::UserSavesAnother, Answer::AsStored,
            false, 2, 1 },
        { "the day answered in the ISO form, stored", Fill::Values, Fault::DropAfterStoring, Meanwhile::Nothing, Answer::DayInIsoForm, false, 1, 1 },
        { "the amount written with an exponent, stored", Fill::Values, Fault::DropAfterStoring, Meanwhile::Nothing, Answer::AmountWithExponent, false, 1,
            1 },
        { "the amount rounded by the server, stored", Fill::Values, Fault::DropAfterStoring, Meanwhile::Nothing, Answer::AmountRounded, true, 1, 1 },
        { "the device slept ten minutes, stored", Fill::Values, Fault::DropAfterStoring, Meanwhile::DeviceSleeps, Answer::AsStored, false, 1, 1 },
        { "the server's clocks apart, stored", Fill::Values, Fault::DropAfterStoring, Meanwhile::ClocksApart, Answer::AsStored, true, 1, 1 },
        { "the newest rows answered as null, stored", Fill::Values, Fault::DropAfterStoring, Meanwhile::Nothing, Answer::NullList, true, 1, 1 },
        { "a record the processor stored before, not stored", Fill::Values, Fault::DropConnection, Meanwhile::SameProcessorStoredTheValues,
            Answer::AsStored, false, 2, 2 },
        { "another user's record of the values, not stored", Fill::Values, Fault::DropConnection, Meanwhile::OtherUserSavesTheValues, Answer::AsStored,
            false, 2, 1 },
        { "fifteen newer rows of others, not stored", Fill::Values, Fault::DropConnection, Meanwhile::FifteenNewerRowsOfOthers, Answer::AsStored, true,
            1, 0 },
    };
    auto fill = [&](const std::shared_ptr<QXFormDataProcessor>& processor, Fill how, const std::string& title) {
        switch (how) {
        case Fill::Values:
            field(processor, "f-title")->setValue(title);
            field(processor, "f-code")->setValue("QX0300");
            field(processor, "f-amount")->setValue("100.5");
            field(processor, "f-date")->setValue("2026-12-01");
            break;
        case Fill::Nothing:
            break;
        case Fill::PicturesOnly:
            field(processor, "f-photo")->setIsModify(true);
            break;
        }
    };
    auto newForm = [&](Fill how, const std::string& title) {
        auto processor = load("tpl-controls");
        fill(processor, how, title);
        return processor;
    };
    auto recordCount = [&] { return QXFormDataProcessorServerTest::recordCount("tpl-controls"); };
    auto envelope = [](const Value& data) {
        return Value::dictionary({ { "dto", Value::dictionary({ { "success", true }, { "message", "" }, { "data", data } }) } }).toJSON();
    };
    // The newest rows as the look-up asks for them, changed as the case needs and answered once.
    auto answerRows = [&](const std::function<void(Value& rows)>& change) {
        std::optional<Value> rows;
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(),
            Value::dictionary({ { "action", "getListFormData" }, { "formTplId", "tpl-controls" }, { "queryKey", "" }, { "sort", "CreateTime" }, { "dir", "DESC" },
                { "start", "0" }, { "limit", "15" } }),
            [&](const QXEnvelopeAnswer& answer, const QXOutcome&) { rows = answer.envelope->data(); });
        ASSERT_TRUE(waitFor([&] { return rows.has_value(); }));
        change(*rows);
        server.setCannedAnswer({ "getListFormData", 1, 200, "application/json; charset=utf-8", envelope(*rows), {} });
    };
    // The newest record's values, one of them written another way, answered once.
    auto answerNewestValue = [&](const char* fieldName, const Value& written) {
        Value recordId;
        answerRows([&](Value& rows) { recordId = rows.at(0).get("Id"); });
        server.clearCannedAnswers();
        std::optional<Value> cells;
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(),
            Value::dictionary({ { "action", "getFormData" }, { "formTplId", "tpl-controls" }, { "formInstanceId", recordId } }),
            [&](const QXEnvelopeAnswer& answer, const QXOutcome&) { cells = answer.envelope->data(); });
        ASSERT_TRUE(waitFor([&] { return cells.has_value(); }));
        bool changed = false;
        // Cells are shared containers: a copy changes the answer.
        for (Value cell : cells->items()) {
            if (cell.get("fieldName") == Value(fieldName)) {
                cell.set("value", written);
                changed = true;
            }
        }
        ASSERT_TRUE(changed) << fieldName;
        server.setCannedAnswer({ "getFormData", 1, 200, "application/json; charset=utf-8", envelope(*cells), {} });
    };
    auto& clock = dynamic_cast<qx::VirtualClock&>(qx::Clock::current());
    const std::time_t start = std::time(nullptr);
    int number = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        std::string title = "查找丢失应答的记录" + std::to_string(number);
        std::time_t caseTime = start + 1000 * number;
        server.setServerTime(devserver::DevServer::clockText(caseTime));
        size_t before = recordCount();

        auto processor = newForm(c.fill, title);
        if (c.meanwhile == Meanwhile::SameProcessorStoredTheValues) {
            ASSERT_TRUE(save(processor, QXSaveMode::Save));
            Completion loaded;
            processor->loadFormDataWithFinishedBlock(loaded.block());
            ASSERT_TRUE(waitFor([&] { return loaded.called; }));
            settle();
            fill(processor, c.fill, title);
        }
        ASSERT_NO_FATAL_FAILURE(loseSave(processor, c.fault));

        Value otherRecord;
        switch (c.meanwhile) {
        case Meanwhile::UserSavesAnother:
            ASSERT_TRUE(save(newForm(Fill::Values, title + "之外的记录"), QXSaveMode::Save, false, &otherRecord));
            break;
        case Meanwhile::OtherUserSavesTheValues:
            ASSERT_TRUE(save(newForm(c.fill, title), QXSaveMode::Save, false, &otherRecord));
            answerRows([&](Value& rows) {
                for (Value row : rows.items()) {
                    if (row.get("Id") == otherRecord)
                        row.set("Creator", "u-someone-else");
                }
            });
            break;
        case Meanwhile::FifteenNewerRowsOfOthers:
            answerRows([&](Value& rows) {
                Value newer = Value::array();
                for (int row = 0; row < 15; ++row) {
                    newer.append(Value::dictionary({ { "Id", "newer-" + std::to_string(row) }, { "Creator", "u-someone-else" },
                        { "CreateTime", devserver::DevServer::clockText(caseTime) }, { "Title", "别人的记录" } }));
                }
                rows = newer;
            });
            break;
        case Meanwhile::DeviceSleeps:
            clock.sleepFor(600);
            server.setServerTime(devserver::DevServer::clockText(caseTime + 600));
            break;
        case Meanwhile::ClocksApart:
            server.setServerTime(devserver::DevServer::clockText(caseTime + 5));
            break;
        case Meanwhile::Nothing:
        case Meanwhile::SameProcessorStoredTheValues:
            break;
        }
        switch (c.answer) {
        case Answer::DayInIsoForm:
            answerNewestValue("VisitDate", Value("2026-12-01T00:00:00"));
            break;
        case Answer::AmountWithExponent:
            answerNewestValue("Amount", Value("1.005E2"));
            break;
        case Answer::AmountRounded:
            answerNewestValue("Amount", Value("101"));
            break;
        case Answer::NullList:
            server.setCannedAnswer({ "getListFormData", 1, 200, "application/json; charset=utf-8", envelope(Value::null()), {} });
            break;
        case Answer::AsStored:
            break;
        }

        ASSERT_NO_FATAL_FAILURE(saveAgainAfterLoss(processor, c.asked));
        server.clearCannedAnswers();
        EXPECT_TRUE(shown.alerts.empty());
        size_t madeByOthers = QXCommonUtil::checkNotNull(otherRecord) ? 1 : 0;
        EXPECT_EQ(server.requestsForAction("saveFormData").size() - madeByOthers, c.savesSent);
        EXPECT_EQ(recordCount() - before - madeByOthers, c.recordsMade);
        EXPECT_EQ(processor->awaitsLostRecord(), c.asked) << "the next save looks again";
        if (QXCommonUtil::checkNotNull(otherRecord)) {
            EXPECT_NE(processor->formInstanceId(), otherRecord) << "the form never edits another record";
        }
    }
}

// A new record whose only values are those the form gives every record itself (the user's unit and
// position, today's date and hour, a field's default text) carries nothing that tells it from the
// user's other records of the form. After its save is lost unstored and the user saves another
// record elsewhere, the next save asks before anything is sent, rather than take that record for
// its own; a value the user typed tells it apart, and its stored save is found.
TEST_F(QXFormDataProcessorServerTest, ALostSaveOfWhatTheFormGaveItselfTakesNoOtherRecord)
{
    using Fault = devserver::FaultKind;
    struct Case {
        const char* name;
        // Typed into 标题; empty: nothing typed.
        const char* title;
        Fault fault;
        bool userSavesAnother;
        bool asked;
        size_t savesSent;
        size_t recordsMade;
    };
    const Case cases[] = {
        { "the form's own values alone, not stored, the user saved another record since", "", Fault::DropConnection, true, true, 1, 0 },
        { "a title typed, stored", "填写人相同的记录", Fault::DropAfterStoring, false, false, 1, 1 },
    };
    auto recordCount = [&] { return QXFormDataProcessorServerTest::recordCount("tpl-rules"); };
    const std::time_t start = std::time(nullptr);
    int number = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        server.setServerTime(devserver::DevServer::clockText(start + 1000 * number));
        size_t before = recordCount();
        auto processor = load("tpl-rules");
        ASSERT_EQ(field(processor, "r-ou-position")->value().stringValue(), "销售部-销售经理") << "the form gives the user's unit and position";
        // The user takes out the lines the form starts with (lines the app names itself tell records
        // apart).
        auto lines = field(processor, "r-items");
        for (auto& line : lines->subFormLines())
            lines->removeSubFormLine(line, false);
        if (*c.title)
            field(processor, "r-title")->setValue(c.title);
        ASSERT_NO_FATAL_FAILURE(loseSave(processor, c.fault));

        Value otherRecord;
        if (c.userSavesAnother) {
            auto other = load("tpl-rules");
            field(other, "r-title")->setValue("用户另存的记录");
            ASSERT_TRUE(save(other, QXSaveMode::Save, false, &otherRecord));
        }
        ASSERT_NO_FATAL_FAILURE(saveAgainAfterLoss(processor, c.asked));
        size_t madeByOthers = QXCommonUtil::checkNotNull(otherRecord) ? 1 : 0;
        EXPECT_EQ(server.requestsForAction("saveFormData").size() - madeByOthers, c.savesSent);
        EXPECT_EQ(recordCount() - before - madeByOthers, c.recordsMade);
        if (madeByOthers) {
            EXPECT_NE(processor->formInstanceId(), otherRecord) << "the form never edits another record";
        }
    }
}

// A line created on an open record whose save lost its answer after the server stored it: the
// read-back finds the line on the server, and the next save sends it as an update of that line
// instead of creating it a second time.
TEST_F(QXFormDataProcessorServerTest, ALineStoredByASaveWhoseAnswerWasLostIsSentAgainAsAnUpdate)
{
    auto processor = load("tpl-controls", "inst-1001");
    auto items = field(processor, "f-items");
    auto created = QXSubFormCellModel::create(Value::dictionary({ { "Id", "lost-line" }, { "OrderIndex", 3 }, { "Action", "create" } }),
        Value(), items, false, true);
    created->sameLineFieldsDic()->at("c-name")->setValue("保险柜");
    created->changeSubFormAction(0);

    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", 1 });
    Completion lost;
    processor->saveFormDataWithStatus(QXSaveMode::Save, false, lost.block());
    ASSERT_TRUE(waitFor([&] { return lost.called; }, 120));
    settle();
    ASSERT_FALSE(lost.success);
    auto lineSent = [&](const char* id) {
        Value lines = sentFormData().get("sub-items");
        for (auto& line : lines.items()) {
            if (line.get("Id") == Value(id))
                return line;
        }
        return Value();
    };
    EXPECT_EQ(lineSent("lost-line").get("Action"), Value("create"));

    ASSERT_TRUE(save(processor, QXSaveMode::Save));
    EXPECT_EQ(lineSent("lost-line").get("Action"), Value("update")) << sentFormData().toJSON();
    auto reread = load("tpl-controls", "inst-1001");
    auto lines = field(reread, "f-items")->subFormLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& line) { return line->dataDic().get("ItemName") == Value("保险柜"); }), 1);
}

TEST_F(QXFormDataProcessorServerTest, ListPagesByFifteenSearchesAndDeletes)
{
    auto processor = QXFormDataProcessor::create();
    processor->setFormTplId("tpl-visits");
    Completion page;
    processor->instanceList().loadFormInstanceListDataWithFinishedBlock(page.block());
    ASSERT_TRUE(waitFor([&] { return page.called; }));
    EXPECT_EQ(processor->instanceList().listModelArray().count(), 15u);
    EXPECT_EQ(processor->instanceList().listTotalNum(), 40);
    EXPECT_EQ(processor->instanceList().listDataCount(), 15);
    ASSERT_TRUE(processor->instanceList().tplRoleActionModel());
    EXPECT_TRUE(processor->instanceList().tplRoleActionModel()->myD());
    auto row = QXBaseModel::modelWithDicData<QXFormListCellModel>(processor->instanceList().listModelArray().at(0));
    EXPECT_EQ(row->Id().stringValue().rfind("visit-", 0), 0u);
    EXPECT_EQ(row->createTime(), Value("2026-11-20 09:00:00"));
    EXPECT_TRUE(row->rowDic().contains("Customer"));
    auto first = server.requestsForAction("getListFormData").back();
    EXPECT_EQ(first.field("queryKey"), "");
    EXPECT_EQ(first.field("start"), "0");
    EXPECT_EQ(first.field("limit"), "15");
    EXPECT_EQ(first.field("sort"), "CreateTime");
    EXPECT_EQ(first.field("dir"), "DESC");

    for (size_t expected : { 30u, 40u }) {
        Completion more;
        processor->instanceList().appendFormInstanceListDataWithFinishedBlock(more.block());
        ASSERT_TRUE(waitFor([&] { return more.called; }));
        EXPECT_EQ(processor->instanceList().listModelArray().count(), expected);
    }

    // A failed append keeps what was loaded.
    server.setFault(devserver::FaultKind::DropConnection, { "getListFormData", -1 });
    Completion failed;
    processor->instanceList().appendFormInstanceListDataWithFinishedBlock(failed.block());
    ASSERT_TRUE(waitFor([&] { return failed.called; }, 120));
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(processor->instanceList().listDataCount(), 40);
    server.clearFaults();

    server.clearRequests();
    Completion search;
    processor->instanceList().searchFormInstanceListDataWithQueryKeys(Value::array({ Value::dictionary({ { "id", "Customer" }, { "value1", "华南" } }) }), search.block());
    ASSERT_TRUE(waitFor([&] { return search.called; }));
    EXPECT_EQ(processor->instanceList().listSearchResultArray().count(), 13u);
    EXPECT_EQ(processor->instanceList().listDataCount(), 40);
    auto searchRequest = server.requestsForAction("getListFormData").back();
    EXPECT_FALSE(searchRequest.hasField("start"));
    EXPECT_FALSE(searchRequest.hasField("limit"));

    // No conditions search nothing: a failure at once, so that the earlier results are not offered
    // as this search's answer; they stay as they were.
    Completion none;
    size_t sent = server.requestsForAction("getListFormData").size();
    processor->instanceList().searchFormInstanceListDataWithQueryKeys(Value::array(), none.block());
    EXPECT_TRUE(none.called && !none.success);
    EXPECT_EQ(server.requestsForAction("getListFormData").size(), sent);
    EXPECT_EQ(processor->instanceList().listSearchResultArray().count(), 13u);

    int deletions = 0;
    auto token = qx::NotificationCenter::defaultCenter().addObserver("deleteFormInstance", [&](const qx::Notification&) { ++deletions; });
    Completion deleted;
    processor->instanceList().deleteFormInstanceListDataWithIds("visit-1|visit-2", deleted.block());
    ASSERT_TRUE(waitFor([&] { return deleted.called; }));
    qx::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(processor->instanceList().listTotalNum(), 38);
    EXPECT_EQ(processor->instanceList().listDataCount(), 15);
}

TEST_F(QXFormDataProcessorServerTest, LinesAreCreatedChangedDeletedRenumberedAndChecked)
{
    auto processor = load("tpl-controls", "inst-1001");
    auto items = field(processor, "f-items");
    double loadedHeight = items->height();
    auto lines = items->subFormLines();

    // A new line stored and deleted before saving leaves no trace.
    Value record = Value::dictionary({ { "Id", "new-line" }, { "OrderIndex", 3 }, { "Action", "create" } });
    auto created = QXSubFormCellModel::create(record, Value(), items, false, true);
    EXPECT_FALSE(created->checkNoNullableField());
    EXPECT_EQ(shown.alerts.back(), "添加失败|必填项\n[品名]\n未填写");
    created->sameLineFieldsDic()->at("c-name")->setValue("台灯");
    EXPECT_TRUE(created->checkNoNullableField());
    created->changeSubFormAction(0);
    EXPECT_EQ(items->totalSubFormLines(), 4);
    EXPECT_EQ(items->subFormLines().size(), 4u);
    created->changeSubFormAction(1);
    EXPECT_EQ(items->totalSubFormLines(), 3);
    EXPECT_DOUBLE_EQ(items->height(), loadedHeight);

    // Deleting the first stored line and renumbering the rest.
    lines[0]->changeSubFormAction(1);
    auto remaining = items->subFormLines();
    int position = 0;
    for (auto& line : remaining) {
        if (!line->isDeleted())
            line->reSetOrderIndex(position++);
    }
    settle();
    EXPECT_EQ(items->totalSubFormLines(), 2);

    // The deleted line waits among the lines for the save, but a line stored now is the third, not
    // the fourth, and grows the list by one card.
    auto late = QXSubFormCellModel::create(Value::dictionary({ { "Id", "late-line" }, { "OrderIndex", 2 }, { "Action", "create" } }),
        Value(), items, false, true);
    late->sameLineFieldsDic()->at("c-name")->setValue("书柜");
    late->changeSubFormAction(0);
    EXPECT_EQ(items->totalSubFormLines(), 3);
    EXPECT_EQ(items->subFormLines().size(), 4u);
    EXPECT_DOUBLE_EQ(items->height(), loadedHeight);

    ASSERT_TRUE(save(processor, QXSaveMode::Save));
    Value sent = sentFormData().get("sub-items");
    ASSERT_EQ(sent.count(), 4u);
    EXPECT_EQ(sent.at(0).get("OrderIndex"), Value(0));
    EXPECT_EQ(sent.at(0).get("Action"), Value("update"));
    EXPECT_EQ(sent.at(1).get("OrderIndex"), Value(1));
    EXPECT_EQ(sent.at(2).get("Action"), Value("delete"));
    EXPECT_EQ(sent.at(2).get("Id"), Value("line-1"));
    EXPECT_FALSE(sent.at(2).contains("ItemName"));
    EXPECT_EQ(sent.at(3).get("Action"), Value("create"));
    EXPECT_EQ(sent.at(3).get("ItemName"), Value("书柜"));

    auto reloaded = load("tpl-controls", "inst-1001");
    auto reloadedItems = field(reloaded, "f-items");
    auto reloadedLines = reloadedItems->subFormLines();
    ASSERT_EQ(reloadedLines.size(), 3u);
    EXPECT_EQ(reloadedLines[0]->dataDic().get("ItemName"), Value("办公桌"));
    EXPECT_EQ(reloadedLines[2]->dataDic().get("ItemName"), Value("书柜"));

    // A later value replaces the lines: a line deleted before goes through its delete action once,
    // so the count and the height start again from the new lines alone. The replaced stored lines
    // wait behind the new one as "delete" records, and the next save sends each of them once, so
    // they do not stay on the server beside the new line.
    reloadedLines[0]->changeSubFormAction(1);
    reloadedItems->setValue(Value::array({ Value::dictionary({ { "ItemName", "椅子" } }) }));
    auto replaced = reloadedItems->subFormLines();
    ASSERT_EQ(replaced.size(), 4u);
    EXPECT_FALSE(replaced[0]->isDeleted());
    EXPECT_TRUE(std::all_of(replaced.begin() + 1, replaced.end(), [](auto& line) { return line->isDeleted(); }));
    EXPECT_EQ(reloadedItems->totalSubFormLines(), 1);
    EXPECT_DOUBLE_EQ(reloadedItems->height(), 60 + replaced[0]->height() + 10 + 20);

    ASSERT_TRUE(save(reloaded, QXSaveMode::Save));
    sent = sentFormData().get("sub-items");
    ASSERT_EQ(sent.count(), 4u);
    std::set<std::string> deletedIds;
    for (size_t i = 1; i < sent.count(); ++i) {
        EXPECT_EQ(sent.at(i).get("Action"), Value("delete"));
        deletedIds.insert(sent.at(i).get("Id").stringValue());
    }
    EXPECT_EQ(deletedIds.size(), 3u);
    EXPECT_EQ(sent.at(0).get("Action"), Value("create"));
    auto savedForm = load("tpl-controls", "inst-1001");
    auto afterSave = field(savedForm, "f-items")->subFormLines();
    ASSERT_EQ(afterSave.size(), 1u);
    EXPECT_EQ(afterSave[0]->dataDic().get("ItemName"), Value("椅子"));
}

TEST_F(QXFormDataProcessorServerTest, ReportPicksAreClearedPerFieldOnceAfterASave)
{
    auto processor = load("tpl-controls");
    struct Line {
        Value m_id;
        Value m_values;
        const Value& Id() const { return m_id; }
        const Value& valueForCaptionDic() const { return m_values; }
    };
    std::vector<std::shared_ptr<Line>> picked;
    for (const char* id : { "r1", "r2", "r3" })
        picked.push_back(std::make_shared<Line>(Line { id, Value::dictionary({ { "品名", std::string("货品") + id }, { "数量", 1 } }) }));
    processor->fillReportDataToListFiled(Value("sub-items"), picked, Value("rpt-sales"));
    auto items = field(processor, "f-items");
    ASSERT_EQ(items->subFormLines().size(), 3u);
    EXPECT_EQ(items->value().at(1).get("ItemName"), Value("货品r2"));

    field(processor, "f-code")->setValue("AB1234");
    field(processor, "f-title")->setValue("报表选取");
    int cleared = 0;
    Value clearedReport;
    auto token = qx::NotificationCenter::defaultCenter().addObserver("reportTempFolderCleared", [&](const qx::Notification& notification) {
        ++cleared;
        clearedReport = notification.value;
    });
    ASSERT_TRUE(save(processor, QXSaveMode::Save));
    auto clears = server.requestsForAction("deleteReportTempFolderItems");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].field("ids"), "r1,r2,r3");
    EXPECT_EQ(clears[0].field("reportTplId"), "rpt-sales");
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(clearedReport, Value("rpt-sales")) << "the notice does not name the report whose folder was emptied";
    Value sent = sentFormData().get("sub-items");
    ASSERT_EQ(sent.count(), 3u);
    EXPECT_EQ(sent.at(0).get("Action"), Value("create"));

    server.clearRequests();
    ASSERT_TRUE(save(processor, QXSaveMode::Save));
    qx::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_TRUE(server.requestsForAction("deleteReportTempFolderItems").empty());
}

TEST_F(QXFormDataProcessorServerTest, PicksIntoTwoListFieldsAreClearedForEachUntilTheServerTookThem)
{
    auto sub = [](const char* id) {
        return Value::dictionary({ { "Id", id },
            { "fields", Value::array({ Value::dictionary({ { "Id", std::string(id) + "-name" }, { "Caption", "品名" }, { "FieldName", "ItemName" }, { "ControlTypes", 0 } }),
                            Value::dictionary({ { "Id", std::string(id) + "-color" }, { "Caption", "颜色" }, { "GroupName", "规格" }, { "FieldName", "Color" }, { "ControlTypes", 0 } }) }) } });
    };
    auto list = [](const char* id, const char* subId) {
        return Value::dictionary({ { "Id", id }, { "Caption", id }, { "FieldName", id }, { "ControlTypes", 10 }, { "DataSource", subId } });
    };
    auto tpl = QXBaseModel::modelWithDicData<QXFormTemplateModel>(Value::dictionary({ { "Id", "tpl-two-lists" }, { "name", "两个明细" },
        { "fields", Value::array({ list("f-a", "sub-a"), list("f-b", "sub-b") }) }, { "subEntityForm", Value::array({ sub("sub-a"), sub("sub-b") }) } }));
    auto processor = QXFormDataProcessor::create();
    processor->setFormTplId("tpl-two-lists");
    processor->templateStore().setTemplateModel(tpl);
    processor->setObjRoleActionModel(rights(true));
    Completion loaded;
    processor->loadFormDataWithFinishedBlock(loaded.block());
    ASSERT_TRUE(waitFor([&] { return loaded.called; }));
    ASSERT_TRUE(loaded.success);
    EXPECT_TRUE(server.requestsForAction("getFormTemplate").empty());

    auto picked = [](std::initializer_list<const char*> ids) {
        std::vector<std::shared_ptr<QXReportLineModel>> lines;
        for (const char* id : ids) {
            lines.push_back(QXBaseModel::modelWithDicData<QXReportLineModel>(
                Value::dictionary({ { "Id", id }, { "valueForCaptionDic", Value::dictionary({ { "品名", std::string("货品") + id }, { "规格-颜色", "红" } }) } })));
        }
        return lines;
    };
    processor->fillReportDataToListFiled(Value("sub-a"), picked({ "a1", "a2" }), Value("rpt-a"));
    processor->fillReportDataToListFiled(Value("sub-b"), picked({ "b1" }), Value("rpt-b"));
    EXPECT_EQ(field(processor, "f-a")->value().at(1).get("ItemName"), Value("货品a2"));
    // A column with a group name takes the value under its group name and caption.
    EXPECT_EQ(field(processor, "f-a")->value().at(1).get("Color"), Value("红"));
    EXPECT_EQ(field(processor, "f-a")->value().at(1).get("Action"), Value("create"));
    EXPECT_EQ(field(processor, "f-b")->subFormLines().size(), 1u);
    EXPECT_EQ(processor->reportDataPickerFields().size(), 2u);

    auto clearRequests = [&] {
        std::set<std::string> asked;
        for (auto& request : server.requestsForAction("deleteReportTempFolderItems"))
            asked.insert(request.field("reportTplId") + ":" + request.field("ids"));
        return asked;
    };
    const std::set<std::string> both { "rpt-a:a1,a2", "rpt-b:b1" };

    // A clearing that never reached the server keeps the picks, so the next save asks again. (The
    // sender's transport failure cancels the other request in flight, which may then never arrive.)
    server.setFault(devserver::FaultKind::DropConnection, { "deleteReportTempFolderItems", -1 });
    processor->deleteReportTempFolderItems();
    ASSERT_TRUE(waitFor([] { return qx::HTTPClient::shared().operationCount() == 0; }, 30));
    auto firstTry = clearRequests();
    EXPECT_FALSE(firstTry.empty());
    EXPECT_TRUE(std::includes(both.begin(), both.end(), firstTry.begin(), firstTry.end()));
    server.clearFaults();

    server.clearRequests();
    int cleared = 0;
    auto token = qx::NotificationCenter::defaultCenter().addObserver("reportTempFolderCleared", [&](const qx::Notification&) { ++cleared; });
    processor->deleteReportTempFolderItems();
    ASSERT_TRUE(waitFor([&] { return cleared == 2; }));
    EXPECT_EQ(clearRequests(), both);

    server.clearRequests();
    processor->deleteReportTempFolderItems();
    settle();
    qx::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_TRUE(clearRequests().empty());
    EXPECT_EQ(cleared, 2);
}

TEST_F(QXFormDataProcessorServerTest, EveryRedrawOfALoadIsHeardOnTheMainQueueWithTheWholeFormInPlace)
{
    // Field models post their redraws where they change; those of the first load wait for the models
    // to be handed over, so every redraw is heard on the main queue and finds every value in place.
    std::shared_ptr<QXFormDataProcessor> processor = QXFormDataProcessor::create();
    std::vector<bool> onMainQueue;
    std::vector<Value> titlesSeen;
    auto token = qx::NotificationCenter::defaultCenter().addObserver("ReloadTableView", [&](const qx::Notification&) {
        onMainQueue.push_back(qx::RunLoop::main().isMainThread());
        auto title = processor->fieldWithId("f-title");
        titlesSeen.push_back(title ? title->value() : Value("(no field)"));
    });
    processor->setFormTplId("tpl-controls");
    processor->setFormInstanceId("inst-1001");
    processor->setObjRoleActionModel(rights(true, true));
    bool completed = false;
    size_t linesAtCompletion = 0;
    Value titleAtCompletion;
    processor->loadFormDataWithFinishedBlock([&](const QXOutcome&) {
        completed = true;
        linesAtCompletion = processor->fieldWithId("f-items")->subFormLines().size();
        titleAtCompletion = processor->fieldWithId("f-title")->value();
    });
    ASSERT_TRUE(waitFor([&] { return completed; }));
    settle();
    qx::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_FALSE(onMainQueue.empty());
    EXPECT_EQ(std::count(onMainQueue.begin(), onMainQueue.end(), false), 0);
    for (auto& title : titlesSeen)
        EXPECT_EQ(title, Value("华南贸易季度拜访")) << "a redraw saw a half-built form";
    EXPECT_EQ(linesAtCompletion, 3u);
    EXPECT_EQ(titleAtCompletion, Value("华南贸易季度拜访"));

    // A list value set on the main queue is built there at once: value, lines and height together.
    auto items = field(processor, "f-items");
    items->setValue(Value::array({ Value::dictionary({ { "ItemName", "椅子" } }), Value::dictionary({ { "ItemName", "台灯" } }) }));
    auto lines = items->subFormLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& line) { return !line->isDeleted(); }), 2);
    EXPECT_EQ(items->value().count(), 2u);
    EXPECT_EQ(items->totalSubFormLines(), 2);
}

// The first load fills the instance's values on another thread, into models nobody sees yet. A fault
// there reaches the completion on the main queue with NO, and a processor that goes while the values
// are filled leaves nothing behind.
TEST_F(QXFormDataProcessorServerTest, FirstLoadFillsOffTheMainThreadAndEndsSafely)
{
    enum class Fill { observed, fails, processorGoes };
    for (Fill kind : { Fill::observed, Fill::fails, Fill::processorGoes }) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto& center = qx::NotificationCenter::defaultCenter();
        size_t observersBefore = center.observerCount();
        std::atomic<bool> filling { false };
        std::atomic<bool> release { kind != Fill::processorGoes };
        std::thread::id fillThread;
        auto hook = qx::HookRegistry::shared().addBefore("QXFormDataProcessor", "fillValueToFieldsWithData", [&](qx::HookRegistry::Invocation&) {
            fillThread = std::this_thread::get_id();
            filling = true;
            while (!release)
                std::this_thread::yield();
            if (kind == Fill::fails)
                throw std::runtime_error("a value the fill cannot take");
        });
        auto processor = QXFormDataProcessor::create();
        processor->setFormTplId("tpl-controls");
        processor->setFormInstanceId("inst-1001");
        processor->setObjRoleActionModel(rights(true, true));
        Completion done;
        bool completedOnMain = false;
        processor->loadFormDataWithFinishedBlock([&](const QXOutcome& outcome) {
            completedOnMain = qx::RunLoop::main().isMainThread();
            done.block()(outcome);
        });
        if (kind == Fill::processorGoes) {
            ASSERT_TRUE(waitFor([&] { return filling.load(); }));
            processor.reset();
            release = true;
            qx::DispatchQueue::waitForWorkers();
            waitFor([] { return false; }, 0.3);
            EXPECT_FALSE(done.called);
        } else {
            ASSERT_TRUE(waitFor([&] { return done.called; }));
            EXPECT_TRUE(completedOnMain);
            EXPECT_NE(fillThread, std::this_thread::get_id());
            EXPECT_EQ(done.success, kind == Fill::observed);
            if (kind == Fill::observed)
                EXPECT_EQ(processor->formTitle(), Value("华南贸易季度拜访"));
            else
                EXPECT_TRUE(processor->packagedFields().empty()) << "a failed fill publishes nothing";
        }
        qx::HookRegistry::shared().remove(hook);
        settle();
        QXRuleQueue::shared().waitUntilIdle(10);
        processor.reset();
        qx::RunLoop::main().runUntilIdle();
        EXPECT_EQ(center.observerCount(), observersBefore);
    }
}

namespace {

// The values of inst-1001 that a later fill changes: its title and the lines of its list field.
Value itemLines(const std::string& prefix, size_t count)
{
    Value lines = Value::array();
    for (size_t i = 0; i < count; ++i) {
        lines.append(Value::dictionary({ { "Id", prefix + std::to_string(i) }, { "OrderIndex", static_cast<int64_t>(i) },
            { "ItemName", "货品" + std::to_string(i) }, { "Quantity", std::to_string(i % 7 + 1) }, { "Price", "12.50" }, { "ItemPhoto", "" } }));
    }
    return lines;
}

Value filledCells(const std::string& title, const Value& lines)
{
    Value rights = Value::array({ Value::dictionary({ { "Id", "c-name" }, { "R", true }, { "U", true } }),
        Value::dictionary({ { "Id", "c-qty" }, { "R", true }, { "U", true } }), Value::dictionary({ { "Id", "c-price" }, { "R", true }, { "U", false } }) });
    return Value::array({ Value::dictionary({ { "Id", "f-title" }, { "value", title }, { "C", true }, { "R", true }, { "U", true }, { "D", true } }),
        Value::dictionary({ { "Id", "f-items" }, { "value", lines }, { "roleAction", rights }, { "C", true }, { "R", true }, { "U", true }, { "D", true } }) });
}

// What the main queue sees of the filled fields at one moment.
struct FormState {
    Value title;
    size_t lines { 0 };
    size_t records { 0 };
    int64_t total { 0 };
};

FormState stateOf(const QXFormDataProcessor& processor)
{
    auto title = processor.fieldWithId("f-title");
    auto items = processor.fieldWithId("f-items");
    return { title->value(), items->subFormLines().size(), items->value().count(), items->totalSubFormLines() };
}

} // namespace

// A later fill of the shown form builds the lines of its list cells on another thread, apart from
// the form, so the main thread may be busy meanwhile; every task of the main queue sees either the
// old values and lines or the whole new ones, never a half.
TEST_F(QXFormDataProcessorServerTest, LaterFillBuildsItsLinesOffTheMainThreadAndShowsThemWhole)
{
    auto processor = load("tpl-controls", "inst-1001");
    ASSERT_EQ(stateOf(*processor).lines, 3u);
    const Value oldTitle = processor->formTitle();
    const size_t count = 2000;
    std::vector<FormState> seen;
    auto& center = qx::NotificationCenter::defaultCenter();
    auto token = center.addObserver("ReloadTableView", [&](const qx::Notification&) { seen.push_back(stateOf(*processor)); });
    std::atomic<bool> built { false };
    std::thread::id buildThread;
    auto hook = qx::HookRegistry::shared().addAfter("QXFormDataProcessor", "fillValueToFieldsWithData", [&](qx::HookRegistry::Invocation&) {
        buildThread = std::this_thread::get_id();
        built = true;
    });
    Completion done;
    processor->fillValueToFieldsWithData(filledCells("重新加载的拜访", itemLines("big-", count)), false, Value(), done.block());

    // The main thread does not run its queue until the lines are built: the building needs nothing
    // of it. Tasks queued now run before or after the fill's own task on the main queue.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!built && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(built.load());
    seen.push_back(stateOf(*processor));
    for (int i = 0; i < 3; ++i)
        qx::DispatchQueue::main()->async([&] { seen.push_back(stateOf(*processor)); });
    ASSERT_TRUE(waitFor([&] { return done.called; }));
    settle();
    seen.push_back(stateOf(*processor));
    center.removeObserver(token);
    qx::HookRegistry::shared().remove(hook);

    EXPECT_TRUE(done.success);
    EXPECT_NE(buildThread, std::this_thread::get_id());
    size_t olds = 0;
    size_t news = 0;
    for (auto& state : seen) {
        bool isOld = state.title == oldTitle && state.lines == 3 && state.records == 3 && state.total == 3;
        bool isNew = state.title == Value("重新加载的拜访") && state.lines == count && state.records == count && state.total == static_cast<int64_t>(count);
        EXPECT_TRUE(isOld || isNew) << state.title.description() << " " << state.lines << " lines, " << state.records << " records";
        olds += isOld;
        news += isNew;
    }
    EXPECT_GE(olds, 1u);
    EXPECT_GE(news, 2u);
    EXPECT_EQ(qx::BackgroundBuild::unpublishedCount(), 0u);

    // The lines are the field's own, as if it had built them on the main queue: linked to it, in the
    // form's table, holding their records in its value, with the per-column rights of the cell.
    auto items = field(processor, "f-items");
    auto lines = items->subFormLines();
    ASSERT_EQ(lines.size(), count);
    for (size_t i : { size_t(0), count - 1 }) {
        auto& line = lines[i];
        EXPECT_EQ(line->fatherFieldModel(), items);
        EXPECT_TRUE(line->dataDic().isSameObject(items->value().at(i)));
        EXPECT_EQ(line->dataDic().get("Action"), Value("ignore"));
        auto name = line->sameLineFieldsDic()->at("c-name");
        EXPECT_EQ(name->value(), Value("货品" + std::to_string(i)));
        EXPECT_EQ(processor->fieldWithId("big-" + std::to_string(i) + "c-name"), name);
        EXPECT_EQ(name->formDicWithFieldId(), processor->formDicWithFieldId());
        EXPECT_TRUE(name->myU());
        EXPECT_FALSE(line->sameLineFieldsDic()->at("c-price")->myU());
    }
    double height = 60 + 80;
    for (size_t i = 0; i < 20; ++i)
        height += lines[i]->height() + 10;
    EXPECT_DOUBLE_EQ(items->height(), height);
    EXPECT_FALSE(items->isModify());
    EXPECT_FALSE(processor->isModify());
}

// Values copied from another instance into a stored one replace its lines: the copied lines are new
// ("create"), and the stored ones wait behind them as "delete" records until the save sends them.
TEST_F(QXFormDataProcessorServerTest, LaterFillCopyingIntoAStoredInstanceKeepsTheDeleteRecords)
{
    auto processor = load("tpl-controls", "inst-1001");
    auto items = field(processor, "f-items");
    Completion done;
    processor->fillValueToFieldsWithData(filledCells("复制的拜访", itemLines("other-", 2)), true, Value(), done.block());
    ASSERT_TRUE(waitFor([&] { return done.called; }));
    settle();
    ASSERT_TRUE(done.success);
    auto lines = items->subFormLines();
    ASSERT_EQ(lines.size(), 5u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i]->dataDic().get("Action"), Value("create"));
        EXPECT_NE(lines[i]->dataDic().get("Id"), Value("other-" + std::to_string(i)));
        EXPECT_EQ(lines[i]->sameLineFieldsDic()->at("c-name")->value(), Value("货品" + std::to_string(i)));
        EXPECT_EQ(lines[i]->fatherFieldModel(), items);
    }
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_TRUE(lines[i]->isDeleted());
        EXPECT_EQ(lines[i]->dataDic().get("Id"), Value("line-" + std::to_string(i - 1)));
    }
    EXPECT_EQ(items->totalSubFormLines(), 2);
    EXPECT_EQ(items->value().count(), 2u);
    EXPECT_DOUBLE_EQ(items->height(), 60 + lines[0]->height() + lines[1]->height() + 20 + 20);
    EXPECT_TRUE(items->isModify());
    EXPECT_TRUE(processor->isModify());

    ASSERT_TRUE(save(processor, QXSaveMode::Save));
    Value sent = sentFormData().get("sub-items");
    ASSERT_EQ(sent.count(), 5u);
    EXPECT_EQ(sent.at(0).get("Action"), Value("create"));
    EXPECT_EQ(sent.at(1).get("ItemName"), Value("货品1"));
    std::set<std::string> deleted;
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(sent.at(i).get("Action"), Value("delete"));
        deleted.insert(sent.at(i).get("Id").stringValue());
    }
    EXPECT_EQ(deleted, (std::set<std::string> { "line-1", "line-2", "line-3" }));
}

// A later fill ends safely whatever happens while its lines are built: a fault reaches the completion
// with NO and leaves the form as it was; a processor that goes is told nothing and leaves nothing
// behind; an edit of the user is overwritten by the fill as if it came first; a second fill overtakes
// the first, whose lines are never shown, and both completions hear the second's outcome.
TEST_F(QXFormDataProcessorServerTest, LaterFillEndsSafelyWhileItsLinesAreBuilt)
{
    enum class Meanwhile { fails, processorGoes, userEdits, secondFill };
    for (Meanwhile kind : { Meanwhile::fails, Meanwhile::processorGoes, Meanwhile::userEdits, Meanwhile::secondFill }) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto& center = qx::NotificationCenter::defaultCenter();
        size_t observersBefore = center.observerCount();
        auto processor = load("tpl-controls", "inst-1001");
        auto oldLines = processor->fieldWithId("f-items")->subFormLines();
        std::vector<FormState> seen;
        auto token = center.addObserver("ReloadTableView", [&](const qx::Notification&) {
            if (processor)
                seen.push_back(stateOf(*processor));
        });
        std::atomic<int> builds { 0 };
        std::atomic<bool> release { false };
        auto hook = qx::HookRegistry::shared().addBefore("QXFormDataProcessor", "fillValueToFieldsWithData", [&](qx::HookRegistry::Invocation&) {
            // Only the first fill waits.
            if (builds++ > 0)
                return;
            while (!release)
                std::this_thread::yield();
            if (kind == Meanwhile::fails)
                throw std::runtime_error("a line the fill cannot build");
        });
        Completion first;
        processor->fillValueToFieldsWithData(filledCells("甲", itemLines("first-", 40)), false, Value(), first.block());
        ASSERT_TRUE(waitFor([&] { return builds.load() == 1; }));
        Completion second;
        if (kind == Meanwhile::processorGoes) {
            std::weak_ptr<QXFormDataProcessor> gone = processor;
            oldLines.clear();
            processor.reset();
            EXPECT_TRUE(gone.expired());
        } else if (kind == Meanwhile::userEdits) {
            processor->fieldWithId("f-title")->setValue("用户改的");
            processor->fieldWithId("f-items")->setValue(Value::array({ Value::dictionary({ { "ItemName", "椅子" } }) }));
        } else if (kind == Meanwhile::secondFill) {
            processor->fillValueToFieldsWithData(filledCells("乙", itemLines("second-", 2)), false, Value(), second.block());
            ASSERT_TRUE(waitFor([&] { return second.called; }));
            EXPECT_FALSE(first.called && !second.called);
        }
        release = true;
        qx::DispatchQueue::waitForWorkers();
        settle();
        QXRuleQueue::shared().waitUntilIdle(10);
        qx::RunLoop::main().runUntilIdle();
        qx::HookRegistry::shared().remove(hook);
        center.removeObserver(token);

        switch (kind) {
        case Meanwhile::fails:
            ASSERT_TRUE(first.called);
            EXPECT_FALSE(first.success);
            EXPECT_EQ(processor->formTitle(), Value("华南贸易季度拜访"));
            EXPECT_EQ(processor->fieldWithId("f-items")->subFormLines(), oldLines);
            EXPECT_FALSE(processor->fieldWithId("first-0c-name"));
            break;
        case Meanwhile::processorGoes:
            EXPECT_FALSE(first.called);
            break;
        case Meanwhile::userEdits:
            ASSERT_TRUE(first.called);
            EXPECT_TRUE(first.success);
            EXPECT_EQ(stateOf(*processor).title, Value("甲"));
            EXPECT_EQ(stateOf(*processor).lines, 40u);
            EXPECT_EQ(stateOf(*processor).records, 40u);
            break;
        case Meanwhile::secondFill:
            ASSERT_TRUE(first.called);
            EXPECT_TRUE(first.success);
            EXPECT_TRUE(second.success);
            EXPECT_EQ(stateOf(*processor).title, Value("乙"));
            EXPECT_EQ(stateOf(*processor).lines, 2u);
            EXPECT_FALSE(processor->fieldWithId("first-0c-name")) << "the overtaken fill's lines joined the form";
            for (auto& state : seen)
                EXPECT_NE(state.title, Value("甲")) << "the overtaken fill was shown";
            break;
        }
        EXPECT_EQ(qx::BackgroundBuild::unpublishedCount(), 0u);
        oldLines.clear();
        processor.reset();
        qx::RunLoop::main().runUntilIdle();
        EXPECT_EQ(center.observerCount(), observersBefore);
    }
}

TEST_F(QXFormDataProcessorServerTest, OptionListsAskTheServerByKindAndDropStaleAnswers)
{
    auto processor = load("tpl-options");
    struct Case {
        const char* fieldId;
        const char* action;
        size_t options;
    } cases[] = {
        { "o-user", "getPositionsByRoleId", 2 },
        { "o-user-id", "getPositionsByRoleId", 2 },
        { "o-warehouse", "getWareHouses", 2 },
        { "o-form", "getActiveFormTpls", 2 },
        { "o-report", "getReportActiveTemplates", 1 },
        { "o-role", "getRoles", 2 },
        { "o-position", "getPositionsByRoleId", 2 },
        { "o-position-id", "getPositionsByRoleId", 2 },
    };
    for (auto& c : cases) {
        server.clearRequests();
        bool done = false;
        field(processor, c.fieldId)->loadDataSourceWithQueryKey(Value(), [&](const QXOutcome&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; })) << c.fieldId;
        EXPECT_EQ(field(processor, c.fieldId)->realDataSource().count(), c.options) << c.fieldId;
        EXPECT_EQ(server.requests().back().action, c.action) << c.fieldId;
    }
    EXPECT_EQ(field(processor, "o-warehouse")->realDataSource().at(0).get("text"), Value("深圳一号仓"));
    // Users of a role with their ids are asked for as users, with ids, and named with them.
    auto usersWithIds = field(processor, "o-user-id");
    server.clearRequests();
    bool usersLoaded = false;
    usersWithIds->loadDataSourceWithQueryKey(Value(), [&](const QXOutcome&) { usersLoaded = true; });
    ASSERT_TRUE(waitFor([&] { return usersLoaded; }));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].field("withId"), "true");
    EXPECT_EQ(server.requests()[0].field("type"), "user");
    EXPECT_EQ(usersWithIds->realDataSource().at(1).get("text"), Value("李娜{u-002}"));

    // Warehouses alone tell the user of an empty list and of the server's refusal; a refused list of
    // another kind keeps its options without a word. Either way the caller hears the refusal, never a
    // success, and a dropped connection as a transport failure.
    auto warehouse = field(processor, "o-warehouse");
    auto loadAnswered = [&](const std::shared_ptr<QXFormFieldCellModel>& model, const char* action, const char* dto) {
        server.setCannedAnswer({ action, 1, 200, "application/json; charset=utf-8", std::string("{\"dto\":") + dto + "}", {} });
        std::optional<QXOutcome> answer;
        model->loadDataSourceWithQueryKey(Value(), [&](const QXOutcome& outcome) { answer = outcome; });
        EXPECT_TRUE(waitFor([&] { return answer.has_value(); })) << action;
        server.clearCannedAnswers();
        return answer.value_or(QXOutcome::failed());
    };
    shown.alerts.clear();
    auto refused = loadAnswered(warehouse, "getWareHouses", "{\"success\":false,\"message\":\"仓库服务暂停\"}");
    EXPECT_EQ(refused.kind(), QXOutcome::Kind::Refused);
    EXPECT_EQ(refused.message(), Value("仓库服务暂停"));
    EXPECT_EQ(warehouse->realDataSource().count(), 2u);
    EXPECT_TRUE(loadAnswered(warehouse, "getWareHouses", "{\"success\":true,\"message\":\"\",\"data\":[]}").success());
    EXPECT_TRUE(warehouse->realDataSource().isNoneOrNull());
    EXPECT_EQ(shown.alerts, (std::vector<std::string> { "仓库服务暂停", "还没有仓库，请到仓库管理中添加" }));
    shown.alerts.clear();
    EXPECT_EQ(loadAnswered(field(processor, "o-role"), "getRoles", "{\"success\":false,\"message\":\"角色服务暂停\"}").kind(),
        QXOutcome::Kind::Refused);
    EXPECT_EQ(field(processor, "o-role")->realDataSource().count(), 2u);
    EXPECT_TRUE(shown.alerts.empty());
    server.setFault(devserver::FaultKind::DropConnection, { "getRoles", -1 });
    std::optional<QXOutcome> dropped;
    field(processor, "o-role")->loadDataSourceWithQueryKey(Value(), [&](const QXOutcome& outcome) { dropped = outcome; });
    ASSERT_TRUE(waitFor([&] { return dropped.has_value(); }));
    server.clearFaults();
    EXPECT_TRUE(dropped->transportFailure());
    EXPECT_EQ(field(processor, "o-role")->realDataSource().count(), 2u);

    // Dependent kinds send nothing until their controlling field has a value with an id.
    server.clearRequests();
    bool done = false;
    field(processor, "o-graph")->loadDataSourceWithQueryKey(Value(), [&](const QXOutcome& outcome) { done = outcome.success(); });
    EXPECT_TRUE(done);
    EXPECT_TRUE(server.requests().empty());
    field(processor, "o-report")->setValue("销售业绩统计{rpt-sales}");
    done = false;
    field(processor, "o-graph")->loadDataSourceWithQueryKey(Value(), [&](const QXOutcome&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(server.requests().back().field("reportTplId"), "rpt-sales");
    EXPECT_EQ(field(processor, "o-graph")->realDataSource().count(), 2u);

    // The other dependent kinds take the id out of their controller's value the same way.
    field(processor, "o-form")->setValue("全部控件演示{tpl-controls}");
    struct Dependent {
        const char* fieldId;
        const char* action;
        const char* idField;
        const char* id;
        size_t options;
    } dependents[] = {
        { "o-entity-field", "getListEntityField", "entityId", "tpl-controls", 2 },
        { "o-sub-entity", "getListSubEntityForm", "entityId", "tpl-controls", 1 },
        { "o-report-row", "getListReportData", "reportTplId", "rpt-sales", 2 },
    };
    for (auto& c : dependents) {
        server.clearRequests();
        done = false;
        field(processor, c.fieldId)->loadDataSourceWithQueryKey(Value(), [&](const QXOutcome&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; })) << c.fieldId;
        ASSERT_EQ(server.requests().size(), 1u) << c.fieldId;
        EXPECT_EQ(server.requests()[0].action, c.action);
        EXPECT_EQ(server.requests()[0].field(c.idField), c.id) << c.fieldId;
        EXPECT_EQ(server.requests()[0].field("withId"), "true") << c.fieldId;
        EXPECT_EQ(server.requests()[0].hasField("range"), std::string(c.action) == "getListEntityField") << c.fieldId;
        EXPECT_EQ(field(processor, c.fieldId)->realDataSource().count(), c.options) << c.fieldId;
    }

    // Dictionary items and users of a role, from the other demonstration form; rows without a name
    // are left out.
    auto customers = load("tpl-controls");
    server.clearRequests();
    for (const char* id : { "f-level", "f-owner" }) {
        done = false;
        field(customers, id)->loadDataSourceWithQueryKey(Value(), [&](const QXOutcome&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; })) << id;
        EXPECT_EQ(field(customers, id)->realDataSource().count(), 2u) << id;
    }
    auto asked = server.requests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].action, "getDictionaryDatas");
    EXPECT_EQ(asked[0].field("typeId"), "customer-level");
    EXPECT_EQ(asked[1].field("roleId"), "role-sales");
    EXPECT_EQ(asked[1].field("withId"), "false");
    EXPECT_EQ(asked[1].field("type"), "user");
    EXPECT_EQ(field(customers, "f-owner")->realDataSource().at(1).get("text"), Value("李娜"));

    // Two searches in flight: the earlier answer, arriving last, must not replace the newer one.
    auto customer = field(customers, "f-customer");
    field(customers, "f-level")->setValue("重要客户");
    customer->setDataSourceControllersArray(Value::array({ "f-level" }));
    server.setFault(devserver::FaultKind::Delay, { "getListDataSource", 1, std::chrono::milliseconds(500) });
    int answers = 0;
    customer->loadDataSourceWithQueryKey(Value(""), [&](const QXOutcome&) { ++answers; });
    customer->loadDataSourceWithQueryKey(Value("东方"), [&](const QXOutcome&) { ++answers; });
    ASSERT_TRUE(waitFor([&] { return answers == 2; }));
    ASSERT_EQ(customer->realDataSource().count(), 1u);
    EXPECT_EQ(customer->realDataSource().at(0).get("text"), Value("东方科技"));
    // The two requests travel on separate connections, so the log may hold them in either order.
    auto searches = server.requestsForAction("getListDataSource");
    ASSERT_EQ(searches.size(), 2u);
    std::set<std::string> queries;
    for (auto& search : searches) {
        EXPECT_EQ(search.field("conditionValue"), "重要客户");
        queries.insert(search.field("query"));
    }
    EXPECT_EQ(queries, (std::set<std::string> { "", "东方" }));

    // Every controller has its place in the condition, also one without a value.
    server.clearRequests();
    customer->setDataSourceControllersArray(Value::array({ "f-level", "f-remark" }));
    done = false;
    customer->loadDataSourceWithQueryKey(Value(), [&](const QXOutcome&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    auto request = server.requestsForAction("getListDataSource").back();
    EXPECT_EQ(request.field("conditionValue"), "重要客户;");
    EXPECT_TRUE(request.hasField("query"));
    EXPECT_EQ(request.field("query"), "");
}

TEST_F(QXFormDataProcessorServerTest, ProductDefinitionsFromTheServerAreProductRecords)
{
    installFormModelRecordFactories();
    QXDataService::getProductsInfo();
    ASSERT_TRUE(waitFor([&] { return !session->productsArray().empty(); }));
    for (auto& record : session->productsArray())
        EXPECT_TRUE(std::dynamic_pointer_cast<QXProductDetailModel>(record));
}
