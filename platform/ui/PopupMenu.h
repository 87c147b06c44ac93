#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {

// One entry of a pop-up menu: a title, the name of its image and what a tap on it does.
struct PopupMenuItem {
    std::string title;
    std::string imageName;
    std::function<void()> action;
};

// A small menu that points at an anchor rectangle: a rounded dark panel of rows (image and title)
// below the anchor, over a clear layer that covers the host view and closes the menu when touched
// outside the panel. A tapped row closes the menu first and then runs its action, so the action
// may show another menu.
class PopupMenu : public View {
public:
    static constexpr double rowHeight = 44;
    static constexpr double arrowHeight = 8;

    explicit PopupMenu(std::vector<PopupMenuItem>);
    ~PopupMenu() override;

    std::string className() const override { return "PopupMenu"; }

    // Shows the items in the view (the application window), anchored on the rectangle given in the
    // view's coordinates. Only one menu shows at a time: a shown menu closes the previous one.
    static std::shared_ptr<PopupMenu> showMenuInView(View&, const Rect& fromRect, std::vector<PopupMenuItem>);
    static void dismissMenu();
    // The menu on screen, or none.
    static std::shared_ptr<PopupMenu> visibleMenu();

    const std::vector<PopupMenuItem>& items() const { return m_items; }
    std::vector<std::string> titles() const;
    // The row of an item, once shown.
    std::shared_ptr<View> rowAtIndex(size_t) const;
    std::shared_ptr<View> panel() const { return m_panel; }
    // What a tap on the row does, for hosts and tests that choose by title.
    bool chooseItemWithTitle(const std::string&);

    void touchesEnded(const TouchList&) override;

private:
    void build(const Rect& hostBounds, const Rect& anchor);
    void choose(size_t index);

    std::vector<PopupMenuItem> m_items;
    std::shared_ptr<View> m_panel;
    std::vector<std::shared_ptr<View>> m_rows;
};

} // namespace qx
