#pragma once

#include "net/QXOutcome.h"

#include "platform/base/Date.h"
#include "platform/base/Subscription.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CommentChatMessage;
class QXCommentMessage;
class QXFormDataProcessor;
class QXFormFieldCellModel;
class QXReportDataProcessor;
class QXReportQueryModel;
class QXSendingConmmentMessage;
class QXServerAlertHold;
namespace qx {
class ManagedObjectContext;
}

// The comment thread ("沟通") of one workflow instance, without its views: what the comment screen
// and the comment tool run on.
//
// Messages travel as records of a form the tenant configures (the storage form) and are read back
// through a configured report, both named by the client configuration "评论功能配置". Starting finds
// and loads the storage form, fills its six thread fields, reads the server's clock, shows the
// cached messages of the local store and starts a one-second clock. The clock polls the report at
// once and then on every fifth second at which the shared request queue is idle; a poll asks for the
// records of this instance newer than the newest known, page after page until a page is short, so no
// burst of messages is ever cut off, and stores each new one once. Sending saves a new record of the
// storage form, after uploading an image's or voice's file under a provisional id that the record
// then claims. A message that cannot be sent (no ticket, a refused upload, a refused save) is marked
// failed and can be sent again without repeating what succeeded.
//
// Everything runs on the main queue. The clock and every pending callback hold the thread weakly, so
// they end when it goes.
class QXCommentThread : public std::enable_shared_from_this<QXCommentThread> {
public:
    using Message = std::shared_ptr<CommentChatMessage>;

    static constexpr const char* configName = "评论功能配置";
    static constexpr const char* storageFormItemName = "#评论信息存储单模板";
    static constexpr const char* reportItemName = "评论功能配置";
    static constexpr const char* reportIdKey = "评论消息报表";
    static constexpr const char* threadObjectType = "流程";
    static constexpr const char* notConfiguredTitle = "温馨提示";
    static constexpr const char* notConfiguredMessage = "系统未配置沟通功能，请联系“我的实施顾问”添加相应配置";
    static constexpr const char* formLoadFailedTitle = "页面加载失败！";
    static constexpr const char* unsentMessagesQuestion = "您有未发送成功的消息，关闭页面将会丢失未发送的消息，确定关闭当前页面吗？";
    static constexpr const char* sendingTimeFormat = "yyyy-MM-dd HH:mm:ss";
    // Rows per query page of a poll.
    static constexpr int64_t pollPageSize = 300;
    // A poll starts on every fifth idle second.
    static constexpr int idleStepsPerPoll = 5;
    static constexpr double stepSeconds = 1.0;

    enum class StartOutcome {
        Running,
        // No storage form is configured: nothing starts.
        NotConfigured,
        // The storage form cannot be loaded: nothing runs.
        FormLoadFailed,
    };
    using StartBlock = std::function<void(StartOutcome)>;
    // The shown list changed (messages arrived, left or moved, or a message's state changed):
    // reload it. Animated when new messages arrived or a message was added at the end.
    using ListChangedBlock = std::function<void(bool animated)>;
    // A poll ended: how, and how many new messages it stored (none after a failure).
    using PollFinishedBlock = std::function<void(const QXOutcome&, size_t newMessages)>;
    // A message being sent reached Sent or Failed.
    using SendingFinishedBlock = std::function<void(const std::shared_ptr<QXSendingConmmentMessage>&)>;

    // The context is the local store's main-queue context; without one the thread keeps no cache.
    static std::shared_ptr<QXCommentThread> create(qx::Value objTplId, qx::Value objInstanceId, std::shared_ptr<qx::ManagedObjectContext>);
    ~QXCommentThread();

    const qx::Value& objTplId() const { return m_objTplId; }
    const qx::Value& objInstanceId() const { return m_objInstanceId; }

    // The comment report's template id in a configuration text: the first braced group without its
    // braces; none when the text holds no braced group.
    static std::optional<std::string> reportIdFromText(const std::string&);
    // The report id that the client configuration gives, or none (logged) when it gives none.
    static std::optional<std::string> configuredReportId();

    // Start-up: configuration, storage form, server clock, cached messages, clock. The block hears
    // how it ended; telling the user of a failure is the caller's.
    void start(StartBlock);
    // Stops the clock; pending answers still arrive but start nothing new.
    void stop();
    bool isRunning() const { return m_running; }

    void setListChangedBlock(ListChangedBlock block) { m_listChangedBlock = std::move(block); }
    void setPollFinishedBlock(PollFinishedBlock block) { m_pollFinishedBlock = std::move(block); }
    void setSendingFinishedBlock(SendingFinishedBlock block) { m_sendingFinishedBlock = std::move(block); }
    // Told on every step of the clock, after the server clock moved on (the screen counts a
    // running recording by it).
    void setStepBlock(std::function<void()> block) { m_stepBlock = std::move(block); }

    // The shown messages: stored ones oldest first, then the ones being sent.
    const std::vector<Message>& dataSourceArray() const { return m_dataSourceArray; }
    const std::vector<std::shared_ptr<QXSendingConmmentMessage>>& sendList() const { return m_sendList; }
    const std::vector<std::shared_ptr<QXCommentMessage>>& allVoiceMessages() const { return m_allVoiceMessages; }
    const std::vector<std::shared_ptr<QXCommentMessage>>& allImageMessages() const { return m_allImageMessages; }
    int64_t lastMessageIndex() const { return m_lastMessageIndex; }
    int refreshDuration() const { return m_refreshDuration; }
    qx::Date serverTime() const { return m_serverTime; }
    const qx::Value& commentBaseMessage() const { return m_commentBaseMessage; }
    const std::string& beAtedActors() const { return m_beAtedActors; }
    void setBeAtedActors(std::string value) { m_beAtedActors = std::move(value); }
    const std::shared_ptr<QXFormDataProcessor>& formDataProcessor() const { return m_formDataProcessor; }
    std::shared_ptr<QXReportDataProcessor> reportDataProcessor();
    bool isPolling() const { return m_pollRunning; }

    // Reads the cached messages of the thread from the store (once, at start-up).
    void getLocalChatMessage();
    // Schedules the next clock step and polls when one is due and the request queue is idle.
    void runServerTime();
    // Reads the server's clock again (the application became active).
    void reviseServerTime();
    // Polls now unless a poll is running or no report is configured.
    void poll();
    void updateCommentStatus();
    // Turns the rows of a poll's pages (newest first, as the report answers) into stored messages
    // shown in order, each record once; answers how many were new. The report's columns must be
    // known (the first poll reads them).
    size_t storeRows(const qx::Value& rows);

    // Composing and sending. Each answers the message it started, or none with the reason (an
    // empty text, a file that is not a picture, a WAV that is not 8 kHz mono 16-bit or shorter
    // than a second).
    std::shared_ptr<QXSendingConmmentMessage> sendTextMessage(const std::string& text, std::string* error = nullptr);
    // Whether a text holds nothing but white space of any kind (ideographic and no-break spaces
    // too): such a text is never sent, by the screen's send key or by sendTextMessage.
    static bool isBlankText(const std::string& text);
    std::shared_ptr<QXSendingConmmentMessage> sendImageMessage(const std::string& pictureBytes, std::string* error = nullptr);
    std::shared_ptr<QXSendingConmmentMessage> sendVoiceMessage(const std::string& wavBytes, std::string* error = nullptr);
    // A recording starts: the next voice message takes a new file id and the server clock of this
    // moment as its sending time (not of the moment the recording ends). Answers the file id, which
    // names the file the recorder writes.
    std::string beginVoiceMessage();
    // A recording the screen timed itself: its length is the seconds the clock counted while the
    // finger was on the button, not the samples' length. It carries the file id and sending time
    // of the last beginVoiceMessage() (fresh ones when none was begun).
    std::shared_ptr<QXSendingConmmentMessage> sendRecordedVoice(const std::string& wavBytes, int64_t recordDuration, std::string* error = nullptr);
    // Shows a message at the end and starts its uploads or its save.
    void sendFileForSendingMessage(const std::shared_ptr<QXSendingConmmentMessage>&);
    // Sends a failed message again, from the first step it has not done.
    void resendMessage(const std::shared_ptr<QXSendingConmmentMessage>&);

    // Closing: whether any message is still sending or failed (then the screen asks first), and
    // the close itself: the store saves the new messages and read marks, and the lists are told
    // (QXCommentNotifications::haveReadCommentMessage).
    bool hasUnsentMessages() const;
    void close();

    // An image above this many bytes is sent smaller: 80% of each side at JPEG quality 0.4.
    static constexpr uint64_t largestImageSentAsIs = 1024 * 1024;
    // The bytes an image message's file is uploaded as.
    static std::optional<std::string> uploadedImageBytes(const std::string& localJpeg);

private:
    QXCommentThread(qx::Value objTplId, qx::Value objInstanceId, std::shared_ptr<qx::ManagedObjectContext>);

    void storageFormLoaded(const StartBlock&);
    void setCommentBaseMessage();
    void clearOldMessage();
    std::shared_ptr<QXFormFieldCellModel> field(const char* caption) const;
    void listChanged(bool animated);
    void scheduleStep();

    void installReportHooks(QXReportDataProcessor&);
    void pollPageFinished(const QXOutcome&);
    void addStoredMessage(const std::shared_ptr<QXCommentMessage>&);
    bool reconcileSendList();

    void appendSending(const std::shared_ptr<QXSendingConmmentMessage>&);
    void getFileUploadRequest(const char* fieldCaption, const std::shared_ptr<QXSendingConmmentMessage>&);
    void uploadFile(const class UploadTicket&, const char* fieldCaption, const std::shared_ptr<QXSendingConmmentMessage>&);
    void sendCommentNewMessage(const std::shared_ptr<QXSendingConmmentMessage>&);
    // The request whose `outcome` ended the attempt, where one did, is kept for its cause.
    void markFailed(const std::shared_ptr<QXSendingConmmentMessage>&, const std::string& reason, std::optional<QXOutcome> outcome = std::nullopt);
    // The save's answer was lost: the thread reads itself back before it tells anything, holding
    // the sender's alerts meanwhile.
    void markUnknown(const std::shared_ptr<QXSendingConmmentMessage>&, std::shared_ptr<QXServerAlertHold>);
    // Starts the poll that reads the thread back after a lost send (the next one, when one runs).
    void readBack(const std::shared_ptr<QXSendingConmmentMessage>&);
    // A poll has ended (read: it succeeded): each lost send whose copy it brought is told as sent,
    // and the sender's "提交结果未知" dropped; one whose read-back has ended without its copy is
    // told as unknown, with what the sender said.
    void settleLostSends(bool read);
    // Whether a stored message of the list is the copy of the message this user sent.
    bool hasStoredCopy(const QXSendingConmmentMessage&) const;
    void markSent(const std::shared_ptr<QXSendingConmmentMessage>&, const std::string& recordId);

    qx::Value m_objTplId;
    qx::Value m_objInstanceId;
    std::shared_ptr<qx::ManagedObjectContext> m_context;
    std::shared_ptr<QXReportDataProcessor> m_reportDataProcessor;
    std::shared_ptr<QXFormDataProcessor> m_formDataProcessor;
    std::weak_ptr<QXReportQueryModel> m_lastMessageIndexQueryModel;
    std::optional<std::string> m_reportId;
    bool m_reportIdRead { false };
    int64_t m_lastMessageIndex { 0 };
    std::string m_beAtedActors;
    std::vector<std::shared_ptr<QXSendingConmmentMessage>> m_sendList;
    std::vector<Message> m_dataSourceArray;
    qx::Value m_commentBaseMessage;
    qx::Date m_serverTime;
    // The file id and sending time of the voice being recorded, taken when its recorder was made.
    std::optional<std::pair<std::string, std::string>> m_voiceStamp;
    int m_refreshDuration { 0 };
    std::vector<std::shared_ptr<QXCommentMessage>> m_allVoiceMessages;
    std::vector<std::shared_ptr<QXCommentMessage>> m_allImageMessages;
    // The "OrderIndex" of every message shown, so that no record is stored or shown twice.
    std::set<int64_t> m_knownOrderIndexes;

    bool m_running { false };
    uint64_t m_stepTimer { 0 };
    qx::Subscription m_activeSubscription;

    // The poll in progress: the rows of its pages so far, newest first, and the size of the last page.
    bool m_pollRunning { false };
    // Polls begun so far; the one running is the last of them.
    uint64_t m_pollsBegun { 0 };
    qx::Value m_pollRows;
    size_t m_lastPageRowCount { 0 };
    int64_t m_pollPageStart { 0 };

    // Sends whose answer was lost, until the poll that reads the thread back after the loss ends:
    // the message, the sender's alerts held, and the number of that poll.
    struct LostSend {
        std::shared_ptr<QXSendingConmmentMessage> message;
        std::shared_ptr<QXServerAlertHold> alerts;
        // None (0) until the read-back is asked for.
        uint64_t readBackPoll { 0 };
    };
    std::vector<LostSend> m_lostSends;

    ListChangedBlock m_listChangedBlock;
    PollFinishedBlock m_pollFinishedBlock;
    SendingFinishedBlock m_sendingFinishedBlock;
    std::function<void()> m_stepBlock;
};
