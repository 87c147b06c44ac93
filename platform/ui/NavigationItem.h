#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class BarButtonItem;
class View;

// What a screen shows in a navigation bar: title, title view and bar buttons. Each setter of the
// buttons and of the title view is a hook point: an interceptor installed "instead" receives the
// value and the item keeps nothing, which is how a screen's own bar takes these over.
class NavigationItem {
public:
    using ItemInterceptor = std::function<void(std::shared_ptr<BarButtonItem>)>;
    using ItemsInterceptor = std::function<void(std::vector<std::shared_ptr<BarButtonItem>>)>;
    using ViewInterceptor = std::function<void(std::shared_ptr<View>)>;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& prompt() const { return m_prompt; }
    void setPrompt(std::string prompt) { m_prompt = std::move(prompt); }

    std::shared_ptr<View> titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<View>);
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return m_leftItem; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem>);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return m_rightItems.empty() ? nullptr : m_rightItems.front(); }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem>);
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return m_rightItems; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>>);
    std::shared_ptr<BarButtonItem> backBarButtonItem() const { return m_backItem; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { m_backItem = std::move(item); }
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides) { m_hidesBackButton = hides; }

    void setLeftBarButtonItemInterceptor(ItemInterceptor interceptor) { m_leftInterceptor = std::move(interceptor); }
    void setRightBarButtonItemInterceptor(ItemInterceptor interceptor) { m_rightInterceptor = std::move(interceptor); }
    void setRightBarButtonItemsInterceptor(ItemsInterceptor interceptor) { m_rightItemsInterceptor = std::move(interceptor); }
    void setTitleViewInterceptor(ViewInterceptor interceptor) { m_titleViewInterceptor = std::move(interceptor); }

private:
    std::string m_title;
    std::string m_prompt;
    std::shared_ptr<View> m_titleView;
    std::shared_ptr<BarButtonItem> m_leftItem;
    std::vector<std::shared_ptr<BarButtonItem>> m_rightItems;
    std::shared_ptr<BarButtonItem> m_backItem;
    bool m_hidesBackButton { false };
    ItemInterceptor m_leftInterceptor;
    ItemInterceptor m_rightInterceptor;
    ItemsInterceptor m_rightItemsInterceptor;
    ViewInterceptor m_titleViewInterceptor;
};

} // namespace qx
