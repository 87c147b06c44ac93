/*
 * Builds views through the static QXUIFactory functions and reads their settings back through the
 * views' own getters. Most checks work on a view that stands alone. Where the user's input
 * matters, the view first goes into the fixture's `m_window` and is then typed into or tapped.
 * Callbacks are lambdas that raise a local counter, so a test can tell how often the control
 * fired.
 */
#include "tests/platform/ui/UITestSupport.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXUIFactory.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

using namespace qx;

namespace {

class QXUIFactoryTest : public UITest { };

} // namespace

TEST_F(QXUIFactoryTest, TextFieldTypesPlainlyAndItsDoneKeyWaitsForText)
{
    auto field = QXUIFactory::textFieldWithFrame({ 10, 10, 300, 40 }, "请输入用户名");
    EXPECT_EQ(field->frame(), Rect(10, 10, 300, 40));
    EXPECT_EQ(field->placeholder(), "请输入用户名");
    EXPECT_EQ(field->contentVerticalAlignment(), ContentVerticalAlignment::Center);
    EXPECT_EQ(field->autocapitalizationType(), TextAutocapitalizationType::None);
    EXPECT_EQ(field->autocorrectionType(), TextAutocorrectionType::No);
    EXPECT_EQ(field->spellCheckingType(), TextSpellCheckingType::No);
    EXPECT_EQ(field->keyboardType(), KeyboardType::Default);
    EXPECT_EQ(field->returnKeyType(), ReturnKeyType::Done);
    EXPECT_EQ(field->borderStyle(), TextBorderStyle::RoundedRect);
    EXPECT_EQ(field->clearButtonMode(), TextFieldViewMode::Always);
    // The field is still empty here, so its return key is off. One inserted character is enough to
    // turn it on.
    EXPECT_FALSE(field->isReturnKeyEnabled());
    m_window->addSubview(field);
    // `insertText` is called on the window and names no field, so the text depends on this field
    // being first responder. The assertion ends the test if it is not.
    ASSERT_TRUE(field->becomeFirstResponder());
    m_window->insertText("张");
    EXPECT_TRUE(field->isReturnKeyEnabled());
}

TEST_F(QXUIFactoryTest, SearchFieldHasASquareSearchButtonOnlyWhenAsked)
{
    int searches = 0;
    // Both search bars share one counter. The plain bar gets the callback too but has no button,
    // so the final count of 1 comes from the single tap on the second bar.
    auto plain = QXUIFactory::searchBarWithFrame({ 0, 0, 300, 30 }, "搜索", false, this, [&](Control&) { ++searches; });
    EXPECT_FALSE(plain->leftView());
    EXPECT_EQ(plain->returnKeyType(), ReturnKeyType::Search);
    EXPECT_EQ(plain->textAlignment(), TextAlignment::Left);
    EXPECT_TRUE(plain->enablesReturnKeyAutomatically());

    auto field = QXUIFactory::searchBarWithFrame({ 10, 100, 300, 30 }, "搜索", true, this, [&](Control&) { ++searches; });
    // The cast gives null both for a missing left view and for one that is not a Button, so the
    // assertion has to come before the first use.
    auto button = std::dynamic_pointer_cast<Button>(field->leftView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->bounds().size, Size(30, 30));
    // The button is a square as high as the field. Insets of 7.5 on each side leave 30 − 2 × 7.5 =
    // 15, a 15 × 15 area for the icon.
    EXPECT_EQ(button->contentEdgeInsets(), EdgeInsets(7.5, 7.5, 7.5, 7.5));
    EXPECT_FALSE(button->imageForState(ControlStateNormal)->isNull());
    EXPECT_EQ(field->leftViewMode(), TextFieldViewMode::Always);
    m_window->addSubview(field);
    // Layout runs before the tap so that the button has its place inside the field when the window
    // is touched.
    m_window->layoutNow();
    m_window->tapView(*button);
    EXPECT_EQ(searches, 1);
}

TEST_F(QXUIFactoryTest, ImageButtonSetsOnlyTheStatesItIsGiven)
{
    int taps = 0;
    // The four insets all differ, so a builder that swapped two sides would fail the check below.
    auto button = QXUIFactory::buttonWithFrame({ 0, 0, 44, 44 }, { .image = "icon_search_button", .contentEdgeInsets = { 2, 3, 4, 5 } }, this, [&](Control&) { ++taps; });
    EXPECT_EQ(button->buttonType(), ButtonType::Custom);
    EXPECT_EQ(button->backgroundColor(), Color::clearColor());
    EXPECT_TRUE(button->imageForState(ControlStateNormal));
    // Reading a state that was given no image returns nothing instead of the normal image, which
    // lets the test tell "not set" from "same as normal".
    EXPECT_FALSE(button->imageForState(ControlStateHighlighted));
    EXPECT_FALSE(button->imageForState(ControlStateSelected));
    EXPECT_FALSE(button->imageForState(ControlStateDisabled));
    EXPECT_EQ(button->contentEdgeInsets(), EdgeInsets(2, 3, 4, 5));
    EXPECT_EQ(button->currentTitle(), "");
    // The event is sent straight to the control, so this button needs no window, layout or touch.
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);
}

TEST_F(QXUIFactoryTest, BordersComeOnlyWithABorderColour)
{
    struct Case {
        std::optional<Color> border;
        double radius;
        double width;
    };
    // Radius 6 and width 1 are passed in both rows. Without a border colour both must read back as
    // 0, so leaving out the colour drops the rounded corners as well as the line.
    const Case cases[] = { { std::nullopt, 0, 0 }, { Color::redColor(), 6, 1 } };
    for (const auto& testCase : cases) {
        auto button = QXUIFactory::buttonWithFrame({ 0, 0, 100, 40 }, { .backgroundColor = QXColorMaker::green009c63WithAlpha(1), .cornerRadius = 6, .borderWidth = 1, .borderColor = testCase.border, .title = "登录", .titleFont = Font::systemFontOfSize(16), .titleColor = Color::whiteColor(), .disabledColor = Color::grayColor() }, this, nullptr);
        // The last two arguments are read back below as centred text and a limit of two lines.
        auto label = QXUIFactory::labelWithFrame({ 0, 0, 100, 40 }, Color::whiteColor(), 6, 1, testCase.border, Font::systemFontOfSize(14),
            Color::blackColor(), "标签", 1, 2);
        // The casts give both pointers the type `View*`. A braced list of a `Button*` and a
        // `Label*` has no common element type to deduce.
        for (View* view : { static_cast<View*>(button.get()), static_cast<View*>(label.get()) }) {
            EXPECT_EQ(view->cornerRadius(), testCase.radius);
            EXPECT_EQ(view->borderWidth(), testCase.width);
            if (testCase.border) {
                EXPECT_EQ(view->borderColor(), *testCase.border);
            }
        }
        EXPECT_EQ(button->currentTitle(), "登录");
        EXPECT_EQ(*button->titleColorForState(ControlStateDisabled), Color::grayColor());
        EXPECT_EQ(button->titleLabel()->font(), Font::systemFontOfSize(16));
        EXPECT_EQ(label->textAlignment(), TextAlignment::Center);
        EXPECT_EQ(label->numberOfLines(), 2);
        EXPECT_EQ(label->text(), "标签");
    }
}

TEST_F(QXUIFactoryTest, TableIsPlainClearAndDrawsNoSeparatorsBelowItsRows)
{
    auto table = QXUIFactory::tableView();
    EXPECT_EQ(table->style(), TableViewStyle::Plain);
    // The table comes with an empty frame, so whoever asks for it has to give it a size.
    EXPECT_EQ(table->frame(), Rect());
    EXPECT_EQ(table->separatorColor(), QXColorMaker::grayD9D9D9WithAlpha(1));
    // In UIKit a footer view, even an empty one, keeps a plain table from drawing separators for
    // the empty rows under its content. Only the presence of the footer is checked here.
    EXPECT_TRUE(table->tableFooterView());
    EXPECT_EQ(table->backgroundColor(), Color::clearColor());
}
