/*
 * Covers a view with a clear layer and puts a white panel of button rows on it. Both ways of
 * opening end in the same builder, which closes menus already there, builds the panel and rows,
 * and attaches the cover last. The entry and button lists run in parallel, so an index found in
 * one is used in the other. The callbacks hold the menu weakly, since the menu owns the objects
 * that hold them.
 */
#include "foundation/QXPopMenu.h"

#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

#include <algorithm>

using namespace qx;

QXPopMenu::QXPopMenu(std::vector<std::shared_ptr<QXPopMenuItem>> items)
    : m_items(std::move(items))
{
    setBackgroundColor(Color::clearColor());
}

QXPopMenu::~QXPopMenu() = default;

std::shared_ptr<QXPopMenu> QXPopMenu::showMenuInWindow(Window& window, const Rect& anchor, std::vector<std::shared_ptr<QXPopMenuItem>> items)
{
    // The key window may differ from the one passed in, so this closes a menu there;
    // showMenuInView then closes those in the target.
    if (auto open = visibleMenu())
        open->dismiss();
    return showMenuInView(window, anchor, std::move(items));
}

std::shared_ptr<QXPopMenu> QXPopMenu::showMenuInView(View& window, const Rect& anchor, std::vector<std::shared_ptr<QXPopMenuItem>> items)
{
    // Runs over a copy of the list, because dismiss() takes the menu out of the very list being
    // walked.
    for (auto& subview : std::vector<std::shared_ptr<View>>(window.subviews())) {
        if (auto open = std::dynamic_pointer_cast<QXPopMenu>(subview))
            open->dismiss();
    }
    auto menu = std::make_shared<QXPopMenu>(std::move(items));
    menu->setFrame(window.bounds());
    std::weak_ptr<QXPopMenu> weakMenu = menu;
    auto tap = std::make_shared<TapGestureRecognizer>(qx::weakLambda(weakMenu, [](QXPopMenu& self, GestureRecognizer& gesture) {
        // A tap on an entry is the entry's; only the cover around the list closes the menu.
        if (!self.m_panel->frame().contains(gesture.locationInView(&self)))
            self.dismiss();
    }));
    // The touch still goes on to the row's button; if the recogniser cancelled it, the entry's
    // action could be lost.
    tap->setCancelsTouchesInView(false);
    menu->addGestureRecognizer(tap);

    double height = rowHeight * static_cast<double>(menu->m_items.size());
    // Centred on the anchor but kept 5 from either side: in a window 320 wide with the anchor's
    // middle at 300, 225 is cut to 165. The inner max keeps the upper limit from falling below 5,
    // which std::clamp requires.
    double x = std::clamp(anchor.midX() - menuWidth / 2, 5.0, std::max(5.0, window.bounds().width() - menuWidth - 5));
    menu->m_panel = std::make_shared<View>(Rect(x, anchor.maxY(), menuWidth, height));
    menu->m_panel->setBackgroundColor(Color::whiteColor());
    menu->m_panel->setCornerRadius(4);
    menu->m_panel->setClipsToBounds(true);
    menu->addSubview(menu->m_panel);
    for (size_t index = 0; index < menu->m_items.size(); ++index) {
        auto& item = menu->m_items[index];
        auto button = std::make_shared<Button>(Rect(0, rowHeight * static_cast<double>(index), menuWidth, rowHeight));
        button->setImage(ImageCatalog::named(item->image));
        button->setTitle(item->title);
        button->setTitleColor(QXColorMaker::gray171717WithAlpha(1));
        button->titleLabel()->setFont(Font::systemFontOfSize(15));
        button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
        button->setContentEdgeInsets(EdgeInsets { 0, 12, 0, 8 });
        // The title moves right of the image without losing width.
        button->setTitleEdgeInsets(EdgeInsets { 0, 8, 0, -8 });
        std::weak_ptr<QXPopMenuItem> weakItem = item;
        // Menu and entry can each arrive as null, so they are tested apart. Closing first means an
        // action that opens another menu does not find this one still up.
        button->addAction(ControlEventTouchUpInside, qx::weakOrNull(weakMenu, weakItem, [](const std::shared_ptr<QXPopMenu>& self, const std::shared_ptr<QXPopMenuItem>& entry, Control&) {
            if (self)
                self->dismiss();
            if (entry && entry->action) {
                // The action may change the entry itself; it runs on a copy.
                auto action = entry->action;
                action();
            }
        }));
        if (index > 0) {
            auto line = std::make_shared<View>(Rect(0, rowHeight * static_cast<double>(index), menuWidth, 0.5));
            line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
            menu->m_panel->addSubview(line);
        }
        menu->m_panel->addSubview(button);
        // Pushed in entry order; tapItemWithTitle relies on the index matching m_items.
        menu->m_buttons.push_back(button);
    }
    window.addSubview(menu);
    return menu;
}

std::shared_ptr<QXPopMenu> QXPopMenu::visibleMenu()
{
    // Looks just at the key window's direct subviews, so a menu opened inside some other view is
    // not found here.
    auto* window = Window::keyWindow();
    if (!window)
        return nullptr;
    for (auto& subview : window->subviews()) {
        if (auto menu = std::dynamic_pointer_cast<QXPopMenu>(subview))
            return menu;
    }
    return nullptr;
}

void QXPopMenu::dismiss()
{
    removeFromSuperview();
}

std::shared_ptr<Button> QXPopMenu::buttonAtIndex(size_t index) const
{
    return index < m_buttons.size() ? m_buttons[index] : nullptr;
}

// Compares the entries' present titles, not those the buttons were given on opening; of two equal
// titles the first wins. True means the entry was found, even if it has no action.
bool QXPopMenu::tapItemWithTitle(const std::string& title)
{
    for (size_t index = 0; index < m_items.size(); ++index) {
        if (m_items[index]->title == title) {
            m_buttons[index]->sendActionsForControlEvents(ControlEventTouchUpInside);
            return true;
        }
    }
    return false;
}
