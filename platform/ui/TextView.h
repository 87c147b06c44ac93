#pragma once

#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInputTraits.h"
#include "platform/ui/TextRange.h"

#include <memory>
#include <string>

namespace qx {

class TextViewDelegate;

// Several lines of text that scroll, editable unless told otherwise. The return key types a line
// break; every change asks the delegate first (the range in UTF-16 units), then tells it and posts
// textDidChangeNotification. Typing goes to the end of the text, where the caret is: while the view
// is edited, a change of the text or of the view's size scrolls the end into view, so the line
// typed on is always shown.
class TextView : public ScrollView, public KeyInput {
public:
    static constexpr const char* textDidBeginEditingNotification = "TextViewTextDidBeginEditingNotification";
    static constexpr const char* textDidChangeNotification = "TextViewTextDidChangeNotification";
    static constexpr const char* textDidEndEditingNotification = "TextViewTextDidEndEditingNotification";

    explicit TextView(const Rect& frame = {});
    ~TextView() override;

    std::string className() const override { return "TextView"; }

    const std::string& text() const { return m_text; }
    void setText(std::string);
    const Font& font() const { return m_font; }
    void setFont(const Font&);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color&);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    EdgeInsets textContainerInset() const { return m_textInset; }
    void setTextContainerInset(const EdgeInsets&);

    KeyboardType keyboardType() const { return m_traits.keyboardType; }
    void setKeyboardType(KeyboardType type) { m_traits.keyboardType = type; }
    ReturnKeyType returnKeyType() const { return m_traits.returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_traits.returnKeyType = type; }
    bool enablesReturnKeyAutomatically() const { return m_traits.enablesReturnKeyAutomatically; }
    void setEnablesReturnKeyAutomatically(bool enables) { m_traits.enablesReturnKeyAutomatically = enables; }

    std::shared_ptr<TextViewDelegate> textDelegate() const { return m_textDelegate.lock(); }
    // The delegate hears the scroll view's calls too.
    void setTextDelegate(std::weak_ptr<TextViewDelegate>);

    bool isEditing() const { return m_editing; }
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override { return m_editing; }

    void insertText(const std::string&) override;
    void deleteBackward() override;
    void returnKeyPressed() override;
    bool hasText() const override { return !m_text.empty(); }
    bool replaceRange(TextRange, const std::string&);

    // The height the text needs at the view's width, insets included.
    Size sizeThatFits(const Size&) const override;
    void touchesEnded(const TouchList&) override;
    void layoutSubviews() override;
    void draw(GraphicsContext&, const Rect&) override;
    Rect paintExtent() const override;
    std::string description() const override;

private:
    void textDidChange();
    void updateContentSize();
    // While editing: scrolls so that the end of the text, where typing goes, is shown.
    void scrollCaretIntoView();

    std::string m_text;
    Font m_font { Font::systemFontOfSize(12) };
    Color m_textColor { Color::blackColor() };
    TextAlignment m_alignment { TextAlignment::Left };
    EdgeInsets m_textInset { 8, 5, 8, 5 };
    TextInputTraits m_traits;
    std::weak_ptr<TextViewDelegate> m_textDelegate;
    bool m_editable { true };
    bool m_selectable { true };
    bool m_editing { false };
    // The size the view had when the end was last scrolled into view.
    Size m_caretShownAt;
};

} // namespace qx
