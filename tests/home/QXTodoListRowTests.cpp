// The workflow to-do row: what each state of an instance shows, and that a reused row keeps
// nothing of its previous item.

#include "HomeTestSupport.h"

#include "foundation/QXColorMaker.h"
#include "home/QXTodoListCellContentView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "workflow/QXWFListCellModel.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace qx;

namespace {

class QXTodoListRowTest : public HomeScreenTest { };

std::shared_ptr<QXWFListCellModel> item(const char* json)
{
    return QXBaseModel::modelWithDicData<QXWFListCellModel>(Value::fromJSON(json));
}

TEST_F(QXTodoListRowTest, EachStateShowsItsLabelsMarksAndComments)
{
    struct Case {
        const char* item;
        bool previousShown;
        const char* previous;
        bool currentShown;
        const char* current;
        bool comments;
        bool unreadDot;
    } cases[] = {
        { R"({"status":5,"preNodeName":"开始","preNodeIsStartNode":true,"currentNodeName":"经理审批","msgTotal":3,"hasNewMsg":true,"isImportant":true})",
            true, "开始", true, "经理审批", true, true },
        { R"({"status":4,"msgTotal":2})", true, "创建", false, "", false, false },
        { R"({"status":3,"msgTotal":0})", false, "", true, "已终止", true, false },
        { R"({"status":1,"msgTotal":0})", false, "", true, "已完成", true, false },
        // Reused from the created item above: the previous node is empty, not "创建".
        { R"({"status":2,"preNodeName":null,"currentNodeName":"财务复核","msgTotal":0})", true, "", true, "财务复核", true, false },
        // The server's braced marks in node names are not shown.
        { R"({"status":5,"preNodeName":"部门经理审批{经理}","currentNodeName":"总经理审批{三级}","msgTotal":0})", true, "部门经理审批", true, "总经理审批", true,
            false },
    };
    auto row = std::make_shared<QXTodoListCellContentView>(Rect(0, 0, 320, 83));
    std::vector<std::shared_ptr<QXWFListCellModel>> items;
    for (auto& c : cases) {
        SCOPED_TRACE(c.item);
        items.push_back(item(c.item));
        row->refreshWithWFListCellModel(items.back());
        EXPECT_EQ(row->perNodeNameLabel()->superview() != nullptr, c.previousShown);
        if (c.previousShown) {
            EXPECT_EQ(row->perNodeNameLabel()->text(), c.previous);
        }
        EXPECT_EQ(row->currentNoedeNameLabel()->superview() != nullptr, c.currentShown);
        if (c.currentShown) {
            EXPECT_EQ(row->currentNoedeNameLabel()->text(), c.current);
        }
        EXPECT_EQ(row->commentMessageStatusWindow()->superview() != nullptr, c.comments);
        EXPECT_EQ(row->unReadMessageMark()->superview() != nullptr, c.unreadDot);
    }
    EXPECT_EQ(row->commentMessageCountLabel()->text(), "0");
    row->refreshWithWFListCellModel(items[1]);
    EXPECT_EQ(row->perNodeNameLabel()->textColor(), QXColorMaker::orangeF77E59WithAlpha(1.0));
    row->refreshWithWFListCellModel(items[0]);
    EXPECT_EQ(row->perNodeNameLabel()->textColor(), QXColorMaker::green009c63WithAlpha(1.0));
    EXPECT_EQ(row->currentNoedeNameLabel()->textColor(), QXColorMaker::orangeF77E59WithAlpha(1.0));
    EXPECT_TRUE(row->isImportantMark()->superview());
    EXPECT_FALSE(row->isUrgentMark()->superview());
    // The title reads creator, 发起的, then the template in brackets.
    auto titled = item(R"({"status":5,"creatorName":"赵敏","WFTplName":"请假审批"})");
    row->refreshWithWFListCellModel(titled);
    ASSERT_TRUE(row->titleLabel()->attributedText());
    EXPECT_EQ(row->titleLabel()->attributedText()->string(), "赵敏发起的[请假审批]");
}

// Every node name shows whole under the step picture: a label's text fits its frame in the font it
// is drawn in, the previous node's name starts under the left dot, the current one's stands
// right of it and left of the comment count, both within the row; where there is room the current
// name is centred under the middle dot. The title shows whole too, for a long creator's name.
// Each width's rows are drawn one under the other into todo-rows-<width>.png to be looked at.
TEST_F(QXTodoListRowTest, NodeNamesShowWholeUnderTheStepPicture)
{
    struct Case {
        double width;
        const char* item;
        bool centred;
    };
    const Case cases[] = {
        // The demonstration's names, which a quarter of the picture cut to 部门…, 财务…, 总经….
        { 320, R"({"status":5,"preNodeName":"部门经理审批","currentNodeName":"总经理审批","creatorName":"陈静","WFTplName":"请假审批"})", false },
        { 320, R"({"status":5,"preNodeName":"财务审核","currentNodeName":"出纳付款","creatorName":"李娜","WFTplName":"费用报销流程"})", true },
        { 320, R"({"status":5,"preNodeName":"总经理审批","currentNodeName":"财务审核","creatorName":"王强","WFTplName":"合同审批"})", false },
        { 320, R"({"status":2,"preNodeName":"开始","preNodeIsStartNode":true,"currentNodeName":"部门经理审批","creatorName":"刘洋","WFTplName":"请假审批"})", true },
        { 320, R"({"status":5,"preNodeName":"部门经理审批{一级}","currentNodeName":"采购部询价并比价","creatorName":"赵敏","WFTplName":"采购申请"})", false },
        // Longer names take a smaller size, the longest two lines each.
        { 320, R"({"status":5,"preNodeName":"人力资源部经理审批","currentNodeName":"财务总监复核并签字","creatorName":"张伟","WFTplName":"费用报销流程"})", false },
        { 320, R"({"status":5,"preNodeName":"采购部门经理初审并签字","currentNodeName":"分管副总经理与总经理会签","creatorName":"张伟","WFTplName":"采购申请"})", false },
        { 320, R"({"status":5,"preNodeName":"Department manager approval","currentNodeName":"General manager sign-off","creatorName":"Li Na","WFTplName":"Travel"})", false },
        // The end states and the start, and long names of the creator and of the template.
        { 320, R"({"status":1,"creatorName":"欧阳娜娜","WFTplName":"与申城置业签订年度框架协议"})", true },
        { 320, R"({"status":4,"creatorName":"Alexander Johnson","WFTplName":"费用报销流程"})", false },
        { 375, R"({"status":5,"preNodeName":"部门经理审批","currentNodeName":"总经理审批","creatorName":"陈静","WFTplName":"请假审批"})", true },
        { 375, R"({"status":5,"preNodeName":"采购部门经理初审并签字","currentNodeName":"分管副总经理与总经理会签","creatorName":"张伟","WFTplName":"采购申请"})", false },
        { 414, R"({"status":5,"preNodeName":"人力资源部经理审批","currentNodeName":"财务总监复核并签字","creatorName":"张伟","WFTplName":"费用报销流程"})", false },
    };
    std::vector<std::shared_ptr<QXWFListCellModel>> items;
    std::shared_ptr<View> column;
    auto writeColumn = [&] {
        if (!column)
            return;
        std::filesystem::create_directories("snapshots");
        std::string name = "snapshots/todo-rows-" + std::to_string(static_cast<int>(column->frame().width())) + ".png";
        EXPECT_TRUE(Renderer::writeSnapshot(*column, name)) << name;
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.width)) + " " + c.item);
        if (!column || column->frame().width() != c.width) {
            writeColumn();
            Screen::mainScreen().setSize({ c.width, 568 });
            column = std::make_shared<View>(Rect(0, 0, c.width, 0));
            column->setBackgroundColor(Color::whiteColor());
        }
        auto row = std::make_shared<QXTodoListCellContentView>(Rect(0, column->frame().height(), c.width, 83));
        column->setFrame({ 0, 0, c.width, column->frame().height() + 83 });
        column->addSubview(row);
        items.push_back(item(c.item));
        row->refreshWithWFListCellModel(items.back());

        auto showsWhole = [](Label& label) { return !label.layoutForSize(label.bounds().size).isTruncated(); };
        EXPECT_TRUE(showsWhole(*row->titleLabel())) << row->titleLabel()->text();
        Rect comments = row->commentMessageStatusWindow()->frame();
        auto previous = row->perNodeNameLabel();
        auto current = row->currentNoedeNameLabel();
        for (auto& label : { previous, current }) {
            if (!label->superview())
                continue;
            EXPECT_TRUE(showsWhole(*label)) << label->text();
            EXPECT_GE(label->font().pointSize(), 9) << label->text();
            EXPECT_GE(label->frame().x(), 60) << label->text();
            EXPECT_LT(label->frame().maxX(), comments.x()) << label->text();
            EXPECT_GE(label->frame().y(), 50) << label->text() << " stays under the step picture";
            EXPECT_LE(label->frame().maxY(), 83) << label->text();
        }
        if (previous->superview()) {
            EXPECT_DOUBLE_EQ(previous->frame().x(), 60);
        }
        if (previous->superview() && current->superview()) {
            EXPECT_LT(previous->frame().maxX(), current->frame().x()) << "the names stay apart";
        }
        if (c.centred) {
            EXPECT_DOUBLE_EQ(current->frame().midX(), 60 + (c.width - 130) / 2) << "under the middle dot";
        }
    }
    writeColumn();
    Screen::mainScreen().setSize({ 320, 568 });
}

} // namespace
