#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class Button;
class Label;

// What alerts and action sheets share: a dimmed cover over the whole key window and a panel with
// a title, a message and buttons, numbered in the order they were added. A test or a host finds
// the panel in the window and taps a button; the subclass decides what a tap means.
class PopupView : public View {
public:
    enum class ButtonRole { Default, Cancel, Destructive };

    PopupView(std::string title, std::string message);
    ~PopupView() override;

    const std::string& title() const { return m_title; }
    void setTitle(std::string);
    const std::string& message() const { return m_message; }
    void setMessage(std::string);

    long numberOfButtons() const { return static_cast<long>(m_buttons.size()); }
    std::string buttonTitleAtIndex(long) const;
    // The button view of an index, once shown; null before or out of range.
    std::shared_ptr<Button> buttonAtIndex(long) const;
    std::shared_ptr<View> panel() const { return m_panel; }

    bool isVisible() const { return m_visible; }
    // The popups in the key window, the topmost last.
    static std::vector<std::shared_ptr<PopupView>> visiblePopups();

    static constexpr double fadeDuration = 0.2;

protected:
    long addButton(std::string title, ButtonRole);
    ButtonRole roleAtIndex(long index) const { return m_buttons[static_cast<size_t>(index)].role; }
    void setButtonEnabled(long index, bool enabled);
    // Views laid out under the message and above the buttons (text fields of an alert), each at
    // the panel's text width and its own height.
    void setAccessoryViews(std::vector<std::shared_ptr<View>>);
    // Shows the popup in the key window; false when there is none.
    bool present(bool asSheet);
    // Builds the panel without showing it, for a popup that a screen presents.
    void prepare(bool asSheet);
    void removeAnimated(bool animated);
    virtual void buttonTapped(long index) = 0;
    void layoutSubviews() override;

private:
    struct Entry {
        std::string title;
        ButtonRole role;
        std::shared_ptr<Button> view;
    };
    void build();

    std::string m_title;
    std::string m_message;
    std::vector<Entry> m_buttons;
    std::vector<std::shared_ptr<View>> m_accessoryViews;
    std::shared_ptr<View> m_panel;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Label> m_messageLabel;
    bool m_visible { false };
    bool m_sheet { false };
};

} // namespace qx
