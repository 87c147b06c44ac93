#include "attendance/QXBDLocationAmendViewController.h"
#include "attendance/QXGDLocationAmendViewController.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/LocationDevice.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace qx;

namespace {

class LocationAmendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setCurrent(std::make_shared<VirtualClock>(1000));
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        Animator::shared().reset();
        m_window = std::make_shared<Window>();
        m_window->makeKeyAndVisible();
        m_root = std::make_shared<ViewController>();
        m_window->setRootViewController(m_root);
        Geocoder::shared().reset();
        LocationDevice::shared().reset();
        Place office { "张江大厦", "上海市", "上海市", "浦东新区", "张江镇", "祖冲之路", "88号", "201203", "商务住宅", { 31.2036, 121.5906 } };
        Place cafe { "星光咖啡", "上海市", "上海市", "浦东新区", "张江镇", "祖冲之路", "100号", "201203", "餐饮服务", { 31.2040, 121.5912 } };
        Place farAway { "北京站", "北京市", "北京市", "东城区", "", "毛家湾胡同", "13号", "100005", "交通设施", { 39.9029, 116.4270 } };
        Geocoder::shared().setPlaces({ office, cafe, farAway });
    }

    void TearDown() override
    {
        m_window.reset();
        Geocoder::shared().reset();
        LocationDevice::shared().reset();
        Animator::shared().reset();
        RunLoop::main().reset();
        Clock::reset();
    }

    std::shared_ptr<Window> m_window;
    std::shared_ptr<ViewController> m_root;
};

} // namespace

TEST_F(LocationAmendTest, ThePlacesNearTheCurrentPositionAreOfferedAndTheChosenOneHandedBackAfterClosing)
{
    LocationDevice::shared().setCoordinate({ 31.2037, 121.5907 });
    auto screen = std::make_shared<QXGDLocationAmendViewController>();
    std::vector<std::string> chosen;
    bool closedFirst = false;
    screen->setAmendDoneBlock([&](const std::string& text) {
        closedFirst = m_root->presentedViewController() == nullptr;
        chosen.push_back(text);
    });
    m_root->presentViewController(screen, false);
    screen->loadViewIfNeeded();
    ASSERT_EQ(screen->places().size(), 3u);
    EXPECT_EQ(screen->places()[0].title, "[位置]");
    EXPECT_NE(screen->places()[0].subtitle.find("祖冲之路88号"), std::string::npos) << screen->places()[0].subtitle;
    EXPECT_EQ(screen->places()[1].title, "张江大厦");
    EXPECT_EQ(screen->places()[2].title, "星光咖啡");

    screen->choosePlace(2);
    RunLoop::main().advance(1);
    EXPECT_EQ(chosen, (std::vector<std::string> { "星光咖啡#@(#祖冲之路100号#@)#" }));
    EXPECT_TRUE(closedFirst);
}

TEST_F(LocationAmendTest, CancellingClosesAndSaysSoAndNoPositionOffersNothing)
{
    auto screen = std::make_shared<QXBDLocationAmendViewController>();
    int cancelled = 0;
    bool done = false;
    screen->setAmendCancelBlock([&] { ++cancelled; });
    screen->setAmendDoneBlock([&](const std::string&) { done = true; });
    m_root->presentViewController(screen, false);
    screen->loadViewIfNeeded();
    EXPECT_TRUE(screen->places().empty());
    screen->choosePlace(0);
    screen->cancel();
    RunLoop::main().advance(1);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(done);
    EXPECT_EQ(m_root->presentedViewController(), nullptr);
}
