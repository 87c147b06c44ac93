/*
 * Turns touches on one button into a recording, a floating status window and finally a sent voice.
 * Touch handlers start, pause, resume or stop the AudioRecorder, and the outcome is settled in
 * audioRecorderDidFinishRecording, which the recorder calls when it finishes. Three flags carry
 * the state between them: m_recordStart from a successful start to that handler, m_isRecording
 * while sound is being taken, and m_recordCancel when the result is to be thrown away. The status
 * views are built at first use and then kept, with their pictures swapped in and out.
 */
#include "comment/QXCommentVoiceRecorder.h"

#include "comment/CommentMessageFiles.h"
#include "comment/CommentVoiceAlert.h"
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
#include "platform/media/AudioRecorder.h"
#include "platform/media/AudioSession.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace qx;

namespace {

constexpr const char* holdToTalk = "按住 说话";
constexpr const char* releaseToEnd = "松开 结束";
constexpr const char* slideUpToCancel = "手指上滑，取消发送";
constexpr const char* releaseToCancel = "松开手指，取消发送";
constexpr const char* tooShort = "说话时间太短";

} // namespace

const char* const QXCommentVoiceRecorder::recordingUnavailableTitle = "无法录音";
const char* const QXCommentVoiceRecorder::recordingUnavailableMessage = "这里没有可用的麦克风（声音服务未运行），无法录制语音";

// The button is made after construction because its weak callbacks need an object already owned by
// a shared_ptr, which is not yet so inside the constructor. The constructor is private, hence new
// rather than make_shared.
std::shared_ptr<QXCommentVoiceRecorder> QXCommentVoiceRecorder::create(std::shared_ptr<QXCommentThread> thread, std::weak_ptr<View> host)
{
    std::shared_ptr<QXCommentVoiceRecorder> recorder(new QXCommentVoiceRecorder(std::move(thread), std::move(host)));
    recorder->makeRecordButton();
    return recorder;
}

QXCommentVoiceRecorder::QXCommentVoiceRecorder(std::shared_ptr<QXCommentThread> thread, std::weak_ptr<View> host)
    : m_thread(std::move(thread))
    , m_host(std::move(host))
{
}

QXCommentVoiceRecorder::~QXCommentVoiceRecorder() = default;

// Maps -160..0 dB onto 0..10, rounds up and takes off 6, so the quiet part of the range shares
// image 1. For -40 dB: 120 * 0.00625 * 10 = 7.5, rounded up to 8, less 6 is 2, giving image 4. 0
// dB gives 10 - 6 = 4 and image 8, while -80 dB gives 5 - 6 = -1 and image 1. The clamp keeps
// readings outside the range from naming an image beyond 8.
int QXCommentVoiceRecorder::levelImageNumber(double averagePower)
{
    double power = std::clamp(averagePower, -160.0, 0.0);
    long level = static_cast<long>(std::ceil((power + 160) * 0.00625 * 10)) - 6;
    return level < 1 ? 1 : static_cast<int>(2 * level);
}

void QXCommentVoiceRecorder::makeRecordButton()
{
    m_recordButton = Button::buttonWithType(ButtonType::Custom);
    m_recordButton->setHidden(true);
    m_recordButton->setBackgroundColor(Color::clearColor());
    m_recordButton->titleLabel()->setFont(Font::boldSystemFontOfSize(16));
    m_recordButton->setTitle(holdToTalk);
    m_recordButton->setTitleColor(QXColorMaker::gray4E4E4EWithAlpha(1));
    m_recordButton->setCornerRadius(5);
    m_recordButton->setBorderWidth(0.5);
    m_recordButton->setBorderColor(QXColorMaker::grayA3A3A3WithAlpha(0.6));
    // The finger leaving and re-entering the button pauses and resumes; lifting it ends the
    // recording, kept when inside and discarded when outside. The callbacks hold the recorder
    // weakly, as it owns the button and a strong reference would form a cycle.
    m_recordButton->addAction(ControlEventTouchDown, weakLambda(this, [](QXCommentVoiceRecorder& self, Control&) { self.recordBegin(); }));
    m_recordButton->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXCommentVoiceRecorder& self, Control&) { self.recordDone(); }));
    m_recordButton->addAction(ControlEventTouchUpOutside, weakLambda(this, [](QXCommentVoiceRecorder& self, Control&) { self.recordCancel(); }));
    m_recordButton->addAction(ControlEventTouchDragExit, weakLambda(this, [](QXCommentVoiceRecorder& self, Control&) { self.recordPause(); }));
    m_recordButton->addAction(ControlEventTouchDragEnter, weakLambda(this, [](QXCommentVoiceRecorder& self, Control&) { self.recordContinue(); }));
}

void QXCommentVoiceRecorder::makeRecordStatusViews()
{
    // Built once; later calls return here, so each method that needs the views can call this
    // first.
    if (m_recordStatusWidow)
        return;
    Rect screen = Screen::mainScreen().bounds();
    double W = screen.width();
    double H = screen.height();
    // The factor 0.46 rather than 0.5 puts the window a little above the middle: on a 667 high
    // screen its top is at (667 - 150) * 0.46, about 238, instead of 258.5.
    m_recordStatusWidow = std::make_shared<View>(Rect((W - 150) * 0.5, (H - 150) * 0.46, 150, 150));
    m_recordStatusWidow->setBackgroundColor(QXColorMaker::gray4E4E4EWithAlpha(0.75));
    m_recordStatusWidow->setCornerRadius(8);
    m_recordStatusWidow->setClipsToBounds(true);
    // Microphone (x 25 to 87) and volume (87 to 125) together fill the same 100 by 100 square as
    // the cancel picture and the countdown label. They would overlap, so they are not added here;
    // the status methods attach the ones that fit the state.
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
    m_recordStatusWidow->addSubview(m_promptLabel);
}
// Returns null when there is no thread, no path for the file or no recorder; recordBegin handles
// these alike, with the unavailable alert.
std::shared_ptr<AudioRecorder> QXCommentVoiceRecorder::makeAudioRecorder()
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
        Log::warning("QXCommentVoiceRecorder: no recorder: " + error);
        return nullptr;
    }
    // Stored once the recorder exists; the finish handler reads it to find the file to send or
    // delete.
    m_filePath = *path;
    // checkAudioPower reads the average power from this recorder, which needs metering turned on.
    recorder->setMeteringEnabled(true);
    recorder->setFinishedBlock(weakCallback(this, &QXCommentVoiceRecorder::audioRecorderDidFinishRecording));
    recorder->setInterruptedBlock(weakLambda(this, [](QXCommentVoiceRecorder& self) {
        // A recording the platform interrupts is thrown away.
        self.m_recordCancel = true;
        if (self.m_audioRecorder)
            self.m_audioRecorder->stop();
    }));
    AudioSession::sharedInstance().setCategory(AudioSession::Category::Record);
    AudioSession::sharedInstance().setActive(true);
    return recorder;
}

void QXCommentVoiceRecorder::recordBegin()
{
    // A local copy of the button lets the last line enable it again without going through the
    // member.
    auto button = m_recordButton;
    button->setUserInteractionEnabled(false);
    QXCommonUtil::checkMicrophoePermission(weakLambda(this, [](QXCommentVoiceRecorder& self, bool granted) {
        if (!granted)
            return;
        // The finish handler drops the recorder, so a press normally makes a new one with its own
        // file and message id.
        if (!self.m_audioRecorder)
            self.m_audioRecorder = self.makeAudioRecorder();
        if (!self.m_audioRecorder || !self.m_audioRecorder->record()) {
            // No microphone here (the sound server is not running): the user is told, and no
            // recording of silence is made or sent; the next press tries a new recorder.
            self.m_audioRecorder.reset();
            showVoiceUnavailableAlert(recordingUnavailableTitle, recordingUnavailableMessage);
            return;
        }
        // The state is reset before the window is shown, because recordStatusRecording chooses its
        // picture by m_recordDuration: 55 seconds left from the last recording would open it on
        // the countdown.
        ++self.m_recordingGeneration;
        self.m_recordDuration = 0;
        self.m_recordStart = true;
        self.recordStatusRecording();
    }));
    button->setUserInteractionEnabled(true);
}

// Just stops the recorder; sending is left to the finish handler. Once the time limit has ended
// the recording, m_isRecording is false and the later release of the button does nothing.
void QXCommentVoiceRecorder::recordDone()
{
    if (m_isRecording && m_recordStart && m_audioRecorder)
        m_audioRecorder->stop();
}

void QXCommentVoiceRecorder::recordCancel()
{
    // Tests m_recordStart and not m_isRecording, since sliding off the button has usually paused
    // the recording by the time the finger lifts outside.
    if (!m_recordStart)
        return;
    // Must be set before stop(): the finish handler reads it to choose between discarding and
    // sending.
    m_recordCancel = true;
    if (m_audioRecorder)
        m_audioRecorder->stop();
}

void QXCommentVoiceRecorder::recordPause()
{
    if (!m_isRecording)
        return;
    recordStatusPause();
    if (m_audioRecorder)
        m_audioRecorder->pause();
}

void QXCommentVoiceRecorder::recordContinue()
{
    // Without m_recordStart, a finger sliding back after the recording has ended could start it
    // again. Resuming calls record() on the same recorder; if that fails, the window keeps its
    // paused look.
    if (m_isRecording || !m_recordStart || !m_audioRecorder)
        return;
    if (m_audioRecorder->record())
        recordStatusRecording();
}

void QXCommentVoiceRecorder::recordStatusRecording()
{
    makeRecordStatusViews();
    // After a pause the window is still up, so just its contents change.
    if (!m_recordStatusWidow->superview()) {
        m_recordButton->setTitle(releaseToEnd);
        m_recordButton->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        if (auto host = m_host.lock())
            host->addSubview(m_recordStatusWidow);
    }
    m_imageCancel->removeFromSuperview();
    // Resuming in the last ten seconds brings back the number instead of the microphone. The label
    // keeps its text while detached: paused at 53 seconds, it returns showing 7.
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
    // Set before checkAudioPower, whose delayed task gives up when it finds this false.
    m_isRecording = true;
    checkAudioPower();
}

void QXCommentVoiceRecorder::recordStatusPause()
{
    makeRecordStatusViews();
    m_imageMicrophone->removeFromSuperview();
    m_imageVolume->removeFromSuperview();
    m_countDownLabel->removeFromSuperview();
    m_recordStatusWidow->addSubview(m_imageCancel);
    m_promptLabel->setBackgroundColor(Color::fromRGB255(150, 64, 58));
    m_promptLabel->setFont(Font::boldSystemFontOfSize(14));
    m_promptLabel->setText(releaseToCancel);
    // Back to the lowest level, so that a resumed recording does not show the old loudness until
    // the next reading.
    m_imageVolume->setImage(ImageCatalog::named("icon_chat_recording_signal1"));
    m_isRecording = false;
}

// Each run reads the level and schedules the next one, levelMeterSeconds later. The chain ends by
// itself at the first run that finds the recording paused or the recorder gone.
void QXCommentVoiceRecorder::checkAudioPower()
{
    RunLoop::main().postAfter(levelMeterSeconds, weakLambda(this, [](QXCommentVoiceRecorder& self) {
        if (!self.m_isRecording || !self.m_audioRecorder)
            return;
        self.m_audioRecorder->updateMeters();
        // Channel 0 is the sole channel, as the recorder is created with one.
        int level = levelImageNumber(self.m_audioRecorder->averagePowerForChannel(0));
        char name[40];
        std::snprintf(name, sizeof name, "icon_chat_recording_signal%d", level);
        self.m_imageVolume->setImage(ImageCatalog::named(name));
        self.checkAudioPower();
    }));
}

// Expects a recording whose window has been shown, since the views it swaps at countdownFrom are
// made there. The label shows 10 at second 50, 9 at 51 and 0 at 60, when the recorder is stopped
// and the finish handler sends the voice.
void QXCommentVoiceRecorder::recordingSecondPassed()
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
        m_recordDuration = longestRecording;
        if (m_audioRecorder)
            m_audioRecorder->stop();
        // Cleared so that a release of the button arriving now does not stop the recorder a second
        // time.
        m_isRecording = false;
    }
}

void QXCommentVoiceRecorder::removeRecordStatusWindow()
{
    // Detaches the window but keeps it for the next recording.
    if (m_recordStatusWidow)
        m_recordStatusWidow->removeFromSuperview();
}

void QXCommentVoiceRecorder::audioRecorderDidFinishRecording(bool)
{
    std::string path = m_filePath;
    // Cancel is tested first, so a recording discarded within its first second closes the window
    // without the too-short notice.
    if (m_recordCancel) {
        QXFilesManager::deleteFile(path);
        removeRecordStatusWindow();
    } else if (m_recordDuration < 1) {
        QXFilesManager::deleteFile(path);
        // The window is reused for the notice, with the large countdown label showing an
        // exclamation mark in place of a number.
        makeRecordStatusViews();
        m_imageMicrophone->removeFromSuperview();
        m_imageVolume->removeFromSuperview();
        m_imageCancel->removeFromSuperview();
        m_recordStatusWidow->addSubview(m_countDownLabel);
        m_countDownLabel->setText("!");
        m_promptLabel->setText(tooShort);
        // Remembered by value: if this was recording 3 and a press starts recording 4 within the
        // notice time, the numbers differ and the delayed task leaves the window alone.
        uint64_t generation = m_recordingGeneration;
        RunLoop::main().postAfter(tooShortNoticeSeconds, weakLambda(this, [generation](QXCommentVoiceRecorder& self) {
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
        // A file that cannot be read, or a missing thread, gives no message and leaves the error
        // empty, so the general text is shown; otherwise the thread's own reason is.
        if (!message)
            QXProgressHUD::alertWithTitle(Value(error.empty() ? std::string("语音无法发送") : error), Value());
        // The file stays just when the message's sending path is this very file. An empty path
        // result also compares unequal, so the recording is deleted then too.
        if (!message || CommentMessageFiles::sendingVoicePath(message->fileId()) != path)
            QXFilesManager::deleteFile(path);
        removeRecordStatusWindow();
    }
    // Common to the three outcomes, and last because the branches above read the cancel flag.
    // Dropping the recorder is what makes the next press start a fresh file.
    m_audioRecorder.reset();
    m_recordButton->setTitle(holdToTalk);
    m_recordButton->setBackgroundColor(Color::clearColor());
    m_isRecording = false;
    m_recordCancel = false;
    m_recordStart = false;
}

