#pragma once

#include "form/ui/panel/QXTalkerModeView.h"
#include "platform/ui/TextViewDelegate.h"

namespace qx {
class TextView;
}

// The panel's several-line mode: a text view that grows with its text up to three lines, with the
// caller's placeholder while it is empty and a counter of the length against the caller's limit.
class QXTalkerTextView final : public QXTalkerModeView, public qx::TextViewDelegate {
public:
    static std::shared_ptr<QXTalkerTextView> create(QXTalkerView&);
    explicit QXTalkerTextView(QXTalkerView&);

    std::shared_ptr<qx::TextView> textView() const { return m_textView; }
    std::shared_ptr<qx::Label> placeholderLabel() const { return m_placeholderLabel; }
    std::shared_ptr<qx::Label> counterLabel() const { return m_counterLabel; }

    std::vector<std::shared_ptr<qx::View>> parts() const override;
    void fill(qx::View& content) override;
    void rest() override;
    void commit() override;
    void keyboardWillShow(double keyboardHeight) override;
    void endEditing() override;
    std::optional<std::string> typedText() const override;

    bool textViewShouldBeginEditing(qx::TextView&) override;
    bool textViewShouldEndEditing(qx::TextView&) override;
    bool textViewShouldChangeTextInRange(qx::TextView&, qx::TextRange, const std::string& replacement) override;
    void textViewDidChange(qx::TextView&) override;

private:
    void createUI();

    std::shared_ptr<qx::TextView> m_textView;
    std::shared_ptr<qx::Label> m_placeholderLabel;
    std::shared_ptr<qx::Label> m_counterLabel;
};
