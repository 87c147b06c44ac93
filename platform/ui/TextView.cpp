/*
 * Keeps a UTF-8 string, lays it out to the view's width and draws it in a scroll view whose
 * content height follows the text. Typing, deleting and the return key all end in replaceRange,
 * which asks the delegate, edits the string and calls textDidChange to measure again, scroll to
 * the end and tell the listeners. Those three act only between becomeFirstResponder and
 * resignFirstResponder. Ranges count UTF-16 units while the string holds bytes, so each edit
 * converts between the two. setText goes around this path and neither asks nor tells the delegate.
 */
#include "platform/ui/TextView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/TextEncoding.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace qx {

TextView::TextView(const Rect& frame)
    : ScrollView(frame)
{
    setBackgroundColor(Color::whiteColor());
    setAlwaysBounceVertical(false);
}

TextView::~TextView() = default;

void TextView::setText(std::string text)
{
    m_text = TextEncoding::sanitizedUTF8(text);
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setFont(const Font& font)
{
    m_font = font;
    updateContentSize();
}

void TextView::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

void TextView::setTextContainerInset(const EdgeInsets& inset)
{
    m_textInset = inset;
    updateContentSize();
}

void TextView::setTextDelegate(std::weak_ptr<TextViewDelegate> delegate)
{
    m_textDelegate = delegate;
    // The cast needs a live object, so the weak pointer is locked first. An empty or expired one
    // clears the scroll delegate too, so that the earlier one is not left in place.
    if (auto strong = delegate.lock())
        setDelegate(std::static_pointer_cast<ScrollViewDelegate>(strong));
    else
        setDelegate({});
}

Size TextView::sizeThatFits(const Size& size) const
{
    double width = size.width > 0 ? size.width : bounds().width();
    // With 5 on either side, a width of 100 leaves 90 for the text. The floor of 1 keeps the
    // layout width positive when the insets take up the whole view.
    double textWidth = std::max(1.0, width - m_textInset.left - m_textInset.right);
    TextStyle style;
    style.font = m_font;
    style.numberOfLines = 0;
    // Empty text still takes the height of one line.
    Size text = m_text.empty() ? Size(0, m_font.lineHeight()) : TextLayout(m_text, style, { textWidth, TextLayout::unbounded }).size();
    // Rounded up so that a fraction does not cut off the last line: 30.2 of text with 8 above and
    // below gives 47.
    return { width, std::ceil(text.height + m_textInset.top + m_textInset.bottom) };
}

void TextView::updateContentSize()
{
    Size fitted = sizeThatFits({ bounds().width(), 0 });
    setContentSize({ bounds().width(), fitted.height });
}

void TextView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // A new width changes the wrapping and so the height; the offsets below need the fresh content
    // size.
    updateContentSize();
    // A view grown or shrunk around the text being edited (an input bar growing with it) shows the
    // end again; a scroll by the user alone leaves the offset where it is.
    if (m_editing && bounds().size != m_caretShownAt) {
        scrollCaretIntoView();
        return;
    }
    // A view grown past the end of its text shows no blank below it.
    Point offset = contentOffset();
    double end = maximumContentOffset().y;
    if (offset.y > end)
        setContentOffset({ offset.x, end }, false);
}

void TextView::scrollCaretIntoView()
{
    if (!m_editing)
        return;
    // Noted before the scroll, so that a layout that follows from it finds the size unchanged and
    // does not scroll again.
    m_caretShownAt = bounds().size;
    Point offset = contentOffset();
    double end = maximumContentOffset().y;
    if (end != offset.y)
        setContentOffset({ offset.x, end }, false);
}

bool TextView::canBecomeFirstResponder() const
{
    return m_editable && window() && !isHidden();
}

bool TextView::becomeFirstResponder()
{
    if (m_editing)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // The delegate or an observer may drop the last owner during its call.
    auto protect = shared_from_this();
    if (auto delegate = m_textDelegate.lock(); delegate && !delegate->textViewShouldBeginEditing(*this))
        return false;
    Window* w = window();
    if (auto* current = w->firstResponder(); current && current != this && !current->resignFirstResponder())
        return false;
    w->setFirstResponder(this);
    // Set before the scroll, which does nothing while this is false, and before the delegate and
    // the observers hear of it.
    m_editing = true;
    scrollCaretIntoView();
    Keyboard::shared().requestShow();
    if (auto delegate = m_textDelegate.lock())
        delegate->textViewDidBeginEditing(*this);
    NotificationCenter::defaultCenter().postFromSender(textDidBeginEditingNotification, this);
    return true;
}

bool TextView::resignFirstResponder()
{
    if (!m_editing)
        return true;
    auto protect = shared_from_this();
    if (auto delegate = m_textDelegate.lock(); delegate && !delegate->textViewShouldEndEditing(*this))
        return false;
    // Cleared first, so that a second call made from within the steps below returns true at once.
    m_editing = false;
    if (auto* w = window(); w && w->firstResponder() == this)
        w->setFirstResponder(nullptr);
    Keyboard::shared().requestHide();
    if (auto delegate = m_textDelegate.lock())
        delegate->textViewDidEndEditing(*this);
    NotificationCenter::defaultCenter().postFromSender(textDidEndEditingNotification, this);
    return true;
}

void TextView::textDidChange()
{
    // Measured before the scroll, because the end to scroll to depends on the content size.
    updateContentSize();
    scrollCaretIntoView();
    setNeedsDisplay();
    if (auto delegate = m_textDelegate.lock())
        delegate->textViewDidChange(*this);
    NotificationCenter::defaultCenter().postFromSender(textDidChangeNotification, this);
}

bool TextView::replaceRange(TextRange range, const std::string& replacement)
{
    auto protect = shared_from_this();
    size_t length = TextEncoding::utf16Length(m_text);
    // Written as a subtraction so that a huge length cannot wrap around: in a text of 10 units,
    // location 8 allows a length of at most 2.
    if (range.location > length || range.length > length - range.location)
        return false;
    if (auto delegate = m_textDelegate.lock(); delegate && !delegate->textViewShouldChangeTextInRange(*this, range, replacement))
        return false;
    // In "é1" the units 1 to 2 are the bytes 2 to 3, since the first character is one unit but two
    // bytes.
    size_t start = TextEncoding::byteOffsetFromUTF16Offset(m_text, range.location);
    size_t end = TextEncoding::byteOffsetFromUTF16Offset(m_text, range.location + range.length);
    m_text.replace(start, end - start, TextEncoding::sanitizedUTF8(replacement));
    textDidChange();
    return true;
}

void TextView::insertText(const std::string& text)
{
    if (!m_editing || text.empty())
        return;
    replaceRange({ TextEncoding::utf16Length(m_text), 0 }, text);
}

void TextView::deleteBackward()
{
    if (!m_editing || m_text.empty())
        return;
    // Bytes of the form 10xxxxxx continue a character, so the walk stops just after its lead byte.
    // For "a" and a four-byte emoji, i goes from 5 to 2, the tail from byte 1 counts 2 units out
    // of 3, and the range {1, 2} is removed, so a surrogate pair goes as a whole.
    size_t i = m_text.size();
    while (i > 0 && (static_cast<unsigned char>(m_text[i - 1]) & 0xC0) == 0x80)
        --i;
    size_t last = i > 0 ? TextEncoding::utf16Length(std::string_view(m_text).substr(i - 1)) : 0;
    size_t length = TextEncoding::utf16Length(m_text);
    replaceRange({ length - last, last }, "");
}

void TextView::returnKeyPressed()
{
    if (!m_editing || (m_traits.enablesReturnKeyAutomatically && m_text.empty()))
        return;
    insertText("\n");
}

void TextView::touchesEnded(const TouchList& touches)
{
    if (bounds().contains(touches.front()->locationInView(this)))
        becomeFirstResponder();
}

Rect TextView::paintExtent() const
{
    // The whole text is drawn, however far it runs below the bounds.
    return unboundedExtent();
}

void TextView::draw(GraphicsContext& context, const Rect&)
{
    if (m_text.empty())
        return;
    Size content = contentSize();
    // The same font, insets and width as in sizeThatFits, so the lines break here as they were
    // measured.
    Rect textRect { m_textInset.left, m_textInset.top, std::max(1.0, bounds().width() - m_textInset.left - m_textInset.right),
        std::max(0.0, content.height - m_textInset.top - m_textInset.bottom) };
    TextStyle style;
    style.font = m_font;
    style.color = m_textColor;
    style.alignment = m_alignment;
    style.numberOfLines = 0;
    TextLayout layout(m_text, style, { textRect.width(), TextLayout::unbounded });
    context.drawText(layout, textRect);
}

std::string TextView::description() const
{
    return View::description() + " text=\"" + m_text + "\"" + (m_editing ? " editing" : "");
}

} // namespace qx
