/*
 * Holds the settings of one bar item as plain values: setters only store and notify nobody, so
 * code that shows the item sees a change when it next reads it. Each constructor with arguments
 * fills one kind of content and leaves the rest at their defaults, but the setters can leave
 * several kinds present at once. The action receives the item itself, so one callback can serve
 * several items and tell them apart, by tag for instance.
 */
#pragma once

#include "platform/gfx/Image.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {

class View;

// A button of a navigation bar or toolbar: a title, an image or a custom view, and an action.
class BarButtonItem {
public:
    enum class Style { Plain, Bordered, Done };
    using Action = std::function<void(BarButtonItem&)>;

    BarButtonItem() = default;
    // Leaves the action empty, so trigger() does nothing until setAction() supplies one.
    explicit BarButtonItem(std::shared_ptr<View> customView)
        : m_customView(std::move(customView))
    {
    }
    BarButtonItem(std::string title, Style style, Action action)
        : m_title(std::move(title))
        , m_style(style)
        , m_action(std::move(action))
    {
    }
    BarButtonItem(Image image, Style style, Action action)
        : m_image(std::move(image))
        , m_style(style)
        , m_action(std::move(action))
    {
    }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const Image& image() const { return m_image; }
    void setImage(Image image) { m_image = std::move(image); }
    std::shared_ptr<View> customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<View> view) { m_customView = std::move(view); }
    Style style() const { return m_style; }
    void setStyle(Style style) { m_style = style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    void setAction(Action action) { m_action = std::move(action); }
    // Runs the action, as a tap on the item does.
    void trigger()
    {
        // The second test matters because calling an empty std::function throws
        // std::bad_function_call.
        if (m_enabled && m_action)
            m_action(*this);
    }

private:
    std::string m_title;
    Image m_image;
    std::shared_ptr<View> m_customView;
    Style m_style { Style::Plain };
    Action m_action;
    double m_width { 0 };
    int m_tag { 0 };
    bool m_enabled { true };
};

} // namespace qx
