#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace qx {

class Label;

// The platform's bar at the top of a navigation controller: a background strip (a subview whose
// class name is "NavigationBarBackground", reaching up under the status bar, so that callers can
// restyle it) and the top screen's title in the middle.
class NavigationBar : public View {
public:
    explicit NavigationBar(const Rect& frame = {});
    ~NavigationBar() override;

    std::string className() const override { return "NavigationBar"; }

    std::string title() const;
    void setTitle(const std::string&);
    Color barTintColor() const { return m_barTintColor; }
    void setBarTintColor(const Color&);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }
    Color titleColor() const;
    void setTitleColor(const Color&);

    std::shared_ptr<View> backgroundView() const { return m_background; }
    std::shared_ptr<Label> titleLabel() const { return m_titleLabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<View> m_background;
    std::shared_ptr<Label> m_titleLabel;
    Color m_barTintColor { Color::fromWhite(0.97) };
    bool m_translucent { true };
};

} // namespace qx
