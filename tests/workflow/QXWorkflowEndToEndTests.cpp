/*
 * Drives one leave request through its whole life against the test server and checks what each
 * participant sees along the way. The instance id returned by the submission ties the steps
 * together: after each change of user, the test looks that id up in the to-do list of whoever is
 * logged on and opens the workflow from the row found. Requests finish asynchronously, so every
 * result is waited for before it is read. The order of logons, clock settings and actions matters,
 * because the history is finally compared with exact actors and times.
 */
#include "WorkflowTestSupport.h"

#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "workflow/QXOrganisationTree.h"
#include "workflow/QXPositionModel.h"
#include "workflow/QXWFRunHistoryEntry.h"

using qx::Value;
using namespace workflowdemo;

class QXWorkflowEndToEndTest : public WorkflowServerTest {
protected:
    // The first page's to-do rows of the logged-on user, as the home tab reads them.
    std::vector<std::shared_ptr<QXWFListCellModel>> todoList()
    {
        std::vector<std::shared_ptr<QXWFListCellModel>> rows;
        bool done = false;
        // The callback fills locals captured by reference, so the wait below has to come before
        // the return.
        QXInternetConnecter::requestWithBaseUrl(
            dataEndpoint(), Value::dictionary({ { "action", "getDetailToDoList" }, { "start", 0 }, { "limit", 15 } }),
            [&](const QXEnvelopeAnswer& answer, const QXOutcome&) {
                for (auto& row : answer.envelope->data().items())
                    rows.push_back(QXBaseModel::modelWithDicData<QXWFListCellModel>(row));
                done = true;
            });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return rows;
    }

    // Sends a fresh request on each call, so the answer depends on who is logged on at that
    // moment. A null result means the id is not among the first 15 rows; the test uses it to check
    // that a request has left a list.
    std::shared_ptr<QXWFListCellModel> todo(const std::string& id)
    {
        for (auto& row : todoList()) {
            if (row->Id().stringValue() == id)
                return row;
        }
        return nullptr;
    }

    // The position of the tree whose employee has that name.
    static std::string positionHeldBy(const QXOrganisationTree::Positions& items, const std::string& name)
    {
        for (auto& item : items) {
            // A unit is never a match, even if its name fits, but its subitems are still searched.
            if (!item->isUnit() && item->userName().stringValue() == name)
                return item->Id().stringValue();
            // Depth first: an empty string from a branch means no match there, and the loop goes
            // on with the next sibling.
            if (auto found = positionHeldBy(item->subItems(), name); !found.empty())
                return found;
        }
        return {};
    }
};

// Liu Yang asks for leave; Zhang Wei finds it among his to-do rows and approves it with a memo,
// choosing Zhao Min from the positions tree; Zhao Min rejects it. The history lists the three steps.
TEST_F(QXWorkflowEndToEndTest, SubmitApproveWithNextActorRejectAndReadTheHistory)
{
    server.setServerTime("2026/12/07 09:00:00");
    logOnAs("liuyang");
    // No to-do row exists yet, hence the null; later steps pass the row they found.
    auto request = openInstance(leaveTpl, nullptr);
    setField(*request, "Title", "年假申请（2天）");
    setField(*request, "Days", "2");
    ASSERT_TRUE(request->checkDataPrepared());
    Completion submitted;
    request->saveWFWithStatus(QXWFDataProcessor::SaveMode::Submit, false, true, submitted.block());
    ASSERT_TRUE(run(submitted));
    ASSERT_TRUE(submitted.success) << submitted.message.description();
    std::string id = request->wfInstanceId().stringValue();
    ASSERT_FALSE(id.empty());

    server.setServerTime("2026/12/08 10:30:00");
    logOnAs("zhangwei");
    auto row = todo(id);
    ASSERT_TRUE(row) << "the request waits in the manager's to-do list";
    EXPECT_EQ(row->creatorName(), Value("刘洋"));
    EXPECT_TRUE(row->isTask().boolValue());
    // This flag goes with the next actor that the approval below hands over.
    EXPECT_TRUE(row->forceChooseNextNodeActors().boolValue());
    auto approval = openInstance(leaveTpl, row);
    EXPECT_EQ(approval->mainFormDataInstance()->objFormData()->formTitle(), Value("年假申请（2天）"));

    QXOrganisationTree::Positions tree;
    bool treeLoaded = false;
    QXOrganisationTree::getAllPositions([&](const Value& data, const QXOutcome& outcome) {
        tree = QXOrganisationTree::packagePositionsData(data, 0, true);
        treeLoaded = outcome.success();
    });
    ASSERT_TRUE(waitFor([&] { return treeLoaded; }));
    std::string zhaoMin = positionHeldBy(tree, "赵敏");
    ASSERT_EQ(zhaoMin, hrPosition);
    // The chosen actor travels as JSON text, an array with one entry, wrapped in a Value.
    std::string actors = Value::array({ Value::dictionary({ { "CompositeId", zhaoMin }, { "ActorType", 6 } }) }).toJSON();
    Completion approved;
    // The "1" passed here returns as action result 1 in the second history step, just as the
    // rejection's "2" does in the third.
    approval->updateWFStatusWithActionResult("1", "同意，请人事备案", Value(actors), approved.block());
    ASSERT_TRUE(run(approved));
    ASSERT_TRUE(approved.success) << approved.message.description();
    EXPECT_FALSE(todo(id)) << "it has left the manager's list";

    server.setServerTime("2026/12/09 14:00:00");
    logOnAs("zhaomin");
    auto hrRow = todo(id);
    ASSERT_TRUE(hrRow);
    EXPECT_EQ(hrRow->preNodeName(), Value("部门经理审批{经理}"));
    EXPECT_EQ(hrRow->currentActors(), Value("赵敏"));
    auto review = openInstance(leaveTpl, hrRow);
    Completion rejected;
    review->updateWFStatusWithActionResult("2", "请补充请假事由", Value(), rejected.block());
    ASSERT_TRUE(run(rejected));
    ASSERT_TRUE(rejected.success) << rejected.message.description();

    Completion history;
    review->getWFRunResultWithFinishedBlock(history.block());
    ASSERT_TRUE(run(history));
    // Fatal on a mismatch, so the loop below cannot index past the end of the history.
    ASSERT_EQ(review->wfRunHistory().count(), 3u);
    struct Step {
        const char* node;
        const char* actor;
        const char* memo;
        int64_t result;
        const char* time;
    } steps[] = {
        { "开始", "刘洋", "", 101, "星期一\n2026-12-07\n09:00:00" },
        { "部门经理审批", "张伟", "同意，请人事备案", 1, "星期二\n2026-12-08\n10:30:00" },
        { "人事备案", "赵敏", "请补充请假事由", 2, "星期三\n2026-12-09\n14:00:00" },
    };
    for (size_t i = 0; i < 3; ++i) {
        QXWFRunHistoryEntry entry(review->wfRunHistory().at(i));
        EXPECT_EQ(entry.nodeName(), steps[i].node);
        EXPECT_EQ(entry.actorName(), steps[i].actor);
        EXPECT_EQ(entry.actionMemo(), steps[i].memo);
        EXPECT_EQ(entry.actionResult(), steps[i].result);
        EXPECT_EQ(entry.timeLabelText(), steps[i].time);
    }

    // Rejected, it goes back to the manager who sent it on, and its creator hears of it.
    EXPECT_FALSE(todo(id));
    // The check just above still ran as Zhao Min; only after this logon does the lookup read the
    // manager's list.
    logOnAs("zhangwei");
    auto back = todo(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->currentNodeId(), Value("leave-manager"));
    EXPECT_NE(back->details().find("<T>执行者:</T> 张伟"), std::string::npos) << back->details();
}
