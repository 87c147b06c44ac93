/*
 * Builds the log-on form in code and keeps the state behind the tab bar. viewDidLoad stacks a
 * title, three text fields and a button in one column and stores the fields and the button in
 * members, so their accessors return null until the view has loaded. The tab methods do not touch
 * that form: showing and hiding only record a flag, and selecting a tab forwards to the controller
 * handed in through setTabBarController.
 */
#include "net/QXLogonViewController.h"

#include "foundation/QXColorMaker.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/Bundle.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

using namespace qx;

QXLogonViewController::QXLogonViewController() = default;
QXLogonViewController::~QXLogonViewController() = default;

void QXLogonViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(Color::whiteColor());
    double width = Screen::mainScreen().size().width;
    // Leaves 30 on each side, matching the x of 30 used below: a screen 375 wide gives fields 315
    // wide.
    double fieldWidth = width - 60;

    auto name = std::make_shared<Label>(Rect(30, 90, fieldWidth, 40));
    name->setText(Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleDisplayName").stringValue());
    name->setFont(Font::boldSystemFontOfSize(28));
    name->setTextAlignment(TextAlignment::Center);
    root->addSubview(name);

    // The fields start with what start-up left in the session: the last remembered user when the
    // application logs on automatically.
    auto& user = *QXSessionState::shared().currentUser();
    auto makeField = [&](double y, const char* placeholder, const Value& text) {
        auto field = std::make_shared<TextField>(Rect(30, y, fieldWidth, 40));
        field->setPlaceholder(placeholder);
        // Anything but a string leaves the text unset, so the placeholder can show.
        if (text.isString())
            field->setText(text.asString());
        root->addSubview(field);
        return field;
    };
    // Rows start 50 apart and are 40 high, which leaves a gap of 10.
    m_tenantField = makeField(170, "租户", user.tenantLoginName());
    m_userField = makeField(220, "用户名", user.userLoginName());
    m_passwordField = makeField(270, "密码", user.password());
    m_passwordField->setSecureTextEntry(true);

    m_logonButton = std::make_shared<Button>(Rect(30, 340, fieldWidth, 44), ButtonType::Custom);
    m_logonButton->setTitle("登录");
    m_logonButton->setTitleColor(Color::whiteColor());
    m_logonButton->setBackgroundColor(QXColorMaker::yellowFFB909WithAlpha(1.0));
    m_logonButton->setCornerRadius(4);
    root->addSubview(m_logonButton);
}

void QXLogonViewController::showCustomTabbar()
{
    m_customTabbarShown = true;
}

void QXLogonViewController::hideCustomTabbar()
{
    m_customTabbarShown = false;
}

void QXLogonViewController::customTabBarSelectedAtIndex(long index)
{
    // The null test comes first because the size is read through the pointer. With four tabs, 0 to
    // 3 pass and 4 is ignored.
    if (!m_tabBarController || index < 0 || static_cast<size_t>(index) >= m_tabBarController->viewControllers().size())
        return;
    m_tabBarController->setSelectedIndex(static_cast<size_t>(index));
}
