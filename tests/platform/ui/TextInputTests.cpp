/*
 * Tests text field focus, typing, the return key, the clear button and the keyboard notifications
 * that go with them. Input goes through the window, which passes it to the field that is first
 * responder, so a field must have focus before text is inserted. The fixture's delegate records
 * what the field asks and can refuse an edit, while an observer collects keyboard notifications in
 * order. Time has to be advanced by the animation length before the "did" notifications are
 * expected.
 */
#include "UITestSupport.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"

#include <string>
#include <vector>

using namespace qx;

namespace {

// Limits the text to a number of UTF-16 units and records the calls.
class LimitingDelegate : public TextFieldDelegate {
public:
    bool textFieldShouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) override
    {
        // Recorded before the decision, so the range of a refused edit can be checked too.
        ranges.push_back(range);
        size_t length = 0;
        // Skips UTF-8 continuation bytes and so counts code points: "审批a😀" gives 4 and is
        // accepted, and one more "b" gives 5 and is refused.
        for (unsigned char c : field.text() + replacement)
            length += (c & 0xC0) != 0x80;
        return length - range.length <= limit;
    }
    bool textFieldShouldReturn(TextField&) override
    {
        ++returns;
        return true;
    }
    void textFieldDidBeginEditing(TextField&) override { calls += "begin "; }
    void textFieldDidEndEditing(TextField&) override { calls += "end "; }

    size_t limit { 4 };
    std::vector<TextRange> ranges;
    int returns { 0 };
    std::string calls;
};

class TextInputTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_field = std::make_shared<TextField>(Rect(10, 100, 300, 40));
        m_window->addSubview(m_field);
        m_delegate = std::make_shared<LimitingDelegate>();
        m_field->setDelegate(m_delegate);
        // The callback picks out keyboard notifications by their name prefix and keeps the latest
        // end frame.
        m_tokens.push_back(NotificationCenter::defaultCenter().addObserver({}, [this](const Notification& n) {
            if (n.name.rfind("Keyboard", 0) == 0) {
                m_keyboard.push_back(n.name);
                m_keyboardEnd = n.userInfo[Keyboard::frameEndKey];
            }
        }));
    }
    void TearDown() override
    {
        // The default center outlives the test and the callback captures the fixture, so the
        // observer has to be removed before the fixture goes away.
        for (auto token : m_tokens)
            NotificationCenter::defaultCenter().removeObserver(token);
        UITest::TearDown();
    }

    std::shared_ptr<TextField> m_field;
    std::shared_ptr<LimitingDelegate> m_delegate;
    std::vector<NotificationCenter::ObserverToken> m_tokens;
    std::vector<std::string> m_keyboard;
    Value m_keyboardEnd;
};

} // namespace

TEST_F(TextInputTest, TappingAFieldRaisesTheKeyboardWithItsEndFrame)
{
    m_window->tap({ 50, 120 });
    EXPECT_TRUE(m_field->isFirstResponder());
    EXPECT_EQ(m_window->firstResponder(), m_field.get());
    EXPECT_EQ(m_delegate->calls, "begin ");
    // Just the "will" notification has come by now. The end frame is 216 high and starts at 568 -
    // 216 = 352, the bottom of the window.
    EXPECT_EQ(m_keyboard, std::vector<std::string>({ Keyboard::willShowNotification }));
    EXPECT_EQ(m_keyboardEnd["height"].doubleValue(), 216);
    EXPECT_EQ(m_keyboardEnd["y"].doubleValue(), 568 - 216);
    advance(Keyboard::animationDuration);
    EXPECT_EQ(m_keyboard.back(), Keyboard::didShowNotification);

    // Focus moving to another field keeps the keyboard up.
    auto other = std::make_shared<TextField>(Rect(10, 200, 300, 40));
    m_window->addSubview(other);
    // Forgets the first showing, so the count below covers the focus change alone. The second
    // field has no delegate, which is why the log gains "end" but no second "begin".
    m_keyboard.clear();
    other->becomeFirstResponder();
    runUntilIdle();
    EXPECT_EQ(m_delegate->calls, "begin end ");
    EXPECT_EQ(std::count(m_keyboard.begin(), m_keyboard.end(), Keyboard::willHideNotification), 0);

    m_window->endEditing(true);
    runUntilIdle();
    advance(Keyboard::animationDuration);
    EXPECT_EQ(m_keyboard.back(), Keyboard::didHideNotification);
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(TextInputTest, TypingAsksTheDelegateWithUTF16Ranges)
{
    // Each accepted edit counts once, however many characters it brings: two insertions and one
    // deletion make three, and the refused "b" adds none.
    int changes = 0;
    m_field->addAction(ControlEventEditingChanged, [&](Control&) { ++changes; });
    m_field->becomeFirstResponder();
    m_window->insertText("审批");
    m_window->insertText("a😀");
    EXPECT_EQ(m_field->text(), "审批a😀");
    EXPECT_EQ(m_delegate->ranges.back(), TextRange({ 2, 0 }));
    m_window->insertText("b");
    EXPECT_EQ(m_field->text(), "审批a😀") << "the delegate refused a fifth character";
    // A range is a location and a length: 2 units for "审批", 1 for "a" and 2 for the emoji put the
    // caret at 5. Deleting backward then covers both units of the emoji, { 3, 2 }, and never half
    // of it.
    EXPECT_EQ(m_delegate->ranges.back(), TextRange({ 5, 0 })) << "the emoji counts two units";
    m_window->deleteBackward();
    EXPECT_EQ(m_delegate->ranges.back(), TextRange({ 3, 2 }));
    EXPECT_EQ(m_field->text(), "审批a");
    EXPECT_EQ(changes, 3);

    m_field->setText("x");
    EXPECT_EQ(changes, 3) << "assigning the text sends nothing";
}

TEST_F(TextInputTest, ReturnKeyFollowsTheEnablingRule)
{
    int exits = 0;
    m_field->addAction(ControlEventEditingDidEndOnExit, [&](Control&) { ++exits; });
    m_field->setEnablesReturnKeyAutomatically(true);
    m_field->becomeFirstResponder();
    EXPECT_FALSE(m_field->isReturnKeyEnabled());
    m_window->pressReturn();
    EXPECT_EQ(m_delegate->returns, 0) << "return is disabled while the field is empty";
    m_window->insertText("ab");
    // A typed newline acts as the return key: the delegate is asked, the exit event is sent, focus
    // is given up and no newline enters the text.
    m_window->insertText("\n");
    EXPECT_EQ(m_delegate->returns, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(m_field->isFirstResponder());
    EXPECT_EQ(m_field->text(), "ab");
}

TEST_F(TextInputTest, ClearButtonAndSecureEntry)
{
    m_field->setClearButtonMode(TextFieldViewMode::Always);
    m_field->setSecureTextEntry(true);
    m_field->becomeFirstResponder();
    // Even in the Always mode the button stays hidden while the field is empty.
    EXPECT_FALSE(m_field->isClearButtonShown()) << "nothing to clear";
    m_window->insertText("密码1");
    // One bullet stands for each of the three characters, whatever their length in bytes.
    EXPECT_EQ(m_field->displayText(), "•••");
    m_window->layoutNow();
    ASSERT_TRUE(m_field->isClearButtonShown());
    m_window->tapView(*m_field->clearButton());
    EXPECT_EQ(m_field->text(), "");
}

TEST_F(TextInputTest, HiddenOrDetachedFieldsLoseFocus)
{
    m_field->becomeFirstResponder();
    // The fixture still holds the field after this, so its state can be checked once it has left
    // the window.
    m_field->removeFromSuperview();
    EXPECT_FALSE(m_field->isFirstResponder());
    EXPECT_EQ(m_window->firstResponder(), nullptr);
    EXPECT_FALSE(m_field->becomeFirstResponder()) << "a field outside a window cannot take focus";
}
