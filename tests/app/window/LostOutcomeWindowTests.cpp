// Changes whose answers the server loses after acting, in the desktop window: a filing (备案) on a
// leave request, told as carried out with the screen showing where the request stands, and a
// password change, checked once with the new password and told as not known where the check cannot
// tell, never as a wrong password; a second ✓ sends the change as typed. The window's pictures stay
// in the build folder's walks/window-lost-filing and walks/window-lost-password.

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

TEST_F(LostOutcomeWindowTest, ALostPasswordChangeIsCheckedOnceAndNeverRepeatedByATap)
{
    // The server makes the change and loses its answer; it refuses a new password equal to the
    // current one, so the check of the new password cannot tell.
    server.setRefusePasswordReuse(true);
    server.setFault(devserver::FaultKind::DropAfterStoring, { "changePassword", 1 });
    ASSERT_TRUE(walk("window-lost-password", { walktest::logOnSteps, "me/walks/lost-password-change.txt" }));
    auto sentCurrent = [this] {
        std::vector<std::string> sent;
        for (auto& request : server.requestsForAction("changePassword"))
            sent.push_back(request.field("currentPassword"));
        return sent;
    };
    EXPECT_EQ(sentCurrent(), (std::vector<std::string> { "qx2026", "qx2027" })) << "the change, then one check of the new password";

    // A second ✓ is a change of its own, sent as typed: the server, which holds the new password,
    // says that the current one typed is not.
    ASSERT_TRUE(steps(R"(tap 295 42
waitfor "当前密码不正确！" 30
waitstill 20
absent "无法确认密码是否已修改"
absent "您的登录密码已修改，请重新登录"
)"));
    auto pictures = std::filesystem::current_path() / "walks" / "window-lost-password";
    windowPicture().writePNG(pictures / "3-second-tap.png");
    EXPECT_EQ(sentCurrent(), (std::vector<std::string> { "qx2026", "qx2027", "qx2026" })) << "the second ✓ is the change as typed, once";
}
