/*
 * Shows a list of actions in a panel next to an anchor and makes sure that one menu is current at
 * a time. showMenuInView closes the old menu, adds the new one to its host, builds the rows and
 * records it in a static weak pointer, so the view tree and the callers own the menu. A tapped row
 * and chooseItemWithTitle both go through choose, while a touch outside the panel ends in
 * touchesEnded, which runs no action.
 */
#include "platform/ui/PopupMenu.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"

#include <algorithm>

namespace qx {

namespace {

std::weak_ptr<PopupMenu>& currentMenu()
{
    static std::weak_ptr<PopupMenu> menu;
    return menu;
}

constexpr double panelWidth = 170;
constexpr double margin = 5;

} // namespace

PopupMenu::PopupMenu(std::vector<PopupMenuItem> items)
    : m_items(std::move(items))
{
    setBackgroundColor(Color::clearColor());
}

PopupMenu::~PopupMenu() = default;

std::shared_ptr<PopupMenu> PopupMenu::showMenuInView(View& host, const Rect& fromRect, std::vector<PopupMenuItem> items)
{
    dismissMenu();
    auto menu = std::make_shared<PopupMenu>(std::move(items));
    menu->setFrame(host.bounds());
    host.addSubview(menu);
    // build calls shared_from_this, so it can run only once a shared_ptr owns the menu, not in the
    // constructor.
    menu->build(host.bounds(), fromRect);
    currentMenu() = menu;
    return menu;
}

void PopupMenu::dismissMenu()
{
    if (auto menu = currentMenu().lock())
        menu->removeFromSuperview();
    currentMenu().reset();
}

std::shared_ptr<PopupMenu> PopupMenu::visibleMenu()
{
    // A caller may still hold a menu that has left its host, so being alive is not enough to count
    // as visible.
    auto menu = currentMenu().lock();
    return menu && menu->superview() ? menu : nullptr;
}

std::vector<std::string> PopupMenu::titles() const
{
    std::vector<std::string> titles;
    for (auto& item : m_items)
        titles.push_back(item.title);
    return titles;
}

std::shared_ptr<View> PopupMenu::rowAtIndex(size_t index) const
{
    return index < m_rows.size() ? m_rows[index] : nullptr;
}

// With duplicate titles the first one wins. True means that the title was found, even if its item
// has no action.
bool PopupMenu::chooseItemWithTitle(const std::string& title)
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].title == title) {
            choose(i);
            return true;
        }
    }
    return false;
}

// Centres the panel on the anchor within a margin of 5. In a host 320 wide an anchor centred at
// 300 asks for x = 215 and gets 145, so the panel ends at 315. The inner max keeps the clamp's
// upper bound from falling below its lower one in a host narrower than 180.
void PopupMenu::build(const Rect& hostBounds, const Rect& anchor)
{
    double height = rowHeight * static_cast<double>(m_items.size());
    // The panel hangs below the anchor, centred on it, and is kept inside the host.
    double x = std::clamp(anchor.midX() - panelWidth / 2, margin, std::max(margin, hostBounds.width() - panelWidth - margin));
    double y = anchor.maxY() + arrowHeight;
    m_panel = std::make_shared<View>(Rect(x, y, panelWidth, height));
    m_panel->setBackgroundColor(Color::fromRGB255(51, 51, 51, 0.95));
    m_panel->setCornerRadius(4);
    m_panel->setClipsToBounds(true);
    addSubview(m_panel);
    for (size_t i = 0; i < m_items.size(); ++i) {
        auto row = std::make_shared<Button>(Rect(0, rowHeight * static_cast<double>(i), panelWidth, rowHeight));
        row->setTag(static_cast<int>(i));
        auto icon = std::make_shared<ImageView>(Rect(12, 12, 20, 20));
        if (!m_items[i].imageName.empty())
            icon->setImage(ImageCatalog::named(m_items[i].imageName));
        // The icon, title and line take no touches themselves, so a tap on them counts for the
        // row's button.
        icon->setUserInteractionEnabled(false);
        row->addSubview(icon);
        auto title = std::make_shared<Label>(Rect(42, 0, panelWidth - 50, rowHeight));
        title->setText(m_items[i].title);
        title->setFont(Font::systemFontOfSize(15));
        title->setTextColor(Color::whiteColor());
        title->setUserInteractionEnabled(false);
        row->addSubview(title);
        if (i + 1 < m_items.size()) {
            auto line = std::make_shared<View>(Rect(10, rowHeight - 0.5, panelWidth - 20, 0.5));
            line->setBackgroundColor(Color::fromRGB255(255, 255, 255, 0.2));
            line->setUserInteractionEnabled(false);
            row->addSubview(line);
        }
        // The menu owns its rows and they hold this action, so a strong pointer here would be a
        // cycle that keeps the menu alive.
        std::weak_ptr<PopupMenu> weakSelf = std::static_pointer_cast<PopupMenu>(shared_from_this());
        row->addAction(ControlEventTouchUpInside, [weakSelf, i](Control&) {
            if (auto self = weakSelf.lock())
                self->choose(i);
        });
        m_panel->addSubview(row);
        m_rows.push_back(row);
    }
}

void PopupMenu::choose(size_t index)
{
    // Leaving the superview may drop the last other owner. This pointer keeps the menu alive to
    // the end, and the action is copied before the menu goes.
    auto protect = shared_from_this();
    auto action = index < m_items.size() ? m_items[index].action : nullptr;
    // Cleared before the action runs, so a menu that the action shows is recorded afterwards and
    // stays current.
    if (currentMenu().lock().get() == this)
        currentMenu().reset();
    removeFromSuperview();
    if (action)
        action();
}

void PopupMenu::touchesEnded(const TouchList& touches)
{
    // A touch that no row took closes the menu without choosing.
    if (!touches.empty() && m_panel && m_panel->frame().contains(touches.front()->locationInView(this)))
        return;
    auto protect = shared_from_this();
    if (currentMenu().lock().get() == this)
        currentMenu().reset();
    removeFromSuperview();
}

} // namespace qx
