#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace qx {
class Button;
class TabBarController;
class TextField;
}

// The log-on screen: the window's root for the life of the process. It asks for the tenant, the
// user and the password, and after a log-on it owns the root tab bar with its four tabs and the own
// tab bar shown beneath the tab roots.
class QXLogonViewController : public qx::ViewController {
public:
    QXLogonViewController();
    ~QXLogonViewController() override;

    std::string className() const override { return "QXLogonViewController"; }

    void viewDidLoad() override;

    // The own tab bar under the four tab roots; screens pushed above a root hide it.
    virtual void showCustomTabbar();
    virtual void hideCustomTabbar();
    bool isCustomTabbarShown() const { return m_customTabbarShown; }
    // Selects a tab as a tap on the own tab bar does.
    virtual void customTabBarSelectedAtIndex(long index);

    // The root tab bar presented after a log-on; none before. It stands in for the platform's
    // tabBarController, which a screen that is not inside a tab bar never has.
    std::shared_ptr<qx::TabBarController> tabBarController() const { return m_tabBarController; }
    void setTabBarController(std::shared_ptr<qx::TabBarController> controller) { m_tabBarController = std::move(controller); }

    std::shared_ptr<qx::TextField> tenantField() const { return m_tenantField; }
    std::shared_ptr<qx::TextField> userField() const { return m_userField; }
    std::shared_ptr<qx::TextField> passwordField() const { return m_passwordField; }
    std::shared_ptr<qx::Button> logonButton() const { return m_logonButton; }

private:
    std::shared_ptr<qx::TabBarController> m_tabBarController;
    std::shared_ptr<qx::TextField> m_tenantField;
    std::shared_ptr<qx::TextField> m_userField;
    std::shared_ptr<qx::TextField> m_passwordField;
    std::shared_ptr<qx::Button> m_logonButton;
    bool m_customTabbarShown { false };
};
