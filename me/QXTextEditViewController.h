#pragma once

#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {
class TextField;
class TextView;
}

// What the text editor edits.
enum class TextEditType {
    // One line; with a done block the text must be a mobile number.
    SingleLine = 0,
    MultiLine = 1,
    // The current password and the new one twice, changed on the server; success ends the log-on.
    PasswordChange = 2,
};

// A small editing screen that its caller pushes with a title, a mode and an initial text. Modes 0
// and 1 hand the text to the done block and close; mode 2 changes the password itself and, once
// the server accepts it, takes the whole tab bar away with the log-on.
//
// A password change whose answer was lost may have been made. The editor then checks once whether
// the new password is in force, by asking the server to change it into itself, which changes nothing;
// the password it replaced is never sent again. The user is told that the new password is in force
// (the log-on ends), that the old one still is (the server named the new one a wrong current
// password), or that it cannot be told. A ✓ while a change or its check is under way sends nothing;
// after the check, a ✓ sends the change as typed.
class QXTextEditViewController : public qx::ViewController, public qx::TextFieldDelegate {
public:
    using EditDoneBlock = std::function<void(const std::string& text)>;

    static constexpr const char* mobilePattern = "^0?1[3578][0-9][-\\s]?\\d{4}[-\\s]?\\d{4}$";
    static constexpr const char* passwordChangedMessage = "您的登录密码已修改，请重新登录";
    // After a lost change: the new password is not in force, the one it was to replace is.
    static constexpr const char* passwordNotChangedTitle = "密码未修改";
    static constexpr const char* passwordNotChangedMessage = "原密码仍然有效";
    // After a lost change: neither password could be confirmed.
    static constexpr const char* passwordChangeUnknownTitle = "无法确认密码是否已修改";
    static constexpr const char* passwordChangeUnknownMessage = "请稍后再试";
    // The server's refusal of a change whose current password is not the one in force.
    static constexpr const char* currentPasswordWrongMessage = "当前密码不正确！";

    QXTextEditViewController();
    ~QXTextEditViewController() override;

    std::string className() const override { return "QXTextEditViewController"; }

    // Whether a text is a mobile number as the one-line mode accepts it.
    static bool isMobileNumber(const std::string&);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void editDone();

    bool textFieldShouldReturn(qx::TextField&) override;
    bool textFieldShouldChangeCharactersInRange(qx::TextField&, qx::TextRange, const std::string& replacement) override;

    std::shared_ptr<qx::TextField> textField();
    std::shared_ptr<qx::TextView> textView();
    std::shared_ptr<qx::TextField> oldPasswordTextField();
    std::shared_ptr<qx::TextField> passwordTextField1();
    std::shared_ptr<qx::TextField> passwordTextField2();

    const EditDoneBlock& editDoneBlock() const { return m_editDoneBlock; }
    void setEditDoneBlock(EditDoneBlock block) { m_editDoneBlock = std::move(block); }
    const std::string& inputedString() const { return m_inputedString; }
    void setInputedString(std::string value) { m_inputedString = std::move(value); }
    TextEditType editType() const { return m_editType; }
    void setEditType(TextEditType type) { m_editType = type; }

private:
    void close();
    void changePassword();
    void sendPasswordChange(const std::string& current, const std::string& next, const std::string& repeated);
    std::shared_ptr<qx::TextField> passwordField(double y, const char* placeholder, bool last);

    // A change, or the check after its answer was lost, has not ended yet.
    bool m_passwordRequestUnderWay { false };

    std::shared_ptr<qx::TextField> m_textField;
    std::shared_ptr<qx::TextView> m_textView;
    std::shared_ptr<qx::TextField> m_oldPasswordTextField;
    std::shared_ptr<qx::TextField> m_passwordTextField1;
    std::shared_ptr<qx::TextField> m_passwordTextField2;
    EditDoneBlock m_editDoneBlock;
    std::string m_inputedString;
    TextEditType m_editType { TextEditType::SingleLine };
};
