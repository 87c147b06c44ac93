#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class CommentChatMessage;
class QXCommentTableViewCellDelegate;
class QXImageView;
class QXLabel;
namespace qx {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
}

// One chat bubble of the thread: the sender's round portrait, name and sending time, and a bubble
// holding the text, a 150-point picture or a voice's speaker and length. Messages from this user's
// current position are drawn on the right, all others (this user's other positions too) on the left.
// A received message still unread carries a red dot; a message being sent a spinner, a failed one a
// resend button. Showing a text or picture marks it read; a voice stays unread until tapped.
//
// The row is reused for any message: every refresh takes the optional views away and adds back
// those the message needs. Answers that arrive late (a portrait, a picture) are shown only while the
// row still holds the message that asked; animations and answers hold the row weakly. The delegate
// (the thread screen) is held weakly too.
class QXCommentTableViewCell : public qx::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "chatCellId";
    // A row is this much taller than its message's content.
    static constexpr double rowHeightAboveContent = 75;
    static constexpr double voiceFrameSeconds = 0.4;
    static constexpr double loadingPulseSeconds = 0.4;
    // The alpha of the icon of a voice whose file is no voice.
    static constexpr double failedVoiceAlpha = 0.3;

    QXCommentTableViewCell(qx::TableViewCellStyle = qx::TableViewCellStyle::Subtitle, const std::string& reuseIdentifier = QXCommentTableViewCell::reuseIdentifier);
    ~QXCommentTableViewCell() override;

    std::string className() const override { return "QXCommentTableViewCell"; }

    std::shared_ptr<QXCommentTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QXCommentTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

    void refreshWithCommentMessageModel(const std::shared_ptr<CommentChatMessage>&);
    std::shared_ptr<CommentChatMessage> messageModel() const { return m_messageModel.lock(); }
    bool received() const { return m_received; }

    // The voice icon's next frame while the message plays, the still icon once it stopped.
    void audioPlayingAnimation();
    // The bubble pulses while the message's file loads.
    void fileLoadingAnimation();
    bool loadingAnimationStart() const { return m_loadingAnimationStart; }

    // Touches, as the row's gestures and button send them.
    void showUserMessage();
    void longTapPortrait();
    void longTapLabel();
    void singleTapLabel();
    void reSendButtonClicked();

    const std::shared_ptr<QXImageView>& senderPortraitImageView();
    const std::shared_ptr<qx::ImageView>& messageBackImageView();
    const std::shared_ptr<qx::Label>& senderNameLabel();
    const std::shared_ptr<qx::Label>& timeLabel();
    const std::shared_ptr<QXLabel>& messageLabel();
    const std::shared_ptr<qx::ImageView>& contentImageView();
    const std::shared_ptr<qx::View>& unReadMark();
    const std::shared_ptr<qx::Label>& recordDurationLabel();
    const std::shared_ptr<qx::ActivityIndicatorView>& activityView();
    const std::shared_ptr<qx::Button>& reSendButton();

private:
    void clearSubViews();
    void fillValueForSubViews();
    void addSubViews();
    void setFrameForSubViews();
    bool holds(const std::shared_ptr<CommentChatMessage>&) const;

    std::weak_ptr<QXCommentTableViewCellDelegate> m_delegate;
    std::shared_ptr<QXImageView> m_senderPortraitImageView;
    std::shared_ptr<qx::ImageView> m_messageBackImageView;
    std::shared_ptr<qx::Label> m_senderNameLabel;
    std::shared_ptr<qx::Label> m_timeLabel;
    std::shared_ptr<QXLabel> m_messageLabel;
    std::shared_ptr<qx::ImageView> m_contentImageView;
    std::shared_ptr<qx::View> m_unReadMark;
    std::shared_ptr<qx::Label> m_recordDurationLabel;
    std::shared_ptr<qx::ActivityIndicatorView> m_activityView;
    std::shared_ptr<qx::Button> m_reSendButton;
    std::weak_ptr<CommentChatMessage> m_messageModel;
    bool m_received { false };
    bool m_loadingAnimationStart { false };
    bool m_audioAnimationScheduled { false };
};
