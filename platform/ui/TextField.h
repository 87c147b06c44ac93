/*
 * Declares a one-line text control that is also a keyboard target. Its text, editing flag and
 * display modes live here, and the parts are placed by overridable rectangle methods that layout
 * and drawing call. Setters store a value and ask for a layout or a redraw where the look depends
 * on it, while user edits take the separate path through replaceRange or the clear button. The
 * delegate is held weakly, so the field works without one.
 */
#pragma once

#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Control.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/TextInputTraits.h"
#include "platform/ui/TextRange.h"

#include <memory>
#include <string>

namespace qx {

class Button;
class TextFieldDelegate;

// Each style other than None also moves the text in by 7 points on both sides; Line and Bezel are
// drawn alike.
enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
// Evaluated against the current editing state, so a view in WhileEditing or UnlessEditing mode
// comes and goes as editing starts and ends.
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

// One line of editable text. Tapping it makes it first responder, which raises the keyboard;
// typed text, the delete key and the return key arrive through the window. Every change asks the
// delegate first (the range in UTF-16 units) and then sends editing-changed and posts
// textDidChangeNotification.
class TextField : public Control, public KeyInput {
public:
    // Each is posted with the field as sender, after the matching control event has been sent.
    static constexpr const char* textDidBeginEditingNotification = "TextFieldTextDidBeginEditingNotification";
    static constexpr const char* textDidChangeNotification = "TextFieldTextDidChangeNotification";
    static constexpr const char* textDidEndEditingNotification = "TextFieldTextDidEndEditingNotification";

    TextField();
    explicit TextField(const Rect& frame);
    ~TextField() override;

    std::string className() const override { return "TextField"; }

    // The real characters even for a secure field; displayText gives the bulleted form.
    const std::string& text() const { return m_text; }
    // Sets the text without asking the delegate or sending events, as assigning it does.
    void setText(std::string);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string);
    const Font& font() const { return m_font; }
    void setFont(const Font&);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color&);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment);
    TextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle);
    TextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(TextFieldViewMode);
    bool clearsOnBeginEditing() const { return m_clearsOnBeginEditing; }
    void setClearsOnBeginEditing(bool clears) { m_clearsOnBeginEditing = clears; }
    // A view shows only when its mode allows it too: the mode starts as Never, so setting the view
    // alone has no visible effect.
    std::shared_ptr<View> leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<View>);
    TextFieldViewMode leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(TextFieldViewMode);
    std::shared_ptr<View> rightView() const { return m_rightView; }
    void setRightView(std::shared_ptr<View>);
    TextFieldViewMode rightViewMode() const { return m_rightViewMode; }
    void setRightViewMode(TextFieldViewMode);
    std::shared_ptr<View> inputView() const { return m_inputView; }
    void setInputView(std::shared_ptr<View> view) { m_inputView = std::move(view); }
    std::shared_ptr<View> inputAccessoryView() const { return m_inputAccessoryView; }
    void setInputAccessoryView(std::shared_ptr<View> view) { m_inputAccessoryView = std::move(view); }

    // The keyboard trait setters only store their value. setSecureTextEntry is the exception that
    // requests a redraw, because it changes what the field itself draws.
    KeyboardType keyboardType() const { return m_traits.keyboardType; }
    void setKeyboardType(KeyboardType type) { m_traits.keyboardType = type; }
    ReturnKeyType returnKeyType() const { return m_traits.returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_traits.returnKeyType = type; }
    TextAutocapitalizationType autocapitalizationType() const { return m_traits.autocapitalizationType; }
    void setAutocapitalizationType(TextAutocapitalizationType type) { m_traits.autocapitalizationType = type; }
    TextAutocorrectionType autocorrectionType() const { return m_traits.autocorrectionType; }
    void setAutocorrectionType(TextAutocorrectionType type) { m_traits.autocorrectionType = type; }
    TextSpellCheckingType spellCheckingType() const { return m_traits.spellCheckingType; }
    void setSpellCheckingType(TextSpellCheckingType type) { m_traits.spellCheckingType = type; }
    bool enablesReturnKeyAutomatically() const { return m_traits.enablesReturnKeyAutomatically; }
    void setEnablesReturnKeyAutomatically(bool enables) { m_traits.enablesReturnKeyAutomatically = enables; }
    bool isSecureTextEntry() const { return m_traits.secureTextEntry; }
    void setSecureTextEntry(bool);
    // Whether the keyboard's return key can be pressed now.
    bool isReturnKeyEnabled() const { return !m_traits.enablesReturnKeyAutomatically || !m_text.empty(); }

    // Null when no delegate was set or it has since been destroyed; whoever sets the delegate must
    // keep it alive.
    std::shared_ptr<TextFieldDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { m_delegate = std::move(delegate); }

    bool isEditing() const { return m_editing; }
    // Needs both a mode that fits the editing state and text to clear, so WhileEditing on an empty
    // field gives false.
    bool isClearButtonShown() const;
    // Creates the button on first use and never returns null; calling it does not show the button,
    // which layoutSubviews decides.
    std::shared_ptr<Button> clearButton();

    // Responder.
    bool canBecomeFirstResponder() const override;
    // Returns true if the field is already editing or has just begun, and false if it cannot, its
    // delegate refuses or the current responder will not resign.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Answers from the field's own flag, not from the window, so the two must be changed together.
    bool isFirstResponder() const override { return m_editing; }

    // Keyboard input.
    void insertText(const std::string&) override;
    void deleteBackward() override;
    void returnKeyPressed() override;
    bool hasText() const override { return !m_text.empty(); }
    // Replaces a range (UTF-16 units) as typing would, asking the delegate; returns whether it did.
    bool replaceRange(TextRange, const std::string&);

    // Geometry of the parts.
    virtual Rect borderRectForBounds(const Rect&) const;
    virtual Rect textRectForBounds(const Rect&) const;
    // Follows textRectForBounds unless overridden, so one override there moves the text both in
    // and out of editing; draw picks between the two by m_editing.
    virtual Rect editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
    virtual Rect placeholderRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
    virtual Rect clearButtonRectForBounds(const Rect&) const;
    virtual Rect leftViewRectForBounds(const Rect&) const;
    virtual Rect rightViewRectForBounds(const Rect&) const;

    // The text as drawn: secure text as bullets.
    std::string displayText() const;

    void touchesEnded(const TouchList&) override;
    void layoutSubviews() override;
    void draw(GraphicsContext&, const Rect&) override;
    Rect paintExtent() const override;
    // What a reader of the screen sees: the placeholder for an empty field, bullets for a secure
    // one.
    std::string visibleText() const override { return m_text.empty() ? m_placeholder : displayText(); }
    std::string description() const override;

private:
    bool isShown(TextFieldViewMode) const;
    // Called after m_text has been changed by an edit; setText does not call it, so assigning text
    // sends no events.
    void textDidChange();

    // Kept as UTF-8, with new text run through sanitizedUTF8 before it is stored. Ranges from
    // outside count UTF-16 units and have to be converted before they index it.
    std::string m_text;
    std::string m_placeholder;
    Font m_font { Font::systemFontOfSize(17) };
    Color m_textColor { Color::blackColor() };
    TextAlignment m_alignment { TextAlignment::Left };
    TextBorderStyle m_borderStyle { TextBorderStyle::None };
    TextFieldViewMode m_clearButtonMode { TextFieldViewMode::Never };
    TextFieldViewMode m_leftViewMode { TextFieldViewMode::Never };
    TextFieldViewMode m_rightViewMode { TextFieldViewMode::Never };
    std::shared_ptr<View> m_leftView;
    std::shared_ptr<View> m_rightView;
    std::shared_ptr<View> m_inputView;
    std::shared_ptr<View> m_inputAccessoryView;
    // Null until clearButton() is first called; layoutSubviews relies on that to leave unused
    // buttons unmade.
    std::shared_ptr<Button> m_clearButton;
    TextInputTraits m_traits;
    // Weak so that a delegate which owns the field does not form a cycle with it.
    std::weak_ptr<TextFieldDelegate> m_delegate;
    // Set and cleared only by becomeFirstResponder and resignFirstResponder; typed text, delete
    // and return are ignored while it is false.
    bool m_editing { false };
    bool m_clearsOnBeginEditing { false };
};

} // namespace qx
