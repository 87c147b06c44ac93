/*
 * Runs the several-line text mode, whose input area grows with the text. Filling measures the
 * starting text and stores a height on the panel; the keyboard's arrival then lays the controls
 * out for it, and each change measures again and resizes the panel in place. The length limit
 * works in two stages: an edit is let in while there is any room, and what overflows is cut once
 * the change has landed.
 */
#include "form/ui/panel/QXTalkerTextView.h"

#include "form/ui/panel/QXTalkerView.h"
#include "foundation/QXColorMaker.h"
#include "platform/base/TextEncoding.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

using namespace qx;

std::shared_ptr<QXTalkerTextView> QXTalkerTextView::create(QXTalkerView& panel)
{
    // The delegate set in createUI needs a shared pointer to the mode, so the controls are made
    // only after make_shared has returned.
    auto mode = std::make_shared<QXTalkerTextView>(panel);
    mode->createUI();
    return mode;
}

QXTalkerTextView::QXTalkerTextView(QXTalkerView& panel)
    : QXTalkerModeView(panel)
{
}

void QXTalkerTextView::createUI()
{
    double width = screenWidth();
    m_textView = std::make_shared<TextView>(Rect(10, 7, width - 65, 30));
    m_textView->setFont(Font::systemFontOfSize(13));
    m_textView->setBorderWidth(0.5);
    m_textView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_textView->setCornerRadius(5);
    m_textView->setBackgroundColor(Color::whiteColor());
    m_textView->setTextDelegate(qx::sharedFrom(this));

    // Lies over the text view, 8 further right, and takes no touches, so a tap on the placeholder
    // reaches the text view.
    m_placeholderLabel = std::make_shared<Label>(Rect(18, 7, width - 75, 30));
    m_placeholderLabel->setFont(Font::systemFontOfSize(13));
    m_placeholderLabel->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
    m_placeholderLabel->setUserInteractionEnabled(false);

    m_counterLabel = makeCounterLabel();
}

std::vector<std::shared_ptr<View>> QXTalkerTextView::parts() const
{
    return { m_textView, m_placeholderLabel, m_counterLabel };
}

void QXTalkerTextView::fill(View& content)
{
    content.addSubview(m_textView);
    content.addSubview(m_placeholderLabel);
    content.addSubview(m_counterLabel);
    const std::string& text = m_panel.inputedString();
    refreshCounter(*m_counterLabel, TextEncoding::utf16Length(text));
    m_placeholderLabel->setText({});
    m_textView->setText(text);
    if (!text.empty()) {
        double height = textHeight(text, 13, m_textView->frame().width() - 6);
        // Stored before the keyboard rises, because riseAboveKeyboard reads it. A measured height
        // of 31 gives 58; below 17 it gives 44 and above 50 it gives 64.
        m_panel.setInputViewHeight(height < 17 ? 44 : (height > 50 ? 64 : height + 27));
    } else {
        m_placeholderLabel->setText(m_panel.placeholder());
    }
}

void QXTalkerTextView::rest()
{
    // Must come before the focus request, which brings up the keyboard whose height the panel
    // waits for.
    m_panel.observeKeyboard();
    m_textView->becomeFirstResponder();
}

void QXTalkerTextView::commit()
{
    m_panel.handInput(m_textView->text());
}

void QXTalkerTextView::keyboardWillShow(double keyboardHeight)
{
    double width = screenWidth();
    riseAboveKeyboard(keyboardHeight, [this, width](double inputHeight) {
        m_counterLabel->setFrame(Rect(10, inputHeight, width - 65, 13));
        // The text view fills the input area with a margin of 7 above and below: an input height
        // of 58 gives it 44.
        m_textView->setFrame(Rect(10, 7, width - 65, inputHeight - 14));
    });
}

void QXTalkerTextView::endEditing()
{
    if (m_textView->isFirstResponder())
        m_textView->resignFirstResponder();
}

std::optional<std::string> QXTalkerTextView::typedText() const
{
    return m_textView->text();
}

bool QXTalkerTextView::textViewShouldBeginEditing(TextView&)
{
    m_panel.observeKeyboard();
    return true;
}

bool QXTalkerTextView::textViewShouldEndEditing(TextView&)
{
    // Lets a touch on the panel that ended the editing close the panel as well.
    m_panel.hideIfTouchedWhileEditing();
    return true;
}

bool QXTalkerTextView::textViewShouldChangeTextInRange(TextView&, TextRange range, const std::string& replacement)
{
    size_t currentLength = TextEncoding::utf16Length(m_textView->text());
    size_t replacementLength = TextEncoding::utf16Length(replacement);
    if (replacementLength == 0)
        return true;
    size_t limit = static_cast<size_t>(std::max<int64_t>(0, m_panel.inputLength()));
    size_t kept = currentLength - std::min(range.length, currentLength);
    // Only asks whether any room is left, not whether the whole replacement fits. With a limit of
    // 10 and a text of 8, a paste of 5 is let in, and textViewDidChange cuts the resulting 13
    // units to 10. Deletions have already been accepted above.
    return kept < limit;
}

void QXTalkerTextView::textViewDidChange(TextView&)
{
    std::string text = m_textView->text();
    size_t limit = static_cast<size_t>(std::max<int64_t>(0, m_panel.inputLength()));
    // The cut is made from the end of the whole text, wherever the new characters went in.
    if (TextEncoding::utf16Length(text) > limit) {
        text = TextEncoding::substringUTF16(text, 0, limit);
        m_textView->setText(text);
    }
    double width = screenWidth();
    double height = textHeight(text, 13, m_textView->frame().width() - 10);
    double inputHeight = height < 17 ? 44 : (height > 50 ? 74 : height + 27);
    // The tolerance keeps rounding in the measured height from causing a resize and a notification
    // on an edit that adds no line.
    if (std::abs(inputHeight - m_panel.inputViewHeight()) > 0.01) {
        auto content = m_panel.customTalkerView();
        Rect frame = content->frame();
        // The top moves by the change in height, so the lower edge stays on the keyboard. Growing
        // from 44 to 58 lifts the top by 14 and makes the panel 78 tall instead of 64.
        double top = frame.y() + (m_panel.inputViewHeight() - inputHeight);
        content->setFrame(Rect(0, top, width, inputHeight + 20));
        m_counterLabel->setFrame(Rect(10, inputHeight, width - 65, 13));
        m_textView->setFrame(Rect(10, 7, width - 65, inputHeight - 10));
        // Stored only now, since the new top above is worked out from the old height.
        m_panel.setInputViewHeight(inputHeight);
        // Tells listeners the panel's new top, as a finished slide does.
        m_panel.postDidShow();
    }
    m_placeholderLabel->setText(text.empty() ? m_panel.placeholder() : std::string());
    refreshCounter(*m_counterLabel, TextEncoding::utf16Length(text));
}
