#pragma once

#include "platform/runtime/RunLoop.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {

class PcmSink;
struct WavFile;

// Plays a WAV file of 16-bit samples. The samples go to the speaker of AudioDevices (the desktop's
// sound server in the window, nowhere headless); without a speaker (the sound server is not
// running) prepareToPlay() and play() answer false and nothing plays. The end is told on the main run loop's clock when
// the file's length has passed, so on a virtual clock playing takes exactly that much clock time.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    using FinishedBlock = std::function<void(bool successfully)>;
    using InterruptedBlock = std::function<void()>;

    // None, with the reason, when the file cannot be read as such a WAV.
    static std::shared_ptr<AudioPlayer> create(const std::string& path, std::string* error = nullptr);
    ~AudioPlayer();

    const std::string& path() const { return m_path; }
    double duration() const;
    void setNumberOfLoops(int loops) { m_numberOfLoops = loops; }
    void setFinishedBlock(FinishedBlock block) { m_finishedBlock = std::move(block); }
    void setInterruptedBlock(InterruptedBlock block) { m_interruptedBlock = std::move(block); }

    bool prepareToPlay();
    bool play();
    void stop();
    bool isPlaying() const { return m_playing; }

    // The platform takes the speaker away (a call comes in): playback stops, the block is told.
    void interrupt();

private:
    AudioPlayer(std::string path, std::shared_ptr<const WavFile>);

    std::string m_path;
    std::shared_ptr<const WavFile> m_file;
    std::unique_ptr<PcmSink> m_sink;
    int m_numberOfLoops { 0 };
    bool m_playing { false };
    RunLoop::TimerId m_timer { 0 };
    FinishedBlock m_finishedBlock;
    InterruptedBlock m_interruptedBlock;
};

} // namespace qx
