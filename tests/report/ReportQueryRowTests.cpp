// The query condition row on its own: the value views each data type and operator call for, the
// edits it hands to its host, the write-back into the condition, and the address cascade over a
// small region tree.
#include "foundation/QXColorMaker.h"
#include "foundation/QXLabel.h"
#include "platform/base/Bundle.h"
#include "platform/base/FileSystem.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "report/QXSelectButton.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportQueryModel.h"
#include "report/query/QXReportQueryTabelViewCellDelegate.h"
#include "report/query/QXReportQueryTableViewCell.h"
#include "report/query/ReportAddressQueryValue.h"
#include "report/query/ReportQueryConditionTable.h"
#include "tests/report/ReportQueryTestSupport.h"

#include <gtest/gtest.h>

using qx::Value;

namespace {

// One recorded call of queryCellView. Header and old value are kept as description() text for
// direct comparison, subView as the shared pointer so a test can check which control was tapped,
// and list as a Value so that no list stays distinct from an empty one.
struct Edit {
    std::string header;
    std::shared_ptr<qx::View> subView;
    std::string oldValue;
    int64_t type;
    Value list;
};

// Records what the row asks for and does nothing more. A test plays the host's part itself: it
// answers an edit with row->setValue, and after a refreshUI call it refreshes the row by hand to
// see the new layout.
class RecordingHost : public QXReportQueryTabelViewCellDelegate {
public:
    void queryCellView(QXReportQueryTableViewCell&, const Value& header, const std::shared_ptr<qx::View>& subView, const Value& oldValue,
        ReportQueryEditType type, const Value& list) override
    {
        edits.push_back({ header.description(), subView, oldValue.description(), type, list });
    }
    void refreshUI() override { ++refreshes; }

    std::vector<Edit> edits;
    int refreshes { 0 };
};

// Builds a condition from its template, then sets the operator code and the values. An argument
// left as none skips its setter, so the condition keeps whatever the template gave it there.
std::shared_ptr<QXReportQueryModel> condition(Value definition, const char* code = "", Value dest = Value(), Value start = Value(),
    Value end = Value())
{
    auto model = QXBaseModel::modelWithDicData<QXReportQueryModel>(definition);
    // nullptr and "" differ: nullptr leaves the operator unset, while "", the default, sets an
    // empty code.
    if (code)
        model->setOperatorName(Value(code));
    if (!dest.isNone())
        model->setDestValue(dest);
    if (!start.isNone())
        model->setStartValue(start);
    if (!end.isNone())
        model->setEndValue(end);
    return model;
}

// Cases in this test use DataType 0 for text, 1 for number, 2 for date and 3 for choice. Columns
// made here share the Id "q", so a test that must tell two of them apart sets another Id.
Value column(int dataType, const char* header = "金额")
{
    return Value::dictionary({ { "Id", "q" }, { "Header", header }, { "DataType", dataType }, { "ShowOperator", true } });
}

// A condition whose template names the form field that holds its values.
Value listedColumn(int dataType, const char* header)
{
    Value definition = column(dataType, header);
    definition.set("FormId", "form-sales-order");
    definition.set("FieldId", "Customer");
    return definition;
}

// An address is a text column with IsAddress set. Level is a string: "3" gives three level
// buttons, and "5" gives four buttons with a label for the detail part below them.
Value addressColumn(const char* level)
{
    return Value::dictionary({ { "Id", "q-region" }, { "Header", "区域" }, { "DataType", 0 }, { "IsAddress", true }, { "Level", level },
        { "ShowOperator", true } });
}

// A value view counts as shown when it sits directly in the row's content view; isHidden() is not
// looked at. The null check covers a view the row does not have.
bool shown(const std::shared_ptr<qx::View>& view, const QXReportQueryTableViewCell& row)
{
    return view && view->superview() == row.contentView();
}

// Joins the titles of the address buttons that are in the content view. The row may hold more
// buttons than it shows, so those outside are skipped. A level without a choice gives "[]", which
// keeps it apart from a level that is not there.
std::string titles(const QXReportQueryTableViewCell& row)
{
    std::string text;
    for (auto& button : row.addressButtons()) {
        if (button->superview() == row.contentView())
            text += "[" + button->title() + "]";
    }
    return text;
}

} // namespace

class ReportQueryRowTest : public ::testing::Test {
protected:
    // The virtual clock goes in before the main loop is reset, and the region tree is installed
    // before a row exists, so the row is made and filled with both in place.
    void SetUp() override
    {
        qx::Clock::setCurrent(std::make_shared<qx::VirtualClock>());
        qx::RunLoop::main().reset();
        qx::RunLoop::main().adoptCurrentThread();
        regions.install();
        host = std::make_shared<RecordingHost>();
        row = std::make_shared<QXReportQueryTableViewCell>(qx::TableViewCellStyle::Subtitle, "reuseQueryCell");
        row->setDelegate(host);
    }

    // The reverse of SetUp: the row goes first, while the region tree, the loop and the clock it
    // was made under are still there.
    void TearDown() override
    {
        row.reset();
        regions.remove();
        qx::RunLoop::main().reset();
        qx::Clock::reset();
    }

    // Keeps the condition in current because the row writes into that same object, which is where
    // tests read the result of setValue. Showing a second condition reuses the row, so views left
    // over from the first would be noticed.
    void show(const std::shared_ptr<QXReportQueryModel>& model)
    {
        current = model;
        row->refreshWithQueryModel(model);
    }

    // The tests rely on this tree's content: two top entries with 中国 second, two regions under 中国,
    // and two under 广东省 with 深圳市 first.
    RegionTreeResource regions;
    std::shared_ptr<RecordingHost> host;
    std::shared_ptr<QXReportQueryTableViewCell> row;
    std::shared_ptr<QXReportQueryModel> current;
};

// The cases run one after another on one row, so each also checks that the views of the case
// before are gone: "choice without a form field" must lose the pull-down button that "choice" has
// just shown.
TEST_F(ReportQueryRowTest, ShowsTheValueViewsOfEachDataTypeAndOperator)
{
    // The value slots follow the screen's width.
    for (double screenWidth : { 320.0, 375.0 }) {
        SCOPED_TRACE(screenWidth);
        // The screen is shared by the whole process, so its size is put back at the end of each
        // pass. Keep to EXPECT inside this loop: a failing ASSERT would return from the test and
        // leave the changed size to later tests.
        qx::Size previous = qx::Screen::mainScreen().size();
        qx::Screen::mainScreen().setSize(qx::Size(screenWidth, previous.height));
        // The row from SetUp was made before the size changed. A new one makes sure no measure
        // taken at creation carries over from the other width.
        row = std::make_shared<QXReportQueryTableViewCell>(qx::TableViewCellStyle::Subtitle, "reuseQueryCell");
        row->setDelegate(host);
        // Values start at x 185 and leave 10 points free at the right edge, hence 195: 125 points
        // wide on a 320 screen, 180 on a 375 one.
        const double width = screenWidth - 195;
        struct Case {
            const char* name;
            Value definition;
            const char* code;
            Value dest, start, end;
            // What the row shows: the value labels' texts (none when hidden), the date buttons' titles
            // (none when hidden), whether the pull-down button is there, the address buttons' titles.
            std::optional<std::string> startText, endText, startDate, endDate;
            bool pullDown;
            std::string addresses;
        };
        // Things to note in the table: a date is cut at its "T", so 2026-03-01T00:00:00 shows as
        // 2026-03-01, while 2026/03/01 shows whole. A period such as ThisMonth hides its start
        // value although it has one. "中国|广东省|" splits into three parts, the last empty. In
        // "A|B|C|D|科技园" the first four parts fill the buttons and the fifth fills the label. An
        // empty date title means a visible button without a date, not a hidden one.
        const Case cases[] = {
            { "text with its form field", listedColumn(0, "客户"), "like", Value("华东"), {}, {}, "华东", {}, {}, {}, true, "" },
            { "text without a form field", column(0, "客户"), "like", Value("华东"), {}, {}, "华东", {}, {}, {}, false, "" },
            { "text with a list of its own", column(0, "客户"), "like", Value("华东"), {}, {}, "华东", {}, {}, {}, true, "" },
            { "number", column(1), "=", Value(5), {}, {}, "5", {}, {}, {}, false, "" },
            { "number range", column(1), "range", {}, Value("1"), Value("9"), "1", "9", {}, {}, false, "" },
            { "date range", column(2, "下单日期"), "range", {}, Value("2026-03-01T00:00:00"), Value("2026-03-31T00:00:00"), {}, {}, "2026-03-01",
                "2026-03-31", false, "" },
            { "date without T", column(2, "下单日期"), ">=", {}, Value("2026/03/01"), {}, {}, {}, "2026/03/01", {}, false, "" },
            { "date, empty code", column(2, "下单日期"), "", {}, {}, {}, {}, {}, "", {}, false, "" },
            { "date period", column(2, "下单日期"), "ThisMonth", {}, Value("2026-03-01T00:00:00"), {}, {}, {}, {}, {}, false, "" },
            { "address typed", addressColumn("3"), "input", Value("深圳"), {}, {}, "深圳", {}, {}, {}, false, "" },
            { "address levels", addressColumn("3"), "", Value("中国|广东省|"), {}, {}, {}, {}, {}, {}, false, "[中国][广东省][]" },
            { "address with detail", addressColumn("5"), "", Value("A|B|C|D|科技园"), {}, {}, "科技园", {}, {}, {}, false, "[A][B][C][D]" },
            { "choice", Value::dictionary({ { "Id", "q-grade" }, { "Header", "等级" }, { "DataType", 3 }, { "FormId", "f" }, { "FieldId", "g" } }), "",
                Value("优"), {}, {}, "优", {}, {}, {}, true, "" },
            { "choice without a form field", Value::dictionary({ { "Id", "q-grade" }, { "Header", "等级" }, { "DataType", 3 } }), "", Value("优"), {}, {}, "优",
                {}, {}, {}, false, "" },
            { "unknown type", column(7), "=", Value("x"), {}, {}, {}, {}, {}, {}, false, "" },
        };
        for (auto& each : cases) {
            SCOPED_TRACE(each.name);
            auto model = condition(each.definition, each.code, each.dest, each.start, each.end);
            // This case has the same template as the one before it and differs only by the list
            // set here. The case is found by its name, so the text here and in the table must
            // change together.
            if (std::string(each.name) == "text with a list of its own")
                model->setDataSourceArray(Value::array({ "华东建工集团" }));
            show(model);
            auto startLabel = row->valueLabelStart();
            auto endLabel = row->valueLabelEnd();
            // Testing shown() first also keeps text() from being called on a null label. A hidden
            // label compares as nullopt, a visible empty one as "".
            EXPECT_EQ(shown(startLabel, *row) ? std::optional(startLabel->text()) : std::nullopt, each.startText);
            EXPECT_EQ(shown(endLabel, *row) ? std::optional(endLabel->text()) : std::nullopt, each.endText);
            auto startDate = row->dateButtonStart();
            auto endDate = row->dateButtonEnd();
            EXPECT_EQ(shown(startDate, *row) ? std::optional(startDate->title()) : std::nullopt, each.startDate);
            EXPECT_EQ(shown(endDate, *row) ? std::optional(endDate->title()) : std::nullopt, each.endDate);
            EXPECT_EQ(shown(row->pullDownButton(), *row), each.pullDown);
            EXPECT_EQ(titles(*row), each.addresses);
            // Values stand in slots of 40 points from y 10, at x 185, as wide as the screen leaves.
            if (shown(endLabel, *row)) {
                // The second slot: 10 + 40 = 50.
                EXPECT_EQ(endLabel->frame(), qx::Rect(185, 50, width, 30));
            }
            if (shown(endDate, *row)) {
                EXPECT_EQ(endDate->frame(), qx::Rect(185, 50, width, 30));
            }
            if (each.addresses == "[A][B][C][D]") {
                // The fourth button stands at 10 + 3 * 40 = 130, and the detail label takes the
                // fifth slot at 10 + 4 * 40 = 170.
                EXPECT_EQ(row->addressButtons()[3]->frame(), qx::Rect(185, 130, width, 30));
                EXPECT_EQ(startLabel->frame(), qx::Rect(185, 170, width, 30));
            }
            if (each.pullDown) {
                EXPECT_EQ(startLabel->frame(), qx::Rect(185, 10, width, 30));
                // The button lies over the right end of the label, whose width does not shrink for
                // it: on a 320 screen the label runs from 185 to 310 and the button from 280 to
                // 310.
                EXPECT_EQ(row->pullDownButton()->frame(), qx::Rect(screenWidth - 40, 10, 30, 30));
            }
        }
        qx::Screen::mainScreen().setSize(previous);
    }
}

TEST_F(ReportQueryRowTest, HeaderIsCentredWhenShortGrowsWhenLongAndIsRedWhileRequired)
{
    show(condition(column(0, "客户")));
    // Fetched once and checked again after later refreshes, so the test also needs the row to keep
    // the same label.
    auto header = row->headerLabel();
    double height = current->headerHeight();
    // Centring is expected only for a header lower than one 30-point slot; a taller one would make
    // the frame expected next wrong.
    ASSERT_LT(height, 30);
    // A row with one slot is 50 points high, so a header 20 high, for example, would stand at y
    // 15.
    EXPECT_EQ(header->frame(), qx::Rect(10, (50 - height) / 2, 65, height));
    EXPECT_EQ(row->operatorButton()->frame(), qx::Rect(85, 10, 90, 30));
    EXPECT_FALSE(row->operatorButton()->isHidden());
    EXPECT_EQ(header->textColor(), QXColorMaker::gray171717WithAlpha(1));

    show(condition(column(0, "客户所在区域及其上级单位的完整名称")));
    // From 30 points up the header is no longer centred: it starts at y 10 like the first value
    // slot, and the condition's height grows beyond 50 to hold it.
    EXPECT_GE(current->headerHeight(), 30);
    EXPECT_EQ(header->frame().origin.y, 10);
    EXPECT_GT(current->height(), 50);

    // False makes the condition required. The row is refreshed after each change of the flag,
    // since the colour is checked on the refreshed row.
    current->setNullabel(false);
    row->refreshWithQueryModel(current);
    EXPECT_EQ(header->textColor(), QXColorMaker::redFF3B30WithAlpha(1));
    current->setNullabel(true);
    row->refreshWithQueryModel(current);
    EXPECT_EQ(header->textColor(), QXColorMaker::gray171717WithAlpha(1));

    // A condition without the operator shown hides the button; a locked one takes no room.
    Value hidden = column(1);
    hidden.set("ShowOperator", false);
    hidden.set("IsLock", true);
    show(condition(hidden, nullptr));
    EXPECT_TRUE(row->operatorButton()->isHidden());
    EXPECT_EQ(current->height(), 0);
    // The subviews may keep their frames in a row of height 0; without clipping they would be
    // drawn over the neighbouring rows.
    EXPECT_TRUE(row->clipsToBounds());
}

TEST_F(ReportQueryRowTest, LockedConditionsTakeNoRoomAfterAQueryIsLoaded)
{
    // Loading conditions sets every condition's operator from the query string; a locked number,
    // date or address condition must still take no room in a query panel.
    auto processor = QXReportDataProcessor::create();
    Value columns = Value::array();
    // The list is evaluated before the loop variable comes into scope, so column(1) still calls
    // the function. The variable is a copy because the elements of an initializer list are const
    // and IsLock has to be set.
    for (Value column : { column(1), column(2, "日期"), addressColumn("3") }) {
        column.set("IsLock", true);
        columns.append(column);
    }
    // Set before the columns are prepared, so that it is there when the conditions are built. The
    // number and date columns match its entry by the Id "q"; the address column has the Id
    // "q-region" and no entry.
    processor->setQueryString(Value(R"([{"Id":"q","Operator":"range","StartValue":"1","EndValue":"2"}])"));
    processor->prepareReportQueryColunmsWithData(columns);
    // Locked conditions stay in the list and differ only in height. Without this check an empty
    // list would let the loop pass with nothing tested.
    ASSERT_EQ(processor->reportQueryColumns().size(), 3u);
    for (auto& locked : processor->reportQueryColumns()) {
        EXPECT_EQ(locked->height(), 0) << locked->header().stringValue();
        // Changing the operator afterwards must not bring a height back either.
        locked->setOperatorName(Value("="));
        EXPECT_EQ(locked->height(), 0) << locked->header().stringValue();
    }
}

TEST_F(ReportQueryRowTest, HandsEveryTapToTheHostWithItsEditor)
{
    show(condition(column(2, "下单日期"), "range", {}, Value("2026-03-01T00:00:00")));
    // The condition holds only the code "range", so the shown name is put on the button by hand.
    // The old value sent for an operator is the button's title.
    row->operatorButton()->setTitle("时间段");
    row->operatorButton()->touchesEnded({});
    row->dateButtonStart()->touchesEnded({});
    row->dateButtonEnd()->touchesEnded({});
    ASSERT_EQ(host->edits.size(), 3u);
    EXPECT_EQ(host->edits[0].header, "下单日期");
    EXPECT_EQ(host->edits[0].subView, row->operatorButton());
    EXPECT_EQ(host->edits[0].type, ReportQueryEditTypeChoice);
    EXPECT_EQ(host->edits[0].oldValue, "时间段");
    EXPECT_EQ(host->edits[0].list.count(), 16u);
    EXPECT_EQ(host->edits[0].list.items()[0].stringValue(), "时间段");
    EXPECT_EQ(host->edits[1].subView, row->dateButtonStart());
    EXPECT_EQ(host->edits[1].type, ReportQueryEditTypeDate);
    // The old value is the text on the button, not the stored value with its time.
    EXPECT_EQ(host->edits[1].oldValue, "2026-03-01");
    EXPECT_TRUE(host->edits[1].list.isNone());
    EXPECT_EQ(host->edits[2].subView, row->dateButtonEnd());

    host->edits.clear();
    show(condition(column(1), "range", {}, Value("1"), Value("9")));
    // Labels report a tap through their action, not through touchesEnded. The order of taps fixes
    // the order of the edits: start, end, then operator.
    for (auto label : { row->valueLabelStart(), row->valueLabelEnd() })
        label->action()(*label);
    row->operatorButton()->touchesEnded({});
    ASSERT_EQ(host->edits.size(), 3u);
    EXPECT_EQ(host->edits[0].type, ReportQueryEditTypeText);
    EXPECT_EQ(host->edits[0].oldValue, "1");
    EXPECT_EQ(host->edits[1].subView, row->valueLabelEnd());
    EXPECT_EQ(host->edits[1].oldValue, "9");
    EXPECT_EQ(host->edits[2].list.count(), 7u);

    // An address level offers the list of its level; a deeper level has none before a choice.
    host->edits.clear();
    show(condition(addressColumn("3")));
    row->addressButtons()[0]->touchesEnded({});
    row->addressButtons()[1]->touchesEnded({});
    ASSERT_EQ(host->edits.size(), 2u);
    EXPECT_EQ(host->edits[0].type, ReportQueryEditTypeChoice);
    ASSERT_EQ(host->edits[0].list.count(), 2u);
    EXPECT_EQ(host->edits[0].list.items()[1].get("Name").stringValue(), "中国");
    // The tap is still handed over, but with no list, because no first level has been chosen whose
    // sub-regions could be offered.
    EXPECT_TRUE(host->edits[1].list.isNone());

    // Without a host nothing is sent and nothing breaks.
    row->setDelegate({});
    // The count stays at the two edits recorded before the host was taken away.
    row->addressButtons()[0]->touchesEnded({});
    EXPECT_EQ(host->edits.size(), 2u);
}

TEST_F(ReportQueryRowTest, AnOperatorChangeClearsTheValuesAndAsksTheHostToReload)
{
    Value amount = column(1);
    amount.set("DefaultValue", 10);
    show(condition(amount, "range", {}, Value("1"), Value("9")));
    // The control passed last decides what is written. For the operator button the first value is
    // the shown name, kept in Operator(), and the second is the code, kept in operatorName().
    row->setValue(Value("等于"), Value("="), row->operatorButton());
    EXPECT_EQ(host->refreshes, 1);
    EXPECT_EQ(row->operatorButton()->title(), "等于");
    EXPECT_EQ(current->Operator().stringValue(), "等于");
    EXPECT_EQ(current->operatorName().stringValue(), "=");
    // The single value falls back to the default; start and end are gone.
    EXPECT_EQ(current->destValue().integerValue(), 10);
    EXPECT_TRUE(current->startValue().isNone());
    EXPECT_TRUE(current->endValue().isNone());
    // The recording host only counted the request to reload, so the test does the refresh itself.
    row->refreshWithQueryModel(current);
    EXPECT_EQ(row->valueLabelStart()->text(), "10");
    EXPECT_FALSE(shown(row->valueLabelEnd(), *row));

    // A period shows no date; 时间段 grows the row to two date buttons.
    show(condition(column(2, "下单日期"), "ThisMonth", {}, Value("2026-03-01T00:00:00")));
    EXPECT_FALSE(shown(row->dateButtonStart(), *row));
    row->setValue(Value("时间段"), Value("range"), row->operatorButton());
    // Two slots need 10 + 2 * 40 = 90 points.
    EXPECT_GE(current->height(), 90);
    row->refreshWithQueryModel(current);
    EXPECT_TRUE(shown(row->dateButtonStart(), *row));
    EXPECT_TRUE(shown(row->dateButtonEnd(), *row));
    // The start date given to the period was cleared with the operator change, so the button
    // appears without a date.
    EXPECT_EQ(row->dateButtonStart()->title(), "");

    // "全部" has no code: the condition is left without one.
    row->setValue(Value("全部"), Value(), row->operatorButton());
    EXPECT_TRUE(current->operatorName().isNone());
    // Counted over the whole test: one reload for each of the three operator changes.
    EXPECT_EQ(host->refreshes, 3);
}

TEST_F(ReportQueryRowTest, WritesValuesIntoTheConditionBySubView)
{
    show(condition(column(2, "下单日期"), "range"));
    row->setValue(Value("2026-03-01T00:00:00"), Value(), row->dateButtonStart());
    row->setValue(Value("2026-03-31T00:00:00"), Value(), row->dateButtonEnd());
    // The button shows the date part while the condition keeps the full text with its time.
    EXPECT_EQ(row->dateButtonStart()->title(), "2026-03-01");
    EXPECT_EQ(current->startValue().stringValue(), "2026-03-01T00:00:00");
    EXPECT_EQ(current->endValue().stringValue(), "2026-03-31T00:00:00");

    show(condition(column(1), "range"));
    // With "range" the start label writes the start value. With a single-value operator, as in the
    // "like" case below, the same label writes destValue.
    row->setValue(Value("100"), Value(), row->valueLabelStart());
    row->setValue(Value("200"), Value(), row->valueLabelEnd());
    EXPECT_EQ(current->startValue().stringValue(), "100");
    EXPECT_EQ(current->endValue().stringValue(), "200");
    EXPECT_TRUE(current->destValue().isNone());
    EXPECT_EQ(row->valueLabelEnd()->text(), "200");

    // The code argument matters only for the operator button.
    show(condition(column(0, "客户"), "like"));
    row->setValue(Value("华东"), Value("="), row->valueLabelStart());
    EXPECT_EQ(current->destValue().stringValue(), "华东");
    EXPECT_EQ(current->operatorName().stringValue(), "like");
}

TEST_F(ReportQueryRowTest, AddressLevelsCascadeAndBuildTheValue)
{
    show(condition(addressColumn("3")));
    // A reference to the row's own list, not a copy: the size check after the level-5 condition is
    // shown depends on seeing the buttons added by then.
    auto& buttons = row->addressButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[1]->tag(), 1);

    row->setValue(Value("中国"), Value(), buttons[0]);
    // A part for each level is written even when empty, so three levels give two separators.
    EXPECT_EQ(current->destValue().stringValue(), "中国||");
    // The lists are kept by the zero-based index of the level that offers them: "address1" holds
    // the sub-regions of the choice made on button 0.
    ASSERT_TRUE(row->addressDic().get("address1").isArray());
    EXPECT_EQ(row->addressDic().get("address1").count(), 2u);
    row->setValue(Value("广东省"), Value(), buttons[1]);
    EXPECT_EQ(current->destValue().stringValue(), "中国|广东省|");
    EXPECT_EQ(row->addressDic().get("address2").count(), 2u);
    // A region without sub-regions leaves the next level without a list.
    row->setValue(Value("广州市"), Value(), buttons[2]);
    EXPECT_EQ(current->destValue().stringValue(), "中国|广东省|广州市");
    EXPECT_FALSE(row->addressDic().contains("address3"));

    // The level above offers the sub-regions of the last choice there, also after a refresh.
    host->edits.clear();
    row->refreshWithQueryModel(current);
    EXPECT_EQ(titles(*row), "[中国][广东省][广州市]");
    buttons[2]->touchesEnded({});
    ASSERT_EQ(host->edits.size(), 1u);
    EXPECT_EQ(host->edits[0].list.items()[0].get("Name").stringValue(), "深圳市");

    // Choosing the first level again clears the levels below it and their lists.
    row->setValue(Value("中国"), Value(), buttons[0]);
    EXPECT_EQ(titles(*row), "[中国][][]");
    EXPECT_FALSE(row->addressDic().contains("address2"));
    EXPECT_EQ(current->destValue().stringValue(), "中国||");

    // A level-5 condition keeps its detail part when a level changes.
    show(condition(addressColumn("5")));
    // Level 5 has four buttons; the fifth part of the value comes from the label, so "美国||||" has
    // four separators.
    ASSERT_EQ(buttons.size(), 4u);
    row->setValue(Value("美国"), Value(), buttons[0]);
    EXPECT_EQ(current->destValue().stringValue(), "美国||||");
    row->setValue(Value("科技园"), Value(), row->valueLabelStart());
    EXPECT_EQ(current->destValue().stringValue(), "美国||||科技园");
    row->setValue(Value("中国"), Value(), buttons[0]);
    EXPECT_EQ(current->destValue().stringValue(), "中国||||科技园");

    // A row that showed deeper levels before builds a shallower condition's value from its own levels.
    show(condition(addressColumn("2")));
    row->setValue(Value("中国"), Value(), buttons[0]);
    // Two levels make one separator, although the row has held four buttons since the condition
    // before.
    EXPECT_EQ(current->destValue().stringValue(), "中国|");
}

// Both functions are static and work on their arguments alone, so this test needs no row, clock or
// region tree.
TEST(ReportQueryValues, AddressValueAndRegionLookup)
{
    EXPECT_EQ(ReportAddressQueryValue::join({ "A", "B", "" }, std::nullopt), "A|B|");
    EXPECT_EQ(ReportAddressQueryValue::join({ "A", "B", "C", "D" }, std::string("detail")), "A|B|C|D|detail");
    // An empty detail still adds its part: four levels and "" give "A||||", where std::nullopt
    // would give "A|||".
    EXPECT_EQ(ReportAddressQueryValue::join({ "A", "", "", "" }, std::string()), "A||||");

    Value tree = Value::fromJSON(R"([{"Name":"甲","Children":[{"Name":"乙","Children":null}]},{"Name":"丙","Children":[]},{"Name":"丁"}])");
    EXPECT_EQ(QXReportQueryTableViewCell::findAddressArrayWhitName("甲", tree).count(), 1u);
    // A region whose Children is null, empty or absent gives none, as does a name that is not in
    // the tree, so a caller has one result to test for when there is nothing to offer.
    for (const char* name : { "乙", "丙", "丁", "戊" })
        EXPECT_TRUE(QXReportQueryTableViewCell::findAddressArrayWhitName(name, tree).isNone()) << name;
    EXPECT_TRUE(QXReportQueryTableViewCell::findAddressArrayWhitName("甲", Value()).isNone());
}

TEST_F(ReportQueryRowTest, ConditionTableHandsEditsToItsPanelWithAWriterForTheRow)
{
    auto processor = QXReportDataProcessor::create();
    Value day = column(2, "下单日期");
    // Both columns come from column() with the Id "q"; the date gets its own so that the
    // conditions stay distinct.
    day.set("Id", "q-date");
    processor->prepareReportQueryColunmsWithData(Value::array({ column(0, "客户"), day, addressColumn("2") }));
    // Keeps the arguments of one request, including the writer, so the test can answer it later
    // and in any order.
    struct Request {
        std::shared_ptr<qx::View> control;
        std::string header;
        std::string oldValue;
        int type;
        Value list;
        ReportQueryConditionTable::Writer writer;
    };
    // Declared before the table, whose callback holds it by reference, so it outlives the table.
    std::vector<Request> requests;
    auto conditions = ReportQueryConditionTable::create(processor,
        [&](std::shared_ptr<qx::View> control, const std::string& header, const Value& oldValue, int type, const Value& list,
            ReportQueryConditionTable::Writer writer) { requests.push_back({ control, header, oldValue.description(), type, list, writer }); });
    auto table = conditions->tableView();
    table->setFrame(qx::Rect(0, 0, 320, 515));
    // The table needs a frame and a layout pass before its rows can be asked for.
    table->layoutIfNeeded();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->separatorStyle(), qx::TableViewCellSeparatorStyle::None);
    for (long index = 0; index < 3; ++index)
        EXPECT_EQ(table->rectForRow(qx::IndexPath(index, 0)).size.height, processor->reportQueryColumns()[static_cast<size_t>(index)]->height());
    // Looks the cell up anew on each call, because a reload may put another cell at the same
    // index.
    auto rowAt = [&](long index) { return std::static_pointer_cast<QXReportQueryTableViewCell>(table->cellForRow(qx::IndexPath(index, 0))); };
    EXPECT_EQ(rowAt(0)->reuseIdentifier(), "reuseQueryCell");

    // A text value: the writer puts it into the row and its condition.
    auto text = rowAt(0)->valueLabelStart();
    text->action()(*text);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].control, text);
    EXPECT_EQ(requests[0].header, "客户");
    EXPECT_EQ(requests[0].type, ReportQueryEditTypeText);
    requests[0].writer(Value("北辰"), Value());
    EXPECT_EQ(processor->reportQueryColumns()[0]->destValue().stringValue(), "北辰");
    EXPECT_EQ(text->text(), "北辰");

    // An operator: the row grows and the list reloads to show it.
    rowAt(1)->operatorButton()->touchesEnded({});
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].type, ReportQueryEditTypeChoice);
    EXPECT_EQ(requests[1].list.count(), 16u);
    requests[1].writer(Value("时间段"), Value("range"));
    // The writer has changed the height and asked for a reload; the layout pass brings the table
    // up to date before the row is measured.
    table->layoutIfNeeded();
    EXPECT_GE(table->rectForRow(qx::IndexPath(1, 0)).size.height, 90);
    EXPECT_TRUE(rowAt(1)->dateButtonEnd()->superview());

    // An address level: the cascade works through the writer too.
    rowAt(2)->addressButtons()[0]->touchesEnded({});
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].list.count(), 2u);
    requests[2].writer(Value("中国"), Value());
    EXPECT_EQ(processor->reportQueryColumns()[2]->destValue().stringValue(), "中国|");

    // A late answer for a row now showing another condition writes nothing.
    auto stale = requests[0].writer;
    // Imitates a cell reused while an editor is open: the first row's cell now shows the address
    // condition. The old writer must then change neither the condition it was made for nor the one
    // now shown.
    rowAt(0)->refreshWithQueryModel(processor->reportQueryColumns()[2]);
    stale(Value("西部"), Value());
    EXPECT_EQ(processor->reportQueryColumns()[0]->destValue().stringValue(), "北辰");
    EXPECT_EQ(processor->reportQueryColumns()[2]->destValue().stringValue(), "中国|");
}
