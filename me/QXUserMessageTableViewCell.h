#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {
class Button;
class Label;
class View;
}
class QXUserMessageModel;

// A row of the user information page: caption, value and hairline. A read-only mobile row has call
// and text buttons, a read-only e-mail row a mail button; an editable page shows values right-aligned
// and the password row as a centred red command.
class QXUserMessageTableViewCell : public qx::TableViewCell {
public:
    // Button tags.
    static constexpr int callTag = 1;
    static constexpr int textTag = 2;
    static constexpr int mailTag = 3;

    // What a button asks for: its tag and the row's value.
    using ButtonAction = std::function<void(int tag, const std::string& value)>;

    QXUserMessageTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXUserMessageTableViewCell() override;

    std::string className() const override { return "QXUserMessageTableViewCell"; }

    void refreshWithUserMessageModel(const std::shared_ptr<QXUserMessageModel>&);
    void setButtonAction(ButtonAction action) { m_buttonAction = std::move(action); }
    void onButtonClicked(qx::Button&);

    std::shared_ptr<qx::Label> captionLabel();
    std::shared_ptr<qx::Label> valueLabel();
    std::shared_ptr<qx::View> line();
    std::shared_ptr<qx::Button> button1();
    std::shared_ptr<qx::Button> button2();
    std::shared_ptr<QXUserMessageModel> userMessageModel() const { return m_userMessageModel.lock(); }

private:
    std::shared_ptr<qx::Button> makeButton();

    std::shared_ptr<qx::Label> m_captionLabel;
    std::shared_ptr<qx::Label> m_valueLabel;
    std::shared_ptr<qx::View> m_line;
    std::shared_ptr<qx::Button> m_button1;
    std::shared_ptr<qx::Button> m_button2;
    std::weak_ptr<QXUserMessageModel> m_userMessageModel;
    ButtonAction m_buttonAction;
};
