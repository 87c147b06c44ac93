// The animator lives as long as the program: views that go away while it forgets its animations
// (between tests, or when the program ends) may still reach it from their destructors.

#include "UITestSupport.h"

#include "platform/ui/ScrollView.h"

#include <cstdlib>

using namespace qx;

namespace {

// A scroll view that scrolls itself, held only by the completion of another animation: when that
// animation is forgotten, the scroll view goes with it and cancels its own scroll on the animator.
void leaveAScrollViewInsideARunningAnimation()
{
    auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
    scroll->setContentSize({ 320, 2000 });
    scroll->setContentOffset({ 0, 800 }, true);
    auto fading = std::make_shared<View>(Rect(0, 0, 10, 10));
    View::animate(5, [&] { fading->setAlpha(0); }, [scroll](bool) { });
}

class AnimatorLifetimeTest : public UITest { };

} // namespace

TEST_F(AnimatorLifetimeTest, ForgettingAnimationsLetsTheirViewsCancelTheirOwn)
{
    leaveAScrollViewInsideARunningAnimation();
    advance(0.1);
    ASSERT_TRUE(Animator::shared().hasRunningAnimations());
    Animator::shared().reset();
    EXPECT_FALSE(Animator::shared().hasRunningAnimations());
}

TEST(AnimatorLifetimeDeathTest, AProgramThatEndsWhileViewsAnimateEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Clock::setCurrent(std::make_shared<VirtualClock>(1000));
            RunLoop::main().adoptCurrentThread();
            leaveAScrollViewInsideARunningAnimation();
            RunLoop::main().advance(0.1);
            std::exit(Animator::shared().hasRunningAnimations() ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}
