#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Converts voice messages between the device's form, WAV with 8000 Hz mono 16-bit samples, and the
// wire form, an AMR-NB file ("#!AMR\n" followed by 32-byte 12.2 kbit/s frames). Each 20 ms block of
// 160 samples becomes one frame.
//
// Both conversions work on whole files held in memory and keep no state between calls. Input that is
// not of the expected kind fails with a reason instead of yielding a silent or truncated result, so a
// damaged download is never stored as if it were a playable message.
class AmrWavConverter {
public:
    using Bytes = std::vector<uint8_t>;

    static constexpr uint32_t sampleRate = 8000;
    static constexpr size_t samplesPerBlock = 160;
    static constexpr size_t bytesPerBlock = samplesPerBlock * 2;
    static constexpr size_t frameSize = 32;
    static constexpr size_t wavHeaderSize = 48;

    // Encodes the samples of a WAV file at 12.2 kbit/s. The samples are those of the "data" chunk,
    // wherever it stands among the chunks; a last piece shorter than one block is dropped. Fails when
    // the file is not a complete RIFF/WAVE file with 8000 Hz mono 16-bit PCM samples.
    static std::optional<Bytes> wavToAmr(std::span<const uint8_t> wav, std::string* error = nullptr);

    // Decodes an AMR file into a WAV file with a 48-byte header. A frame whose header byte is not that
    // of a 12.2 kbit/s frame is stepped over without output, as the file holds 32-byte frames only.
    // Fails when the magic is missing or the last frame is cut short.
    // With `maximumSeconds`, a file longer than what that many seconds of frames take is refused
    // before anything is decoded.
    static std::optional<Bytes> amrToWav(std::span<const uint8_t> amr, std::string* error = nullptr, double maximumSeconds = 0);

    // Whether the bytes begin as an AMR file does, with "#!AMR\n".
    static bool isAmr(std::span<const uint8_t>);
    // The size of an AMR file of that many seconds of 12.2 kbit/s frames, its header included.
    static uint64_t largestAmrBytes(double seconds);
};
