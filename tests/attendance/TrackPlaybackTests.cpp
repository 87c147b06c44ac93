// The track playback configuration and its column rules, the query panel's height, the track point
// callout's layout, the fitting rectangles of both map services, and both screens against the
// development server's track reports.

#include "attendance/QXBDLocusPlaybackViewController.h"
#include "attendance/QXGDLocusPlaybackViewController.h"
#include "attendance/QXLocusPaoPaoView.h"
#include "attendance/QXMAPointAnnotation.h"
#include "attendance/QXMkRouteAnnotation.h"
#include "attendance/TrackConfigRecord.h"
#include "attendance/UIImageRotate.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXImageView.h"
#include "foundation/QXLabel.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXDataService.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/maps/BMKMapView.h"
#include "platform/maps/BMKPolyline.h"
#include "platform/maps/BMKRouteSearch.h"
#include "platform/maps/BMKDrivingRouteResult.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/MAMapView.h"
#include "platform/maps/MapGeometry.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportQueryModel.h"
#include "report/model/QXReportTplModel.h"
#include "report/query/QXReportQueryTableViewCell.h"
#include "report/query/ReportQueryEditors.h"
#include "tests/net/ServerTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace qx;

namespace {

// Builds one report column for a template. The Id is derived from the field name, so column("时间",
// "Time") gets the Id "c-Time", and columns with different field names within a test get different
// Ids.
Value column(const char* header, const char* fieldMap, Value extra = Value::dictionary())
{
    Value dic = Value::dictionary({ { "Id", std::string("c-") + fieldMap }, { "Header", header }, { "FieldMap", fieldMap } });
    // The extra keys are set after the three basic ones, which lets a test add DataLink or
    // DataFormat, and an extra "Header" would take the place of the argument.
    for (auto& key : extra.keys())
        dic.set(key, extra.get(key));
    return dic;
}

// Gives a processor whose sort, direction and group already hold the template's defaults.
// "Default" and "DefaultGroup" match no column of these tests, so a rule that wrote a value can be
// told from one that left the default alone.
std::shared_ptr<QXReportDataProcessor> processorWithColumns(const Value& columns)
{
    auto processor = QXReportDataProcessor::create();
    auto tpl = QXBaseModel::modelWithDicData<QXReportTplModel>(Value::dictionary({ { "columns", columns }, { "sortField", "Default" },
        { "sortDirection", "ASC" }, { "defaultGroupField", "DefaultGroup" } }));
    processor->setReportTplModel(tpl);
    // The current values are copied from the template here by hand, so the starting point of each
    // test does not depend on what setReportTplModel does with them.
    processor->setCurrentSort(tpl->sortField());
    processor->setCurrentDir(tpl->sortDirection());
    processor->setCurrentGroupField(tpl->defaultGroupField());
    return processor;
}

} // namespace

// reportIdOf takes the text between the first pair of braces, whatever stands before or after it.
// A bare "8a3e" is not accepted as an id, and a missing value gives nullopt just as text without
// braces does.
TEST(TrackConfigRecordTest, ReportReferencesGiveTheFirstBracedId)
{
    struct Case {
        const char* name;
        Value reference;
        std::optional<std::string> id;
    } cases[] = {
        { "two braced parts", Value("报表{8a3e}{77}"), "8a3e" },
        { "text around the id", Value("人员位置汇总{e1f7}（汇总）"), "e1f7" },
        { "no braces", Value("8a3e"), std::nullopt },
        { "missing", Value(), std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrackConfigRecord::reportIdOf(c.reference), c.id);
    }
}

// applyColumnRules takes the sort and group columns by header but stores their field names: "时间"
// becomes the sort "Time" and "部门" the group "Dept". Hidden fields are keyed by header instead.
TEST(TrackConfigRecordTest, ColumnRulesHideSortGroupAndDirect)
{
    // "名" is the case to watch: it is not listed as a column of its own, yet it is part of "姓名" in
    // the shown text, and so its column stays.
    Value columns = Value::array({ column("姓名", "Name"), column("时间", "Time"), column("名", "Short"), column("部门", "Dept"), column("纬度", "Lat") });
    TrackConfigRecord config(Value::dictionary({ { "轨迹点附加信息", "姓名,时间" }, { "排序类型", "DESC" } }));
    auto processor = processorWithColumns(columns);
    config.applyColumnRules(*processor, "时间", "部门");
    // A header that occurs anywhere in the text stays visible; the others are hidden by header.
    EXPECT_FALSE(processor->hiddenFields().contains("姓名"));
    EXPECT_FALSE(processor->hiddenFields().contains("时间"));
    EXPECT_FALSE(processor->hiddenFields().contains("名"));
    // The group column is hidden and still groups: hiding touches what is listed, not which field
    // the processor groups by.
    EXPECT_EQ(processor->hiddenFields().get("部门"), Value("部门"));
    EXPECT_EQ(processor->hiddenFields().get("纬度"), Value("纬度"));
    EXPECT_EQ(processor->currentSort(), Value("Time"));
    EXPECT_EQ(processor->currentGroupField(), Value("Dept"));
    EXPECT_EQ(processor->currentDir(), Value("DESC"));

    // Rules that find nothing leave the template's defaults; without the shown columns all hide.
    auto defaults = processorWithColumns(columns);
    TrackConfigRecord bare(Value::dictionary({ { "排序类型", "" } }));
    // "没有" is the header of none of the five columns, so the lookup fails and the sort stays
    // "Default" instead of being cleared or set to the unknown header.
    bare.applyColumnRules(*defaults, "没有", "");
    EXPECT_EQ(defaults->currentSort(), Value("Default"));
    EXPECT_EQ(defaults->currentGroupField(), Value("DefaultGroup"));
    EXPECT_EQ(defaults->currentDir(), Value("ASC"));
    EXPECT_EQ(defaults->hiddenFields().count(), 5u);
}

// The configuration names the two columns by header, and latitudeLongitudeOf looks the row's
// values up under those headers. Text readings are converted to numbers; the pair is latitude
// first, longitude second.
TEST(TrackConfigRecordTest, RowsWithoutBothCoordinatesGiveNoPosition)
{
    TrackConfigRecord config(Value::dictionary({ { "轨迹纬度报表列", "纬度" }, { "轨迹经度报表列", "经度" } }));
    auto position = config.latitudeLongitudeOf(Value::dictionary({ { "纬度", "31.2" }, { "经度", "121.4" } }));
    ASSERT_TRUE(position);
    EXPECT_DOUBLE_EQ(position->first, 31.2);
    EXPECT_DOUBLE_EQ(position->second, 121.4);
    EXPECT_FALSE(config.latitudeLongitudeOf(Value::dictionary({ { "纬度", "31.2" }, { "经度", "" } })));
    // A null latitude must not turn into 0, which would put a point on the equator and stretch the
    // fitted map down to it.
    EXPECT_FALSE(config.latitudeLongitudeOf(Value::dictionary({ { "纬度", Value::null() }, { "经度", "121.4" } })));
}

// The panel's height is the sum of its rows plus 40, up to a limit of 0.618 of the screen below
// the 64 high bar.
TEST(TrackPanelTest, OpenPanelIsAtMostItsShareOfTheScreen)
{
    // Ten rows of 60 ask for 600 + 40 = 640, more than the limit of (568 - 64) * 0.618 = 311.472,
    // so the limit wins. The product is not exact in binary, hence the tolerance.
    EXPECT_NEAR(QXLocusPlaybackViewController::filterWindowHeightFor(std::vector<double>(10, 60), 568), (568 - 64) * 0.618, 1e-9);
    // 60 + 45 + 40 = 145 stays below the limit and is returned as it is.
    EXPECT_DOUBLE_EQ(QXLocusPlaybackViewController::filterWindowHeightFor({ 60, 45 }, 568), 145);
    // Without conditions the 40 of the handle remain, the same strip that stays visible when the
    // panel is collapsed.
    EXPECT_DOUBLE_EQ(QXLocusPlaybackViewController::filterWindowHeightFor({}, 568), 40);
}

TEST(TrackFittingTest, BaiduRectangleIsNormalAndNeverEmpty)
{
    // With no points there is nothing to centre on, so the default rectangle comes back and the
    // least span of 100 is not applied.
    EXPECT_EQ(QXBDLocusPlaybackViewController::fittingRectForMapPoints({}, 100), MapRect {});
    // One point: a rectangle of the least span centred on it.
    auto one = QXBDLocusPlaybackViewController::fittingRectForMapPoints({ { 1000, 2000 } }, 100);
    EXPECT_EQ(one, (MapRect { { 950, 1950 }, { 100, 100 } }));
    // Several: the bounding rectangle with a positive height, widened only where it is too narrow.
    auto several = QXBDLocusPlaybackViewController::fittingRectForMapPoints({ { 1000, 5000 }, { 3000, 2000 }, { 1500, 2010 } }, 100);
    EXPECT_EQ(several, (MapRect { { 1000, 2000 }, { 2000, 3000 } }));
    // Each axis is judged on its own. The width of 2000 is kept; the height of 20 is below 100, so
    // it grows around the middle at 2010 and starts at 2010 - 50 = 1960.
    auto flat = QXBDLocusPlaybackViewController::fittingRectForMapPoints({ { 1000, 2000 }, { 3000, 2020 } }, 100);
    EXPECT_EQ(flat, (MapRect { { 1000, 1960 }, { 2000, 100 } }));
}

TEST(TrackFittingTest, AMapRectangleOfMapPoints)
{
    // The array holds x and y in turn, so these six numbers are the points (10, 40), (30, 20) and
    // (20, 30). The second argument counts points, not numbers; passing 6 would read past the end.
    double points[] = { 10, 40, 30, 20, 20, 30 };
    EXPECT_EQ(QXGDLocusPlaybackViewController::minMapRectForMapPoints(points, 3), (MapRect { { 10, 20 }, { 20, 20 } }));
    // Two equal points give a rectangle of no size at their place. Nothing is widened here, unlike
    // the Baidu rectangle with its least span.
    double same[] = { 10, 40, 10, 40 };
    EXPECT_EQ(QXGDLocusPlaybackViewController::minMapRectForMapPoints(same, 2), (MapRect { { 10, 40 }, { 0, 0 } }));
    // Fewer than two points give the default rectangle, even though the array holds a usable first
    // point.
    EXPECT_EQ(QXGDLocusPlaybackViewController::minMapRectForMapPoints(points, 1), MapRect {});
    EXPECT_EQ(QXGDLocusPlaybackViewController::minMapRectForMapPoints(nullptr, 3), MapRect {});
}

TEST(TrackArrowTest, TurnedArrowKeepsItsSize)
{
    Image arrow = ImageCatalog::named("icon_direction");
    ASSERT_FALSE(arrow.isNull());
    // A turn of 330 degrees is the case that matters: the bounding box of a slanted picture is
    // larger than the picture, and an image grown to that box would shift and scale the arrow on
    // the map. 0 and 90 cover no turn and a turn that swaps the sides.
    for (double degrees : { 0.0, 90.0, 330.0 }) {
        Image turned = imageRotatedByDegrees(arrow, degrees);
        EXPECT_EQ(turned.pixelWidth(), arrow.pixelWidth());
        EXPECT_EQ(turned.pixelHeight(), arrow.pixelHeight());
        // A pixel of the picture is a pixel of the screen, so the arrow is not drawn twice its size.
        EXPECT_EQ(turned.size(), Size(arrow.pixelWidth() / Screen::mainScreen().scale(), arrow.pixelHeight() / Screen::mainScreen().scale()));
    }
}

namespace {

// Lays callouts out without a server or a window. The run loop is reset before and after each
// test, so that work queued by one callout cannot run during another test, and the clock is
// virtual, so that no test waits for real time.
class TrackCalloutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setCurrent(std::make_shared<VirtualClock>());
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        Screen::mainScreen().setSize(Size(320, 568));
    }
    void TearDown() override
    {
        RunLoop::main().reset();
        // The virtual clock was installed globally in SetUp; leaving it would freeze time for
        // tests of other fixtures.
        Clock::reset();
    }

    // Records what a callout reports: the field indices in the order of the taps, and how often
    // the track button was used.
    class Listener : public QXLocusPaoPaoViewDelegate {
    public:
        void paopaoView(QXLocusPaoPaoView&, int64_t index) override { lines.push_back(index); }
        void paopaoViewShowLocus(QXLocusPaoPaoView&) override { ++locus; }
        std::vector<int64_t> lines;
        int locus { 0 };
    };
};

} // namespace

// The height comes from the number of shown lines, not of columns: four columns with one hidden
// make three lines, plus a margin of 10 above and below. A summary point gets one more line for
// the track button, hence 4h + 20 against 3h + 20.
TEST_F(TrackCalloutTest, LayoutFollowsShownFieldsAndKind)
{
    // A link must be enabled and have a target for its field to count as tappable; this one leads
    // to a report template instead of the default action.
    Value link = Value::dictionary({ { "EnableDataLink", true }, { "LinkToDefaultAction", false },
        { "LinkToReportTpl", "c4eb10b9-6fa3-5682-b908-e72ffa171f82" }, { "DataLinkQueryMapping", Value::array() } });
    Value columns = Value::array({ column("人员", "Person"), column("部门", "Dept"), column("客户", "Customer", Value::dictionary({ { "DataLink", link } })),
        column("里程", "Distance", Value::dictionary({ { "DataFormat", Value::dictionary({ { "DataSuffix", "km" } }) } })) });
    Value values = Value::dictionary({ { "Person", "张伟" }, { "Dept", "销售部" }, { "Customer", "华东建工集团" }, { "Distance", 12 } });
    // The third argument names the fields to hide by field name, so "Dept" removes the "部门" line
    // although its value is present in the row.
    auto row = QXReportLineModel::initWithColumns(columns, values, Value::dictionary({ { "Dept", "Dept" } }), Value::dictionary());
    double h = row->lineHeight();
    // An assertion that stops the test, because every height and label index below is computed
    // from three shown lines.
    ASSERT_EQ(row->visibleLineNum(), 3);

    struct Case {
        const char* name;
        int64_t kind;
        double height;
        bool button;
    } cases[] = {
        { "summary point with the track button", QXMkRouteAnnotation::summaryPointType, 4 * h + 20, true },
        { "history point without it", QXMkRouteAnnotation::historyPointType, 3 * h + 20, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto callout = QXLocusPaoPaoView::create();
        callout->refreshUIWithModel(row, c.kind);
        EXPECT_EQ(callout->frame(), Rect(0, 0, 300, c.height));
        // Hidden fields make no line, and no more pairs than shown lines are made.
        ASSERT_EQ(callout->headerLabels().size(), 3u);
        EXPECT_EQ(callout->headerLabels()[1]->text(), "客户");
        // The header takes a quarter of the width of 300, that is 75, starting at the margin of
        // 10.
        EXPECT_EQ(callout->headerLabels()[0]->frame(), Rect(10, 10, 300 * 0.25, h));
        // The value starts 5 past the header, at 10 + 75 + 5 = 90, and is 300 - 10 - 75 - 15 = 200
        // wide, so it ends at 290 and leaves the same margin of 10 at the right.
        EXPECT_EQ(callout->valueLabels()[0]->frame(), Rect(10 + 75 + 5, 10, 300 - 10 - 75 - 15, h));
        // The suffix comes from the column's DataFormat and is joined to the number without a
        // space: 12 and "km" give "12km".
        EXPECT_EQ(callout->valueLabels()[2]->text(), "12km");
        // The button object exists for both kinds, so its presence proves nothing; what differs is
        // whether it has been added to the callout.
        EXPECT_EQ(callout->showLocusButton()->superview().get() == static_cast<View*>(callout.get()), c.button);
        // Only the linked field takes touches and carries a mark.
        EXPECT_TRUE(callout->valueLabels()[1]->isUserInteractionEnabled());
        EXPECT_FALSE(callout->valueLabels()[0]->isUserInteractionEnabled());
        EXPECT_EQ(callout->dataLinkMarks().size(), 1u);
    }
}

TEST_F(TrackCalloutTest, TapsReportFieldIndexAndTrackButton)
{
    Value link = Value::dictionary({ { "EnableDataLink", true }, { "LinkToDefaultAction", false },
        { "LinkToReportTpl", "c4eb10b9-6fa3-5682-b908-e72ffa171f82" }, { "DataLinkQueryMapping", Value::array() } });
    // The hidden column comes first here, so the position among the shown lines and the index in
    // the row differ for every line. With it last, an index that ignored hidden fields would pass
    // unnoticed.
    Value columns = Value::array({ column("部门", "Dept"), column("人员", "Person"), column("客户", "Customer", Value::dictionary({ { "DataLink", link } })) });
    auto row = QXReportLineModel::initWithColumns(columns, Value::dictionary({ { "Dept", "销售部" }, { "Person", "张伟" }, { "Customer", "甲" } }),
        Value::dictionary({ { "Dept", "Dept" } }), Value::dictionary());
    auto listener = std::make_shared<Listener>();
    auto callout = QXLocusPaoPaoView::create();
    callout->setDelegate(listener);
    callout->refreshUIWithModel(row, QXMkRouteAnnotation::summaryPointType);
    // The second shown line, with one hidden field before it, is field 2 of the row.
    callout->clickedLabel(*callout->valueLabels()[1]);
    EXPECT_EQ(listener->lines, std::vector<int64_t>({ 2 }));
    callout->showLocusButtonClicked();
    EXPECT_EQ(listener->locus, 1);
    // The button must still take touches after a tap, or the track could be asked for just once
    // per callout.
    EXPECT_TRUE(callout->showLocusButton()->isUserInteractionEnabled());

    // A callout without a delegate answer does nothing.
    auto silent = QXLocusPaoPaoView::create();
    // No delegate is set on this one. There is nothing to compare afterwards: the two calls pass
    // if they return.
    silent->refreshUIWithModel(row, QXMkRouteAnnotation::summaryPointType);
    silent->clickedLabel(*silent->valueLabels()[1]);
    silent->showLocusButtonClicked();
}

// A field's colour is read as "#" and six hexadecimal digits. Text that does not fit this form
// falls back to the default grey instead of giving a half-read colour; the short form "#F00" is
// not expanded to red.
TEST_F(TrackCalloutTest, ValueColourAndEmptyValues)
{
    Value columns = Value::array({ column("人员", "Person"), column("备注", "Note") });
    // "Note" is left out of the values altogether, so its field exists with a header but has no
    // value.
    auto row = QXReportLineModel::initWithColumns(columns, Value::dictionary({ { "Person", "张伟" } }), Value::dictionary(), Value::dictionary());
    struct Case {
        const char* name;
        Value fontColor;
        Color colour;
    } cases[] = {
        { "red", Value("#FF0000"), Color(1, 0, 0, 1) },
        { "none keeps the default", Value(), QXColorMaker::gray171717WithAlpha(1) },
        { "malformed keeps the default", Value("#GG00zz"), QXColorMaker::gray171717WithAlpha(1) },
        { "too short keeps the default", Value("#F00"), QXColorMaker::gray171717WithAlpha(1) },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same row serves all the cases, so the colour is overwritten each time and a new
        // callout is made to read it; a callout filled earlier would show the previous case's
        // colour.
        row->reportFields()[0]->setFontColor(c.fontColor);
        auto callout = QXLocusPaoPaoView::create();
        callout->refreshUIWithModel(row, QXMkRouteAnnotation::historyPointType);
        EXPECT_EQ(callout->valueLabels()[0]->textColor(), c.colour);
        // A field without a value shows nothing, not "(null)".
        EXPECT_EQ(callout->valueLabels()[1]->text(), "");
    }
}

namespace {

// The id of the configuration row that open() uses unless a test names another.
constexpr const char* trackRowId = "d4b86c02-2ec5-56ec-8bd7-bba5cbe90ab3";

// Both track screens against the development server's track reports: a day of positions of four
// people (and the day before of two of them), their latest positions as the summary.
class TrackServerTest : public ServerTest {
protected:
    // The order matters: the window and its root must exist before a HUD asks for its view
    // controller, and the log-on and the track configuration must be answered before a screen
    // opens, because a screen finds its settings by the row id within that configuration.
    void SetUp() override
    {
        ServerTest::SetUp();
        Screen::mainScreen().setSize(Size(320, 568));
        Animator::shared().reset();
        Geocoder::shared().reset();
        m_window = std::make_shared<Window>(Screen::mainScreen().bounds());
        m_window->makeKeyAndVisible();
        m_root = std::make_shared<ViewController>();
        m_window->setRootViewController(m_root);
        // Messages are attached to the screen on top: the presented one if there is one, otherwise
        // the root. The function is asked again for every message, since tests present and dismiss
        // screens in between.
        QXProgressHUD::setCurrentViewControllerSource([this]() -> std::shared_ptr<ViewController> {
            auto presented = m_root->presentedViewController();
            return presented ? presented : m_root;
        });
        logOn();
        QXDataService::getClientConfigWithFunctionName(TrackConfigRecord::functionName);
        settle();
        // Forgets the log-on and configuration requests, so that the counts in the tests cover the
        // screen's own requests.
        server.clearRequests();
    }

    void TearDown() override
    {
        // The source holds a pointer to this fixture and is kept globally, so it is taken away
        // first; called after the fixture is gone, it would use a dead object.
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        m_window->setRootViewController(nullptr);
        m_window.reset();
        Animator::shared().reset();
        Geocoder::shared().reset();
        ServerTest::TearDown();
    }

    // Lets answers, route searches and animations run their course.
    void pass(double seconds = 2)
    {
        // Settling on both sides of the step in time is needed: the first round delivers what is
        // already under way, advancing the clock fires delayed work, and that work may send
        // requests or start further steps for the second round.
        settle();
        RunLoop::main().advance(seconds);
        settle();
    }

    // The template parameter is named like the platform's Screen class and hides it inside this
    // function, so Screen::mainScreen() cannot be used here.
    template <typename Screen>
    std::shared_ptr<Screen> open(const char* rowId = trackRowId)
    {
        auto screen = std::make_shared<Screen>();
        screen->setTitle("轨迹回放");
        // Title and configuration id are set before the screen is presented, because presenting it
        // starts the first load, which needs the id.
        screen->setConfigInstanceId(Value(rowId));
        m_root->presentViewController(screen, false);
        pass();
        return screen;
    }

    // Every text shown in the window: HUDs and alerts included.
    std::vector<std::string> textsOnScreen() const
    {
        std::vector<std::string> texts;
        // Visits the whole view tree from the window down. The cast also finds classes derived
        // from Label, such as the project's own, and a hidden label's own text is left out while
        // its children are still visited.
        std::function<void(const View&)> walk = [&](const View& view) {
            if (auto label = dynamic_cast<const Label*>(&view); label && !label->isHidden())
                texts.push_back(label->text());
            for (auto& child : view.subviews())
                walk(*child);
        };
        walk(*m_window);
        return texts;
    }

    // Compares whole texts, not parts: a label reading "查询失败" is found, one that merely contains
    // those words in a longer message is not.
    bool shows(const std::string& text) const
    {
        auto texts = textsOnScreen();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    std::shared_ptr<Window> m_window;
    std::shared_ptr<ViewController> m_root;
};

// Counts annotations of one class and one type. The cast comes first because a map can carry
// annotations of other classes, which have no type to ask for and must not count.
template <typename Annotation>
size_t countOfType(const std::vector<std::shared_ptr<MapAnnotation>>& annotations, int64_t type)
{
    return static_cast<size_t>(std::count_if(annotations.begin(), annotations.end(), [&](auto& annotation) {
        auto route = std::dynamic_pointer_cast<Annotation>(annotation);
        return route && route->type() == type;
    }));
}

} // namespace

// Follows one screen through its whole cycle: summary, one person's history, taps that must change
// nothing, and back to the summary. Each part starts from the state the one before it left, so the
// blocks cannot be reordered.
TEST_F(TrackServerTest, BaiduSummaryHistoryAndBack)
{
    auto screen = open<QXBDLocusPlaybackViewController>();
    auto map = screen->mapView();
    // The first load queries the summary with the configured sort and direction, one page of 30.
    auto queries = server.requestsForAction("doReportQuery");
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].field("limit"), "30");
    EXPECT_EQ(queries[0].field("sort"), "LocatedAt");
    EXPECT_EQ(queries[0].field("dir"), "ASC");
    EXPECT_EQ(queries[0].field("groupDir"), "ASC");
    EXPECT_EQ(countOfType<QXMkRouteAnnotation>(map->annotations(), QXMkRouteAnnotation::summaryPointType), 4u);
    // The map fills what lies between the bar and the handle: 568 - 64 - 40 = 464, starting at y
    // 64.
    EXPECT_EQ(map->frame(), Rect(0, 64, 320, 568 - 104));
    EXPECT_EQ(screen->filterWindow()->frame().y(), 568 - 40);
    EXPECT_EQ(screen->panelState(), TrackPanelState::Collapsed);
    // The raw readings are drawn in the kit's datum, and every point lies inside the fitted map.
    ASSERT_TRUE(screen->configDatas().coordinatesAreRawGPS());
    for (auto& annotation : screen->allRouteAnnotations()) {
        Point at = map->pointForCoordinate(annotation->coordinate());
        EXPECT_TRUE(map->bounds().contains(at)) << at.x << "," << at.y;
        auto raw = screen->configDatas().latitudeLongitudeOf(annotation->reportLineModel()->valueForHeaderDic());
        ASSERT_TRUE(raw);
        // The expected place is computed here from the raw reading, from WGS-84 to BD-09, and not
        // taken from the screen, so a skipped or doubled conversion shows up.
        LocationCoordinate2D converted = CoordinateTransform::wgs84ToBd09({ raw->first, raw->second });
        // 1e-5 of a degree is about a metre, enough for rounding but far less than the shift
        // between the two datums.
        EXPECT_NEAR(annotation->coordinate().latitude, converted.latitude, 1e-5);
        EXPECT_NEAR(annotation->coordinate().longitude, converted.longitude, 1e-5);
        // Guards the comparison above: at these places the datums differ by more than 0.005
        // degrees of longitude, several hundred metres, so a point left at its raw reading cannot
        // pass for a converted one.
        EXPECT_GT(std::abs(annotation->coordinate().longitude - raw->second), 0.005) << "drawn where the raw reading says";
    }

    // "查看轨迹" on 张伟's point: his history of two days, 16 points joined by 15 routes.
    auto row = std::find_if(screen->currentPointsData()->reportDataArray().begin(), screen->currentPointsData()->reportDataArray().end(),
        [](auto& line) { return line->valueForHeaderDic().get("人员") == Value("张伟"); });
    ASSERT_NE(row, screen->currentPointsData()->reportDataArray().end());
    // The callout is made by hand instead of being opened on the map; the screen takes the person
    // from the row the callout was filled with.
    auto callout = QXLocusPaoPaoView::create();
    callout->refreshUIWithModel(*row, QXMkRouteAnnotation::summaryPointType);
    // Cleared before the tap, so the last query found below belongs to the history and not to the
    // first load.
    server.clearRequests();
    screen->paopaoViewShowLocus(*callout);
    // More time than usual, because the history query is followed by a route search for each pair
    // of neighbouring points.
    pass(5);
    EXPECT_EQ(screen->indexValue(), Value("张伟"));
    auto history = server.requestsForAction("doReportQuery");
    ASSERT_FALSE(history.empty());
    EXPECT_NE(history.back().field("queryString").find("张伟"), std::string::npos) << history.back().field("queryString");
    EXPECT_EQ(countOfType<QXMkRouteAnnotation>(map->annotations(), QXMkRouteAnnotation::historyPointType), 16u);
    // Sixteen nodes in a line have 16 - 1 = 15 gaps, and each gap is one route with one overlay.
    EXPECT_EQ(screen->planNodes().size(), 16u);
    EXPECT_EQ(screen->routeSegmentCount(), 15);
    // A lower bound, not an exact count: a route can consist of several steps, and each step may
    // bring its own mark.
    EXPECT_GE(countOfType<QXMkRouteAnnotation>(map->annotations(), QXMkRouteAnnotation::routeStepType), 15u);
    EXPECT_EQ(map->overlays().size(), 15u);
    EXPECT_EQ(screen->panelState(), TrackPanelState::HistoryShown);
    EXPECT_EQ(screen->filterButton()->currentTitle(), "重置");

    // Taps on the empty map or on a point of the drawn history leave the handle saying "重置": the
    // route is still drawn and the handle is the way back to the summary.
    static_cast<BMKMapViewDelegate&>(*screen).mapView(*map, map->centerCoordinate());
    pass(1);
    EXPECT_EQ(screen->filterButton()->currentTitle(), "重置");
    map->selectAnnotation(screen->allRouteAnnotations().front(), false);
    pass(1);
    EXPECT_EQ(screen->filterButton()->currentTitle(), "重置");
    EXPECT_EQ(map->overlays().size(), 15u);
    map->deselectAnnotation(screen->allRouteAnnotations().front(), false);

    // The handle in that state runs the summary query again and collapses.
    server.clearRequests();
    // filterBegin acts by the panel's state: collapsed it opens the panel, open it runs the query,
    // and with a history shown it goes back to the summary. The tests below rely on this when they
    // call it twice in a row.
    screen->filterBegin();
    pass(2);
    EXPECT_EQ(server.requestsForAction("doReportQuery").size(), 1u);
    EXPECT_EQ(countOfType<QXMkRouteAnnotation>(map->annotations(), QXMkRouteAnnotation::summaryPointType), 4u);
    // The history's routes must leave the map together with its points, or they would lie under
    // the summary without belonging to any of its marks.
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_EQ(screen->panelState(), TrackPanelState::Collapsed);
    EXPECT_EQ(screen->filterButton()->currentTitle(), "筛选");
}

namespace {

// How a query, a history or a first load fails, and what the user is told of it, once: the server's
// refusal under "查询失败" by the screen, anything else by the sender alone. (The screens added
// "查询失败" to the sender's alert.)
struct TrackFailure {
    // Names the case in the trace of a failed expectation, since three tests run through the same
    // list.
    const char* name;
    // Prepares the server just before the request that is to fail. The test clears the fault and
    // the canned answer after each case.
    std::function<void(devserver::DevServer&)> fail;
    // The server's message, shown under "查询失败" when it refused.
    const char* message;
    // The sender's alert otherwise.
    const char* senderAlert;
};

// Shared by the panel query, the history and the first load, so that all three are held to the
// same behaviour. The list is built on first use and kept for the rest of the run.
const std::vector<TrackFailure>& trackFailures()
{
    static const std::vector<TrackFailure> failures {
        { "server error", [](devserver::DevServer& s) { s.setFault(devserver::FaultKind::ServerError, devserver::FaultRule { "doReportQuery", 1 }); },
            nullptr, "服务器错误，HTTP状态码：500" },
        { "connection dropped",
            [](devserver::DevServer& s) { s.setFault(devserver::FaultKind::DropConnection, devserver::FaultRule { "doReportQuery", -1 }); }, nullptr,
            QXInternetConnecter::networkFailureTitle },
        { "refused",
            [](devserver::DevServer& s) {
                // A refusal arrives with HTTP status 200 and says so only in the body, through
                // "success": false. Code that looked at the status alone would take it for a good
                // answer without rows.
                s.setCannedAnswer({ "doReportQuery", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"轨迹服务暂停"}})", {} });
            },
            "轨迹服务暂停", nullptr },
    };
    return failures;
}

} // namespace

TEST_F(TrackServerTest, BaiduFailedQueryIsNotReportedAsDone)
{
    // One screen is used for all three failures, which also shows that a failed query leaves it
    // able to run the next one.
    auto screen = open<QXBDLocusPlaybackViewController>();
    for (auto& c : trackFailures()) {
        SCOPED_TRACE(c.name);
        // A query collapses the panel; the handle opens it again.
        screen->filterBegin();
        pass(1);
        EXPECT_EQ(screen->panelState(), TrackPanelState::Expanded);
        // Empties the fixture's record of alerts, so that an alert of the previous case is not
        // counted again.
        shown = {};
        c.fail(server);
        screen->filterBegin();
        settle();
        // Half a second instead of the two of pass(): long enough for the answer to be handled,
        // short enough that a message which goes away by itself would still be on the screen to be
        // found.
        RunLoop::main().advance(0.5);
        settle();
        EXPECT_FALSE(shows("完成"));
        EXPECT_EQ(shows("查询失败"), c.message != nullptr);
        if (c.message) {
            EXPECT_TRUE(shows(c.message));
        }
        // Comparing the whole list checks the number as well as the text: a second alert for the
        // same failure makes it fail, and so does an alert next to the screen's own message.
        EXPECT_EQ(shown.alerts, c.senderAlert ? std::vector<std::string> { c.senderAlert } : std::vector<std::string> {});
        // The rows it still had stay drawn.
        EXPECT_EQ(countOfType<QXMkRouteAnnotation>(screen->mapView()->annotations(), QXMkRouteAnnotation::summaryPointType), 4u);
        if (c.message) {
            // The view tree is laid out first, because the picture is drawn from the frames as
            // they are at that moment.
            m_window->layoutNow();
            std::filesystem::create_directories("snapshots");
            EXPECT_TRUE(Renderer::writeSnapshot(*m_window, "snapshots/track-query-refused.png"));
        }
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-1, false);
        pass(1);
        // Both kinds of preparation are removed whichever one was used, so nothing is left over to
        // spoil the next case's query.
        server.clearFaults();
        server.clearCannedAnswers();
    }
}

TEST_F(TrackServerTest, BaiduFailedHistoryIsNeitherDrawnNorTakenForAnEmptyOne)
{
    auto screen = open<QXBDLocusPlaybackViewController>();
    auto map = screen->mapView();
    // Finds the person among the summary's rows and asks for the history as the callout's button
    // would. An assertion that fails in here leaves only this function, not the test, so the
    // expectations after the call still run.
    auto showHistoryOf = [&](const char* person) {
        auto& rows = screen->currentPointsData()->reportDataArray();
        auto row = std::find_if(rows.begin(), rows.end(), [&](auto& line) { return line->valueForHeaderDic().get("人员") == Value(person); });
        ASSERT_NE(row, rows.end()) << person;
        auto callout = QXLocusPaoPaoView::create();
        callout->refreshUIWithModel(*row, QXMkRouteAnnotation::summaryPointType);
        screen->paopaoViewShowLocus(*callout);
        pass(5);
    };
    // One history shown and left: its rows must not stand in for the next person's.
    showHistoryOf("张伟");
    ASSERT_EQ(screen->planNodes().size(), 16u);
    // The history is shown, so this call goes back to the summary, whose rows the next search for
    // a person needs.
    screen->filterBegin();
    pass(2);
    ASSERT_EQ(countOfType<QXMkRouteAnnotation>(map->annotations(), QXMkRouteAnnotation::summaryPointType), 4u);

    for (auto& c : trackFailures()) {
        SCOPED_TRACE(c.name);
        shown = {};
        c.fail(server);
        // Another person than the one shown before: if the old rows were kept and drawn after the
        // failure, 张伟's 16 points would appear and be caught by the count of history points.
        showHistoryOf("李娜");
        EXPECT_EQ(shows("查询失败"), c.message != nullptr);
        if (c.message) {
            EXPECT_TRUE(shows(c.message));
        }
        EXPECT_EQ(shown.alerts, c.senderAlert ? std::vector<std::string> { c.senderAlert } : std::vector<std::string> {});
        EXPECT_FALSE(shows("当前筛选条件下没有轨迹数据！")) << "a failed history is not an empty one";
        // The progress message has to end on failure too, not just when the drawing is finished.
        EXPECT_FALSE(shows("正在为您绘制轨迹"));
        EXPECT_EQ(countOfType<QXMkRouteAnnotation>(map->annotations(), QXMkRouteAnnotation::historyPointType), 0u);
        EXPECT_TRUE(map->overlays().empty());
        EXPECT_EQ(countOfType<QXMkRouteAnnotation>(map->annotations(), QXMkRouteAnnotation::summaryPointType), 4u) << "the summary stays whole";
        EXPECT_NE(screen->panelState(), TrackPanelState::HistoryShown);
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-1, false);
        pass(1);
        server.clearFaults();
        server.clearCannedAnswers();
    }
}

// Here the failure meets the very first query, before the screen has any rows to fall back on. A
// new screen is opened for each failure on each map kit, since a first load happens once per
// screen.
TEST_F(TrackServerTest, AFailedFirstLoadIsNotTakenForAnEmptyTrack)
{
    for (bool baidu : { true, false }) {
        for (auto& c : trackFailures()) {
            SCOPED_TRACE(std::string(baidu ? "Baidu, " : "AMap, ") + c.name);
            shown = {};
            // Set before the screen opens, because opening sends the query at once.
            c.fail(server);
            // Held through the common base class, which is all the checks below need; the two
            // screens differ only in their map.
            std::shared_ptr<QXLocusPlaybackViewController> screen;
            if (baidu)
                screen = open<QXBDLocusPlaybackViewController>();
            else
                screen = open<QXGDLocusPlaybackViewController>();
            EXPECT_EQ(shows("查询失败"), c.message != nullptr);
            EXPECT_EQ(shows("轨迹服务暂停"), c.message != nullptr);
            EXPECT_EQ(shown.alerts, c.senderAlert ? std::vector<std::string> { c.senderAlert } : std::vector<std::string> {});
            EXPECT_FALSE(shows("当前筛选条件下没有轨迹数据！")) << "a failed load is not an empty track";
            // The panel is there to query again.
            EXPECT_TRUE(screen->filterWindow());
            for (auto& alert : AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(-1, false);
            server.clearFaults();
            server.clearCannedAnswers();
            m_root->dismissViewControllerAnimated(false);
            pass(1);
        }
    }
}

// The 人员 condition's arrow lists the people of the track, read from the form field its template
// names, on the screen of either map kit. (It sent "getDistinctField" without a form or field, and
// the only answer was "加载失败 缺少参数：formTplId".)
TEST_F(TrackServerTest, ThePersonConditionsArrowListsThePeople)
{
    // The two screens are different types, so each case opens its own and hands it back as the
    // common base, which lets one body test both.
    struct Case {
        const char* kit;
        std::function<std::shared_ptr<QXLocusPlaybackViewController>()> open;
    } cases[] = {
        { "Baidu", [&] { return std::static_pointer_cast<QXLocusPlaybackViewController>(open<QXBDLocusPlaybackViewController>()); } },
        { "AMap", [&] { return std::static_pointer_cast<QXLocusPlaybackViewController>(open<QXGDLocusPlaybackViewController>()); } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.kit);
        auto screen = test.open();
        // The conditions are in the panel, so it must be open before the cells can be laid out and
        // tapped.
        screen->filterBegin();
        pass(1);
        // The queries of opening the screen are forgotten here, and what is counted below comes
        // from the arrow alone.
        server.clearRequests();
        auto table = screen->queryColumnsTableView();
        ASSERT_NE(table, nullptr);
        table->layoutIfNeeded();
        std::shared_ptr<QXReportQueryTableViewCell> person;
        // The condition is found by its header, because its row depends on the template's order of
        // conditions.
        for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
            auto cell = std::dynamic_pointer_cast<QXReportQueryTableViewCell>(table->cellForRow(IndexPath(row, 0)));
            if (cell && cell->queryModel() && cell->queryModel()->header() == Value("人员"))
                person = cell;
        }
        ASSERT_NE(person, nullptr);
        auto arrow = person->pullDownButton();
        // The arrow button exists for every cell, but it is added to the content view only where a
        // list is offered. Without this check a tap would land on whatever lies at that place.
        ASSERT_EQ(arrow->superview(), person->contentView()) << "the condition offers no list";
        // The arrow's middle is turned into window coordinates and tapped there, so the touch goes
        // through the view tree: an arrow covered by another view would fail here, while calling
        // its action directly would not notice.
        m_window->tap(arrow->convertRectTo(arrow->bounds(), m_window.get()).center());
        pass(1);
        auto asked = server.requestsForAction("getDistinctField");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].field("formTplId"), "form-location");
        EXPECT_EQ(asked[0].field("field"), "Person");
        // The message text is read only when the expectation fails, which means there is an alert
        // to take it from.
        EXPECT_TRUE(AlertView::visibleAlerts().empty()) << AlertView::visibleAlerts()[0]->message();
        auto list = screen->editors()->selectMenuView();
        ASSERT_TRUE(list->superview()) << "no list opened";
        std::vector<std::string> people;
        for (long row = 0; row < list->numberOfRowsInSection(0); ++row) {
            // Laid out again for each row, since a cell may not exist until the table has made it.
            list->layoutIfNeeded();
            if (auto cell = list->cellForRow(IndexPath(row, 0)))
                people.push_back(cell->textLabel()->text());
        }
        // Both lists are sorted, because the order of the distinct values is not what is tested.
        // The comparison still finds a missing, an additional or a repeated person.
        std::sort(people.begin(), people.end());
        std::vector<std::string> everyone { "张伟", "李娜", "王强", "赵敏" };
        std::sort(everyone.begin(), everyone.end());
        EXPECT_EQ(people, everyone);
        m_root->dismissViewControllerAnimated(false);
        pass(1);
    }
}

TEST_F(TrackServerTest, BaiduQueryWithoutRowsSaysSoInsteadOfDone)
{
    auto screen = open<QXBDLocusPlaybackViewController>();
    screen->filterBegin();
    pass(1);
    // Writes the condition's value straight into the model that the query reads, which leaves the
    // text input out of this test. The panel is opened beforehand so that the next filterBegin
    // runs the query.
    for (auto& condition : screen->currentPointsData()->reportQueryColumns()) {
        if (condition->header() == Value("人员"))
            condition->setDestValue(Value("没有这个人"));
    }
    screen->filterBegin();
    settle();
    RunLoop::main().advance(0.5);
    settle();
    EXPECT_TRUE(screen->currentPointsData()->reportDataArray().empty());
    // An answer without rows is a success for the server, so the screen must tell it from one with
    // rows by the rows themselves, and say so instead of "完成".
    EXPECT_TRUE(shows("当前筛选条件下没有轨迹数据！"));
    EXPECT_FALSE(shows("完成"));
}

namespace {

// A track report's answer of `count` rows, one person's positions a little apart, out of `total`.
std::string trackAnswer(int count, int total)
{
    Value rows = Value::array();
    for (int i = 0; i < count; ++i) {
        // 10 + i % 50 stays between 10 and 59, so the minute has two digits however many rows
        // there are; from row 50 on the times repeat. The places do not: row 4999 lies at 31.2 +
        // 4.999 = 36.199 degrees north, still a valid coordinate.
        rows.append(Value::dictionary({ { "Person", "张伟" }, { "LocatedAt", "2026/03/10 08:" + std::to_string(10 + i % 50) + ":00" },
            { "Latitude", std::to_string(31.2 + 0.001 * i) }, { "Longitude", std::to_string(121.4 + 0.001 * i) } }));
    }
    // The total is given separately from the rows, so an answer can claim more or fewer rows than
    // it carries.
    Value dto = Value::dictionary({ { "success", true }, { "message", "" }, { "data", rows }, { "total", total } });
    return Value::dictionary({ { "dto", dto } }).toJSON();
}

} // namespace

// Rows the screen leaves out of the drawing are named after a panel query and cut silently after the
// first load: Baidu reads one page of 30, AMap draws at most 101 of its whole answer.
TEST_F(TrackServerTest, RowsLeftOutAreNamedAfterAPanelQueryOnly)
{
    // Each case sets the rows sent against the total claimed, and says how many points are drawn
    // and whether the user is told. The pair of 101 and 150 rows checks the AMap limit at its
    // edge: 101 are all drawn, of 150 the last 49 are left out.
    struct Case {
        const char* name;
        bool baidu;
        bool panelQuery;
        int rows;
        // Neither number is enough alone. With 30 rows of a total of 45 the total shows that
        // something is missing; with 5000 rows and a total of 30 it is the count of rows received.
        int total;
        size_t drawn;
        bool named;
    } cases[] = {
        { "Baidu query, a page of a larger report", true, true, 30, 45, 30, true },
        { "Baidu query, the whole report", true, true, 30, 30, 30, false },
        { "Baidu first load, a page of a larger report", true, false, 30, 45, 30, false },
        { "Baidu first load, 5000 rows for a page of 30", true, false, 5000, 5000, 30, false },
        { "Baidu query, 5000 rows for a page of 30 said to be the whole report", true, true, 5000, 30, 30, true },
        { "AMap query, more than 101 rows", false, true, 150, 150, 101, true },
        { "AMap query, exactly 101 rows", false, true, 101, 101, 101, false },
        { "AMap first load, more than 101 rows", false, false, 150, 150, 101, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        devserver::CannedAnswer canned { "doReportQuery", 1, 200, "application/json; charset=utf-8", trackAnswer(c.rows, c.total), {} };
        // For a first load the answer must be in place before the screen opens. For a panel query
        // it must wait, or the first load would use it up and the panel query would get the
        // server's ordinary rows.
        if (!c.panelQuery)
            server.setCannedAnswer(canned);
        std::shared_ptr<QXLocusPlaybackViewController> screen;
        // The accessor for the map belongs to each screen's own class, so the map is taken there
        // and kept as the common MapView.
        std::shared_ptr<MapView> map;
        if (c.baidu) {
            auto baidu = open<QXBDLocusPlaybackViewController>();
            screen = baidu;
            map = baidu->mapView();
        } else {
            auto amap = open<QXGDLocusPlaybackViewController>();
            screen = amap;
            map = amap->mapView();
        }
        if (c.panelQuery) {
            screen->filterBegin();
            pass(1);
            server.setCannedAnswer(canned);
            screen->filterBegin();
            pass(1);
        }
        EXPECT_EQ(map->annotations().size(), c.drawn);
        auto alerts = AlertView::visibleAlerts();
        // Only notices with this title count, and exactly one is expected when rows were left out;
        // other alerts would not be mistaken for it.
        EXPECT_EQ(std::count_if(alerts.begin(), alerts.end(), [](auto& alert) { return alert->title() == "温馨提示"; }), c.named ? 1 : 0);
        for (auto& alert : alerts)
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearCannedAnswers();
        m_root->dismissViewControllerAnimated(false);
        pass(1);
    }
}

// A row's first picture comes from the server after the callout was laid out: the callout makes room
// for it at the left, at least 70 high, with the text moved to x 78 and centred against it.
TEST_F(TrackServerTest, CalloutMakesRoomForAPictureThatArrivesLater)
{
    // The picture column carries the id of its form, and the row's dataObjs, itself JSON text,
    // lists an instance with the same tplId. The two together say which record the photo belongs
    // to.
    Value columns = Value::fromJSON(R"([{"Id": "t-person", "Header": "人员", "FieldMap": "Person"},
        {"Id": "t-photo", "Header": "现场照片", "FieldMap": "Photo", "IsPicture": true, "FormId": "89f0df2d-6801-5366-ab14-6163cfdb9a17"}])");
    Value values = Value::dictionary({ { "Person", "张伟" }, { "Photo", "@@QX-FILE-IMG@@现场照片" },
        { "dataObjs", R"({"formInstances": [{"tplId": "89f0df2d-6801-5366-ab14-6163cfdb9a17", "instanceId": "9b6ae238-5b67-5b6b-bdab-7e7bdfbd2607"}]})" } });
    auto row = QXReportLineModel::initWithColumns(columns, values, Value::dictionary(), Value::dictionary());
    double h = row->lineHeight();
    auto callout = QXLocusPaoPaoView::create();
    callout->refreshUIWithModel(row, QXMkRouteAnnotation::historyPointType);
    // Checks that the picture is really still missing; if it were there already, the first layout
    // would be the final one and the test would say nothing about a late arrival.
    ASSERT_FALSE(row->firstImage());
    EXPECT_EQ(callout->frame(), Rect(0, 0, 300, 2 * h + 20));
    EXPECT_EQ(callout->headerLabels()[0]->frame().x(), 10);

    // The picture arrives in here. Nothing asks the callout to lay itself out again, so the new
    // frame below is its own doing.
    pass();
    ASSERT_TRUE(row->firstImage());
    double base = 2 * h + 20;
    // With lines of 20 the text would need 2 * 20 + 20 = 60, and the callout grows to 70; with
    // lines of 30 it needs 80 and keeps that height.
    EXPECT_EQ(callout->frame(), Rect(0, 0, 300, std::max(base, 70.0)));
    // The picture is 60 by 60 and centred in the height: in a callout of 70 it stands at y 5, in
    // one of 80 at y 10.
    EXPECT_EQ(callout->imageView()->frame(), Rect(10, (std::max(base, 70.0) - 60) / 2, 60, 60));
    // The text starts after the margin of 10, the picture's 60 and a gap of 8, which makes 78.
    EXPECT_EQ(callout->headerLabels()[0]->frame().x(), 78);
    // The text moves down by half of what the callout grew: for a text height of 60 in 70 its
    // first line stands at (70 - 60) / 2 + 10 = 15. Without growth it stays at the margin of 10.
    EXPECT_DOUBLE_EQ(callout->headerLabels()[0]->frame().y(), base < 70 ? (70 - base) / 2 + 10 : 10);
}

TEST_F(TrackServerTest, AMapDrawsEveryRowInGroups)
{
    auto screen = open<QXGDLocusPlaybackViewController>();
    auto queries = server.requestsForAction("doReportQuery");
    ASSERT_EQ(queries.size(), 1u);
    // No page size: the whole result comes back, grouped by person.
    EXPECT_EQ(queries[0].field("limit"), "");
    EXPECT_EQ(queries[0].field("groupBy"), "Person");
    // All 48 rows are below the limit of 101, so each has its point, and the four groups are the
    // four people.
    EXPECT_EQ(screen->mapView()->annotations().size(), 48u);
    EXPECT_EQ(screen->planLines().size(), 4u);
    for (auto& annotation : screen->mapView()->annotations()) {
        Point at = screen->mapView()->pointForCoordinate(annotation->coordinate());
        EXPECT_TRUE(screen->mapView()->bounds().contains(at));
    }
    EXPECT_EQ(screen->filterButton()->currentTitle(), "筛选");
    screen->filterBegin();
    pass(1);
    // The handle's title tells what the next tap will do: with the panel collapsed it opens the
    // filter, with it open it draws the track.
    EXPECT_EQ(screen->filterButton()->currentTitle(), "绘制轨迹");
}

TEST_F(TrackServerTest, AMapStartsANewGroupWheneverTheGroupColumnChanges)
{
    Value rows = Value::array();
    // 张伟 comes back after 李娜. Grouping by a table of names would give two groups, one of them with
    // three points, and would join places that do not follow each other in the answer.
    const char* people[] = { "张伟", "张伟", "李娜", "张伟" };
    for (int i = 0; i < 4; ++i) {
        rows.append(Value::dictionary({ { "Person", people[i] }, { "LocatedAt", "2026/03/10 08:1" + std::to_string(i) + ":00" },
            { "Latitude", std::to_string(31.2 + 0.001 * i) }, { "Longitude", std::to_string(121.4 + 0.001 * i) } }));
    }
    Value dto = Value::dictionary({ { "success", true }, { "message", "" }, { "data", rows }, { "total", 4 } });
    // Prepared before the screen opens, so that the first load gets these four rows.
    server.setCannedAnswer({ "doReportQuery", 1, 200, "application/json; charset=utf-8", Value::dictionary({ { "dto", dto } }).toJSON(), {} });
    auto screen = open<QXGDLocusPlaybackViewController>();
    ASSERT_EQ(screen->mapView()->annotations().size(), 4u);
    // 张伟, 张伟 | 李娜 | 张伟: a group ends where the column changes, not where a name was seen.
    auto& groups = screen->planLines();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(groups[1].size(), 1u);
    EXPECT_EQ(groups[2].size(), 1u);
    // Shows that the third group is 张伟's again and was neither merged into the first nor credited
    // to 李娜.
    EXPECT_EQ(groups[2][0]->reportLineModel()->valueForHeaderDic().get("人员"), Value("张伟"));
}

TEST_F(TrackServerTest, BaiduRouteAnswersInAnyOrderDrawEverySegmentAndFitOnceAllCame)
{
    auto screen = open<QXBDLocusPlaybackViewController>();
    auto map = screen->mapView();
    auto row = std::find_if(screen->currentPointsData()->reportDataArray().begin(), screen->currentPointsData()->reportDataArray().end(),
        [](auto& line) { return line->valueForHeaderDic().get("人员") == Value("张伟"); });
    ASSERT_NE(row, screen->currentPointsData()->reportDataArray().end());
    auto callout = QXLocusPaoPaoView::create();
    callout->refreshUIWithModel(*row, QXMkRouteAnnotation::summaryPointType);
    // The kit's own answers are held back far beyond the test; the answers come in reverse order.
    Geocoder::shared().setLatency(10000);
    screen->paopaoViewShowLocus(*callout);
    pass(3);
    auto nodes = screen->planNodes();
    ASSERT_EQ(nodes.size(), 16u);
    // No answer may have come yet, or the loop would add its 15 to routes already drawn.
    ASSERT_EQ(screen->routeSegmentCount(), 0);
    // Moves the map far away from the track. The screen fits the map to the routes when it is
    // done, so a centre still at 39.9 proves that it has not done so yet.
    map->setCenterCoordinate({ 39.9, 116.4 });
    map->setZoomLevel(16);
    // The test happens before the decrement, so the body sees 14 down to 0 for 16 nodes and stops
    // after 0, although the type has no negative numbers. Segment i joins node i to node i + 1.
    for (size_t segment = nodes.size() - 1; segment-- > 0;) {
        BMKDrivingStep step;
        step.entrace = { nodes[segment].pt, {} };
        step.exit = { nodes[segment + 1].pt, {} };
        // The line's points are map points, while the step's ends are coordinates, so the nodes
        // are converted here.
        step.points = { BMKMapPointForCoordinate(nodes[segment].pt), BMKMapPointForCoordinate(nodes[segment + 1].pt) };
        step.pointsCount = 2;
        BMKDrivingRouteResult result;
        result.routes.push_back({});
        result.routes.back().steps.push_back(step);
        BMKRouteSearch search;
        // Handed to the screen as the kit would, with error code 0 for a search that succeeded.
        // The search object is new each time, so the screen cannot tell the segment from it by
        // identity with one of its own.
        screen->onGetDrivingRouteResult(search, result, 0);
        // The answer for segment 0 comes last and is the one that may move the map, so it is left
        // out of this check; the fit itself is checked after the loop.
        if (segment > 0) {
            EXPECT_NEAR(map->centerCoordinate().latitude, 39.9, 1e-9) << "fitted before the last answer, at segment " << segment;
        }
    }
    EXPECT_EQ(screen->routeSegmentCount(), 15);
    EXPECT_EQ(map->overlays().size(), 15u);
    for (auto& annotation : screen->allRouteAnnotations()) {
        Point at = map->pointForCoordinate(annotation->coordinate());
        EXPECT_TRUE(map->bounds().contains(at)) << at.x << "," << at.y;
    }
}

// The points at the sides are the ones whose callout, centred on a mark, would reach past the
// map's edge. The callout's position is checked after the map had time to move.
TEST_F(TrackServerTest, BaiduCalloutNearAnEdgeMovesTheMapToShowIt)
{
    auto screen = open<QXBDLocusPlaybackViewController>();
    auto map = screen->mapView();
    ASSERT_FALSE(screen->allRouteAnnotations().empty());
    // The second round starts with the map where the first one left it, so the edge point is
    // looked up again by its present place on the screen.
    for (bool leftmost : { true, false }) {
        SCOPED_TRACE(leftmost ? "the leftmost point" : "the rightmost point");
        auto points = screen->allRouteAnnotations();
        auto edge = std::ranges::min_element(points, [&](auto& a, auto& b) {
            double ax = map->pointForCoordinate(a->coordinate()).x;
            double bx = map->pointForCoordinate(b->coordinate()).x;
            // Turning the comparison round makes the smallest element the rightmost point, so one
            // search serves both sides.
            return leftmost ? ax < bx : ax > bx;
        });
        map->selectAnnotation(*edge, false);
        pass(1);
        auto view = std::dynamic_pointer_cast<BMKAnnotationView>(std::static_pointer_cast<MapView>(map)->viewForAnnotation(edge->get()));
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->paopaoView());
        ASSERT_EQ(view->paopaoView()->superview(), view);
        // Within the loop this rectangle hides the fixture's record of alerts of the same name. It
        // is measured in the map's coordinates, where 0 at the top is the lower edge of the bar.
        Rect shown = view->paopaoView()->convertRectTo(view->paopaoView()->bounds(), map.get());
        EXPECT_GE(shown.minX(), 0);
        EXPECT_LE(shown.maxX(), map->bounds().maxX());
        EXPECT_GE(shown.minY(), 0) << "not under the bar";
        map->deselectAnnotation(*edge, false);
    }
}

TEST_F(TrackServerTest, UnknownConfigurationRowLeavesTheScreenEmpty)
{
    // The id is in no row of the configuration, so the screen has no report to ask: neither a
    // query nor a panel may appear.
    auto screen = open<QXGDLocusPlaybackViewController>("no-such-row");
    EXPECT_TRUE(server.requestsForAction("doReportQuery").empty());
    EXPECT_FALSE(screen->filterWindow());
}

// The panel's text input stays open when the keyboard goes, under the bar, which stays in front of
// it and its cover: the bar's way back finishes a value being typed, as the return key does, before
// the screen goes. (The value was dropped.)
TEST_F(TrackServerTest, TheWayBackWhileTypingFinishesTheValueFirst)
{
    auto screen = open<QXGDLocusPlaybackViewController>();
    // Stands in for the field of a condition, which gives the editor a place to attach to without
    // opening the panel.
    auto control = std::make_shared<View>(Rect(10, 300, 100, 30));
    screen->view()->addSubview(control);
    std::vector<Value> written;
    // The callback collects the values instead of keeping the last one, so a value finished twice,
    // once by the bar and once by the keyboard going, would show as two entries.
    screen->editors()->editCondition(control, "人员", Value(), ReportQueryEditors::EditText, Value(), [&](const Value& value, const Value&) { written.push_back(value); });
    ASSERT_TRUE(screen->editors()->inputTextField()->isFirstResponder());
    m_window->insertText("张伟");
    auto bar = customNavigationBar(*screen);
    ASSERT_TRUE(bar && bar->leftButton());
    auto back = bar->leftButton();
    // Tapped through the window, so the test also fails if the input or its cover lies over the
    // bar and takes the touch.
    m_window->tap(back->convertRectTo(back->bounds(), m_window.get()).center());
    pass();
    EXPECT_EQ(written, std::vector<Value> { Value("张伟") });
    EXPECT_EQ(m_root->presentedViewController(), nullptr) << "the screen did not go";
}

// A history point's callout stands in front of the drawn route: the route's arrows and the other
// points, whether made before the point was opened or after (when the callout moves the map and
// views come back into sight), are drawn behind it. The window's pixels inside the callout are the
// same with every other mark on the map hidden. (The arrows and pins were drawn over the callout,
// one arrow over its time.)
TEST_F(TrackServerTest, BaiduHistoryCalloutStandsInFrontOfTheRoute)
{
    auto screen = open<QXBDLocusPlaybackViewController>();
    auto map = screen->mapView();
    auto row = std::find_if(screen->currentPointsData()->reportDataArray().begin(), screen->currentPointsData()->reportDataArray().end(),
        [](auto& line) { return line->valueForHeaderDic().get("人员") == Value("张伟"); });
    ASSERT_NE(row, screen->currentPointsData()->reportDataArray().end());
    auto opener = QXLocusPaoPaoView::create();
    opener->refreshUIWithModel(*row, QXMkRouteAnnotation::summaryPointType);
    screen->paopaoViewShowLocus(*opener);
    pass(5);
    ASSERT_EQ(screen->routeSegmentCount(), 15);

    // The marks whose views stand where a callout stands.
    auto coveredMarks = [&](const std::shared_ptr<MapAnnotation>& shown, const Rect& callout) {
        // Leaves out the opened point's own view and hidden ones. Both rectangles are in the map's
        // coordinates: the views are its direct children, and the caller converts the callout's
        // frame first.
        size_t covered = 0;
        for (auto& view : map->subviews()) {
            auto mark = std::dynamic_pointer_cast<MapAnnotationView>(view);
            if (mark && mark->annotation() != shown && !mark->isHidden() && mark->frame().intersects(callout))
                ++covered;
        }
        return covered;
    };
    // The history point whose callout stands over the most marks.
    std::shared_ptr<MapAnnotation> chosen;
    // Starting at 0 with a strict comparison means that a callout which covers nothing is never
    // chosen; if none covers anything, the assertion after the loop stops the test instead of
    // letting it pass without a case.
    size_t most = 0;
    for (auto& annotation : map->annotations()) {
        auto point = std::dynamic_pointer_cast<QXMkRouteAnnotation>(annotation);
        if (!point || point->type() != QXMkRouteAnnotation::historyPointType)
            continue;
        map->selectAnnotation(annotation, false);
        // Opening a callout may move the map, so the marks are counted after it has come to rest.
        pass(1);
        ASSERT_TRUE(map->calloutView());
        size_t covered = coveredMarks(annotation, map->calloutView()->convertRectTo(map->calloutView()->bounds(), map.get()));
        if (covered > most) {
            most = covered;
            chosen = annotation;
        }
        // Closed again before the next point is opened, so that each count is made with a single
        // callout on the map.
        map->deselectAnnotation(annotation, false);
        pass(1);
    }
    ASSERT_TRUE(chosen) << "no callout stands over another mark";
    map->selectAnnotation(chosen, false);
    pass(1);
    auto callout = map->calloutView();
    ASSERT_TRUE(callout);
    Rect calloutInMap = callout->convertRectTo(callout->bounds(), map.get());
    // Counted anew, because the map has moved several times since the point was chosen; without a
    // covered mark the comparison of the pictures would prove nothing.
    EXPECT_GT(coveredMarks(chosen, calloutInMap), 0u);

    m_window->layoutNow();
    std::filesystem::create_directories("snapshots");
    EXPECT_TRUE(Renderer::writeSnapshot(*m_window, "snapshots/track-history-callout.png"));
    // Drawn at two pixels per point, which is why the loops below multiply the coordinates by 2.
    Image withMarks = Renderer::imageOfView(*m_window, 2);
    auto carrier = std::static_pointer_cast<MapView>(map)->viewForAnnotation(chosen.get());
    ASSERT_TRUE(carrier);
    // The callout belongs to the view of its own point, so that view has to stay visible;
    // everything else on the map goes, and the second picture shows what the callout looks like
    // with nothing that could lie over it.
    for (auto& view : map->subviews()) {
        if (view != carrier)
            view->setHidden(true);
    }
    Image calloutAlone = Renderer::imageOfView(*m_window, 2);
    for (auto& view : map->subviews())
        view->setHidden(false);

    // Inside the callout's frame, past its rounded edge, every pixel is the callout's own.
    Rect inside = callout->convertRectTo(callout->bounds(), nullptr).insetBy(6, 6);
    int differing = 0;
    int compared = 0;
    for (int y = static_cast<int>(inside.minY() * 2); y < static_cast<int>(inside.maxY() * 2); ++y) {
        for (int x = static_cast<int>(inside.minX() * 2); x < static_cast<int>(inside.maxX() * 2); ++x) {
            Color a = withMarks.pixelColor(x, y);
            Color b = calloutAlone.pixelColor(x, y);
            ++compared;
            // The three differences are added up, and the comparison then adds 1 or 0 to the
            // count. With channels from 0 to 1, a sum of 0.02 forgives rounding but not an arrow
            // or a pin.
            differing += std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 0.02;
        }
    }
    // Without this an empty rectangle, for instance from a callout outside the window, would leave
    // the loops unused and the count of differences at 0.
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(differing, 0) << "marks of the route are drawn over the callout";
}
