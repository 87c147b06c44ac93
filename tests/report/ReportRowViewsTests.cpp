// The views of the portrait report rows on the virtual clock: the select button, the action menu's
// grid and stagger, the row content, the row cell's buttons and links, and the column chooser.
#include "foundation/QXImageView.h"
#include "foundation/QXLabel.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "report/QXBounceMenuItem.h"
#include "report/QXBounceMenuView.h"
#include "report/QXReportCellContentView.h"
#include "report/QXReportDataViewController.h"
#include "report/QXReportFieldListTableViewCell.h"
#include "report/QXReportSettingViewController.h"
#include "report/QXReportTableViewCell.h"
#include "report/QXSelectButton.h"
#include "report/model/QXReportColumnCellModel.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "tests/JoinedText.h"

#include <gtest/gtest.h>

using qx::Rect;
using qx::Value;
using testtext::joinedText;

namespace {

// Compares each component on its own, so a failure names the one that is off. The 1e-6 tolerance
// absorbs the rounding of widths computed with factors such as 0.3; tests on whole numbers compare
// rectangles exactly instead.
void expectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

// Gives each test a fresh window with an empty root controller and resets the process-wide objects
// the views depend on: clock, run loop, animator, screen size and screen registry. Tests that need
// a real hit test or layout add their view to root->view(); cells can be driven without being in
// the window.
class ReportViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is replaced before the run loop and animator are reset, so everything set up
        // after this point belongs to test time.
        qx::Clock::setCurrent(std::make_shared<qx::VirtualClock>());
        qx::RunLoop::main().reset();
        qx::RunLoop::main().adoptCurrentThread();
        qx::Animator::shared().reset();
        // The size must be set before the window is made, because the window takes its bounds from
        // the screen on the next line.
        qx::Screen::mainScreen().setSize(qx::Size(320, 568));
        window = std::make_shared<qx::Window>(qx::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        root = std::make_shared<qx::ViewController>();
        window->setRootViewController(root);
    }

    void TearDown() override
    {
        // The registry outlives the test, while the openers registered in the link test capture
        // that test's local vector by reference. Leaving them registered would keep a dangling
        // reference for later tests.
        QXScreenRegistry::unregisterAll();
        window->setRootViewController(nullptr);
        window.reset();
        qx::Animator::shared().reset();
        // The menu grid test ends on a 375 × 667 screen, so the size goes back to 320 × 568 for
        // whatever runs next.
        qx::Screen::mainScreen().setSize(qx::Size(320, 568));
    }

    // Moves test time forward and then drains the work that has become ready, so that an assertion
    // right after it sees finished callbacks. Successive calls add up: two calls of 0.02 leave the
    // test at 0.04 s.
    void advance(double seconds)
    {
        qx::RunLoop::main().advance(seconds);
        qx::RunLoop::main().runUntilIdle();
    }

    // Builds one column description as the row model and the content view expect it. The keys of
    // extra are written last and at the top level, so they replace a base key of the same name,
    // and a nested part such as ColumnStyle or DataLink must be passed as a whole dictionary.
    static Value column(const char* id, const char* header, const char* fieldMap, Value extra = Value::dictionary())
    {
        Value dic = Value::dictionary({ { "Id", id }, { "Header", header }, { "FieldMap", fieldMap } });
        for (auto& key : extra.keys())
            dic.set(key, extra.get(key));
        return dic;
    }

    std::shared_ptr<qx::Window> window;
    std::shared_ptr<qx::ViewController> root;
};

// Keeps raw pointers purely to compare identity; they are valid for as long as the test holds the
// button.
class RecordingSelectDelegate : public QXSelectButtonDelegate {
public:
    void selectButtonTouchUp(QXSelectButton& button) override { touched.push_back(&button); }
    std::vector<QXSelectButton*> touched;
};

} // namespace

TEST_F(ReportViewsTest, SelectButtonPutsItsTitleBesideTheSquarePictureAndReportsEachTouchOnce)
{
    auto button = QXSelectButton::create();
    auto delegate = std::make_shared<RecordingSelectDelegate>();
    button->setDelegate(delegate);
    button->setTitle("2026-01-01");
    button->setImageName("icon_calender");
    root->view()->addSubview(button);
    // The picture is a square with the button's height as its side, set against the right edge:
    // 120 − 30 = 90 is its x, and the title gets the 90 points left over.
    button->setFrame(Rect(10, 100, 120, 30));
    EXPECT_EQ(button->imageView()->frame(), Rect(90, 0, 30, 30));
    EXPECT_EQ(button->titleLabel()->frame(), Rect(0, 0, 90, 30)) << "a centred title starts at the edge";
    EXPECT_EQ(button->titleLabel()->text(), "2026-01-01");

    // Left alignment moves the title in by 5 from the next frame on.
    button->setTextAlignment(qx::TextAlignment::Left);
    // Still 0, because changing the alignment does not lay the button out again. Setting the same
    // frame once more, as the next line does, is enough to apply it.
    EXPECT_EQ(button->titleLabel()->frame().x(), 0);
    button->setFrame(Rect(10, 100, 120, 30));
    EXPECT_EQ(button->titleLabel()->frame(), Rect(5, 0, 90, 30));

    // A touch ending on the picture or on the title reports once each.
    window->tap(button->imageView()->convertPointTo(qx::Point(15, 15), nullptr));
    // The points are given inside each subview and converted to window coordinates. With the title
    // now at x 5, its point (10, 15) is (15, 15) in the button, well clear of the picture that
    // starts at 90.
    window->tap(button->titleLabel()->convertPointTo(qx::Point(10, 15), nullptr));
    advance(1);
    // Two taps must give exactly two entries. If the subview and the button both reported the same
    // touch there would be four, and the second that passed before this check gives a late
    // duplicate time to show up.
    ASSERT_EQ(delegate->touched.size(), 2u);
    EXPECT_EQ(delegate->touched[0], button.get());
}

namespace {

// One expected grid place: the resting frame in the menu's coordinates and the wait in seconds
// before the entry starts to fly.
struct MenuCase {
    double screenWidth;
    size_t items;
    size_t index;
    Rect frame;
    double delay;
};

// Receives choices through a member function pointer and records the tag of the chosen entry,
// which is how a test tells the entries apart.
class MenuTarget {
public:
    void chosen(QXBounceMenuItem& item) { tags.push_back(item.tag()); }
    std::vector<int> tags;
};

} // namespace

TEST_F(ReportViewsTest, ActionMenuGridAndStaggerFollowTheScreenWidth)
{
    // On 320 points: s = 1, three columns of 70 with gaps of 25, rows 125 apart, the grid's bottom
    // 50 above the menu's. On 375 points everything scales by 375/320.
    const double s = 375.0 / 320.0;
    // With three columns a row is 70 × 3 + 25 × 2 = 260 wide, so it starts at (320 − 260) / 2 = 30
    // and columns step by 95. Within a row the wait is 0 for the middle, 0.03 for the left and
    // 0.06 for the right, plus 0.09 per row above. Entry 8 of 9 is row 2, column 2, so it waits
    // 0.18 + 0.06 = 0.24; at 375 points its x is 35.15625 + 222.65625 = 257.8125.
    const MenuCase cases[] = {
        { 320, 3, 0, Rect(30, 568 - 95 - 50, 70, 95), 0.03 },
        { 320, 3, 1, Rect(125, 568 - 95 - 50, 70, 95), 0 },
        { 320, 3, 2, Rect(220, 568 - 95 - 50, 70, 95), 0.06 },
        // Two rows: the second waits 0.09 longer; rows are 30 apart.
        { 320, 5, 3, Rect(30, 568 - (95 * 2 + 30) - 50 + 125, 70, 95), 0.09 + 0.03 },
        { 320, 5, 4, Rect(125, 568 - (95 * 2 + 30) - 50 + 125, 70, 95), 0.09 },
        // Seven entries put the seventh alone on the third row, at the left.
        { 320, 7, 6, Rect(30, 568 - (95 * 3 + 60) - 50 + 250, 70, 95), 0.18 + 0.03 },
        { 375, 9, 8, Rect((375 - (70 * s * 3 + 25 * s * 2)) / 2 + 2 * 95 * s, 667 - (95 * s * 3 + 60 * s) - 50 + 250 * s, 70 * s, 95 * s),
            0.18 + 0.06 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenWidth << " wide, " << c.items << " entries, entry " << c.index);
        // The screen size is set first because the host takes its bounds from it and the grid is
        // expected to scale with its width.
        qx::Screen::mainScreen().setSize(qx::Size(c.screenWidth, c.screenWidth > 320 ? 667 : 568));
        auto host = std::make_shared<qx::View>(qx::Screen::mainScreen().bounds());
        auto menu = QXBounceMenuView::create();
        auto target = std::make_shared<MenuTarget>();
        for (size_t i = 0; i < c.items; ++i)
            menu->addMenuItem("项" + std::to_string(i), qx::Image(), target, &MenuTarget::chosen);
        menu->showInView(*host);
        EXPECT_EQ(menu->columnCount(), 3);
        Rect frame = menu->frameForButtonAtIndex(c.index);
        // The scaled frames and summed delays are floating point results, hence a tolerance; 0.09
        // + 0.03 need not equal 0.12 bit for bit.
        EXPECT_NEAR(frame.x(), c.frame.x(), 1e-9);
        EXPECT_NEAR(frame.y(), c.frame.y(), 1e-9);
        EXPECT_NEAR(frame.width(), c.frame.width(), 1e-9);
        EXPECT_NEAR(frame.height(), c.frame.height(), 1e-9);
        EXPECT_NEAR(menu->staggerDelayForIndex(c.index), c.delay, 1e-9);
        // The entry's own place; its flight moves it by a transform only.
        EXPECT_EQ(menu->buttons()[c.index]->center(), frame.center());
        menu->removeFromSuperview();
        // Time never advances in this loop, so the entrance flights are still pending here.
        // Dropping them keeps one case's animations out of the next.
        qx::Animator::shared().reset();
    }
}

// Follows one menu through its entrance, a choice and its removal. The times add up across the
// advance calls, so inserting or changing one shifts the checks after it.
TEST_F(ReportViewsTest, ActionMenuEntriesFlyUpOneAfterAnotherAndAChoiceRunsBeforeTheMenuGoes)
{
    auto menu = QXBounceMenuView::create();
    auto target = std::make_shared<MenuTarget>();
    for (int i = 0; i < 5; ++i)
        menu->addMenuItem("项" + std::to_string(i), qx::Image(), target, &MenuTarget::chosen)->setTag(10 + i);
    menu->showInView(*root->view());
    auto& items = menu->buttons();
    // The middle entry of the first row starts at once, the left one 0.03 s later, the rest later still.
    EXPECT_EQ(items[1]->alpha(), 1);
    // An entry stays invisible while it waits and turns opaque when its flight starts, so alpha
    // tells here whether an entry has set off.
    EXPECT_EQ(items[0]->alpha(), 0);
    EXPECT_EQ(items[4]->alpha(), 0);
    // It starts 200 × (rows − row) + 400 below its place and overshoots on the way.
    EXPECT_NEAR(items[1]->transform().ty, 2 * 200 + 400, 1e-9);
    // At 0.02 s the left entry is still inside its 0.03 s wait, while the middle one is on its way
    // between 800 points below its place and 0.
    advance(0.02);
    EXPECT_EQ(items[0]->alpha(), 0);
    EXPECT_GT(items[1]->transform().ty, 0);
    EXPECT_LT(items[1]->transform().ty, 800);
    // Now 0.04 s: past the left entry's 0.03, short of the 0.09 that entry 4, the middle of the
    // second row, waits.
    advance(0.02);
    EXPECT_EQ(items[0]->alpha(), 1);
    EXPECT_EQ(items[4]->alpha(), 0) << "the second row waits 0.09 s";
    advance(0.1);
    EXPECT_EQ(items[4]->alpha(), 1);
    // Now 0.64 s. Entry 3 starts last, at 0.09 + 0.03 = 0.12 s, so even its flight must be over by
    // here.
    advance(0.5);
    for (auto& item : items)
        EXPECT_NEAR(item->transform().ty, 0, 1e-9);

    // A tap on an entry hands it over at once; the others go, and the menu a little later.
    window->tapView(*items[2]);
    // No time passes between the tap and this check, so the choice has to be handed over
    // synchronously and not at the end of the closing animation. Tags start at 10, which makes
    // entry 2 tag 12.
    ASSERT_EQ(target->tags, std::vector<int> { 12 });
    EXPECT_EQ(menu->superview(), root->view());
    // The entries that were not chosen leave the menu at once, whereas the chosen one must stay in
    // it, since its fade is still to be seen.
    EXPECT_EQ(items[0]->superview(), nullptr);
    EXPECT_EQ(items[2]->superview(), menu);
    // Half of the fade. The tolerance accepts an alpha from 0.55 to 0.75, so the test does not
    // depend on the exact curve.
    advance(0.3);
    EXPECT_NEAR(items[2]->iconImageView()->alpha(), 0.65, 0.1) << "the chosen icon fades over 0.6 s";
    // 0.7 s after the tap, past the end of the 0.6 s fade, by which time the menu must have
    // removed itself.
    advance(0.4);
    EXPECT_EQ(menu->superview(), nullptr);
}

TEST_F(ReportViewsTest, ActionMenuTapOutsideTheEntriesClosesItWithoutAChoice)
{
    auto menu = QXBounceMenuView::create();
    auto target = std::make_shared<MenuTarget>();
    for (int i = 0; i < 4; ++i)
        menu->addMenuItem("项" + std::to_string(i), qx::Image(), target, &MenuTarget::chosen);
    menu->showInView(*root->view());
    // Lets the entrance finish, so that the entries rest in their own frames and the tap below is
    // aimed at a real gap.
    advance(1);
    // Between two entries of the first row.
    Rect first = menu->buttons()[0]->frame();
    // The first entry spans x 30 to 100 and the second starts at 125, so x 112 falls between them.
    window->tap(qx::Point(first.maxX() + 12, first.midY()));
    EXPECT_TRUE(target->tags.empty());
    // Closing takes one stagger step per entry, four here, plus 0.1 s. The two checks sit 0.05 s
    // either side of that moment, so adding an entry to the menu means changing the 4 as well.
    double closing = 4 * QXBounceMenuView::staggerStep + 0.1;
    advance(closing - 0.05);
    EXPECT_EQ(menu->superview(), root->view());
    // y grows downward, so a negative offset means above the resting place, the opposite side from
    // where the entrance began.
    EXPECT_LT(menu->buttons()[1]->transform().ty, 0) << "the entries fly upward";
    advance(0.1);
    EXPECT_EQ(menu->superview(), nullptr);
    // Checked again after the menu has gone, so that a choice sent late, at the end of the
    // closing, would be noticed too.
    EXPECT_TRUE(target->tags.empty());
}

// Checks the markup string first, through the static function, and then what a label makes of it.
// A part is dropped when it is absent or is exactly \"(null)\"; text that merely contains the
// marker is real data and has to survive.
TEST_F(ReportViewsTest, RowValuesAreEscapedAndOnlyAbsentPartsDropTheirNullMarker)
{
    struct Case {
        const char* name;
        Value format;
        Value value;
        bool underline;
        std::string markup;
    };
    // Prefix, value and suffix are handled separately: in the 3件 case the prefix is the bare
    // marker and vanishes, while the number and the suffix remain. Escaping covers the suffix as
    // well as the value and comes before the underline is added, so the surrounding u element is
    // the one piece of real markup in the result.
    const Case cases[] = {
        { "prefix without suffix", Value::dictionary({ { "DataPrefix", "¥" } }), Value("12.00"), false, "¥12.00" },
        { "absent value, no format", Value(), Value(), false, "" },
        { "null marker as value", Value(), Value("(null)"), false, "" },
        { "null marker as prefix", Value::dictionary({ { "DataPrefix", "(null)" }, { "DataSuffix", "件" } }), Value(3), false, "3件" },
        { "a real value holding the marker", Value(), Value("备注(null)结束"), false, "备注(null)结束" },
        { "markup in server text", Value::dictionary({ { "DataSuffix", "</u>" } }), Value("<b>甲&乙</b>"), false,
            "&lt;b&gt;甲&amp;乙&lt;/b&gt;&lt;/u&gt;" },
        { "underlined", Value(), Value("<i>"), true, "<u>&lt;i&gt;</u>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QXReportCellContentView::valueMarkup(c.format, c.value, c.underline), c.markup);
    }

    // On the label the server's text shows as written, and an underlined field is underlined whole.
    Value columns = Value::array({ column("c1", "客户", "Customer"),
        column("c2", "备注", "Note", Value::dictionary({ { "ColumnStyle", Value::dictionary({ { "FontUnderline", true } }) } })) });
    auto row = QXReportLineModel::initWithColumns(columns, Value::dictionary({ { "Customer", "<b>甲&乙</b>" }, { "Note", "x</u>y" } }),
        Value::dictionary(), Value::dictionary());
    auto view = QXReportCellContentView::create();
    root->view()->addSubview(view);
    view->setFrame(Rect(0, 0, 320, row->height()));
    view->refreshUIWithModel(row);
    // Stops the test here if there is no attributed text, since the next line dereferences it.
    ASSERT_TRUE(view->valueLabels()[0]->attributedText());
    EXPECT_EQ(view->valueLabels()[0]->attributedText()->string(), "<b>甲&乙</b>");
    if (row->reportFields()[1]->fontUnderline()) {
        // The closing tag inside the data is escaped, so it cannot end the underline early; the
        // label turns it back into plain characters.
        EXPECT_EQ(view->valueMarkupAtIndex(1), "<u>x&lt;/u&gt;y</u>");
        EXPECT_EQ(view->valueLabels()[1]->attributedText()->string(), "x</u>y");
    }
}

// Shows the same five columns first as a short row and then as a long one in the same view, so the
// second layout also has to undo the first: labels hidden before must be visible again and all
// positions recomputed.
TEST_F(ReportViewsTest, RowLinesCentreUpToThreeAndStackTheRestUnderThePicture)
{
    Value columns = Value::array();
    Value values = Value::dictionary();
    for (int i = 0; i < 5; ++i) {
        std::string key = joinedText("F", i);
        columns.append(column(joinedText("c", i).c_str(), joinedText("列", i).c_str(), key.c_str()));
        values.set(key, "值" + std::to_string(i));
    }
    auto view = QXReportCellContentView::create();
    root->view()->addSubview(view);

    // Two of the five shown: centred.
    Value hidden = Value::dictionary({ { "F0", "F0" }, { "F1", "F1" }, { "F2", "F2" } });
    // Labels keep the index of their column when others are hidden. With F0 to F2 hidden, the two
    // visible lines are labels 3 and 4, not 0 and 1.
    auto two = QXReportLineModel::initWithColumns(columns, values, hidden, Value::dictionary());
    ASSERT_EQ(two->visibleLineNum(), 2);
    view->setFrame(Rect(0, 0, 320, two->height()));
    view->refreshUIWithModel(two);
    double line = two->lineHeight();
    double top = (two->height() - line * 2) / 2;
    // The caption share is 320 × 0.3 = 96 and a is (320 − 96 − 27) × 0.3 = 59.1. The header then
    // runs from 123 to 182.1, and the value starts 15 later at 197.1 and is 110.9 wide, ending at
    // 308, 12 from the right edge.
    double caption = 320 * 0.3;
    double a = (320 - caption - 27) * 0.3;
    EXPECT_TRUE(view->headerLabels()[0]->isHidden());
    expectRect(view->headerLabels()[3]->frame(), Rect(caption + 27, top, a, line));
    expectRect(view->valueLabels()[3]->frame(), Rect(caption + a + 42, top, 320 - caption - a - 54, line));
    EXPECT_EQ(view->headerLabels()[4]->frame().y(), top + line);

    // All five: from y 10, and the fourth and fifth under the picture after a gap of 10.
    auto five = QXReportLineModel::initWithColumns(columns, values, Value::dictionary(), Value::dictionary());
    view->setFrame(Rect(0, 0, 320, five->height()));
    view->refreshUIWithModel(five);
    // The line height is read again from the new row rather than carried over from the two-line
    // one.
    line = five->lineHeight();
    EXPECT_FALSE(view->headerLabels()[0]->isHidden());
    EXPECT_EQ(view->headerLabels()[0]->frame().y(), 10);
    EXPECT_EQ(view->headerLabels()[2]->frame().y(), 10 + 2 * line);
    // Below the picture a line can use the full width: the header starts at 12 and is 96 wide, the
    // value runs from 123 for 320 − 96 − 39 = 185 points and again ends at 308.
    expectRect(view->headerLabels()[3]->frame(), Rect(12, 10 + 3 * line + 10, caption, line));
    expectRect(view->valueLabels()[3]->frame(), Rect(caption + 27, 10 + 3 * line + 10, 320 - caption - 39, line));
    EXPECT_EQ(view->headerLabels()[4]->frame().y(), 10 + 4 * line + 10);
    // The picture reaches down to 12.5 + 3 × line + 2 = 3 × line + 14.5, and the fourth line
    // starts at 3 × line + 20, which leaves 5.5 points between them. A radius of half the side
    // makes it a circle.
    expectRect(view->imageView()->frame(), Rect(12, 12.5, 3 * line + 2, 3 * line + 2));
    EXPECT_EQ(view->imageView()->cornerRadius(), (3 * line + 2) / 2);
}

// Takes one content view through four refreshes: linked, hidden, shown again, and reused for a row
// without a link. Marks are kept in a map by field name, so whether a mark is in the map and
// whether it is on screen are separate questions.
TEST_F(ReportViewsTest, LinkMarksFollowTheLinkAndTheHiddenStateAcrossReuse)
{
    Value link = Value::dictionary({ { "EnableDataLink", true }, { "LinkToDefaultAction", false },
        { "LinkToReportTpl", "c4eb10b9-6fa3-5682-b908-e72ffa171f82" }, { "DataLinkQueryMapping", Value::array() } });
    Value columns = Value::array({ column("c1", "客户", "Customer", Value::dictionary({ { "DataLink", link } })), column("c2", "区域", "Region") });
    Value values = Value::dictionary({ { "Customer", "甲" }, { "Region", "华东" } });
    auto linked = QXReportLineModel::initWithColumns(columns, values, Value::dictionary(), Value::dictionary());
    ASSERT_TRUE(linked->reportFields()[0]->enableDataLink());
    auto view = QXReportCellContentView::create();
    root->view()->addSubview(view);
    view->setFrame(Rect(0, 0, 320, linked->height()));
    view->refreshUIWithModel(linked);
    ASSERT_EQ(view->dataLinkMarks().count("Customer"), 1u);
    auto mark = view->dataLinkMarks().at("Customer");
    EXPECT_EQ(mark->superview(), view);
    // The mark covers 310 to 317, to the right of the value labels, which end at 308, so it never
    // overlaps the text.
    EXPECT_EQ(mark->frame().x(), 310);
    EXPECT_EQ(mark->frame().width(), 7);
    // Touches are switched on per value label, for the linked field and not for its neighbour.
    EXPECT_TRUE(view->valueLabels()[0]->isUserInteractionEnabled());
    EXPECT_FALSE(view->valueLabels()[1]->isUserInteractionEnabled());

    // Hiding the field takes the mark off but keeps it for later; showing it brings the same mark back.
    linked->hideStatusChange(Value::dictionary({ { "Customer", "Customer" } }));
    // Changing the hidden state alters the model alone; the view catches up when it is refreshed.
    view->refreshUIWithModel(linked);
    EXPECT_EQ(mark->superview(), nullptr);
    // The map is the whole hidden state and not a change to it, so an empty one shows every field
    // again.
    linked->hideStatusChange(Value::dictionary());
    view->refreshUIWithModel(linked);
    EXPECT_EQ(view->dataLinkMarks().at("Customer"), mark);
    EXPECT_EQ(mark->superview(), view);

    // Reused for a row of a report without links: no mark, no touches on the value.
    Value plainColumns = Value::array({ column("c1", "客户", "Customer"), column("c2", "区域", "Region") });
    auto plain = QXReportLineModel::initWithColumns(plainColumns, values, Value::dictionary(), Value::dictionary());
    // Field names and values are the same as before and just the DataLink entry is missing, so a
    // mark left on screen could come only from the previous row.
    view->refreshUIWithModel(plain);
    EXPECT_EQ(mark->superview(), nullptr);
    EXPECT_FALSE(view->valueLabels()[0]->isUserInteractionEnabled());
}

namespace {

// Keeps the two reports in separate lists, and keeps the line models themselves so that a test can
// check that the very same row came back.
class RecordingCellDelegate : public QXReportTableViewCellDelegate {
public:
    void portraitReportCellFrozenChange(QXReportTableViewCell&, const std::shared_ptr<QXReportLineModel>& line) override { frozen.push_back(line); }
    void portraitReportCellPickedReportData(QXReportTableViewCell&, const std::shared_ptr<QXReportLineModel>& line) override { picked.push_back(line); }
    std::vector<std::shared_ptr<QXReportLineModel>> frozen;
    std::vector<std::shared_ptr<QXReportLineModel>> picked;
};

} // namespace

TEST_F(ReportViewsTest, RowCellButtonsNameTheFolderAndShareTheBar)
{
    Value columns = Value::array({ column("c1", "品名", "ItemName") });
    // One cell serves all the cases, as in a scrolling table, so each refresh has to replace the
    // title and picture left by the row before.
    auto cell = std::make_shared<QXReportTableViewCell>();
    struct Case {
        const char* folder;
        Value id;
        bool pickable;
        std::string title;
        std::string image;
    };
    // An id means the row is already in the folder: without one the title is 加入 plus the folder's
    // name, with one 移出 plus the name, and the picture name gains a trailing 1. The picture also
    // depends on the folder, 购物车 having its own and 备选清单 using the general one.
    const Case cases[] = {
        { "购物车", Value(), true, "加入购物车", "icon_report_shopping_car" },
        { "购物车", Value("item-1"), true, "移出购物车", "icon_report_shopping_car1" },
        { "备选清单", Value(), true, "加入备选清单", "icon_report_temp_folder" },
        { "备选清单", Value("item-2"), true, "移出备选清单", "icon_report_temp_folder1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.folder << " " << c.title);
        auto row = QXReportLineModel::initWithColumns(columns, Value::dictionary({ { "ItemName", "螺丝" } }), Value::dictionary(), Value::dictionary());
        row->setIsForPick(c.pickable);
        row->setTempFolderName(Value(c.folder));
        row->setId(c.id);
        cell->refreshUIWithModel(row);
        EXPECT_EQ(cell->pickDataButton()->currentTitle(), c.title);
        EXPECT_EQ(cell->pickImageName(), c.image);
        // Pick button on the left half, compare button on the right half.
        EXPECT_EQ(cell->pickDataButton()->frame(), Rect(0, 0, 160, 40));
        EXPECT_EQ(cell->freezeButton()->frame(), Rect(160, 0, 160, 40));
        // The bar sits directly under the content and is 321 wide from x −0.5, so it overhangs
        // both sides by half a point, while the buttons divide the plain 320.
        EXPECT_EQ(cell->actionContentView()->frame(), Rect(-0.5, row->height(), 321, 40));
        EXPECT_EQ(cell->reportContentView()->frame(), Rect(0, 0, 320, row->height()));
    }

    // Without picking the compare button takes the whole bar; a pinned row offers to unpin.
    auto plainCell = std::make_shared<QXReportTableViewCell>();
    auto row = QXReportLineModel::initWithColumns(columns, Value::dictionary({ { "ItemName", "螺丝" } }), Value::dictionary(), Value::dictionary());
    row->setIsFrozen(true);
    plainCell->refreshUIWithModel(row);
    // The pick button is taken out of the view tree, not just hidden, so its superview is what to
    // check.
    EXPECT_EQ(plainCell->pickDataButton()->superview(), nullptr);
    EXPECT_EQ(plainCell->freezeButton()->frame(), Rect(0, 0, 320, 40));
    EXPECT_EQ(plainCell->freezeButton()->currentTitle(), "取消对比");
    EXPECT_EQ(plainCell->freezeImageName(), "icon_report_compare1");
    // A grid embedded in a workflow switches picking off: no pick button even for pickable rows.
    auto embedded = std::make_shared<QXReportTableViewCell>();
    // The switch belongs to the cell and wins over the row's own flag. It is set before the
    // refresh, which is when the cell decides on its buttons.
    embedded->setEnableDataPicker(false);
    row->setIsForPick(true);
    embedded->refreshUIWithModel(row);
    EXPECT_EQ(embedded->pickDataButton()->superview(), nullptr);
}

TEST_F(ReportViewsTest, CompareFoldsTheContentAndTellsTheDelegateOnceAfterwards)
{
    Value columns = Value::array({ column("c1", "品名", "ItemName") });
    auto row = QXReportLineModel::initWithColumns(columns, Value::dictionary({ { "ItemName", "螺丝" } }), Value::dictionary(), Value::dictionary());
    row->setIsForPick(true);
    auto cell = std::make_shared<QXReportTableViewCell>();
    auto delegate = std::make_shared<RecordingCellDelegate>();
    cell->setDelegate(delegate);
    cell->refreshUIWithModel(row);
    // The action is sent straight to the button because the cell is not in the window, so a tap at
    // a screen point would not reach it.
    cell->freezeButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    EXPECT_FALSE(cell->freezeButton()->isEnabled()) << "no second tap during the fold";
    // Partway through the fold: the height lies strictly between 0 and the full row, and the
    // delegate must not have heard of it yet.
    advance(0.2);
    EXPECT_GT(cell->reportContentView()->frame().height(), 0);
    EXPECT_LT(cell->reportContentView()->frame().height(), row->height());
    EXPECT_TRUE(delegate->frozen.empty());
    advance(0.3);
    ASSERT_EQ(delegate->frozen.size(), 1u);
    EXPECT_EQ(delegate->frozen[0], row);
    EXPECT_TRUE(cell->freezeButton()->isEnabled());
    // The cell leaves its content folded after reporting and does not open it again by itself.
    EXPECT_EQ(cell->reportContentView()->frame().height(), 0);

    // Picking has no animation to wait for: the report arrives without advancing the clock, even
    // while the content is folded.
    cell->pickDataButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    ASSERT_EQ(delegate->picked.size(), 1u);
    EXPECT_EQ(delegate->picked[0], row);
}

// Registers openers that write down what they were asked to open, so forms and workflows are
// checked as text without building their screens. A link goes by linkType, 1 for a form, 2 for a
// workflow and 3 for a report; a row's own record goes by objType.
TEST_F(ReportViewsTest, LinksOpenFormsWorkflowsAndReportsByTheirType)
{
    std::vector<std::string> opened;
    // The title comes last in the text, so a target without one leaves a trailing space, which the
    // expected strings below include.
    QXScreenRegistry::setFormInstanceOpener([&](qx::ViewController&, const Value& title, const Value& tplId, const Value& instanceId, bool editable) {
        opened.push_back("form " + tplId.stringValue() + " " + instanceId.stringValue() + (editable ? " editable" : " read-only") + " " + title.stringValue());
    });
    QXScreenRegistry::setWorkflowInstanceOpener([&](qx::ViewController&, const Value& title, const Value& tplId, const Value& instanceId, const Value&) {
        opened.push_back("workflow " + tplId.stringValue() + " " + instanceId.stringValue() + " " + title.stringValue());
    });
    struct Case {
        const char* name;
        Value target;
        bool opens;
        std::string expected;
    };
    // The form opens read-only although R is true: it is U in roleAction that decides about
    // editing. A workflow target may name its template and instance by either of two sets of keys,
    // and both must end in the same call.
    const Case cases[] = {
        { "form", Value::dictionary({ { "linkType", 1 }, { "tplId", "f1" }, { "instanceId", "i1" }, { "title", "订单" },
                      { "roleAction", Value::dictionary({ { "R", true }, { "U", false } }) } }),
            true, "form f1 i1 read-only 订单" },
        { "workflow by list item keys", Value::dictionary({ { "linkType", 2 }, { "WFTplId", "w1" }, { "Id", "wi1" }, { "WFTplName", "采购" } }), true,
            "workflow w1 wi1 采购" },
        { "workflow by instance keys", Value::dictionary({ { "linkType", 2 }, { "tplId", "w2" }, { "instanceId", "wi2" } }), true, "workflow w2 wi2 " },
        { "unknown type", Value::dictionary({ { "linkType", 4 }, { "tplId", "x" } }), false, "" },
        { "no target", Value(), false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // The return value says whether anything was opened; for an unknown type or no target it
        // is false and no opener may be called.
        EXPECT_EQ(QXReportTableViewCell::openLinkTarget(*root, c.target), c.opens);
        if (c.opens)
            EXPECT_EQ(opened, std::vector<std::string> { c.expected });
        else
            EXPECT_TRUE(opened.empty());
    }

    // Another report opens as a portrait report screen with the link's query, presented as it is.
    Value report = Value::dictionary({ { "linkType", 3 }, { "tplId", "c4eb10b9-6fa3-5682-b908-e72ffa171f82" }, { "title", "客户拜访记录" },
        { "queryString", R"([{"Id":"q-visit-customer","Operator":"=","DestValue":"甲"}])" } });
    EXPECT_TRUE(QXReportTableViewCell::openLinkTarget(*root, report));
    // Read without advancing the clock, so the new screen must be registered as presented as soon
    // as the call returns.
    auto presented = std::dynamic_pointer_cast<QXReportDataViewController>(root->presentedViewController());
    ASSERT_NE(presented, nullptr);
    EXPECT_EQ(presented->title(), "客户拜访记录");
    EXPECT_EQ(presented->reportTplId(), Value("c4eb10b9-6fa3-5682-b908-e72ffa171f82"));
    // The query is handed on as the same JSON text, not parsed or rebuilt on the way.
    EXPECT_EQ(presented->queryString(), report.get("queryString"));

    // A row's own record: objType 1 a form, anything else a workflow.
    opened.clear();
    QXReportTableViewCell::openDefaultDataObject(*root, Value::dictionary({ { "objType", 1 }, { "tplId", "f9" }, { "instanceId", "i9" },
                                                            { "roleAction", Value::dictionary({ { "U", true } }) } }));
    QXReportTableViewCell::openDefaultDataObject(*root, Value::dictionary({ { "objType", 2 }, { "tplId", "w9" }, { "instanceId", "wi9" } }));
    EXPECT_EQ(opened, (std::vector<std::string> { "form f9 i9 editable ", "workflow w9 wi9 " }));
}

namespace {

// Gives three columns in a fixed order that the chooser tests address by row number: 0 Customer, 1
// Amount, 2 Region. Amount is the one with a summary.
std::shared_ptr<QXReportDataProcessor> processorWithColumns()
{
    auto processor = QXReportDataProcessor::create();
    Value columns = Value::array();
    for (auto [header, key, summary] : { std::tuple { "客户", "Customer", "" }, std::tuple { "金额", "Amount", "合计" }, std::tuple { "区域", "Region", "" } }) {
        Value dic = Value::dictionary({ { "Header", header }, { "FieldMap", key } });
        // Tests the first character of the C string, so an empty summary leaves the key out
        // altogether instead of storing an empty text.
        if (*summary)
            dic.set("Summary", summary);
        columns.append(dic);
    }
    processor->prepareReportColumnsWithData(columns);
    return processor;
}

} // namespace

// All choosers here share one processor, so what one of them commits is the starting point of the
// next. The steps therefore depend on their order: Region stays hidden from the first done until
// the last chooser shows it again.
TEST_F(ReportViewsTest, ChooserHidesAndHighlightsThroughDoneAndACancelledChooserStartsAfresh)
{
    auto processor = processorWithColumns();
    std::vector<std::pair<std::string, Value>> posted;
    auto& centre = qx::NotificationCenter::defaultCenter();
    // The centre is shared by the whole process and the observers capture the local vector by
    // reference, which is why both tokens are given back at the end of the test.
    auto hideToken = centre.addObserver("hideReportField", [&](const qx::Notification& n) { posted.emplace_back("hide", n.value); });
    auto highlightToken = centre.addObserver("highlightReportField", [&](const qx::Notification& n) { posted.emplace_back("highlight", n.value); });

    // The processor and type are set before presenting, and the second that follows lets the table
    // build the cells that the checks ask for.
    auto open = [&](ReportSettingType type) {
        auto chooser = std::make_shared<QXReportSettingViewController>();
        chooser->setTitle("请选择要隐藏的列");
        chooser->setDataProcessor(processor);
        chooser->setSettingType(type);
        root->presentViewController(chooser, false);
        advance(1);
        return chooser;
    };
    auto cellAt = [](const std::shared_ptr<QXReportSettingViewController>& chooser, long row) {
        return std::dynamic_pointer_cast<QXReportFieldListTableViewCell>(tableView(*chooser)->cellForRow(qx::IndexPath(row, 0)));
    };

    // Hide "区域": its mark turns to unselected, and done posts the map.
    auto chooser = open(ReportSettingType::Hide);
    ASSERT_NE(chooser->doneButton(), nullptr);
    auto region = cellAt(chooser, 2);
    ASSERT_NE(region, nullptr);
    // In the hide chooser a selected mark stands for a visible column, so hiding one clears its
    // mark. In the highlight chooser the unselected mark means not highlighted.
    EXPECT_EQ(region->statusImageName(), "icon_selected1");
    region->touchesEnded({});
    EXPECT_EQ(region->statusImageName(), "icon_selected0");
    chooser->onSetDone(*chooser->doneButton());
    advance(1);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, "hide");
    // The posted map uses the field name as both key and value, the same shape the row model takes
    // for its hidden fields.
    EXPECT_EQ(posted[0].second.toJSON(), R"({"Region":"Region"})");

    // In the highlight chooser the hidden column is 0 high; the others keep their height.
    chooser = open(ReportSettingType::Highlight);
    auto table = tableView(*chooser);
    // The hidden column keeps its row and merely gets no height, so row numbers go on matching
    // column numbers in every chooser.
    EXPECT_EQ(chooser->tableViewHeightForRow(*table, qx::IndexPath(2, 0)), 0);
    EXPECT_EQ(chooser->tableViewHeightForRow(*table, qx::IndexPath(0, 0)), 50);
    // Toggle "客户" then close without done: nothing is posted...
    cellAt(chooser, 0)->touchesEnded({});
    // A toggle is written to the shared column model at once, before done, so closing without done
    // leaves a change behind that the next chooser has to undo.
    EXPECT_TRUE(processor->reportColumns()[0]->isHighlighted());
    chooser->dismissViewControllerAnimated(false);
    advance(1);
    EXPECT_EQ(posted.size(), 1u);
    // ...and the next chooser shows what the rows show, not the abandoned toggle.
    chooser = open(ReportSettingType::Highlight);
    EXPECT_FALSE(processor->reportColumns()[0]->isHighlighted());
    EXPECT_EQ(cellAt(chooser, 0)->statusImageName(), "icon_selected0");
    chooser->onSetDone(*chooser->doneButton());
    advance(1);
    ASSERT_EQ(posted.size(), 2u);
    // Done posts even when nothing is highlighted; the empty map is how listeners learn that no
    // field is.
    EXPECT_EQ(posted[1].second.toJSON(), "{}");

    // Done in the hide chooser with everything shown again posts an empty map.
    chooser = open(ReportSettingType::Hide);
    // The column hidden by the first done is still hidden after two highlight choosers, one
    // abandoned and one confirmed.
    EXPECT_TRUE(processor->reportColumns()[2]->isHidden());
    cellAt(chooser, 2)->touchesEnded({});
    chooser->onSetDone(*chooser->doneButton());
    advance(1);
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[2].second.toJSON(), "{}");
    centre.removeObserver(hideToken);
    centre.removeObserver(highlightToken);
}

TEST_F(ReportViewsTest, SortChoosersSortByTheTappedColumnAndStatisticsListOnlySummaries)
{
    auto processor = processorWithColumns();
    for (auto type : { ReportSettingType::SortDescending, ReportSettingType::SortAscending }) {
        std::vector<Value> chosen;
        auto chooser = std::make_shared<QXReportSettingViewController>();
        chooser->setDataProcessor(processor);
        chooser->setSettingType(type);
        // The block captures a vector local to this pass of the loop, so the chooser has to be
        // finished with before the pass ends.
        chooser->setSetDoneBlock([&](const Value& fieldMap) { chosen.push_back(fieldMap); });
        root->presentViewController(chooser, false);
        advance(1);
        EXPECT_EQ(chooser->doneButton(), nullptr) << "the sort choosers have no done button";
        auto table = tableView(*chooser);
        // Selecting a row is the whole interaction: it reports the column and closes the screen.
        // The block gets just the field name, the same for both directions.
        chooser->tableViewDidSelectRow(*table, qx::IndexPath(1, 0));
        advance(1);
        EXPECT_EQ(chosen, std::vector<Value> { Value("Amount") });
        // The screen must be gone, as the next pass presents another chooser on the same root.
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }

    // The summary list has its own numbering: its entry 0 is Amount, which is column 1 in the full
    // list. The result is set before the screen is shown.
    processor->summaryReportColumns()[0]->setSummaryResult(Value(1234.5));
    auto statistics = std::make_shared<QXReportSettingViewController>();
    statistics->setDataProcessor(processor);
    statistics->setSettingType(ReportSettingType::Statistics);
    root->presentViewController(statistics, false);
    advance(1);
    auto table = tableView(*statistics);
    ASSERT_EQ(statistics->tableViewNumberOfRowsInSection(*table, 0), 1);
    auto cell = std::dynamic_pointer_cast<QXReportFieldListTableViewCell>(table->cellForRow(qx::IndexPath(0, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->headerLabel()->text(), "金额\n(合计)");
    // Compared with the model's own text and not with a literal, so the test does not fix how the
    // number is formatted.
    EXPECT_EQ(cell->valueLabel()->text(), processor->summaryReportColumns()[0]->summaryResult().stringValue());
    // (320 − 40) / 3 + 35 is about 128.33: the header takes a third of the width left after 40
    // points, and the value starts 35 further on.
    EXPECT_EQ(cell->valueLabel()->frame().x(), (320 - 40) / 3.0 + 35);
    EXPECT_EQ(cell->statusImageName(), "");
}
