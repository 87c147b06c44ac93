#include "foundation/QXPopMenu.h"

#include "foundation/QXColorMaker.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

#include <algorithm>

using namespace qx;

namespace {

std::weak_ptr<QXPopMenu>& shownMenu()
{
    static std::weak_ptr<QXPopMenu> menu;
    return menu;
}

} // namespace

QXPopMenu::QXPopMenu(std::vector<QXPopMenuItem> items)
    : m_items(std::move(items))
{
}

void QXPopMenu::buildViews()
{
    setBackgroundColor(Color::clearColor());
    auto cover = std::make_shared<Button>();
    cover->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    cover->addAction(ControlEventTouchUpInside, [](Control&) { dismissMenu(); });
    addSubview(cover);

    m_panel = std::make_shared<View>(Rect(0, 0, itemWidth, itemHeight * static_cast<double>(m_items.size())));
    m_panel->setBackgroundColor(Color::fromRGB255(0x33, 0x33, 0x33, 0.95));
    m_panel->setCornerRadius(4);
    m_panel->setClipsToBounds(true);
    addSubview(m_panel);
    for (size_t i = 0; i < m_items.size(); ++i) {
        auto button = std::make_shared<Button>(Rect(0, itemHeight * static_cast<double>(i), itemWidth, itemHeight));
        button->setTitle(m_items[i].title);
        button->setTitleColor(Color::whiteColor());
        button->titleLabel()->setFont(Font::systemFontOfSize(15));
        if (!m_items[i].imageName.empty())
            button->setImage(ImageCatalog::named(m_items[i].imageName));
        button->setTitleEdgeInsets({ 0, 10, 0, 0 });
        button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
        button->setContentEdgeInsets({ 0, 15, 0, 10 });
        button->addAction(ControlEventTouchUpInside, [this, i](Control&) { itemTapped(i); });
        m_panel->addSubview(button);
        m_itemButtons.push_back(button);
    }
}

QXPopMenu::~QXPopMenu() = default;

std::shared_ptr<QXPopMenu> QXPopMenu::showMenuInView(View& view, const Rect& fromRect, std::vector<QXPopMenuItem> items)
{
    dismissMenu();
    auto menu = std::make_shared<QXPopMenu>(std::move(items));
    menu->buildViews();
    Rect bounds = view.bounds();
    menu->setFrame(bounds);
    menu->subviews().front()->setFrame(menu->bounds());
    double x = fromRect.x() + fromRect.width() / 2 - itemWidth / 2;
    x = std::clamp(x, 5.0, std::max(5.0, bounds.width() - itemWidth - 5));
    Rect panel = menu->m_panel->frame();
    menu->m_panel->setFrame(Rect(x, fromRect.y() + fromRect.height(), panel.width(), panel.height()));
    view.addSubview(menu);
    shownMenu() = menu;
    return menu;
}

void QXPopMenu::dismissMenu()
{
    if (auto menu = shownMenu().lock())
        menu->removeFromSuperview();
    shownMenu().reset();
}

std::shared_ptr<QXPopMenu> QXPopMenu::current()
{
    return shownMenu().lock();
}

void QXPopMenu::itemTapped(size_t index)
{
    // The menu goes before the action runs, and the action outlives the menu's views.
    auto action = m_items[index].action;
    auto self = std::static_pointer_cast<QXPopMenu>(shared_from_this());
    dismissMenu();
    if (action)
        action();
}
