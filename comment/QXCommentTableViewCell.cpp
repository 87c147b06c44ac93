/*
 * Fills one reusable row from whichever message it is given and passes its touches on to the
 * delegate. A refresh stores the message weakly, decides the side it is drawn on, then clears,
 * fills, adds and lays out the views in that fixed order, since the later steps read what the
 * earlier ones set. Views are built by accessors on first call and kept for the row's life, so
 * having a view does not mean it is on screen. Portrait and picture answers come back through
 * callbacks that check which message the row holds by then. Two self-renewing animations, one for
 * a playing voice and one for a loading file, look at the current message again on each round and
 * end by themselves when it no longer needs them.
 */
#include "comment/QXCommentTableViewCell.h"

#include "comment/CommentChatMessage.h"
#include "comment/QXCommentTableViewCellDelegate.h"
#include "comment/QXSendingConmmentMessage.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXImageView.h"
#include "foundation/QXLabel.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <span>

using namespace qx;

namespace {

// Stands in the bubble until the picture arrives, and stays there when the answer brings no image.
constexpr const char* cellPlaceholderImageName = "icon_image_default";
// A sender whose portrait has not come, or who has no head picture, is shown as a person, not as a
// picture that failed to load.
constexpr const char* portraitPlaceholderImageName = "icon_user_portrait_default";
// Both the width asked for and twice the corner radius. The frames in setFrameForSubViews write
// the same 50 as a literal, so a change here has to be made there too, or the portrait is no
// longer a circle.
constexpr double portraitWidth = 50;
// The width asked of the file request; the size on screen comes from the message's chatMessageSize
// instead.
constexpr int64_t pictureWidth = 150;

// Read from the session at each call, so a change of user counts from the next refresh or touch
// on. Without a user it is the empty text, which matches no message that carries a sender id.
std::string currentUserId()
{
    auto user = QXSessionState::shared().currentUser();
    return user ? user->userId().stringValue() : std::string();
}

std::string currentPositionId()
{
    auto user = QXSessionState::shared().currentUser();
    return user ? user->positionId().stringValue() : std::string();
}

// Gives an image that tests false when the bytes hold no picture, which the caller uses to fall
// back on the placeholder. The span only borrows the string's bytes, so the string must outlive
// the call.
Image imageFromBytes(const std::string& bytes)
{
    return Image::decodeWhole(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace

QXCommentTableViewCell::QXCommentTableViewCell(TableViewCellStyle style, const std::string& identifier)
    : TableViewCell(style, identifier)
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
}

QXCommentTableViewCell::~QXCommentTableViewCell() = default;

// Compares the objects themselves, not their contents. The null test matters: a message that is
// gone and a row whose own message is gone would both be null, and would otherwise count as a
// match.
bool QXCommentTableViewCell::holds(const std::shared_ptr<CommentChatMessage>& message) const
{
    return message && m_messageModel.lock() == message;
}

// MARK: - Views, made on first use

const std::shared_ptr<QXImageView>& QXCommentTableViewCell::senderPortraitImageView()
{
    if (!m_senderPortraitImageView) {
        m_senderPortraitImageView = std::make_shared<QXImageView>();
        m_senderPortraitImageView->setClipsToBounds(true);
        m_senderPortraitImageView->setCornerRadius(portraitWidth / 2);
        // The row owns this view and the view owns its actions, so an action holding the row
        // strongly would keep both alive for good; the weak form avoids that cycle. The label and
        // the resend button below do the same.
        m_senderPortraitImageView->addActionForTouchUpInside(weakLambda(this, [](QXCommentTableViewCell& self, QXImageView&) { self.showUserMessage(); }));
        m_senderPortraitImageView->addActionForLongTap(weakLambda(this, [](QXCommentTableViewCell& self, QXImageView&) { self.longTapPortrait(); }));
    }
    return m_senderPortraitImageView;
}

const std::shared_ptr<ImageView>& QXCommentTableViewCell::messageBackImageView()
{
    if (!m_messageBackImageView)
        m_messageBackImageView = std::make_shared<ImageView>();
    return m_messageBackImageView;
}

const std::shared_ptr<Label>& QXCommentTableViewCell::senderNameLabel()
{
    if (!m_senderNameLabel) {
        m_senderNameLabel = std::make_shared<Label>();
        m_senderNameLabel->setBackgroundColor(Color::clearColor());
        m_senderNameLabel->setFont(Font::systemFontOfSize(12));
        m_senderNameLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    }
    return m_senderNameLabel;
}

const std::shared_ptr<Label>& QXCommentTableViewCell::timeLabel()
{
    if (!m_timeLabel) {
        m_timeLabel = std::make_shared<Label>();
        m_timeLabel->setBackgroundColor(Color::clearColor());
        m_timeLabel->setFont(Font::systemFontOfSize(10));
        m_timeLabel->setTextColor(QXColorMaker::gray999999WithAlpha(1));
    }
    return m_timeLabel;
}

const std::shared_ptr<QXLabel>& QXCommentTableViewCell::messageLabel()
{
    if (!m_messageLabel) {
        m_messageLabel = std::make_shared<QXLabel>();
        m_messageLabel->setBackgroundColor(Color::clearColor());
        m_messageLabel->setFont(Font::systemFontOfSize(14));
        m_messageLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        m_messageLabel->setNumberOfLines(0);
        m_messageLabel->addActionForLongTap(weakLambda(this, [](QXCommentTableViewCell& self, QXLabel&) { self.longTapLabel(); }));
        m_messageLabel->addActionForTouchUpInside(weakLambda(this, [](QXCommentTableViewCell& self, QXLabel&) { self.singleTapLabel(); }));
    }
    return m_messageLabel;
}

const std::shared_ptr<ImageView>& QXCommentTableViewCell::contentImageView()
{
    if (!m_contentImageView) {
        m_contentImageView = std::make_shared<ImageView>();
        m_contentImageView->setBackgroundColor(Color::clearColor());
        m_contentImageView->setClipsToBounds(true);
        m_contentImageView->setContentMode(ContentMode::ScaleAspectFill);
        // The tag is the voice animation's next frame.
        m_contentImageView->setTag(1);
        // The bubble's label underneath takes every touch of the bubble.
        m_contentImageView->setUserInteractionEnabled(false);
    }
    return m_contentImageView;
}

const std::shared_ptr<View>& QXCommentTableViewCell::unReadMark()
{
    if (!m_unReadMark) {
        // The radius of 3 is half of the 6-point side, which makes the square a dot. Layout later
        // moves it beside the bubble at the same size.
        m_unReadMark = std::make_shared<View>(Rect(0, 0, 6, 6));
        m_unReadMark->setBackgroundColor(QXColorMaker::redFF3B30WithAlpha(1));
        m_unReadMark->setClipsToBounds(true);
        m_unReadMark->setCornerRadius(3);
    }
    return m_unReadMark;
}

const std::shared_ptr<Label>& QXCommentTableViewCell::recordDurationLabel()
{
    if (!m_recordDurationLabel) {
        m_recordDurationLabel = std::make_shared<Label>();
        m_recordDurationLabel->setBackgroundColor(Color::clearColor());
        m_recordDurationLabel->setFont(Font::systemFontOfSize(13));
        m_recordDurationLabel->setTextColor(QXColorMaker::gray999999WithAlpha(1));
    }
    return m_recordDurationLabel;
}

const std::shared_ptr<ActivityIndicatorView>& QXCommentTableViewCell::activityView()
{
    if (!m_activityView) {
        m_activityView = std::make_shared<ActivityIndicatorView>();
        m_activityView->setStyle(ActivityIndicatorViewStyle::Gray);
    }
    return m_activityView;
}

const std::shared_ptr<Button>& QXCommentTableViewCell::reSendButton()
{
    if (!m_reSendButton) {
        m_reSendButton = Button::buttonWithType(ButtonType::Custom);
        m_reSendButton->setBackgroundImage(ImageCatalog::named("icon_important_valid"));
        m_reSendButton->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXCommentTableViewCell& self, Control&) { self.reSendButtonClicked(); }));
    }
    return m_reSendButton;
}

// MARK: - Showing a message

void QXCommentTableViewCell::refreshWithCommentMessageModel(const std::shared_ptr<CommentChatMessage>& message)
{
    // A null message leaves the row showing what it showed before.
    if (!message)
        return;
    // The portrait view's existence stands for the whole set being in place, so the set is added
    // exactly once. Calling senderPortraitImageView() before the first refresh would make this
    // test fail and leave the row without these views.
    if (!m_senderPortraitImageView) {
        // The views every message has, in their stacking order.
        contentView()->addSubview(senderPortraitImageView());
        contentView()->addSubview(senderNameLabel());
        contentView()->addSubview(timeLabel());
        contentView()->addSubview(messageBackImageView());
        contentView()->addSubview(messageLabel());
        // The name and time draw taller than their 12 and 10 points in these fonts; in front of the
        // bubble their last pixels are not hidden under its top edge.
        contentView()->bringSubviewToFront(senderNameLabel().get());
        contentView()->bringSubviewToFront(timeLabel().get());
    }
    m_messageModel = message;
    // Both ids must match for the right side. With user 7 at position 3, a message from 7 at 3 is
    // the user's own, while one from 7 at 4 is received. This has to be settled before the steps
    // below, which choose the unread dot, the frames and the voice icons by it.
    m_received = !(message->userId() == currentUserId() && message->positionId() == currentPositionId());
    clearSubViews();
    fillValueForSubViews();
    // This reads isNew before the message is marked read at the end of the refresh. A new received
    // text therefore shows its dot this time and loses it at the next refresh.
    addSubViews();
    setFrameForSubViews();
    // Being shown counts as read, except for a voice, which is read when it is played.
    if (message->messageType() != MessageType::Voice)
        message->setIsNew(false);
}

void QXCommentTableViewCell::clearSubViews()
{
    // The members are tested directly because the accessors would build a view just to take it
    // away.
    if (m_contentImageView)
        m_contentImageView->removeFromSuperview();
    if (m_unReadMark)
        m_unReadMark->removeFromSuperview();
    if (m_recordDurationLabel)
        m_recordDurationLabel->removeFromSuperview();
    if (m_reSendButton)
        m_reSendButton->removeFromSuperview();
    if (m_activityView) {
        m_activityView->stopAnimating();
        m_activityView->removeFromSuperview();
    }
    // A bubble that pulsed for the message shown before stands still for this one.
    messageBackImageView()->removeAllAnimations();
    // A pulse can be cut off at its faint end, an alpha of 0.1, so full opacity is set again
    // explicitly.
    messageBackImageView()->setAlpha(1.0);
}

void QXCommentTableViewCell::fillValueForSubViews()
{
    // Not tested for null: the caller of the refresh holds the message for as long as these steps
    // run. The same goes for the lock in addSubViews and in setFrameForSubViews.
    auto message = m_messageModel.lock();
    senderNameLabel()->setText(message->userName());
    std::string time = message->sendingTime();
    // A date such as 2024/3/5 is shown as 2024-3-5.
    std::replace(time.begin(), time.end(), '/', '-');
    timeLabel()->setText(time);
    messageLabel()->setText(message->messageContent());
    // A duration of 7 reads 7". The text is set for each kind of message, but the label joins the
    // row only for a voice.
    recordDurationLabel()->setText(std::to_string(message->recordDuration()) + "\"");

    std::string portrait = message->userPortraitImage();
    // Stored bytes that do not decode are treated like a missing portrait: the placeholder is
    // shown and the portrait is asked for again.
    Image portraitImage = portrait.empty() ? Image() : imageFromBytes(portrait);
    if (portraitImage)
        senderPortraitImageView()->setImage(portraitImage);
    else {
        // Set before asking, since the view may still show the sender of the row's former message.
        senderPortraitImageView()->setImage(ImageCatalog::named(portraitPlaceholderImageName));
        std::weak_ptr<CommentChatMessage> asking = message;
        // A successful answer runs the whole refresh again, which reads the portrait from the
        // message. A failed one must not: the portrait would still be missing, so the refresh
        // would ask again, and could go on doing so without end.
        message->getSenderPortraitImageWithImageWidth(portraitWidth, weakOrNull(this, asking, [](const std::shared_ptr<QXCommentTableViewCell>& self, const std::shared_ptr<CommentChatMessage>& message, const std::string&, const QXOutcome& outcome) {
            // The row shows whatever message it holds by then; one reused for another message
            // leaves that message alone.
            if (self && outcome.success() && self->holds(message))
                self->refreshWithCommentMessageModel(message);
        }));
    }

    // A picture is fetched when its row shows; a voice needs nothing of its file to show, and is
    // fetched when it is played.
    if (message->messageType() == MessageType::Image || message->messageType() == MessageType::Video) {
        // Replaces the picture left by a former message. Unlike the portrait, which is asked for
        // only while none can be shown, the picture is requested at each refresh.
        contentImageView()->setImage(ImageCatalog::named(cellPlaceholderImageName));
        std::weak_ptr<CommentChatMessage> asking = message;
        message->getFileForWidth(pictureWidth, {}, weakOrNull(this, asking, [](const std::shared_ptr<QXCommentTableViewCell>& self, const std::shared_ptr<CommentChatMessage>& message, const CommentChatMessage::File& file, const QXOutcome&) {
            // Covers a row that is gone, a message that is gone or replaced, and an answer without
            // an image. Past this test the message is certainly not null.
            if (!self || !self->holds(message) || !file.image)
                return;
            // The same view shows the speaker of a voice, so the type is read again before a
            // picture is put into it.
            MessageType type = message->messageType();
            if (type == MessageType::Image || type == MessageType::Video)
                self->contentImageView()->setImage(file.image);
        }));
    }
}

void QXCommentTableViewCell::addSubViews()
{
    auto message = m_messageModel.lock();
    MessageType type = message->messageType();
    if (type != MessageType::Text) {
        contentView()->addSubview(contentImageView());
        // The view is shared by pictures and voices, so radius and alpha are set on each pass;
        // otherwise a picture could inherit the square corners or the faded look of a voice shown
        // earlier.
        contentImageView()->setCornerRadius(8);
        if (type == MessageType::Voice) {
            contentView()->addSubview(recordDurationLabel());
            contentImageView()->setCornerRadius(0);
            if (message->playing())
                audioPlayingAnimation();
        }
        // A voice that could not be had as a voice shows faded: there is nothing to play.
        contentImageView()->setAlpha(type == MessageType::Voice && message->voiceFailed() ? failedVoiceAlpha : 1.0);
    }
    if (message->isNew() && m_received)
        contentView()->addSubview(unReadMark());
    if (message->isSending()) {
        // isSending() stands in for a type check here. Any message class that answers true must
        // derive from QXSendingConmmentMessage, or this cast is undefined behaviour.
        auto status = static_cast<const QXSendingConmmentMessage&>(*message).status();
        // A sending message in neither of these two states gets no extra view.
        if (status == QXSendingConmmentMessage::Status::Sending) {
            contentView()->addSubview(activityView());
            activityView()->startAnimating();
        } else if (status == QXSendingConmmentMessage::Status::Failed)
            contentView()->addSubview(reSendButton());
    }
}

// Places the views for a content size of w by h, the sent side mirroring the received one. The
// bubble adds 45 to the width and 36 to the height, leaving 18 points above and below the content.
// With h = 20 it runs from 30 to 86, and the row height of 95 (h plus rowHeightAboveContent)
// leaves 9 points under it.
void QXCommentTableViewCell::setFrameForSubViews()
{
    auto message = m_messageModel.lock();
    double W = Screen::mainScreen().bounds().width();
    Size size = message->chatMessageSize();
    double w = size.width;
    double h = size.height;
    MessageType type = message->messageType();
    if (m_received) {
        senderPortraitImageView()->setFrame({ 10, 10, 50, 50 });
        senderNameLabel()->setFrame({ 65, 10, W - 135, 12 });
        senderNameLabel()->setTextAlignment(TextAlignment::Left);
        timeLabel()->setFrame({ 65, 22, W - 135, 10 });
        timeLabel()->setTextAlignment(TextAlignment::Left);
        messageBackImageView()->setFrame({ 65, 30, w + 45, h + 36 });
        messageBackImageView()->setImage(ImageCatalog::named("icon_chat_receive_nor").stretchableImage(25, 30));
        if (type == MessageType::Voice) {
            contentImageView()->setFrame({ 88, 48, 12.5, 17 });
            // While the voice plays, addSubViews has already put an animation frame here, which
            // the still icon must not overwrite.
            if (!message->playing())
                contentImageView()->setImage(ImageCatalog::named("icon_chat_receive_voice"));
            recordDurationLabel()->setFrame({ w + 115, h + 40, 22, 15 });
        } else
            contentImageView()->setFrame({ 88, 48, w, h });
        // The bubble ends at w + 110, so the dot stands 5 points to its right. Setting the frame
        // does not show the dot; addSubViews decides that.
        unReadMark()->setFrame({ w + 115, 48, 6, 6 });
        if (message->loading())
            fileLoadingAnimation();
        // The label spans the content box for pictures and voices too, because its gestures are
        // the ones that handle a touch there.
        messageLabel()->setFrame({ 88, 48, w, h });
        return;
    }
    senderPortraitImageView()->setFrame({ W - 60, 10, 50, 50 });
    senderNameLabel()->setFrame({ 65, 10, W - 135, 12 });
    senderNameLabel()->setTextAlignment(TextAlignment::Right);
    timeLabel()->setFrame({ 65, 22, W - 135, 10 });
    timeLabel()->setTextAlignment(TextAlignment::Right);
    // The right edge is W - 65 whatever the content, 5 points short of the portrait at W - 60.
    // With W = 375 and w = 100 the bubble starts at 165, is 145 wide and ends at 310.
    Rect bubble { W - 110 - w, 30, w + 45, h + 36 };
    messageBackImageView()->setFrame(bubble);
    messageBackImageView()->setImage(ImageCatalog::named("icon_chat_send_nor").stretchableImage(25, 30));
    if (type == MessageType::Voice) {
        contentImageView()->setFrame({ W - 101, 48, 12.5, 17 });
        if (!message->playing())
            contentImageView()->setImage(ImageCatalog::named("icon_chat_send_voice"));
        recordDurationLabel()->setFrame({ W - 125 - w, h + 40, 22, 15 });
    } else
        contentImageView()->setFrame({ W - 88 - w, 48, w, h });
    // A 30-point square, 10 points left of the bubble and centred on its height. For h = 20 the
    // bubble is 56 high, so the square's top is 30 + 13 = 43. Spinner and resend button can share
    // it because a message has one status at a time.
    Rect side { bubble.x() - 40, bubble.y() + (bubble.height() - 30) * 0.5, 30, 30 };
    activityView()->setFrame(side);
    reSendButton()->setFrame(side);
    if (message->loading())
        fileLoadingAnimation();
    messageLabel()->setFrame({ W - 88 - w, 48, w, h });
}

// MARK: - Animations

void QXCommentTableViewCell::audioPlayingAnimation()
{
    auto message = m_messageModel.lock();
    // Also ends a running chain of frames once the row has been given a text or a picture.
    if (!message || message->messageType() != MessageType::Voice)
        return;
    std::string side = m_received ? "receive" : "send";
    auto& content = contentImageView();
    // A stopped voice gets its still icon and no further timer, so the icon settles at most one
    // frame time after playing ends.
    if (!message->playing()) {
        content->setImage(ImageCatalog::named("icon_chat_" + side + "_voice"));
        return;
    }
    content->setImage(ImageCatalog::named("icon_chat_" + side + "_voice_playing" + std::to_string(content->tag())));
    // The tag runs 1, 2, 3 and back to 1: at 3 the next value would be 4, which wraps. The frame
    // is shown before the tag moves on.
    content->setTag(content->tag() + 1 >= 4 ? 1 : content->tag() + 1);
    // One chain of frames per row, however often a refresh asks for it.
    if (m_audioAnimationScheduled)
        return;
    m_audioAnimationScheduled = true;
    RunLoop::main().postAfter(voiceFrameSeconds, weakLambda(this, [](QXCommentTableViewCell& self) {
        // Cleared before the call, which would otherwise see a timer still pending and end the
        // chain after this frame.
        self.m_audioAnimationScheduled = false;
        self.audioPlayingAnimation();
    }));
}

void QXCommentTableViewCell::fileLoadingAnimation()
{
    // One pulse at a time: a refresh during a pulse does not start a second one on the same
    // bubble.
    if (m_loadingAnimationStart)
        return;
    m_loadingAnimationStart = true;
    auto bubble = messageBackImageView();
    // One pulse fades to 0.1 and back to 1.0 in 0.4 seconds each way. The second half starts from
    // the first one's completion, and a further pulse from the second one's.
    View::animate(loadingPulseSeconds, [bubble] { bubble->setAlpha(0.1); }, weakLambda(this, [](QXCommentTableViewCell& self, bool) {
        auto bubble = self.messageBackImageView();
        View::animate(loadingPulseSeconds, [bubble] { bubble->setAlpha(1.0); }, weakLambda(&self, [](QXCommentTableViewCell& cell, bool) {
            // Lowered first, because fileLoadingAnimation returns at once while it is set. The
            // message is then read afresh, so a row reused meanwhile goes on pulsing only if its
            // present message is loading.
            cell.m_loadingAnimationStart = false;
            auto message = cell.m_messageModel.lock();
            if (message && message->loading())
                cell.fileLoadingAnimation();
        }));
    }));
}

// MARK: - Touches

void QXCommentTableViewCell::showUserMessage()
{
    auto delegate = m_delegate.lock();
    auto message = m_messageModel.lock();
    if (delegate && message)
        delegate->chatCellSingleTapSenderPortrait(*this, message);
}

void QXCommentTableViewCell::longTapPortrait()
{
    auto delegate = m_delegate.lock();
    auto message = m_messageModel.lock();
    // Nobody mentions himself, from whichever of his positions he wrote.
    if (!delegate || !message || message->userId() == currentUserId())
        return;
    delegate->chatCellLongTapSenderPortrait(*this, message);
}

void QXCommentTableViewCell::longTapLabel()
{
    auto delegate = m_delegate.lock();
    auto message = m_messageModel.lock();
    if (delegate && message)
        delegate->chatCellLongTapCell(*this, message);
}

void QXCommentTableViewCell::singleTapLabel()
{
    auto message = m_messageModel.lock();
    // Taps are ignored while the file loads, so a second tap does not reach the delegate.
    if (!message || message->loading())
        return;
    // Keeps the row alive through the delegate's call, which may let go of it; the lines after the
    // call still use its members.
    auto protect = qx::sharedFrom(this);
    if (auto delegate = m_delegate.lock())
        delegate->chatCellSingleTapCell(*this, message);
    if (message->messageType() == MessageType::Voice) {
        // Comes after the delegate, so a message it has set playing starts its frames here, and
        // one it has stopped returns to the still icon.
        audioPlayingAnimation();
        message->setIsNew(false);
        if (m_unReadMark)
            m_unReadMark->removeFromSuperview();
    }
}

void QXCommentTableViewCell::reSendButtonClicked()
{
    // A copy of the pointer, so the button can be enabled again even if the delegate drops the
    // row. Nothing after the call touches the row itself.
    auto button = reSendButton();
    // Disabled for the length of the delegate's call, so a tap handled within it cannot send the
    // message twice.
    button->setEnabled(false);
    auto delegate = m_delegate.lock();
    auto message = m_messageModel.lock();
    if (delegate && message)
        delegate->chatCellReSend(*this, message);
    button->setEnabled(true);
}
