// Changes whose answers the server loses after acting, in the desktop window: a filing (备案) on a
// leave request, told as carried out with the screen showing where the request stands, and a
// password change, told as not known while the check's answer is lost too and as made once the
// check is answered, never as a wrong password. The window's pictures stay in the build folder's
// walks/window-lost-filing and walks/window-lost-password.

#include "tests/app/window/AppWindowTestSupport.h"

#include <string>
#include <vector>

namespace {

class LostOutcomeWindowTest : public AppWindowTest { };

} // namespace

TEST_F(LostOutcomeWindowTest, ALostFilingIsToldAsCarriedOutAndTheScreenShowsWhereTheRequestStands)
{
    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveAndUpdateWFStatus", -1 });
    ASSERT_TRUE(walk("window-lost-filing", { walktest::logOnSteps, "workflow/walks/lost-filing.txt" }, { { "{user}", "zhaomin" } }));
    EXPECT_EQ(server.requestsForAction("saveAndUpdateWFStatus").size(), 1u) << "filed once";
}

TEST_F(LostOutcomeWindowTest, ALostPasswordChangeIsToldAsTheServerHoldsIt)
{
    // The change's answer and the check's after it are lost; the second ✓ asks again and hears.
    server.setFault(devserver::FaultKind::DropAfterStoring, { "changePassword", 2 });
    ASSERT_TRUE(walk("window-lost-password", { walktest::logOnSteps, "me/walks/lost-password-change.txt" }));
    ASSERT_TRUE(steps(R"(tap 295 42
waitfor "您的登录密码已修改，请重新登录" 30
waitstill 20
absent "当前密码不正确！"
)"));
    auto pictures = std::filesystem::current_path() / "walks" / "window-lost-password";
    windowPicture().writePNG(pictures / "window-changed.png");
    std::vector<std::string> sentCurrent;
    for (auto& request : server.requestsForAction("changePassword"))
        sentCurrent.push_back(request.field("currentPassword"));
    EXPECT_EQ(sentCurrent, (std::vector<std::string> { "qx2026", "qx2027", "qx2027" })) << "the change once, then the checks of the new password";

    // The server holds the new password: the log-on screen takes it.
    ASSERT_TRUE(steps(R"(tap "确定"
waitfor "登录到：" 10
waitstill 20
fill 0 "qxdemo"
fill 1 "zhangwei"
fill 2 "qx2027"
keyboard hide
waitfor "登录" 30
waitstill 20
tap "登录"
waitfor "工作" 30
waitstill 20
absent "用户名或密码错误"
)"));
    settle();
    windowPicture().writePNG(pictures / "window-logged-on-again.png");
}
