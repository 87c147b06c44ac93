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
#include "net/QXServerAlertHold.h"
#include "platform/base/Regex.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/RunLoop.h"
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

// The new password is in force: it is remembered where a password was, and the log-on ends.
void endLogOnWithNewPassword(const std::string& next)
{
    // A user remembered with a password is remembered with the one that now works.
    QXSessionState::shared().passwordChanged(Value(next));
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.set("AutoLogon", Value(false));
    defaults.synchronize();
    QXSessionState::shared().endSession([] { QXProgressHUD::alertWithTitle(Value(QXTextEditViewController::passwordChangedMessage), Value()); });
}

enum class PasswordInForce {
    New,
    Old,
    Unknown,
};

// Asks once whether the new password of a change whose answer was lost is in force, by asking the
// server to change it into itself, which changes nothing. Only the new password is sent: the one it
// replaced may no longer be the user's, and a server that counts wrong passwords counts every check
// that sends it. The server's acceptance says the new one is in force; a refusal that names the
// current password as wrong says it is not, so the one it was to replace still is. Any other end
// tells neither (a server that refuses a new password equal to the current one, an error, no answer).
// What the check's failure would have the sender say is left out: the caller tells the one message
// of the tap, "not known" among them.
void findPasswordInForce(const std::string& next, std::function<void(PasswordInForce)> done)
{
    auto alerts = std::make_shared<QXServerAlertHold>();
    // On the next turn: after a lost answer the sender cancels every running request once the
    // answer's block has returned.
    qx::RunLoop::main().post([next, alerts, done] {
        Value params = Value::dictionary({ { "action", "changePassword" }, { "currentPassword", next }, { "newPassword", next }, { "pass2", next } });
        QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), params,
            [alerts, done](const QXEnvelopeAnswer&, const QXOutcome& outcome) {
                PasswordInForce inForce = PasswordInForce::Unknown;
                if (outcome.success())
                    inForce = PasswordInForce::New;
                else if (outcome.wasRefused() && outcome.message() == Value(QXTextEditViewController::currentPasswordWrongMessage))
                    inForce = PasswordInForce::Old;
                // On the next turn: the sender tells of the check's failure after its block.
                qx::RunLoop::main().post([alerts, done, inForce] {
                    alerts->takeAlerts();
                    alerts->release();
                    done(inForce);
                });
            });
    });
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
    // One change, or the check of a change whose answer was lost, at a time: a ✓ meanwhile sends
    // nothing, so that no second request names a password the first may have replaced.
    if (m_passwordRequestUnderWay)
        return;
    sendPasswordChange(current, next, repeated);
}

void QXTextEditViewController::sendPasswordChange(const std::string& current, const std::string& next, const std::string& repeated)
{
    Value params = Value::dictionary({ { "action", "changePassword" }, { "currentPassword", current }, { "newPassword", next }, { "pass2", repeated } });
    auto weakSelf = qx::weakFrom(this);
    m_passwordRequestUnderWay = true;
    // Should the answer be lost, the password found in force is the one message of the tap: the
    // sender's "提交结果未知" waits until that is known, and is left out when it is.
    auto alerts = std::make_shared<QXServerAlertHold>();
    // The session ends whether or not the editor is still there when the answer comes.
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakOrNull(weakSelf, [next, alerts](const std::shared_ptr<QXTextEditViewController>& self, const QXEnvelopeAnswer&, const QXOutcome& outcome) {
            if (!outcome.mayHaveBeenStored()) {
                alerts->release();
                if (self)
                    self->m_passwordRequestUnderWay = false;
            }
            if (outcome.success()) {
                endLogOnWithNewPassword(next);
                return;
            }
            if (outcome.wasRefused()) {
                QXProgressHUD::alertWithTitle(outcome.message(), Value());
                return;
            }
            if (!outcome.mayHaveBeenStored())
                return;
            // The server may have made the change: it is checked once, and the user learns which
            // password is in force or that it cannot be told, never that the one just changed is
            // wrong. The next ✓ is a change of its own, sent as typed.
            findPasswordInForce(next, qx::weakOrNull(self, [next, alerts](const std::shared_ptr<QXTextEditViewController>& self, PasswordInForce inForce) {
                alerts->takeAlerts();
                alerts->release();
                if (self)
                    self->m_passwordRequestUnderWay = false;
                switch (inForce) {
                case PasswordInForce::New:
                    endLogOnWithNewPassword(next);
                    return;
                case PasswordInForce::Old:
                    QXProgressHUD::alertWithTitle(Value(passwordNotChangedTitle), Value(passwordNotChangedMessage));
                    return;
                case PasswordInForce::Unknown:
                    QXProgressHUD::alertWithTitle(Value(passwordChangeUnknownTitle), Value(passwordChangeUnknownMessage));
                    return;
                }
            }));
        }));
}

void QXTextEditViewController::close()
{
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}
