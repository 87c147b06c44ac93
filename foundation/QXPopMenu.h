#pragma once

#include "foundation/QXPopMenuItem.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace qx {
class Button;
}

// A pop-up menu: a column of entries under a point of a view (the application's window), over a
// clear cover that closes the menu when tapped outside it. A tap on an entry closes the menu and
// then runs the entry's action. At most one menu shows at a time; showing one closes the last.
class QXPopMenu : public qx::View {
public:
    static constexpr double itemWidth = 150;
    static constexpr double itemHeight = 44;

    explicit QXPopMenu(std::vector<QXPopMenuItem>);
    ~QXPopMenu() override;

    std::string className() const override { return "QXPopMenu"; }

    // Shows the menu in the view, its top at the bottom of the rectangle and centred under the
    // rectangle's middle as far as the view's width allows.
    static std::shared_ptr<QXPopMenu> showMenuInView(qx::View&, const qx::Rect& fromRect, std::vector<QXPopMenuItem>);
    static void dismissMenu();
    // The menu on screen, or null.
    static std::shared_ptr<QXPopMenu> current();

    const std::vector<QXPopMenuItem>& items() const { return m_items; }
    const std::vector<std::shared_ptr<qx::Button>>& itemButtons() const { return m_itemButtons; }
    const std::shared_ptr<qx::View>& panel() const { return m_panel; }

private:
    // Views join their superview through shared ownership, so they are built once the menu is.
    void buildViews();
    void itemTapped(size_t index);

    std::vector<QXPopMenuItem> m_items;
    std::vector<std::shared_ptr<qx::Button>> m_itemButtons;
    std::shared_ptr<qx::View> m_panel;
};
