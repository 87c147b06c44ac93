/*
 * Drives picker wheels, a date picker and a multi-line text view through simulated touches and key
 * input in the fixture's window, then checks the resulting state and the calls their delegates
 * receive. Touch points are worked out in window coordinates from the wheels' own geometry, so
 * views must be in the window and laid out before they are touched. Time moves only when a test
 * advances it, and a wheel has to be given that time to settle before its row is read. The fixture
 * pins the time zone so that dates break into the same components on every machine.
 */
#include "UITestSupport.h"

#include "platform/base/Date.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/PickerViewDataSource.h"
#include "platform/ui/PickerViewDelegate.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TextViewDelegate.h"

#include <string>

using namespace qx;

namespace {

// Serves as both data source and delegate. Each reported selection is appended as "component:row "
// with a trailing space, so one string shows the order and the number of reports.
class Wheels : public PickerViewDataSource, public PickerViewDelegate {
public:
    long numberOfComponentsInPickerView(PickerView&) override { return 2; }
    // Different lengths tell the wheels apart, and the short one has row 2 as its last, which the
    // overshooting drag relies on.
    long pickerViewNumberOfRowsInComponent(PickerView&, long component) override { return component == 0 ? 10 : 3; }
    std::string pickerViewTitleForRow(PickerView&, long row, long component) override { return std::to_string(component) + ":" + std::to_string(row); }
    void pickerViewDidSelectRow(PickerView&, long row, long component) override { log += std::to_string(component) + ":" + std::to_string(row) + " "; }
    std::string log;
};

class PickerTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // The zone is shared by the whole process, so the old one is saved before it is replaced
        // and put back in TearDown; otherwise later tests would run in this one.
        m_zone = Date::deviceTimeZone();
        Date::setDeviceTimeZone("Asia/Shanghai");
    }
    void TearDown() override
    {
        Date::setDeviceTimeZone(m_zone);
        UITest::TearDown();
    }
    std::string m_zone;
};

} // namespace

TEST_F(PickerTest, WheelsTurnByDragAndTapAndSettleOnRows)
{
    auto wheels = std::make_shared<Wheels>();
    auto picker = std::make_shared<PickerView>(Rect(0, 352, 320, 216));
    picker->setDataSource(wheels);
    picker->setDelegate(wheels);
    m_window->addSubview(picker);
    Rect left = picker->rectForComponent(0);
    EXPECT_EQ(left.x(), 10);
    // Margins of 10 points on both sides and a gap of 5 leave 295 points for two wheels, 147.5
    // each.
    EXPECT_EQ(left.width(), (320 - 20 - 5) / 2.0);
    // A null target converts to window coordinates, which the touches use. The 460 used below is
    // the picker's middle: 352 + 216 / 2.
    double x = picker->convertPointTo(left.center(), nullptr).x;

    // Dragging up by three rows and a bit, slowly.
    m_window->drag({ x, 460 }, { x, 460 - 3.3 * PickerView::defaultRowHeight - 10 }, 1.0, 10);
    // The wheel stops between rows after the drag; given time it settles on row 3. Only that final
    // row is logged, not the ones passed on the way.
    advance(1);
    EXPECT_EQ(picker->selectedRowInComponent(0), 3);
    EXPECT_EQ(picker->wheelPosition(0), 3);
    EXPECT_EQ(wheels->log, "0:3 ");

    // A tap two rows below the middle.
    m_window->tap({ x, 460 + 2 * PickerView::defaultRowHeight });
    advance(1);
    // Row 3 was in the middle, so two rows below it is row 5.
    EXPECT_EQ(picker->selectedRowInComponent(0), 5);

    // Dragging far past the end stops at the last row.
    double right = picker->convertPointTo(picker->rectForComponent(1).center(), nullptr).x;
    m_window->drag({ right, 540 }, { right, 360 }, 1.0, 10);
    advance(1);
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);
    EXPECT_EQ(wheels->log, "0:3 0:5 1:2 ");

    picker->selectRow(1, 1, false);
    EXPECT_EQ(wheels->log, "0:3 0:5 1:2 ") << "programmatic selection tells nobody";
}

TEST_F(PickerTest, DatePickerKeepsDaysAndLimits)
{
    auto picker = std::make_shared<DatePicker>();
    picker->setDatePickerMode(DatePickerMode::Date);
    m_window->addSubview(picker);
    // The action is attached before setDate, so the final count of 1 also shows that setting the
    // date from code isn't reported as a change.
    int changes = 0;
    picker->addAction(ControlEventValueChanged, [&](Control&) { ++changes; });
    picker->setDate(Date::fromComponents(2026, 1, 31, 9, 30));
    auto wheels = picker->pickerView();
    // The year wheel starts at 1900, so 2026 is row 126. Days count from row 0, which puts the
    // 31st on row 30.
    EXPECT_EQ(wheels->selectedRowInComponent(0), 2026 - 1900);
    EXPECT_EQ(wheels->selectedRowInComponent(2), 30);

    // Turning the month wheel to February by a tap one row below.
    m_window->layoutNow();
    double monthX = wheels->convertPointTo(wheels->rectForComponent(1).center(), nullptr).x;
    double middle = wheels->convertPointTo(wheels->bounds().center(), nullptr).y;
    m_window->tap({ monthX, middle + PickerView::defaultRowHeight });
    advance(1);
    auto c = picker->date().components();
    EXPECT_EQ(c.month, 2);
    EXPECT_EQ(c.day, 28) << "a day the month lacks becomes its last";
    EXPECT_EQ(wheels->numberOfRowsInComponent(2), 28);
    EXPECT_EQ(changes, 1);

    // Lowering the limit below the current date pulls the date back from the 28th to the 10th. The
    // year wheel then ends at 2026: 1900 to 2026 inclusive is 127 rows.
    picker->setMaximumDate(Date::fromComponents(2026, 2, 10));
    EXPECT_EQ(picker->date().components().day, 10);
    EXPECT_EQ(wheels->numberOfRowsInComponent(0), 2026 - 1900 + 1);
}

TEST_F(PickerTest, DateAndTimeWheelsShowTheirTitlesWhole)
{
    auto picker = std::make_shared<DatePicker>(Rect(0, 0, 320, 216));
    picker->setDatePickerMode(DatePickerMode::DateAndTime);
    picker->setDate(Date::fromComponents(2026, 12, 28, 23, 59));
    m_window->addSubview(picker);
    m_window->layoutNow();
    auto wheels = picker->pickerView();
    // An assertion, because the loop below indexes exactly five wheels.
    ASSERT_EQ(wheels->numberOfComponents(), 5);
    TextStyle style;
    // Measures with the selected row's font on a single line, so a title wider than its wheel is
    // reported as truncated.
    style.font = Font::systemFontOfSize(PickerView::selectedRowFontSize);
    style.numberOfLines = 1;
    style.lineBreakMode = LineBreakMode::TruncatingTail;
    for (long component = 0; component < 5; ++component) {
        std::string title = wheels->delegate()->pickerViewTitleForRow(*wheels, wheels->selectedRowInComponent(component), component);
        SCOPED_TRACE(title);
        TextLayout layout(title, style, { wheels->rectForComponent(component).width(), PickerView::defaultRowHeight });
        EXPECT_FALSE(layout.isTruncated());
    }
}

TEST_F(PickerTest, TextViewTypesLinesAndAsksItsDelegate)
{
    // Refuses one particular string and accepts everything else. The range is recorded before the
    // decision, so refused edits appear in ranges too.
    struct Limit : TextViewDelegate {
        bool textViewShouldChangeTextInRange(TextView& view, TextRange range, const std::string& text) override
        {
            ranges.push_back(range);
            return text != "禁";
        }
        void textViewDidChange(TextView&) override { ++changes; }
        std::vector<TextRange> ranges;
        int changes { 0 };
    };
    auto delegate = std::make_shared<Limit>();
    auto view = std::make_shared<TextView>(Rect(10, 100, 300, 100));
    view->setTextDelegate(delegate);
    m_window->addSubview(view);
    m_window->tap({ 50, 150 });
    ASSERT_TRUE(view->isFirstResponder());
    m_window->insertText("第一行");
    m_window->pressReturn();
    m_window->insertText("禁");
    m_window->insertText("第二行");
    EXPECT_EQ(view->text(), "第一行\n第二行");
    // Entry 1 is the return key's request: an insertion after three characters. The offset counts
    // characters, not the nine UTF-8 bytes they take.
    EXPECT_EQ(delegate->ranges[1], TextRange({ 3, 0 }));
    // Four edits were requested and one refused, and a refused edit isn't reported as a change.
    EXPECT_EQ(delegate->changes, 3);
    double twoLines = view->contentSize().height;
    m_window->pressReturn();
    m_window->insertText("第三行");
    EXPECT_GT(view->contentSize().height, twoLines);
    // Focus is given up first, so the last check tests whether a view that isn't editable can gain
    // it again.
    view->setEditable(false);
    view->resignFirstResponder();
    EXPECT_FALSE(view->becomeFirstResponder());
}
