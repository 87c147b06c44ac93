#pragma once

#include "comment/QXCommentTableViewCellDelegate.h"
#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/TextRange.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class CommentChatMessage;
class QXCommentThread;
class QXCommentVoicePlayer;
class QXCommentVoiceRecorder;
class QXEmojiKeyboardView;
class QXShareKeyboardView;
namespace qx {
class Button;
class ManagedObjectContext;
class Notification;
class PhotoAsset;
class TableView;
class TextView;
class View;
}

// The comment thread ("沟通") of one workflow instance, presented modally by the workflow instance
// screen through the screen registry. It runs a QXCommentThread and shows its messages as chat
// bubbles, oldest first and the ones being sent last, above an input bar with four modes: text
// (the keyboard), voice (press to talk), the emoji panel and the share panel (album, camera, call,
// text message, mail). The bar grows with its text up to three lines, keeps a text to 300
// characters (cut at a character boundary), sends on the return key, opens the participant chooser
// on "@" and deletes a trailing mention with one backspace. Voice messages play one at a time with
// the proximity sensor on, going on to the next unheard voice of the thread when one ends.
//
// Closing saves the cache and tells every list that the comments were read; with messages unsent it
// asks first. A refused camera or album permission leaves the screen open: closing it there would
// drop unsent messages and the unsaved cache.
class QXCommentViewController : public qx::ViewController, public QXCommentTableViewCellDelegate {
public:
    enum class InputBarType : int64_t {
        Text = 0,
        Voice = 1,
        Emoji = 2,
        Share = 3,
    };
    // What a participant is chosen for; the chooser's title follows.
    enum class ActorPurpose : int {
        Mention = 1,
        Call = 2,
        TextMessage = 3,
        Mail = 4,
    };

    static constexpr double panelHeight = 216;
    static constexpr double barHeight = 50;
    // The most lines of text the bar grows to show.
    static constexpr int shownLines = 3;
    static constexpr double navigationBarHeight = 64;
    static constexpr double moveSeconds = 0.4;
    static constexpr size_t textLengthLimit = 300;

    QXCommentViewController();
    ~QXCommentViewController() override;

    std::string className() const override { return "QXCommentViewController"; }

    void viewDidLoad() override;
    // The close button: asks first when messages are unsent, then closes.
    void backAction();
    // Closes at once: stops a voice, saves the cache, tells the lists, dismisses the screen.
    void close();

    const qx::Value& objTplId() const { return m_objTplId; }
    void setObjTplId(qx::Value value) { m_objTplId = std::move(value); }
    const qx::Value& objInstanceId() const { return m_objInstanceId; }
    void setObjInstanceId(qx::Value value) { m_objInstanceId = std::move(value); }
    // The local store's context, which the application hands over when it opens the screen.
    void setManagedObjectContext(std::shared_ptr<qx::ManagedObjectContext> context) { m_context = std::move(context); }
    const std::shared_ptr<QXCommentThread>& thread() const { return m_thread; }

    // MARK: The list and the input bar
    // Scrolls the newest bubble just above the bar, for the height the list is at or moving to.
    void fitChatListVisibleAnimated(bool animated);
    void inputTypeChange(qx::Button& sender);
    void resetInputButtons();
    void refreshChatInputToolBar();
    void endInput();
    void sendEmoji();
    InputBarType inputBarType() const { return m_inputBarType; }
    // The text field's rules (the text view's delegate answers through these).
    bool textViewShouldBeginEditing();
    bool textViewShouldChangeTextInRange(qx::TextRange, const std::string& replacement);
    void textViewDidChange();
    // The text cut to the limit without splitting a character.
    static std::string textCutToLimit(const std::string& text, size_t utf16Limit);
    // The bar's height for a text that needs this height, in a font whose one line is that high.
    static double barHeightForTextHeight(double textHeight, double lineHeight);
    // The bar's height at three whole lines of the text field's font (74 points with the phone's
    // 18-point lines), the most it grows to.
    static double tallestBarHeight();

    const std::shared_ptr<qx::TableView>& chatListTableView() const { return m_chatListTableView; }
    const std::shared_ptr<qx::View>& inputWindow() const { return m_inputWindow; }
    const std::shared_ptr<qx::TextView>& inputTextView() const { return m_inputTextView; }
    const std::shared_ptr<qx::Button>& voiceButton() const { return m_voiceButton; }
    const std::shared_ptr<qx::Button>& emojiButton() const { return m_emojiButton; }
    const std::shared_ptr<qx::Button>& attachmentsButton() const { return m_attachmentsButton; }
    const std::shared_ptr<QXEmojiKeyboardView>& emojiKeyboardView() const { return m_emojiKeyboardView; }
    const std::shared_ptr<QXShareKeyboardView>& shareKeyboardView() const { return m_shareKeyboardView; }
    const std::string& beAtedActors() const;

    // MARK: Voice
    // Press to talk (the record button of the bar's voice mode and its window), there once the
    // thread has started and the views are made.
    const std::shared_ptr<QXCommentVoiceRecorder>& voiceRecorder() const { return m_voiceRecorder; }
    // Playback of the thread's voices, there from the thread's start.
    const std::shared_ptr<QXCommentVoicePlayer>& voicePlayer() const { return m_voicePlayer; }

    // MARK: Actions
    void shareItemSelected(int tag);
    void showActorListForType(ActorPurpose);
    void actorChosen(ActorPurpose, const qx::Value& actor);
    void contactInfoArrived(ActorPurpose, const qx::Value& info);
    void openCamera();
    void openAlbum();
    void saveImageToSandBoxWithAsset(const std::shared_ptr<qx::PhotoAsset>&);

    void chatCellLongTapSenderPortrait(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) override;
    void chatCellSingleTapSenderPortrait(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) override;
    void chatCellLongTapCell(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) override;
    void chatCellSingleTapCell(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) override;
    void chatCellReSend(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) override;

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    // A bubble's text is laid out only when its row is shown: a thread of thousands of messages
    // opens as fast as one of a screenful.
    std::optional<double> tableViewEstimatedHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    void scrollViewWillBeginDragging(qx::ScrollView&) override;

private:
    class TextViewAdapter;

    void createUI();
    // Sends a picture's bytes as an image message; an alert tells why it could not be sent.
    void sendPicture(const std::string& pictureBytes);
    void onKeyboardShow(const qx::Notification&);
    void onKeyboardHide(const qx::Notification&);
    void setInputText(const std::string&);
    void appendMention(const std::string& userName, const std::string& userId, const std::string& positionId);
    // The text view takes the keyboard from whatever mode the bar is in, as a tap into it would.
    void focusInputText();
    double screenWidth() const;
    double screenHeight() const;

    qx::Value m_objTplId;
    qx::Value m_objInstanceId;
    std::shared_ptr<qx::ManagedObjectContext> m_context;
    std::shared_ptr<QXCommentThread> m_thread;
    bool m_closing { false };

    std::shared_ptr<qx::TableView> m_chatListTableView;
    // The height the list rests at, or is moving to while the keyboard or a panel rises or goes
    // (its frame gives the moving height meanwhile).
    double m_chatListHeight { 0 };
    std::shared_ptr<qx::View> m_inputWindow;
    std::shared_ptr<qx::Button> m_voiceButton;
    std::shared_ptr<qx::Button> m_emojiButton;
    std::shared_ptr<qx::Button> m_attachmentsButton;
    std::shared_ptr<qx::TextView> m_inputTextView;
    std::shared_ptr<TextViewAdapter> m_textViewAdapter;
    std::shared_ptr<QXEmojiKeyboardView> m_emojiKeyboardView;
    std::shared_ptr<QXShareKeyboardView> m_shareKeyboardView;
    InputBarType m_inputBarType { InputBarType::Text };
    qx::Subscription m_keyboardShowSubscription;
    qx::Subscription m_keyboardHideSubscription;
    std::weak_ptr<QXCommentTableViewCell> m_currentCell;

    std::shared_ptr<QXCommentVoiceRecorder> m_voiceRecorder;
    std::shared_ptr<QXCommentVoicePlayer> m_voicePlayer;
    qx::Subscription m_voicesChangedSubscription;
};
