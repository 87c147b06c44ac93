// Press to talk and voice playback of the comment screen.

#include "comment/QXCommentViewController.h"

#include "comment/CommentChatMessage.h"
#include "comment/CommentMessageFiles.h"
#include "comment/QXCommentMessage.h"
#include "comment/QXCommentThread.h"
#include "comment/QXSendingConmmentMessage.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXProgressHUD.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/AudioSession.h"
#include "platform/media/ProximitySensor.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

using namespace qx;

namespace {

// Takes one voice message from the press of the button to the thread, and plays stored voices one
// at a time. recordBegin gets permission, makes the recorder and opens the status window;
// recordDone, recordCancel and the time limit merely stop the recorder, and
// audioRecorderDidFinishRecording then decides from m_recordCancel and m_recordDuration whether
// the file is sent or deleted. m_recordStart spans the whole press, while m_isRecording drops
// during a pause. For playback, m_messageModel names the voice last asked for, and a finished
// voice hands over to the next one if that is still new.
constexpr const char* holdToTalk = "按住 说话";
constexpr const char* releaseToEnd = "松开 结束";
constexpr const char* slideUpToCancel = "手指上滑，取消发送";
constexpr const char* releaseToCancel = "松开手指，取消发送";
constexpr const char* tooShort = "说话时间太短";

} // namespace

// The microphone's failure title is the one the permission check uses.
const char* const QXCommentViewController::recordingUnavailableTitle = "无法录音";
const char* const QXCommentViewController::recordingUnavailableMessage = "这里没有可用的麦克风（声音服务未运行），无法录制语音";
// Must differ from the recording title: showVoiceUnavailable takes an alert with an equal title
// for the same one and would keep this message back.
const char* const QXCommentViewController::playbackUnavailableTitle = "无法播放语音";
const char* const QXCommentViewController::playbackUnavailableMessage = "这里没有可用的扬声器（声音服务未运行），无法播放语音";

namespace {

} // namespace

// Maps decibels to the number in a signal image's name. The range of -160 to 0 is cut into ten
// steps of 16 dB and the lowest six share image 1, so the results are 1, 2, 4, 6 and 8. At -40,
// 120 / 16 = 7.5 rounds up to 8, less 6 is 2, giving image 4; at 0 it is image 8, and at -64 or
// below image 1.
int QXCommentViewController::levelImageNumber(double averagePower)
{
    // The clamp keeps the result within 1 to 8, so a reading above 0 cannot ask for a higher
    // image.
    double power = std::clamp(averagePower, -160.0, 0.0);
    long level = static_cast<long>(std::ceil((power + 160) * 0.00625 * 10)) - 6;
    return level < 1 ? 1 : static_cast<int>(2 * level);
}

// Builds the window's views once, on first use, and keeps them for later recordings. Callers run
// it before touching any of these views, which are null until then.
void QXCommentViewController::makeRecordStatusViews()
{
    if (m_recordStatusWidow)
        return;
    double W = screenWidth();
    double H = screenHeight();
    m_recordStatusWidow = std::make_shared<View>(Rect((W - 150) * 0.5, (H - 150) * 0.46, 150, 150));
    m_recordStatusWidow->setBackgroundColor(QXColorMaker::gray4E4E4EWithAlpha(0.75));
    m_recordStatusWidow->setCornerRadius(8);
    m_recordStatusWidow->setClipsToBounds(true);
    m_imageMicrophone = std::make_shared<ImageView>(Rect(25, 12, 62, 100));
    m_imageMicrophone->setImage(ImageCatalog::named("icon_chat_recording"));
    m_imageVolume = std::make_shared<ImageView>(Rect(87, 12, 38, 100));
    m_imageVolume->setImage(ImageCatalog::named("icon_chat_recording_signal1"));
    m_imageCancel = std::make_shared<ImageView>(Rect(25, 12, 100, 100));
    m_imageCancel->setImage(ImageCatalog::named("icon_chat_record_cancel"));
    m_countDownLabel = std::make_shared<Label>(Rect(25, 12, 100, 100));
    m_countDownLabel->setBackgroundColor(Color::clearColor());
    m_countDownLabel->setTextColor(Color::whiteColor());
    m_countDownLabel->setTextAlignment(TextAlignment::Center);
    m_countDownLabel->setFont(Font::systemFontOfSize(90));
    m_promptLabel = std::make_shared<Label>(Rect(5, 119, 140, 25));
    m_promptLabel->setBackgroundColor(Color::clearColor());
    m_promptLabel->setTextColor(Color::whiteColor());
    m_promptLabel->setTextAlignment(TextAlignment::Center);
    m_promptLabel->setFont(Font::systemFontOfSize(14));
    m_promptLabel->setCornerRadius(3);
    m_promptLabel->setClipsToBounds(true);
    m_promptLabel->setText(slideUpToCancel);
    // Only the prompt is attached here, since it shows in every state. The microphone, volume,
    // cancel and countdown views overlap in the same area, so the status methods add and remove
    // them as the state changes.
    m_recordStatusWidow->addSubview(m_promptLabel);
}

// Returns a recorder ready to start, or null when there is no thread, no path for the file or no
// recorder; recordBegin shows the same alert for each of these.
std::shared_ptr<AudioRecorder> QXCommentViewController::makeAudioRecorder()
{
    if (!m_thread)
        return nullptr;
    // Each recording has a file of its own, named by the id its message will carry; the message is
    // stamped now, when the recording starts.
    std::string fileId = m_thread->beginVoiceMessage();
    auto path = CommentMessageFiles::sendingVoicePath(fileId);
    if (!path)
        return nullptr;
    std::string error;
    auto recorder = AudioRecorder::create(*path, 8000, 1, &error);
    if (!recorder) {
        Log::warning("QXCommentViewController: no recorder: " + error);
        return nullptr;
    }
    // Remembered for audioRecorderDidFinishRecording, which reads or deletes the file at this
    // path. It is set only once the recorder exists, so a failed attempt leaves the earlier path
    // alone.
    m_filePath = *path;
    recorder->setMeteringEnabled(true);
    recorder->setFinishedBlock(weakCallback(this, &QXCommentViewController::audioRecorderDidFinishRecording));
    // The cancel flag goes up before the stop, so the finish handler takes the deleting branch
    // whatever the length recorded.
    recorder->setInterruptedBlock(weakLambda(this, [](QXCommentViewController& self) {
        // A recording the platform interrupts is thrown away.
        self.m_recordCancel = true;
        if (self.m_audioRecorder)
            self.m_audioRecorder->stop();
    }));
    AudioSession::sharedInstance().setCategory(AudioSession::Category::Record);
    AudioSession::sharedInstance().setActive(true);
    return recorder;
}

void QXCommentViewController::recordBegin()
{
    auto button = m_recordButton;
    button->setUserInteractionEnabled(false);
    // Everything that starts a recording waits for the permission answer. A refusal changes no
    // recording state, so a later recordDone or recordCancel finds m_recordStart unset and does
    // nothing.
    QXCommonUtil::checkMicrophoePermission(weakLambda(this, [](QXCommentViewController& self, bool granted) {
        if (!granted)
            return;
        if (!self.m_audioRecorder)
            self.m_audioRecorder = self.makeAudioRecorder();
        if (!self.m_audioRecorder || !self.m_audioRecorder->record()) {
            // No microphone here (the sound server is not running): the user is told, and no
            // recording of silence is made or sent; the next press tries a new recorder.
            self.m_audioRecorder.reset();
            self.showVoiceUnavailable(recordingUnavailableTitle, recordingUnavailableMessage);
            return;
        }
        // The new number tells a pending "too short" notice that its window now belongs to another
        // recording. The duration must be zero before recordStatusRecording runs, because that
        // method chooses between the microphone and the countdown by it.
        ++self.m_recordingGeneration;
        self.m_recordDuration = 0;
        self.m_recordStart = true;
        self.recordStatusRecording();
    }));
    button->setUserInteractionEnabled(true);
}

// Acts only on a recording that is running. While paused m_isRecording is false, so this does
// nothing and ending the recording is left to recordCancel.
void QXCommentViewController::recordDone()
{
    if (m_isRecording && m_recordStart && m_audioRecorder)
        m_audioRecorder->stop();
}

void QXCommentViewController::recordCancel()
{
    // Tests m_recordStart rather than m_isRecording, so that a paused recording can be cancelled
    // too.
    if (!m_recordStart)
        return;
    m_recordCancel = true;
    if (m_audioRecorder)
        m_audioRecorder->stop();
}

void QXCommentViewController::recordPause()
{
    if (!m_isRecording)
        return;
    // Clearing m_isRecording here also ends the level meter: its next tick sees the flag and does
    // not post another.
    recordStatusPause();
    if (m_audioRecorder)
        m_audioRecorder->pause();
}

void QXCommentViewController::recordContinue()
{
    // Resumes only a recording that was begun and then paused; it goes on in the same recorder,
    // and m_recordDuration keeps its count.
    if (m_isRecording || !m_recordStart || !m_audioRecorder)
        return;
    if (m_audioRecorder->record())
        recordStatusRecording();
}

void QXCommentViewController::recordStatusRecording()
{
    makeRecordStatusViews();
    // On resuming after a pause the window is still up and the button already has its pressed
    // look, so both are left as they are.
    if (!m_recordStatusWidow->superview()) {
        m_recordButton->setTitle(releaseToEnd);
        m_recordButton->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        view()->addSubview(m_recordStatusWidow);
    }
    m_imageCancel->removeFromSuperview();
    // A pause removes the countdown as well as the microphone, so resuming has to work out from
    // the duration which of them belongs in the window.
    if (m_recordDuration >= countdownFrom) {
        m_recordStatusWidow->addSubview(m_countDownLabel);
        m_imageMicrophone->removeFromSuperview();
        m_imageVolume->removeFromSuperview();
    } else {
        m_countDownLabel->removeFromSuperview();
        m_recordStatusWidow->addSubview(m_imageMicrophone);
        m_recordStatusWidow->addSubview(m_imageVolume);
    }
    m_promptLabel->setBackgroundColor(Color::clearColor());
    m_promptLabel->setFont(Font::systemFontOfSize(14));
    m_promptLabel->setText(slideUpToCancel);
    m_isRecording = true;
    checkAudioPower();
}

void QXCommentViewController::recordStatusPause()
{
    makeRecordStatusViews();
    m_imageMicrophone->removeFromSuperview();
    m_imageVolume->removeFromSuperview();
    m_countDownLabel->removeFromSuperview();
    m_recordStatusWidow->addSubview(m_imageCancel);
    m_promptLabel->setBackgroundColor(Color::fromRGB255(150, 64, 58));
    m_promptLabel->setFont(Font::boldSystemFontOfSize(14));
    m_promptLabel->setText(releaseToCancel);
    // Puts the meter back to its lowest image, so a resumed recording does not show the old level
    // until the first new reading.
    m_imageVolume->setImage(ImageCatalog::named("icon_chat_recording_signal1"));
    m_isRecording = false;
}

// Each tick reads the level once, changes the image and posts the next tick. The chain ends by
// itself when a tick finds the recording paused, finished or without a recorder.
void QXCommentViewController::checkAudioPower()
{
    RunLoop::main().postAfter(levelMeterSeconds, weakLambda(this, [](QXCommentViewController& self) {
        if (!self.m_isRecording || !self.m_audioRecorder)
            return;
        self.m_audioRecorder->updateMeters();
        int level = levelImageNumber(self.m_audioRecorder->averagePowerForChannel(0));
        char name[40];
        std::snprintf(name, sizeof name, "icon_chat_recording_signal%d", level);
        self.m_imageVolume->setImage(ImageCatalog::named(name));
        self.checkAudioPower();
    }));
}

// Counts one second of recording. At countdownFrom the number replaces the microphone, and at
// longestRecording the recorder is stopped as if the user had let go, so the voice is sent, not
// dropped.
void QXCommentViewController::recordingSecondPassed()
{
    ++m_recordDuration;
    if (m_recordDuration == countdownFrom) {
        m_imageMicrophone->removeFromSuperview();
        m_imageVolume->removeFromSuperview();
        m_recordStatusWidow->addSubview(m_countDownLabel);
        m_countDownLabel->setText("10");
    } else if (m_recordDuration > countdownFrom)
        m_countDownLabel->setText(std::to_string(std::max<int64_t>(0, longestRecording - m_recordDuration)));
    if (m_recordDuration >= longestRecording) {
        // Cut to the limit before the stop, because the finish handler passes this value on as the
        // voice's length.
        m_recordDuration = longestRecording;
        if (m_audioRecorder)
            m_audioRecorder->stop();
        m_isRecording = false;
    }
}

void QXCommentViewController::showVoiceUnavailable(const char* title, const char* message)
{
    // One alert at a time: a chain of voices, or a press repeated, says it once.
    for (auto& shown : AlertView::visibleAlerts()) {
        if (shown->title() == title)
            return;
    }
    auto alert = std::make_shared<AlertView>(title, message, std::weak_ptr<AlertViewDelegate>(), std::string("确定"));
    alert->show();
}

void QXCommentViewController::removeRecordStatusWindow()
{
    if (m_recordStatusWidow)
        m_recordStatusWidow->removeFromSuperview();
}

// The common end of a recording, however it was stopped. Cancelling is tested first, so a
// cancelled press shorter than a second vanishes without the "too short" notice; what is neither
// cancelled nor too short goes to the thread.
void QXCommentViewController::audioRecorderDidFinishRecording(bool)
{
    std::string path = m_filePath;
    if (m_recordCancel) {
        QXFilesManager::deleteFile(path);
        removeRecordStatusWindow();
    } else if (m_recordDuration < 1) {
        QXFilesManager::deleteFile(path);
        makeRecordStatusViews();
        m_imageMicrophone->removeFromSuperview();
        m_imageVolume->removeFromSuperview();
        m_imageCancel->removeFromSuperview();
        m_recordStatusWidow->addSubview(m_countDownLabel);
        m_countDownLabel->setText("!");
        m_promptLabel->setText(tooShort);
        // Comparing numbers also covers a newer recording that has itself ended already: if this
        // one is 3 and the next was 4, the notice of 4 is not taken down early by the timer of 3.
        uint64_t generation = m_recordingGeneration;
        RunLoop::main().postAfter(tooShortNoticeSeconds, weakLambda(this, [generation](QXCommentViewController& self) {
            // A new recording started meanwhile keeps its window.
            if (self.m_recordingGeneration == generation && !self.m_recordStart)
                self.removeRecordStatusWindow();
        }));
    } else {
        auto bytes = FileSystem::read(path);
        std::string error;
        // The thread keeps the voice under its message's own file id, which names the recording's
        // file too; a file the message does not keep goes.
        auto message = bytes && m_thread ? m_thread->sendRecordedVoice(*bytes, m_recordDuration, &error) : nullptr;
        // An unreadable file or a missing thread also ends here with no message and an empty
        // error, which is why there is a general text to fall back on.
        if (!message)
            QXProgressHUD::alertWithTitle(Value(error.empty() ? std::string("语音无法发送") : error), Value());
        if (!message || CommentMessageFiles::sendingVoicePath(message->fileId()) != path)
            QXFilesManager::deleteFile(path);
        removeRecordStatusWindow();
    }
    // Dropping the recorder makes the next press create a new one with a file and message id of
    // its own. The flags are cleared after the branches above have used them; a cancel flag left
    // set would throw away the next recording.
    m_audioRecorder.reset();
    m_recordButton->setTitle(holdToTalk);
    m_recordButton->setBackgroundColor(Color::clearColor());
    m_isRecording = false;
    m_recordCancel = false;
    m_recordStart = false;
}

// MARK: - Playback

void QXCommentViewController::playOrStopVoice(const std::shared_ptr<CommentChatMessage>& message)
{
    if (!message)
        return;
    if (message->playing()) {
        stopAudioPlay();
        return;
    }
    // The old voice has to stop before playMessage replaces m_messageModel, since stopAudioPlay
    // clears the playing mark only on the message held there.
    if (auto current = m_messageModel.lock(); current && current->playing())
        stopAudioPlay();
    playMessage(message, false);
}

// Fetches the voice's file and plays it when it arrives. markHeard is true when the voice follows
// another by itself, and then its new mark is cleared once it plays; a tap passes false.
void QXCommentViewController::playMessage(const std::shared_ptr<CommentChatMessage>& message, bool markHeard)
{
    // Set before the fetch, because the callback compares against it to learn whether its voice is
    // still the one wanted. Both references are weak, so waiting for a file does not keep the
    // message alive.
    m_messageModel = message;
    std::weak_ptr<CommentChatMessage> asked = message;
    message->getFileForWidth(0, {}, weakLambda(this, [asked, markHeard](QXCommentViewController& self, const CommentChatMessage::File& file, const QXOutcome& outcome) {
        auto message = asked.lock();
        // Another voice tapped meanwhile wins; a voice that could not be had plays nothing and
        // shows as failed.
        if (!message || self.m_messageModel.lock() != message)
            return;
        if (!outcome.success() || file.path.empty()) {
            if (self.m_chatListTableView)
                self.m_chatListTableView->reloadData();
            return;
        }
        self.m_filePath = file.path;
        std::string error;
        auto player = AudioPlayer::create(file.path, &error);
        if (!player) {
            // A file that does not play is fetched again on the next tap.
            Log::warning("QXCommentViewController: the voice does not play: " + error);
            QXFilesManager::deleteFile(file.path);
            return;
        }
        player->setNumberOfLoops(0);
        player->setFinishedBlock(weakLambda(&self, [](QXCommentViewController& screen, bool) { screen.audioPlayerDidFinishPlaying(); }));
        player->setInterruptedBlock(weakLambda(&self, [](QXCommentViewController& screen) { screen.stopAudioPlay(); }));
        if (!player->prepareToPlay()) {
            // No speaker here (the sound server is not running): the file is sound, so it stays;
            // the user is told and nothing is taken for playing.
            self.m_messageModel.reset();
            // When this voice follows another, the sensor is still on from the one before, as
            // audioPlayerDidFinishPlaying leaves it running for the next.
            ProximitySensor::shared().setProximityMonitoringEnabled(false);
            if (self.m_chatListTableView)
                self.m_chatListTableView->reloadData();
            self.showVoiceUnavailable(playbackUnavailableTitle, playbackUnavailableMessage);
            return;
        }
        ProximitySensor::shared().setProximityMonitoringEnabled(true);
        AudioSession::sharedInstance().setCategory(AudioSession::Category::Playback);
        AudioSession::sharedInstance().setActive(true);
        // The local pointer ends with this callback; the member keeps the player and lets
        // stopAudioPlay reach it.
        self.m_audioPlayer = player;
        player->play();
        // Marked before the table reloads, so that the rows are drawn with the playing state
        // already set.
        message->setPlaying(true);
        if (markHeard) {
            message->setIsNew(false);
            if (self.m_chatListTableView)
                self.m_chatListTableView->reloadData();
        } else if (self.m_chatListTableView) {
            // The bubble animates while its message plays.
            self.m_chatListTableView->reloadData();
        }
    }));
}

// Ends playback without going on to the next voice itself. It can be called with nothing playing,
// as the player and the message are both checked first.
void QXCommentViewController::stopAudioPlay()
{
    if (m_audioPlayer)
        m_audioPlayer->stop();
    if (auto message = m_messageModel.lock())
        message->setPlaying(false);
    m_audioPlayer.reset();
    ProximitySensor::shared().setProximityMonitoringEnabled(false);
}

void QXCommentViewController::audioPlayerDidFinishPlaying()
{
    // Held in a local, because playMessage below points m_messageModel at the next voice.
    auto finished = m_messageModel.lock();
    if (finished)
        finished->setPlaying(false);
    m_audioPlayer.reset();
    if (m_thread && finished) {
        auto& voices = m_thread->allVoiceMessages();
        auto at = std::find_if(voices.begin(), voices.end(), [&](const auto& voice) { return std::static_pointer_cast<CommentChatMessage>(voice) == finished; });
        // Only the voice directly after the finished one is considered. With A heard, B new, C
        // heard and D new, the end of A plays B, but the end of B stops at C and D waits for a
        // tap. A voice no longer in the list starts nothing.
        if (at != voices.end() && at + 1 != voices.end() && (*(at + 1))->isNew()) {
            // Returns before the sensor is switched off, so it stays on between two voices; the
            // table is reloaded by playMessage once the next voice starts.
            playMessage(*(at + 1), true);
            return;
        }
    }
    ProximitySensor::shared().setProximityMonitoringEnabled(false);
    if (m_chatListTableView)
        m_chatListTableView->reloadData();
}
