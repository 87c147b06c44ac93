// The workflow to-do row: what each state of an instance shows, and that a reused row keeps
// nothing of its previous item.

#include "HomeTestSupport.h"

#include "foundation/QXColorMaker.h"
#include "home/QXTodoListCellContentView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "workflow/QXWFListCellModel.h"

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

} // namespace
