#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qx {

// Where a recorder's samples come from: 16-bit signed samples, one channel, at the rate asked for
// when the source was made. read() never blocks: it hands over what has arrived (possibly nothing).
class PcmSource {
public:
    virtual ~PcmSource() = default;
    virtual size_t read(int16_t* samples, size_t count) = 0;
};

// Where a player's samples go: 16-bit signed samples, interleaved, at the rate and channel count
// the sink was made for. write() queues them and returns at once; stop() drops what is queued.
class PcmSink {
public:
    virtual ~PcmSink() = default;
    virtual void write(const int16_t* samples, size_t count) = 0;
    virtual void stop() = 0;
};

// The sound devices the recorder and the player use. Without anything installed the microphone
// hears silence and the speaker plays nowhere (headless runs and tests, where playing takes its
// time on the clock only). The window installs the desktop's sound server; a script or a test
// installs a WAV file as the microphone. A device that was installed but cannot be opened (the
// sound server is not running) is no device: makeSource and makeSink answer null, so that a
// recording of silence or a playback into nothing is never taken for the real thing.
class AudioDevices {
public:
    using SourceFactory = std::function<std::unique_ptr<PcmSource>(uint32_t rate)>;
    using SinkFactory = std::function<std::unique_ptr<PcmSink>(uint32_t rate, uint16_t channels)>;

    static void setSourceFactory(SourceFactory);
    static void setSinkFactory(SinkFactory);
    // Null when the installed device cannot be opened.
    static std::unique_ptr<PcmSource> makeSource(uint32_t rate);
    static std::unique_ptr<PcmSink> makeSink(uint32_t rate, uint16_t channels);

    // The microphone hears the samples of a WAV file (16-bit PCM; the first channel at the file's
    // own rate), then silence. False with the reason when the file is no such WAV.
    static bool useWavFileAsMicrophone(const std::string& path, std::string* error = nullptr);
    // The desktop's sound server (PulseAudio or PipeWire's PulseAudio service) for both ways, when
    // the program was built with its client library; false otherwise.
    static bool useSoundServer();
    // Back to silence and nowhere.
    static void reset();
};

} // namespace qx
