/*
 * Runs a one-line text input: its drawing, the placing of its side views and clear button, and its
 * part in the first responder exchange. Typing and deleting both go through replaceRange, which
 * asks the delegate, edits m_text and then calls textDidChange for the redraw, the control event
 * and the notification; the clear button asks its own delegate question and joins at
 * textDidChange. m_editing gates keyboard input and helps decide which side views show, so gaining
 * or losing first responder requests a layout. Entry points that ask the delegate hold
 * shared_from_this, so the field must be owned by a shared_ptr.
 */
#include "platform/ui/TextField.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/TextEncoding.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/Window.h"

namespace qx {

namespace {

constexpr double clearButtonSize = 19;

// The UTF-16 length of the last character (code point) of a UTF-8 text.
size_t lastCharacterUTF16Length(const std::string& text)
{
    // Steps back over UTF-8 continuation bytes (binary 10xxxxxx) to the lead byte. For "a😀", five
    // bytes, i goes from 5 to 2, the substring from byte 1 is the four-byte emoji, and the result
    // is 2 because it takes a surrogate pair.
    size_t i = text.size();
    while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80)
        --i;
    // Reached for an empty text or one made only of continuation bytes; going on would make i - 1
    // wrap around.
    if (i == 0)
        return 0;
    return TextEncoding::utf16Length(std::string_view(text).substr(i - 1));
}

} // namespace

TextField::TextField()
    : TextField(Rect())
{
}

TextField::TextField(const Rect& frame)
    : Control(frame)
{
    setOpaque(false);
    setContentVerticalAlignment(ContentVerticalAlignment::Top);
}

TextField::~TextField() = default;

void TextField::setText(std::string text)
{
    // Cleans the input first because the offset conversions and lastCharacterUTF16Length work on
    // m_text as UTF-8. A layout is needed as well as a redraw, since going to or from empty can
    // show or hide the clear button.
    m_text = TextEncoding::sanitizedUTF8(text);
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder)
{
    m_placeholder = std::move(placeholder);
    setNeedsDisplay();
}

void TextField::setFont(const Font& font)
{
    m_font = font;
    setNeedsDisplay();
}

void TextField::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style)
{
    m_borderStyle = style;
    setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode mode)
{
    m_clearButtonMode = mode;
    setNeedsLayout();
}

void TextField::setSecureTextEntry(bool secure)
{
    // Only the drawn form changes, through displayText; m_text keeps the real characters.
    m_traits.secureTextEntry = secure;
    setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view)
{
    // The old view has to leave now: layoutSubviews only knows the current one and would never
    // take it out. The new view is added by the next layout, and only if its mode shows it.
    if (m_leftView)
        m_leftView->removeFromSuperview();
    m_leftView = std::move(view);
    setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode mode)
{
    m_leftViewMode = mode;
    setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> view)
{
    if (m_rightView)
        m_rightView->removeFromSuperview();
    m_rightView = std::move(view);
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode mode)
{
    m_rightViewMode = mode;
    setNeedsLayout();
}

bool TextField::isShown(TextFieldViewMode mode) const
{
    switch (mode) {
    case TextFieldViewMode::Never:
        return false;
    case TextFieldViewMode::WhileEditing:
        return m_editing;
    case TextFieldViewMode::UnlessEditing:
        return !m_editing;
    case TextFieldViewMode::Always:
        return true;
    }
    return false;
}

bool TextField::isClearButtonShown() const
{
    // The clear button only shows when there is something to clear.
    return !m_text.empty() && isShown(m_clearButtonMode);
}

std::shared_ptr<Button> TextField::clearButton()
{
    if (!m_clearButton) {
        m_clearButton = std::make_shared<Button>(Rect(0, 0, clearButtonSize, clearButtonSize));
        m_clearButton->setBackgroundColor(Color::fromWhite(0.7));
        // Half of the 19 point side, 9.5, turns the square button into a circle.
        m_clearButton->setCornerRadius(clearButtonSize / 2);
        m_clearButton->setTitle("×");
        m_clearButton->titleLabel()->setFont(Font::systemFontOfSize(14));
        m_clearButton->setTitleColor(Color::whiteColor());
        // Captures this rather than a shared pointer: the field owns the button and the button
        // owns the action, so a shared pointer would form a cycle that never frees.
        m_clearButton->addAction(ControlEventTouchUpInside, [this](Control&) {
            // Keeps the field alive through the delegate call and the handlers run by
            // textDidChange, either of which may drop the last outside reference.
            auto protect = shared_from_this();
            if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldClear(*this))
                return;
            m_text.clear();
            textDidChange();
        });
    }
    return m_clearButton;
}

// Responder.

bool TextField::canBecomeFirstResponder() const
{
    // A window is required because becomeFirstResponder registers the field there.
    return isEnabled() && window() && !isHidden();
}

bool TextField::becomeFirstResponder()
{
    // Makes repeated and nested calls harmless: a delegate that calls this again from
    // textFieldDidBeginEditing gets true without a second round of events.
    if (m_editing)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    auto protect = shared_from_this();
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldBeginEditing(*this))
        return false;
    Window* w = window();
    // The current responder is asked only after this field's delegate has agreed, so a refusal
    // there leaves the other one undisturbed. If the other refuses to resign, this field stays out
    // of editing.
    if (auto* current = w->firstResponder(); current && current != this) {
        if (!current->resignFirstResponder())
            return false;
    }
    w->setFirstResponder(this);
    m_editing = true;
    if (m_clearsOnBeginEditing)
        m_text.clear();
    // When the previous responder was another text field, its resignFirstResponder has already
    // requested a hide, so this show is the later of the two requests.
    Keyboard::shared().requestShow();
    if (auto delegate = m_delegate.lock())
        delegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    NotificationCenter::defaultCenter().postFromSender(textDidBeginEditingNotification, this);
    setNeedsLayout();
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!m_editing)
        return true;
    auto protect = shared_from_this();
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldEndEditing(*this))
        return false;
    // Cleared before the callbacks below, so a resign called from one of them returns at once and
    // isEditing already reads false.
    m_editing = false;
    // The window's responder is reset only if it is still this field; another responder that has
    // taken over is left in place, and a field without a window skips the step.
    if (auto* w = window(); w && w->firstResponder() == this)
        w->setFirstResponder(nullptr);
    Keyboard::shared().requestHide();
    if (auto delegate = m_delegate.lock())
        delegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    NotificationCenter::defaultCenter().postFromSender(textDidEndEditingNotification, this);
    setNeedsLayout();
    return true;
}

// Keyboard input.

void TextField::textDidChange()
{
    // The layout updates the clear button, which depends on whether m_text is empty. Both requests
    // come before the handlers, which may run any code.
    setNeedsLayout();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    NotificationCenter::defaultCenter().postFromSender(textDidChangeNotification, this);
}

bool TextField::replaceRange(TextRange range, const std::string& replacement)
{
    auto protect = shared_from_this();
    size_t length = TextEncoding::utf16Length(m_text);
    // Compares with length - range.location instead of adding the two range fields, because a huge
    // range.length could wrap the sum and pass. With length 5, location 3 and length 2 is accepted
    // and length 3 is not; location 5 with length 0 is an append.
    if (range.location > length || range.length > length - range.location)
        return false;
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldChangeCharactersInRange(*this, range, replacement))
        return false;
    // The range counts UTF-16 units while m_text is stored in bytes. In "é1", the range { 1, 1 }
    // becomes bytes 2 to 3, so only the digit is replaced.
    size_t start = TextEncoding::byteOffsetFromUTF16Offset(m_text, range.location);
    size_t end = TextEncoding::byteOffsetFromUTF16Offset(m_text, range.location + range.length);
    m_text.replace(start, end - start, TextEncoding::sanitizedUTF8(replacement));
    textDidChange();
    return true;
}

void TextField::insertText(const std::string& text)
{
    if (!m_editing)
        return;
    // Only a lone line feed counts as the return key; in longer text it is dropped below, so
    // "a\nb" is entered as "ab".
    if (text == "\n") {
        returnKeyPressed();
        return;
    }
    // A field holds one line: typed line breaks are dropped, as the platform's field does.
    std::string line;
    // Going byte by byte cannot split a character, as the bytes of a multi-byte UTF-8 character
    // are all 0x80 or above.
    for (char c : text) {
        if (c != '\n' && c != '\r')
            line += c;
    }
    if (line.empty())
        return;
    // There is no movable insertion point: typed text goes in as an empty range at the end.
    replaceRange({ TextEncoding::utf16Length(m_text), 0 }, line);
}

void TextField::deleteBackward()
{
    if (!m_editing || m_text.empty())
        return;
    size_t last = lastCharacterUTF16Length(m_text);
    size_t length = TextEncoding::utf16Length(m_text);
    // For "a😀", length is 3 and last is 2, so the range { 1, 2 } removes the whole emoji. Only one
    // code point goes, so a letter followed by a combining accent loses the accent first.
    replaceRange({ length - last, last }, "");
}

void TextField::returnKeyPressed()
{
    if (!m_editing || !isReturnKeyEnabled())
        return;
    auto protect = shared_from_this();
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldReturn(*this))
        return;
    // As on the device, return ends editing only for fields that have an action for it.
    if (hasActionsForEvents(ControlEventEditingDidEndOnExit)) {
        // This event is sent before the ones for ending editing, and the delegate may still refuse
        // the resign that follows.
        sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
        resignFirstResponder();
    }
}

// Geometry.

Rect TextField::borderRectForBounds(const Rect& bounds) const
{
    return bounds;
}

Rect TextField::leftViewRectForBounds(const Rect& bounds) const
{
    if (!m_leftView)
        return {};
    Size size = m_leftView->bounds().size;
    return { bounds.x(), bounds.y() + (bounds.height() - size.height) / 2, size.width, size.height };
}

Rect TextField::rightViewRectForBounds(const Rect& bounds) const
{
    if (!m_rightView)
        return {};
    Size size = m_rightView->bounds().size;
    return { bounds.maxX() - size.width, bounds.y() + (bounds.height() - size.height) / 2, size.width, size.height };
}

Rect TextField::clearButtonRectForBounds(const Rect& bounds) const
{
    // Keeps 5 points from the right edge, or from a right view that is shown. In bounds 200 wide
    // and 30 high at the origin, without a right view, the button is at x = 195 - 19 = 176 and y =
    // 5.5.
    double right = bounds.maxX() - 5;
    if (m_rightView && isShown(m_rightViewMode))
        right -= m_rightView->bounds().width();
    return { right - clearButtonSize, bounds.y() + (bounds.height() - clearButtonSize) / 2, clearButtonSize, clearButtonSize };
}

Rect TextField::textRectForBounds(const Rect& bounds) const
{
    double left = bounds.x();
    double right = bounds.maxX();
    if (m_borderStyle != TextBorderStyle::None) {
        left += 7;
        right -= 7;
    }
    // Takes the tighter of padding and view instead of adding them: a shown left view 30 wide
    // starts the text at 30, not 37. With a border, bounds 200 wide and the clear button shown,
    // right drops from 193 to 176, giving a width of 146.
    if (m_leftView && isShown(m_leftViewMode))
        left = std::max(left, bounds.x() + m_leftView->bounds().width());
    if (m_rightView && isShown(m_rightViewMode))
        right = std::min(right, bounds.maxX() - m_rightView->bounds().width());
    if (isClearButtonShown())
        right = std::min(right, clearButtonRectForBounds(bounds).x());
    // Side views wider than the field would make the width negative, so it stops at 0.
    return { left, bounds.y(), std::max(0.0, right - left), bounds.height() };
}

void TextField::layoutSubviews()
{
    Rect b = bounds();
    // Brings a part in line with its mode: a hidden one leaves the view tree, a shown one gets its
    // frame before it is added. The superview check keeps repeated layouts from adding it again.
    auto place = [&](const std::shared_ptr<View>& view, bool shown, const Rect& rect) {
        if (!view)
            return;
        if (!shown) {
            view->removeFromSuperview();
            return;
        }
        view->setFrame(rect);
        if (view->superview().get() != this)
            addSubview(view);
    };
    place(m_leftView, isShown(m_leftViewMode), leftViewRectForBounds(b));
    place(m_rightView, isShown(m_rightViewMode), rightViewRectForBounds(b));
    // The m_clearButton test lets a button that already exists be removed once it should hide,
    // while a field that never shows one never creates it.
    if (isClearButtonShown() || m_clearButton)
        place(clearButton(), isClearButtonShown(), clearButtonRectForBounds(b));
}

std::string TextField::displayText() const
{
    if (!m_traits.secureTextEntry)
        return m_text;
    std::string bullets;
    // One bullet for each UTF-16 unit, so an emoji stored as a surrogate pair shows as two.
    size_t count = TextEncoding::utf16Length(m_text);
    for (size_t i = 0; i < count; ++i)
        bullets += "•";
    return bullets;
}

void TextField::touchesEnded(const TouchList& touches)
{
    Control::touchesEnded(touches);
    // A touch that ends inside starts editing; if the field is already editing, the call returns
    // without further effect.
    if (isTouchInside() || bounds().contains(touches.front()->locationInView(this)))
        becomeFirstResponder();
}

Rect TextField::paintExtent() const
{
    // The text is clipped to its rectangle; the caret is a line high whatever the height.
    double reach = m_font.lineHeight() + 2;
    // Negative insets grow the extent. With a line height of 20, reach is 22, enough for a caret
    // that sticks out 5 above and below a field 10 high; the extra 2 matches the caret's width.
    return View::paintExtent().insetBy(-reach, -reach);
}

void TextField::draw(GraphicsContext& context, const Rect& rect)
{
    Rect border = borderRectForBounds(rect);
    switch (m_borderStyle) {
    case TextBorderStyle::RoundedRect:
        context.setFillColor(Color::whiteColor());
        context.setStrokeColor(Color::fromWhite(0.8));
        context.setLineWidth(1);
        context.beginPath();
        context.addRoundedRect(border.insetBy(0.5, 0.5), 5);
        context.fillAndStrokePath();
        break;
    case TextBorderStyle::Line:
    case TextBorderStyle::Bezel:
        context.setStrokeColor(Color::fromWhite(0.3));
        context.setLineWidth(1);
        context.strokeRect(border.insetBy(0.5, 0.5));
        break;
    case TextBorderStyle::None:
        break;
    }
    Rect textRect = m_editing ? editingRectForBounds(rect) : textRectForBounds(rect);
    bool showsPlaceholder = m_text.empty();
    std::string shown = showsPlaceholder ? m_placeholder : displayText();
    TextStyle style;
    style.font = m_font;
    style.color = showsPlaceholder ? Color::fromWhite(0.7) : m_textColor;
    style.alignment = m_alignment;
    style.numberOfLines = 1;
    style.lineBreakMode = LineBreakMode::Clip;
    if (!shown.empty()) {
        TextLayout layout(shown, style, { textRect.width(), TextLayout::unbounded });
        double height = layout.size().height;
        // The clip applies to the text alone; it is restored before the caret, which may be taller
        // than the text rectangle.
        context.save();
        context.clipToRect(textRect);
        context.drawText(layout, { textRect.x(), textRect.y() + (textRect.height() - height) / 2, textRect.width(), height });
        context.restore();
    }
    if (m_editing) {
        // The caret after the text.
        TextLayout measured(showsPlaceholder ? std::string() : displayText(), style, { TextLayout::unbounded, TextLayout::unbounded });
        // For left-aligned text in a rectangle at x = 7 and 169 wide, text 50 wide puts the caret
        // at 57, and text 300 wide stops it at the right edge, 176. A placeholder does not push
        // the caret along.
        double x = showsPlaceholder ? textRect.x() : textRect.x() + std::min(textRect.width(), measured.size().width);
        if (m_alignment == TextAlignment::Center && showsPlaceholder)
            x = textRect.midX();
        double caretHeight = m_font.lineHeight();
        context.fillRect({ x, textRect.y() + (textRect.height() - caretHeight) / 2, 2, caretHeight }, tintColor());
    }
}

std::string TextField::description() const
{
    // Built from displayText, so a secure field's description contains bullets in place of its
    // characters.
    return View::description() + " text=\"" + displayText() + "\" placeholder=\"" + m_placeholder + "\"" + (m_editing ? " editing" : "");
}

} // namespace qx
