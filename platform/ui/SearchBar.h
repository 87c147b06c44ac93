#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace qx {

class Button;
class SearchBarDelegate;
class TextField;

// A search field in a grey strip, 44 points high, with an optional cancel button at the right. The
// return key is the search key; it and the cancel button go to the delegate.
class SearchBar : public View {
public:
    static constexpr double defaultHeight = 44;

    explicit SearchBar(const Rect& frame = {});
    ~SearchBar() override;
    std::string className() const override { return "SearchBar"; }

    std::string text() const;
    void setText(const std::string&);
    std::string placeholder() const;
    void setPlaceholder(const std::string&);
    bool showsCancelButton() const { return m_showsCancelButton; }
    void setShowsCancelButton(bool shows, bool animated = false);
    Color barTintColor() const { return m_barTintColor; }
    void setBarTintColor(const Color&);

    std::shared_ptr<SearchBarDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { m_delegate = std::move(delegate); }

    std::shared_ptr<TextField> searchField();
    std::shared_ptr<Button> cancelButton();

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override;

    void layoutSubviews() override;

private:
    class FieldDelegate;

    std::weak_ptr<SearchBarDelegate> m_delegate;
    std::shared_ptr<TextField> m_field;
    std::shared_ptr<FieldDelegate> m_fieldDelegate;
    std::shared_ptr<Button> m_cancelButton;
    Color m_barTintColor { Color::fromRGB255(201, 201, 206) };
    bool m_showsCancelButton { false };
};

} // namespace qx
