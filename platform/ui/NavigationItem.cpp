/*
 * Stores a screen's title view and bar buttons, or passes them on. When a setter has its
 * interceptor installed, the value is moved there and the getter goes on returning what was stored
 * before.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace qx {

void NavigationItem::setTitleView(std::shared_ptr<View> view)
{
    if (m_titleViewInterceptor) {
        m_titleViewInterceptor(std::move(view));
        return;
    }
    m_titleView = std::move(view);
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    if (m_leftInterceptor) {
        m_leftInterceptor(std::move(item));
        return;
    }
    m_leftItem = std::move(item);
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    if (m_rightInterceptor) {
        m_rightInterceptor(std::move(item));
        return;
    }
    // One button replaces the whole list, and null leaves the list empty rather than holding a
    // null entry.
    m_rightItems.clear();
    if (item)
        m_rightItems.push_back(std::move(item));
}

void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items)
{
    if (m_rightItemsInterceptor) {
        m_rightItemsInterceptor(std::move(items));
        return;
    }
    m_rightItems = std::move(items);
}

} // namespace qx
