// A new form's save whose answer goes astray, in the desktop window: a 提交 whose answer is lost after
// the server stored it, tapped again, stores the record once and titles the screen as the record;
// 返回 during a slow 提交 waits for it and shows no question about lost edits. The window's pictures
// stay in the build folder's walks/window-lost-submit and walks/window-slow-save.

#include "tests/app/window/AppWindowTestSupport.h"

#include <chrono>
#include <string>

namespace {

class FormSaveWindowTest : public AppWindowTest { };

} // namespace

TEST_F(FormSaveWindowTest, ALostSubmitTappedAgainStoresOnceAndBackWaitsForASlowOne)
{
    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", 1 });
    ASSERT_TRUE(walk("window-lost-submit", { walktest::logOnSteps, "form/ui/walks/lost-save.txt" },
        { { "{action}", "提交" }, { "{done}", "提交成功" }, { "{title}", "窗口中丢失应答的提交" } }));
    EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u) << "the second 提交 found the record and sent nothing";

    // Back at the list, a second new form goes out slowly; 返回 waits for it.
    server.clearRequests();
    server.setFault(devserver::FaultKind::Delay, { "saveFormData", 1, std::chrono::milliseconds(4000) });
    ASSERT_TRUE(steps(R"(tap 245 42
waitfor "新建全部控件演示" 60
waitfor "请输入标题" 60
waitstill 20
tap "请输入标题"
waitstill 20
type "窗口中慢提交的拜访"
waitstill 20
tap "确定"
waitstill 20
tap 220 160
waitstill 20
type "HD0079"
key return
waitstill 20
tap 295 42
waitfor "提交" 60
waitstill 20
tap "提交"
waitfor "正在提交" 60
tap 25 42
waitfor "正在提交，完成后返回" 60
absent "您当前有未保存的修改，继续返回将丢失编辑好的信息，确定退出编辑吗？"
)"));
    auto pictures = std::filesystem::current_path() / "walks" / "window-lost-submit";
    windowPicture().writePNG(pictures / "window-slow-back-waits.png");
    ASSERT_TRUE(steps(R"(waitgone "HD0079" 60
waitfor "窗口中慢提交的拜访" 60
waitstill 20
)"));
    settle();
    windowPicture().writePNG(pictures / "window-slow-list.png");
    EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u);
}
