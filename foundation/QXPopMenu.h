#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class Button;
class Window;
}

// One entry of a pop-up menu. Title, image and action may change while the menu is closed (a
// follow entry turns into an unfollow entry); the menu reads them when it opens.
struct QXPopMenuItem {
    std::string title;
    std::string image;
    std::function<void()> action;
};

// The pop-up menu of a screen's more button: a white list of entries under an anchor, over a clear
// cover of the whole window. A tap on an entry closes the menu and then runs the entry's action; a
// tap elsewhere only closes it.
class QXPopMenu : public qx::View {
public:
    static constexpr double rowHeight = 44;
    static constexpr double menuWidth = 150;

    explicit QXPopMenu(std::vector<std::shared_ptr<QXPopMenuItem>>);
    ~QXPopMenu() override;

    std::string className() const override { return "QXPopMenu"; }

    // Opens the menu in the window, its top edge under the anchor and centred on it where the
    // window allows. Any menu already open in the window closes first.
    static std::shared_ptr<QXPopMenu> showMenuInWindow(qx::Window&, const qx::Rect& anchor,
        std::vector<std::shared_ptr<QXPopMenuItem>>);
    // The same inside a view, the anchor in the view's coordinates: for a screen whose view is
    // turned (the landscape report), where the menu must turn with it. A menu already open in the
    // view closes first.
    static std::shared_ptr<QXPopMenu> showMenuInView(qx::View&, const qx::Rect& anchor,
        std::vector<std::shared_ptr<QXPopMenuItem>>);
    // The menu open in the key window, or none.
    static std::shared_ptr<QXPopMenu> visibleMenu();
    void dismiss();

    const std::vector<std::shared_ptr<QXPopMenuItem>>& items() const { return m_items; }
    std::shared_ptr<qx::Button> buttonAtIndex(size_t index) const;
    // Taps the entry of that title, as a finger does; false when there is none.
    bool tapItemWithTitle(const std::string&);

private:
    std::vector<std::shared_ptr<QXPopMenuItem>> m_items;
    std::vector<std::shared_ptr<qx::Button>> m_buttons;
    std::shared_ptr<qx::View> m_panel;
};
