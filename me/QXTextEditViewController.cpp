#include "me/QXTextEditViewController.h"

#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXInternetConnecter.h"
#include "net/QXSessionState.h"
#include "platform/base/Regex.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using namespace qx;

namespace {

void showAlert(const char* title)
{
    QXAlertView::initWithTitle(Value(title), Value(), Value("确定"), Value())->show();
}

} // namespace

QXTextEditViewController::QXTextEditViewController()
{
    setIsNeedTableView(*this, false);
    setForbidNavSlideBack(*this, true);
    // A request that the done block starts goes on after the editor has closed.
    setIsNeedCancelAllRequest(*this, false);
    // The own bar's one-time guide points at the top right button to "查看更多操作"; the editor's
    // button there is ✓, which hands the text over and has nothing more to show, and the guide would
    // lie over the field the keyboard is raised for. The guide waits for a screen whose button it
    // names.
    setNeedFirstShowGuide(*this, true);
}

QXTextEditViewController::~QXTextEditViewController() = default;

bool QXTextEditViewController::isMobileNumber(const std::string& text)
{
    static const Regex pattern(mobilePattern);
    return pattern.matchesWhole(text);
}

void QXTextEditViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    ownBarWithTable(*this);
    if (auto bar = customNavigationBar(*this)) {
        if (auto back = bar->leftButton())
            back->setImage(ImageCatalog::named("icon_close_filter"), ControlStateNormal);
    }
}

void QXTextEditViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (auto bar = customNavigationBar(*this)) {
        bar->setRightButton(QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_sure", .contentEdgeInsets = EdgeInsets(5, 13, 5, 3) }, this, qx::weakLambda(this, [](QXTextEditViewController& self, Control&) { self.editDone(); })));
    }
    switch (m_editType) {
    case TextEditType::SingleLine:
        view()->addSubview(textField());
        textField()->becomeFirstResponder();
        break;
    case TextEditType::MultiLine:
        view()->addSubview(textView());
        textView()->becomeFirstResponder();
        break;
    case TextEditType::PasswordChange:
        view()->addSubview(oldPasswordTextField());
        view()->addSubview(passwordTextField1());
        view()->addSubview(passwordTextField2());
        break;
    }
}

std::shared_ptr<TextField> QXTextEditViewController::textField()
{
    if (!m_textField) {
        m_textField = QXUIFactory::textFieldWithFrame(Rect(20, 84, Screen::mainScreen().size().width - 40, 45), "");
        m_textField->setDelegate(qx::sharedFrom(this));
        m_textField->setText(m_inputedString);
        m_textField->setKeyboardType(KeyboardType::NumbersAndPunctuation);
    }
    return m_textField;
}

std::shared_ptr<TextView> QXTextEditViewController::textView()
{
    if (!m_textView) {
        m_textView = std::make_shared<TextView>(Rect(20, 84, Screen::mainScreen().size().width - 40, 150));
        m_textView->setBorderWidth(0.5);
        m_textView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        m_textView->setCornerRadius(5);
        m_textView->setText(m_inputedString);
        m_textView->setEnablesReturnKeyAutomatically(false);
    }
    return m_textView;
}

std::shared_ptr<TextField> QXTextEditViewController::passwordField(double y, const char* placeholder, bool last)
{
    auto field = QXUIFactory::textFieldWithFrame(Rect(20, y, Screen::mainScreen().size().width - 40, 30), placeholder);
    field->setSecureTextEntry(true);
    field->setReturnKeyType(last ? ReturnKeyType::Done : ReturnKeyType::Next);
    field->setDelegate(qx::sharedFrom(this));
    return field;
}

std::shared_ptr<TextField> QXTextEditViewController::oldPasswordTextField()
{
    if (!m_oldPasswordTextField)
        m_oldPasswordTextField = passwordField(84, "输入当前密码", false);
    return m_oldPasswordTextField;
}

std::shared_ptr<TextField> QXTextEditViewController::passwordTextField1()
{
    if (!m_passwordTextField1)
        m_passwordTextField1 = passwordField(129, "输入新密码", false);
    return m_passwordTextField1;
}

std::shared_ptr<TextField> QXTextEditViewController::passwordTextField2()
{
    if (!m_passwordTextField2)
        m_passwordTextField2 = passwordField(174, "确认新密码", true);
    return m_passwordTextField2;
}

bool QXTextEditViewController::textFieldShouldReturn(TextField& field)
{
    view()->endEditing(true);
    if (&field == m_oldPasswordTextField.get())
        passwordTextField1()->becomeFirstResponder();
    else if (&field == m_passwordTextField1.get())
        passwordTextField2()->becomeFirstResponder();
    else
        editDone();
    return true;
}

bool QXTextEditViewController::textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string& replacement)
{
    return replacement != "\n";
}

void QXTextEditViewController::editDone()
{
    if (m_editType == TextEditType::PasswordChange) {
        changePassword();
        return;
    }
    if (m_editDoneBlock && m_editType == TextEditType::SingleLine) {
        std::string text = textField()->text();
        if (!isMobileNumber(text)) {
            showAlert("请以正确格式输入手机号码");
            return;
        }
        m_editDoneBlock(text);
    } else if (m_editDoneBlock) {
        m_editDoneBlock(textView()->text());
    }
    close();
}

void QXTextEditViewController::changePassword()
{
    std::string current = oldPasswordTextField()->text();
    std::string next = passwordTextField1()->text();
    std::string repeated = passwordTextField2()->text();
    if (current.empty() || next.empty() || repeated.empty()) {
        showAlert("请输入完整信息");
        return;
    }
    if (next != repeated) {
        showAlert("两次输入的密码不一致");
        return;
    }
    Value params = Value::dictionary({ { "action", "changePassword" }, { "currentPassword", current }, { "newPassword", next }, { "pass2", repeated } });
    // The session ends whether or not the editor is still there when the answer comes.
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), params,
        [next](const QXEnvelopeAnswer&, const QXOutcome& outcome) {
            if (!outcome.success()) {
                if (outcome.wasRefused())
                    QXProgressHUD::alertWithTitle(outcome.message(), Value());
                return;
            }
            // A user remembered with a password is remembered with the one that now works.
            QXSessionState::shared().passwordChanged(Value(next));
            auto& defaults = UserDefaults::standardUserDefaults();
            defaults.set("AutoLogon", Value(false));
            defaults.synchronize();
            QXSessionState::shared().endSession([] { QXProgressHUD::alertWithTitle(Value(passwordChangedMessage), Value()); });
        });
}

void QXTextEditViewController::close()
{
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}
