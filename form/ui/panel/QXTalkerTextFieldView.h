#pragma once

#include "form/ui/panel/QXTalkerModeView.h"
#include "platform/base/Subscription.h"
#include "platform/ui/TextFieldDelegate.h"

namespace qx {
class TextField;
}

// The panel's one-line mode: a text field with the caller's keyboard and placeholder, and a counter
// of the length against the caller's limit. Return or "确定" hands the text to the input block.
class QXTalkerTextFieldView final : public QXTalkerModeView, public qx::TextFieldDelegate {
public:
    static std::shared_ptr<QXTalkerTextFieldView> create(QXTalkerView&);
    explicit QXTalkerTextFieldView(QXTalkerView&);

    std::shared_ptr<qx::TextField> textField() const { return m_textField; }
    std::shared_ptr<qx::Label> counterLabel() const { return m_counterLabel; }

    std::vector<std::shared_ptr<qx::View>> parts() const override;
    void fill(qx::View& content) override;
    void rest() override;
    void commit() override;
    void keyboardWillShow(double keyboardHeight) override;
    void endEditing() override;
    std::optional<std::string> typedText() const override;

    bool textFieldShouldBeginEditing(qx::TextField&) override;
    bool textFieldShouldEndEditing(qx::TextField&) override;
    bool textFieldShouldReturn(qx::TextField&) override;
    bool textFieldShouldChangeCharactersInRange(qx::TextField&, qx::TextRange, const std::string& replacement) override;

private:
    void createUI();

    std::shared_ptr<qx::TextField> m_textField;
    std::shared_ptr<qx::Label> m_counterLabel;
    qx::Subscription m_textChange;
};
