/*
 * Converts between WAV bytes and samples in memory. Parsing walks the chunks, skips those it does
 * not know and returns at the first data chunk, which must come after the format chunk. Writing
 * produces one fixed layout that the parser accepts when rate and channels are not zero.
 */
#include "platform/media/WavFile.h"

namespace qx {

std::optional<WavFile> WavFile::parse(std::string_view wav, std::string* error)
{
    auto fail = [&](const char* why) -> std::optional<WavFile> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Each byte goes through uint8_t first, since a negative char would spread its sign over the
    // high bits. The bytes 40 1F 00 00 read as 8000.
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(wav[at]) | static_cast<uint8_t>(wav[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (wav.size() < 12 || wav.substr(0, 4) != "RIFF" || wav.substr(8, 4) != "WAVE")
        return fail("not a WAV file");
    WavFile file;
    bool formatSeen = false;
    for (size_t at = 12; at + 8 <= wav.size();) {
        std::string_view id = wav.substr(at, 4);
        uint64_t length = u32(at + 4);
        size_t body = at + 8;
        if (id == "fmt ") {
            if (body + 16 > wav.size())
                return fail("the WAV file is damaged");
            if (u16(body) != 1 || u16(body + 14) != 16 || u16(body + 2) == 0 || u32(body + 4) == 0)
                return fail("the WAV file does not hold 16-bit PCM samples");
            file.channels = static_cast<uint16_t>(u16(body + 2));
            file.rate = u32(body + 4);
            formatSeen = true;
        } else if (id == "data") {
            if (!formatSeen)
                return fail("the WAV file is damaged");
            // A stated length beyond the end of the file is cut to what is there, and an odd last
            // byte is dropped: 7 bytes give 3 samples.
            uint64_t available = std::min<uint64_t>(length, wav.size() - body) / 2;
            file.samples.resize(available);
            for (size_t i = 0; i < available; ++i)
                file.samples[i] = static_cast<int16_t>(u16(body + 2 * i));
            return file;
        }
        // Chunks are padded to an even length: a body at 20 with length 5 puts the next chunk at
        // 26.
        at = body + length + (length & 1);
    }
    return fail("the WAV file holds no samples");
}

std::string WavFile::bytes() const
{
    std::string out;
    auto put = [&](uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            out.push_back(static_cast<char>(value >> (8 * i)));
    };
    uint32_t dataLength = static_cast<uint32_t>(samples.size() * 2);
    out += "RIFF";
    // The RIFF length leaves out its own first 8 bytes, 44 - 8 = 36: 100 samples make 200 data
    // bytes and 236 here.
    put(36 + dataLength, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 2, 4);
    put(static_cast<uint32_t>(channels * 2), 2);
    put(16, 2);
    out += "data";
    put(dataLength, 4);
    for (int16_t sample : samples)
        put(static_cast<uint16_t>(sample), 2);
    return out;
}

} // namespace qx
