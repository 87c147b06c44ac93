#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace qx {
class Button;
class ImageView;
class Label;
class View;
}
class QXMyConsultantModel;

// One consultant as a white card: a square portrait (or "暂无头像"), the business type, the name,
// the introduction, and three buttons that call the consultant, write a text message or write a
// mail after the user confirms. A button whose number or address is missing does nothing.
class QXMyConsultantTableViewCell : public qx::TableViewCell {
public:
    enum ContactTag {
        ContactTagCall = 1,
        ContactTagMessage = 2,
        ContactTagMail = 3,
    };
    static constexpr const char* noPortraitText = "暂无头像";
    // Said after the consultant's name when the button has no number or address to use.
    static constexpr const char* missingNumberText = "还未在系统中提交电话号码信息";
    static constexpr const char* missingMailText = "还未在系统中提交邮箱信息";

    QXMyConsultantTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXMyConsultantTableViewCell() override;

    std::string className() const override { return "QXMyConsultantTableViewCell"; }

    void refreshWithMyConsultantModel(const std::shared_ptr<QXMyConsultantModel>&);
    // The action of the three buttons, told apart by their tags.
    void contactAction(qx::Button&);

    std::shared_ptr<QXMyConsultantModel> consultantModel() const { return m_consultantModel.lock(); }
    std::shared_ptr<qx::View> customContentView() const { return m_customContentView; }
    std::shared_ptr<qx::ImageView> portraitView() const { return m_portraitView; }
    std::shared_ptr<qx::Label> noPortraitLabel() const { return m_noPortraitLabel; }
    std::shared_ptr<qx::Label> nameLabel() const { return m_nameLabel; }
    std::shared_ptr<qx::Label> businessTypeLabel() const { return m_businessTypeLabel; }
    std::shared_ptr<qx::Label> synopsisLabel() const { return m_synopsisLabel; }
    std::shared_ptr<qx::Button> phoneCallButton() const { return m_phoneCallButton; }
    std::shared_ptr<qx::Button> messageSendButton() const { return m_messageSendButton; }
    std::shared_ptr<qx::Button> eMailSendButton() const { return m_eMailSendButton; }

private:
    void buildCard();
    std::shared_ptr<qx::ImageView> makePortraitView() const;
    std::shared_ptr<qx::Button> makeContactButton(ContactTag, const char* title, const char* image);
    void layoutCard(double cardHeight);
    void showPortrait(const std::shared_ptr<QXMyConsultantModel>&);

    std::weak_ptr<QXMyConsultantModel> m_consultantModel;
    std::shared_ptr<qx::View> m_customContentView;
    std::shared_ptr<qx::ImageView> m_portraitView;
    std::shared_ptr<qx::Label> m_noPortraitLabel;
    std::shared_ptr<qx::Label> m_nameLabel;
    std::shared_ptr<qx::Label> m_businessTypeLabel;
    std::shared_ptr<qx::Label> m_synopsisLabel;
    std::shared_ptr<qx::Button> m_phoneCallButton;
    std::shared_ptr<qx::Button> m_messageSendButton;
    std::shared_ptr<qx::Button> m_eMailSendButton;
    std::shared_ptr<qx::View> m_separators[2];
    // Set while a portrait download runs in the current portrait view.
    bool m_portraitLoading { false };
};
