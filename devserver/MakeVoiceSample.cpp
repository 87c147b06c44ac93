// qxbpm-devserver-voice: writes the demonstration voice message of the data set.
//
//   qxbpm-devserver-voice OUT.amr

#include "attachments/AmrWavConverter.h"
#include "platform/base/FileSystem.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A few seconds of a voice-like sound: syllables of a harmonic tone whose pitch glides, with pauses,
// so the demonstration message sounds like speech rather than a test tone.
std::vector<uint8_t> voiceLikeWav()
{
    constexpr int rate = 8000;
    constexpr int seconds = 3;
    std::vector<int16_t> samples(rate * seconds);
    const double syllables[][3] = { { 0.10, 0.45, 180 }, { 0.55, 0.85, 210 }, { 1.00, 1.50, 160 }, { 1.70, 2.00, 230 }, { 2.10, 2.70, 190 } };
    for (auto& syllable : syllables) {
        int begin = int(syllable[0] * rate);
        int end = int(syllable[1] * rate);
        double phase = 0;
        for (int i = begin; i < end; ++i) {
            double t = double(i - begin) / double(end - begin);
            double pitch = syllable[2] * (1 + 0.15 * std::sin(std::numbers::pi * t));
            phase += 2 * std::numbers::pi * pitch / rate;
            double envelope = std::sin(std::numbers::pi * t);
            double value = 0;
            for (int harmonic = 1; harmonic <= 6; ++harmonic)
                value += std::sin(phase * harmonic) / harmonic;
            samples[i] = static_cast<int16_t>(6000 * envelope * value);
        }
    }

    std::vector<uint8_t> wav;
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto text = [&](const char* chars) { wav.insert(wav.end(), chars, chars + 4); };
    uint32_t dataLength = uint32_t(samples.size() * 2);
    text("RIFF");
    put(36 + dataLength, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    text("data");
    put(dataLength, 4);
    for (int16_t sample : samples)
        put(static_cast<uint16_t>(sample), 2);
    return wav;
}

int writeVoiceSample(const std::string& path)
{
    std::string error;
    auto amr = AmrWavConverter::wavToAmr(voiceLikeWav(), &error);
    if (!amr) {
        std::cerr << "qxbpm-devserver-voice: " << error << "\n";
        return 1;
    }
    // Written beside the path under a temporary name and renamed over it, so that nothing but the
    // whole file ever stands at the path; a write that fails (the path is a folder, the disk is full)
    // leaves nothing behind, and a link at the path is replaced, never written through.
    std::string bytes(reinterpret_cast<const char*>(amr->data()), amr->size());
    if (!qx::FileSystem::writeAtomically(path, bytes, &error)) {
        std::cerr << "qxbpm-devserver-voice: " << error << "\n";
        return 1;
    }
    std::cout << "wrote " << path << " (" << amr->size() << " bytes)\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* usage = "usage: qxbpm-devserver-voice OUT.amr\n";
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::cout << usage;
        return 0;
    }
    // An option is no file name: "./-name" writes a file whose name starts with a dash.
    if (argc != 2 || std::string_view(argv[1]).empty() || std::string_view(argv[1]).starts_with("-")) {
        std::cerr << usage;
        return 2;
    }
    return writeVoiceSample(argv[1]);
}
