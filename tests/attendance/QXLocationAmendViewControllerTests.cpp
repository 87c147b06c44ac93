#include "attendance/QXBDLocationAmendViewController.h"
#include "attendance/QXGDLocationAmendViewController.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXProgressHUDView.h"
#include "platform/maps/BMKGeoCodeSearch.h"
#include "platform/maps/BMKPoiInfo.h"
#include "platform/maps/BMKPoiResult.h"
#include "platform/maps/BMKPoiSearch.h"
#include "platform/maps/BMKReverseGeoCodeResult.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/LocationDevice.h"
#include "platform/maps/MapGeometry.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace qx;

namespace {

// A GPS (WGS-84) position: the Baidu test converts it with wgs84ToBd09 before measuring distances
// from it.
const LocationCoordinate2D here { 31.2037, 121.5907 };

class LocationAmendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With a virtual clock the waits below are simulated seconds passed through
        // RunLoop::advance, so no test sleeps.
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
        // Office and cafe lie roughly 15 m and 58 m from the test position, well inside the 300 m
        // limit. The third place is in another city and must not turn up in a nearby list.
        Place office { "张江大厦", "上海市", "上海市", "浦东新区", "张江镇", "祖冲之路", "88号", "201203", "商务住宅", { 31.2036, 121.5906 } };
        Place cafe { "星光咖啡", "上海市", "上海市", "浦东新区", "张江镇", "祖冲之路", "100号", "201203", "餐饮服务", { 31.2040, 121.5912 } };
        Place farAway { "北京站", "北京市", "北京市", "东城区", "", "毛家湾胡同", "13号", "100005", "交通设施", { 39.9029, 116.4270 } };
        Geocoder::shared().setPlaces({ office, cafe, farAway });
        // The lambda reads m_screen when it is called, so it follows whichever screen present()
        // put up last and gives null before the first one.
        QXProgressHUD::setCurrentViewControllerSource([this] { return m_screen; });
    }

    void TearDown() override
    {
        // The source captures this fixture, so it has to go before the fixture does; otherwise a
        // later notice would call into a destroyed object.
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        m_screen.reset();
        m_window.reset();
        Geocoder::shared().reset();
        LocationDevice::shared().reset();
        Animator::shared().reset();
        RunLoop::main().reset();
        Clock::reset();
    }

    template<typename Screen>
    std::shared_ptr<Screen> present()
    {
        // m_screen is set before the presentation so that a notice raised while the screen loads
        // already finds its screen. The return value keeps the concrete type, which the tests need
        // for the screen's own methods.
        auto screen = std::make_shared<Screen>();
        m_screen = screen;
        m_root->presentViewController(screen, false);
        screen->loadViewIfNeeded();
        return screen;
    }

    // Forty eating places within 200 m of the position, for the paging.
    static std::vector<Place> fortyPlaces()
    {
        std::vector<Place> places;
        for (int index = 0; index < 40; ++index) {
            // Distances run from 5 m (index 0) to 5 + 39 * 4 = 161 m (index 39). The bearing is
            // (index * 37) % 360, for example 370 % 360 = 10 degrees for index 10; 37 and 360
            // share no factor, so no two places get the same bearing.
            LocationCoordinate2D at = MapGeometry::coordinateAtDistance(here, 5 + index * 4, index * 37 % 360);
            places.push_back({ "餐馆" + std::to_string(index), "上海市", "上海市", "浦东新区", "张江镇", "祖冲之路", std::to_string(index) + "号", "201203",
                "餐饮服务|中餐厅", at });
        }
        return places;
    }

    // Gives an empty string both without a screen and without a HUD on it, so comparing with ""
    // checks that no notice text is showing.
    std::string hudText()
    {
        auto hud = m_screen ? QXProgressHUDView::HUDForView(*m_screen->view()) : nullptr;
        return hud ? hud->labelText() : std::string();
    }

    std::shared_ptr<Window> m_window;
    std::shared_ptr<ViewController> m_root;
    std::shared_ptr<ViewController> m_screen;
};

} // namespace

TEST_F(LocationAmendTest, TheChosenNearbyPlaceIsHandedBackAfterTheScreenClosed)
{
    LocationDevice::shared().setCoordinate(here);
    auto screen = present<QXGDLocationAmendViewController>();
    std::vector<std::string> chosen;
    // Sampled inside the callback, because after the run loop has advanced both the closing and
    // the hand-back are over and their order can no longer be seen.
    bool closedFirst = false;
    screen->setAmendDoneBlock([&](const std::string& text) {
        closedFirst = m_root->presentedViewController() == nullptr;
        chosen.push_back(text);
    });
    RunLoop::main().advance(1);
    // Stops the test on a wrong count, since the lines below index rows 0 to 2.
    ASSERT_EQ(screen->places().size(), 3u) << "the current position and the two places within 300 m";
    EXPECT_EQ(screen->places()[0].title, "[位置]");
    EXPECT_NE(screen->places()[0].subtitle.find("祖冲之路88号"), std::string::npos) << screen->places()[0].subtitle;
    EXPECT_EQ(screen->places()[1].title, "张江大厦");
    EXPECT_EQ(screen->places()[2].subtitle, "上海市上海市浦东新区祖冲之路100号");

    // The untouched first row stands for the current position.
    EXPECT_EQ(screen->selectedPlace()->title, "[位置]");
    screen->choosePlace(2);
    EXPECT_TRUE(chosen.empty()) << "choosing marks the row; confirming hands it back";
    screen->amendDone();
    RunLoop::main().advance(1);
    // The text is the title, then the address between "#@(#" and "#@)#". Comparing the whole
    // vector also proves that the block ran exactly once.
    EXPECT_EQ(chosen, (std::vector<std::string> { "星光咖啡#@(#上海市上海市浦东新区祖冲之路100号#@)#" }));
    EXPECT_TRUE(closedFirst);
}

TEST_F(LocationAmendTest, WithoutAPositionConfirmingWaitsAndCancellingClosesAndSaysSo)
{
    // No coordinate was set after the reset in SetUp, so this screen never gets a position.
    auto screen = present<QXBDLocationAmendViewController>();
    int cancelled = 0;
    bool done = false;
    screen->setAmendCancelBlock([&] { ++cancelled; });
    screen->setAmendDoneBlock([&](const std::string&) { done = true; });
    RunLoop::main().advance(1);
    EXPECT_TRUE(screen->places().empty());
    // Choosing from an empty list must do no harm: the confirmation after it still ends in the
    // waiting alert rather than in a hand-back.
    screen->choosePlace(0);
    screen->amendDone();
    RunLoop::main().advance(0.05);
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::visibleAlerts()[0]->title(), "定位尚未完成，请耐心等待");
    // Visible alerts are shared state, so this one is taken down before the test goes on.
    AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    // A keyword search before the current position exists keeps nothing and ends its notice.
    screen->nearbyPoiSearch();
    RunLoop::main().advance(1);
    EXPECT_TRUE(screen->places().empty());
    EXPECT_EQ(hudText(), "");
    screen->cancel();
    RunLoop::main().advance(1);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(done);
    EXPECT_EQ(m_root->presentedViewController(), nullptr);
}

TEST_F(LocationAmendTest, AMapPagesFortyPlacesAsFifteenFifteenAndTen)
{
    Geocoder::shared().setPlaces(fortyPlaces());
    LocationDevice::shared().setCoordinate(here);
    auto screen = present<QXGDLocationAmendViewController>();
    RunLoop::main().advance(1);
    // Each list holds the current position plus the places loaded so far, because loadMore()
    // appends: 16, 31, then 41 rows. The third page brings only the last 10 of 40 places, and
    // after it no more are offered.
    struct Step {
        int page;
        size_t rows;
        bool more;
    } steps[] = { { 1, 1 + 15, true }, { 2, 1 + 30, true }, { 3, 1 + 40, false } };
    for (auto& step : steps) {
        SCOPED_TRACE(step.page);
        // Page 1 is loaded by presenting the screen, so only the later steps ask for more.
        if (step.page > 1) {
            screen->loadMore();
            RunLoop::main().advance(1);
        }
        EXPECT_EQ(screen->pageIndex(), step.page);
        EXPECT_EQ(screen->places().size(), step.rows);
        EXPECT_EQ(screen->offersMorePages(), step.more);
    }

    // A keyword search keeps the current position on top and starts again at the first page.
    screen->choosePlace(5);
    // A copy of the title, so that it can still be compared once the search has replaced the rows.
    std::string kept = screen->selectedPlace()->title;
    screen->searchBar()->setText("餐馆3");
    screen->nearbyPoiSearch();
    // A short step lands between the start of the search and its answer, the only time when the
    // busy notice can be seen; the full second after it lets the answer arrive.
    RunLoop::main().advance(0.05);
    EXPECT_EQ(hudText(), "正在查询");
    RunLoop::main().advance(1);
    EXPECT_EQ(hudText(), "");
    EXPECT_EQ(screen->pageIndex(), 1);
    // Without at least one row below the current position the loop would check nothing and pass.
    // The keyword matches 餐馆3 and 餐馆30 to 餐馆39, 11 places, which fit on one page.
    ASSERT_GE(screen->places().size(), 2u);
    EXPECT_EQ(screen->places()[0].title, "[位置]");
    for (size_t index = 1; index < screen->places().size(); ++index)
        EXPECT_NE(screen->places()[index].title.find("餐馆3"), std::string::npos);
    EXPECT_EQ(screen->selectedPlace()->title, kept) << "the chosen place stays chosen";

    // A search that fails takes its busy notice with it.
    Geocoder::shared().setFailing(true);
    screen->nearbyPoiSearch();
    RunLoop::main().advance(1);
    EXPECT_EQ(hudText(), "");
}

// The place list's scroll bar runs at the screen's edge, 3 points further right than a list's own.
TEST_F(LocationAmendTest, ThePlaceListsScrollBarRunsAtTheScreensEdge)
{
    Geocoder::shared().setPlaces(fortyPlaces());
    LocationDevice::shared().setCoordinate(here);
    auto screen = present<QXGDLocationAmendViewController>();
    RunLoop::main().advance(1);
    auto list = screen->placeList();
    ASSERT_TRUE(list);
    // The frame and content size are read only after a layout pass, as the checks and the sampling
    // depend on them.
    m_window->layoutNow();
    ASSERT_GT(list->contentSize().height, list->bounds().height()) << "the list must scroll for its bar to show";
    list->setContentOffset(Point(0, 90));
    Image image = Renderer::imageOfView(*m_window);
    double scale = image.scale();
    Rect frame = list->frame();
    // The bar is 2.5 points thick: it covers the column 1 point inside the edge, and a bar inset
    // as a list's own would cover the column 4 points inside it instead.
    auto marked = [&](double x, double y) {
        // Coordinates are in points and the image is in pixels, hence the scale. A pixel counts as
        // marked when its red part is below 0.9, so a light background does not count.
        Color color = image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
        return color.red < 0.9;
    };
    // Counting only samples where one column is marked and the other is not cancels whatever
    // crosses both, such as a line running the full width. Rows are sampled every half point, so
    // 14 samples stand for about 7 points of bar.
    int barOnly = 0;
    int besideOnly = 0;
    for (double y = frame.y(); y < frame.maxY(); y += 0.5) {
        bool edge = marked(frame.maxX() - 1, y);
        bool inside = marked(frame.maxX() - 4, y);
        barOnly += edge && !inside;
        besideOnly += inside && !edge;
    }
    EXPECT_GE(barOnly, 14) << "no bar at the edge";
    EXPECT_EQ(besideOnly, 0) << "a bar inside the edge";
}

TEST_F(LocationAmendTest, BaiduKeepsPlacesUnderThreeHundredMetresAndAddsThePositionOnce)
{
    LocationDevice::shared().setCoordinate(here);
    auto screen = present<QXBDLocationAmendViewController>();
    RunLoop::main().advance(1);
    ASSERT_FALSE(screen->places().empty());
    // The screen has its own list by now, so the hand-made answer below must leave this count
    // unchanged.
    size_t before = screen->places().size();

    // An answer's places at 120 m, 250 m, 310 m and 200 m, in that order: the walk stops at 310 m.
    // A second answer (from an earlier fix) adds no second current position.
    LocationCoordinate2D baiduHere = CoordinateTransform::wgs84ToBd09(here);
    BMKReverseGeoCodeResult result;
    result.address = "上海市浦东新区祖冲之路88号";
    // The 200 m place stands behind the 310 m one on purpose: a plain distance filter would keep
    // it and give four rows, while stopping at the first place too far away gives three.
    for (double meters : { 120.0, 250.0, 310.0, 200.0 })
        result.poiList.push_back({ std::to_string(static_cast<int>(meters)) + "米", {}, "祖冲之路", "上海市", {}, MapGeometry::coordinateAtDistance(baiduHere, meters, 90) });
    BMKGeoCodeSearch search;
    screen->onGetReverseGeoCodeResult(search, result, 0);
    EXPECT_EQ(screen->places().size(), before) << "the current position is added once";

    // A fresh screen whose own reverse geocode fails takes its places from this answer.
    Geocoder::shared().setFailing(true);
    // With the geocoder failing, the new screen gets no list of its own, so its rows can come only
    // from the answer passed in next: the current position, 120 m and 250 m.
    auto fresh = present<QXBDLocationAmendViewController>();
    RunLoop::main().advance(1);
    fresh->onGetReverseGeoCodeResult(search, result, 0);
    ASSERT_EQ(fresh->places().size(), 3u);
    EXPECT_EQ(fresh->places()[1].title, "120米");
    EXPECT_EQ(fresh->places()[2].title, "250米");
    EXPECT_EQ(fresh->pageIndex(), 0);
    EXPECT_FALSE(fresh->offersMorePages()) << "the first list offers no paging";
}

TEST_F(LocationAmendTest, BaiduTakesItsBusyNoticeAwayWhateverTheSearchGives)
{
    struct Case {
        const char* name;
        const char* keyword;
        bool failing;
        bool refusing;
        // What the notice says a moment after the answer; it is gone soon after in every case.
        const char* notice;
        const char* alert;
    } cases[] = {
        { "a page of places", "", false, false, "查询完成", nullptr },
        { "no place matches", "不存在的店", false, false, "", nullptr },
        { "the search fails", "", true, false, "", nullptr },
        { "the kit refuses to search", "", false, true, "", "百度地图已停止工作" },
    };
    LocationDevice::shared().setCoordinate(here);
    auto screen = present<QXBDLocationAmendViewController>();
    RunLoop::main().advance(1);
    ASSERT_FALSE(screen->places().empty());
    // One screen goes through all the cases, so a notice or alert left behind by one would show up
    // in the next. Both switches and the keyword are set anew each time for the same reason.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Geocoder::shared().setFailing(c.failing);
        Geocoder::shared().setRefusing(c.refusing);
        screen->searchBar()->setText(c.keyword);
        screen->nearbyPoiSearch();
        RunLoop::main().advance(1);
        EXPECT_EQ(hudText(), c.notice);
        // Waits out the checkmark's display time with a second to spare, after which the success
        // notice must be gone too.
        RunLoop::main().advance(QXProgressHUD::checkmarkDuration + 1);
        EXPECT_EQ(hudText(), "");
        auto alerts = AlertView::visibleAlerts();
        EXPECT_EQ(alerts.size(), c.alert ? 1u : 0u);
        // EXPECT_EQ does not stop the test, so the list is checked again before its first element
        // is used.
        if (c.alert && !alerts.empty()) {
            EXPECT_EQ(alerts[0]->title(), c.alert);
            alerts[0]->dismissWithClickedButtonIndex(0, false);
        }
        ASSERT_FALSE(screen->places().empty());
        EXPECT_EQ(screen->places()[0].title, "[位置]") << "the current position stays on top";
    }
}

TEST_F(LocationAmendTest, BaiduSearchButtonPagesFromPageZeroAndStopsAtFifteenTimesThePageAndFifteen)
{
    Geocoder::shared().setPlaces(fortyPlaces());
    LocationDevice::shared().setCoordinate(here);
    auto screen = present<QXBDLocationAmendViewController>();
    RunLoop::main().advance(1);
    ASSERT_FALSE(screen->places().empty());
    EXPECT_FALSE(screen->offersMorePages()) << "the reverse geocode's own places offer no paging";

    // The field's search button searches, as the keyboard's Search key does.
    auto button = std::dynamic_pointer_cast<Button>(screen->searchBar()->leftView());
    // The cast gives null if the left view is missing or is no button, so the test stops here
    // before using it.
    ASSERT_TRUE(button);
    EXPECT_EQ(screen->searchBar()->leftViewMode(), TextFieldViewMode::Always);
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    RunLoop::main().advance(0.05);
    EXPECT_EQ(hudText(), "正在查询");
    RunLoop::main().advance(1);
    // More is offered while 15 * page + 15 stays below the total of 40: 15 and 30 do, 45 on page 2
    // does not. Rows are again the current position plus the places so far.
    struct Step {
        int page;
        size_t rows;
        bool more;
    } steps[] = { { 0, 1 + 15, true }, { 1, 1 + 30, true }, { 2, 1 + 40, false } };
    for (auto& step : steps) {
        SCOPED_TRACE(step.page);
        // The button's search has already brought page 0.
        if (step.page > 0) {
            screen->loadMore();
            RunLoop::main().advance(1);
        }
        EXPECT_EQ(screen->pageIndex(), step.page);
        EXPECT_EQ(screen->places().size(), step.rows);
        EXPECT_EQ(screen->offersMorePages(), step.more);
    }
    // No answer after the last page brings the footer back: only the first page sets it.
    BMKPoiResult late;
    // A total of 100 is above the 45 reached on page 2, so a screen that worked out the footer
    // from every answer would offer more pages again.
    late.totalPoiNum = 100;
    BMKPoiSearch search;
    screen->onGetPoiResult(search, late, 0);
    EXPECT_FALSE(screen->offersMorePages());
}
