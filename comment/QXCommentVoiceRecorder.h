#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QXCommentThread;
namespace qx {
class AudioRecorder;
class Button;
class ImageView;
class Label;
class View;
}

// Press to talk on the comment screen: the "按住 说话" button of the input bar's voice mode, the
// recording window shown over the screen while it is held, and the recording itself.
//
// A press asks for the microphone and records 8 kHz mono into a file named by the id its message
// will carry (the thread stamps the message when the recording starts). Sliding off the button
// pauses the recording and its count; sliding back goes on. The seconds are counted on the thread's
// steps (recordingSecondPassed), the last ten counted down, and the recording ends at sixty. A
// release inside hands the recording to the thread to send; under a second it says "说话时间太短",
// and released outside the button the file is thrown away. Where there is no microphone (no sound
// server) the user is told and nothing is recorded.
//
// The recorder owns its file path, its state and its views; the screen places the button in its bar
// and tells the recorder of the thread's steps.
class QXCommentVoiceRecorder : public std::enable_shared_from_this<QXCommentVoiceRecorder> {
public:
    static constexpr int64_t longestRecording = 60;
    static constexpr int64_t countdownFrom = 50;
    static constexpr double levelMeterSeconds = 0.1;
    static constexpr double tooShortNoticeSeconds = 2;
    // What the user is told where there is no microphone; the title is the microphone permission's.
    static const char* const recordingUnavailableTitle;
    static const char* const recordingUnavailableMessage;

    // A recorder for the thread's voices whose window shows over the host view. The button is made
    // here, hidden; the screen shows it in voice mode.
    static std::shared_ptr<QXCommentVoiceRecorder> create(std::shared_ptr<QXCommentThread>, std::weak_ptr<qx::View> host);
    ~QXCommentVoiceRecorder();

    const std::shared_ptr<qx::Button>& recordButton() const { return m_recordButton; }

    void recordBegin();
    void recordDone();
    void recordCancel();
    void recordPause();
    void recordContinue();
    // One second of the thread's clock while a recording runs.
    void recordingSecondPassed();

    bool recordStart() const { return m_recordStart; }
    bool isRecording() const { return m_isRecording; }
    bool isRecordCancel() const { return m_recordCancel; }
    int64_t recordDuration() const { return m_recordDuration; }
    const std::shared_ptr<qx::AudioRecorder>& audioRecorder() const { return m_audioRecorder; }
    const std::shared_ptr<qx::View>& recordStatusWidow() const { return m_recordStatusWidow; }
    const std::shared_ptr<qx::Label>& promptLabel() const { return m_promptLabel; }
    const std::shared_ptr<qx::Label>& countDownLabel() const { return m_countDownLabel; }
    const std::shared_ptr<qx::ImageView>& imageVolume() const { return m_imageVolume; }

    // The level image's number for an average power in decibels: 1, 2, 4, 6 or 8.
    static int levelImageNumber(double averagePower);

private:
    QXCommentVoiceRecorder(std::shared_ptr<QXCommentThread>, std::weak_ptr<qx::View> host);
    void makeRecordButton();
    std::shared_ptr<qx::AudioRecorder> makeAudioRecorder();
    void recordStatusRecording();
    void recordStatusPause();
    void checkAudioPower();
    void audioRecorderDidFinishRecording(bool successfully);
    void makeRecordStatusViews();
    void removeRecordStatusWindow();

    std::shared_ptr<QXCommentThread> m_thread;
    std::weak_ptr<qx::View> m_host;
    std::shared_ptr<qx::Button> m_recordButton;

    bool m_recordStart { false };
    bool m_isRecording { false };
    bool m_recordCancel { false };
    int64_t m_recordDuration { 0 };
    std::shared_ptr<qx::AudioRecorder> m_audioRecorder;
    // The file of the recording being made: only the recorder writes it.
    std::string m_filePath;
    // Counts the recordings started, so that the too-short notice of one does not close the window
    // of the next.
    uint64_t m_recordingGeneration { 0 };

    std::shared_ptr<qx::View> m_recordStatusWidow;
    std::shared_ptr<qx::ImageView> m_imageMicrophone;
    std::shared_ptr<qx::ImageView> m_imageVolume;
    std::shared_ptr<qx::ImageView> m_imageCancel;
    std::shared_ptr<qx::Label> m_promptLabel;
    std::shared_ptr<qx::Label> m_countDownLabel;
};
