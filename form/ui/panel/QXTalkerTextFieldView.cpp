/*
 * Runs the one-line text mode. The panel's settings fill the field, the keyboard's arrival lifts
 * the panel, and the text goes back through the panel's handInput on return or on the sure button.
 * The length limit is enforced before an edit lands, in the delegate method that may trim a paste,
 * and the counter follows the text through a change notification.
 */
#include "form/ui/panel/QXTalkerTextFieldView.h"

#include "form/ui/panel/QXTalkerView.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/TextEncoding.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

#include <algorithm>

using namespace qx;

std::shared_ptr<QXTalkerTextFieldView> QXTalkerTextFieldView::create(QXTalkerView& panel)
{
    // Creation takes two steps because createUI needs a shared pointer to the mode for the
    // delegate, and none exists while the constructor runs.
    auto mode = std::make_shared<QXTalkerTextFieldView>(panel);
    mode->createUI();
    return mode;
}

QXTalkerTextFieldView::QXTalkerTextFieldView(QXTalkerView& panel)
    : QXTalkerModeView(panel)
{
}

void QXTalkerTextFieldView::createUI()
{
    m_textField = std::make_shared<TextField>(Rect(10, 7, screenWidth() - 65, 30));
    m_textField->setBorderStyle(TextBorderStyle::RoundedRect);
    m_textField->setReturnKeyType(ReturnKeyType::Done);
    m_textField->setClearButtonMode(TextFieldViewMode::WhileEditing);
    m_textField->setFont(Font::systemFontOfSize(15));
    m_textField->setDelegate(qx::sharedFrom(this));
    m_counterLabel = makeCounterLabel();
    // The field only changes while the panel shows it, and the mode lives as long as the panel.
    m_textChange = NotificationCenter::defaultCenter().subscribe(
        TextField::textDidChangeNotification, [this](const Notification&) { refreshCounter(*m_counterLabel, TextEncoding::utf16Length(m_textField->text())); },
        m_textField.get());
}

std::vector<std::shared_ptr<View>> QXTalkerTextFieldView::parts() const
{
    return { m_textField, m_counterLabel };
}

void QXTalkerTextFieldView::fill(View& content)
{
    content.addSubview(m_textField);
    content.addSubview(m_counterLabel);
    // The counter is set from the panel's text here, so it is right before the user's first edit.
    refreshCounter(*m_counterLabel, TextEncoding::utf16Length(m_panel.inputedString()));
    m_textField->setText(m_panel.inputedString());
    m_textField->setKeyboardType(m_panel.keyBoardType());
    m_textField->setPlaceholder(m_panel.placeholder());
}

void QXTalkerTextFieldView::rest()
{
    // Observing comes first, so the notification that this focus request brings about is not
    // missed.
    m_panel.observeKeyboard();
    m_textField->becomeFirstResponder();
}

void QXTalkerTextFieldView::commit()
{
    m_panel.handInput(m_textField->text());
}

void QXTalkerTextFieldView::keyboardWillShow(double keyboardHeight)
{
    double width = screenWidth();
    // Only the counter moves with the input height; the field keeps the frame it was made with.
    riseAboveKeyboard(keyboardHeight, [this, width](double inputHeight) { m_counterLabel->setFrame(Rect(10, inputHeight, width - 65, 13)); });
}

void QXTalkerTextFieldView::endEditing()
{
    if (m_textField->isFirstResponder())
        m_textField->resignFirstResponder();
}

std::optional<std::string> QXTalkerTextFieldView::typedText() const
{
    return m_textField->text();
}

bool QXTalkerTextFieldView::textFieldShouldBeginEditing(TextField&)
{
    m_panel.observeKeyboard();
    return true;
}

bool QXTalkerTextFieldView::textFieldShouldEndEditing(TextField&)
{
    // A touch on the panel that ends the editing also closes the panel; the field itself may
    // always end editing.
    m_panel.hideIfTouchedWhileEditing();
    return true;
}

bool QXTalkerTextFieldView::textFieldShouldReturn(TextField&)
{
    // The text is handed over before the hide, whose reset drops the input block.
    m_panel.handInput(m_textField->text());
    m_panel.hideTalkerView();
    return false;
}

bool QXTalkerTextFieldView::textFieldShouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement)
{
    if (replacement == "\n")
        return false;
    // An edit that takes text away is always accepted; one that adds text must fit the room the
    // limit leaves once the replaced range is gone, whatever the length of that range.
    size_t currentLength = TextEncoding::utf16Length(field.text());
    size_t replacementLength = TextEncoding::utf16Length(replacement);
    if (replacementLength == 0)
        return true;
    // A negative limit counts as 0, since the cast to an unsigned type would turn it into a huge
    // one.
    size_t limit = static_cast<size_t>(std::max<int64_t>(0, m_panel.inputLength()));
    // Lengths are UTF-16 units. The min keeps the unsigned subtraction from wrapping when the
    // range is longer than the text.
    size_t kept = currentLength - std::min(range.length, currentLength);
    size_t room = kept < limit ? limit - kept : 0;
    if (replacementLength <= room)
        return true;
    // A paste that does not fit is cut to the room left. With a limit of 10, a text of 8 and 5
    // units pasted at the end, kept is 8 and room is 2, so the first 2 units go in and the rest is
    // dropped.
    if (room > 0 && currentLength < limit + range.length) {
        std::string text = field.text();
        std::string head = TextEncoding::substringUTF16(text, 0, range.location);
        std::string tail = TextEncoding::substringUTF16(text, range.location + range.length, currentLength - range.location - range.length);
        field.setText(head + TextEncoding::substringUTF16(replacement, 0, room) + tail);
    }
    // The edit is refused after the text was set by hand, so the counter is brought up to date
    // here.
    refreshCounter(*m_counterLabel, TextEncoding::utf16Length(field.text()));
    return false;
}
