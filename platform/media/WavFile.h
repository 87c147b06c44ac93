#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// A WAV file of 16-bit linear PCM samples, read and written whole.
struct WavFile {
    uint32_t rate { 8000 };
    uint16_t channels { 1 };
    std::vector<int16_t> samples;

    double duration() const { return rate && channels ? static_cast<double>(samples.size()) / channels / rate : 0; }

    // None, with the reason, for anything but 16-bit PCM in a RIFF WAVE file.
    static std::optional<WavFile> parse(std::string_view bytes, std::string* error = nullptr);
    // A 44-byte header and the samples.
    std::string bytes() const;
};

} // namespace qx
