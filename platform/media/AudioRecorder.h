#pragma once

#include "platform/runtime/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class PcmSource;

// Records the microphone (AudioDevices) into a WAV file of 16-bit samples, one channel, at the rate
// asked for. Capture runs on the main run loop's clock in steps of a tenth of a second and takes the
// samples of the time the clock moved, so on the virtual clock of tests and scripts a recording
// holds exactly the time it ran; pausing stops taking samples. stop() writes the file (atomically) and then tells the finished block on
// the main queue; an interruption stops and tells the interruption block first.
class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
public:
    static constexpr double stepSeconds = 0.1;

    using FinishedBlock = std::function<void(bool successfully)>;
    using InterruptedBlock = std::function<void()>;

    // None, with the reason, when the path does not end in ".wav" or the format is not 16-bit.
    static std::shared_ptr<AudioRecorder> create(const std::string& path, uint32_t rate, uint16_t channels, std::string* error = nullptr);
    ~AudioRecorder();

    const std::string& path() const { return m_path; }
    void setFinishedBlock(FinishedBlock block) { m_finishedBlock = std::move(block); }
    void setInterruptedBlock(InterruptedBlock block) { m_interruptedBlock = std::move(block); }
    void setMeteringEnabled(bool enabled) { m_meteringEnabled = enabled; }

    bool prepareToRecord();
    // Starts, or resumes after pause().
    bool record();
    void pause();
    void stop();
    bool isRecording() const { return m_recording; }
    // Seconds captured so far.
    double currentTime() const;

    // Level metering: the average power of the samples since the last update, in decibels from
    // -160 (silence) to 0 (full scale).
    void updateMeters();
    double averagePowerForChannel(int channel) const;

    // The platform takes the microphone away (a call comes in).
    void interrupt();

private:
    AudioRecorder(std::string path, uint32_t rate);
    void capture();
    void scheduleCapture();

    std::string m_path;
    uint32_t m_rate;
    std::unique_ptr<PcmSource> m_source;
    std::vector<int16_t> m_samples;
    size_t m_meteredFrom { 0 };
    double m_capturedUntil { 0 };
    double m_averagePower { -160 };
    bool m_meteringEnabled { false };
    bool m_recording { false };
    bool m_stopped { false };
    RunLoop::TimerId m_timer { 0 };
    FinishedBlock m_finishedBlock;
    InterruptedBlock m_interruptedBlock;
};

} // namespace qx
