/*
 * Checks how workflow records turn server dictionaries into codes, display texts, trees and row
 * heights, with no server involved. Records are built from a qx::Value, through modelWithDicData,
 * the organisation tree's package functions or a history entry's constructor, and then asked for
 * what a row would show. Tables of cases put missing, null and unknown values beside ordinary
 * ones, so a wrong fallback shows up next to the right reading. Expected heights are measured
 * afresh at a width derived from the main screen, which is process-wide state: a test that resizes
 * it has to put it back.
 */
#include "form/model/QXFormDataProcessor.h"
#include "foundation/QXCommonUtil.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/StyleBook.h"
#include "platform/ui/Screen.h"
#include "workflow/QXOrganisationTree.h"
#include "workflow/QXPositionModel.h"
#include "workflow/QXRoleModel.h"
#include "workflow/QXTreeRowView.h"
#include "workflow/QXWFActionViewController.h"
#include "workflow/QXWFDataInstanceModel.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/QXWFRunHistoryEntry.h"
#include "workflow/QXWFTplModel.h"
#include "workflow/WFDataObjectType.h"
#include "workflow/WorkflowActionCode.h"
#include "workflow/WorkflowStatus.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using qx::Value;

namespace {

// The height limit is the largest double, so the text wraps at the width and is not cut off in
// height. Expected row heights are built from this result plus fixed margins, which keeps the
// tests independent of the font's real metrics.
double measured(const Value& text, double width, double fontSize)
{
    return QXCommonUtil::countSizeWithText(text, qx::Size(width, std::numeric_limits<double>::max()), qx::Font::systemFontOfSize(fontSize)).height;
}

}

// The texts cover 1 to 5, and the values just outside, 0 and 6, must give an empty text instead of
// reading past the table's ends. The text "5" counts as the number 5.
TEST(WorkflowCodes, StatusTextsAndTheirGuard)
{
    struct Case {
        Value status;
        const char* text;
    } cases[] = {
        { 1, "完成" }, { 2, "挂起" }, { 3, "终止" }, { 4, "创建" }, { 5, "运行" },
        { 0, "" }, { 6, "" }, { -1, "" }, { Value::null(), "" }, { Value(), "" }, { "5", "运行" },
    };
    for (auto& c : cases)
        EXPECT_EQ(workflowStatusText(c.status), c.text) << c.status.description();
}

TEST(WorkflowCodes, StatusIsReadFromNumbersAndDecimalTexts)
{
    struct Case {
        Value status;
        std::optional<WorkflowStatus> read;
    } cases[] = {
        { 1, WorkflowStatus::Completed }, { 2, WorkflowStatus::Suspended }, { 3, WorkflowStatus::Terminated },
        { 4, WorkflowStatus::Created }, { 5, WorkflowStatus::Running }, { "3", WorkflowStatus::Terminated },
        { 4.0, WorkflowStatus::Created },
        // Unknown numbers, and records without a status, have none: they are not a neighbour's.
        { 0, std::nullopt }, { 6, std::nullopt }, { -1, std::nullopt }, { "x", std::nullopt },
        { Value::null(), std::nullopt }, { Value(), std::nullopt }, { Value::array(), std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ(workflowStatusFromValue(c.status), c.read) << c.status.description();

    // The record's own accessor has to agree with the free function: the text "1" reads as
    // Completed, while 9 reads as no status at all.
    auto item = QXBaseModel::modelWithDicData<QXWFListCellModel>(Value::fromJSON(R"({"status": "1"})"));
    EXPECT_EQ(item->workflowStatus(), WorkflowStatus::Completed) << "the list item reads its record's status";
    item = QXBaseModel::modelWithDicData<QXWFListCellModel>(Value::fromJSON(R"({"status": 9})"));
    EXPECT_FALSE(item->workflowStatus());
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The status line must come first, with nothing after its label and no R tag around the gap.
    EXPECT_EQ(item->details().rfind("<T>状态:</T> \n", 0), 0u) << "an unknown status shows empty and plain";
}

TEST(WorkflowCodes, ActionCodesAreTheirDecimalTexts)
{
    struct Case {
        WorkflowActionCode code;
        const char* text;
    } cases[] = {
        { WorkflowActionCode::SplitApproval, "0" }, { WorkflowActionCode::Approve, "1" }, { WorkflowActionCode::Reject, "2" },
        { WorkflowActionCode::Veto, "3" }, { WorkflowActionCode::Recall, "4" }, { WorkflowActionCode::Resume, "10" },
        { WorkflowActionCode::Suspend, "11" }, { WorkflowActionCode::Terminate, "12" }, { WorkflowActionCode::Save, "100" },
        { WorkflowActionCode::Submit, "101" },
    };
    // Both directions are checked from one table, so a code whose text reads back as a different
    // code fails here.
    for (auto& c : cases) {
        EXPECT_EQ(workflowActionCodeText(c.code), c.text);
        EXPECT_EQ(workflowActionCodeFromText(c.text), c.code);
    }
    // Reading is strict: 5 lies in the gap between 4 and 10, a trailing letter or a leading space
    // is not skipped, and the twenty-digit text exceeds 64 bits and must not wrap round to a valid
    // code.
    for (const char* text : { "", "5", "1a", " 1", "-1", "99999999999999999999" })
        EXPECT_FALSE(workflowActionCodeFromText(text).has_value()) << text;
}

TEST(WorkflowCodes, TheActionSheetReadsItsCodeOnceFromTheCallersText)
{
    struct Case {
        const char* text;
        std::optional<WorkflowActionCode> code;
    } cases[] = {
        { "0", WorkflowActionCode::SplitApproval }, { "12", WorkflowActionCode::Terminate }, { "101", WorkflowActionCode::Submit },
        // A text that names no code gives a sheet without a card.
        { "5", std::nullopt }, { "", std::nullopt }, { "1a", std::nullopt },
    };
    // One sheet serves the whole table, so each text must replace what the previous one left.
    // After "101" the text "5" has to clear the code, not leave Submit standing, while actionType
    // still returns "5" as it was given.
    auto sheet = std::make_shared<QXWFActionViewController>();
    for (auto& c : cases) {
        sheet->setActionType(c.text);
        EXPECT_EQ(sheet->actionCode(), c.code) << c.text;
        EXPECT_EQ(sheet->actionType(), c.text);
    }
    // The overload taking a code works the other way round: Veto is stored and its decimal text
    // "3" is derived from it.
    sheet->setActionType(WorkflowActionCode::Veto);
    EXPECT_EQ(sheet->actionType(), "3") << "a screen's code keeps its decimal text";
    EXPECT_EQ(sheet->actionCode(), WorkflowActionCode::Veto);
}

TEST(WorkflowCodes, HistoryStepsReadTheirActionCode)
{
    struct Case {
        Value result;
        std::optional<WorkflowActionCode> code;
    } cases[] = {
        { 1, WorkflowActionCode::Approve }, { "2", WorkflowActionCode::Reject }, { 12, WorkflowActionCode::Terminate },
        { 101, WorkflowActionCode::Submit },
        // A result the table does not know shows without a look rather than as another action.
        { 5, std::nullopt }, { -1, std::nullopt }, { Value::null(), std::nullopt }, { Value(), std::nullopt },
    };
    // ActionResult arrives as a number or as text, and both must reach the same code: 1 gives
    // Approve and "2" gives Reject. Null and a missing value give no code.
    for (auto& c : cases)
        EXPECT_EQ(QXWFRunHistoryEntry(Value::dictionary({ { "ActionResult", c.result } })).actionCode(), c.code) << c.result.description();
}

// The main screen is shared by the whole process, and a test of this fixture resizes it. Resetting
// it after each test keeps that size from leaking into other tests that derive their widths from
// the screen.
class QXWFListCellModelTest : public ::testing::Test {
protected:
    void TearDown() override { qx::Screen::mainScreen().reset(); }

    static std::shared_ptr<QXWFListCellModel> item(Value dic) { return QXBaseModel::modelWithDicData<QXWFListCellModel>(dic); }
};

// Statuses 1 and 3 show plain, while 2, 4 and 5 are wrapped in the R style. The progress and actor
// lines are dropped when their value is missing, empty or null, but the creator and time lines
// stay even when empty. Slashes in the time become dashes, and a text such as "x" passes through
// as it is.
TEST_F(QXWFListCellModelTest, DetailTextPerStatusAndPresentFields)
{
    struct Case {
        Value dic;
        const char* details;
    } cases[] = {
        { Value::dictionary({ { "status", 1 }, { "creatorName", "赵敏" }, { "createTime", "2015/03/08 10:00" } }),
            "<T>状态:</T> 完成\n<T>创建者:</T> 赵敏\n<T>创建时间:</T> 2015-03-08 10:00" },
        { Value::dictionary({ { "status", 3 }, { "creatorName", "赵敏" }, { "CreateTime", "2015/03/08" } }),
            "<T>状态:</T> 终止\n<T>创建者:</T> 赵敏\n<T>创建时间:</T> 2015-03-08" },
        { Value::dictionary({ { "status", 2 }, { "currentNodeName", "经理审批" }, { "currentActors", "李娜" }, { "creatorName", "刘洋" }, { "createTime", "2026/12/01" } }),
            "<T>状态:</T> <R>挂起</R>\n<T>进度:</T> 经理审批\n<T>执行者:</T> 李娜\n<T>创建者:</T> 刘洋\n<T>创建时间:</T> 2026-12-01" },
        { Value::dictionary({ { "status", 4 }, { "currentNodeName", "" }, { "currentActors", Value::null() }, { "creatorName", "刘洋" }, { "createTime", "x" } }),
            "<T>状态:</T> <R>创建</R>\n<T>创建者:</T> 刘洋\n<T>创建时间:</T> x" },
        { Value::dictionary({ { "status", 5 }, { "currentNodeName", "开始" }, { "creatorName", "刘洋" }, { "createTime", "" } }),
            "<T>状态:</T> <R>运行</R>\n<T>进度:</T> 开始\n<T>创建者:</T> 刘洋\n<T>创建时间:</T> " },
        // An unknown status, and a missing creator and time, give empty texts rather than "(null)".
        { Value::dictionary({ { "status", 9 }, { "creatorName", Value::null() } }),
            "<T>状态:</T> \n<T>创建者:</T> \n<T>创建时间:</T> " },
        // The server's texts are escaped: a node named "<R>" is text, not a style.
        { Value::dictionary({ { "status", 1 }, { "currentNodeName", "<R>复核</R>" }, { "currentActors", "A&B" }, { "creatorName", "<T>" }, { "createTime", "<b>" } }),
            "<T>状态:</T> 完成\n<T>进度:</T> &lt;R&gt;复核&lt;/R&gt;\n<T>执行者:</T> A&amp;B\n<T>创建者:</T> &lt;T&gt;\n<T>创建时间:</T> &lt;b&gt;" },
    };
    for (auto& c : cases)
        EXPECT_EQ(item(c.dic)->details(), c.details) << c.dic.toJSON();
    // What the row shows reads the escaped texts back as they were written.
    qx::StyleBook style;
    style.setColor("T", qx::Color::grayColor());
    style.setColor("R", qx::Color::redColor());
    // Takes the last entry of the table, the one with the escaped node name, so a case appended
    // after it would break this check. The T tags vanish as style, while the escaped R tags come
    // back as visible characters.
    EXPECT_NE(style.attributedStringFromMarkup(item(cases[std::size(cases) - 1].dic)->details()).string().find("进度: <R>复核</R>"), std::string::npos);
}

TEST_F(QXWFListCellModelTest, NullTitleIsEmptyAndHeightsFollowTheScreenWidth)
{
    auto model = item(Value::dictionary({ { "title", Value::null() }, { "status", 1 } }));
    EXPECT_EQ(model->title(), Value(""));
    EXPECT_FALSE(model->isReaded());
    EXPECT_EQ(model->todoListHeight(), 83);
    // A record this short would need little room, so the lower bound of 60 is what is being
    // checked here.
    EXPECT_GE(model->cellHeight().height, 60);

    std::string longTitle;
    for (int i = 0; i < 12; ++i)
        longTitle += "二〇二六年十二月出差";
    // The size is set before the record is built, so the width is in place whenever the record
    // measures itself. The title repeats ten characters twelve times, which makes 120 characters
    // and forces several lines.
    qx::Screen::mainScreen().setSize({ 375, 667 });
    auto wide = item(Value::dictionary({ { "title", longTitle }, { "status", 5 }, { "currentNodeName", "部门经理审批" },
        { "creatorName", "刘洋" }, { "createTime", "2026/12/01" } }));
    // The title and details get the screen width less 115, here 260 points.
    double width = 375 - 115;
    EXPECT_EQ(wide->cellHeight().titleHeight, measured(Value(longTitle), width, 14) + 6);
    // The details are measured as the reader sees them, without tags and with the date already in
    // dashes. Measuring the marked-up text could wrap differently and give another height.
    EXPECT_EQ(wide->cellHeight().detailsHeight,
        measured(Value("状态: 运行\n进度: 部门经理审批\n创建者: 刘洋\n创建时间: 2026-12-01"), width, 12) + 6);
    EXPECT_EQ(wide->cellHeight().height, wide->cellHeight().titleHeight + wide->cellHeight().detailsHeight + 10);
    // Confirms that the sum above is larger than the minimum of 60, so the equality was tested on
    // real text heights and not on the minimum.
    EXPECT_GT(wide->cellHeight().height, 60);
}

TEST(QXWFDataInstanceModel, ObjectKindIsReadFromItsCode)
{
    struct Case {
        Value objType;
        std::optional<WFDataObjectType> kind;
    } cases[] = {
        { 1, WFDataObjectType::Form }, { "2", WFDataObjectType::Document }, { 3.0, WFDataObjectType::Report },
        // A kind this client does not know is none of the three, not a neighbour's.
        { 0, std::nullopt }, { 4, std::nullopt }, { -1, std::nullopt }, { static_cast<int64_t>(1) << 32 | 1, std::nullopt },
        { "x", std::nullopt }, { Value::null(), std::nullopt }, { Value(), std::nullopt }, { true, std::nullopt },
    };
    // The large value is 4294967297, which cut down to 32 bits would become 1 and pass for a form.
    // A boolean true is likewise not taken as 1. Since mustBeNew is true in each record,
    // isMainForm depends here on the kind alone, and an empty optional compares unequal to Form.
    for (auto& c : cases) {
        EXPECT_EQ(wfDataObjectTypeFromValue(c.objType), c.kind) << c.objType.description();
        auto model = QXBaseModel::modelWithDicData<QXWFDataInstanceModel>(Value::dictionary({ { "objType", c.objType }, { "mustBeNew", true } }));
        EXPECT_EQ(model->dataObjectType(), c.kind) << c.objType.description();
        EXPECT_EQ(model->isMainForm(), c.kind == WFDataObjectType::Form) << "only a new form is the main form: " << c.objType.description();
    }
}

// SU outranks the single rights: R and U are sent as false and still read as true.
TEST(QXWFDataInstanceModel, SuperUserRightAndChangedState)
{
    auto model = QXBaseModel::modelWithDicData<QXWFDataInstanceModel>(
        Value::dictionary({ { "Id", "d1" }, { "SU", true }, { "R", false }, { "U", false }, { "objType", 1 }, { "mustBeNew", true } }));
    EXPECT_TRUE(model->R().boolValue());
    EXPECT_TRUE(model->U().boolValue());
    EXPECT_TRUE(model->isMainForm());
    EXPECT_FALSE(model->isModify());

    // The stored flag is set to true before a form is linked, so the two sources disagree and the
    // checks below can tell which one answers.
    model->setIsModify(true);
    {
        // This variable is what keeps the form alive. The model must not own it: if it did, the
        // form's false would still answer after the block ends, and the last check would fail. The
        // form's changes also must not overwrite the stored flag, which is still true afterwards.
        auto form = QXFormDataProcessor::create();
        model->setObjData(form);
        EXPECT_FALSE(model->isModify()) << "a linked form answers for itself";
        form->setIsModify(true);
        EXPECT_TRUE(model->isModify());
        form->setIsModify(false);
        EXPECT_FALSE(model->isModify());
    }
    EXPECT_TRUE(model->isModify()) << "once the form view is gone the stored flag answers";

    for (auto& [id, hasRecord] : std::vector<std::pair<Value, bool>> { { Value(), false }, { Value::null(), false }, { "", false },
             { "00000000-0000-0000-0000-000000000000", false }, { "f00d", true } }) {
        auto object = QXBaseModel::modelWithDicData<QXWFDataInstanceModel>(Value::dictionary({ { "ObjDataInstanceId", id } }));
        EXPECT_EQ(object->hasRecord(), hasRecord) << id.description();
    }
}

TEST(QXWFTplModel, KeepsDataObjectsAndNodesAsSent)
{
    Value objects = Value::array({ Value::dictionary({ { "Id", "t1" }, { "ObjName", "请假单" } }) });
    auto model = QXBaseModel::modelWithDicData<QXWFTplModel>(Value::dictionary({ { "wFDataObjects", objects }, { "name", "请假" },
        { "WFNodes", Value::array() }, { "unknown", 1 } }));
    // Identity is asked for, not equality: the model hands back the very array that was sent,
    // stored under WFDataObjects although the key began with a small letter.
    EXPECT_TRUE(model->WFDataObjects().isSameObject(objects)) << "the key's first letter may be either case";
    EXPECT_EQ(model->name(), Value("请假"));
}

// Organisation trees.

namespace {

// Stands in for a tree row, with the record it shows set by hand and the expand marks it receives
// kept in order. A test can thus see both whether a record reached the row and how often.
class RecordingRow : public QXTreeRowView {
public:
    const QXBaseModel* boundModel() const override { return model; }
    void refreshExpandMark(bool isExpand) override { marks.push_back(isExpand); }

    // Not owned: the tree that holds the record has to outlive the row's use of it.
    const QXBaseModel* model { nullptr };
    std::vector<bool> marks;
};

// Parses a new answer on each call, so the page's tree and the action sheet's tree are built from
// separate data. It mixes a full role, null children, no children key and a capitalised Name key.
Value rolesAnswer()
{
    return Value::fromJSON(R"([
        {"Id": "r1", "name": "部门经理", "children": [
            {"Id": "p1", "name": "销售部-经理", "userName": "张伟"},
            {"Id": "p2", "name": "财务部-经理", "userName": null}]},
        {"Id": "r2", "name": "出纳", "children": null},
        {"Id": "r3", "Name": "空角色"}
    ])");
}

}

TEST(QXOrganisationTree, RolesTreeTextsAndWidths)
{
    auto roles = QXOrganisationTree::packageRolesData(rolesAnswer());
    ASSERT_EQ(roles.size(), 3u);
    EXPECT_FALSE(roles[0]->isRole());
    EXPECT_EQ(roles[0]->details(), "该角色下共 <R>2</R> 个岗位");
    EXPECT_TRUE(roles[0]->children().isNone()) << "raw children go once built";
    ASSERT_EQ(roles[0]->subItems().size(), 2u);
    EXPECT_TRUE(roles[0]->subItems()[0]->isRole());
    EXPECT_EQ(roles[0]->subItems()[0]->level(), 1);
    EXPECT_EQ(roles[0]->subItems()[0]->details(), "员工: 张伟");
    EXPECT_EQ(roles[0]->subItems()[1]->details(), "员工: <R>未指定</R>");
    EXPECT_EQ(roles[1]->details(), "该角色下共 <R>0</R> 个岗位");
    EXPECT_EQ(roles[2]->name(), Value("空角色"));

    // Widths start from the screen less 60. A level below the top costs 20, an expand mark another
    // 20, and the action sheet 35 more. On a screen 375 wide, roles[0] would measure at 295 and
    // sheet[0] at 260.
    double W = qx::Screen::mainScreen().size().width;
    // The page measures at W - 60 less the expand mark; the action sheet 35 narrower again.
    auto sheet = QXOrganisationTree::packageRolesData(rolesAnswer(), true);
    struct Case {
        std::shared_ptr<QXRoleModel> record;
        double width;
    } cases[] = {
        { roles[0], W - 60 - 20 },
        { roles[1], W - 60 },
        { roles[0]->subItems()[0], W - 80 },
        { sheet[0], W - 60 - 35 - 20 },
        { sheet[1], W - 60 - 35 },
        { sheet[0]->subItems()[0], W - 80 - 35 },
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.record->cellHeight().titleHeight, measured(c.record->name(), c.width, 14) + 5) << c.record->Id().description();
        EXPECT_EQ(c.record->cellHeight().detailsHeight, measured(Value(c.record->details()), c.width, 12) + 5);
        EXPECT_EQ(c.record->cellHeight().height, c.record->cellHeight().titleHeight + c.record->cellHeight().detailsHeight + 10);
    }
    EXPECT_TRUE(sheet[0]->isFromWorkFlow());
    EXPECT_TRUE(sheet[0]->subItems()[1]->isFromWorkFlow());
}

// The first unit lists its children before its positions, yet the built order must be p1, p2, ou2.
// Its count of 3 covers direct entries alone, so p3 inside ou2 is left out. Records without isOU,
// such as ou1, count as units. Levels start at the given 0, which puts p3 at 2.
TEST(QXOrganisationTree, PositionsTreeListsPositionsBeforeSubUnits)
{
    Value answer = Value::fromJSON(R"([
        {"Id": "ou1", "text": "总部", "children": [
            {"Id": "ou2", "text": "销售部", "positions": [{"Id": "p3", "text": "销售员", "isOU": false}]}],
         "positions": [
            {"Id": "p1", "text": "总经理", "isOU": false, "userName": "王强", "rankName": "总监"},
            {"Id": "p2", "text": "助理", "isOU": false, "rankName": "专员"}]},
        {"Id": "p9", "text": "顾问", "isOU": false, "positions": [{"Id": "p10", "text": "见习", "isOU": false}]},
        {"Id": "ou9", "text": "空部门", "isOU": true}
    ])");
    auto tree = QXOrganisationTree::packagePositionsData(answer, 0, true);
    ASSERT_EQ(tree.size(), 3u);
    auto& top = tree[0];
    ASSERT_EQ(top->subItems().size(), 3u);
    EXPECT_EQ(top->subItems()[0]->Id(), Value("p1"));
    EXPECT_EQ(top->subItems()[1]->Id(), Value("p2"));
    EXPECT_EQ(top->subItems()[2]->Id(), Value("ou2"));
    EXPECT_EQ(top->subItems()[2]->subItems()[0]->level(), 2);
    EXPECT_EQ(top->details(), "该层级下共 3 个部门或岗位");
    EXPECT_EQ(top->subItems()[0]->details(), "员工: 王强\t层级: 总监\t");
    EXPECT_EQ(top->subItems()[1]->details(), "员工: <R>未指定</R>\t层级: 专员\t");
    EXPECT_EQ(top->subItems()[2]->subItems()[0]->details(), "员工: <R>未指定</R>\t");
    EXPECT_FALSE(tree[1]->isUnit()) << "isOU false is a position even with positions of its own";
    EXPECT_EQ(tree[1]->subItems().size(), 1u);
    EXPECT_EQ(tree[2]->details(), "该层级下共 0 个部门或岗位");

    // Records measure at the width their row lays the texts out at: less the expand mark of a node
    // with sub-items, less the select button of a position in the action sheet (units have none).
    double W = qx::Screen::mainScreen().size().width;
    // The same answer is packaged a second time, now for the page, so the first build must have
    // left its children and positions in place.
    auto page = QXOrganisationTree::packagePositionsData(answer, 0);
    // Each level costs 20, so p3 at level 2 loses 40, plus 35 for the select button: 135 with the
    // base of 60. Position p9 has both button and expand mark in the sheet and loses 115, but 80
    // on the page, where there is no button.
    struct Case {
        std::shared_ptr<QXPositionModel> record;
        double width;
    } cases[] = {
        { top->subItems()[2]->subItems()[0], W - 60 - 40 - 35 },
        { top, W - 60 - 20 },
        { tree[1], W - 60 - 35 - 20 },
        { tree[2], W - 60 },
        { page[0]->subItems()[0], W - 60 - 20 },
        { page[1], W - 60 - 20 },
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.record->cellHeight().titleHeight, measured(c.record->text(), c.width, 14) + 5) << c.record->Id().description();
        EXPECT_EQ(c.record->cellHeight().detailsHeight, measured(Value(c.record->details()), c.width, 12) + 5) << c.record->Id().description();
    }
}

TEST(QXOrganisationTree, OddAnswersBuildWhatTheyCan)
{
    EXPECT_TRUE(QXOrganisationTree::packageRolesData(Value("x")).empty());
    // The entry 1 is no record and is skipped, leaving two roles. Children that are a text or a
    // single dictionary, not an array, give no sub-items, and the role itself is kept.
    auto roles = QXOrganisationTree::packageRolesData(Value::fromJSON(R"([1, {"Id": "r", "children": "text"}, {"Id": "s", "children": {"Id": "x"}}])"));
    ASSERT_EQ(roles.size(), 2u);
    EXPECT_TRUE(roles[0]->subItems().empty());
    EXPECT_TRUE(roles[1]->subItems().empty());

    // A unit nested far deeper than any organisation is cut at the deepest level.
    Value deep = Value::dictionary({ { "Id", "leaf" }, { "text", "x" } });
    for (int i = 0; i < 300; ++i)
        deep = Value::dictionary({ { "Id", "u" }, { "text", "x" }, { "children", Value::array({ deep }) } });
    auto tree = QXOrganisationTree::packagePositionsData(Value::array({ deep }), 0);
    ASSERT_EQ(tree.size(), 1u);
    int depth = 0;
    // Each level has a single child, so following the first one reaches the bottom. The top counts
    // as depth 0, and the 300 wrappers must outnumber maximumDepth for the cut to be what ends the
    // walk.
    for (auto item = tree.front(); !item->subItems().empty(); item = item->subItems().front())
        ++depth;
    EXPECT_EQ(depth, QXOrganisationTree::maximumDepth);
}

TEST(QXOrganisationTree, ExpandMarkReachesOnlyTheRowStillShowingTheRecord)
{
    auto roles = QXOrganisationTree::packageRolesData(rolesAnswer());
    auto positions = QXOrganisationTree::packagePositionsData(Value::fromJSON(R"([{"Id": "ou", "text": "总部"}])"), 0);
    auto row = std::make_shared<RecordingRow>();
    // The record compares itself with the row's bound model before passing on a change, so the row
    // has to show this record when the mark is sent.
    row->model = roles[0].get();
    roles[0]->setCell(row);
    roles[0]->setIsExpand(true);
    EXPECT_EQ(row->marks, std::vector<bool> { true });

    // The row is reused for another record: the first record's changes leave it alone.
    row->model = positions[0].get();
    positions[0]->setCell(row);
    // The record still changes its own state, but its link to the row is stale: cell() gives null
    // and no mark is sent. Had the false got through, the marks at the end would be true, false,
    // true.
    roles[0]->setIsExpand(false);
    EXPECT_FALSE(roles[0]->isExpand());
    EXPECT_EQ(roles[0]->cell(), nullptr);
    positions[0]->setIsExpand(true);
    EXPECT_EQ(row->marks, (std::vector<bool> { true, true }));
}

// With a time that parses, the weekday goes on a line of its own, slashes become dashes and the
// space becomes a line break. The time without seconds does not parse, yet it is still split into
// date and time lines.
TEST(QXWFRunHistoryEntry, TimeLabelWithWeekdayAndItsGuard)
{
    struct Case {
        Value time;
        const char* label;
    } cases[] = {
        { "2026/12/09 10:05:00", "星期三\n2026-12-09\n10:05:00" },
        { "2026/12/13 23:59:59", "星期日\n2026-12-13\n23:59:59" },
        // A time that does not parse has no weekday line, rather than a weekday read from nowhere.
        { "2026-12-09 10:05", "2026-12-09\n10:05" },
        { "昨天", "昨天" },
        { Value::null(), "" },
    };
    for (auto& c : cases) {
        QXWFRunHistoryEntry entry(Value::dictionary({ { "ActionTime", c.time } }));
        EXPECT_EQ(entry.timeLabelText(), c.label) << c.time.description();
    }
    // The braces and what they hold are cut from the node name, the text "2" reads as a number and
    // a null actor gives an empty text. An entry built from something other than a dictionary
    // answers with empty texts too.
    QXWFRunHistoryEntry entry(Value::dictionary({ { "NodeName", "经理审批{审批}" }, { "ActionResult", "2" }, { "ActorName", Value::null() } }));
    EXPECT_EQ(entry.nodeName(), "经理审批");
    EXPECT_EQ(entry.actionResult(), 2);
    EXPECT_EQ(entry.actorName(), "");
    EXPECT_EQ(QXWFRunHistoryEntry(Value("x")).actionMemo(), "");
}
